#pragma once

// Asking for layer records ahead of the loops that read them. In a document
// larger than the caches each record is a miss to memory, and a loop over a
// frame's children that waits for them one at a time spends most of its time
// waiting; asked for a few layers ahead, they arrive while the layers in
// between are worked on. Private to the layout sources.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <variant>

#include "base/prefetch.hpp"
#include "doc/tree/node.hpp"

namespace sketvane::pathops::detail {

// How many layers ahead the loops ask for records. A walk that finds its
// layers in place spends a few tens of nanoseconds on each, and the parts
// of a record are asked for half as far ahead, through the record itself:
// it must have arrived by then, or the walk waits for it there. With the
// memory of a loaded host answering in a few hundred nanoseconds, 8 left
// too little lead; 12 and 16 were alike.
inline constexpr std::size_t kPrefetchAhead = 12;

// The bytes in front of a record that hold its count (see base::Cow).
inline constexpr std::size_t kRecordFront = 16;

// Asks for the cache lines of a layer record and of the count in front of it,
// which a copy or a release touches too. Only a hint: the address is never
// read, so a record that has been copied or freed since costs nothing but the
// fetch.
inline void prefetch_record(const doc::Node* n) {
  if (n == nullptr) return;
  base::prefetch_bytes(reinterpret_cast<const void*>(reinterpret_cast<std::uintptr_t>(n) - kRecordFront),
                       sizeof(doc::Node) + kRecordFront);
}

// The same for the lines of a record that a walk over a frame's children
// reads without writing it: the fields that layout reads sit together (see
// doc::Node), and of those the walk reads from the layer's kind type (the
// byte before `visible`, on its line) to its size, two or three lines where
// a copy takes four or five. In a frame too large for the caches the walk
// waits on the memory's bandwidth, and a line asked for but not read takes
// as much of it as one read.
inline void prefetch_read(const doc::Node* n) {
  if (n == nullptr) return;
  // Addresses of fields only: nothing is read.
  const auto start = reinterpret_cast<std::uintptr_t>(&n->visible);
  const auto end = reinterpret_cast<std::uintptr_t>(&n->height) + sizeof(n->height);
  base::prefetch_bytes(&n->visible, end - start);
}

// Asks for what a copy of a frame's record touches beyond the lines that
// its pass reads: the record's front line, with its count, and the counts of
// the frame's own layout, sizing and child list, which the copy shares. The
// handles are read from the record's lines that the parent's walk asked for
// (see prefetch_frame_lines).
inline void prefetch_copy(const doc::Node& n) {
  base::prefetch(reinterpret_cast<const void*>(reinterpret_cast<std::uintptr_t>(&n) - kRecordFront));
  n.layout.prefetch_count();
  n.child_layout.prefetch_count();
  n.children.prefetch_count();
}

// Whether a layer has a layout of its own, read from the handle alone: its
// block is not read (a block that holds none only costs a hint).
inline bool holds_layout(const doc::Node& n) { return !n.layout.same_record(doc::SharedOptional<doc::AutoLayout>()); }

// The lines of a layer's layout that the pass reads, from its mode to the
// optional's flag after it, all within the optional's last line's worth of
// bytes: the pass over a frame with a layout of its own reads them, and its
// parent's walk first asks whether it has one. `n` must hold a layout block
// (see holds_layout); nothing is read, the optional's value included,
// which may be none.
inline void prefetch_layout(const doc::Node& n) {
  static_assert(sizeof(std::optional<doc::AutoLayout>) - offsetof(doc::AutoLayout, mode) <= base::kCacheLine);
  const auto* end = reinterpret_cast<const std::byte*>(&n.layout.get() + 1);
  base::prefetch(end - base::kCacheLine);
  base::prefetch(end - 1);
}

// The lines of a frame's record that its own pass reads beyond those of its
// parent's walk (see prefetch_read): its strokes, for its insets, and its
// child list. Addresses of fields only: nothing is read.
inline void prefetch_frame_lines(const doc::Node& n) {
  base::prefetch(&n.strokes);
  base::prefetch(&n.children);
}

// Where the lines of a text's kind data that the pass reads lie, from the
// start of its NodeKind: the text's resize mode, which the first walk reads
// to know whether the text is measured, the end of the kind's variant,
// which holds the index that every look at the text's data checks, and the
// end of its optional path, whose flag the write of a measured text's size
// reads to know whether a path scales with it. A text's data spans some ten
// lines, and the first of them, with its characters, is all that asking for
// the start of the block brought in: the first walk then waited for the
// other two, one after the other, and the size's write for the path's, for
// every text of a frame too large for the caches. Worked out from a text's data of its own
// at the first use (the data's fields have no offsets the language gives,
// and a value made while the program's statics are still being made could
// read one that is not); the addresses are hints only, never read.
struct TextKindLines {
  std::size_t resize = 0;
  std::size_t index = 0;
  std::size_t path = 0;
};
inline TextKindLines text_kind_lines() {
  const doc::NodeKind kind{doc::NodeKind::Text{}};
  const auto* start = reinterpret_cast<const std::byte*>(&kind);
  const auto* text = std::get_if<doc::NodeKind::Text>(&kind.value);
  const auto* value_end = reinterpret_cast<const std::byte*>(&kind.value) + sizeof(kind.value);
  // The optional's flag follows the bytes of its value.
  const auto* path_flag = reinterpret_cast<const std::byte*>(&text->path) + sizeof(doc::TextPath);
  return {static_cast<std::size_t>(reinterpret_cast<const std::byte*>(&text->auto_resize) - start),
          static_cast<std::size_t>(value_end - 1 - start), static_cast<std::size_t>(path_flag - start)};
}
inline const TextKindLines& text_kind_lines_kept() {
  static const TextKindLines lines = text_kind_lines();
  return lines;
}

// Asks for the lines of a text's kind data that the pass reads (see
// TextKindLines).
inline void prefetch_text_kind(const doc::NodeKind& kind) {
  const TextKindLines& lines = text_kind_lines_kept();
  const auto* start = reinterpret_cast<const std::byte*>(&kind);
  base::prefetch(start);
  base::prefetch(start + lines.resize);
  base::prefetch(start + lines.index);
  base::prefetch(start + lines.path);
}

// The same for the shared parts of a record that layout reads, once the
// record itself is at hand: the kind data of a text (which the walks
// measure), the layout of a frame that has one of its own and the lines of
// its record that its own pass reads (see prefetch_frame_lines), and the sizing
// wherever the walks read it and not only the record's summary of it: of a
// layer with limits and of every child of a grid (`cells`: its cell). Of
// any other layer they read only what the record holds; a frame's pass
// reads its own sizing from the summary too when it has no limits. `n`
// must be alive. The walks call it for every child: flattened, so that the
// summary's read is inlined here whatever the inliner's budget has left in
// the file that calls it (in auto_layout_pass.cpp it is spent, and the read was
// a call for every child), and inlined into the walk for the same reason.
[[gnu::flatten, gnu::always_inline]] inline void prefetch_parts(const doc::Node* n, bool cells = false) {
  if (n == nullptr) return;
  if (n->is(doc::NodeType::Text)) prefetch_text_kind(n->kind.get());
  if (holds_layout(*n)) {
    prefetch_layout(*n);
    prefetch_frame_lines(*n);
  }
  const doc::ChildLayoutField& cl = n->child_layout;
  if (cells || !cl.summary_known() || cl.summary().limited) {
    // The limits and a grid's cell settings span two or three lines of a
    // layer's own sizing; the default is shared by most layers, and at hand.
    const doc::ChildLayout* v = &cl.get();
    if (v != &doc::ChildLayoutField::default_value()) base::prefetch_bytes(v, sizeof(doc::ChildLayout));
  }
}

// For a loop at `i` over records that are all alive: the record
// kPrefetchAhead places ahead, and the parts of the one half as far ahead
// (whose record has arrived by then); `cells` for a walk over a grid's
// children (see prefetch_parts).
// At the start of the loop the first records are asked for together, so a
// frame with only a few children (most frames) waits for them once, and so
// are the parts of those before the first that the steady distance reaches,
// each read once its record, asked for together just before, has arrived:
// such a frame then waits for their parts once rather than for each in
// turn. Kept out of the loop, whose steps it would cost a few instructions
// each.
[[gnu::noinline]] inline void prefetch_start(std::span<const doc::Node* const> records, bool cells) {
  for (std::size_t k = 1; k < kPrefetchAhead && k < records.size(); ++k) prefetch_read(records[k]);
  for (std::size_t k = 0; k < kPrefetchAhead / 2 && k < records.size(); ++k) prefetch_parts(records[k], cells);
}

inline void prefetch_live(std::span<const doc::Node* const> records, std::size_t i, bool cells = false) {
  // A frame of one child (a chain's) has nothing to ask for ahead.
  if (i == 0 && records.size() > 1) prefetch_start(records, cells);
  if (i + kPrefetchAhead < records.size()) prefetch_read(records[i + kPrefetchAhead]);
  if (i + kPrefetchAhead / 2 < records.size()) prefetch_parts(records[i + kPrefetchAhead / 2], cells);
}

// Asks for the records of the items ahead of a walk over a frame's items
// (each with the record it was made from, in its member `kRecord`) while the
// walk writes them. In a first pass each item the walk reaches is written,
// so its record is copied: a miss to memory in a frame larger than the
// caches, and asked for a few items ahead those misses overlap. A pass
// that finds the items in place reads none of their records (see
// KnownRecords), and asking for them would only cost.
template <class Item, const doc::Node* Item::* kRecord = &Item::record>
class WriteAhead {
 public:
  WriteAhead() = default;
  explicit WriteAhead(std::span<const Item> items) : items_(items) {}

  // Before the walk's step of item i.
  void before(std::size_t i) const {
    if (writing_ && i + kPrefetchAhead < items_.size()) prefetch_record(items_[i + kPrefetchAhead].*kRecord);
  }
  // After it, with whether the step wrote a record. The first write asks
  // for all the records up to the distance kept from then on.
  void after(std::size_t i, bool wrote) {
    if (wrote && !writing_) {
      for (std::size_t k = i + 1; k <= i + kPrefetchAhead && k < items_.size(); ++k)
        prefetch_record(items_[k].*kRecord);
    }
    writing_ = wrote;
  }

 private:
  std::span<const Item> items_;
  bool writing_ = false;
};

}  // namespace sketvane::pathops::detail
