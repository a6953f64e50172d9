#pragma once

// Small documents and views for the canvas tests.

#include <utility>

#include "doc/tree/tree.hpp"
#include "engine/core/engine.hpp"

namespace sketvane::ui::testing {

inline doc::NodeId add_layer(doc::Document& d, doc::NodeId parent, doc::NodeType type, double x, double y,
                             double w, double h) {
  return *doc::insert_new_node(d, parent, doc::NodeKind::of_type(type), doc::node_type_name(type), x, y, w,
                               h);
}

// A view of a canvas of w × h points centred on (cx, cy) at the zoom.
inline engine::ViewState view_of(double w, double h, double cx, double cy, double zoom = 1) {
  engine::ViewState v;
  v.view_width = w;
  v.view_height = h;
  v.center_x = cx;
  v.center_y = cy;
  v.zoom = zoom;
  return v;
}

// An engine with the document as its tab, shown through view_of(...).
inline engine::Engine engine_with_view(doc::Document d, double w, double h, double cx, double cy,
                                       double zoom = 1) {
  d.take_changed();
  engine::Engine e = engine::Engine::from_document(std::move(d));
  e.tabs[0].view = view_of(w, h, cx, cy, zoom);
  return e;
}

}  // namespace sketvane::ui::testing
