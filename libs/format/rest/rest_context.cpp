/*
 * Warning texts sit in a vector that keeps their order, beside a map from text to position for
 * lookup; layer ids sit in shards picked by hash alone, so a REST id has the same shard number in
 * two maps and shards can be joined pairwise.
 */
#include "format/rest/rest_context.hpp"

#include <fmt/format.h>

namespace sketvane::format {

void ImportWarnings::bump(std::string_view text, std::uint64_t times) {
  if (auto held = index_.find(std::string(text)); held != index_.end()) {
    entries_[held->second].second += times;
    return;
  }
  if (entries_.size() >= limit_) return;
  // The position is the size before the append, so this must precede the next line: the first text
  // gets 0, the second 1.
  index_.emplace(std::string(text), entries_.size());
  entries_.emplace_back(std::string(text), times);
}

void ImportWarnings::add_to(ImportWarnings& into) const {
  for (const auto& [text, count] : entries_) into.bump(text, count);
}

std::vector<std::string> ImportWarnings::texts() const {
  std::vector<std::string> out;
  out.reserve(entries_.size());
  for (const auto& [text, count] : entries_)
    out.push_back(count == 1 ? text : fmt::format("{} (\u00d7{})", text, count));
  return out;
}

std::size_t RestLayerIds::size() const {
  std::size_t out = 0;
  for (const auto& shard : shards_) out += shard.size();
  return out;
}

void RestLayerIds::shift_ids(doc::NodeId shift) {
  for (auto& shard : shards_)
    for (auto& entry : shard) entry.second += shift;
}

void RestLayerIds::take_shard(std::size_t shard, RestLayerIds& later) {
  // Entries whose REST id is already held stay behind in `later`.
  shards_[shard].merge(later.shards_[shard]);
}

std::uint64_t ImportWarnings::count(std::string_view text) const {
  const auto held = index_.find(std::string(text));
  return held == index_.end() ? 0 : entries_[held->second].second;
}

}  // namespace sketvane::format
