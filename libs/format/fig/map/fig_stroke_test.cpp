/*
 * Feeds small hand-built nodes through the stroke and corner mapping and compares the JSON text of
 * one output key per case with the expected text. The helper mapped runs the whole mapper on a
 * stack of one node, and each table then picks out its key; the width point conversion is also
 * called directly. An expected "-" means that the key is not written, or that no width point comes
 * back. The cases share no state, so a row can be added or moved without touching the others.
 */
#include "format/fig/map/fig_stroke.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "format/fig/map/fig_map_test_support.hpp"

namespace sketvane::format {
namespace {

using namespace testing;
namespace json = base::json;

// Starts from an empty layer, so a key that a case finds was written by this one call. Pass a type
// where the result depends on it, as for clipsContent.
json::Object mapped(const FigValue& node, std::string_view type = "RECTANGLE") {
  json::Object layer;
  const FigValue* stack[] = {&node};
  map_fig_stroke_and_corners(layer, stack, type);
  return layer;
}

// One pluginData entry. The value is a FigValue rather than a string, so a case can put a number
// where JSON text is expected.
FigValue plugin(std::string id, std::string key, FigValue value) {
  return obj().add("pluginID", str(std::move(id))).add("key", str(std::move(key))).add("value", std::move(value));
}

TEST(FigStroke, SettingsOneKeyEach) {
  struct Case {
    FigValue node;
    std::string_view key;
    std::string want;
  };
  const double inf = std::numeric_limits<double>::infinity();
  // The miter rows follow 2·asin(1 / limit): 4 gives 2·asin(0.25), about 28.955 degrees, while 1
  // and infinity write no key. The number 1 does not count as a set flag for independent side
  // weights. Once a flag is set, a missing side or corner reads as 0, and so does an infinite
  // radius. The bottom left radius is the fourth in the list.
  const Case cases[] = {
      {obj().add("strokeAlign", en("OFFSET")), "strokeAlign", "-"},
      {obj().add("strokeAlign", en("INSIDE")), "strokeAlign", R"("INSIDE")"},
      {obj().add("strokeCap", en("ARROW_LINES")), "strokeCap", R"("LINE_ARROW")"},
      {obj().add("strokeCap", en("ARROW_EQUILATERAL")), "strokeCap", R"("TRIANGLE_ARROW")"},
      {obj().add("strokeCap", en("ROUND")), "strokeCap", R"("ROUND")"},
      {obj().add("strokeJoin", en("BEVEL")).add("strokeWeight", num(2)), "strokeJoin", R"("BEVEL")"},
      {obj().add("dashPattern", arr({num(4), str("x"), num(2)})), "strokeDashes", "[4.0,2.0]"},
      {obj().add("dashPattern", arr()), "strokeDashes", "-"},
      {obj().add("miterLimit", num(4)), "strokeMiterAngle", "28.95502437185985"},
      {obj().add("miterLimit", num(10)), "strokeMiterAngle", "11.478340954533573"},
      {obj().add("miterLimit", num(1)), "strokeMiterAngle", "-"},
      {obj().add("miterLimit", num(inf)), "strokeMiterAngle", "-"},
      {obj().add("borderStrokeWeightsIndependent", yes()).add("borderTopWeight", num(3)), "individualStrokeWeights",
       R"({"bottom":0.0,"left":0.0,"right":0.0,"top":3.0})"},
      {obj().add("borderStrokeWeightsIndependent", num(1)).add("borderTopWeight", num(3)), "individualStrokeWeights", "-"},
      {obj().add("borderStrokeWeightsIndependent", yes(false)), "individualStrokeWeights", "-"},
      {obj().add("rectangleCornerRadiiIndependent", yes()), "rectangleCornerRadii", "[0.0,0.0,0.0,0.0]"},
      {obj().add("rectangleCornerRadiiIndependent", yes()).add("rectangleBottomLeftCornerRadius", num(5))
           .add("rectangleTopRightCornerRadius", num(inf)),
       "rectangleCornerRadii", "[0.0,0.0,0.0,5.0]"},
      {obj().add("cornerRadius", num(6)).add("cornerSmoothing", num(0.5)), "cornerSmoothing", "0.5"},
      {obj(), "constraints", R"({"horizontal":"LEFT","vertical":"TOP"})"},
      {obj().add("horizontalConstraint", en("FIXED_MAX")).add("verticalConstraint", en("MAX")), "constraints",
       R"({"horizontal":"RIGHT","vertical":"BOTTOM"})"},
      {obj().add("horizontalConstraint", en("STRETCH")).add("verticalConstraint", en("STRETCH")), "constraints",
       R"({"horizontal":"LEFT_RIGHT","vertical":"TOP_BOTTOM"})"},
      {obj().add("horizontalConstraint", en("CENTER")).add("verticalConstraint", en("SCALE")), "constraints",
       R"({"horizontal":"CENTER","vertical":"SCALE"})"},
      {obj().add("horizontalConstraint", en("MIN")).add("verticalConstraint", num(2)), "constraints",
       R"({"horizontal":"LEFT","vertical":"TOP"})"},
  };
  for (const Case& c : cases) EXPECT_EQ(key_text(mapped(c.node), c.key), c.want) << c.key << " " << c.want;
}

TEST(FigStroke, WidthProfilePoints) {
  const auto point = [](FigValue a, FigValue d, FigValue p) {
    return obj().add("ascent", std::move(a)).add("descent", std::move(d)).add("position", std::move(p));
  };
  struct Case {
    FigValue point;
    std::string want;
  };
  // Width is ascent plus descent, and offset is their difference over the width: 3 and 1 give 4
  // and (1 - 3) / 4 = -0.5. A negative sum gives width 0 and offset 0, with no division by zero. A
  // boolean reads as a number here, so 4 and true give 5 and -0.6, but the text "1" does not.
  const Case cases[] = {
      {point(num(2), num(2), num(0.5)), "[0.5,4.0,0.0]"},
      {point(num(3), num(1), num(0.25)), "[0.25,4.0,-0.5]"},
      {point(num(-1), num(0), num(0)), "[0.0,0.0,0.0]"},
      {point(FigValue::integer(4), yes(), FigValue::unsigned_integer(1)), "[1.0,5.0,-0.6]"},
      {obj().add("ascent", num(1)).add("position", num(0)), "-"},
      {point(num(1), str("1"), num(0)), "-"},
      {num(1), "-"},
  };
  for (const Case& c : cases) {
    auto got = width_point_from_fields(c.point);
    EXPECT_EQ(got ? json_text(*got) : "-", c.want);
  }
  // A list without one usable point writes no key at all, not an empty list.
  EXPECT_EQ(key_text(mapped(obj().add("variableWidthPoints", arr({obj(), num(1)}))), "strokeWidthProfile"), "-");
  // An unusable point is dropped and the rest of the list is kept.
  EXPECT_EQ(key_text(mapped(obj().add("variableWidthPoints", arr({obj(), point(num(1), num(1), num(0))}))),
                     "strokeWidthProfile"),
            "[[0.0,2.0,0.0]]");
}

TEST(FigStroke, TheKeptStrokeOfOurOwnPlugin) {
  // Well-formed JSON, but nested 200 arrays deep; the case that uses it expects no key.
  std::string deep(200, '[');
  deep += std::string(200, ']');
  struct Case {
    FigArray data;
    std::string want;
  };
  const Case cases[] = {
      {{plugin("sketvane", "fill", str("[1]")), plugin("sketvane", "stroke", str(R"({"a":2})"))}, R"({"a":2})"},
      {{plugin("other", "stroke", str("[1]"))}, "-"},
      // The first of ours decides, even when its value is not a text.
      {{plugin("sketvane", "stroke", num(1)), plugin("sketvane", "stroke", str("[1]"))}, "-"},
      {{plugin("sketvane", "stroke", str("{not json"))}, "-"},
      {{plugin("sketvane", "stroke", str(deep))}, "-"},
      {{num(1), plugin("sketvane", "stroke", str("[true]"))}, "[true]"},
      {{}, "-"},
  };
  for (const Case& c : cases) EXPECT_EQ(key_text(mapped(obj().add("pluginData", arr(c.data))), "outlinedStroke"), c.want);
}

TEST(FigStroke, ClippingOfFrameLikeLayers) {
  struct Case {
    std::string_view type;
    FigValue node;
    std::string want;
  };
  // Clipping is the default, and only a boolean true turns it off: the number 1 and false both
  // leave it on. GROUP gets no key, whatever the default is for frames.
  const Case cases[] = {
      {"GROUP", obj(), "-"},
      {"FRAME", obj(), "true"},
      {"FRAME", obj().add("frameMaskDisabled", yes()), "false"},
      {"COMPONENT_SET", obj().add("frameMaskDisabled", num(1)), "true"},
      {"SECTION", obj().add("frameMaskDisabled", yes(false)), "true"},
  };
  for (const Case& c : cases) EXPECT_EQ(key_text(mapped(c.node, c.type), "clipsContent"), c.want) << c.type;
  // With no node on the stack at all, a frame-like type still gets its default.
  json::Object empty;
  map_fig_stroke_and_corners(empty, FigStack(), "INSTANCE");
  EXPECT_EQ(key_text(empty, "clipsContent"), "true");
}

}  // namespace
}  // namespace sketvane::format
