/*
 * Turns window records into JSON text and back. One table pairs JSON names with fields of
 * WindowGeometry, and its order drives the writer and both reading forms, so they cannot disagree.
 * Writing builds the text by hand, which keeps the layout fixed. Reading parses first, with a
 * callback watching for repeated keys, then converts record by record and stops at the first
 * unusable one, so a caller gets the whole file or nothing.
 */
#include "geometry/geometry_file.h"

#include <array>
#include <cstdint>
#include <limits>
#include <set>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

namespace orvanta {
namespace {

using Json = nlohmann::json;
using Field = std::variant<std::uint32_t WindowGeometry::*, std::int32_t WindowGeometry::*,
                           bool WindowGeometry::*>;

struct Member {
  std::string_view name;
  Field field;
};

// The members in the order the file writes them and the array form lists them.
const std::array<Member, 10> members = {{
    {"width", &WindowGeometry::width},
    {"height", &WindowGeometry::height},
    {"x", &WindowGeometry::x},
    {"y", &WindowGeometry::y},
    {"prev_x", &WindowGeometry::prev_x},
    {"prev_y", &WindowGeometry::prev_y},
    {"maximized", &WindowGeometry::maximized},
    {"visible", &WindowGeometry::visible},
    {"decorated", &WindowGeometry::decorated},
    {"fullscreen", &WindowGeometry::fullscreen},
}};

// Joins several lambdas into one visitor; std::visit picks the one whose parameter matches the
// pointer type held by the Field.
template <class... Fns>
struct Overloaded : Fns... {
  using Fns::operator()...;
};

// The lambdas given to std::visit must share one return type, hence the std::string around the
// flag's text.
std::string value_text(const WindowGeometry& record, const Field& field) {
  return std::visit(
      Overloaded{
          [&](std::uint32_t WindowGeometry::*m) { return std::to_string(record.*m); },
          [&](std::int32_t WindowGeometry::*m) { return std::to_string(record.*m); },
          [&](bool WindowGeometry::*m) { return std::string(record.*m ? "true" : "false"); },
      },
      field);
}

// An integer of the text, whatever JSON type nlohmann gave it; fractions and exponents are not.
std::optional<std::int64_t> integer_of(const Json& value) {
  // nlohmann stores a non-negative integer as unsigned, and is_number_integer() is true for that
  // too, so this test comes first: 18446744073709551615 taken straight as signed would become -1
  // and pass as a position.
  if (value.is_number_unsigned()) {
    const auto n = value.get<std::uint64_t>();
    if (n > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
      return std::nullopt;
    return static_cast<std::int64_t>(n);
  }
  if (value.is_number_integer()) return value.get<std::int64_t>();
  return std::nullopt;
}

template <class T>
bool read_integer(const Json& value, T& out) {
  auto n = integer_of(value);
  // Compared in 64 bits, before the narrowing cast: for an unsigned 32-bit field, -1 and
  // 4294967296 are both refused, and `out` keeps its value.
  if (!n || *n < std::numeric_limits<T>::min() || *n > std::numeric_limits<T>::max()) return false;
  out = static_cast<T>(*n);
  return true;
}

bool read_value(const Json& value, const Field& field, WindowGeometry& record) {
  return std::visit(
      Overloaded{
          [&](std::uint32_t WindowGeometry::*m) { return read_integer(value, record.*m); },
          [&](std::int32_t WindowGeometry::*m) { return read_integer(value, record.*m); },
          [&](bool WindowGeometry::*m) {
            if (!value.is_boolean()) return false;
            record.*m = value.get<bool>();
            return true;
          },
      },
      field);
}

std::optional<WindowGeometry> read_record(const Json& value) {
  WindowGeometry record;
  if (value.is_array()) {
    // Only position links a value to its field here, so an array of another length is refused, not
    // matched in part.
    if (value.size() != members.size()) return std::nullopt;
    for (std::size_t i = 0; i < members.size(); ++i) {
      if (!read_value(value[i], members[i].field, record)) return std::nullopt;
    }
    return record;
  }
  if (!value.is_object()) return std::nullopt;
  for (const auto& member : members) {
    auto it = value.find(member.name);
    if (it == value.end() || !read_value(*it, member.field, record)) return std::nullopt;
  }
  return record;
}

// A JSON object keeps one value per name, so a name given twice inside a record is caught while
// parsing: keys at depth 2 are the members of the records.
struct DuplicateWatch {
  // One set of names per object still open, innermost last, so the same name in two records is no
  // duplicate. Labels come at depth 1 and are not compared.
  std::vector<std::set<std::string>> open_objects;
  bool duplicate = false;

  bool operator()(int depth, Json::parse_event_t event, Json& parsed) {
    switch (event) {
      case Json::parse_event_t::object_start:
        open_objects.emplace_back();
        break;
      case Json::parse_event_t::object_end:
        if (!open_objects.empty()) open_objects.pop_back();
        break;
      case Json::parse_event_t::key:
        if (depth == 2 && !open_objects.empty() &&
            !open_objects.back().insert(parsed.get<std::string>()).second) {
          duplicate = true;
        }
        break;
      default:
        break;
    }
    // Returning false would drop the element from the parsed result; a duplicate is only noted
    // here and judged after parsing.
    return true;
  }
};

}  // namespace

std::string write_geometry_file(const GeometryRecords& records) {
  if (records.empty()) return "{}";
  std::string out = "{\n";
  bool first_label = true;
  for (const auto& [label, record] : records) {
    if (!first_label) out += ",\n";
    first_label = false;
    // dump() quotes and escapes the label; bytes that are not UTF-8 become U+FFFD, where the
    // default handler would throw.
    out += "  " + Json(label).dump(-1, ' ', false, Json::error_handler_t::replace) + ": {\n";
    for (std::size_t i = 0; i < members.size(); ++i) {
      out += "    \"";
      out += members[i].name;
      out += "\": " + value_text(record, members[i].field);
      out += i + 1 < members.size() ? ",\n" : "\n";
    }
    out += "  }";
  }
  out += "\n}";
  return out;
}

std::optional<GeometryRecords> read_geometry_file(std::string_view text) {
  DuplicateWatch watch;
  // With exceptions off, a syntax error, or text after the closing brace, gives a discarded value.
  Json parsed = Json::parse(
      text.begin(), text.end(),
      [&watch](int depth, Json::parse_event_t event, Json& value) {
        return watch(depth, event, value);
      },
      /*allow_exceptions=*/false);
  if (parsed.is_discarded() || !parsed.is_object() || watch.duplicate) return std::nullopt;
  GeometryRecords records;
  for (const auto& [label, value] : parsed.items()) {
    auto record = read_record(value);
    if (!record) return std::nullopt;
    records.insert_or_assign(label, *record);
  }
  return records;
}

}  // namespace orvanta
