// Domain to ASCII through libidn2: UTS #46 mapping with non-transitional processing.
#include <idn2.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "url/idna.h"

namespace orvanta::url {
namespace {

struct IdnFree {
  void operator()(char* p) const { idn2_free(p); }
};

}  // namespace

std::optional<std::string> domain_to_ascii(std::string_view domain, bool be_strict) {
  // libidn2 takes a NUL-terminated string; an embedded NUL is forbidden in a domain anyway.
  if (domain.find('\0') != std::string_view::npos) return std::nullopt;
  const std::string input(domain);
  int flags = IDN2_NONTRANSITIONAL;
  if (be_strict) flags |= IDN2_USE_STD3_ASCII_RULES;
  char* raw = nullptr;
  const int rc = idn2_to_ascii_8z(input.c_str(), &raw, flags);
  std::unique_ptr<char, IdnFree> output(raw);
  if (rc != IDN2_OK || !output) return std::nullopt;
  std::string result(output.get());
  for (char& c : result) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c | 0x20);
  }
  return result;
}

}  // namespace orvanta::url
