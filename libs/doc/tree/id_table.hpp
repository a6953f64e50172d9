#pragma once

// Open-addressed tables keyed by layer id: a set of ids (IdSet), a set kept
// as words of 64 ids (IdBitSet) and a map from ids to small values (IdMap).
// An edit and the commit after it remember something of every layer they
// pass, a hundred thousand in a large document: a node-based set or map
// then costs an allocation for each and a lookup two misses to memory,
// while here an insert or a lookup is one probe of one table, with no
// allocation per id.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>
#include <vector>

#include "doc/tree/node_id.hpp"

namespace sketvane::doc {

namespace id_table_detail {

// The slots of a set hold the id alone (NodeId), those of a map the id and
// its value.
template <class V>
struct IdAndValue {
  NodeId id = 0;
  V value{};
};

// A value that a move leaves as a default-made T in the object moved from,
// where a plain member would keep it: a set moved from is then empty, as
// its moved slots are.
template <class T>
class ResetByMove {
 public:
  ResetByMove() = default;
  ResetByMove(const ResetByMove&) = default;
  ResetByMove& operator=(const ResetByMove&) = default;
  ResetByMove(ResetByMove&& o) noexcept : value_(std::exchange(o.value_, T{})) {}
  // Moved onto itself, it is reset too.
  ResetByMove& operator=(ResetByMove&& o) noexcept {
    value_ = o.value_;
    o.value_ = T{};
    return *this;
  }
  T& operator*() { return value_; }
  const T& operator*() const { return value_; }
  T* operator->() { return &value_; }
  const T* operator->() const { return &value_; }

 private:
  T value_{};
};

// The slots of a set of words (IdBitSet) hold one word of 64 ids: the ids
// from 64 * n to 64 * n + 63, one bit each, under the word's number n + 1,
// so that kEmpty marks a free slot as it does in the other forms.
struct IdWord {
  NodeId word = 0;
  std::uint64_t bits = 0;
};

inline NodeId id_of(NodeId slot) { return slot; }
inline NodeId id_of(const IdWord& slot) { return slot.word; }
template <class Slot>
NodeId id_of(const Slot& slot) {
  return slot.id;
}

// The table the forms share: a vector of slots whose id is kEmpty in a free
// slot, a power of two long and kept at most half full by its holder. Ids
// come in runs of consecutive numbers, and a walk meets a run of siblings,
// or a chain of layers made one after another, one id after the other:
// runs of eight ids (of four words in IdBitSet, whose slots are twice as
// large) keep their order inside one group of slots, a 64-byte line found
// in the lines just read, and the multiplicative hash scatters the groups,
// so that no pattern of ids piles onto a few slots. The id kEmpty itself is
// kept beside the table by its holder (IdBitSet's words are never kEmpty).
constexpr NodeId kEmpty = 0;
template <class Slot>
inline constexpr unsigned kGroupBits = 3;
template <>
inline constexpr unsigned kGroupBits<IdWord> = 2;
// The smallest table: two groups, 128 bytes of a set's ids or words.
template <class Slot>
inline constexpr std::size_t kMinSlots = std::size_t{2} << kGroupBits<Slot>;

// The slot where the probe run of `id` starts in a table of `slots` slots.
template <class Slot>
std::size_t home(std::size_t slots, NodeId id) {
  constexpr std::uint64_t kMix = 0x9E3779B97F4A7C15ull;
  constexpr unsigned kBits = kGroupBits<Slot>;
  const unsigned group_bits = static_cast<unsigned>(std::countr_zero(slots)) - kBits;
  const std::uint64_t group = ((static_cast<std::uint64_t>(id) >> kBits) * kMix) >> (64 - group_bits);
  return static_cast<std::size_t>((group << kBits) | (static_cast<std::uint64_t>(id) & ((1u << kBits) - 1)));
}

// The slot of `id` (not kEmpty), whose probe run starts at `start`; null
// when the id is not in the table.
template <class Slots>
auto find(Slots& slots, NodeId id, std::size_t start) -> decltype(&slots[0]) {
  const std::size_t mask = slots.size() - 1;
  for (std::size_t i = start; id_of(slots[i]) != kEmpty; i = (i + 1) & mask)
    if (id_of(slots[i]) == id) return &slots[i];
  return nullptr;
}

// The slot of the id of `fresh` (not kEmpty), whose probe run starts at
// `start`, `fresh` put in first when the id had none; true when it was put
// in. The holder has made room for one more id.
template <class Slot>
std::pair<Slot*, bool> place(std::vector<Slot>& slots, const Slot& fresh, std::size_t start) {
  const std::size_t mask = slots.size() - 1;
  std::size_t i = start;
  for (; id_of(slots[i]) != kEmpty; i = (i + 1) & mask)
    if (id_of(slots[i]) == id_of(fresh)) return {&slots[i], false};
  slots[i] = fresh;
  return {&slots[i], true};
}

// Removes `id` (not kEmpty); false when the table did not hold it. Shifts
// the rest of the probe run back over the hole, so that lookups need no
// markers for removed ids.
template <class Slot>
bool erase(std::vector<Slot>& slots, NodeId id) {
  if (slots.empty()) return false;
  const std::size_t mask = slots.size() - 1;
  std::size_t i = home<Slot>(slots.size(), id);
  while (id_of(slots[i]) != id) {
    if (id_of(slots[i]) == kEmpty) return false;
    i = (i + 1) & mask;
  }
  std::size_t hole = i;
  for (std::size_t j = (hole + 1) & mask; id_of(slots[j]) != kEmpty; j = (j + 1) & mask) {
    const std::size_t at = home<Slot>(slots.size(), id_of(slots[j]));
    // The entry at j may move to the hole when its home slot does not lie
    // cyclically within (hole, j].
    const bool stays = hole <= j ? (hole < at && at <= j) : (hole < at || at <= j);
    if (stays) continue;
    slots[hole] = slots[j];
    hole = j;
  }
  slots[hole] = Slot{};
  return true;
}

// Moves the table into `count` slots (a power of two, at least kMinSlots,
// more than twice the ids it holds). Out of line, so that an insert that
// does not grow saves no registers.
template <class Slot>
[[gnu::noinline]] void grow_to(std::vector<Slot>& slots, std::size_t count) {
  std::vector<Slot> old = std::move(slots);
  slots.assign(count, Slot{});
  const std::size_t mask = count - 1;
  for (const Slot& s : old) {
    if (id_of(s) == kEmpty) continue;
    std::size_t i = home<Slot>(count, id_of(s));
    while (id_of(slots[i]) != kEmpty) i = (i + 1) & mask;
    slots[i] = s;
  }
}

// The two forms' table: the slots, their count of ids and the slot of the
// id kEmpty.
template <class Slot>
class Slots {
 public:
  // The number of ids, kEmpty's included.
  std::size_t size() const { return size_ + (has_zero_ ? 1 : 0); }
  bool empty() const { return size() == 0; }

  // The id's slot; null when the id is not in the table.
  Slot* find(NodeId id) {
    if (id == kEmpty) return has_zero_ ? &zero_ : nullptr;
    if (slots_.empty()) return nullptr;
    return id_table_detail::find(slots_, id, home<Slot>(slots_.size(), id));
  }
  const Slot* find(NodeId id) const { return const_cast<Slots*>(this)->find(id); }

  // The id's slot, `fresh` put in first when the id had none; true when it
  // was put in. The slot stays where it is until the next id is put in or
  // one is removed.
  std::pair<Slot*, bool> insert(const Slot& fresh) {
    if (id_of(fresh) == kEmpty) {
      if (has_zero_) return {&zero_, false};
      has_zero_ = true;
      zero_ = fresh;
      return {&zero_, true};
    }
    if ((size() + 1) * 2 > slots_.size()) grow_to(slots_, slots_.empty() ? kMinSlots<Slot> : slots_.size() * 2);
    const auto out = place(slots_, fresh, home<Slot>(slots_.size(), id_of(fresh)));
    if (out.second) ++size_;
    return out;
  }

  // The number of ids removed (0 or 1).
  std::size_t erase(NodeId id) {
    if (id == kEmpty) {
      if (!has_zero_) return 0;
      has_zero_ = false;
      zero_ = Slot{};
      return 1;
    }
    if (!id_table_detail::erase(slots_, id)) return 0;
    --size_;
    return 1;
  }

  // Room for `n` ids in all without growing: a table grown slot by slot
  // writes twice the memory of the last one.
  void reserve(std::size_t n) {
    std::size_t count = kMinSlots<Slot>;
    while (count < 2 * n) count *= 2;
    if (count > slots_.size()) grow_to(slots_, count);
  }

  // Empties the table and gives its storage back.
  void clear() {
    std::vector<Slot>().swap(slots_);
    size_ = 0;
    has_zero_ = false;
    zero_ = Slot{};
  }

  // f(slot) for every id's slot, kEmpty's first, the others in no order.
  template <class F>
  void for_each(F&& f) const {
    if (has_zero_) f(zero_);
    for (const Slot& s : slots_)
      if (id_of(s) != kEmpty) f(s);
  }

 private:
  std::vector<Slot> slots_;
  // The ids in the table, kEmpty not counted.
  std::size_t size_ = 0;
  bool has_zero_ = false;
  Slot zero_{};
};

}  // namespace id_table_detail

// A set of layer ids. std::set is the plain reference it is tested
// against.
class IdSet {
 public:
  std::size_t size() const { return t_.size(); }
  bool empty() const { return t_.empty(); }
  // True when the id was not in the set yet.
  bool insert(NodeId id) { return t_.insert(id).second; }
  // The number of ids removed (0 or 1).
  std::size_t erase(NodeId id) { return t_.erase(id); }
  bool contains(NodeId id) const { return t_.find(id) != nullptr; }
  void reserve(std::size_t n) { t_.reserve(n); }
  // Empties the set and gives its storage back.
  void clear() { t_.clear(); }
  // f(id) for every id, in no order.
  template <class F>
  void for_each(F&& f) const {
    t_.for_each([&](NodeId id) { f(id); });
  }

 private:
  id_table_detail::Slots<NodeId> t_;
};

// A set of layer ids kept as words of 64 bits, one word for each 64 ids
// that follow one another. The ids an edit writes in a large document lie
// together (a frame's children, a chain made one layer after another, the
// whole document when a pass writes every record), and 64 of them then take
// one 16-byte slot where IdSet takes two 8-byte slots for each: 10^5 ids in
// a row take a table of 64 KB instead of 2 MB, which stays in the caches,
// and growing it moves a word per 64 ids instead of every id. An id that
// shares its word with no other takes 16 bytes instead of 8. The ids come
// out in order from the words in order, so ordering a large set sorts a
// word per 64 ids. std::set is the plain reference it is tested against.
class IdBitSet {
  using Word = id_table_detail::IdWord;

 public:
  std::size_t size() const { return n_->ids; }
  bool empty() const { return n_->ids == 0; }

  // True when the id was not in the set yet. An id of the word the last
  // insert found, as the next of a run of ids is, takes that slot without a
  // probe.
  bool insert(NodeId id) {
    const NodeId word = word_of(id);
    Word* slot = word == n_->last_word ? &slots_[n_->last] : place(word);
    const std::uint64_t bit = bit_of(id);
    if (slot->bits & bit) return false;
    slot->bits |= bit;
    ++n_->ids;
    return true;
  }

  // The number of ids removed (0 or 1).
  std::size_t erase(NodeId id) {
    Word* slot = find(id);
    const std::uint64_t bit = bit_of(id);
    if (!slot || !(slot->bits & bit)) return 0;
    slot->bits &= ~bit;
    --n_->ids;
    if (slot->bits == 0) {
      // The slots after it in its probe run may move.
      n_->last_word = id_table_detail::kEmpty;
      id_table_detail::erase(slots_, slot->word);
      --n_->words;
    }
    return 1;
  }

  bool contains(NodeId id) const {
    const Word* slot = const_cast<IdBitSet*>(this)->find(id);
    return slot && (slot->bits & bit_of(id));
  }

  // Empties the set and gives its storage back.
  void clear() {
    std::vector<Word>().swap(slots_);
    *n_ = Counts{};
  }

  // f(first, bits) for every word that holds an id, in no order: the id
  // first + k is in the set when bit k of `bits` is set.
  template <class F>
  void for_each_word(F&& f) const {
    std::size_t left = n_->words;
    for (auto w = slots_.begin(); left != 0; ++w) {
      if (w->word == id_table_detail::kEmpty) continue;
      f((w->word - 1) * 64, w->bits);
      --left;
    }
  }
  // The number of words for_each_word gives.
  std::size_t words() const { return n_->words; }

  // f(id) for every id, in no order.
  template <class F>
  void for_each(F&& f) const {
    for_each_word([&](NodeId first, std::uint64_t bits) {
      for (; bits != 0; bits &= bits - 1) f(first + static_cast<NodeId>(std::countr_zero(bits)));
    });
  }

  friend bool operator==(const IdBitSet& a, const IdBitSet& b) {
    if (a.n_->ids != b.n_->ids || a.n_->words != b.n_->words) return false;
    for (const Word& w : a.slots_) {
      if (w.word == id_table_detail::kEmpty) continue;
      const Word* other = const_cast<IdBitSet&>(b).find_word(w.word);
      if (!other || other->bits != w.bits) return false;
    }
    return true;
  }

 private:
  // The number of the id's word plus one (never kEmpty), and its bit there.
  static NodeId word_of(NodeId id) { return id / 64 + 1; }
  static std::uint64_t bit_of(NodeId id) { return std::uint64_t{1} << (id % 64); }

  Word* find_word(NodeId word) {
    if (slots_.empty()) return nullptr;
    return id_table_detail::find(slots_, word, id_table_detail::home<Word>(slots_.size(), word));
  }
  Word* find(NodeId id) { return find_word(word_of(id)); }

  // The word's slot, put in empty when the set had none, and remembered.
  Word* place(NodeId word) {
    if ((std::size_t{n_->words} + 1) * 2 > slots_.size())
      id_table_detail::grow_to(slots_, slots_.empty() ? id_table_detail::kMinSlots<Word> : slots_.size() * 2);
    const auto [slot, fresh] =
        id_table_detail::place(slots_, Word{word, 0}, id_table_detail::home<Word>(slots_.size(), word));
    if (fresh) ++n_->words;
    n_->last_word = word;
    n_->last = static_cast<std::uint32_t>(slot - slots_.data());
    return slot;
  }

  std::vector<Word> slots_;
  // The counts and the slot last found, which a move of the set leaves at
  // their start in the set moved from, with no slots.
  struct Counts {
    // The ids in the set.
    std::size_t ids = 0;
    // The word the last insert found and its slot; kEmpty when the slots
    // have moved since. A table of 2^32 slots would hold 64 GB.
    NodeId last_word = id_table_detail::kEmpty;
    std::uint32_t last = 0;
    // The words in the table.
    std::uint32_t words = 0;
  };
  id_table_detail::ResetByMove<Counts> n_;
};

// A map from layer ids to small values that are copied as bytes. std::map
// is the plain reference it is tested against.
template <class V>
class IdMap {
  static_assert(std::is_trivially_copyable_v<V>);
  using Slot = id_table_detail::IdAndValue<V>;

 public:
  std::size_t size() const { return t_.size(); }
  bool empty() const { return t_.empty(); }

  // The value of the id; null when the id has none.
  V* find(NodeId id) {
    Slot* s = t_.find(id);
    return s ? &s->value : nullptr;
  }
  const V* find(NodeId id) const {
    const Slot* s = t_.find(id);
    return s ? &s->value : nullptr;
  }

  // The value of the id, `v` put in first when it had none; true when it
  // was put in. The value stays where it is until the next id is put in or
  // one is removed.
  std::pair<V*, bool> try_emplace(NodeId id, V v) {
    const auto [s, fresh] = t_.insert(Slot{id, v});
    return {&s->value, fresh};
  }
  // The value of the id, value-initialised when it had none.
  V& operator[](NodeId id) { return *try_emplace(id, V{}).first; }
  // The number of ids removed (0 or 1).
  std::size_t erase(NodeId id) { return t_.erase(id); }

  void reserve(std::size_t n) { t_.reserve(n); }
  // Empties the map and gives its storage back.
  void clear() { t_.clear(); }
  // f(id, value) for every id, in no order.
  template <class F>
  void for_each(F&& f) const {
    t_.for_each([&](const Slot& s) { f(s.id, s.value); });
  }

 private:
  id_table_detail::Slots<Slot> t_;
};

}  // namespace sketvane::doc
