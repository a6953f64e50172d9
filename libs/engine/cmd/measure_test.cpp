#include <gtest/gtest.h>

#include "doc/tree/document_test_fixture.hpp"
#include "engine/core/command_table_test_support.hpp"
#include "engine/core/engine.hpp"

namespace sketvane::engine {
namespace {

using doc::NodeType;

// Page 1: frame 2 "Box" (0, 0) 200 × 200 holding A 3 at (10, 10), B 4 ten
// units right of it, C 5 diagonally away at (100, 100) and D 6 on the
// frame's left edge at (0, 50), all 20 × 20; frame 7 at (300, 0), 100 × 40,
// with auto layout (padding 10, gap 10) holding three 20 × 20 children
// 8, 9 and 10 in a row; rectangle 11 at (500, 0) on the page.
doc::Document measured_document() {
  doc::testing::TestDoc t;
  const NodeId box = t.add(NodeType::Frame, t.page, 0, 0, 200, 200, "Box");
  t.add(NodeType::Rectangle, box, 10, 10, 20, 20, "A");
  t.add(NodeType::Rectangle, box, 40, 10, 20, 20, "B");
  t.add(NodeType::Rectangle, box, 100, 100, 20, 20, "C");
  t.add(NodeType::Rectangle, box, 0, 50, 20, 20, "D");
  const NodeId row = t.add(NodeType::Frame, t.page, 300, 0, 100, 40, "Row");
  t.edit(row).layout = doc::AutoLayout{};
  for (double x : {10.0, 40.0, 70.0}) t.add(NodeType::Rectangle, row, x, 10, 20, 20, "Cell");
  t.add(NodeType::Rectangle, t.page, 500, 0, 10, 10, "Loose");
  return std::move(t.doc);
}

TEST(MeasureCommands, Table) {
  const auto cases = testing::load_command_cases("engine/measure.cases");
  ASSERT_FALSE(cases.empty());
  for (const auto& c : cases) testing::run_command_case(c, Engine::from_document(measured_document()));
}

TEST(MeasureCommands, WithoutDocument) {
  for (const char* id : {"measure.distances", "measure.padding"}) {
    testing::CommandCase c;
    c.where = id;
    c.id = id;
    c.args = testing::table_detail::parse_json(R"({"ids": [3], "to": 4})").value_or(base::json::Value());
    c.error = "no open document";
    testing::run_command_case(c, Engine());
  }
}

}  // namespace
}  // namespace sketvane::engine
