#pragma once
// A process-wide cache of computed paths keyed by a 64-bit digest, with a
// use clock and eviction of roughly the older half when full. Used for
// stroke outlines and boolean results.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

#include "geom/bezier_path.hpp"

namespace sketvane::render {

using SharedPath = std::shared_ptr<const geom::BezierPath>;

class GeometryCache {
 public:
  static constexpr std::size_t kCapacity = 4096;

  // The path under the digest; every lookup advances the clock and a hit
  // refreshes the entry's stamp.
  SharedPath find(std::uint64_t digest);
  // Inserts (or replaces) the path; when the cache is full, first removes
  // every entry whose stamp is at most the median stamp.
  void insert(std::uint64_t digest, SharedPath path);
  // The path under the digest; when another thread is working it out, the
  // path it inserts, waited for. A miss with no thread at work marks the
  // digest as the caller's to work out (none returned, `claimed` set):
  // the caller then inserts it or gives it up, and must not wait on other
  // threads' work meanwhile.
  SharedPath find_or_claim(std::uint64_t digest, bool& claimed);
  // A claimed digest not worked out after all: a thread waiting for it
  // works it out in turn.
  void give_up(std::uint64_t digest);
  // How many digests were claimed since the cache was made.
  std::uint64_t claims() const;
  std::size_t size() const;
  void clear();

 private:
  struct Entry {
    SharedPath path;
    std::uint64_t stamp = 0;
  };
  mutable std::mutex mutex_;
  std::unordered_map<std::uint64_t, Entry> entries_;
  std::uint64_t clock_ = 0;
  // The digests claimed and not yet inserted nor given up.
  std::unordered_set<std::uint64_t> working_;
  std::condition_variable worked_;
  std::uint64_t claims_ = 0;
};

// The two caches of the renderer.
GeometryCache& stroke_cache();
GeometryCache& boolean_cache();

}  // namespace sketvane::render
