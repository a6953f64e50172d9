#pragma once

// A map from layer ids to small values, for the commit's walks that
// remember something of every layer they pass. Private to the commit and
// its tests.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "doc/tree/node_id.hpp"

namespace sketvane::pathops::detail {

// An open-addressed table of (id, value) slots, at most half full, that
// never gives back a slot. A walk up a deep tree remembers every layer it
// passes, a hundred thousand in a large document: a node-based map then
// costs an allocation for each and a lookup two misses to memory, while
// here a lookup is one probe of one table. As in doc::ChangeSet, runs of
// eight consecutive ids keep their order inside one group of slots, and a
// walk up a chain of layers made one after another, whose ids follow one
// another, finds its neighbours in the lines it just read. std::map is the
// plain reference it is tested against.
template <class V>
class IdMap {
  static_assert(std::is_trivially_copyable_v<V>);

 public:
  std::size_t size() const { return size_ + (zero_ ? 1 : 0); }
  bool empty() const { return size() == 0; }

  // The value of the id; null when the id has none.
  V* find(doc::NodeId id) {
    if (id == kEmpty) return zero_ ? &*zero_ : nullptr;
    if (slots_.empty()) return nullptr;
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = slot_of(id); slots_[i].id != kEmpty; i = (i + 1) & mask)
      if (slots_[i].id == id) return &slots_[i].value;
    return nullptr;
  }
  const V* find(doc::NodeId id) const { return const_cast<IdMap*>(this)->find(id); }

  // The value of the id, `v` put in first when it had none; true when it
  // was put in. The value stays where it is until the next id is put in.
  std::pair<V*, bool> try_emplace(doc::NodeId id, V v) {
    if (id == kEmpty) {
      if (zero_) return {&*zero_, false};
      zero_ = v;
      return {&*zero_, true};
    }
    if ((size_ + 1) * 2 > slots_.size()) grow();
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = slot_of(id);
    for (; slots_[i].id != kEmpty; i = (i + 1) & mask)
      if (slots_[i].id == id) return {&slots_[i].value, false};
    slots_[i] = Slot{id, v};
    ++size_;
    return {&slots_[i].value, true};
  }
  // The value of the id, value-initialised when it had none.
  V& operator[](doc::NodeId id) { return *try_emplace(id, V{}).first; }

  // Room for `n` ids in all without growing: a table grown slot by slot
  // writes twice the memory of the last one.
  void reserve(std::size_t n) {
    std::size_t slots = kMinSlots;
    while (slots < 2 * n) slots *= 2;
    if (slots > slots_.size()) grow_to(slots);
  }

 private:
  // A free slot holds kEmpty; the id kEmpty itself is kept beside the table.
  static constexpr doc::NodeId kEmpty = 0;
  static constexpr std::uint64_t kMix = 0x9E3779B97F4A7C15ull;
  static constexpr unsigned kGroupBits = 3;
  static constexpr std::size_t kMinSlots = 16;

  struct Slot {
    doc::NodeId id = kEmpty;
    V value{};
  };

  std::size_t slot_of(doc::NodeId id) const {
    const unsigned group_bits = static_cast<unsigned>(std::countr_zero(slots_.size())) - kGroupBits;
    const std::uint64_t group = ((id >> kGroupBits) * kMix) >> (64 - group_bits);
    return static_cast<std::size_t>((group << kGroupBits) | (id & ((1u << kGroupBits) - 1)));
  }

  void grow() { grow_to(slots_.empty() ? kMinSlots : slots_.size() * 2); }

  void grow_to(std::size_t slots) {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(slots, Slot{});
    const std::size_t mask = slots_.size() - 1;
    for (const Slot& s : old) {
      if (s.id == kEmpty) continue;
      std::size_t i = slot_of(s.id);
      while (slots_[i].id != kEmpty) i = (i + 1) & mask;
      slots_[i] = s;
    }
  }

  std::vector<Slot> slots_;
  std::size_t size_ = 0;
  std::optional<V> zero_;
};

}  // namespace sketvane::pathops::detail
