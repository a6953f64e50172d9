/*
 * Runs the layer flag cases from engine/layer_flags.cases, each on its own engine, and checks
 * separately that a rename without a name becomes a request to the interface.
 */
#include <gtest/gtest.h>

#include "engine/cmd/list_test_fixture.hpp"
#include "engine/core/command_table_test_support.hpp"
#include "engine/core/dispatch.hpp"

namespace sketvane::engine {
namespace {

TEST(LayerFlagsCommands, Table) {
  const auto cases = testing::load_command_cases("engine/layer_flags.cases");
  ASSERT_FALSE(cases.empty());
  for (const auto& c : cases) testing::run_command_case(c, testing::list_engine());
}

using base::json::Array;
using base::json::Object;
using base::json::Value;

TEST(LayerFlagsCommands, RenameWithoutANameAsksTheLayersPanel) {
  Engine e = testing::list_engine();
  // The selection is deliberately out of numerical order: the request below has to list 5 before
  // 3, as selected.
  e.active_tab()->selection = {5, 3};
  auto r = execute_command(e, "object.rename", Value(Object{}));
  ASSERT_TRUE(r.has_value()) << r.error().to_string();
  ASSERT_EQ(e.ui_requests.size(), 1u);
  EXPECT_EQ(e.ui_requests[0].name, "layers.rename");
  EXPECT_EQ(e.ui_requests[0].arguments, Value(Object{{"ids", Array{Value(5), Value(3)}}}));
  // Asking for a name is not an edit, so it must leave no undo step.
  EXPECT_TRUE(e.active_tab()->undo.empty());

  // With nothing to rename the panel is not asked.
  Engine idle = testing::list_engine();
  EXPECT_FALSE(execute_command(idle, "object.rename", Value(Object{})).has_value());
  EXPECT_TRUE(idle.ui_requests.empty());
}

}  // namespace
}  // namespace sketvane::engine
