#pragma once

// The plain large document the benchmarks share: frames on the first page,
// each holding up to 99 rectangles.

#include <cstddef>
#include <vector>

#include "doc/tree/document.hpp"
#include "doc/tree/tree.hpp"

namespace sketvane::bench {

// Adds `layers` layers under page 1 (a frame, then 99 rectangles in it, and
// again) and returns the rectangles' ids in the order made.
inline std::vector<doc::NodeId> add_frames_of_rectangles(doc::Document& d, std::size_t layers) {
  std::vector<doc::NodeId> rects;
  rects.reserve(layers);
  doc::NodeId frame = 0;
  for (std::size_t i = 0; i < layers; ++i) {
    if (i % 100 == 0) {
      frame = *doc::insert_new_node(d, 1, doc::NodeKind::of_type(doc::NodeType::Frame), "Frame",
                                    static_cast<double>(i), 0, 100, 100);
      continue;
    }
    rects.push_back(*doc::insert_new_node(d, frame, doc::NodeKind::of_type(doc::NodeType::Rectangle), "Rect",
                                          static_cast<double>(i % 100), 0, 10, 10));
  }
  d.take_changed();
  return rects;
}

}  // namespace sketvane::bench
