/*
 * Checks the auto layout keys of frames and the placement keys of their children with small
 * hand-built nodes. Each case is run through a helper that wraps the node in a stack of one
 * object, calls the mapping function and returns the layer object it filled. Tables then compare a
 * single key as JSON text, so a case shows one odd value at a time. The grid test alone hands in
 * its own context, because it also looks at the warnings gathered there.
 */
#include "format/fig/map/fig_layout.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "format/fig/map/fig_map_test_support.hpp"

namespace sketvane::format {
namespace {

using namespace testing;
namespace json = base::json;

// Without a context from the caller, warnings and cached track orders go into a local one and
// vanish on return. The node must outlive the call, since the stack holds its address.
json::Object auto_layout(const FigValue& node, std::string_view type = "FRAME", FigContext* context = nullptr) {
  FigContext own;
  json::Object layer;
  const FigValue* stack[] = {&node};
  map_fig_auto_layout(context ? *context : own, layer, stack, type);
  return layer;
}

FigValue stack_mode(std::string_view mode) { return obj().add("stackMode", en(mode)); }

// A wanted text of "-" stands for a key that is not written. The cases cover the padding defaults,
// alignment fallbacks, the sizing prefix and the fields that are dropped when their kind is wrong.
TEST(FigAutoLayout, OddValuesAsOneTable) {
  struct Case {
    FigValue node;
    std::string_view key;
    std::string want;
  };
  // The wanted texts also fix the number type: paddings and gaps are written as doubles, such as
  // "8.0", while a track count is an unsigned integer and reads "0".
  const Case cases[] = {
      {stack_mode("HORIZONTAL").add("stackHorizontalPadding", num(8)), "paddingRight", "8.0"},
      {stack_mode("HORIZONTAL").add("stackHorizontalPadding", num(8)).add("stackPaddingRight", num(12)),
       "paddingRight", "12.0"},
      {stack_mode("VERTICAL").add("stackVerticalPadding", num(3)).add("stackPaddingBottom", str("x")), "paddingBottom",
       "3.0"},
      {stack_mode("VERTICAL").add("stackPrimaryAlignItems", en("SPACE_EVENLY")), "primaryAxisAlignItems",
       R"("SPACE_BETWEEN")"},
      {stack_mode("VERTICAL").add("stackPrimaryAlignItems", en("SPACE_AROUND")), "primaryAxisAlignItems",
       R"("SPACE_BETWEEN")"},
      {stack_mode("VERTICAL").add("stackPrimaryAlignItems", yes()).add("stackJustify", en("CENTER")),
       "primaryAxisAlignItems", R"("CENTER")"},
      {stack_mode("VERTICAL").add("stackPrimaryAlignItems", str("min")), "primaryAxisAlignItems", R"("MIN")"},
      {stack_mode("VERTICAL").add("stackCounterAlignItems", en("SPACE_BETWEEN")), "counterAxisAlignItems", R"("MIN")"},
      {stack_mode("VERTICAL").add("stackAlign", en("BASELINE")), "counterAxisAlignItems", R"("BASELINE")"},
      {stack_mode("VERTICAL").add("stackPrimarySizing", str("RESIZE_TO_FIT_WITH_IMPLICIT_SIZE")),
       "primaryAxisSizingMode", R"("AUTO")"},
      {stack_mode("VERTICAL").add("stackCounterSizing", str("RESIZE_TO_FI")), "counterAxisSizingMode", R"("FIXED")"},
      {stack_mode("VERTICAL").add("stackWrap", en("NO_WRAP")), "layoutWrap", "-"},
      {stack_mode("HORIZONTAL").add("stackWrap", en("WRAP")), "layoutWrap", R"("WRAP")"},
      {stack_mode("HORIZONTAL").add("stackCounterAlignContent", en("SPACE_BETWEEN")), "counterAxisAlignContent",
       R"("SPACE_BETWEEN")"},
      {stack_mode("HORIZONTAL").add("bordersTakeSpace", num(1)), "strokesIncludedInLayout", "-"},
      {stack_mode("HORIZONTAL").add("stackReverseZIndex", yes()), "itemReverseZIndex", "true"},
      {stack_mode("HORIZONTAL").add("stackSpacing", num(std::numeric_limits<double>::infinity())), "itemSpacing", "-"},
      {stack_mode("GRID"), "gridColumnCount", "0"},
      {stack_mode("HORIZONTAL").add("gridColumnGap", num(4)), "gridColumnGap", "-"},
      {stack_mode("GRID").add("gridColumnGap", num(4)), "gridColumnGap", "4.0"},
  };
  for (const Case& c : cases) EXPECT_EQ(key_text(auto_layout(c.node), c.key), c.want) << c.key << " " << c.want;

  // A bare vertical stack: the keys that are always written, and no others.
  EXPECT_EQ(json_text(auto_layout(stack_mode("VERTICAL"))),
            R"({"counterAxisAlignItems":"MIN","counterAxisSizingMode":"FIXED","layoutMode":"VERTICAL",)"
            R"("paddingBottom":0.0,"paddingLeft":0.0,"paddingRight":0.0,"paddingTop":0.0,)"
            R"("primaryAxisAlignItems":"MIN","primaryAxisSizingMode":"FIXED"})");
}

// Both conditions must hold: a frame-like type and a known mode given as text. A numeric
// "stackMode" gives no key even on a FRAME.
TEST(FigAutoLayout, OnlyFrameLikeLayersWithALayoutGetKeys) {
  struct Case {
    FigValue node;
    std::string_view type;
    bool keys;
  };
  const Case cases[] = {
      {stack_mode("NONE"), "FRAME", false},
      {obj(), "FRAME", false},
      {obj().add("stackMode", num(1)), "FRAME", false},
      // Keys never reach kinds that can't hold them.
      {stack_mode("HORIZONTAL"), "GROUP", false},
      {stack_mode("HORIZONTAL"), "RECTANGLE", false},
      {stack_mode("HORIZONTAL"), "COMPONENT", true},
      {stack_mode("GRID"), "INSTANCE", true},
  };
  for (const Case& c : cases) EXPECT_EQ(!auto_layout(c.node, c.type).empty(), c.keys) << c.type;
}

// Sets the minimum sizing only, so the absent maximum has to count as flexible for a FLEX track to
// raise no warning.
FigValue track(std::string_view min_type) {
  return obj().add("trackSize", obj().add("minSizing", obj().add("type", en(min_type))));
}

TEST(FigAutoLayout, GridCountsAndTheTrackWarning) {
  // Track i gets the id 5:i and the i-th letter as its position, so stored order and sorted order
  // agree; n has to stay within the 26 letters.
  const auto tracks = [](int n) {
    FigArray entries;
    for (int i = 0; i < n; ++i) entries.push_back(obj().add("id", id_of(5, i)).add("position", str(std::string(1, char('a' + i)))));
    return obj().add("entries", arr(entries));
  };
  FigContext context;
  // Neither the FLEX track, the empty object nor the plain number counts as a fixed track, so the
  // warnings must stay empty although the sizing list has three entries.
  json::Object flex = auto_layout(stack_mode("GRID").add("gridColumns", tracks(3)).add("gridRows", tracks(2))
                                      .add("gridColumnsSizing", obj().add("entries", arr({track("FLEX"), obj(), num(1)}))),
                                  "FRAME", &context);
  EXPECT_EQ(key_text(flex, "gridColumnCount"), "3");
  EXPECT_EQ(key_text(flex, "gridRowCount"), "2");
  EXPECT_TRUE(context.warnings.empty());
  // Three grids with fixed rows share the context and still leave one warning. They have no
  // "gridRows" list, which shows that the warning depends on the sizing list alone.
  for (int i = 0; i < 3; ++i)
    auto_layout(stack_mode("GRID").add("gridRowsSizing", obj().add("entries", arr({track("FIXED"), track("HUG")}))),
                "FRAME", &context);
  EXPECT_EQ(context.warnings, std::vector<std::string>{std::string(kFigGridTracksWarning)});
}

// With a null parent the layer is mapped as one without a parent; the array holding the null
// pointer is then never handed on.
json::Object child_layout(const FigValue& node, const FigValue* parent) {
  json::Object layer;
  FigContext context;
  const FigValue* stack[] = {&node};
  const FigValue* parent_stack[] = {parent};
  map_fig_child_layout(context, layer, stack, parent ? std::optional<FigStack>(parent_stack) : std::nullopt);
  return layer;
}

FigValue limits(FigValue x, FigValue y) { return obj().add("value", obj().add("x", std::move(x)).add("y", std::move(y))); }

// Covers the keys that need no parent first, then the grid keys, which appear only when the
// parent's mode is GRID.
TEST(FigChildLayout, OddValuesAsOneTable) {
  // Stored out of order on purpose: the positions a, b, c put the ids in the order 5:1, 5:7, 5:9,
  // so 5:9 has index 2 although it is stored first.
  FigValue columns = obj().add("entries", arr({obj().add("id", id_of(5, 9)).add("position", str("c")),
                                               obj().add("id", id_of(5, 1)).add("position", str("a")),
                                               obj().add("id", id_of(5, 7)).add("position", str("b"))}));
  // The cases keep pointers to these two parents, so both must be declared before the table and
  // outlive it.
  FigValue grid = stack_mode("GRID").add("gridColumns", columns);
  FigValue row = stack_mode("HORIZONTAL");
  struct Case {
    FigValue node;
    const FigValue* parent;
    std::string_view key;
    std::string want;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The size limits sit on both sides of the open range from 0 to 1e9. An unknown anchor such as
  // 6:6 loses its index but keeps its span, as the two are written independently.
  const Case cases[] = {
      {obj().add("minSize", limits(num(0), num(50))), nullptr, "minWidth", "-"},
      {obj().add("minSize", limits(num(0), num(50))), nullptr, "minHeight", "50.0"},
      {obj().add("maxSize", limits(FigValue::integer(1'000'000'000), num(1))), nullptr, "maxWidth", "-"},
      {obj().add("maxSize", limits(FigValue::integer(999'999'999), num(1))), nullptr, "maxWidth", "999999999.0"},
      {obj().add("maxSize", limits(num(-4), num(nan))), nullptr, "maxHeight", "-"},
      {obj().add("minSize", obj().add("other", num(3))), nullptr, "minWidth", "-"},
      {obj().add("minSize", obj().add("value", num(3))), nullptr, "minHeight", "-"},
      {obj().add("stackChildAlignSelf", en("CENTER")), nullptr, "layoutAlign", "-"},
      {obj().add("stackChildAlignSelf", en("STRETCH")), nullptr, "layoutAlign", R"("STRETCH")"},
      {obj().add("stackPositioning", en("AUTO")), nullptr, "layoutPositioning", "-"},
      {obj().add("stackPositioning", en("ABSOLUTE")), nullptr, "layoutPositioning", R"("ABSOLUTE")"},
      {obj().add("stackChildPrimaryGrow", num(0)), nullptr, "layoutGrow", "0.0"},
      // Grid anchors by track order: 5:9 is the third column by position.
      {obj().add("gridColumnAnchor", id_of(5, 9)), &grid, "gridColumnAnchorIndex", "2"},
      {obj().add("gridColumnAnchor", id_of(5, 1)), &grid, "gridColumnAnchorIndex", "0"},
      {obj().add("gridColumnAnchor", id_of(6, 6)).add("gridColumnSpan", FigValue::unsigned_integer(2)), &grid,
       "gridColumnAnchorIndex", "-"},
      {obj().add("gridColumnAnchor", id_of(6, 6)).add("gridColumnSpan", FigValue::unsigned_integer(2)), &grid,
       "gridColumnSpan", "2.0"},
      {obj().add("gridColumnSpan", FigValue::unsigned_integer(2)), &row, "gridColumnSpan", "-"},
      {obj().add("gridColumnSpan", FigValue::unsigned_integer(2)), nullptr, "gridColumnSpan", "-"},
      {stack_mode("GRID").add("gridRowSpan", FigValue::unsigned_integer(2)), &row, "gridRowSpan", "-"},
  };
  for (const Case& c : cases) EXPECT_EQ(key_text(child_layout(c.node, c.parent), c.key), c.want) << c.key << " " << c.want;
}

}  // namespace
}  // namespace sketvane::format
