#include <string_view>

#include "url/parser.h"
#include "url/percent_encoding.h"

namespace orvanta::url {

using detail::EncodeSet;
using detail::is_drive_letter;
using detail::is_normalized_drive_letter;
using detail::SchemeKind;

namespace {

bool is_encoded_dot(std::string_view s) {
  return s.size() == 3 && s[0] == '%' && s[1] == '2' && (s[2] | 0x20) == 'e';
}

bool is_single_dot(std::string_view s) { return s == "." || is_encoded_dot(s); }

bool is_double_dot(std::string_view s) {
  switch (s.size()) {
    case 2:
      return s == "..";
    case 4:
      return (s[0] == '.' && is_encoded_dot(s.substr(1))) ||
             (s[3] == '.' && is_encoded_dot(s.substr(0, 3)));
    case 6:
      return is_encoded_dot(s.substr(0, 3)) && is_encoded_dot(s.substr(3));
    default:
      return false;
  }
}

// What ends each component, fused with its encode set so one pass both copies and stops.
constexpr detail::ScanTable special_path_scan = detail::make_scan_table(EncodeSet::path, "/\\?#");
constexpr detail::ScanTable path_scan = detail::make_scan_table(EncodeSet::path, "/?#");
constexpr detail::ScanTable opaque_path_scan = detail::make_scan_table(EncodeSet::c0_control, "?#");
constexpr detail::ScanTable special_query_scan =
    detail::make_scan_table(EncodeSet::special_query, "#");
constexpr detail::ScanTable query_scan = detail::make_scan_table(EncodeSet::query, "#");

}  // namespace

void Parser::shorten_path() {
  const std::string_view path = std::string_view(out_).substr(url_.path_start_);
  // A file URL keeps its drive letter: "file:///C:/.." stays on C:.
  if (kind_ == SchemeKind::file && path.size() == 3 && is_normalized_drive_letter(path.substr(1))) {
    return;
  }
  if (path.empty()) return;
  out_.resize(url_.path_start_ + path.rfind('/'));
}

bool Parser::path_start_state() {
  url_.path_start_ = size();
  if (special_) {
    if (!at_end(pos_) && is_slash(at(pos_))) ++pos_;
    return path_state();
  }
  if (at_end(pos_) || at(pos_) == '?' || at(pos_) == '#') return after_path();
  ++pos_;  // the '/' that ended the authority
  return path_state();
}

void Parser::finish_segment(std::size_t segment_start, bool ended_by_slash) {
  const std::string_view segment = std::string_view(out_).substr(segment_start + 1);
  if (is_double_dot(segment)) {
    out_.resize(segment_start);
    shorten_path();
    if (!ended_by_slash) out_ += '/';
  } else if (is_single_dot(segment)) {
    out_.resize(segment_start);
    if (!ended_by_slash) out_ += '/';
  } else if (kind_ == SchemeKind::file && segment_start == url_.path_start_ &&
             is_drive_letter(segment)) {
    out_[segment_start + 2] = ':';
  }
}

bool Parser::path_state() {
  while (true) {
    const std::size_t segment_start = out_.size();
    out_ += '/';
    pos_ += detail::append_encoded_until(out_, in_.substr(pos_),
                                         special_ ? special_path_scan : path_scan);
    const bool slash = !at_end(pos_) && is_slash(at(pos_));
    finish_segment(segment_start, slash);
    if (!slash) break;
    ++pos_;
  }
  return after_path();
}

bool Parser::opaque_path_state() {
  set_no_authority();
  url_.opaque_path_ = true;
  url_.path_start_ = size();
  pos_ += detail::append_encoded_until(out_, in_.substr(pos_), opaque_path_scan);
  // A space right before the query or fragment is encoded, so that the path does not end
  // in a space that a later edit of the query could strip. The C0 set leaves spaces alone,
  // so a trailing ' ' here is the path's own.
  if (!at_end(pos_) && out_.size() > url_.path_start_ && out_.back() == ' ') {
    out_.pop_back();
    out_ += "%20";
  }
  return after_path();
}

bool Parser::after_path() {
  url_.path_end_ = size();
  if (at_end(pos_)) {
    url_.query_end_ = size();
    return true;
  }
  if (at(pos_) == '?') return query_state();
  url_.query_end_ = size();
  return fragment_state();
}

bool Parser::query_state() {
  out_ += '?';
  ++pos_;
  pos_ += detail::append_encoded_until(out_, in_.substr(pos_),
                                       special_ ? special_query_scan : query_scan);
  url_.query_end_ = size();
  return at_end(pos_) ? true : fragment_state();
}

bool Parser::fragment_state() {
  out_ += '#';
  detail::append_encoded(out_, in_.substr(pos_ + 1), EncodeSet::fragment);
  pos_ = in_.size();
  return true;
}

}  // namespace orvanta::url
