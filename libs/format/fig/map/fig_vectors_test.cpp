#include "format/fig/map/fig_vectors.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "format/fig/map/fig_map_test_support.hpp"

namespace sketvane::format {
namespace {

using namespace testing;
namespace json = base::json;
using Bytes = std::vector<std::uint8_t>;

struct Vertex {
  float x, y;
  std::uint32_t style = 0;
};
struct Segment {
  std::uint32_t a, b;
};

// A network blob of straight segments (tangent x 1 at the start), regions
// as (word, one loop of all segments).
Bytes network(const std::vector<Vertex>& vertices, const std::vector<Segment>& segments,
              const std::vector<std::uint32_t>& region_words = {}) {
  Bytes out;
  put32(out, static_cast<std::uint32_t>(vertices.size()));
  put32(out, static_cast<std::uint32_t>(segments.size()));
  put32(out, static_cast<std::uint32_t>(region_words.size()));
  for (const Vertex& v : vertices) put32(out, v.style), putf(out, v.x), putf(out, v.y);
  for (const Segment& s : segments) put32(out, 0), put32(out, s.a), putf(out, 1), putf(out, 0), put32(out, s.b), putf(out, 0), putf(out, 2);
  for (std::uint32_t word : region_words) {
    put32(out, word), put32(out, 1), put32(out, static_cast<std::uint32_t>(segments.size()));
    for (std::uint32_t i = 0; i < segments.size(); ++i) put32(out, i);
  }
  return out;
}

struct Mapped {
  json::Object layer;
  std::vector<std::string> warnings;
};

Mapped map(std::string_view type, const FigValue& node, const std::vector<Bytes>& blobs, json::Object layer = {},
           std::uint64_t commands_read = 0) {
  FigContext context;
  context.path_commands = commands_read;
  for (const Bytes& b : blobs) context.blobs.emplace_back(b);
  layer.insert("type", json::Value(type));
  const FigValue* stack[] = {&node};
  map_vector_geometry(context, layer, stack);
  return {std::move(layer), std::move(context.warnings)};
}

FigValue path(FigValue blob, FigValue winding = obj()) {
  return obj().add("windingRule", std::move(winding)).add("commandsBlob", std::move(blob));
}

FigValue vector_data(std::uint32_t blob, FigArray overrides = {}) {
  return obj().add("vectorNetworkBlob", FigValue::unsigned_integer(blob)).add("styleOverrideTable", arr(std::move(overrides)));
}

TEST(FigVectorGeometry, OutlinePathsAndTheirBlobs) {
  const std::vector<Bytes> blobs{move_line(10), Bytes{0}, Bytes{}, Bytes{9}};
  struct Case {
    FigValue node;
    std::string fill;
    std::vector<std::string> warnings;
  };
  const Case cases[] = {
      {obj().add("fillGeometry", arr({path(FigValue::unsigned_integer(0), en("ODD"))})),
       R"([{"path":"M 0 0 L 10 0.5","windingRule":"EVENODD"}])", {}},
      {obj().add("fillGeometry", arr({path(FigValue::integer(-3), en("NONZERO")), path(yes(), num(1))})),
       R"([{"path":"M 0 0 L 10 0.5","windingRule":"NONZERO"},{"path":"Z","windingRule":"NONZERO"}])", {}},
      // 2.9 reads blob 2, which is empty: no entry and no warning.
      {obj().add("fillGeometry", arr({path(num(2.9))})), "-", {}},
      // A blob number equal to the count, a missing one, a text, not an object.
      {obj().add("fillGeometry", arr({path(FigValue::unsigned_integer(4)), obj(), path(str("0")), num(0)})), "-", {}},
      // A damaged blob loses its own element only.
      {obj().add("fillGeometry", arr({path(FigValue::unsigned_integer(3)), path(FigValue::unsigned_integer(1))})),
       R"([{"path":"Z","windingRule":"NONZERO"}])", {std::string(kFigDamagedGeometry)}},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    Mapped m = map("STAR", cases[i].node, blobs);
    EXPECT_EQ(key_text(m.layer, "fillGeometry"), cases[i].fill) << "case " << i;
    EXPECT_EQ(m.warnings, cases[i].warnings) << "case " << i;
  }
}

// The paths of one file give at most kFigPathCommandBudget commands in
// all, each read counted: the blob that would pass it is skipped with its
// own warning, a smaller one after it still fits, and a damaged blob
// counts nothing.
TEST(FigVectorGeometry, PathsPastTheFilesCommandBudgetAreSkipped) {
  const std::vector<Bytes> blobs{move_line(10), Bytes{0}, Bytes{9}};
  const FigValue node = obj().add("fillGeometry", arr({path(FigValue::unsigned_integer(2)), path(FigValue::unsigned_integer(0)),
                                                       path(FigValue::unsigned_integer(0)), path(FigValue::unsigned_integer(1))}));
  Mapped m = map("STAR", node, blobs, {}, kFigPathCommandBudget - 3);
  EXPECT_EQ(key_text(m.layer, "fillGeometry"),
            R"([{"path":"M 0 0 L 10 0.5","windingRule":"NONZERO"},{"path":"Z","windingRule":"NONZERO"}])");
  EXPECT_EQ(m.warnings, (std::vector<std::string>{std::string(kFigDamagedGeometry), std::string(kFigGeometryBudget)}));
  // Under the budget, the same blob read again is taken again.
  Mapped all = map("STAR", node, blobs);
  EXPECT_EQ(key_text(all.layer, "fillGeometry"),
            R"([{"path":"M 0 0 L 10 0.5","windingRule":"NONZERO"},{"path":"M 0 0 L 10 0.5","windingRule":"NONZERO"},)"
            R"({"path":"Z","windingRule":"NONZERO"}])");
  EXPECT_EQ(all.warnings, std::vector<std::string>{std::string(kFigDamagedGeometry)});
}

// One blob holds at most kFigBlobCommandLimit commands, however much of
// the file's budget is left: the blob of one more is damaged.
TEST(FigVectorGeometry, ABlobOfMoreCommandsThanOneBlobMayHoldIsSkipped) {
  const std::vector<Bytes> blobs{Bytes(kFigBlobCommandLimit, 0), Bytes(kFigBlobCommandLimit + 1, 0)};
  Mapped most = map("STAR", obj().add("fillGeometry", arr({path(FigValue::unsigned_integer(0))})), blobs);
  EXPECT_TRUE(most.warnings.empty());
  EXPECT_NE(key_text(most.layer, "fillGeometry"), "-");
  Mapped over = map("STAR", obj().add("fillGeometry", arr({path(FigValue::unsigned_integer(1))})), blobs);
  EXPECT_EQ(key_text(over.layer, "fillGeometry"), "-");
  EXPECT_EQ(over.warnings, std::vector<std::string>{std::string(kFigDamagedGeometry)});
  // In one list, only the element of the blob of one more is lost.
  Mapped both = map("STAR",
                    obj().add("fillGeometry", arr({path(FigValue::unsigned_integer(1)), path(FigValue::unsigned_integer(0)),
                                                   path(FigValue::unsigned_integer(1))})),
                    blobs);
  const json::Value* kept = both.layer.find("fillGeometry");
  ASSERT_NE(kept, nullptr);
  ASSERT_EQ(kept->as_array().size(), 1u);
  EXPECT_EQ(kept->as_array()[0].find("path")->as_string().size(), 2 * kFigBlobCommandLimit - 1);
  EXPECT_EQ(both.warnings, std::vector<std::string>{std::string(kFigDamagedGeometry)});
}

TEST(FigVectorGeometry, StarsPolygonsAndEmptyVectors) {
  Mapped star = map("STAR", obj().add("count", FigValue::unsigned_integer(5)).add("starInnerScale", num(0.38)), {});
  EXPECT_EQ(key_text(star.layer, "pointCount"), "5.0");
  EXPECT_EQ(key_text(star.layer, "innerRadius"), "0.3799999952316284");
  Mapped polygon = map("REGULAR_POLYGON", obj().add("count", FigValue::unsigned_integer(6)), {});
  EXPECT_EQ(key_text(polygon.layer, "innerRadius"), "-");
  Mapped vector = map("VECTOR", obj().add("count", FigValue::unsigned_integer(5)), {});
  EXPECT_EQ(key_text(vector.layer, "pointCount"), "-");
  EXPECT_EQ(vector.warnings, std::vector<std::string>{std::string(kFigEmptyVector)});
  EXPECT_TRUE(map("VECTOR", obj().add("type", en("CONNECTOR")), {}).warnings.empty());
  // 12 zero bytes decode to an empty network, which is not written.
  Mapped zeros = map("VECTOR", obj().add("vectorData", vector_data(0)), {Bytes(12, 0)});
  EXPECT_EQ(zeros.warnings, std::vector<std::string>{std::string(kFigEmptyVector)});
  // An 11-byte blob is damaged: both warnings, the layer stays.
  Mapped short_blob = map("VECTOR", obj().add("vectorData", vector_data(0)), {Bytes(11, 0)});
  EXPECT_EQ(short_blob.warnings, (std::vector<std::string>{std::string(kFigDamagedNetwork), std::string(kFigEmptyVector)}));
  // A damaged network keeps the outline paths, without the empty warning.
  Mapped outline = map("VECTOR", obj().add("vectorData", vector_data(0)).add("strokeGeometry", arr({path(FigValue::unsigned_integer(1))})),
                       {Bytes(11, 0), move_line(1)});
  EXPECT_EQ(outline.warnings, std::vector<std::string>{std::string(kFigDamagedNetwork)});
  EXPECT_EQ(key_text(outline.layer, "strokeGeometry"), R"([{"path":"M 0 0 L 1 0.5","windingRule":"NONZERO"}])");
}

// A star or polygon rebuilt from its point count takes nothing of its
// outline: no path, no warning for a damaged one, and none of the file's
// path budget; without a usable count the outline is kept as before.
TEST(FigVectorGeometry, StarsWithAPointCountLeaveTheirOutline) {
  const std::vector<Bytes> blobs{move_line(10), Bytes{9}};
  const FigValue outline = arr({path(FigValue::unsigned_integer(0)), path(FigValue::unsigned_integer(1))});
  FigContext context;
  for (const Bytes& b : blobs) context.blobs.emplace_back(b);
  for (std::string_view type : {"STAR", "REGULAR_POLYGON"}) {
    json::Object layer{{"type", json::Value(type)}};
    const FigValue node = obj().add("count", FigValue::unsigned_integer(5)).add("fillGeometry", outline);
    const FigValue* stack[] = {&node};
    map_vector_geometry(context, layer, stack);
    EXPECT_EQ(key_text(layer, "fillGeometry"), "-") << type;
    EXPECT_EQ(key_text(layer, "pointCount"), "5.0") << type;
  }
  EXPECT_TRUE(context.warnings.empty());
  EXPECT_EQ(context.path_commands, 0u);
  Mapped two = map("STAR", obj().add("count", FigValue::unsigned_integer(2)).add("fillGeometry", outline), blobs);
  EXPECT_EQ(key_text(two.layer, "fillGeometry"), R"([{"path":"M 0 0 L 10 0.5","windingRule":"NONZERO"}])");
  EXPECT_EQ(two.warnings, std::vector<std::string>{std::string(kFigDamagedGeometry)});
}

TEST(FigVectorNetwork, ScalesOverridesAndRegions) {
  const std::vector<Bytes> blobs{network({{1, 2, 1}, {3, 4, 2}, {5, 6}}, {{0, 1}, {1, 2}, {2, 0}}, {3, 4})};
  FigArray overrides{obj().add("styleID", FigValue::unsigned_integer(1)).add("cornerRadius", num(9)),
                     obj().add("styleID", FigValue::unsigned_integer(1)).add("cornerRadius", num(4))
                         .add("handleMirroring", en("ANGLE_AND_LENGTH")),
                     obj().add("styleID", FigValue::unsigned_integer(2)).add("cornerRadius", num(-2))
                         .add("handleMirroring", en("ANGLE")).add("fillPaints", arr()),
                     obj().add("styleID", FigValue::unsigned_integer(0)).add("cornerRadius", num(7)),
                     obj().add("styleID", str("3"))};
  FigValue node = obj().add("size", obj().add("x", num(200)).add("y", num(5)))
                      .add("vectorData", vector_data(0, overrides).add("normalizedSize", obj().add("x", num(100)).add("y", num(0))));
  Mapped m = map("VECTOR", node, blobs);
  EXPECT_EQ(json_text(*m.layer.find("vectorNetwork")),
            R"({"regions":[{"loops":[[0,1,2]],"winding":"nonZero"},{"loops":[[0,1,2]],"winding":"evenOdd"}],)"
            R"("segments":[{"a":0,"b":1,"ta":[2.0,0.0],"tb":[0.0,2.0]},{"a":1,"b":2,"ta":[2.0,0.0],"tb":[0.0,2.0]},)"
            R"({"a":2,"b":0,"ta":[2.0,0.0],"tb":[0.0,2.0]}],)"
            R"("vertices":[{"mirror":"angleAndLength","radius":4.0,"x":2.0,"y":2.0},{"mirror":"angle","x":6.0,"y":4.0},)"
            R"({"x":10.0,"y":6.0}]})");
  // Region 2's own fill is reported; a closed loop has no open ends, so no caps.
  EXPECT_EQ(m.warnings, std::vector<std::string>{std::string(kFigRegionFills)});
  EXPECT_EQ(key_text(m.layer, "strokeCapStart"), "-");
}

TEST(FigVectorNetwork, WhenTheNetworkReplacesTheOutline) {
  const std::vector<Bytes> blobs{network({{0, 0}, {1, 1}}, {{0, 1}}), move_line(1)};
  const auto fills = [](FigValue visible) {
    json::Object layer;
    json::Object fill{{"type", json::Value("SOLID")}};
    if (visible.tag() == 0) fill.insert("visible", json::Value(std::get<bool>(visible.kind)));
    layer.insert("fills", json::Value(json::Array{json::Value(std::move(fill))}));
    return layer;
  };
  FigValue node = obj().add("vectorData", vector_data(0)).add("fillGeometry", arr({path(FigValue::unsigned_integer(1))}));
  EXPECT_FALSE(map("VECTOR", node, blobs, fills(num(0))).layer.contains("vectorNetwork"));
  EXPECT_TRUE(map("VECTOR", node, blobs, fills(yes(false))).layer.contains("vectorNetwork"));
  FigValue no_outline = obj().add("vectorData", vector_data(0));
  EXPECT_TRUE(map("VECTOR", no_outline, blobs, fills(num(0))).layer.contains("vectorNetwork"));
}

// The networks of one file give at most kFigNetworkBudget points,
// segments, regions, loops and loop entries in all, however many layers
// name one blob: the network that would pass it, and every one after it,
// is left out with the budget's warning and the layer keeps its outline.
// The one that passes is counted, so that no later layer reads it again.
TEST(FigVectorNetwork, NetworksPastTheFilesBudgetKeepTheirOutlines) {
  // Three points, two segments and a region of one loop of both: 9 elements.
  const std::vector<Bytes> blobs{network({{0, 0}, {1, 0}, {2, 0}}, {{0, 1}, {1, 2}}, {1}), move_line(1),
                                 network({{0, 0}, {1, 0}}, {{0, 1}})};
  FigContext context;
  for (const Bytes& b : blobs) context.blobs.emplace_back(b);
  context.network_elements = kFigNetworkBudget - 12;
  const auto layer_of = [&](std::uint32_t blob) {
    const FigValue node =
        obj().add("vectorData", vector_data(blob)).add("strokeGeometry", arr({path(FigValue::unsigned_integer(1))}));
    json::Object layer{{"type", json::Value("VECTOR")}};
    const FigValue* stack[] = {&node};
    map_vector_geometry(context, layer, stack);
    return layer;
  };
  const struct {
    std::uint32_t blob;
    bool network;
    std::uint64_t counted;
  } steps[] = {
      {0, true, kFigNetworkBudget - 3},
      {0, false, kFigNetworkBudget + 6},
      // A network of 3 that would have fitted before.
      {2, false, kFigNetworkBudget + 6},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.counted);
    const json::Object layer = layer_of(step.blob);
    EXPECT_EQ(layer.contains("vectorNetwork"), step.network);
    EXPECT_EQ(key_text(layer, "strokeGeometry"), R"([{"path":"M 0 0 L 1 0.5","windingRule":"NONZERO"}])");
    EXPECT_EQ(context.network_elements, step.counted);
  }
  EXPECT_EQ(context.warnings, std::vector<std::string>{std::string(kFigNetworkBudgetWarning)});
}

TEST(FigVectorNetwork, CapsOfOpenEndsAndPointJoins) {
  const std::vector<Bytes> blobs{network({{0, 0}, {1, 0}, {2, 0, 7}}, {{0, 1}, {1, 2}})};
  FigArray arrow{obj().add("styleID", FigValue::unsigned_integer(7)).add("strokeCap", en("ARROW_EQUILATERAL"))
                     .add("strokeJoin", en("ROUND"))};
  Mapped m = map("VECTOR",
                 obj().add("strokeCap", en("ROUND")).add("strokeJoin", en("MITER")).add("vectorData", vector_data(0, arrow)),
                 blobs);
  EXPECT_EQ(key_text(m.layer, "strokeCapStart"), R"("ROUND")");
  EXPECT_EQ(key_text(m.layer, "strokeCapEnd"), R"("TRIANGLE_ARROW")");
  EXPECT_EQ(m.warnings, std::vector<std::string>{std::string(kFigPointJoins)});
  // The same join as the layer's is no loss; without any point cap no caps.
  FigArray same{obj().add("styleID", FigValue::unsigned_integer(7)).add("strokeJoin", en("MITER"))};
  Mapped plain = map("VECTOR", obj().add("strokeJoin", en("MITER")).add("vectorData", vector_data(0, same)), blobs);
  EXPECT_TRUE(plain.warnings.empty());
  EXPECT_EQ(key_text(plain.layer, "strokeCapEnd"), "-");
  // A point cap with no layer cap takes NONE at the other end.
  Mapped no_layer_cap = map("VECTOR", obj().add("vectorData", vector_data(0, arrow)), blobs);
  EXPECT_EQ(key_text(no_layer_cap.layer, "strokeCapStart"), R"("NONE")");
  EXPECT_EQ(no_layer_cap.warnings, std::vector<std::string>{std::string(kFigPointJoins)});
}

TEST(FigVectorGeometry, TransformedPoints) {
  const std::pair<double, double> points[] = {{1, 0.5}};
  EXPECT_EQ(json_text(transformed_points_json(points, {2, 0, 0, 2, 10, 20})), R"([{"x":12.0,"y":21.0}])");
  EXPECT_EQ(json_text(transformed_points_json(points, {1e308, 0, 0, 1, 1e308, 0})), R"([{"x":null,"y":0.5}])");
}

}  // namespace
}  // namespace sketvane::format
