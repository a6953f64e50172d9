#pragma once

// The view commands' tests: an answer as text, and a small document of
// frames on two pages.
//
// Page 1 (id 1), in reading order of its frames:
//   2  frame "A"       (0, 0) 100 × 100
//   3  rectangle "In"  inside A at (10, 10) 20 × 20
//   4  frame "B"       (300, 0) 100 × 50
//   5  frame "D"       (0, 400) 200 × 100
//   6  rectangle "Out" (-500, -500) 10 × 10, in no frame
// Page 2 (id 7): empty.
// The view: centre (50, 50), zoom 1, viewport 1200 × 800; nothing selected.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "base/json/writer.hpp"
#include "doc/tree/tree.hpp"
#include "engine/cmd/structure_test_fixture.hpp"
#include "engine/core/command_table_test_support.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/engine.hpp"

namespace sketvane::engine::testing {

// The command's result as compact JSON, or its error's text.
inline std::string answer(Engine& engine, std::string_view id, std::string_view args) {
  auto parsed = table_detail::parse_json(args);
  EXPECT_TRUE(parsed.has_value()) << args;
  auto r = execute_command(engine, id, parsed.value_or(base::json::Value()));
  return r ? base::json::to_string(*r) : r.error().to_string();
}

inline doc::Document frames_document() {
  using doc::NodeKind;
  using doc::NodeType;
  doc::Document d("Frames");
  auto add = [&](doc::NodeId parent, NodeType type, std::string_view name, double x, double y, double w, double h) {
    auto id = doc::insert_new_node(d, parent, NodeKind::of_type(type), name, x, y, w, h);
    EXPECT_TRUE(id.has_value());
    return id.value_or(0);
  };
  const doc::NodeId a = add(1, NodeType::Frame, "A", 0, 0, 100, 100);
  add(a, NodeType::Rectangle, "In", 10, 10, 20, 20);
  add(1, NodeType::Frame, "B", 300, 0, 100, 50);
  add(1, NodeType::Frame, "D", 0, 400, 200, 100);
  add(1, NodeType::Rectangle, "Out", -500, -500, 10, 10);
  EXPECT_EQ(doc::add_page(d, "Empty").value_or(0), 7u);
  d.changed.clear();
  return d;
}

inline Engine frames_engine() { return engine_with(frames_document()); }

}  // namespace sketvane::engine::testing
