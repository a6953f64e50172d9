/*
 * Builds small documents layer by layer, exports single layers and checks the names, values,
 * geometry and loss notes that come out. A typical case adds a layer, edits it through mut, builds
 * a FigExportState on the document and calls kind_fields, which numbers the records first if that
 * state has none yet. The state carries results between exports: geometry fields hold only an
 * index into its blobs, and its notes pile up from one layer to the next. A field list must
 * therefore be read with the state that produced it, and the order of exports decides the order of
 * notes.
 */
#include "format/fig/export/fig_layer.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

#include <numbers>
#include <optional>

#include "doc/paint/paint.hpp"
#include "format/fig/export/fig_export_test_support.hpp"
#include "geom/bezier_path.hpp"

namespace sketvane::format {
namespace {

using doc::NodeId;
using doc::NodeType;
using namespace testing;

// The record of one layer as the walk writes it after parentIndex.
FigObject kind_fields(FigExportState& state, NodeId id, bool* children = nullptr) {
  // Several tests export more than one layer from one state, so the numbering pass runs only on
  // the first call. It has to come before any record is written.
  if (state.layer_ids.empty()) number_fig_records(state);
  FigObject fields;
  const bool c = fig_export_kind_fields(state, *state.document.node(id), nullptr, fields, false);
  if (children) *children = c;
  return fields;
}

doc::Paint solid(float a = 1) { return doc::Paint{doc::SolidPaint{{0.5f, 0.25f, 1, a}}}; }

// The sub-paths of the geometry field's outline, each as its move's point.
std::vector<geom::Point> subpath_starts(const FigExportState& state, const FigObject& fields, std::string_view name) {
  // A missing field gives an empty list, so callers can test for "no outline" by expecting zero
  // starts. A field that is present must hold at least one entry, since only the first is read.
  const FigValue* geometry = field(fields, name);
  if (!geometry) return {};
  // The field stores an index, not the path itself; the bytes are in the blob list of the state
  // that exported the layer.
  const auto index = std::get<std::uint64_t>(field(geometry->as_array()->front(), "commandsBlob")->kind);
  const FigBytes* blob = state.blobs.at(index);
  std::vector<geom::Point> out;
  for (std::size_t i = 0; i < blob->size();) {
    const std::uint8_t cmd = (*blob)[i];
    // Coordinates follow a one-byte command and so are often not aligned for a float; memcpy reads
    // them without needing alignment.
    auto f = [&](std::size_t at) {
      float v;
      std::memcpy(&v, blob->data() + at, 4);
      return static_cast<double>(v);
    };
    if (cmd == 1) out.push_back({f(i + 1), f(i + 5)});
    // Steps over the command byte and its points, at 8 bytes a point: 1 byte for command 0, 1 + 8
    // = 9 for commands 1 and 2, 17 for command 3 with two points, and 25 for anything else, taken
    // as three points. A wrong length here would make the next coordinate byte be read as a
    // command.
    i += cmd == 0 ? 1 : cmd == 1 || cmd == 2 ? 9 : cmd == 3 ? 17 : 25;
  }
  return out;
}

TEST(FigLayer, CommonFieldsInOrderAndEmptyPaintLists) {
  doc::Document d("Doc");
  const NodeId rect = add_layer(d, 1, NodeType::Rectangle, 100, 50);
  mut(d, rect).transform.e = std::numeric_limits<double>::infinity();
  mut(d, rect).fills = {};
  FigExportState state(d);
  const FigObject fields = kind_fields(state, rect);
  // The comparison covers order as well as presence. fillGeometry is expected even though the
  // layer has no fill paints, while strokeGeometry is absent because there is no stroke to
  // outline.
  EXPECT_EQ(field_names(fields),
            (std::vector<std::string>{"type", "name", "visible", "locked", "opacity", "blendMode", "size", "transform",
                                      "fillPaints", "strokePaints", "strokeWeight", "strokeAlign", "strokeJoin",
                                      "strokeCap", "miterLimit", "cornerRadius", "horizontalConstraint",
                                      "verticalConstraint", "fillGeometry"}));
  EXPECT_EQ(enum_of(field(fields, "type")), "ROUNDED_RECTANGLE");
  EXPECT_TRUE(field(fields, "fillPaints")->as_array()->empty());
  // The infinite translation set above must come out as 0, not as an infinity in the record.
  EXPECT_EQ(float_of(field(*field(fields, "transform"), "m02")), 0.0f);
}

// A text's fillPaints are its whole-text style's own list, an empty one
// too (those characters draw nothing), and the layer's when the style has
// no list of its own.
TEST(FigLayer, TextFillPaintsFollowTheWholeTextStylesOwnList) {
  const doc::Paint layer = solid();
  const doc::Paint own{doc::SolidPaint{{1, 0, 0, 1}}};
  struct Case {
    std::optional<std::vector<doc::Paint>> style_fills;
    std::size_t written;
  };
  // The list lengths tell the sources apart: one paint can only be the layer's, two can only be
  // the style's, and none shows that an empty style list still overrides the layer's paint.
  const Case cases[] = {{std::nullopt, 1}, {std::vector<doc::Paint>{}, 0}, {std::vector<doc::Paint>{own, own}, 2}};
  for (const Case& c : cases) {
    doc::Document d("Doc");
    const NodeId text = add_layer(d, 1, NodeType::Text, 100, 50);
    mut(d, text).fills = std::vector<doc::Paint>{layer};
    mut(d, text).as<doc::kinds::Text>()->style.fills = c.style_fills;
    FigExportState state(d);
    FigObject fields;
    // This test calls fig_export_node_fields directly and so goes without the numbering that
    // kind_fields would do.
    number_fig_records(state);
    fig_export_node_fields(state, *state.document.node(text), nullptr, fields);
    const FigArray* paints = field(fields, "fillPaints")->as_array();
    ASSERT_NE(paints, nullptr);
    // 99 in the failure message stands for a style with no list, which would otherwise look the
    // same as an empty one.
    EXPECT_EQ(paints->size(), c.written) << (c.style_fills ? c.style_fills->size() : 99);
  }
}

TEST(FigLayer, CornerFieldsByKindAndRadii) {
  struct Row {
    NodeType type;
    std::array<double, 4> radii;
    double smoothing;
    std::vector<std::string> want;
  };
  const std::vector<std::string> four = {"rectangleTopLeftCornerRadius", "rectangleTopRightCornerRadius",
                                         "rectangleBottomRightCornerRadius", "rectangleBottomLeftCornerRadius"};
  auto with = [](std::vector<std::string> head, const std::vector<std::string>& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
  };
  // Equal radii such as 4, 4, 4, 4 give the four corner fields without the independent flag, and
  // all zeros give cornerRadius alone. 4, 0, 4, 0 adds the flag, and so do NaN radii, which never
  // compare equal even to themselves. Stars and polygons get the single radius only, and ellipses,
  // lines and groups get no corner field even when radii are set.
  const Row rows[] = {
      {NodeType::Rectangle, {4, 4, 4, 4}, 0, with({"cornerRadius"}, four)},
      {NodeType::Rectangle, {0, 0, 0, 0}, 0, {"cornerRadius"}},
      {NodeType::Rectangle, {4, 0, 4, 0}, 0, with({"cornerRadius", "rectangleCornerRadiiIndependent"}, four)},
      {NodeType::Frame, {NAN, NAN, NAN, NAN}, 0, with({"cornerRadius", "rectangleCornerRadiiIndependent"}, four)},
      {NodeType::Star, {4, 4, 4, 4}, 0.5, {"cornerRadius", "cornerSmoothing"}},
      {NodeType::Polygon, {4, 4, 4, 4}, 0, {"cornerRadius"}},
      {NodeType::Ellipse, {4, 4, 4, 4}, 0.5, {}},
      {NodeType::Line, {4, 4, 4, 4}, 0, {}},
      {NodeType::Group, {4, 4, 4, 4}, 0, {}},
  };
  for (const Row& row : rows) {
    doc::Document d("Doc");
    const NodeId id = add_layer(d, 1, row.type);
    mut(d, id).cold_mut().corners = {row.radii, row.smoothing};
    FigExportState state(d);
    std::vector<std::string> got;
    // Searching for "orner" without its first letter finds both cornerRadius and names such as
    // rectangleTopLeftCornerRadius.
    for (const std::string& name : field_names(kind_fields(state, id)))
      if (name.find("orner") != std::string::npos) got.push_back(name);
    EXPECT_EQ(got, row.want) << static_cast<int>(row.type) << " " << row.radii[0] << "," << row.radii[1];
  }
}

TEST(FigLayer, StrokeGeometryRingsCentreOutlinesAndNone) {
  struct Row {
    std::string_view what;
    NodeType type;
    doc::StrokeAlign align;
    double weight;
    std::vector<geom::Point> starts;  // sub-path starts; empty: no strokeGeometry
    bool odd = true;
  };
  using A = doc::StrokeAlign;
  // All layers are 100 by 50, and a ring is an outer and an inner outline. A centred weight of 2
  // reaches 1 to each side, giving starts at -1 and 1; an outside weight of 3 runs from -3 to the
  // layer's own edge at 0. An inside weight of 30 would leave a height of 50 - 60 = -10, so no
  // inner outline remains and the stroke covers the whole frame.
  const Row rows[] = {
      {"frame inside 4: outline and the one shrunk by 4", NodeType::Frame, A::Inside, 4, {{0, 0}, {4, 4}}},
      {"frame inside 30: no inner outline", NodeType::Frame, A::Inside, 30, {{0, 0}}},
      {"rectangle centre 2", NodeType::Rectangle, A::Center, 2, {{-1, -1}, {1, 1}}},
      {"rectangle outside 3", NodeType::Rectangle, A::Outside, 3, {{-3, -3}, {0, 0}}},
      {"star inside: none", NodeType::Star, A::Inside, 2, {}},
      {"text centre: none", NodeType::Text, A::Center, 2, {}},
  };
  for (const Row& row : rows) {
    doc::Document d("Doc");
    const NodeId id = add_layer(d, 1, row.type, 100, 50);
    mut(d, id).strokes = {solid()};
    mut(d, id).stroke.mut().align = row.align;
    mut(d, id).stroke.mut().weight = row.weight;
    FigExportState state(d);
    const FigObject fields = kind_fields(state, id);
    const std::vector<geom::Point> starts = subpath_starts(state, fields, "strokeGeometry");
    // Must stop the test on a mismatch, because the loop below indexes both lists by the same
    // count.
    ASSERT_EQ(starts.size(), row.starts.size()) << row.what;
    for (std::size_t i = 0; i < starts.size(); ++i) {
      EXPECT_NEAR(starts[i].x, row.starts[i].x, 1e-4) << row.what;
      EXPECT_NEAR(starts[i].y, row.starts[i].y, 1e-4) << row.what;
    }
    // Under the odd rule the area inside both outlines counts as outside, so the inner one cuts a
    // hole whichever way it runs.
    if (!starts.empty()) {
      EXPECT_EQ(enum_of(field(field(fields, "strokeGeometry")->as_array()->front(), "windingRule")), "ODD") << row.what;
    }
  }
}

TEST(FigLayer, StrokeGeometryOnlyForPlainVisibleStrokes) {
  struct Row {
    std::string_view what;
    std::function<void(doc::Node&)> edit;
    bool written;
  };
  // Each row changes one thing about a centred star stroke that is otherwise written, so a missing
  // outline can be put down to that change.
  const Row rows[] = {
      {"plain centre star", [](doc::Node&) {}, true},
      {"dashed", [](doc::Node& n) { n.stroke.mut().dashes = {2, 2}; }, false},
      {"per side", [](doc::Node& n) { n.stroke.mut().sides = std::array<double, 4>{1, 2, 1, 2}; }, false},
      {"brush", [](doc::Node& n) { n.stroke.mut().brush = doc::Brush{}; }, false},
      {"invisible paint", [](doc::Node& n) { n.strokes = {doc::Paint{doc::SolidPaint{}, 1, false}}; }, false},
      {"weight 0", [](doc::Node& n) { n.stroke.mut().weight = 0; }, false},
  };
  for (const Row& row : rows) {
    doc::Document d("Doc");
    const NodeId id = add_layer(d, 1, NodeType::Star, 100, 50);
    doc::Node& n = mut(d, id);
    n.kind = doc::NodeKind{doc::kinds::Star{5, 0.4}};
    n.strokes = {solid()};
    n.stroke.mut().align = doc::StrokeAlign::Center;
    row.edit(n);
    FigExportState state(d);
    const FigObject fields = kind_fields(state, id);
    EXPECT_EQ(field(fields, "strokeGeometry") != nullptr, row.written) << row.what;
    if (row.written) {
      // Unlike the two-outline rings of frames and rectangles, a star's stroke outline is filled
      // by the nonzero rule.
      EXPECT_EQ(enum_of(field(field(fields, "strokeGeometry")->as_array()->front(), "windingRule")), "NONZERO");
    }
  }
}

TEST(FigLayer, EllipseRingsOnlyWhenFull) {
  // A full turn and a half turn, both starting at angle 1, so that fullness is judged by the sweep
  // and not by the start.
  for (const double sweep : {2 * std::numbers::pi, std::numbers::pi}) {
    doc::Document d("Doc");
    const NodeId id = add_layer(d, 1, NodeType::Ellipse, 40, 40);
    mut(d, id).kind = doc::NodeKind{doc::kinds::Ellipse{1.0, sweep, 0}};
    mut(d, id).strokes = {solid()};
    mut(d, id).stroke.mut().align = doc::StrokeAlign::Outside;
    FigExportState state(d);
    const FigObject fields = kind_fields(state, id);
    // The 4 merely separates the two sweeps, about 6.28 and 3.14: the full ellipse has an outer
    // and an inner outline, the half has no strokeGeometry.
    EXPECT_EQ(subpath_starts(state, fields, "strokeGeometry").size(), sweep > 4 ? 2u : 0u) << sweep;
    const FigValue* arc = field(fields, "arcData");
    ASSERT_NE(arc, nullptr);
    EXPECT_EQ(float_of(field(*arc, "startingAngle")), 1.0f);
    // The end is start plus sweep without wrapping, so the full ellipse ends at about 7.28 rather
    // than back at 1.
    EXPECT_EQ(float_of(field(*arc, "endingAngle")), fig_float(1.0 + sweep));
  }
}

TEST(FigLayer, InstancesOfPresentAndMissingComponents) {
  doc::Document d("Doc");
  const NodeId component = add_layer(d, 1, NodeType::Component);
  const NodeId inst = add_layer(d, 1, NodeType::Instance);
  mut(d, inst).kind = doc::NodeKind{doc::kinds::Instance{component, {}}};
  const NodeId orphan = add_layer(d, 1, NodeType::Instance);
  mut(d, orphan).kind = doc::NodeKind{doc::kinds::Instance{9999, {}}};
  FigExportState state(d);
  bool children = true;
  FigObject fields = kind_fields(state, inst, &children);
  EXPECT_EQ(enum_of(field(fields, "type")), "INSTANCE");
  EXPECT_FALSE(children);
  // Checked before the orphan is exported, since that export adds a note to the same state.
  EXPECT_TRUE(state.notes.empty());
  fields = kind_fields(state, orphan, &children);
  EXPECT_EQ(enum_of(field(fields, "type")), "FRAME");
  EXPECT_TRUE(children);
  EXPECT_EQ(state.notes, std::vector<std::string>{std::string(kFigMissingComponentNote)});

  // In override mode no type is written and nothing is noted.
  FigExportState quiet(d);
  number_fig_records(quiet);
  FigObject overrides;
  fig_export_kind_fields(quiet, *d.node(orphan), nullptr, overrides, true);
  EXPECT_EQ(field(overrides, "type"), nullptr);
  EXPECT_TRUE(quiet.notes.empty());
}

TEST(FigLayer, KindFieldsAndTheirNotes) {
  doc::Document d("Doc");
  const NodeId group = add_layer(d, 1, NodeType::Group);
  const NodeId boolean = add_layer(d, 1, NodeType::BooleanOp);
  const NodeId operand = add_layer(d, boolean, NodeType::Rectangle);
  mut(d, operand).bool_op = doc::BoolOp::Union;  // the group's own: still noted
  const NodeId line = add_layer(d, 1, NodeType::Line);
  mut(d, line).stroke.mut().cap_start = doc::StrokeCap::Round;
  mut(d, line).stroke.mut().cap_end = doc::StrokeCap::Square;
  mut(d, line).rare_mut().styles.fill = "S:gone";

  // One state serves all three layers, so the final check sees their notes in export order: none
  // from the group, one from the boolean, two from the line.
  FigExportState state(d);
  const FigObject g = kind_fields(state, group);
  EXPECT_EQ(enum_of(field(g, "type")), "FRAME");
  // A group shares the FRAME type with real frames; resizeToFit is written as true for it, and it
  // has no fill outline.
  EXPECT_EQ(*field(g, "resizeToFit"), FigValue::boolean(true));
  EXPECT_EQ(field(g, "fillGeometry"), nullptr);
  const FigObject b = kind_fields(state, boolean);
  EXPECT_EQ(enum_of(field(b, "booleanOperation")), "UNION");
  const FigObject l = kind_fields(state, line);
  EXPECT_EQ(enum_of(field(l, "strokeCap")), "ROUND");
  EXPECT_EQ(field(l, "styleIdForFill"), nullptr);
  EXPECT_EQ(state.notes, (std::vector<std::string>{std::string(kFigMixedBooleanNote), std::string(kFigMixedCapsNote),
                                                   std::string(kFigStyleLinkNote)}));
}

TEST(FigLayer, WidthProfilePointsSortedClampedAndHalved) {
  doc::Document d("Doc");
  const NodeId id = add_layer(d, 1, NodeType::Vector);
  doc::StrokeProps& s = mut(d, id).stroke.mut();
  // Three points go in and two come out. The NaN position is dropped, and -1 is clamped to 0 and
  // sorted ahead of 0.9. Widths are halved for each side, so 2 becomes 1; 3000 would halve to 1500
  // but is capped to give 500.
  s.width_profile = doc::WidthProfile{{{0.9, 2, 0}, {NAN, 1, 0}, {-1, 3000, 0.5}}};
  FigExportState state(d);
  const FigObject fields = kind_fields(state, id);
  const FigArray& points = *field(fields, "variableWidthPoints")->as_array();
  ASSERT_EQ(points.size(), 2u);
  EXPECT_EQ(float_of(field(points[0], "position")), 0.0f);
  EXPECT_EQ(float_of(field(points[0], "ascent")), 500.0f);
  EXPECT_EQ(float_of(field(points[1], "descent")), 1.0f);
  EXPECT_EQ(state.notes, std::vector<std::string>{std::string(kFigOneSidedWidthNote)});
}

}  // namespace
}  // namespace sketvane::format
