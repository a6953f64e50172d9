/*
 * Builds small in-memory documents and property values for the code writers' tests. New layers
 * come without paint, so expected code shows only what a test sets itself; the layer helpers
 * return references into the document, which stays their owner.
 */
#pragma once

// Small documents for the code writers' tests.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "doc/tree/document.hpp"
#include "doc/tree/tree.hpp"

namespace sketvane::engine::codegen_testing {

// A layer of the kind under the parent, with no fills or strokes.
inline doc::Node& add(doc::Document& d, NodeId parent, doc::NodeType type, std::string_view name, double x, double y,
                      double w, double h) {
  auto id = doc::insert_new_node(d, parent, doc::NodeKind::of_type(type), name, x, y, w, h);
  EXPECT_TRUE(id.has_value());
  doc::Node* n = d.get_node_mut(id.value_or(0));
  n->fills = {};
  n->strokes = {};
  return *n;
}

// The id must name a layer of the document, as the pointer is dereferenced without a check.
inline doc::Node& node(doc::Document& d, NodeId id) { return *d.get_node_mut(id); }

// Colour alpha and paint opacity stay separate, so a test can vary one while the other is 1.
inline doc::Paint solid(float r, float g, float b, float a = 1, float opacity = 1) {
  return doc::Paint{.kind = doc::SolidPaint{{r, g, b, a}}, .opacity = opacity};
}

inline doc::Variable variable(std::string id, std::string name) {
  doc::Variable v;
  v.id = std::move(id);
  v.name = std::move(name);
  return v;
}

inline doc::AutoLayout auto_layout(doc::LayoutMode mode, double gap, double padding) {
  doc::AutoLayout a;
  a.mode = mode;
  a.gap = gap;
  a.padding = {padding, padding, padding, padding};
  return a;
}

}  // namespace sketvane::engine::codegen_testing
