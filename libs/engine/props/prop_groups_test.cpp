#include <gtest/gtest.h>

#include <string_view>

#include "engine/core/command_table_test_support.hpp"
#include "engine/props/auto_layout_props_p.hpp"
#include "engine/props/prop_groups_test_fixture.hpp"

namespace sketvane::engine {
namespace {

void run_cases(std::string_view file) {
  const auto cases = testing::load_command_cases(file);
  ASSERT_FALSE(cases.empty());
  for (const auto& c : cases) testing::run_command_case(c, testing::prop_groups_engine());
}

TEST(NodeSetLayout, Table) { run_cases("engine/node_set_layout.cases"); }
TEST(NodeSetPaints, Table) { run_cases("engine/node_set_paints.cases"); }
TEST(NodeSetKinds, Table) { run_cases("engine/node_set_kinds.cases"); }

TEST(NodeSetLayout, DefaultRecordKeepsItsOwnDefaultsApart) {
  // The record a single field creates differs from a whole record read
  // without fields: no gap and no padding, but the same cross gap.
  const doc::AutoLayout made = props::default_auto_layout();
  EXPECT_EQ(made.gap, 0);
  EXPECT_EQ(made.padding, (std::array<double, 4>{0, 0, 0, 0}));
  EXPECT_EQ(made.cross_gap, 10);
  EXPECT_TRUE(made.strokes_included);
  doc::Node n = doc::Node::make(1, doc::NodeKind::of_type(doc::NodeType::Rectangle), "R", 1, 1);
  props::auto_layout_mut(n).gap = 3;
  props::auto_layout_mut(n).wrap = true;  // the second call keeps the record
  ASSERT_TRUE(n.layout.has_value());
  EXPECT_EQ(n.layout->gap, 3);
  EXPECT_TRUE(n.layout->wrap);
}

// A text style reaches the characters of a text layer; unlinking keeps the
// values and detaches them.
TEST(NodeSetPaints, TextStyleOnTextLayer) {
  Engine engine = testing::prop_groups_engine();
  auto run = [&](std::string_view props) {
    auto args = testing::table_detail::parse_json(R"({"ids": [19], "props": )" + std::string(props) + "}");
    ASSERT_TRUE(args.has_value());
    auto r = execute_command(engine, "node.set", *args);
    ASSERT_TRUE(r.has_value()) << r.error().to_string();
  };
  auto text = [&] { return engine.active_tab()->document->node(19)->as<doc::NodeKind::Text>(); };
  run(R"({"textStyle": "Body"})");
  EXPECT_EQ(text()->style.font_size, 20);
  EXPECT_EQ(text()->style.style_id, "S:3");
  run(R"({"textStyle": false})");
  EXPECT_EQ(text()->style.font_size, 20);
  EXPECT_EQ(text()->style.style_id, std::nullopt);
}

}  // namespace
}  // namespace sketvane::engine
