#pragma once

// A small document for the structure and selection commands' tests, run
// through the product registry.
//
// Page 1 (id 1):
//   2  frame "Card"      (0, 0) 100 x 100
//     3  rectangle "Title"  (10, 10) 20 x 20
//     4  group "G"          (40, 40) 30 x 30, holding
//       5  rectangle "R1"   (0, 0) 10 x 10 in the group (page 40, 40)
//       6  rectangle "R2"   (20, 20) 10 x 10 in the group (page 60, 60)
//   7  rectangle "Loose"  (200, 0) 10 x 10
//   8  ellipse "Hidden"   (300, 0) 10 x 10, hidden
//   9  rectangle "R1"     (5000, 5000) 100 x 50, far out of view
//   10 section "Zone"     (400, 0) 50 x 50
// Page 2 (id 11):
//   12 rectangle "Other"  (0, 0) 10 x 10
// The next new id is 13. The view is centred on (50, 50) at zoom 1 and is
// 1200 x 800, so it shows x -550 .. 650 and y -350 .. 450 of page 1.

#include <gtest/gtest.h>

#include "doc/tree/tree.hpp"
#include "engine/core/engine.hpp"
#include "geom/transform.hpp"

namespace sketvane::engine::testing {

inline doc::Document structure_document() {
  using doc::NodeKind;
  using doc::NodeType;
  doc::Document d("Doc");
  auto add = [&](NodeId parent, NodeType type, std::string_view name, double x, double y, double w,
                 double h) {
    auto id = doc::insert_new_node(d, parent, NodeKind::of_type(type), name, x, y, w, h);
    EXPECT_TRUE(id.has_value());
    return id.value_or(0);
  };
  add(1, NodeType::Frame, "Card", 0, 0, 100, 100);
  add(2, NodeType::Rectangle, "Title", 10, 10, 20, 20);
  add(2, NodeType::Group, "G", 40, 40, 30, 30);
  add(4, NodeType::Rectangle, "R1", 0, 0, 10, 10);
  add(4, NodeType::Rectangle, "R2", 20, 20, 10, 10);
  add(1, NodeType::Rectangle, "Loose", 200, 0, 10, 10);
  const NodeId hidden = add(1, NodeType::Ellipse, "Hidden", 300, 0, 10, 10);
  d.get_node_mut(hidden)->visible = false;
  add(1, NodeType::Rectangle, "R1", 5000, 5000, 100, 50);
  add(1, NodeType::Section, "Zone", 400, 0, 50, 50);
  const NodeId page2 = doc::add_page(d, "Page 2").value_or(0);
  add(page2, NodeType::Rectangle, "Other", 0, 0, 10, 10);
  d.changed.clear();
  return d;
}

// The same document with frame 2 "Card" placed by another transform (a
// frame squashed flat, or scaled far up).
inline doc::Document structure_document_with_card(const geom::Transform& card) {
  doc::Document d = structure_document();
  d.get_node_mut(2)->transform = card;
  d.changed.clear();
  return d;
}

inline void set_test_view(OpenDoc& tab) {
  tab.view.center_x = 50;
  tab.view.center_y = 50;
  tab.view.zoom = 1;
  tab.view.view_width = 1200;
  tab.view.view_height = 800;
}

// An engine on the product registry with a document as its only tab.
inline Engine engine_with(doc::Document d) {
  Engine engine;
  add_tab(engine, open_document(std::move(d)));
  set_test_view(*engine.active_tab());
  return engine;
}

inline Engine structure_engine() { return engine_with(structure_document()); }

// The layer in the active tab's document; a failure and an empty layer
// when it is not there, so a test goes on to its other checks.
inline const doc::Node& node(const Engine& e, NodeId id) {
  const doc::Node* n = e.active_tab()->document->node(id);
  EXPECT_NE(n, nullptr) << id;
  static const doc::Node none;
  return n ? *n : none;
}

// Command arguments naming the layers: `extra` with "ids" added.
inline base::json::Value ids_args(std::vector<NodeId> ids, base::json::Object extra = {}) {
  base::json::Array a;
  for (NodeId id : ids) a.push_back(base::json::Value(id));
  extra.insert("ids", base::json::Value(std::move(a)));
  return base::json::Value(std::move(extra));
}

// The kind of an instance of the main component.
inline doc::NodeKind instance_of(doc::NodeId main) {
  doc::NodeKind::Instance instance;
  instance.component = main;
  return doc::NodeKind{std::move(instance)};
}

}  // namespace sketvane::engine::testing
