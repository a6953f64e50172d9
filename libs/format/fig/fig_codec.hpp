#pragma once

// The binary schema and message encoding inside canvas.fig. Everything here
// reads untrusted bytes: every count is checked against the bytes left
// before room is made for it, nesting is bounded, and the number of values
// and entries one message may decode to is a budget spent before each is
// made, so that a decode's memory has a bound whatever the bytes say.
//
// The decoded values name their fields and enum items by views into the
// schema they were decoded with, so the schema must outlive them.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "format/fig/export/fig_schema.hpp"
#include "format/fig/fig_value.hpp"

namespace sketvane::format {

using FigDefinition = SchemaDef;
using FigField = SchemaField;
using FigFieldType = FieldType;
using DefinitionKind = DefKind;

// Values one message may decode to: definition values, array elements,
// byte arrays and every entry of a struct or message each cost one. Each
// unit stands for one FigValue or FigEntry (at most 56 bytes), so a decode
// holds at most about 1.1 GB of values and entries besides the texts and
// byte strings, whose bytes the message's own bytes bound (a list that
// grows may hold twice its size for a moment).
inline constexpr std::uint64_t kFigValueBudget = 20'000'000;
// Definition values nest at most this far below the root.
inline constexpr std::size_t kFigMaxMessageDepth = 64;
inline constexpr std::uint32_t kFigMaxDefinitions = 10'000;
inline constexpr std::uint32_t kFigMaxFields = 10'000;

struct FigReader;

// Told of the root's own fields on the decoding thread as they are
// decoded, so that what reads them may start before the message ends.
// What it is given stays where it is until the decoded message goes (the
// lists among them move, their elements do not), unless the decoding
// fails: then abandon() is called before any of it goes.
class FigRootWatch {
 public:
  virtual ~FigRootWatch() = default;
  // Whether the elements of this array of `count` definition values are to
  // be told one by one as each is decoded; such an array is decoded one
  // element after another, in room made for all of them at its start.
  virtual bool follows(const FigField& field, std::uint32_t count) = 0;
  // The next element of the array being followed.
  virtual void element(const FigValue& value) = 0;
  // A root field decoded whole, at its place among the root's fields.
  virtual void decoded(const FigField& field, const FigValue& value) = 0;
  // What was told is about to go: nothing may read it after this returns.
  virtual void abandon() = 0;
};

// Abandons a watch when it leaves its scope, unless kept: a decoding that
// does not give its message back lets the watch go before what it decoded
// goes.
class FigWatchGuard {
 public:
  explicit FigWatchGuard(FigRootWatch* watch) : watch_(watch) {}
  ~FigWatchGuard() { abandon(); }
  FigWatchGuard(const FigWatchGuard&) = delete;
  FigWatchGuard& operator=(const FigWatchGuard&) = delete;
  // The decoding gave its message: the watch may go on reading it.
  void keep() { watch_ = nullptr; }
  void abandon() {
    if (watch_ != nullptr) std::exchange(watch_, nullptr)->abandon();
  }

 private:
  FigRootWatch* watch_;
};

// Bytes that come in pieces, as a chunk decompresses: the reader's `bytes`
// are then a window onto them, which the source moves on when the reader
// needs more than the window holds. Nothing decoded points into the
// window, so the bytes read are let go as the decoding passes them.
class FigSource {
 public:
  virtual ~FigSource() = default;
  // Makes the reader's window hold at least `n` bytes from its position on,
  // or all there are when fewer are left; the window may move, its
  // position keeping the same byte.
  virtual void more(FigReader& reader, std::size_t n) = 0;
  // The bytes before the reader's position `pos` are not read again: the
  // source may let go of them.
  virtual void passed(std::size_t pos) { (void)pos; }
};

// A position in bytes, with the number primitives both the schema and the
// message are written in. Errors are the texts people see after ".fig file: ".
struct FigReader {
  std::span<const std::uint8_t> bytes;
  std::size_t pos = 0;
  // Only the message decoder reads these.
  const FigSchema* schema = nullptr;
  std::uint64_t budget = kFigValueBudget;
  // Where `bytes` come from in pieces; none when they are all there.
  FigSource* source = nullptr;
  // Per message definition, its fields' numbers with the index of the
  // first field of each, sorted by number; made on the definition's first
  // use, so that finding a field does not scan a long definition.
  std::vector<std::vector<std::pair<std::uint32_t, std::uint32_t>>> field_tables = {};
  // Per message definition whose numbers leave few gaps, the index of the
  // field found by each number below the largest (UINT32_MAX for none).
  std::vector<std::vector<std::uint32_t>> field_slots = {};
  std::vector<bool> field_table_made = {};
  // Per depth, the fields of the message being decoded there, gathered
  // before they are moved into a list of just their number: a list grown
  // field by field would hold up to twice the room, and a large file holds
  // millions of messages.
  std::vector<FigObject> message_fields = {};
  // Set by decode_fig_message_in_parts: the bytes of a part of the root's
  // long arrays, none when they are decoded one element after another.
  std::size_t part_bytes = 0;
  // How many arrays were decoded in parts, for tests.
  std::size_t arrays_in_parts = 0;
  // Told of the root's fields as they are decoded; none when nothing is.
  FigRootWatch* watch = nullptr;

  std::size_t left() const { return bytes.size() - pos; }
  // Whether `n` bytes are left, asking the source for them first.
  bool have(std::size_t n) {
    if (left() < n && source != nullptr) source->more(*this, n);
    return left() >= n;
  }

  [[nodiscard]] std::expected<std::uint8_t, std::string> read_byte();
  // Up to five bytes, 7 bits each; the fifth ends the number whatever its
  // top bit, and its bits past bit 31 are dropped.
  [[nodiscard]] std::expected<std::uint32_t, std::string> read_varuint32();
  // Up to nine bytes: eight of 7 bits, then a ninth of all 8 bits.
  [[nodiscard]] std::expected<std::uint64_t, std::string> read_varuint64();
  // A zero first byte is 0.0 on its own; otherwise four little-endian bytes
  // rotated left by 23 bits are the float's bits.
  [[nodiscard]] std::expected<float, std::string> read_fig_float();
  // Bytes up to a zero byte (consumed), malformed UTF-8 mended with U+FFFD.
  [[nodiscard]] std::expected<std::string, std::string> read_fig_string();
};

std::int32_t read_zigzag(std::uint32_t v);
std::int64_t read_zigzag(std::uint64_t v);

// The schema chunk as definitions with every struct and message field's type
// resolved. Bytes after the last definition are ignored.
[[nodiscard]] std::expected<FigSchema, std::string> decode_fig_schema(std::span<const std::uint8_t> bytes);

// The first definition of that name, whatever its kind.
std::optional<std::size_t> find_fig_definition(const FigSchema& schema, std::string_view name);

// One value of definition `definition` at `depth` (the root at 0); the reader
// must carry its schema.
[[nodiscard]] std::expected<FigValue, std::string> decode_fig_message(FigReader& reader, std::size_t definition,
                                                                      std::size_t depth);
// Elements of one long array a part decoded on its own holds about this
// many bytes of the message.
inline constexpr std::size_t kFigMessagePartBytes = std::size_t{1} << 18;

// The root value as decode_fig_message gives it at depth 0, the same value
// or the same error, with each array of definition values among the root's
// own fields that spans at least two parts of about `part_bytes` (the node
// changes of a large file) decoded in parts side by side on the task
// scheduler. A quick pass over the array finds where its parts begin and
// end and the budget each spends, each part decoded once the pass is past
// it; an array that pass finds anything wrong with, or whose parts do not
// decode as it found, is decoded again one element after another, so that
// its error is the one a plain decode gives. The reader's source, if it
// has one, must keep the bytes where they are as more come (a chunk
// decompressing into room reserved whole). `part_bytes` is for tests.
[[nodiscard]] std::expected<FigValue, std::string> decode_fig_message_in_parts(
    FigReader& reader, std::size_t definition, std::size_t part_bytes = kFigMessagePartBytes);
// Lets go of a decoded message, leaving it an empty value: the long lists
// among its root's fields are freed in parts side by side on the task
// scheduler, as they were decoded.
void release_fig_message(FigValue& message);

[[nodiscard]] std::expected<FigValue, std::string> decode_fig_field(FigReader& reader, const FigField& field,
                                                                    std::size_t depth);
[[nodiscard]] std::expected<FigValue, std::string> decode_fig_value(FigReader& reader, const FigFieldType& type,
                                                                    std::size_t depth);

}  // namespace sketvane::format
