/*
 * Feeds small hand-built nodes to the mapping and compares compact JSON text, so key order and
 * number form count: 2 must come out as 2.0. Export settings are first checked whole and on their
 * own. The other rows run the full node end and read one key of the layer it wrote.
 */
#include "format/fig/map/fig_node_end.hpp"

#include <gtest/gtest.h>

#include <string>

#include "format/fig/map/fig_map_test_support.hpp"

namespace sketvane::format {
namespace {

using namespace testing;
namespace json = base::json;

// Adds all three fields every time, so rows about a missing field start from obj() instead.
FigValue setting(FigValue image, FigValue suffix, FigValue constraint) {
  return obj().add("imageType", std::move(image)).add("suffix", std::move(suffix)).add("constraint", std::move(constraint));
}

TEST(FigNodeEnd, ExportSettings) {
  struct Case {
    FigValue value;
    std::string want;
  };
  // The last two rows hold wrong kinds: the numbers given as suffix and constraint fall back to ""
  // and to SCALE with 1, and a setting that is itself a number gets all the defaults.
  const Case cases[] = {
      {setting(en("JPEG"), str("@2x"), obj().add("type", en("CONTENT_SCALE")).add("value", num(2))),
       R"({"constraint":{"type":"SCALE","value":2.0},"format":"JPEG","suffix":"@2x"})"},
      {obj().add("constraint", obj().add("type", en("CONTENT_WIDTH")).add("value", num(2400))),
       R"({"constraint":{"type":"WIDTH","value":2400.0},"format":"PNG","suffix":""})"},
      {obj().add("constraint", obj().add("type", en("CONTENT_HEIGHT"))),
       R"({"constraint":{"type":"HEIGHT","value":1.0},"format":"PNG","suffix":""})"},
      {setting(str(""), num(1), num(3)), R"({"constraint":{"type":"SCALE","value":1.0},"format":"","suffix":""})"},
      {num(4), R"({"constraint":{"type":"SCALE","value":1.0},"format":"PNG","suffix":""})"},
  };
  for (const Case& c : cases) EXPECT_EQ(json_text(map_fig_export_setting(c.value)), c.want);
}

// A fresh context and layer for each call keep the rows independent, and with one node in the
// stack a field can come only from that node.
json::Object end_of(const FigValue& node) {
  FigContext context;
  json::Object layer;
  const FigValue* stack[] = {&node};
  map_fig_node_end(context, layer, stack);
  return layer;
}

TEST(FigNodeEnd, ScrollingOverlaysAndSections) {
  struct Case {
    FigValue node;
    std::string_view key;
    std::string want;
  };
  // The "-" of an absent key cannot be mistaken for a value, since a JSON string is printed with
  // its quotes. In the color row only "a" is given, and the other channels come out as 0.
  const Case cases[] = {
      {obj().add("exportSettings", arr()), "exportSettings", "-"},
      {obj().add("exportSettings", arr({obj(), setting(en("SVG"), str("a"), obj())})), "exportSettings",
       R"([{"constraint":{"type":"SCALE","value":1.0},"format":"PNG","suffix":""},)"
       R"({"constraint":{"type":"SCALE","value":1.0},"format":"SVG","suffix":"a"}])"},
      {obj().add("scrollDirection", en("NONE")), "overflowDirection", "-"},
      {obj().add("scrollDirection", en("BOTH")), "overflowDirection", R"("HORIZONTAL_AND_VERTICAL_SCROLLING")"},
      {obj().add("scrollDirection", en("VERTICAL")), "overflowDirection", R"("VERTICAL_SCROLLING")"},
      {obj().add("scrollBehavior", en("FIXED_WHEN_CHILD_OF_SCROLLING_FRAME")), "scrollBehavior", R"("FIXED")"},
      {obj().add("scrollBehavior", str("sticky_scrolls")), "scrollBehavior", "-"},
      {obj().add("overlayBackgroundAppearance", obj()), "overlayBackground", R"({"color":null,"type":"NONE"})"},
      {obj().add("overlayBackgroundAppearance", obj().add("backgroundType", en("SOLID_COLOR"))
                                                    .add("backgroundColor", obj().add("a", num(0.5)))),
       "overlayBackground", R"({"color":{"a":0.5,"b":0.0,"g":0.0,"r":0.0},"type":"SOLID_COLOR"})"},
      {obj().add("overlayPositionType", en("CENTER")), "overlayPositionType", R"("CENTER")"},
      {obj().add("sectionContentsHidden", yes()), "sectionContentsHidden", "true"},
      {obj().add("sectionContentsHidden", num(1)), "sectionContentsHidden", "-"},
  };
  for (const Case& c : cases) EXPECT_EQ(key_text(end_of(c.node), c.key), c.want) << c.key;
  // A node without fields must leave the layer empty, which also holds the interactions and bound
  // variables to writing nothing for it.
  EXPECT_TRUE(end_of(obj()).empty());
}

}  // namespace
}  // namespace sketvane::format
