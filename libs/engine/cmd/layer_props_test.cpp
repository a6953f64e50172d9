/*
 * Runs each case of engine/layer_props.cases on a new structure_engine(), so cases can't affect
 * one another, and fails if the table is empty.
 */
#include <gtest/gtest.h>

#include "engine/cmd/structure_test_fixture.hpp"
#include "engine/core/command_table_test_support.hpp"

namespace sketvane::engine {
namespace {

TEST(LayerPropsCommands, Table) {
  const auto cases = testing::load_command_cases("engine/layer_props.cases");
  ASSERT_FALSE(cases.empty());
  for (const auto& c : cases) testing::run_command_case(c, testing::structure_engine());
}

}  // namespace
}  // namespace sketvane::engine
