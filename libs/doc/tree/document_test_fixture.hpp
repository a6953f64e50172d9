#pragma once

// Small builders shared by the document model's tests.

#include <gtest/gtest.h>

#include <string_view>

#include "doc/tree/document.hpp"
#include "doc/tree/tree.hpp"

namespace sketvane::doc::testing {

// A new document and helpers that add layers to it, failing the test when
// an insertion is refused.
struct TestDoc {
  Document doc{"Test"};
  NodeId page = 1;

  NodeId add(NodeType type, NodeId parent, double x = 0, double y = 0, double w = 10, double h = 10,
             std::string_view name = "layer") {
    NodeKind kind = NodeKind::of_type(type);
    if (type == NodeType::Polygon || type == NodeType::Star) {
      std::visit([](auto& k) {
        if constexpr (requires { k.count; }) k.count = 5;
      }, kind.value);
    }
    auto id = insert_new_node(doc, parent, std::move(kind), name, x, y, w, h);
    EXPECT_TRUE(id.has_value()) << (id ? "" : id.error().fmt());
    return id.value_or(0);
  }

  Node& edit(NodeId id) {
    auto n = doc.node_mut(id);
    EXPECT_TRUE(n.has_value());
    return **n;
  }

  const Node& get(NodeId id) const { return *doc.node(id); }
};

}  // namespace sketvane::doc::testing
