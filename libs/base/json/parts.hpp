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
#include <optional>
#include <string_view>

#include "base/json/content.hpp"
#include "base/json/error.hpp"

namespace sketvane::base::json {

// The members of the object whose opening brace is at `at` in `text`, in
// text order.
class ObjectCursor {
 public:
  ObjectCursor(std::string_view text, std::size_t at) : text_(text), at_(at) {}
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

namespace detail {
// The end of the JSON value that starts at `at` (after any whitespace), or
// npos when the text ends first. Strings are skipped whole; brackets and
// braces are counted, not matched.
std::size_t value_end(std::string_view text, std::size_t at) noexcept;
}  // namespace detail

}  // namespace sketvane::base::json
