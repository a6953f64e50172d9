/*
 * Runs the layer tree commands against a table of cases loaded from a file, then checks by hand
 * how two commands answer an engine that has no document.
 */
#include <gtest/gtest.h>

#include "base/json/value.hpp"
#include "engine/cmd/structure_test_fixture.hpp"
#include "engine/core/command_table_test_support.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/engine.hpp"

namespace sketvane::engine {
namespace {

using base::json::Object;
using base::json::Value;

TEST(LayerTreeCommands, Table) {
  const auto cases = testing::load_command_cases("engine/layer_tree.cases");
  // A floor on the count, so that a case file which loads empty or cut short fails here instead of
  // passing with nothing run.
  ASSERT_GT(cases.size(), 25u);
  for (const auto& c : cases) testing::run_command_case(c, testing::structure_engine());
}

TEST(LayerTreeCommands, CollapseAllAsksTheLayersPanelWithoutADocument) {
  Engine e;
  auto r = execute_command(e, "layers.collapseAll", Value());
  ASSERT_TRUE(r.has_value());
  ASSERT_EQ(e.ui_requests.size(), 1u);
  EXPECT_EQ(e.ui_requests[0].name, "layers.collapseAll");
  EXPECT_EQ(e.ui_requests[0].arguments, Value(Object{}));
  auto reorder = execute_command(e, "node.reorder", Value(Object{{"id", 2}, {"index", 0}}));
  ASSERT_FALSE(reorder.has_value());
  EXPECT_EQ(reorder.error().to_string(), "no open document");
}

}  // namespace
}  // namespace sketvane::engine
