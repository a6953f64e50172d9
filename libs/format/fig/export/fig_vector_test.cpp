/*
 * Checks how vector networks are written: the style number of each vertex, the table those numbers
 * point into, the filled areas and the stroke outline. The helper write exports one network with
 * given end caps and decodes the vertex numbers from the binary blob, so the tests can compare
 * plain lists. The last test sets up a whole node instead and compares its stroke blob with an
 * outline it computes itself.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

#include "format/fig/export/fig_export_test_support.hpp"
#include "doc/vector/vector_path.hpp"
#include "format/fig/export/fig_geometry.hpp"
#include "format/fig/export/fig_layer.hpp"
#include "pathops/stroke_outline.hpp"

namespace sketvane::format {
namespace {

using namespace testing;

// Vertices lie 10 apart on the x axis, so n = 3 gives x = 0, 10, 20 and the segments 0-1 and 1-2.
// Writing i + 1 < n keeps n = 0 from wrapping around.
doc::VectorNetwork open_path(std::size_t n) {
  doc::VectorNetwork net;
  for (std::size_t i = 0; i < n; ++i) net.vertices.push_back({static_cast<double>(i) * 10, 0});
  for (std::size_t i = 0; i + 1 < n; ++i) net.segments.push_back({i, i + 1});
  return net;
}

struct Written {
  FigObject fields;
  std::vector<std::string> notes;
  std::vector<std::uint32_t> styles;  // per vertex, read back from the blob
  std::size_t table = 0;
};

Written write(const doc::VectorNetwork& net, doc::StrokeCap start, doc::StrokeCap end) {
  doc::Document d("Doc");
  const doc::NodeId id = add_layer(d, 1, doc::NodeType::Vector, 20, 0);
  d.get_node_mut(id)->stroke.mut().cap_start = start;
  d.get_node_mut(id)->stroke.mut().cap_end = end;
  FigExportState state(d);
  Written out;
  fig_vector_fields(state, *d.node(id), net, out.fields);
  out.notes = state.notes;
  if (const FigValue* data = field(out.fields, "vectorData")) {
    const FigBytes& blob = *state.blobs.at(std::get<std::uint64_t>(field(*data, "vectorNetworkBlob")->kind));
    for (std::size_t v = 0; v < net.vertices.size(); ++v) {
      std::uint32_t s;
      // The vertex records start after 12 bytes, take 12 bytes each and begin with the style
      // number, so vertex 2 is read at byte 36. memcpy is used because the bytes need not be
      // aligned for a 32-bit read.
      std::memcpy(&s, blob.data() + 12 + 12 * v, 4);
      out.styles.push_back(s);
    }
    out.table = field(*data, "styleOverrideTable")->as_array()->size();
  }
  return out;
}

TEST(FigVectorRecords, DerivedCapsSharedEntriesAndTheTable) {
  using C = doc::StrokeCap;
  struct Row {
    std::string_view what;
    doc::VectorNetwork net;
    C start, end;
    std::vector<std::uint32_t> styles;
    std::size_t table;
  };
  // The infinite radius is written as 0 yet still takes an entry of its own, numbered 2, while the
  // two radii of 8 share entry 1.
  doc::VectorNetwork radii = open_path(3);
  radii.vertices[0].radius = 8;
  radii.vertices[2].radius = 8;
  radii.vertices[1].radius = std::numeric_limits<double>::infinity();
  // The closing segment leaves no vertex with a single segment, so the round and square caps have
  // no end to go on.
  doc::VectorNetwork ring = open_path(3);
  ring.segments.push_back({2, 0});
  doc::VectorNetwork capped = open_path(3);
  capped.vertices[1].cap = C::Square;
  doc::VectorNetwork triangles = open_path(3);
  triangles.vertices[0].cap = C::TriangleArrow;
  triangles.vertices[2].cap = C::ReversedTriangle;
  // 1e31 and 1e40 must share entry 1, though 1e40 is beyond the largest float, about 3.4e38. The
  // radius just over 1 gets entry 2.
  doc::VectorNetwork far = open_path(3);
  far.vertices[0].radius = 1e31;
  far.vertices[1].radius = 1e40;
  far.vertices[2].radius = 1 + 1e-12;
  const Row rows[] = {
      {"different ends", open_path(3), C::Round, C::LineArrow, {1, 0, 2}, 2},
      {"equal ends", open_path(3), C::Round, C::Round, {0, 0, 0}, 0},
      {"shared radius; +inf written as 0", radii, C::None, C::None, {1, 2, 1}, 2},
      {"closed loop has no endpoints", ring, C::Round, C::Square, {0, 0, 0}, 0},
      {"a point's own cap, ends derived", capped, C::Round, C::Round, {1, 2, 1}, 2},
      // Entries that are written alike are one entry.
      {"both triangles are the one arrow", triangles, C::None, C::None, {1, 0, 1}, 1},
      {"radii that round alike", far, C::None, C::None, {1, 1, 2}, 2},
  };
  for (const Row& row : rows) {
    const Written w = write(row.net, row.start, row.end);
    EXPECT_EQ(w.styles, row.styles) << row.what;
    EXPECT_EQ(w.table, row.table) << row.what;
    EXPECT_EQ(field(w.fields, "fillGeometry"), nullptr) << row.what;
    // A point's own cap is written as it is, a reversed triangle as the
    // one arrow, without a note.
    EXPECT_EQ(w.notes, std::vector<std::string>{}) << row.what;
  }
}

TEST(FigVectorRecords, WindingsAndTheSizeLimit) {
  doc::VectorNetwork net = open_path(3);
  // Both regions run over the same loop but differ in winding; the first area written is NONZERO
  // and the mix is noted.
  net.segments.push_back({2, 0});
  net.regions = {{{{0, 1, 2}}, doc::Winding::NonZero}, {{{0, 1, 2}}, doc::Winding::EvenOdd}};
  const Written w = write(net, doc::StrokeCap::None, doc::StrokeCap::None);
  EXPECT_NE(field(w.fields, "vectorData"), nullptr);
  EXPECT_EQ(enum_of(field(field(w.fields, "fillGeometry")->as_array()->front(), "windingRule")), "NONZERO");
  EXPECT_EQ(w.notes, std::vector<std::string>{std::string(kFigMixedWindingNote)});

  // By the 12-byte records read in write, 150,000 vertices alone would take 1,800,000 bytes. The
  // network is left out, but the filled area is still written.
  doc::VectorNetwork big = open_path(150'000);
  big.segments.resize(60'000);
  big.regions = {{{{0}}, doc::Winding::EvenOdd}};
  const Written b = write(big, doc::StrokeCap::None, doc::StrokeCap::None);
  EXPECT_EQ(field(b.fields, "vectorData"), nullptr);
  EXPECT_EQ(enum_of(field(field(b.fields, "fillGeometry")->as_array()->front(), "windingRule")), "ODD");
  EXPECT_EQ(b.notes, std::vector<std::string>{std::string(kFigLargeNetworkNote)});
}

// A centre stroke on a vector follows its filled areas' loops (a dangling
// segment left out), outlined by the stroker the canvas uses.
TEST(FigVectorRecords, ACentreStrokeFollowsTheLoops) {
  // Segments 0 to 2 close a triangle, and 2-3 dangles from its third corner, outside the region.
  doc::VectorNetwork net;
  net.vertices = {{0, 0}, {10, 0}, {10, 10}, {20, 20}};
  net.segments = {{0, 1}, {1, 2}, {2, 0}, {2, 3}};
  net.regions = {{{{0, 1, 2}}, doc::Winding::NonZero}};
  doc::Document d("Doc");
  const doc::NodeId id = add_layer(d, 1, doc::NodeType::Vector, 20, 20);
  doc::Node& n = *d.get_node_mut(id);
  n.kind = doc::NodeKind{doc::kinds::Vector{net}};
  n.strokes = {doc::Paint{doc::SolidPaint{}}};
  n.stroke.mut().align = doc::StrokeAlign::Center;
  n.stroke.mut().weight = 2;
  FigExportState state(d);
  // Comes before the layer's fields are built, as in the full export.
  number_fig_records(state);
  FigObject fields;
  fig_export_kind_fields(state, *d.node(id), nullptr, fields, false);
  const FigValue* stroke = field(fields, "strokeGeometry");
  ASSERT_NE(stroke, nullptr);
  const auto blob = std::get<std::uint64_t>(field(stroke->as_array()->front(), "commandsBlob")->kind);
  // The expected outline is made from the region's loops with the node's own stroke settings and
  // the same weight of 2.
  doc::StrokeProps centred = n.stroke.get();
  EXPECT_EQ(*state.blobs.at(blob), encode_commands_blob(pathops::plain_stroke(doc::fill_path(net), 2, centred)));
}

}  // namespace
}  // namespace sketvane::format
