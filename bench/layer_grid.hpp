#pragma once

// The plain page the pointer benchmarks press, hover and drag on: its
// layers in rows on a fixed grid, so that a point's neighbours are the same
// whatever the page's size.

#include <cstdint>
#include <optional>

#include "doc/tree/document.hpp"
#include "doc/tree/tree.hpp"
#include "engine/core/engine.hpp"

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

// A fresh editor over `d` in `e`, at 100 %, as a file just opened shows it
// with nothing made ahead; the caller pauses the timing around it.
inline engine::Engine& open_afresh(std::optional<engine::Engine>& e, const doc::Document& d) {
  e.reset();
  e.emplace(engine::Engine::from_document(d));
  e->active_tab()->view.zoom = 1;
  return *e;
}

}  // namespace sketvane::bench
