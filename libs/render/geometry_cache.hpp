#pragma once
// A process-wide cache of computed paths keyed by a 64-bit digest, with a
// use clock and eviction of roughly the older half when full. Used for
// stroke outlines and boolean results.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>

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
};

// The two caches of the renderer.
GeometryCache& stroke_cache();
GeometryCache& boolean_cache();

}  // namespace sketvane::render
