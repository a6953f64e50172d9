/*
 * Lists a change set in ascending order by sorting its words of 64 ids instead of the single ids,
 * and compares sets with each other and with ordered sets.
 */
#include "doc/tree/change_set.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <span>

namespace sketvane::doc {

std::vector<NodeId> ChangeSet::sorted() const {
  struct Word {
    NodeId first;
    std::uint64_t bits;
  };
  // The words in order of their ids; those of a small edit on the stack.
  constexpr std::size_t kOnStack = 16;
  // Decided once, before the walk: the same flag picks the buffer to fill and the one to sort.
  const bool on_stack = ids_.words() <= kOnStack;
  std::array<Word, kOnStack> few;
  std::vector<Word> many;
  if (!on_stack) many.reserve(ids_.words());
  std::size_t count = 0;
  ids_.for_each_word([&](NodeId first, std::uint64_t bits) {
    if (on_stack)
      few[count++] = {first, bits};
    else
      many.push_back({first, bits});
  });
  const auto before = [](const Word& a, const Word& b) { return a.first < b.first; };
  std::span<const Word> words;
  if (on_stack) {
    // Placed one by one: a few words, most often one or two.
    for (std::size_t i = 1; i < count; ++i)
      for (std::size_t j = i; j > 0 && before(few[j], few[j - 1]); --j) std::swap(few[j], few[j - 1]);
    words = std::span<const Word>(few.data(), count);
  } else {
    std::sort(many.begin(), many.end(), before);
    words = many;
  }
  std::vector<NodeId> out;
  out.reserve(ids_.size());
  // Bit i of a word stands for the id first + i, and bits &= bits - 1 clears the lowest set bit.
  // With first 64 and bits 101 in binary this gives 64, then 66.
  for (Word w : words)
    for (std::uint64_t bits = w.bits; bits != 0; bits &= bits - 1)
      out.push_back(w.first + static_cast<NodeId>(std::countr_zero(bits)));
  return out;
}

std::set<NodeId> ChangeSet::to_set() const {
  const std::vector<NodeId> ids = sorted();
  return std::set<NodeId>(ids.begin(), ids.end());
}

bool operator==(const ChangeSet& a, const ChangeSet& b) { return a.ids_ == b.ids_; }

// Both sides hold distinct ids, so equal sizes and every id of b found in a are enough.
bool operator==(const ChangeSet& a, const std::set<NodeId>& b) {
  if (a.size() != b.size()) return false;
  return std::all_of(b.begin(), b.end(), [&](NodeId id) { return a.contains(id); });
}

}  // namespace sketvane::doc
