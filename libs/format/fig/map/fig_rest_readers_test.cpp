/*
 * Checks the REST readers against small hand-built .fig values, mostly by comparing the complete
 * JSON text, so an unexpected extra key fails as surely as a missing one. The builders at the top
 * keep the nested inputs short, and each test then covers one group of readers, including
 * ill-typed and missing fields. The tests share no state and can run in any order.
 */
#include "format/fig/map/fig_rest_readers.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "base/json/writer.hpp"

namespace sketvane::format {
namespace {

namespace json = base::json;

FigValue obj() { return FigValue::object(); }
// Stores a 32-bit float, so expected values should be exactly representable, as 0.25 is; 0.1 would
// come back widened with extra digits.
FigValue num(double v) { return FigValue::raw_float(static_cast<float>(v)); }
FigValue en(std::string_view s) { return FigValue::enumeration(s); }
// The marker is not valid JSON, so an empty optional cannot be confused with any written value.
std::string text_of(const std::optional<json::Value>& v) { return v ? json::to_string(*v) : "(none)"; }

// The session is fixed at 1, so alias_to(7) is expected as the id "1:7".
FigValue alias_to(std::uint64_t local) {
  return obj()
      .add("dataType", en("ALIAS"))
      .add("value", obj().add("alias", obj().add("guid", obj().add("sessionID", FigValue::unsigned_integer(1))
                                                                 .add("localID", FigValue::unsigned_integer(local)))));
}

TEST(FigRestReaders, PaintsAsRest) {
  // Without a type the whole paint is refused, however usable its other fields are.
  EXPECT_EQ(text_of(fig_paint_as_rest(obj().add("opacity", num(1)))), "(none)");
  // An unknown type keeps the common fields. The boolean opacity is widened to 1.0, and the
  // expected text lists keys alphabetically, not in the order they were inserted.
  EXPECT_EQ(text_of(fig_paint_as_rest(obj().add("type", en("PATTERN")).add("opacity", FigValue::boolean(true))
                                          .add("visible", FigValue::boolean(false)).add("blendMode", en("MULTIPLY")))),
            R"({"blendMode":"MULTIPLY","opacity":1.0,"type":"PATTERN","visible":false})");
  // The NaN opacity must vanish without harming the rest, and the colour with only "r" is filled
  // up with 0, 0 and an alpha of 1.
  EXPECT_EQ(text_of(fig_paint_as_rest(obj().add("type", en("SOLID")).add("opacity", FigValue::raw_float(NAN))
                                          .add("color", obj().add("r", num(1))).add("colorVar", alias_to(7)))),
            R"({"boundVariables":{"color":{"id":"1:7","type":"VARIABLE_ALIAS"}},"color":{"a":1.0,"b":0.0,"g":0.0,"r":1.0},"type":"SOLID"})");
  // STRETCH alone is not enough for an "imageTransform"; the paint must have a readable transform
  // too.
  EXPECT_EQ(text_of(fig_paint_as_rest(obj().add("type", en("IMAGE")).add("image", obj().add("hash", FigValue::bytes({0x0A, 0xFF})))
                                          .add("imageScaleMode", en("STRETCH")))),
            R"({"imageRef":"0aff","scaleMode":"STRETCH","type":"IMAGE"})");
  EXPECT_EQ(text_of(fig_paint_as_rest(obj().add("type", en("IMAGE")))), R"({"imageRef":"","scaleMode":"FILL","type":"IMAGE"})");
  // The second stop has a text position and no colour, so it must come out as 0.0 and null. It
  // also lies beyond the single variable below and stays unbound.
  FigValue stops = FigValue::array({obj().add("color", obj().add("r", num(1))).add("position", num(0.25)),
                                    obj().add("position", FigValue::text("x"))});
  EXPECT_EQ(text_of(fig_paint_as_rest(obj().add("type", en("GRADIENT_LINEAR")).add("stops", stops)
                                          .add("stopsVar", FigValue::array({obj().add("colorVar", alias_to(3))})))),
            R"({"gradientHandlePositions":[{"x":0.0,"y":0.5},{"x":1.0,"y":0.5},{"x":0.0,"y":1.0}],)"
            R"("gradientStops":[{"boundVariables":{"color":{"id":"1:3","type":"VARIABLE_ALIAS"}},"color":{"a":1.0,"b":0.0,"g":0.0,"r":1.0},"position":0.25},)"
            R"({"color":null,"position":0.0}],"type":"GRADIENT_LINEAR"})");
  // A singular transform counts as none.
  FigValue flat = obj().add("m00", num(0)).add("m01", num(0)).add("m02", num(0)).add("m10", num(0)).add("m11", num(0)).add("m12", num(0));
  // With the identity in force the handles come out unchanged, and a radial gradient starts at x
  // 0.5 where the linear one above starts at 0.
  auto radial = fig_paint_as_rest(obj().add("type", en("GRADIENT_RADIAL")).add("transform", flat));
  ASSERT_TRUE(radial.has_value());
  EXPECT_EQ(json::to_string(*radial->find("gradientHandlePositions")),
            R"([{"x":0.5,"y":0.5},{"x":1.0,"y":0.5},{"x":0.5,"y":1.0}])");
}

TEST(FigRestReaders, EffectsAsRest) {
  // Two rules at once: the type is renamed, and a blur operation other than PROGRESSIVE writes no
  // "blurType".
  EXPECT_EQ(text_of(fig_effect_as_rest(obj().add("type", en("GRAIN")).add("blurOpType", en("NORMAL")))), R"({"type":"TEXTURE"})");
  EXPECT_EQ(text_of(fig_effect_as_rest(obj().add("type", en("FOREGROUND_BLUR")).add("blurOpType", en("PROGRESSIVE"))
                                           .add("radius", num(4)).add("radiusVar", alias_to(2)))),
            R"({"blurType":"PROGRESSIVE","boundVariables":{"radius":{"id":"1:2","type":"VARIABLE_ALIAS"}},"radius":4.0,"type":"LAYER_BLUR"})");
  // "showShadowBehindNode" goes through the boolean-only copy, and the offset is read as a vector.
  EXPECT_EQ(text_of(fig_effect_as_rest(obj().add("type", en("DROP_SHADOW")).add("offset", obj().add("x", num(1)).add("y", num(2)))
                                           .add("showShadowBehindNode", FigValue::boolean(true)))),
            R"({"offset":{"x":1.0,"y":2.0},"showShadowBehindNode":true,"type":"DROP_SHADOW"})");
  EXPECT_EQ(text_of(fig_effect_as_rest(obj())), "(none)");
}

TEST(FigRestReaders, ConstraintsScalesAndLiveRecords) {
  FigValue node = obj().add("verticalConstraint", en("FIXED_MAX")).add("horizontalConstraint", en("MIN"))
                      .add("size", obj().add("x", num(200)).add("y", num(10)));
  // A stack of one object, which is therefore the innermost for every lookup.
  const FigValue* stack[] = {&node};
  EXPECT_EQ(fig_constraint_name(stack, "verticalConstraint", "TOP", "BOTTOM", "TOP_BOTTOM"), "BOTTOM");
  EXPECT_EQ(fig_constraint_name(stack, "horizontalConstraint", "LEFT", "RIGHT", "LEFT_RIGHT"), "LEFT");
  EXPECT_EQ(constraint_from_fields(stack, "missing", "LEFT", "RIGHT", "LEFT_RIGHT"), "LEFT");
  EXPECT_EQ(fig_axis_scale(stack, obj().add("normalizedSize", obj().add("x", num(100))), "x"), 2.0);
  // A normalized size of 0 must give the neutral scale and not a division by zero.
  EXPECT_EQ(fig_axis_scale(stack, obj().add("normalizedSize", obj().add("x", num(0))), "x"), 1.0);
  EXPECT_EQ(vector_axis_scale(stack, obj(), "y"), 1.0);

  FigValue set = obj().add("type", en("VARIABLE_SET")).add("parentIndex", obj().add("position", FigValue::text("b")));
  FigValue deleted = obj().add("type", en("VARIABLE_SET")).add("isSoftDeleted", FigValue::boolean(true));
  // An integer 1 is not a boolean true, so this record must still count as live.
  FigValue numeric = obj().add("type", en("VARIABLE_SET")).add("isSoftDeleted", FigValue::integer(1));
  FigValue other = obj().add("type", en("VARIABLE"));
  // Iteration goes by id text, whatever the order written here, hence "1:10" is expected first.
  // One record is soft-deleted and one has another type, which leaves two.
  const FigNodeMap map{{"1:2", &set}, {"1:10", &numeric}, {"1:3", &deleted}, {"1:4", &other}};
  const auto live = fig_live_records(map, "VARIABLE_SET", "parentIndex");
  ASSERT_EQ(live.size(), 2u);
  EXPECT_EQ(live[0].id, "1:10");
  EXPECT_EQ(live[0].position, "");
  EXPECT_EQ(live[1].id, "1:2");
  EXPECT_EQ(live[1].position, "b");
  EXPECT_TRUE(fig_live_records(FigNodeMap{}, "VARIABLE", "sortPosition").empty());
  EXPECT_FALSE(fig_record_is_live(deleted, "VARIABLE_SET"));
  EXPECT_TRUE(fig_record_is_live(set, "VARIABLE_SET"));
}

TEST(FigRestReaders, ConnectorEnds) {
  const auto g = [](std::uint64_t l) {
    return obj().add("sessionID", FigValue::unsigned_integer(1)).add("localID", FigValue::unsigned_integer(l));
  };
  FigValue target = obj().add("parentIndex", obj().add("guid", g(1))).add("size", obj().add("x", num(100)).add("y", num(50)))
                        .add("transform", obj().add("m00", num(1)).add("m01", num(0)).add("m02", num(10))
                                               .add("m10", num(0)).add("m11", num(1)).add("m12", num(20)));
  const FigNodeMap nodes{{"1:5", &target}};
  // The start has both an endpoint and a position, to show that the endpoint wins; the end is free
  // and has a position only.
  FigValue connector = obj()
                           .add("connectorStart", obj().add("endpointNodeID", g(5)).add("position", obj().add("x", num(1)).add("y", num(1))))
                           .add("connectorEnd", obj().add("position", obj().add("x", num(3)).add("y", num(4))));
  const FigValue* stack[] = {&connector};
  // With no relative position the centre of the 100 by 50 target is taken, (50, 25), and its
  // translation by (10, 20) gives (60, 45).
  EXPECT_EQ(fig_connector_endpoint(stack, nodes, "1:1", "connectorStart"), (FigPoint{60, 45}));
  // Under another parent: nothing, even with a position.
  EXPECT_FALSE(fig_connector_endpoint(stack, nodes, "1:9", "connectorStart").has_value());
  // A free end never looks at the parent id, so passing none does not matter.
  EXPECT_EQ(connector_end_position(stack, nodes, std::nullopt, "connectorEnd"), (FigPoint{3, 4}));
}

}  // namespace
}  // namespace sketvane::format
