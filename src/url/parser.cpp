/*
 * Writes the serialised URL while reading the input once, noting the offset at which each
 * component ends. The constructor cleans the input; run() then reads the scheme and picks a state
 * method, and the states call on from authority to path, query and fragment. A false from one of
 * them makes run() return nullopt. They share pos_, the read position in in_, and out_, a
 * reference to url_.href_, so size() is the offset to store at a component's edge and has to be
 * taken at the right moment between appends. Because run() moves url_ out, a Parser serves one
 * run.
 */
#include "url/parser.h"

#include <array>
#include <cstring>
#include <limits>

#include "url/host.h"
#include "url/percent_encoding.h"

namespace orvanta::url {

using detail::EncodeSet;
using detail::SchemeKind;

namespace detail {

// Matching is case-sensitive and without the colon: "HTTP" gives not_special, so run() passes the
// scheme it has already lowered.
SchemeKind scheme_kind(std::string_view s) {
  switch (s.size()) {
    case 2:
      return s == "ws" ? SchemeKind::ws : SchemeKind::not_special;
    case 3:
      if (s == "wss") return SchemeKind::wss;
      return s == "ftp" ? SchemeKind::ftp : SchemeKind::not_special;
    case 4:
      if (s == "http") return SchemeKind::http;
      return s == "file" ? SchemeKind::file : SchemeKind::not_special;
    case 5:
      return s == "https" ? SchemeKind::https : SchemeKind::not_special;
    default:
      return SchemeKind::not_special;
  }
}

std::optional<std::uint16_t> default_port(SchemeKind kind) {
  switch (kind) {
    case SchemeKind::http:
    case SchemeKind::ws:
      return 80;
    case SchemeKind::https:
    case SchemeKind::wss:
      return 443;
    case SchemeKind::ftp:
      return 21;
    default:
      return std::nullopt;
  }
}

}  // namespace detail

namespace {

bool is_scheme_char(char c) {
  return detail::is_ascii_alpha(c) || detail::is_ascii_digit(c) || c == '+' || c == '-' || c == '.';
}

// Leading and trailing C0 controls and spaces are dropped, and tabs and newlines anywhere
// are ignored, so that addresses pasted with stray whitespace still parse.
std::string_view trim_c0_and_space(std::string_view s) {
  while (!s.empty() && static_cast<unsigned char>(s.front()) <= 0x20) s.remove_prefix(1);
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= 0x20) s.remove_suffix(1);
  return s;
}

bool is_tab_or_newline(char c) { return c == '\t' || c == '\n' || c == '\r'; }

// Bytes the authority scan has to look at; everything else is skipped in a tight loop.
enum AuthorityByte : std::uint8_t {
  ordinary = 0,
  ends_authority,
  at_sign,
  open_bracket,
  close_bracket,
  colon
};
constexpr std::array<std::uint8_t, 256> make_authority_table(bool special) {
  std::array<std::uint8_t, 256> table{};
  table['/'] = table['?'] = table['#'] = ends_authority;
  if (special) table['\\'] = ends_authority;
  table['@'] = at_sign;
  table['['] = open_bracket;
  table[']'] = close_bracket;
  table[':'] = colon;
  return table;
}
constexpr std::array<std::uint8_t, 256> special_authority_bytes = make_authority_table(true);
constexpr std::array<std::uint8_t, 256> authority_bytes = make_authority_table(false);

}  // namespace

// in_ may go on pointing into the caller's text, and base is kept as a bare pointer, so both must
// outlive run().
Parser::Parser(std::string_view input, const Url* base) : base_(base), out_(url_.href_) {
  in_ = trim_c0_and_space(input);
  // memchr is vectorised; three passes over a short address beat one byte-wise loop.
  const auto has = [this](char c) { return std::memchr(in_.data(), c, in_.size()) != nullptr; };
  if (!in_.empty() && (has('\t') || has('\n') || has('\r'))) {
    storage_.reserve(in_.size());
    for (char c : in_) {
      if (!is_tab_or_newline(c)) storage_ += c;
    }
    in_ = storage_;
  }
}

std::size_t Parser::scan_scheme() const {
  if (in_.empty() || !detail::is_ascii_alpha(in_[0])) return std::string_view::npos;
  std::size_t i = 1;
  while (i < in_.size() && is_scheme_char(in_[i])) ++i;
  // The scan stops at the first byte a scheme cannot hold: "a/b:c" ends at '/' and has no scheme,
  // while "ab:c" returns 2.
  return i < in_.size() && in_[i] == ':' ? i : std::string_view::npos;
}

// The parser works from kind_ and special_, while scheme_kind_ travels with the Url and is read
// when that Url later serves as a base, so the three must be set together.
void Parser::set_scheme_kind(SchemeKind kind) {
  kind_ = kind;
  special_ = kind != SchemeKind::not_special;
  url_.scheme_kind_ = static_cast<std::uint8_t>(kind);
}

std::optional<Url> Parser::run() {
  // Offsets are 32-bit and a byte can grow to nine ("%EF%BF%BD"), so an address that could
  // outgrow 4 GiB is refused up front rather than mangled.
  const std::size_t base_size = base_ ? base_->href_.size() : 0;
  constexpr std::size_t limit = std::numeric_limits<std::uint32_t>::max() - 64;
  // Testing base_size first keeps the subtraction from wrapping, and dividing avoids a product
  // that could overflow. Without a base, the longest input accepted is 4294967231 / 9 = 477218581
  // bytes.
  if (base_size > limit || in_.size() > (limit - base_size) / 9) return std::nullopt;
  out_.reserve(in_.size() + 16 + base_size);
  const std::size_t colon = scan_scheme();
  bool ok = false;
  if (colon != std::string_view::npos) {
    for (std::size_t i = 0; i < colon; ++i) out_ += detail::ascii_lower(in_[i]);
    url_.scheme_end_ = size();
    out_ += ':';
    pos_ = colon + 1;
    set_scheme_kind(detail::scheme_kind(std::string_view(out_).substr(0, colon)));
    if (kind_ == SchemeKind::file) {
      ok = file_state();
    } else if (special_ && base_ && base_->scheme() == url_.scheme()) {
      if (at(pos_) == '/' && at(pos_ + 1) == '/') {
        pos_ += 2;
        skip_slashes();
        ok = authority_state();
      } else {
        ok = relative_state();
      }
    } else if (special_) {
      skip_slashes();
      ok = authority_state();
    } else if (at(pos_) == '/') {
      ++pos_;
      if (at(pos_) == '/') {
        ++pos_;
        ok = authority_state();
      } else {
        set_no_authority();
        url_.path_start_ = size();
        ok = path_state();
      }
    } else {
      ok = opaque_path_state();
    }
  } else if (base_ == nullptr) {
    return std::nullopt;
  } else if (base_->opaque_path_) {
    // Only a fragment can be resolved against an opaque path ("mailto:x" + "#top").
    if (at(0) != '#') return std::nullopt;
    // The assignment replaces the contents of url_.href_ in place, so out_ stays bound to it.
    // Cutting at query_end_ then drops the base's own fragment: "mailto:x#a" with "#top" becomes
    // "mailto:x#top".
    url_ = *base_;
    out_.resize(url_.query_end_);
    set_scheme_kind(static_cast<SchemeKind>(url_.scheme_kind_));
    ok = fragment_state();
  } else {
    out_.append(base_->href_, 0, base_->scheme_end_ + 1);
    url_.scheme_end_ = base_->scheme_end_;
    set_scheme_kind(static_cast<SchemeKind>(base_->scheme_kind_));
    ok = kind_ == SchemeKind::file ? file_state() : relative_state();
  }
  if (!ok) return std::nullopt;

  // A path starting with an empty segment and no host to separate it from the scheme would
  // read back as an authority; "/." keeps "web+demo:/.//x" a path.
  if (!url_.has_authority_ && !url_.opaque_path_ && url_.path_end_ - url_.path_start_ >= 2 &&
      out_[url_.path_start_] == '/' && out_[url_.path_start_ + 1] == '/') {
    // The two bytes go in ahead of path_start_, so the path still reads as "//x". The authority
    // offsets stay put and only the later ones move by 2.
    out_.insert(url_.path_start_, "/.");
    url_.path_start_ += 2;
    url_.path_end_ += 2;
    url_.query_end_ += 2;
  }
  return std::move(url_);
}

void Parser::skip_slashes() {
  while (at(pos_) == '/' || at(pos_) == '\\') ++pos_;
}

void Parser::set_no_authority() {
  url_.has_authority_ = false;
  url_.username_end_ = url_.host_start_ = url_.host_end_ = url_.port_end_ = size();
}

void Parser::copy_base_authority() {
  // The schemes are equal, so the base's offsets hold for us as well.
  const Url& base = *base_;
  out_.append(base.href_, base.scheme_end_ + 1, base.port_end_ - base.scheme_end_ - 1);
  url_.has_authority_ = base.has_authority_;
  url_.username_end_ = base.username_end_;
  url_.host_start_ = base.host_start_;
  url_.host_end_ = base.host_end_;
  url_.port_end_ = base.port_end_;
  url_.port_ = base.port_;
}

void Parser::copy_base_path() {
  // Measured afresh, not taken from the base, whose path may sit two bytes further on behind a
  // "/." that copy_base_authority() leaves out.
  url_.path_start_ = size();
  out_.append(base_->href_, base_->path_start_, base_->path_end_ - base_->path_start_);
}

void Parser::copy_base_query() {
  url_.path_end_ = size();
  out_.append(base_->href_, base_->path_end_, base_->query_end_ - base_->path_end_);
  url_.query_end_ = size();
}

bool Parser::relative_state() {
  const char c = at(pos_);
  if (!at_end(pos_) && is_slash(c)) {
    ++pos_;
    const char next = at(pos_);
    if (special_ && (next == '/' || next == '\\')) {
      skip_slashes();
      return authority_state();
    }
    if (next == '/') {
      ++pos_;
      return authority_state();
    }
    copy_base_authority();
    url_.path_start_ = size();
    return path_state();
  }
  copy_base_authority();
  copy_base_path();
  if (at_end(pos_) || c == '#') {
    copy_base_query();
    if (at_end(pos_)) return true;
    return fragment_state();
  }
  if (c == '?') {
    url_.path_end_ = size();
    return query_state();
  }
  shorten_path();
  return path_state();
}

bool Parser::authority_state() {
  out_ += "//";
  url_.has_authority_ = true;
  // One pass finds the end of the authority, its last '@' and the first ':' after that
  // which is not inside an IPv6 literal's brackets.
  const auto& bytes = special_ ? special_authority_bytes : authority_bytes;
  std::size_t end = pos_;
  std::size_t at_sign = std::string_view::npos;
  std::size_t colon = std::string_view::npos;
  bool inside_brackets = false;
  for (; end < in_.size(); ++end) {
    const std::uint8_t kind = bytes[static_cast<unsigned char>(in_[end])];
    if (kind == ordinary) continue;
    if (kind == ends_authority) break;
    // An '@' turns everything before it into credentials, so a colon seen so far no longer marks a
    // port. In "u:p@h:80" the colon at 1 is forgotten at index 3 and the one at 5 is kept.
    if (kind == AuthorityByte::at_sign) {
      at_sign = end - pos_;
      colon = std::string_view::npos;
      inside_brackets = false;
    } else if (kind == open_bracket) {
      inside_brackets = true;
    } else if (kind == close_bracket) {
      inside_brackets = false;
    } else if (!inside_brackets && colon == std::string_view::npos) {
      colon = end - pos_;
    }
  }
  std::string_view authority = in_.substr(pos_, end - pos_);
  const std::size_t user_start = size();
  if (at_sign != std::string_view::npos) {
    // Only the last '@' ends the credentials; earlier ones are part of them, encoded.
    const std::string_view credentials = authority.substr(0, at_sign);
    const auto password_colon = credentials.find(':');
    detail::append_encoded(out_, credentials.substr(0, password_colon), EncodeSet::userinfo);
    url_.username_end_ = size();
    // An empty password loses its colon, so "u:@h" is written as "u@h".
    if (password_colon != std::string_view::npos && password_colon + 1 < credentials.size()) {
      out_ += ':';
      detail::append_encoded(out_, credentials.substr(password_colon + 1), EncodeSet::userinfo);
    }
    if (size() > user_start) out_ += '@';
    authority.remove_prefix(at_sign + 1);
    // The colon was counted from the start of the credentials; in "u:p@h:80" it moves from 5 to 5
    // - 4 = 1, its place in "h:80".
    if (colon != std::string_view::npos) colon -= at_sign + 1;
    if (authority.empty()) return false;
  } else {
    url_.username_end_ = size();
  }
  url_.host_start_ = size();

  const std::string_view host = authority.substr(0, colon);
  if (colon != std::string_view::npos && host.empty()) return false;
  if (special_ && host.empty()) return false;
  if (!detail::parse_host(host, !special_, out_)) return false;
  url_.host_end_ = size();

  if (colon != std::string_view::npos && colon + 1 < authority.size()) {
    std::uint32_t port = 0;
    for (char c : authority.substr(colon + 1)) {
      if (!detail::is_ascii_digit(c)) return false;
      port = port * 10 + static_cast<std::uint32_t>(c - '0');
      // Testing after each digit keeps port at 65535 or less before the next step, so port * 10 +
      // 9 cannot overflow however many digits follow.
      if (port > 65535) return false;
    }
    // A default port is left out and port_ stays empty, which same_origin() relies on. A scheme
    // without a default compares as unequal and keeps its port; "0081" is written back as "81".
    if (detail::default_port(kind_) != port) {
      out_ += ':';
      out_ += std::to_string(port);
      url_.port_ = static_cast<std::uint16_t>(port);
    }
  }
  url_.port_end_ = size();
  pos_ = end;
  return path_start_state();
}

}  // namespace orvanta::url
