#include <gtest/gtest.h>

#include "engine/cmd/list_test_fixture.hpp"
#include "engine/core/command_table_test_support.hpp"

namespace sketvane::engine {
namespace {

// One table for every command that edits single entries of a layer's
// lists: a list too short for the index leaves that layer alone and never
// fails the command.
TEST(ListItems, AnIndexPastALayersListPassesThatLayerOver) {
  const auto cases = testing::load_command_cases("engine/list_index_past_end.cases");
  ASSERT_FALSE(cases.empty());
  for (const auto& c : cases) testing::run_command_case(c, testing::list_engine());
}

}  // namespace
}  // namespace sketvane::engine
