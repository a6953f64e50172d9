#pragma once

// Small documents for the file subcommands' tests.
//
// "Design" (pages in this order):
//   Page "Home" (1):
//     2  frame "Phone"       375 x 812
//       3  frame "Nested"    (not listed: not at the top)
//     4  group "Cluster"     holding 5 rectangle "Dot"
//     6  section "Zone"
//     7  rectangle "Sign in" 20 x 10
//   Page "home" (8): 9 component "Button", 10 instance "Button copy"
//   Page "Settings" (11): 12 rectangle "Sign in", 13 rectangle "7",
//     14 component set "Set"

#include <gtest/gtest.h>

#include "doc/tree/tree.hpp"

namespace sketvane::cli::testing {

inline doc::Document design_document() {
  using doc::NodeKind;
  using doc::NodeType;
  doc::Document d("Design");
  d.get_node_mut(1)->name = "Home";
  auto add = [&](doc::NodeId parent, NodeType type, std::string_view name, double w, double h) {
    auto id = doc::insert_new_node(d, parent, NodeKind::of_type(type), name, 0, 0, w, h);
    EXPECT_TRUE(id.has_value());
    return id.value_or(0);
  };
  add(1, NodeType::Frame, "Phone", 375, 812);
  add(2, NodeType::Frame, "Nested", 10, 10);
  add(1, NodeType::Group, "Cluster", 10, 10);
  add(4, NodeType::Rectangle, "Dot", 10, 10);
  add(1, NodeType::Section, "Zone", 50, 50);
  add(1, NodeType::Rectangle, "Sign in", 20, 10);
  const doc::NodeId home = doc::add_page(d, "home").value_or(0);
  add(home, NodeType::Component, "Button", 80, 32.5);
  doc::NodeKind::Instance instance;
  instance.component = 9;
  EXPECT_TRUE(doc::insert_new_node(d, home, NodeKind{instance}, "Button copy", 0, 0, 80, 32.5).has_value());
  const doc::NodeId settings = doc::add_page(d, "Settings").value_or(0);
  add(settings, NodeType::Rectangle, "Sign in", 5, 5);
  add(settings, NodeType::Rectangle, "7", 5, 5);
  add(settings, NodeType::ComponentSet, "Set", 5, 5);
  d.changed.clear();
  return d;
}

}  // namespace sketvane::cli::testing
