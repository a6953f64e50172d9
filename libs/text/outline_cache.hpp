#pragma once

// The glyph outlines a face has drawn, keyed by glyph and variation
// coordinates. Every face owns one; the renderer asks for every glyph of
// every text on every redraw, so a hit must cost one lock, one hash and one
// reference count. Memory is bounded without bookkeeping: past kLimit
// outlines the whole map is emptied before the next one is stored.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "geom/bezier_path.hpp"

namespace sketvane::text {

using SharedOutline = std::shared_ptr<const geom::BezierPath>;

class GlyphOutlineCache {
 public:
  using Coords = std::shared_ptr<const std::vector<int>>;
  static constexpr std::size_t kLimit = 20'000;

  // The stored outline of (glyph, coords); null on a miss. Coordinate lists
  // are equal element by element (a null list is an empty one).
  SharedOutline find(std::uint32_t glyph, const Coords& coords) const;
  // Stores under the key as given, replacing what another thread may have
  // stored meanwhile; empties the cache first when it holds more than kLimit.
  void store(std::uint32_t glyph, const Coords& coords, SharedOutline outline);
  std::size_t size() const;

 private:
  struct Key {
    std::uint32_t glyph = 0;
    Coords coords;
  };
  struct KeyHash {
    std::size_t operator()(const Key& k) const;
  };
  struct KeyEq {
    bool operator()(const Key& a, const Key& b) const;
  };

  mutable std::mutex mutex_;
  std::unordered_map<Key, SharedOutline, KeyHash, KeyEq> map_;
};

}  // namespace sketvane::text
