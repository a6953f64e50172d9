#include <gtest/gtest.h>

#include "engine/cmd/structure_test_fixture.hpp"
#include "engine/command_table_test_support.hpp"
#include "engine/dispatch.hpp"
#include "engine/engine.hpp"

namespace sketvane::engine {
namespace {

TEST(TransformCommands, Table) {
  const auto cases = testing::load_command_cases("engine/transform.cases");
  ASSERT_GT(cases.size(), 12u);
  for (const auto& c : cases) testing::run_command_case(c, testing::structure_engine());
}

}  // namespace
}  // namespace sketvane::engine

namespace sketvane::engine {
namespace {

using base::json::Array;
using base::json::Object;
using base::json::Value;

// Turning selected points belongs to vector editing, which can't do it yet:
// without ids the command says so instead of turning whole layers; with ids
// it turns the layers.
TEST(TransformCommands, PointFlipsInVectorEditModeAreRefusedUntilVectorEditingHasThem) {
  Engine e = testing::structure_engine();
  e.active_tab()->edit.vector_edit = VectorEditState{.node = 7, .selection = {VectorPart{.layer = 7}}};
  auto points = execute_command(e, "object.flipH", Value(Object{}));
  ASSERT_FALSE(points.has_value());
  EXPECT_EQ(points.error().to_string(),
            "command `object.flipH` is not available right now: flipping and turning selected points isn't "
            "available yet");
  auto layers = execute_command(e, "object.rotateLeft", Value(Object{{"ids", Value(Array{Value(NodeId{9})})}}));
  ASSERT_TRUE(layers.has_value());
  EXPECT_EQ(e.active_tab()->document->node(9)->transform.e, 5025);
}

}  // namespace
}  // namespace sketvane::engine
