#pragma once

// The reader's tree builders: a value's cells in an arena, or content with its byte ranges.
// Included by reader.cpp alone, whose names it shares (see there).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <utility>

#include "base/json/arena.hpp"
#include "base/json/content.hpp"
#include "base/json/reader_work_p.hpp"
#include "base/json/sort_keys_p.hpp"
#include "base/json/value.hpp"

namespace sketvane::base::json {
namespace {

// Sixteen bytes kept then sixteen cleared: the 16 bytes from
// kKeepThenClear + 16 - n keep the first n bytes of a word pair.
alignas(32) constexpr unsigned char kKeepThenClear[32] = {
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

// detail::small_string_wide's cell with the bytes past the string cleared
// by a mask from a table rather than after a test of the length, which
// varies from key to key as a coin toss would. 16 bytes from p on must be
// readable, and n is at most kSmallString.
[[gnu::always_inline]] inline detail::RawValue small_string_masked(const char* p, std::size_t n) noexcept {
  std::uint64_t lo;
  std::uint64_t hi;
  std::uint64_t keep_lo;
  std::uint64_t keep_hi;
  std::memcpy(&lo, p, 8);
  std::memcpy(&hi, p + 8, 8);
  std::memcpy(&keep_lo, kKeepThenClear + 16 - n, 8);
  std::memcpy(&keep_hi, kKeepThenClear + 24 - n, 8);
  return detail::RawValue{lo & keep_lo, (hi & keep_hi) | (static_cast<std::uint64_t>(n) << 48) |
                                            (std::uint64_t{detail::kStringTag} << 56)};
}

// The arena a parse builds into, made on first need and freed with the
// builder unless the finished tree takes it.
class ArenaOwner {
 public:
  explicit ArenaOwner(std::size_t text_bytes) : text_bytes_(text_bytes) {}
  ArenaOwner(const ArenaOwner&) = delete;
  ArenaOwner& operator=(const ArenaOwner&) = delete;
  ~ArenaOwner() {
    if (arena_ != nullptr) detail::Arena::destroy(arena_);
  }

 protected:
  [[gnu::always_inline]] detail::Arena& arena() {
    if (arena_ == nullptr) arena_ = detail::Arena::create(text_bytes_);
    return *arena_;
  }
  detail::Arena* take_arena() noexcept { return std::exchange(arena_, nullptr); }
  // Short strings stay inline and need no arena.
  [[gnu::always_inline]] detail::RawValue raw_string(std::string_view s, bool wide) {
    // Assembled here, in registers, as ValueAccess::string would.
    if (s.size() <= detail::kSmallString) {
      return wide ? small_string_masked(s.data(), s.size()) : detail::small_string(s.data(), s.size());
    }
    return detail::ValueAccess::string(&arena(), s, wide);
  }

 private:
  std::size_t text_bytes_;
  detail::Arena* arena_ = nullptr;
};

// The scalars and strings of a tree, as cells of the builder's own form.
template <class Derived>
class CellBuild : protected ArenaOwner {
 public:
  using ArenaOwner::ArenaOwner;
  using Access = detail::ValueAccess;

  static auto null() { return Derived::cell(Access::null()); }
  static auto boolean(bool b) { return Derived::cell(Access::boolean(b)); }
  static auto u64(std::uint64_t u) { return Derived::cell(Access::u64(u)); }
  static auto i64(std::int64_t i) { return Derived::cell(Access::i64(i)); }
  static auto f64(double d) { return Derived::cell(Access::f64(d)); }
  [[gnu::always_inline]] auto string(std::string_view s, bool wide) { return Derived::cell(raw_string(s, wide)); }
};

// How the parser builds a tree: values into an arena of raw 16-byte cells,
// or buffered content that keeps what a value normalises away.
class ValueBuild : public CellBuild<ValueBuild> {
 public:
  // A raw value as one 128-bit integer: it travels in a register pair, where
  // a two-word struct would go through memory and back.
  using Node = unsigned __int128;
  struct Entry {
    Node key;
    Node value;
  };
  static constexpr bool kContent = false;

  explicit ValueBuild(std::size_t text_bytes) : CellBuild(text_bytes) {}

  static Node cell(detail::RawValue r) { return (static_cast<Node>(r.hi) << 64) | r.lo; }
  static detail::RawValue raw(Node c) {
    return detail::RawValue{static_cast<std::uint64_t>(c), static_cast<std::uint64_t>(c >> 64)};
  }

  [[gnu::always_inline]] Node key(std::string_view s, bool wide) { return cell(raw_string(s, wide)); }
  static Node key_cell(detail::RawValue r) { return cell(r); }
  using NodeStack = PodStack<Node>;
  using EntryStack = PodStack<Entry>;
  // The key's characters where they lie: inline in the entry or in the arena.
  static std::string_view key_view(const Entry& e) { return Access::string_at(&e.key); }
  [[gnu::always_inline]] static void push(NodeStack& stack, Node v) { *stack.grab() = v; }
  [[gnu::always_inline]] static void push_entry(Entry* slot, Node key, Node value, std::size_t) {
    slot->key = key;
    slot->value = value;
  }

  // The values of an array begun now are written straight into the arena,
  // past the place of its node, in cells the stack borrows from there
  // (aligned to 16 bytes, as the cells are): most arrays whose first value
  // is a scalar hold only scalars, and the array is then made when it
  // closes by writing its node, with no copy. Whatever would take arena
  // memory before it closes (a long string, a container in it, more values
  // than the block holds) first settles the values on the stack.
  [[gnu::always_inline]] void lend_arena(NodeStack& stack) {
    detail::Arena& a = arena();
    char* const node = a.cur + (reinterpret_cast<std::uintptr_t>(a.cur) & 8);
    Node* const first = reinterpret_cast<Node*>(node + sizeof(detail::ArenaNode));
    const std::ptrdiff_t room = a.end - reinterpret_cast<char*>(first);
    if (room >= static_cast<std::ptrdiff_t>(kLentMin * sizeof(Node))) {
      stack.borrow(first, first + room / static_cast<std::ptrdiff_t>(sizeof(Node)));
    }
  }
  static constexpr std::size_t kLentMin = 8;

  // array() for an array whose values the stack may have borrowed.
  [[gnu::always_inline]] Node array_lent(NodeStack& stack, std::size_t base) {
    if (Node* const first = stack.lent()) {
      Node out = cell(Access::array_in_place(arena(), first, static_cast<std::size_t>(stack.top() - first)));
      stack.give_back();
      return out;
    }
    return array_settled(stack, base);
  }
  // The values were settled on the stack: a few arrays, out of line.
  [[gnu::noinline]] Node array_settled(NodeStack& stack, std::size_t base) { return array(stack, base); }
  [[gnu::always_inline]] Node array(NodeStack& stack, std::size_t base) {
    const std::size_t n = stack.size() - base;
    Node out = cell(Access::array(arena(), stack.data() + base, n));
    stack.resize(base);
    return out;
  }

  // An inline key as one number that orders as its bytes do: the bytes lie
  // in the cell in memory order with zeros after them, so big-endian words
  // order them as if padded with zeros, and the length, in the low byte the
  // padding leaves free, settles keys that differ only in trailing zeros.
  static unsigned __int128 inline_key_order(Node c) {
    const detail::RawValue r = raw(c);
    const std::uint64_t tail = __builtin_bswap64(r.hi & 0x0000FFFFFFFFFFFFull) | detail::raw_small_size(r);
    return (static_cast<unsigned __int128>(__builtin_bswap64(r.lo)) << 64) | tail;
  }

  // Read from the tag's own byte, the last of the key's cell, so that a
  // test in a loop over the cells in memory is one test of that byte.
  static bool is_inline(const Entry& e) {
    std::uint8_t tag;
    std::memcpy(&tag, reinterpret_cast<const unsigned char*>(&e.key) + sizeof(Node) - 1, 1);
    return (tag & detail::kStorageMask) == detail::kStorageInline;
  }
  static bool both_inline(const Entry& a, const Entry& b) {
    const std::uint8_t tags = detail::raw_tag(raw(a.key)) | detail::raw_tag(raw(b.key));
    return (tags & detail::kStorageMask) == detail::kStorageInline;
  }
  static bool key_less(const Entry& a, const Entry& b) {
    if (both_inline(a, b)) return inline_key_order(a.key) < inline_key_order(b.key);
    return key_view(a) < key_view(b);
  }
  // Inline keys are equal exactly when their cells are: the bytes after a
  // key are zeros. An inline key never equals one in the arena, which is
  // longer.
  static bool key_equal(const Entry& a, const Entry& b) {
    if (both_inline(a, b)) return a.key == b.key;
    return key_view(a) == key_view(b);
  }

  // Whether each key of [first, last) is before the one in front of it.
  static bool keys_descend(const Entry* first, const Entry* last) {
    for (const Entry* e = first + 1; e < last; ++e) {
      if (!key_less(*e, e[-1])) return false;
    }
    return true;
  }

  // What sort_keys_keep_last does, for the objects of a few keys that make
  // up most texts: a stable insertion sort on the cells, with no buffer to
  // allocate and inline keys compared as numbers; then the last of each
  // repeated key is kept.
  static Entry* sort_few_keep_last(Entry* first, Entry* last) {
    for (Entry* e = first + 1; e < last; ++e) {
      const Entry x = *e;
      Entry* j = e;
      for (; j > first && key_less(x, j[-1]); --j) *j = j[-1];
      *j = x;
    }
    Entry* out = first;
    for (Entry* e = first; e != last; ++e) {
      if (e + 1 != last && key_equal(e[1], *e)) continue;
      *out++ = *e;
    }
    return out;
  }
  static constexpr std::size_t kFewKeys = 32;

  // Each key's order number into `order`, when every key of [first, last)
  // is inline; false otherwise.
  static bool inline_key_orders(const Entry* first, const Entry* last, unsigned __int128* order) {
    for (const Entry* e = first; e != last; ++e) {
      if (!is_inline(*e)) return false;
      *order++ = inline_key_order(e->key);
    }
    return true;
  }
  // sort_few_keep_last for inline keys whose order numbers are in `order`
  // (equal numbers, equal keys): keys strictly descending are reversed, any
  // other order goes through a stable insertion sort.
  static Entry* sort_few_by_order_keep_last(Entry* first, Entry* last, unsigned __int128* order) {
    const std::size_t n = static_cast<std::size_t>(last - first);
    bool descending = true;
    for (std::size_t i = 1; i < n && descending; ++i) descending = order[i] < order[i - 1];
    if (descending) {
      std::reverse(first, last);
      return last;
    }
    for (std::size_t i = 1; i < n; ++i) {
      const Entry x = first[i];
      const unsigned __int128 k = order[i];
      std::size_t j = i;
      for (; j > 0 && k < order[j - 1]; --j) {
        first[j] = first[j - 1];
        order[j] = order[j - 1];
      }
      first[j] = x;
      order[j] = k;
    }
    Entry* out = first;
    for (std::size_t i = 0; i < n; ++i) {
      if (i + 1 < n && order[i + 1] == order[i]) continue;
      *out++ = first[i];
    }
    return out;
  }

  // The members of [first, last) written into a new object in the arena,
  // each at the place its key takes among the others, when the keys are
  // inline and differ in their first eight bytes, as a client's few
  // arguments in its own order mostly do: one pass of word comparisons and
  // no moves. False, with nothing made, for any other object.
  static constexpr std::size_t kRankedKeys = 8;
  [[gnu::always_inline]] bool object_by_rank(const Entry* first, const Entry* last, Node& out) {
    switch (last - first) {
      case 2: return object_by_rank_of<2>(first, out);
      case 3: return object_by_rank_of<3>(first, out);
      case 4: return object_by_rank_of<4>(first, out);
      case 5: return object_by_rank_of<5>(first, out);
      case 6: return object_by_rank_of<6>(first, out);
      case 7: return object_by_rank_of<7>(first, out);
      case 8: return object_by_rank_of<8>(first, out);
      default: return false;
    }
  }
  // The same for N keys, unrolled: the leads and ranks stay in registers,
  // and each pair of keys is compared once.
  template <std::size_t N>
  [[gnu::always_inline]] bool object_by_rank_of(const Entry* first, Node& out) {
    static_assert(N <= kRankedKeys);
    // The high half of each key's order number.
    std::uint64_t lead[N];
    std::uint8_t tags = 0;
    for (std::size_t i = 0; i < N; ++i) {
      tags |= detail::raw_tag(raw(first[i].key));
      lead[i] = __builtin_bswap64(raw(first[i].key).lo);
    }
    if ((tags & detail::kStorageMask) != detail::kStorageInline) return false;
    std::size_t rank[N] = {};
    // Keys that share their first eight bytes would share a place.
    bool tie = false;
    for (std::size_t i = 0; i < N; ++i) {
      for (std::size_t j = i + 1; j < N; ++j) {
        rank[j] += lead[i] < lead[j] ? 1 : 0;
        rank[i] += lead[j] < lead[i] ? 1 : 0;
        tie |= lead[i] == lead[j];
      }
    }
    if (tie) return false;
    out = cell(Access::object_ranked(arena(), first, rank));
    return true;
  }

  template <bool kFast>
  [[gnu::always_inline]] Node object(EntryStack& stack, std::size_t base) {
    if constexpr (kFast) {
      // Keys in order, as most texts have them, need no sort. Inline keys,
      // the rule, are tested in line with the parse as the members are
      // copied, in one pass; the storage goes back at the first key in the
      // arena or out of order, and any other object takes the call. Keys
      // mostly differ in their first eight bytes, the high half of the
      // order number, which then orders them alone: the rest of the number
      // is made only for two keys that share those bytes.
      const Entry* first = stack.data() + base;
      const std::size_t count = stack.size() - base;
      if (count == 0 || is_inline(*first)) {
        std::uint64_t before = count == 0 ? 0 : __builtin_bswap64(raw(first->key).lo);
        const auto pair_ascends = [&before](const void* cells, std::size_t i) {
          const Entry* e = static_cast<const Entry*>(cells) + i;
          if (!is_inline(*e)) return false;
          const std::uint64_t current = __builtin_bswap64(raw(e->key).lo);
          if (current != before) {
            if (current < before) return false;
          } else if (!(inline_key_order(e[-1].key) < inline_key_order(e->key))) {
            return false;
          }
          before = current;
          return true;
        };
        if (detail::RawValue made; Access::object_if_ascending(arena(), first, count, pair_ascends, made)) {
          stack.resize(base);
          return cell(made);
        }
      }
    }
    return object_unordered<kFast>(stack, base);
  }

  // object() for keys that are not all inline and ascending, or kFast off.
  // A few inline keys out of order, as a client writes a command's
  // arguments, are placed by rank when their first eight bytes tell them
  // apart, here, in a function of few registers and no large frame, as
  // such objects come once or twice per text; the others go on to
  // object_sorted.
  template <bool kFast>
  [[gnu::noinline]] Node object_unordered(EntryStack& stack, std::size_t base) {
    if constexpr (kFast) {
      if (Node node; object_by_rank(stack.data() + base, stack.data() + stack.size(), node)) {
        stack.resize(base);
        return node;
      }
    }
    return object_sorted<kFast>(stack, base);
  }
  template <bool kFast>
  [[gnu::noinline]] Node object_sorted(EntryStack& stack, std::size_t base) {
    Entry* first = stack.data() + base;
    Entry* last = stack.data() + stack.size();
    if constexpr (kFast) {
      // Else sorted on their order numbers, each made once.
      if (static_cast<std::size_t>(last - first) <= kFewKeys) {
        unsigned __int128 order[kFewKeys];
        if (inline_key_orders(first, last, order)) {
          last = sort_few_by_order_keep_last(first, last, order);
          Node node = cell(Access::object(arena(), first, static_cast<std::size_t>(last - first)));
          stack.resize(base);
          return node;
        }
      }
      // Other keys are checked while the members are copied.
      detail::RawValue made;
      const auto pair_ascends = [](const void* cells, std::size_t i) {
        const Entry* e = static_cast<const Entry*>(cells) + i;
        if (both_inline(e[-1], e[0])) return inline_key_order(e[-1].key) < inline_key_order(e[0].key);
        return detail::key_before(key_view(e[-1]), key_view(e[0]));
      };
      if (Access::object_if_ascending(arena(), first, static_cast<std::size_t>(last - first), pair_ascends, made)) {
        stack.resize(base);
        return cell(made);
      }
      if (keys_descend(first, last)) {
        // Keys strictly descending, as a writer that orders them the other
        // way leaves them, are sorted by reversing them: no two are equal,
        // so a stable sort gives the same.
        std::reverse(first, last);
      } else {
        last = static_cast<std::size_t>(last - first) <= kFewKeys ? sort_few_keep_last(first, last)
                                                                   : detail::sort_keys_keep_last(first, last, key_view);
      }
    } else {
      last = detail::sort_keys_keep_last(first, last, key_view);
    }
    Node node = cell(Access::object(arena(), first, static_cast<std::size_t>(last - first)));
    stack.resize(base);
    return node;
  }

  // The finished tree, which takes the arena along.
  Value finish(const Node& root) {
    return Access::adopt(take_arena(), raw(root));
  }
};

class ContentBuild : public CellBuild<ContentBuild> {
 public:
  using Node = detail::ContentCell;
  using Entry = detail::ContentEntryCell;
  static constexpr bool kContent = true;

  explicit ContentBuild(std::size_t text_bytes) : CellBuild(text_bytes) {}

  static Node cell(detail::RawValue r) { return Node{r, Content::npos, Content::npos}; }
  detail::RawValue key(std::string_view s, bool wide) { return raw_string(s, wide); }
  static detail::RawValue key_cell(detail::RawValue r) { return r; }
  static void set_range(Node& n, std::size_t b, std::size_t e) {
    n.begin = b;
    n.end = e;
  }
  using NodeStack = PodStack<Node>;
  using EntryStack = PodStack<Entry>;
  static std::string_view key_view(const Entry& e) { return Access::string_at(&e.key); }
  static void push(NodeStack& stack, const Node& v) { *stack.grab() = v; }
  [[gnu::always_inline]] static void push_entry(Entry* slot, detail::RawValue key, const Node& value,
                                                std::size_t key_end) {
    slot->key = key;
    slot->value = value;
    slot->key_end = key_end;
  }

  Node array(NodeStack& stack, std::size_t base) {
    Node out = cell(Access::content_array(arena(), stack.data() + base, stack.size() - base));
    stack.resize(base);
    return out;
  }
  template <bool>
  Node object(EntryStack& stack, std::size_t base) {
    Node out = cell(Access::content_object(arena(), stack.data() + base, stack.size() - base));
    stack.resize(base);
    return out;
  }
  Content finish(const Node& root) { return Access::adopt_content(take_arena(), root); }
};

}  // namespace
}  // namespace sketvane::base::json
