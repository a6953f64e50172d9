#pragma once

// The plain page the pointer benchmarks press, hover and drag on: its
// layers in rows on a fixed grid, so that a point's neighbours are the same
// whatever the page's size.

#include <cstdint>

#include "doc/tree/document.hpp"
#include "doc/tree/tree.hpp"

namespace sketvane::bench {

// `layers` layers of 20 × 20 on a 30-unit grid, 100 to a row, with nothing
// left marked as changed.
inline doc::Document grid_of(std::int64_t layers, doc::NodeType type = doc::NodeType::Rectangle) {
  doc::Document d("Bench");
  for (std::int64_t i = 0; i < layers; ++i) {
    const double x = static_cast<double>(i % 100) * 30, y = static_cast<double>(i / 100) * 30;
    (void)doc::insert_new_node(d, 1, doc::NodeKind::of_type(type), "Layer", x, y, 20, 20);
  }
  d.take_changed();
  return d;
}

}  // namespace sketvane::bench
