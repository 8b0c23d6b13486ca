/*
 * Parses what follows the scheme of a file URL, which may have a host but no credentials or port,
 * and in which drive letters get special treatment. run() enters at file_state() with the scheme
 * and colon already in out_; the leading slashes then decide what is taken from a file base. Two
 * slashes lead to file_host_state(), and the rest is left to the path, query and fragment states.
 */
#include <string_view>

#include "url/host.h"
#include "url/parser.h"

namespace orvanta::url {

using detail::is_drive_letter;
using detail::is_normalized_drive_letter;
using detail::SchemeKind;

// The pair counts as a drive only when a delimiter or the end follows: "C:/x" and "C:" do, "C:x"
// does not.
bool Parser::starts_with_drive_letter(std::size_t i) const {
  if (in_.size() < i + 2 || !is_drive_letter(in_.substr(i, 2))) return false;
  if (in_.size() == i + 2) return true;
  const char c = in_[i + 2];
  return c == '/' || c == '\\' || c == '?' || c == '#';
}

bool Parser::file_state() {
  const bool file_base =
      base_ && base_->scheme_kind_ == static_cast<std::uint8_t>(SchemeKind::file);
  const char c = at(pos_);
  if (!at_end(pos_) && (c == '/' || c == '\\')) {
    ++pos_;
    const char next = at(pos_);
    if (!at_end(pos_) && (next == '/' || next == '\\')) {
      ++pos_;
      return file_host_state();
    }
    if (file_base) {
      copy_base_authority();
      url_.path_start_ = size();
      const std::string_view base_path = base_->pathname_view();
      if (!starts_with_drive_letter(pos_) && base_path.size() >= 3 &&
          is_normalized_drive_letter(base_path.substr(1, 2)) &&
          (base_path.size() == 3 || base_path[3] == '/')) {
        out_.append(base_path.substr(0, 3));
      }
    } else {
      out_ += "//";
      url_.has_authority_ = true;
      url_.username_end_ = url_.host_start_ = url_.host_end_ = url_.port_end_ = size();
      url_.path_start_ = size();
    }
    return path_state();
  }
  if (file_base) {
    copy_base_authority();
    copy_base_path();
    if (at_end(pos_) || c == '#') {
      copy_base_query();
      return at_end(pos_) ? true : fragment_state();
    }
    if (c == '?') {
      url_.path_end_ = size();
      return query_state();
    }
    if (starts_with_drive_letter(pos_)) {
      // A reference with its own drive, as in "file:D:/y", replaces the base's whole path, not
      // just its last segment.
      out_.resize(url_.path_start_);
    } else {
      shorten_path();
    }
    return path_state();
  }
  out_ += "//";
  url_.has_authority_ = true;
  url_.username_end_ = url_.host_start_ = url_.host_end_ = url_.port_end_ = size();
  url_.path_start_ = size();
  return path_state();
}

bool Parser::file_host_state() {
  std::size_t end = pos_;
  while (end < in_.size()) {
    const char c = in_[end];
    if (c == '/' || c == '\\' || c == '?' || c == '#') break;
    ++end;
  }
  const std::string_view buffer = in_.substr(pos_, end - pos_);
  out_ += "//";
  url_.has_authority_ = true;
  url_.username_end_ = url_.host_start_ = size();
  if (is_drive_letter(buffer)) {
    // "file://C:/x" names a drive, not a host: the letter starts the path instead.
    url_.host_end_ = url_.port_end_ = size();
    url_.path_start_ = size();
    return path_state();
  }
  if (!buffer.empty()) {
    if (!detail::parse_host(buffer, false, out_)) return false;
    if (std::string_view(out_).substr(url_.host_start_) == "localhost") {
      out_.resize(url_.host_start_);
    }
  }
  url_.host_end_ = url_.port_end_ = size();
  pos_ = end;
  return path_start_state();
}

}  // namespace orvanta::url
