#pragma once

// Open-addressed tables keyed by layer id: a set of ids (IdSet) and a map
// from ids to small values (IdMap). An edit and the commit after it
// remember something of every layer they pass, a hundred thousand in a
// large document: a node-based set or map then costs an allocation for
// each and a lookup two misses to memory, while here an insert or a lookup
// is one probe of one table, with no allocation per id.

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

inline NodeId id_of(NodeId slot) { return slot; }
template <class Slot>
NodeId id_of(const Slot& slot) {
  return slot.id;
}

// The table both forms share (doc::ChangeSet holds the set form): a vector of
// slots whose id is kEmpty in a free slot, a power of two long and kept at
// most half full by its holder. Ids come in runs of consecutive numbers,
// and a walk meets a run of siblings, or a chain of layers made one after
// another, one id after the other: runs of eight ids keep their order
// inside one group of eight slots, found in the lines just read, and the
// multiplicative hash scatters the groups, so that no pattern of ids piles
// onto a few slots. The id kEmpty itself is kept beside the table by its
// holder.
constexpr NodeId kEmpty = 0;
constexpr std::size_t kMinSlots = 16;

// The slot where the probe run of `id` starts in a table of `slots` slots.
inline std::size_t home(std::size_t slots, NodeId id) {
  constexpr std::uint64_t kMix = 0x9E3779B97F4A7C15ull;
  constexpr unsigned kGroupBits = 3;
  const unsigned group_bits = static_cast<unsigned>(std::countr_zero(slots)) - kGroupBits;
  const std::uint64_t group = ((static_cast<std::uint64_t>(id) >> kGroupBits) * kMix) >> (64 - group_bits);
  return static_cast<std::size_t>((group << kGroupBits) | (static_cast<std::uint64_t>(id) & ((1u << kGroupBits) - 1)));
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
  std::size_t i = home(slots.size(), id);
  while (id_of(slots[i]) != id) {
    if (id_of(slots[i]) == kEmpty) return false;
    i = (i + 1) & mask;
  }
  std::size_t hole = i;
  for (std::size_t j = (hole + 1) & mask; id_of(slots[j]) != kEmpty; j = (j + 1) & mask) {
    const std::size_t at = home(slots.size(), id_of(slots[j]));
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
    std::size_t i = home(count, id_of(s));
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
    return id_table_detail::find(slots_, id, home(slots_.size(), id));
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
    if ((size() + 1) * 2 > slots_.size()) grow_to(slots_, slots_.empty() ? kMinSlots : slots_.size() * 2);
    const auto out = place(slots_, fresh, home(slots_.size(), id_of(fresh)));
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
    std::size_t count = kMinSlots;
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
