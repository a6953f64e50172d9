#pragma once

// Internal to the document reader: reading the layers of a file one after
// another, as it opens.

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/json/content.hpp"
#include "base/json/parts.hpp"
#include "base/json/typed_context.hpp"
#include "doc/tree/node.hpp"

namespace sketvane::doc {

// The shared fields (paints, stroke settings, layouts) of the layer read
// last, with the text each was read from. Most layers of a file repeat the
// paints of the layer before them byte for byte; such a value reads as what
// the same text read to before, so it takes the very same record: no
// reading, and one record for all of those layers instead of one each.
class RepeatedFields {
 public:
  // When `value`, whose text is its byte range in `text`, repeats the text
  // the field at table index `key` was last kept from, sets that field of
  // `node` to the record kept and returns true.
  bool take(std::size_t key, const base::json::Content& value, std::string_view text, Node& node) const;
  // When `from_value`, the text from an object or array on, begins with the
  // text the field at `key` was last kept from (which is then that whole
  // value), sets that field of `node` to the record kept and returns the
  // text's length; 0 otherwise.
  std::size_t take_text(std::size_t key, std::string_view from_value, Node& node) const;
  // Keeps the field at `key` of `node`, just read from `value`.
  void keep(std::size_t key, const base::json::Content& value, std::string_view text, const Node& node);
  // The kept texts of objects and arrays by their keys, for the reader to
  // step over where the next layer repeats them (the entry it leaves then
  // is taken here, by its text).
  std::span<const base::json::KnownMember> known() const { return known_; }

  RepeatedFields();
  RepeatedFields(const RepeatedFields&) = delete;
  RepeatedFields& operator=(const RepeatedFields&) = delete;

 private:
  static constexpr std::size_t kSlots = 5;
  std::array<std::string, kSlots> texts_;
  std::array<bool, kSlots> kept_{};
  std::array<base::json::KnownMember, kSlots> known_{};
  Node last_;
};

// Reads a layer record from `n`, parsed from `text` (the node's offsets are
// positions in it), into `out`, a record as default-constructed, with the
// results and errors of Codec<Node>::read. On failure `out` is left partly
// read, for the caller to drop.
[[nodiscard]] bool read_layer_in_place(const base::json::Content& n, std::string_view text, Node& out,
                                       base::json::ReadContext& ctx, RepeatedFields& repeats);

// Reads the layer record whose text starts at `text` (its opening brace, the
// text followed by base::json::kPrefixPadding readable bytes, the first of
// them zero) straight into `out`, a record as default-constructed, without
// a JSON tree: the bytes of the record, or none where it gives up. It reads
// only the records a written file holds for plain layers, compact text
// whose keys and strings have no escapes, whose values are numbers of up to
// 19 digits without an exponent, plain strings, literals, arrays of those,
// and texts `repeats` knows (paints, stroke settings, layouts that repeat
// the layer before), and whose kind has no keys of its own; any other, and
// anything malformed, it leaves for read_layer_in_place to read and judge.
// What it reads, it reads to the record read_layer_in_place makes, sharing
// the same records from `repeats`. On giving up `out` is left partly read,
// for the caller to drop; `repeats` is only read.
[[nodiscard]] std::optional<std::size_t> read_layer_text(std::string_view text, Node& out,
                                                         const RepeatedFields& repeats);

namespace node_form {
// The shared record of a kind with no keys of its own (a frame, group,
// rectangle, line or slice); none for any other kind.
const NodeKindField* plain_unit_kind(NodeType type);
// Whether the field at table index `idx` is one RepeatedFields keeps.
bool is_repeated_key(std::size_t idx);
// Reads `value` into the field at table index `idx` of `node`, as that key
// of a layer's object reads.
bool read_field(std::size_t idx, const base::json::Value& value, Node& node, base::json::ReadContext& ctx);
}  // namespace node_form

}  // namespace sketvane::doc
