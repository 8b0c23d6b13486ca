// The basic URL parser. It writes the serialisation directly while it walks the input, so
// a parse costs one output string and no per-component allocations.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "url/url.h"

namespace orvanta::url {

namespace detail {

enum class SchemeKind : std::uint8_t { not_special, http, https, ws, wss, ftp, file };

SchemeKind scheme_kind(std::string_view lower_scheme);
std::optional<std::uint16_t> default_port(SchemeKind kind);

}  // namespace detail

class Parser {
 public:
  Parser(std::string_view input, const Url* base);
  std::optional<Url> run();

 private:
  char at(std::size_t i) const { return i < in_.size() ? in_[i] : '\0'; }
  bool at_end(std::size_t i) const { return i >= in_.size(); }
  bool is_slash(char c) const { return c == '/' || (special_ && c == '\\'); }
  bool starts_with_drive_letter(std::size_t i) const;
  std::uint32_t size() const { return static_cast<std::uint32_t>(out_.size()); }

  std::size_t scan_scheme() const;
  void set_scheme_kind(detail::SchemeKind kind);
  void skip_slashes();
  void set_no_authority();
  void copy_base_authority();
  void copy_base_path();
  void copy_base_query();
  void shorten_path();

  bool relative_state();
  bool authority_state();
  bool file_state();
  bool file_host_state();
  bool path_start_state();
  bool path_state();
  bool opaque_path_state();
  bool after_path();
  bool query_state();
  bool fragment_state();
  void finish_segment(std::size_t segment_start, bool ended_by_slash);

  std::string storage_;  // the input without tabs and newlines, when it had any
  std::string_view in_;
  std::size_t pos_ = 0;
  const Url* base_;
  Url url_;
  std::string& out_;
  detail::SchemeKind kind_ = detail::SchemeKind::not_special;
  bool special_ = false;
};

}  // namespace orvanta::url
