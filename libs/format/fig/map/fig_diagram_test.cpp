/*
 * Checks how shapes with text get an outline child and how connectors become straight lines, by
 * building node changes by hand and comparing the mapped JSON as text. The direct tests pass a
 * one-node stack and a context to the mapping functions, then read results from the layer, the
 * returned value and the context's warnings and layer count. Warnings and counts pile up in a
 * context, so the case loops make a new one per case. One test instead runs a whole message
 * through map_fig_document, to check the order of the layers and that connectors find their
 * siblings through the index.
 */
#include "format/fig/map/fig_diagram.hpp"

#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <string>
#include <vector>

#include "format/fig/fig_import_test_support.hpp"
#include "format/fig/map/fig_document.hpp"
#include "format/fig/map/fig_layers.hpp"
#include "format/fig/map/fig_map_test_support.hpp"
#include "format/fig/map/fig_vectors.hpp"

namespace sketvane::format {
namespace {

using namespace testing;
using testing::guid;
namespace json = base::json;
using Bytes = std::vector<std::uint8_t>;

// Two commands, a byte followed by a point: 1 with (0, 0), then 2 with (10, 5). Cases that expect
// a child rely on this blob being readable.
Bytes line_blob() {
  Bytes out{1};
  putf(out, 0), putf(out, 0);
  out.push_back(2);
  putf(out, 10), putf(out, 5);
  return out;
}
// Makes one geometry entry per number. The numbers are places in the context's blob list, so
// paths({0}) draws from its first blob, and the order in which a test fills that list matters.
FigValue paths(std::initializer_list<std::uint32_t> blobs) {
  FigArray out;
  for (std::uint32_t b : blobs) out.push_back(obj().add("windingRule", en("NONZERO")).add("commandsBlob", FigValue::unsigned_integer(b)));
  return arr(std::move(out));
}

TEST(FigShapeOutline, WhichShapesGetAnOutlineAndWhereThePaintsGo) {
  struct Case {
    const char* what;
    FigValue node;
    bool child;
    // Compared as a whole list, so an empty one asserts that the case warns about nothing.
    std::vector<std::string> warnings;
  };
  const auto shape = [](std::string_view name) { return obj().add("shapeWithTextType", en(name)); };
  // The first two cases have readable geometry and still get no child: there the shape's name
  // decides. In the others the geometry does, with the stroke's used when the fill's list is
  // empty.
  const Case cases[] = {
      {"no shape name is a square", obj().add("fillGeometry", paths({0})), false, {}},
      {"a rounded rectangle", shape("ROUNDED_RECTANGLE").add("fillGeometry", paths({0})), false, {}},
      {"an ellipse", shape("ELLIPSE").add("fillGeometry", paths({0})), true, {}},
      {"an empty fill geometry lets the stroke decide",
       shape("DIAMOND").add("fillGeometry", arr()).add("strokeGeometry", paths({0})), true, {}},
      {"no geometry", shape("DIAMOND"), false, {}},
      {"a damaged blob gives the paints back", shape("ELLIPSE").add("fillGeometry", paths({1})), false,
       {std::string(kFigDamagedGeometry)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FigContext context;
    const Bytes good = line_blob(), damaged{9};
    // Place 0 is the readable blob and place 1 the one that leads to the damaged geometry warning.
    context.blobs = {good, damaged};
    // Plain strings serve as paints, so the checks below show them handed over unchanged without
    // depending on how paints are mapped.
    json::Object frame{{"fills", json::Value(json::Array{json::Value("fill")})},
                       {"strokes", json::Value(json::Array{json::Value("stroke")})},
                       {"size", json::Value(json::Object{{"x", json::Value(120)}, {"y", json::Value(80)}})},
                       {"strokeWeight", json::Value(2)}};
    const std::array<const FigValue*, 1> stack{&c.node};
    auto child = shape_with_text_outline(context, frame, stack, "SHAPE_WITH_TEXT", "1:2");
    EXPECT_EQ(child.has_value(), c.child);
    EXPECT_EQ(context.warnings, c.warnings);
    // With no child to carry them, the paints must still be on the frame or the shape would show
    // none, and no layer may be counted for a child that wasn't made.
    if (!c.child) {
      EXPECT_EQ(key_text(frame, "fills"), R"(["fill"])");
      EXPECT_EQ(key_text(frame, "strokes"), R"(["stroke"])");
      EXPECT_EQ(context.layer_count, 0u);
      continue;
    }
    EXPECT_EQ(context.layer_count, 1u);
    // The frame keeps both keys with empty lists; they are not removed.
    EXPECT_EQ(key_text(frame, "fills"), "[]");
    EXPECT_EQ(key_text(frame, "strokes"), "[]");
    const json::Object out(child->as_object());
    EXPECT_EQ(key_text(out, "id"), R"("1:2;shape")");
    EXPECT_EQ(key_text(out, "type"), R"("VECTOR")");
    EXPECT_EQ(key_text(out, "fills"), R"(["fill"])");
    EXPECT_EQ(key_text(out, "strokes"), R"(["stroke"])");
    EXPECT_EQ(key_text(out, "size"), R"({"x":120,"y":80})");
    EXPECT_EQ(key_text(out, "strokeWeight"), "2");
    // The text "-" means the key is absent: the frame has no strokeDashes to pass on.
    EXPECT_EQ(key_text(out, "strokeDashes"), "-");
    // The identity, with the frame's own size above, lays the outline exactly over the frame.
    EXPECT_EQ(key_text(out, "relativeTransform"), "[[1.0,0.0,0.0],[0.0,1.0,0.0]]");
  }
  // Only shapes with text, and not past the layer limit.
  FigContext context;
  const Bytes good = line_blob();
  context.blobs = {good};
  const FigValue ellipse = obj().add("shapeWithTextType", en("ROUNDED_TRIANGLE")).add("fillGeometry", paths({0}));
  const std::array<const FigValue*, 1> stack{&ellipse};
  json::Object frame;
  // The type comes from the argument, not the node: the same node gets its child below once the
  // argument is SHAPE_WITH_TEXT.
  EXPECT_FALSE(shape_with_text_outline(context, frame, stack, "STICKY", "1:2").has_value());
  // A count equal to the limit already refuses the child, so it has to be reset before the last
  // call.
  context.layer_count = kFigLayerLimit;
  EXPECT_FALSE(shape_with_text_outline(context, frame, stack, "SHAPE_WITH_TEXT", "1:2").has_value());
  context.layer_count = 0;
  auto named = shape_with_text_outline(context, frame, stack, "SHAPE_WITH_TEXT", "1:2");
  ASSERT_TRUE(named.has_value());
  // The child is named after the shape type, in lower case with spaces for underscores.
  EXPECT_EQ(named->find("name")->as_string(), "rounded triangle");
}

// Layers are painted in list order, the first at the back, so an outline placed later would cover
// the shape's inner layers.
TEST(FigShapeOutline, TheWalkPutsTheOutlineFirstAndTheTextLast) {
  FigValue doc = node_change(guid(0, 0), "DOCUMENT", "Document");
  FigValue page = node_change(guid(0, 1), "CANVAS", "Page");
  child_of(page, guid(0, 0), "a");
  FigValue shape = node_change(guid(1, 2), "SHAPE_WITH_TEXT", "Shape");
  child_of(shape, guid(0, 1), "a");
  shape.add("shapeWithTextType", en("ELLIPSE"))
      .add("fillGeometry", paths({0}))
      .add("size", obj().add("x", num(40)).add("y", num(20)))
      .add("textData", obj().add("characters", str("Hi")));
  FigValue inner = node_change(guid(1, 3), "RECTANGLE", "Inner");
  child_of(inner, guid(1, 2), "a");
  FigValue line = node_change(guid(1, 4), "CONNECTOR", "Line");
  child_of(line, guid(0, 1), "b");
  line.add("connectorStart", obj().add("endpointNodeID", guid(1, 2)))
      .add("connectorEnd", obj().add("position", obj().add("x", num(100)).add("y", num(10))));
  FigValue message = message_of({doc, page, shape, inner, line});
  message.add("blobs", arr({obj().add("bytes", FigValue::bytes(line_blob()))}));
  FigMapped m = map_fig_document(message, "Doc");
  // Goes from the document to its first page and that page's first layer. The shape is first
  // because its position "a" sorts before the connector's "b".
  const json::ArrayView kids =
      m.tree.find("document")->find("children")->as_array()[0].find("children")->as_array()[0].find("children")->as_array();
  ASSERT_EQ(kids.size(), 3u);
  EXPECT_EQ(kids[0].find("id")->as_string(), "1:2;shape");
  EXPECT_EQ(kids[1].find("id")->as_string(), "1:3");
  EXPECT_EQ(kids[2].find("id")->as_string(), "1:2;text");
  // The connector, a vector drawn from the shape's centre.
  const json::Value& drawn = m.tree.find("document")->find("children")->as_array()[0].find("children")->as_array()[1];
  EXPECT_EQ(json_text(*drawn.find("vectorNetwork")),
            R"({"segments":[{"a":0,"b":1}],"vertices":[{"x":0.0,"y":0.0},{"x":80.0,"y":0.0}]})");
  EXPECT_EQ(m.warnings, (std::vector<std::string>{"shape with text layers import as frames with their text",
                                                  "connector layers import as vectors"}));
}

// A connector under frame 1:1 with a sibling 1:5 of size 100 × 50 at
// (10, 20).
struct ConnectorFile {
  FigValue sibling = obj().add("guid", guid(1, 5)).add("parentIndex", obj().add("guid", guid(1, 1)))
                        .add("size", obj().add("x", num(100)).add("y", num(50)))
                        .add("transform", obj().add("m00", num(1)).add("m01", num(0)).add("m02", num(10))
                                              .add("m10", num(0)).add("m11", num(1)).add("m12", num(20)));
  // Indexed like the sibling but under parent 1:9, so a connector under 1:1 can't be placed on it.
  FigValue stranger = obj().add("guid", guid(1, 6)).add("parentIndex", obj().add("guid", guid(1, 9)));
  FigContext context;
  // The index holds pointers to this object's own members, so it must stay where it is made: a
  // copy's index would still point into the original.
  ConnectorFile() {
    context.nodes["1:5"] = &sibling;
    context.nodes["1:6"] = &stranger;
  }
  // The layer is taken by value and handed back, while warnings stay in the context for the test
  // to read afterwards.
  json::Object map(const FigValue& connector, json::Object layer = {}) {
    const std::array<const FigValue*, 1> stack{&connector};
    map_connector(context, layer, stack, kFigIdentity);
    return layer;
  }
};

// Without a relative position the end lies at the layer's centre.
FigValue attached(std::uint64_t local) { return obj().add("endpointNodeID", guid(1, local)); }
FigValue at(double x, double y) { return obj().add("position", obj().add("x", num(x)).add("y", num(y))); }
FigValue connector(FigValue start, FigValue end) {
  return obj().add("parentIndex", obj().add("guid", guid(1, 1))).add("connectorStart", std::move(start)).add("connectorEnd", std::move(end));
}

TEST(FigConnectors, EndsOnSiblingsAndFreePoints) {
  {
    ConnectorFile file;
    json::Object layer = file.map(connector(attached(5), at(300, 40)));
    // The start is the sibling's centre, (10 + 100/2, 20 + 50/2) = (60, 45), and the end is (300,
    // 40). The layer sits at the smaller x and the smaller y, (60, 40).
    EXPECT_EQ(key_text(layer, "relativeTransform"), "[[1.0,0.0,60.0],[0.0,1.0,40.0]]");
    EXPECT_EQ(key_text(layer, "size"), R"({"x":240.0,"y":5.0})");
    // Vertices are measured from that corner: the start becomes (0, 45 - 40) = (0, 5) and the end
    // (300 - 60, 0) = (240, 0).
    EXPECT_EQ(key_text(layer, "vectorNetwork"),
              R"({"segments":[{"a":0,"b":1}],"vertices":[{"x":0.0,"y":5.0},{"x":240.0,"y":0.0}]})");
    EXPECT_TRUE(file.context.warnings.empty());
  }
  struct Case {
    const char* what;
    FigValue start;
    std::optional<std::pair<double, double>> point;
  };
  // Relative (0, 1) gives (10 + 0 × 100, 20 + 1 × 50) = (10, 70). One non-finite coordinate drops
  // the pair, so y is 45 and not 70. An end that names a layer it can't be placed on does not fall
  // back to its free position; the null id does.
  const Case cases[] = {
      {"a relative position", attached(5).add("relativePosition", obj().add("x", num(0)).add("y", num(1))), std::pair{10.0, 70.0}},
      {"a non-finite relative x is the centre",
       attached(5).add("relativePosition", obj().add("x", FigValue::raw_float(std::numeric_limits<float>::infinity())).add("y", num(1))),
       std::pair{60.0, 45.0}},
      {"another parent, even with a position", attached(6).add("position", obj().add("x", num(1)).add("y", num(1))), std::nullopt},
      {"not in the file", attached(7).add("position", obj().add("x", num(1)).add("y", num(1))), std::nullopt},
      {"the null id uses the position", at(3, 4).add("endpointNodeID", guid(4294967295u, 4294967295u)), std::pair{3.0, 4.0}},
      {"a position without y", obj().add("position", obj().add("x", num(1))), std::nullopt},
      {"no object", num(1), std::nullopt},
  };
  for (const Case& c : cases) {
    ConnectorFile file;
    const FigValue node = connector(c.start, at(0, 0));
    const std::array<const FigValue*, 1> stack{&node};
    EXPECT_EQ(connector_end_position(stack, file.context, std::string("1:1"), "connectorStart"), c.point) << c.what;
  }
  ConnectorFile file;
  // One end that can't be placed is enough for the warning, though the other has a position.
  file.map(connector(attached(6), at(0, 0)));
  EXPECT_EQ(file.context.warnings, (std::vector<std::string>{std::string(kFigUnplacedConnectors)}));
}

TEST(FigConnectors, CapsLabelsAndLineStyles) {
  struct Case {
    const char* what;
    FigValue node;
    bool saved_path;
    std::string_view caps;
    std::vector<std::string> warnings;
  };
  // Builds a new connector per call, so fields added for one case don't reach the next.
  const auto straight = [] { return connector(at(0, 0), at(10, 10)); };
  const auto with_label = [&](std::string text) { return straight().add("textData", obj().add("characters", str(std::move(text)))); };
  // Caps are renamed whether or not a path was saved, and ROUND keeps its name. The warning about
  // bent lines needs both a bent style and no saved path; a style given as a number adds none.
  const Case cases[] = {
      {"caps renamed", straight().add("connectorStartCap", en("ARROW_LINES")).add("connectorEndCap", en("ARROW_EQUILATERAL")),
       false, R"("LINE_ARROW" "TRIANGLE_ARROW")", {}},
      {"caps renamed on a saved path too",
       straight().add("connectorStartCap", en("ARROW_LINES")).add("connectorEndCap", en("ROUND")), true,
       R"("LINE_ARROW" "ROUND")", {}},
      {"a blank label", with_label(" \n "), false, "- -", {}},
      {"a label", with_label("Yes"), false, "- -", {std::string(kFigConnectorLabels)}},
      {"an elbowed line", straight().add("connectorLineStyle", en("ELBOWED")), false, "- -", {std::string(kFigBentConnectors)}},
      {"an elbowed line with a saved path", straight().add("connectorLineStyle", en("ELBOWED")), true, "- -", {}},
      {"straight", straight().add("connectorLineStyle", en("STRAIGHT")), false, "- -", {}},
      {"a numeric style", straight().add("connectorLineStyle", num(2)), false, "- -", {}},
  };
  for (const Case& c : cases) {
    ConnectorFile file;
    json::Object before;
    // The key's presence counts as a saved path, even with an empty list.
    if (c.saved_path) before.insert("strokeGeometry", json::Value(json::Array()));
    json::Object layer = file.map(c.node, std::move(before));
    EXPECT_EQ(key_text(layer, "strokeCapStart") + " " + key_text(layer, "strokeCapEnd"), c.caps) << c.what;
    // A straight line is added just where no path was saved, so a saved one is not overridden.
    EXPECT_EQ(layer.contains("vectorNetwork"), !c.saved_path) << c.what;
    EXPECT_EQ(file.context.warnings, c.warnings) << c.what;
  }
}

}  // namespace
}  // namespace sketvane::format
