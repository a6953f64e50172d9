#include "doc/tree/change_set.hpp"

#include <algorithm>
#include <bit>

namespace sketvane::doc {

namespace {

// Ids come in runs of consecutive numbers, and a pass writes a run of
// siblings one after another. Runs of eight ids keep their order inside one
// group of eight slots (one cache line); the multiplicative hash scatters
// the groups, so that no pattern of ids piles onto a few slots.
constexpr std::uint64_t kMix = 0x9E3779B97F4A7C15ull;
constexpr unsigned kGroupBits = 3;
constexpr std::size_t kMinSlots = 16;

}  // namespace

std::size_t ChangeSet::slot_of(NodeId id) const {
  const unsigned group_bits = static_cast<unsigned>(std::countr_zero(slots_.size())) - kGroupBits;
  const std::uint64_t group = ((static_cast<std::uint64_t>(id) >> kGroupBits) * kMix) >> (64 - group_bits);
  return static_cast<std::size_t>((group << kGroupBits) | (static_cast<std::uint64_t>(id) & ((1u << kGroupBits) - 1)));
}

void ChangeSet::grow() {
  std::vector<NodeId> old = std::move(slots_);
  slots_.assign(old.empty() ? kMinSlots : old.size() * 2, kEmpty);
  const std::size_t mask = slots_.size() - 1;
  for (NodeId id : old) {
    if (id == kEmpty) continue;
    std::size_t i = slot_of(id);
    while (slots_[i] != kEmpty) i = (i + 1) & mask;
    slots_[i] = id;
  }
}

bool ChangeSet::insert(NodeId id) {
  if (id == kEmpty) {
    if (has_empty_id_) return false;
    has_empty_id_ = true;
    ++size_;
    return true;
  }
  // At most half full, so every probe run ends soon at a free slot.
  if ((size_ + 1) * 2 > slots_.size()) grow();
  const std::size_t mask = slots_.size() - 1;
  std::size_t i = slot_of(id);
  while (slots_[i] != kEmpty) {
    if (slots_[i] == id) return false;
    i = (i + 1) & mask;
  }
  slots_[i] = id;
  ++size_;
  return true;
}

bool ChangeSet::contains(NodeId id) const {
  if (id == kEmpty) return has_empty_id_;
  if (slots_.empty()) return false;
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = slot_of(id); slots_[i] != kEmpty; i = (i + 1) & mask)
    if (slots_[i] == id) return true;
  return false;
}

std::size_t ChangeSet::erase(NodeId id) {
  if (id == kEmpty) {
    if (!has_empty_id_) return 0;
    has_empty_id_ = false;
    --size_;
    return 1;
  }
  if (slots_.empty()) return 0;
  const std::size_t mask = slots_.size() - 1;
  std::size_t i = slot_of(id);
  while (slots_[i] != id) {
    if (slots_[i] == kEmpty) return 0;
    i = (i + 1) & mask;
  }
  // Shifts the rest of the probe run back over the hole, so that lookups
  // need no markers for removed ids.
  std::size_t hole = i;
  for (std::size_t j = (hole + 1) & mask; slots_[j] != kEmpty; j = (j + 1) & mask) {
    const std::size_t home = slot_of(slots_[j]);
    // The entry at j may move to the hole when its home slot does not lie
    // cyclically within (hole, j].
    const bool stays = hole <= j ? (hole < home && home <= j) : (hole < home || home <= j);
    if (stays) continue;
    slots_[hole] = slots_[j];
    hole = j;
  }
  slots_[hole] = kEmpty;
  --size_;
  return 1;
}

void ChangeSet::clear() {
  std::vector<NodeId>().swap(slots_);
  size_ = 0;
  has_empty_id_ = false;
}

std::vector<NodeId> ChangeSet::sorted() const {
  std::vector<NodeId> out;
  out.reserve(size_);
  if (has_empty_id_) out.push_back(kEmpty);
  for (NodeId id : slots_)
    if (id != kEmpty) out.push_back(id);
  std::sort(out.begin(), out.end());
  return out;
}

std::set<NodeId> ChangeSet::to_set() const {
  const std::vector<NodeId> ids = sorted();
  return std::set<NodeId>(ids.begin(), ids.end());
}

bool operator==(const ChangeSet& a, const ChangeSet& b) {
  if (a.size_ != b.size_ || a.has_empty_id_ != b.has_empty_id_) return false;
  for (NodeId id : a.slots_)
    if (id != ChangeSet::kEmpty && !b.contains(id)) return false;
  return true;
}

bool operator==(const ChangeSet& a, const std::set<NodeId>& b) {
  if (a.size() != b.size()) return false;
  return std::all_of(b.begin(), b.end(), [&](NodeId id) { return a.contains(id); });
}

}  // namespace sketvane::doc
