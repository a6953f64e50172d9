/*
 * Checks the two ordering rules for layer properties: the rank order in which "node.set" applies
 * keys, and which override paths count as touching a property group. The first test rebuilds the
 * application order from a real JSON object and `node_prop_order`, then compares whole key lists.
 * The second runs `overrides_touch_group` on pairs of path sets. Both are table driven, so a new
 * rule needs a row and no new code.
 */
#include "engine/json/prop_order_p.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/json/value.hpp"
#include "engine/support/support.hpp"

namespace sketvane::engine {
namespace {

using Set = std::set<std::string, std::less<>>;

// The keys of a property object as "node.set" applies them: the object's
// own (byte) order, then a stable sort by rank.
std::vector<std::string> application_order(std::initializer_list<std::string_view> keys) {
  // Going through the object matters: it fixes the order of keys with equal rank, so the order in
  // a test row has no influence. The value 1 is a filler, as only keys are read.
  base::json::Object props;
  for (std::string_view k : keys) props.insert(k, base::json::Value(1));
  std::vector<std::string> out;
  for (const auto& m : props) out.push_back(m.key.str());
  // A plain sort could swap keys of equal rank. "height" and "w" share one, and stay in byte
  // order.
  std::stable_sort(out.begin(), out.end(),
                   [](const auto& a, const auto& b) { return node_prop_order(a, b); });
  return out;
}

TEST(PropOrder, NodeSetAppliesSizesFirstRotationThenPositionLast) {
  struct Row {
    std::initializer_list<std::string_view> keys;
    std::vector<std::string> applied;
  };
  const Row rows[] = {
      {{"x", "width", "name", "rotation", "h"}, {"h", "width", "name", "rotation", "x"}},
      {{"y", "x"}, {"x", "y"}},
      {{"w", "height"}, {"height", "w"}},
      // Only whole lower-case keys rank: these are ordinary keys.
      {{"X", "Width", "widthx", "rotation"}, {"Width", "X", "widthx", "rotation"}},
  };
  for (const Row& row : rows) EXPECT_EQ(application_order(row.keys), row.applied);
  // False both ways means equal rank: "x" comes before "y" only through the object's own order.
  EXPECT_FALSE(node_prop_order("x", "y"));
  EXPECT_FALSE(node_prop_order("y", "x"));
}

TEST(PropOrder, OverrideGroups) {
  struct Row {
    // A match in either set is enough, as the "strokes/2/opacity" row shows with an empty `first`.
    Set first;
    Set second;
    std::string_view group;
    bool touched;
  };
  const Row rows[] = {
      {{}, {}, "fills", false},
      {{"fills/0/color"}, {}, "fills", true},
      {{"fills/0"}, {}, "fills", true},
      {{"fill"}, {}, "fills", true},
      {{}, {"strokes/2/opacity"}, "strokes", true},
      {{"effects/0/radius"}, {}, "effects", true},
      {{"stroke"}, {}, "strokes", true},
      {{"strokeWeight"}, {}, "strokes", true},
      // A layout-grid path matches no group, not even "grids".
      {{"layoutGrids/0/size"}, {}, "grids", false},
      {{"layoutGrids"}, {}, "grids", true},
      {{"componentProperties/Label"}, {}, "componentProperties", false},
      {{"componentProperties/visible"}, {}, "visible", false},
      {{"componentProperties/"}, {}, "other", false},
      {{"locked", "rotation"}, {}, "other", false},
      {{"width"}, {"visible"}, "visible", true},
      {{"Fills"}, {}, "fills", false},
      {{"fontSize"}, {}, "textStyle", true},
      {{"name"}, {}, "Name", false},
  };
  for (const Row& row : rows) {
    // The empty check is needed because `begin()` of an empty set must not be dereferenced.
    SCOPED_TRACE(std::string(row.group) + " in " + (row.first.empty() ? "" : *row.first.begin()));
    EXPECT_EQ(overrides_touch_group(row.first, row.second, row.group), row.touched);
  }
}

}  // namespace
}  // namespace sketvane::engine
