// url-conformance FILE: runs a urltestdata.json-format case file against our URL parser.
// Prints one line per failing case and ends with "N passed, M failed"; exits 1 on failures.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "url/url.h"

namespace {

using nlohmann::json;
using orvanta::url::Url;

std::string quoted(const std::string& s) { return json(s).dump(); }

std::string describe(const json& test) {
  std::string out = "input " + test.at("input").dump();
  if (test.contains("base") && !test.at("base").is_null()) out += " base " + test.at("base").dump();
  return out;
}

// Returns the list of mismatches; empty when the case passes.
std::vector<std::string> check(const json& test) {
  const std::string input = test.at("input").get<std::string>();
  std::optional<Url> parsed;
  if (test.contains("base") && test.at("base").is_string()) {
    parsed = Url::parse(input, test.at("base").get<std::string>());
  } else {
    parsed = Url::parse(input);
  }
  const bool expect_failure = test.value("failure", false);
  if (expect_failure) {
    if (parsed) return {"expected failure, got " + quoted(parsed->href())};
    return {};
  }
  if (!parsed) return {"unexpected failure"};

  const std::pair<const char*, std::string> fields[] = {
      {"href", parsed->href()},         {"origin", parsed->origin()},
      {"protocol", parsed->protocol()}, {"username", parsed->username()},
      {"password", parsed->password()}, {"host", parsed->host()},
      {"hostname", parsed->hostname()}, {"port", parsed->port()},
      {"pathname", parsed->pathname()}, {"search", parsed->search()},
      {"hash", parsed->hash()},
  };
  std::vector<std::string> mismatches;
  for (const auto& [name, actual] : fields) {
    if (!test.contains(name)) continue;  // origin is absent from some cases
    const std::string expected = test.at(name).get<std::string>();
    if (expected != actual) {
      mismatches.push_back(std::string(name) + " expected " + quoted(expected) + " got " +
                           quoted(actual));
    }
  }
  // Some cases also give the query as URLSearchParams would write it back.
  if (test.contains("searchParams")) {
    const std::string expected = test.at("searchParams").get<std::string>();
    const std::string actual =
        orvanta::url::serialize_form(orvanta::url::parse_form(parsed->query().value_or("")));
    if (expected != actual) {
      mismatches.push_back("searchParams expected " + quoted(expected) + " got " + quoted(actual));
    }
  }
  // Parsing the serialisation again must give the same URL.
  if (mismatches.empty()) {
    const auto again = Url::parse(parsed->href());
    if (!again || again->href() != parsed->href()) {
      mismatches.push_back("href does not parse back to itself");
    }
  }
  return mismatches;
}

// The case files write strings as JavaScript sees them, so they may hold lone UTF-16
// surrogates ("\uD800"). A browser turns those into U+FFFD before parsing; the JSON reader
// refuses them outright, so rewrite each unpaired surrogate escape as "\uFFFD" first.
std::string replace_lone_surrogates(const std::string& text) {
  const auto code_unit_at = [&text](std::size_t i) -> int {
    if (i + 6 > text.size() || text[i] != '\\' || text[i + 1] != 'u') return -1;
    int value = 0;
    for (std::size_t k = i + 2; k < i + 6; ++k) {
      const char c = text[k];
      int digit = 0;
      if (c >= '0' && c <= '9') {
        digit = c - '0';
      } else if ((c | 0x20) >= 'a' && (c | 0x20) <= 'f') {
        digit = (c | 0x20) - 'a' + 10;
      } else {
        return -1;
      }
      value = value * 16 + digit;
    }
    return value;
  };
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] != '\\' || i + 1 >= text.size()) {
      out += text[i++];
      continue;
    }
    const int unit = code_unit_at(i);
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      const int next = code_unit_at(i + 6);
      if (next >= 0xDC00 && next <= 0xDFFF) {
        out.append(text, i, 12);
        i += 12;
        continue;
      }
    }
    if (unit >= 0xD800 && unit <= 0xDFFF) {
      out += "\\uFFFD";
      i += 6;
      continue;
    }
    out.append(text, i, 2);  // any other escape, including an escaped backslash
    i += 2;
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: url-conformance FILE\n";
    return 2;
  }
  std::ifstream file(argv[1], std::ios::binary);
  if (!file) {
    std::cerr << "url-conformance: cannot read " << argv[1] << "\n";
    return 2;
  }
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  json cases;
  try {
    cases = json::parse(replace_lone_surrogates(text));
  } catch (const json::exception& error) {
    std::cerr << "url-conformance: " << argv[1] << ": " << error.what() << "\n";
    return 2;
  }
  if (!cases.is_array()) {
    std::cerr << "url-conformance: " << argv[1] << ": expected a JSON array\n";
    return 2;
  }
  int passed = 0;
  int failed = 0;
  for (const json& test : cases) {
    if (test.is_string()) continue;  // a comment
    try {
      const auto mismatches = check(test);
      if (mismatches.empty()) {
        ++passed;
        continue;
      }
      ++failed;
      std::string line = "FAIL " + describe(test) + ":";
      for (const auto& m : mismatches) line += " " + m + ";";
      line.pop_back();
      std::cout << line << "\n";
    } catch (const json::exception& error) {
      ++failed;
      std::cout << "FAIL malformed case " << test.dump() << ": " << error.what() << "\n";
    }
  }
  std::cout << passed << " passed, " << failed << " failed\n";
  return failed == 0 ? 0 : 1;
}
