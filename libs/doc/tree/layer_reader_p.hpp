#pragma once

// Internal to the document reader: reading the layers of a file one after
// another, as it opens.

#include <array>
#include <cstddef>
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

}  // namespace sketvane::doc
