/*
 * Gives a test one in-memory document to build, lay out and read back. A test adds nodes through
 * the builders, adjusts them through the mutable accessors, calls run and then compares positions
 * and sizes. Node ids are the only handles passed around: the accessors look the record up again
 * at each call, so a test need not hold a reference across an edit.
 */
#pragma once

// Small document builders for the layout and resize tests.

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "doc/tree/document.hpp"
#include "doc/tree/tree.hpp"
#include "pathops/auto_layout.hpp"
#include "pathops/text_measure_fixed.hpp"

namespace sketvane::pathops::testing {

using doc::NodeId;
using doc::NodeType;

// Every character 10 wide, every line 20 tall, baseline at 16.
inline const TextMeasure& test_measure() {
  static const TextMeasure m = fixed_advance_measure(10, 20);
  return m;
}

struct LayoutDoc {
  doc::Document doc{"Layout"};
  NodeId page = 1;

  NodeId add(NodeType type, NodeId parent, double x, double y, double w, double h) {
    auto id = doc::insert_new_node(doc, parent, doc::NodeKind::of_type(type), "layer", x, y, w, h);
    EXPECT_TRUE(id.has_value());
    // A failed insertion is recorded as a test failure, not thrown, and yields id 0.
    return id.value_or(0);
  }

  // A frame with auto layout and no padding or gaps.
  NodeId frame(NodeId parent, doc::LayoutMode mode, double w, double h) {
    const NodeId id = add(NodeType::Frame, parent, 0, 0, w, h);
    doc::AutoLayout layout;
    layout.mode = mode;
    layout.gap = 0;
    layout.cross_gap = 0;
    layout.padding = {0, 0, 0, 0};
    edit(id).layout = layout;
    return id;
  }

  NodeId rect(NodeId parent, double w, double h) { return add(NodeType::Rectangle, parent, 0, 0, w, h); }

  NodeId text(NodeId parent, std::string_view characters, doc::TextAutoResize mode) {
    const NodeId id = add(NodeType::Text, parent, 0, 0, 1, 1);
    auto* t = edit(id).as<doc::NodeKind::Text>();
    t->characters = std::string(characters);
    t->auto_resize = mode;
    return id;
  }

  // These accessors dereference the lookup unchecked, so the id must exist; layout() also needs a
  // node that has auto layout.
  doc::Node& edit(NodeId id) { return *doc.get_node_mut(id); }
  doc::AutoLayout& layout(NodeId id) { return *edit(id).layout.mut(); }
  doc::ChildLayout& child(NodeId id) { return edit(id).child_layout.mut(); }
  const doc::Node& get(NodeId id) const { return *doc.node(id); }

  // The translation part of the transform: where the node's own origin lands, which for a rotated
  // node need not be a corner of its bounding box.
  double x(NodeId id) const { return get(id).transform.e; }
  double y(NodeId id) const { return get(id).transform.f; }
  double w(NodeId id) const { return get(id).width; }
  double h(NodeId id) const { return get(id).height; }

  void run(NodeId frame) {
    auto r = auto_layout_frame(frame);
    EXPECT_TRUE(r.has_value()) << (r ? "" : r.error().message);
  }

  // Hands back the raw result, for tests that expect an error; run() turns an error into a test
  // failure.
  [[nodiscard]] std::expected<void, LayoutError> auto_layout_frame(NodeId frame) { return auto_layout(doc, frame, test_measure()); }
};

}  // namespace sketvane::pathops::testing
