#include <gtest/gtest.h>

#include <string_view>

#include "base/json/value.hpp"
#include "engine/cmd/layer_tree_p.hpp"
#include "engine/cmd/structure_test_fixture.hpp"
#include "engine/core/command_table_test_support.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/engine.hpp"

namespace sketvane::engine {
namespace {

using base::json::Array;
using base::json::Object;
using base::json::Value;

TEST(Duplicate, Table) {
  const auto cases = testing::load_command_cases("engine/duplicate.cases");
  ASSERT_GT(cases.size(), 12u);
  for (const auto& c : cases) testing::run_command_case(c, testing::structure_engine());
}

TEST(Duplicate, RenumbersNames) {
  const std::pair<std::string_view, std::string_view> kNames[] = {
      {"Rectangle", "Rectangle 2"},
      {"Frame 3", "Frame 4"},
      {"Frame 007", "Frame 8"},
      {"Card +1", "Card 2"},
      {"Layer -1", "Layer -1 2"},
      {"Step 2 of 5x", "Step 2 of 5x 2"},
      {"Ends ", "Ends  2"},
      {"Sign +", "Sign + 2"},
      {"", " 2"},
      {"Big 18446744073709551614", "Big 18446744073709551615"},
      {"Huge 18446744073709551615", "Huge 18446744073709551615 2"},
      {"Over 99999999999999999999", "Over 99999999999999999999 2"},
  };
  for (const auto& [name, want] : kNames) EXPECT_EQ(layer_tree_cmd::renumbered_name(name), want) << name;
}

TEST(Duplicate, RenumbersCopiesWhenThePreferenceIsOn) {
  Engine e = testing::structure_engine();
  e.prefs.rename_duplicates = true;
  auto r = execute_command(e, "edit.duplicate", Value(Object{{"ids", Value(Array{Value(NodeId{2})})}}));
  ASSERT_TRUE(r.has_value());
  const doc::Document& d = *e.active_tab()->document;
  EXPECT_EQ(d.node(13)->name, "Card 2");
  // Only the copied layer is renumbered; what it holds keeps its names.
  EXPECT_EQ(d.node(14)->name, "Title");
}

}  // namespace
}  // namespace sketvane::engine
