/*
 * Keeps finished layouts in buckets keyed by digest and settles each lookup by comparing whole
 * keys, so two keys that share a digest cost an extra comparison, not a wrong layout. A caller
 * computes the digest once, looks it up, and after a miss passes the same digest to the store. The
 * entry count and the buckets change together under one mutex, while the generation is a separate
 * atomic that can be read without it.
 */
#include "text/layout_cache.hpp"

#include <atomic>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "base/hash.hpp"
#include "text/layout_generation.hpp"

namespace sketvane::text {
namespace {

struct Entry {
  doc::TextData text;
  std::optional<double> wrap_width;
  std::optional<double> box_height;
  TextLayoutPtr layout;
};

// Options compare as numbers: a NaN never equals anything, -0 equals 0
// (though their digests differ, so they rarely meet in one bucket).
bool same_option(const std::optional<double>& a, const std::optional<double>& b) {
  if (a.has_value() != b.has_value()) return false;
  return !a || *a == *b;
}

bool matches(const Entry& e, const TextLayoutKey& key) {
  return same_option(e.wrap_width, key.wrap_width) && same_option(e.box_height, key.box_height) &&
         e.text == key.text;
}

struct Cache {
  std::mutex mutex;
  std::unordered_map<std::uint64_t, std::vector<Entry>> buckets;
  std::size_t count = 0;
};

Cache& cache() {
  static Cache c;
  return c;
}

std::atomic<std::uint64_t> g_generation{0};

void write_option(base::SipHasher13& h, const std::optional<double>& v) {
  // The flag keeps an absent option apart from a present 0.0.
  h.write_u64(v ? 1 : 0);
  if (v) h.write_f64(*v);
}

}  // namespace

std::uint64_t layout_key_digest(const TextLayoutKey& key) {
  base::SipHasher13 h;
  const auto& t = key.text;
  h.write(t.characters);
  // 0xFF does not occur in UTF-8, so it marks where a string ends and keeps "ab" followed by "c"
  // apart from "a" followed by "bc".
  h.write_u8(0xFF);
  h.write(t.style.font_family);
  h.write_u8(0xFF);
  h.write(t.style.font_style);
  h.write_u8(0xFF);
  h.write_f64(t.style.font_size);
  h.write_u64(t.runs.size());
  write_option(h, key.wrap_width);
  write_option(h, key.box_height);
  return h.finish();
}

std::optional<TextLayoutPtr> cached_layout(const TextLayoutKey& key, std::uint64_t digest) {
  auto& c = cache();
  std::lock_guard lock(c.mutex);
  if (c.buckets.empty()) return std::nullopt;
  auto it = c.buckets.find(digest);
  if (it == c.buckets.end()) return std::nullopt;
  for (const auto& e : it->second) {
    // Copies the shared pointer under the lock, so the layout outlives a later eviction.
    if (matches(e, key)) return e.layout;
  }
  return std::nullopt;
}

TextLayoutPtr store_layout(const TextLayoutKey& key, std::uint64_t digest, TextLayoutPtr layout) {
  // Entries dropped by a flush are released after the lock, so that freeing
  // thousands of layouts never holds other threads up.
  std::unordered_map<std::uint64_t, std::vector<Entry>> dropped;
  std::optional<Entry> evicted;
  {
    auto& c = cache();
    std::lock_guard lock(c.mutex);
    // This runs before the duplicate check, so at the limit even a key already stored empties the
    // cache first.
    if (c.count >= kLayoutCacheLimit) {
      dropped.swap(c.buckets);
      c.count = 0;
    }
    auto& bucket = c.buckets[digest];
    for (const auto& e : bucket) {
      if (matches(e, key)) return layout;
    }
    if (bucket.size() >= kLayoutBucketLimit) {
      // One entry leaves and one enters, so the count stays; the old entry is freed after the lock
      // is released.
      evicted = std::move(bucket.front());
      bucket.erase(bucket.begin());
    } else {
      ++c.count;
    }
    bucket.push_back(Entry{key.text, key.wrap_width, key.box_height, layout});
  }
  return layout;
}

std::size_t layout_cache_size() {
  auto& c = cache();
  std::lock_guard lock(c.mutex);
  return c.count;
}

void clear_layout_cache() {
  std::unordered_map<std::uint64_t, std::vector<Entry>> dropped;
  {
    auto& c = cache();
    std::lock_guard lock(c.mutex);
    dropped.swap(c.buckets);
    c.count = 0;
  }
  // Advanced after the emptying, so whoever reads the new number no longer finds the layouts
  // dropped here.
  g_generation.fetch_add(1, std::memory_order_acq_rel);
}

std::uint64_t text_layout_generation() { return g_generation.load(std::memory_order_acquire); }

}  // namespace sketvane::text
