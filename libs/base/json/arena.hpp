#pragma once

// Internal to the JSON engine: the arena that holds a parsed tree, and the
// raw-value access the reader builds it with. Values inside an arena hold no
// counts: only values outside it do, through the arena's single count.

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "base/json/content.hpp"
#include "base/json/value.hpp"

namespace sketvane::base::json::detail {

struct Arena;

// The last freed arena of one small block, kept whole on its thread: the
// next small text there starts on it without laying out a new arena. It is
// taken and put back inline, with no call, as a run of small texts does
// both once per text. Constant-initialised and trivially destroyed, so no
// access to it needs a test of whether it is set up; the thread's exit
// frees what it holds (see arena.cpp), after which it keeps nothing.
struct KeptArena {
  Arena* arena = nullptr;
  // The texts its block serves are those shorter than this; zero while
  // none is kept.
  std::size_t serves_below = 0;
  // Whether an arena freed now may be kept: none is, and the thread's exit
  // is set to free one.
  bool vacant = false;
};
inline thread_local KeptArena t_kept_arena;

struct Arena {
  std::atomic<std::size_t> refs{0};
  struct Block {
    Block* next;
    std::size_t bytes;
    bool mapped;  // mapped on its own rather than taken from the heap
  };
  Block* blocks = nullptr;
  char* cur = nullptr;
  char* end = nullptr;
  std::size_t next_block = 0;
  // While the arena has its first block only and that block is small
  // enough to keep: the texts it serves are those shorter than this. Zero
  // otherwise.
  std::size_t serves_below = 0;

  static constexpr std::size_t kFirstBlockMin = 512;
  static constexpr std::size_t kDenseTextMax = std::size_t{64} << 10;
  static constexpr std::size_t kBlockMax = std::size_t{64} << 20;
  // Heap blocks up to this size are kept per thread for the next parse:
  // those of texts up to about 16 KB.
  static constexpr std::size_t kKeepBlockMax = std::size_t{64} << 10;
  // The block's header and the arena itself, at the start of the first
  // block.
  static constexpr std::size_t kHead = 72;

  // The first block's bytes past kHead for a text of `text_bytes`. A parsed
  // tree takes up to about twice the bytes of its text; pages of a block
  // that are never written cost nothing. A small text of short numbers and
  // keys (a message, a record) takes up to four times its bytes: its first
  // block holds that much, so reading it takes one allocation, not two.
  static constexpr std::size_t first_want(std::size_t text_bytes) {
    const std::size_t factor = text_bytes <= kDenseTextMax ? 4 : 2;
    return std::clamp(text_bytes * factor, kFirstBlockMin, kBlockMax);
  }

  // The first block is sized for a text of `text_bytes`.
  static Arena* create(std::size_t text_bytes) {
    KeptArena& k = t_kept_arena;
    if (text_bytes < k.serves_below) [[likely]] {
      // Its one block, its count at zero and its end are as they were.
      Arena* a = k.arena;
      k = KeptArena{nullptr, 0, true};
      a->cur = reinterpret_cast<char*>(a->blocks) + kHead;
      a->next_block = std::min(first_want(text_bytes) * 2, kBlockMax);
      return a;
    }
    return create_new(text_bytes);
  }
  // Only an arena nothing points into any more may be destroyed; it is
  // then kept, or freed.
  static void destroy(Arena* a) noexcept {
    KeptArena& k = t_kept_arena;
    if (k.vacant && a->serves_below != 0) [[likely]] {
      k = KeptArena{a, a->serves_below, false};
      return;
    }
    destroy_other(a);
  }

  // Eight-byte aligned storage, valid until the arena is destroyed.
  void* allocate(std::size_t bytes) {
    bytes = (bytes + 7) & ~std::size_t{7};
    if (static_cast<std::size_t>(end - cur) < bytes) grow(bytes);
    void* p = cur;
    cur += bytes;
    return p;
  }
  // Hands back the storage allocate() gave last, which nothing may use.
  void give_back(void* last) noexcept { cur = static_cast<char*>(last); }

 private:
  static Arena* create_new(std::size_t text_bytes);
  static void destroy_other(Arena* a) noexcept;
  void grow(std::size_t bytes);
};

// The bytes of the mapped block kept on this thread for the next large
// text (see LargeReads); zero when none is.
std::size_t kept_large_block_bytes() noexcept;
// The bytes of the mapped block kept for the next large text read on any
// thread; zero when none is. For tests, while no other thread reads or
// frees a large text.
std::size_t spare_large_block_bytes() noexcept;
// Unmaps that block, if one is kept (tests start from none).
void drop_spare_large_block() noexcept;

// Buffered content as the reader assembles it.
struct ContentCell {
  RawValue v;
  std::size_t begin;
  std::size_t end;
};
struct ContentEntryCell {
  RawValue key;
  ContentCell value;
  std::size_t key_end;
};

struct ValueAccess {
  static RawValue inline_tag(Kind k) noexcept { return make_raw(0, static_cast<std::uint8_t>(k)); }
  static RawValue null() noexcept { return inline_tag(Kind::Null); }
  static RawValue boolean(bool b) noexcept { return make_raw(b ? 1 : 0, static_cast<std::uint8_t>(Kind::Bool)); }
  static RawValue u64(std::uint64_t u) noexcept { return make_raw(u, static_cast<std::uint8_t>(Kind::U64)); }
  // Below zero only.
  static RawValue i64(std::int64_t i) noexcept {
    return make_raw(static_cast<std::uint64_t>(i), static_cast<std::uint8_t>(Kind::I64));
  }
  // Finite only.
  static RawValue f64(double d) noexcept {
    return make_raw(std::bit_cast<std::uint64_t>(d), static_cast<std::uint8_t>(Kind::F64));
  }
  // `arena` may be null for a string short enough to be kept inline. When 16
  // bytes from the string's start are readable, `wide` lets a short string
  // be loaded in two words.
  static RawValue string(Arena* arena, std::string_view s, bool wide = false) {
    if (s.size() <= kSmallString) return wide ? small_string_wide(s.data(), s.size()) : small_string(s.data(), s.size());
    ArenaNode* n = new_node(*arena, s.size(), 1);
    char* to = reinterpret_cast<char*>(n + 1);
    const std::size_t size = s.size();
    if (size <= 32) {
      // Two copies of a fixed size that overlap, where a call to memcpy
      // would cost more than the copy of a name's few bytes.
      if (size >= 16) {
        std::memcpy(to, s.data(), 16);
        std::memcpy(to + size - 16, s.data() + size - 16, 16);
      } else {
        std::memcpy(to, s.data(), 8);
        std::memcpy(to + size - 8, s.data() + size - 8, 8);
      }
    } else {
      std::memcpy(to, s.data(), size);
    }
    return node(Kind::String, n);
  }
  // The string held in the 16 bytes at `cell`; an inline one is viewed
  // there, so the cell must outlive the view.
  static std::string_view string_at(const void* cell) noexcept {
    RawValue r;
    std::memcpy(&r, cell, sizeof r);
    if ((raw_tag(r) & kStorageMask) == kStorageInline) {
      return std::string_view(static_cast<const char*>(cell), raw_small_size(r));
    }
    const auto* n = reinterpret_cast<const ArenaNode*>(static_cast<std::uintptr_t>(r.lo));
    return std::string_view(reinterpret_cast<const char*>(n + 1), n->size);
  }
  // From `count` cells of 16 bytes (raw values) at `cells`.
  static RawValue array(Arena& arena, const void* cells, std::size_t count) {
    ArenaNode* n = new_node(arena, count, sizeof(Value));
    auto* out = reinterpret_cast<Value*>(n + 1);
    const auto* in = static_cast<const unsigned char*>(cells);
    for (std::size_t i = 0; i < count; ++i) {
      RawValue r;
      std::memcpy(&r, in + i * sizeof r, sizeof r);
      new (out + i) Value(RawTag{}, r);
    }
    return node(Kind::Array, n);
  }
  // The array whose `count` values were written as cells at `values`,
  // where the arena's next node would keep them: its node lies in the 16
  // bytes before them, at or past the arena's next free byte, and nothing
  // was allocated since they were begun. Only the node is written, and the
  // arena moves past the values.
  static RawValue array_in_place(Arena& arena, void* values, std::size_t count) noexcept {
    auto* n = static_cast<ArenaNode*>(values) - 1;
    n->arena = &arena;
    n->size = count;
    arena.cur = static_cast<char*>(values) + count * sizeof(Value);
    return node(Kind::Array, n);
  }
  // From `count` pairs of cells (key, value); the keys must be unique and in
  // ascending order.
  static RawValue object(Arena& arena, const void* cells, std::size_t count) {
    ArenaNode* n = new_node(arena, count, sizeof(Member));
    auto* out = reinterpret_cast<Member*>(n + 1);
    for (std::size_t i = 0; i < count; ++i) place_member(out, cells, i);
    return node(Kind::Object, n);
  }
  // The same from N keys in any order: pair i becomes member rank[i], the
  // ranks being 0 to N - 1, each once. Unrolled, with the ranks in
  // registers rather than in an array in memory.
  template <std::size_t N>
  [[gnu::always_inline]] static RawValue object_ranked(Arena& arena, const void* cells, const std::size_t (&rank)[N]) {
    ArenaNode* n = new_node(arena, N, sizeof(Member));
    auto* out = reinterpret_cast<Member*>(n + 1);
    for (std::size_t i = 0; i < N; ++i) place_member_at(out + rank[i], cells, i);
    return node(Kind::Object, n);
  }
  // The same, copied in one pass with the test that the keys ascend, as a
  // writer leaves them: `pair_ascends(cells, i)` tells whether key i - 1
  // is before key i. At the first pair that does not, nothing is made and
  // the storage goes back to the arena; false then.
  template <class PairAscends>
  static bool object_if_ascending(Arena& arena, const void* cells, std::size_t count, PairAscends&& pair_ascends,
                                  RawValue& out) {
    ArenaNode* n = new_node(arena, count, sizeof(Member));
    auto* members = reinterpret_cast<Member*>(n + 1);
    for (std::size_t i = 0; i < count; ++i) {
      if (i > 0 && !pair_ascends(cells, i)) {
        arena.give_back(n);
        return false;
      }
      place_member(members, cells, i);
    }
    out = node(Kind::Object, n);
    return true;
  }
  static RawValue content_array(Arena& arena, const ContentCell* cells, std::size_t count) {
    ArenaNode* n = new_node(arena, count, sizeof(Content));
    auto* out = reinterpret_cast<Content*>(n + 1);
    for (std::size_t i = 0; i < count; ++i) new (out + i) Content(RawTag{}, cells[i].v, cells[i].begin, cells[i].end);
    return node(Kind::Array, n);
  }
  static RawValue content_object(Arena& arena, const ContentEntryCell* cells, std::size_t count) {
    ArenaNode* n = new_node(arena, count, sizeof(ContentEntry));
    auto* out = reinterpret_cast<ContentEntry*>(n + 1);
    for (std::size_t i = 0; i < count; ++i) {
      const ContentEntryCell& c = cells[i];
      new (out + i) ContentEntry{Key(RawTag{}, c.key), Content(RawTag{}, c.value.v, c.value.begin, c.value.end),
                                 c.key_end};
    }
    return node(Kind::Object, n);
  }
  // The content of a finished tree; the arena (which may be null) goes with
  // it, or at once when nothing points into it.
  static Content adopt_content(Arena* arena, const ContentCell& root) noexcept {
    if ((raw_tag(root.v) & kStorageMask) == kStorageArena) {
      arena->refs.store(1, std::memory_order_relaxed);
    } else if (arena != nullptr) {
      Arena::destroy(arena);
    }
    return Content(RawTag{}, root.v, root.begin, root.end);
  }

  // The raw bits of a value or key, which it keeps.
  static RawValue raw(const Key& k) noexcept { return k.v_.raw_; }
  // The raw bits of a value, which it keeps.
  static RawValue raw(const Value& v) noexcept { return v.raw_; }
  // A value of the raw bits: counted on the arena when they point into one.
  static Value counted(const RawValue& r) noexcept {
    if ((raw_tag(r) & kStorageMask) == kStorageArena) {
      reinterpret_cast<const ArenaNode*>(static_cast<std::uintptr_t>(r.lo))
          ->arena->refs.fetch_add(1, std::memory_order_relaxed);
    }
    return Value(RawTag{}, r);
  }
  // A key or value of the raw bits, placed uncounted in an arena node's
  // storage.
  static void place_key(void* cell, const RawValue& r) noexcept { new (cell) Key(RawTag{}, r); }
  static void place_value(void* cell, const RawValue& r) noexcept { new (cell) Value(RawTag{}, r); }
  // Storage for an array of `count` values or an object of `count`
  // members, left unwritten, and the raw value that will name it.
  static RawValue reserve_node(Arena& arena, Kind k, std::size_t count, void*& items) {
    ArenaNode* n = new_node(arena, count, k == Kind::Object ? sizeof(Member) : sizeof(Value));
    items = n + 1;
    return node(k, n);
  }
  // The arena a raw value's storage lies in; null for inline and heap
  // storage.
  static const Arena* arena_of(const RawValue& r) noexcept {
    if ((raw_tag(r) & kStorageMask) != kStorageArena) return nullptr;
    return reinterpret_cast<const ArenaNode*>(static_cast<std::uintptr_t>(r.lo))->arena;
  }

  // The value of a finished tree; the arena (which may be null) goes with
  // it, or at once when nothing points into it.
  static Value adopt(Arena* arena, const RawValue& root) noexcept {
    if ((raw_tag(root) & kStorageMask) != kStorageArena) {
      if (arena != nullptr) Arena::destroy(arena);
      return Value(RawTag{}, root);
    }
    arena->refs.store(1, std::memory_order_relaxed);
    return Value(RawTag{}, root);
  }

 private:
  // Member i of an object from the pair of cells i.
  static void place_member(Member* out, const void* cells, std::size_t i) noexcept {
    place_member_at(out + i, cells, i);
  }
  // The same into `slot`.
  static void place_member_at(Member* slot, const void* cells, std::size_t i) noexcept {
    const auto* in = static_cast<const unsigned char*>(cells);
    RawValue k;
    RawValue v;
    std::memcpy(&k, in + i * 2 * sizeof k, sizeof k);
    std::memcpy(&v, in + (i * 2 + 1) * sizeof v, sizeof v);
    new (slot) Member{Key(RawTag{}, k), Value(RawTag{}, v)};
  }
  static ArenaNode* new_node(Arena& arena, std::size_t count, std::size_t item_bytes) {
    auto* n = static_cast<ArenaNode*>(arena.allocate(sizeof(ArenaNode) + count * item_bytes));
    n->arena = &arena;
    n->size = count;
    return n;
  }
  static RawValue node(Kind k, const void* p) noexcept {
    return make_raw(reinterpret_cast<std::uintptr_t>(p), static_cast<std::uint8_t>(k) | kStorageArena);
  }
};

}  // namespace sketvane::base::json::detail
