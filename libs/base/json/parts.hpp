#pragma once

// A large JSON text read in parts: the bulk of a document file is one member
// of its root object (a map of many small records), and reading that map
// record by record holds one small tree at a time instead of a tree of the
// whole text.
//
// The cursor below only finds where members lie; it checks nothing the
// reader would refuse. A caller reads every value with the reader (which
// does refuse anything malformed) and falls back to reading the whole text
// when any part fails, so errors keep their texts and positions: a text
// whose parts all read is valid as a whole, and reads to the same values.

#include <cstddef>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/json/content.hpp"
#include "base/json/error.hpp"

namespace sketvane::base::json {

// The members of the object whose opening brace is at `at` in `text`, in
// text order.
class ObjectCursor {
 public:
  ObjectCursor(std::string_view text, std::size_t at) : text_(text), at_(at) {}
  // A cursor that goes on after a member whose value ended at `at`.
  static ObjectCursor after_value(std::string_view text, std::size_t at) {
    ObjectCursor c(text, at);
    c.started_ = true;
    return c;
  }
  // The next member: the characters of its key between the quotes, and the
  // text from its value to the end of `text`; once the value is read, say
  // how many bytes it took with advance(). False at the end of the object,
  // or where the text does not go on as an object whose keys have no
  // escapes (then ok() is false).
  bool next(std::string_view& key, std::string_view& from_value);
  void advance(std::size_t used) noexcept { at_ += used; }
  // Skips the value next() pointed at; false when it does not end.
  bool skip_value();
  // Once next() gave false: whether the object ended there.
  bool ok() const noexcept { return ok_ && done_; }
  // Then the offset just past its closing brace.
  std::size_t end() const noexcept { return at_; }

 private:
  bool close(std::size_t brace);

  std::string_view text_;
  std::size_t at_;
  bool started_ = false;
  bool done_ = false;
  bool ok_ = true;
};

// The bytes that must be readable after a text given to
// parse_padded_content_prefix, the first of them zero.
inline constexpr std::size_t kPrefixPadding = 64;

// A text that arrives in pieces (an archive entry as it inflates), held
// from the reading position on: what was read is dropped as more comes in,
// so a large text is never whole in memory. A text that is whole already is
// viewed where it is.
class PiecedText {
 public:
  // Appends the next piece of the text (at least a byte) to `out`; false
  // once the text has ended. A source that fails ends the text there and
  // says so itself.
  using Pull = std::function<bool(std::string& out)>;
  explicit PiecedText(Pull pull) : pull_(std::move(pull)), held_(kPrefixPadding, '\0') {}
  explicit PiecedText(std::string_view whole) : whole_(whole), ended_(true) {}

  // The text from the reading position to what has arrived.
  std::string_view window() const noexcept {
    return pull_ ? std::string_view(held_).substr(at_, held_.size() - kPrefixPadding - at_) : whole_.substr(at_);
  }
  // Whether the window is followed by kPrefixPadding readable bytes, the
  // first of them zero (a text that arrives in pieces is held so).
  bool padded() const noexcept { return static_cast<bool>(pull_); }
  bool ended() const noexcept { return ended_; }
  // Brings in at least as much again as the window holds, so that reading
  // a value of any size takes a few pulls and scanning the window again
  // after each stays linear; false when nothing more came.
  bool more();
  // Moves the reading position `n` bytes on.
  void consume(std::size_t n) noexcept { at_ += n; }

 private:
  Pull pull_;
  std::string_view whole_;
  std::string held_;
  std::size_t at_ = 0;
  bool ended_ = false;
};

// The offset of the value of the root object's member `key` (written
// `"key"`, without escapes) when that value is an object; none when the root
// is no object or has no such member before any it cannot step over.
[[nodiscard]] std::optional<std::size_t> root_member_object(std::string_view text, std::string_view key);

// Reads the JSON value at the start of `text` (whitespace before it is
// skipped) into content, as parse_content reads it where it stands
// `levels_down` levels deep in a larger text (inside the root object and one
// of its members: 2), so it may nest only as deep as it could there. `used`
// is set to the bytes it took; what follows is not looked at. Byte ranges
// count from the start of `text`.
[[nodiscard]] std::expected<Content, Error> parse_content_prefix(std::string_view text, int levels_down,
                                                                 std::size_t& used);

// A member of a value's root object whose value is known to the caller by
// its text: an object's or an array's whole text, read before.
struct KnownMember {
  std::string_view key;
  std::string_view text;
};

// parse_content_prefix for a text followed by kPrefixPadding readable bytes,
// the first of them zero, read in one pass that tests for the end nowhere:
// the same content for any text it reads, and none for any it gives up on
// (any error, a value cut off by the end, nesting at the limit), which
// parse_content_prefix then reads and reports.
//
// A member of the root object named in `known` whose value begins with the
// bytes of the known text (which is then that whole value) is stepped over
// unread: its entry holds `false`, with the byte range of the text, for the
// caller to take what it read from that text before. Known texts that are
// no object or array give nothing.
[[nodiscard]] std::optional<Content> parse_padded_content_prefix(std::string_view text, int levels_down,
                                                                 std::size_t& used,
                                                                 std::span<const KnownMember> known = {});

namespace detail {
// The end of the JSON value that starts at `at` (after any whitespace), or
// npos when the text ends first. Strings are skipped whole; brackets and
// braces are counted, not matched.
std::size_t value_end(std::string_view text, std::size_t at) noexcept;
}  // namespace detail

}  // namespace sketvane::base::json
