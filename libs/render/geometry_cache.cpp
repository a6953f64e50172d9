/*
 * Looks up and stores shared paths by digest under one mutex, ageing entries by a clock that
 * lookups and inserts advance. A miss in find_or_claim hands the digest to the caller; others
 * asking through it sleep until insert or give_up ends the claim, so a claim left open blocks
 * them.
 */
#include "render/geometry_cache.hpp"

#include <algorithm>
#include <vector>

namespace sketvane::render {

SharedPath GeometryCache::find(std::uint64_t digest) {
  std::lock_guard lock(mutex_);
  ++clock_;
  auto it = entries_.find(digest);
  if (it == entries_.end()) return nullptr;
  it->second.stamp = clock_;
  return it->second.path;
}

void GeometryCache::insert(std::uint64_t digest, SharedPath path) {
  std::lock_guard lock(mutex_);
  if (entries_.size() >= kCapacity) {
    std::vector<std::uint64_t> stamps;
    stamps.reserve(entries_.size());
    for (const auto& [key, entry] : entries_) stamps.push_back(entry.stamp);
    const std::size_t n = stamps.size();
    // Lower median: 4096 distinct stamps give index 2047, so the 2048 oldest entries go.
    const std::size_t pos = n < 2 ? 0 : n / 2 - 1;
    std::nth_element(stamps.begin(), stamps.begin() + static_cast<std::ptrdiff_t>(pos), stamps.end());
    const std::uint64_t cut = stamps[pos];
    std::erase_if(entries_, [&](const auto& kv) { return kv.second.stamp <= cut; });
  }
  ++clock_;
  entries_[digest] = Entry{std::move(path), clock_};
  if (working_.erase(digest) > 0) worked_.notify_all();
}

SharedPath GeometryCache::find_or_claim(std::uint64_t digest, bool& claimed) {
  claimed = false;
  std::unique_lock lock(mutex_);
  ++clock_;
  // Checked again after each wake, since one condition variable serves all digests; after a
  // give_up the first waiter to get the lock claims and the rest sleep again.
  for (;;) {
    if (auto it = entries_.find(digest); it != entries_.end()) {
      it->second.stamp = clock_;
      return it->second.path;
    }
    if (!working_.contains(digest)) break;
    worked_.wait(lock);
  }
  working_.insert(digest);
  ++claims_;
  claimed = true;
  return nullptr;
}

void GeometryCache::give_up(std::uint64_t digest) {
  std::lock_guard lock(mutex_);
  if (working_.erase(digest) > 0) worked_.notify_all();
}

std::uint64_t GeometryCache::claims() const {
  std::lock_guard lock(mutex_);
  return claims_;
}

std::size_t GeometryCache::size() const {
  std::lock_guard lock(mutex_);
  return entries_.size();
}

// Claims in progress stay, so their waiters still wake on insert or give_up.
void GeometryCache::clear() {
  std::lock_guard lock(mutex_);
  entries_.clear();
}

GeometryCache& stroke_cache() {
  static GeometryCache cache;
  return cache;
}

GeometryCache& boolean_cache() {
  static GeometryCache cache;
  return cache;
}

}  // namespace sketvane::render
