/*
 * Exports small documents built in memory and checks the single message that comes back. In each
 * test a document is filled and an export state made from it. fig_export_nodes then walks it, and
 * the test reads the records and blobs from the returned message and the layer ids and notes from
 * the state. Expected values come from literals, from counts worked out by hand, or from running
 * the stroke outliner directly on the same layers.
 */
#include "format/fig/export/fig_walk.hpp"

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "doc/tree/geometry_outline.hpp"
#include "doc/tree/tree.hpp"
#include "doc/values/comment.hpp"
#include "doc/vector/vector_path.hpp"
#include "format/fig/export/fig_export_test_support.hpp"
#include "format/fig/export/fig_geometry.hpp"
#include "format/fig/map/fig_blobs.hpp"
#include "geom/flatten.hpp"
#include "pathops/stroke_outline.hpp"

namespace sketvane::format {
namespace {

using doc::NodeId;
using doc::NodeType;
using namespace testing;

// Returns a reference into the message, so the message has to outlive it. A message without a
// nodeChanges list would be dereferenced as null.
const FigArray& records(const FigValue& message) { return *field(message, "nodeChanges")->as_array(); }

// The text "(none)" stands for a record with no parentIndex, as the DOCUMENT record has.
std::string position_of(const FigValue& record) {
  const FigValue* index = field(record, "parentIndex");
  if (!index) return "(none)";
  return std::get<std::string>(field(*index, "position")->kind);
}

TEST(FigWalk, DocumentThenPagesWithPositionsAndNoBlobs) {
  doc::Document d("Menu");
  d.color_profile = doc::ColorProfile::DisplayP3;
  doc::add_page(d, "Two").value();
  doc::add_page(d, "Three").value();
  FigExportState state(d);
  const FigValue message = fig_export_nodes(state);
  EXPECT_EQ(field_names(*message.as_object()),
            (std::vector<std::string>{"type", "sessionID", "nodeChanges", "blobs"}));
  const FigArray& r = records(message);
  // The new document already holds one page, so two added pages give 1 + 3 = 4 records. The
  // assertion stops the test before r[3] could be read out of range.
  ASSERT_EQ(r.size(), 4u);
  EXPECT_EQ(enum_of(field(r[0], "type")), "DOCUMENT");
  EXPECT_EQ(field(r[0], "parentIndex"), nullptr);
  EXPECT_EQ(enum_of(field(r[0], "documentColorProfile")), "DISPLAY_P3");
  EXPECT_EQ(field_names(*r[1].as_object()),
            (std::vector<std::string>{"guid", "phase", "parentIndex", "type", "name", "visible", "opacity",
                                      "transform", "strokeWeight", "strokeAlign", "strokeJoin",
                                      "backgroundColor", "backgroundOpacity", "backgroundEnabled"}));
  // Siblings sort by the bytes of this string. Index 0 is four '!' characters, and the last
  // character moves one ASCII code up per index: '!', then '"', then '#'.
  EXPECT_EQ(position_of(r[1]), "!!!!");
  EXPECT_EQ(position_of(r[2]), "!!!\"");
  EXPECT_EQ(position_of(r[3]), "!!!#");
  for (std::size_t i = 1; i < 4; ++i) {
    EXPECT_EQ(enum_of(field(r[i], "type")), "CANVAS");
    EXPECT_EQ(*field(*field(r[i], "parentIndex"), "guid"), fig_guid({0, 0}));
  }
  EXPECT_TRUE(field(message, "blobs")->as_array()->empty());
  EXPECT_TRUE(state.node_changes.empty());
  EXPECT_TRUE(state.notes.empty());
}

// Outlines of tens of thousands of steps are made apart from the rest, on
// threads of their own ahead of the walk; each layer still gets its own
// outline, in its own record, whatever the order they are made in and
// however many wait for the walk.
TEST(FigWalk, LargeOutlinesEachInTheirOwnLayersRecord) {
  // An arch whose flattening takes over 60,000 steps.
  auto arch = [](double size) {
    doc::kinds::Vector v;
    v.network.vertices = {{0, 0}, {size, 0}};
    v.network.segments = {{0, 1, {0, size}, {0, size}}};
    return v;
  };
  // Doubles the size until one arch alone reaches the step count, so the test follows the
  // flattening tolerance instead of relying on a fixed size.
  double size = 1000;
  while (geom::flatten_step_count(doc::to_path(arch(size).network), geom::kFlattenTolerance) < 60'000) size *= 2;
  doc::Document d("Arches");
  const NodeId frame = add_layer(d, 1, NodeType::Frame, 100, 100);
  std::vector<NodeId> stroked;
  for (int i = 0; i < 7; ++i) {
    // Even i gives a large arch, odd i a small star. Arches 0 and 2 go in the frame, 4 and 6
    // straight on page 1. Sizes and weights differ with i, so an outline stored under the wrong
    // layer would not match.
    const NodeId id = i % 2 == 0 ? doc::insert_new_node(d, i < 4 ? frame : NodeId{1}, doc::NodeKind{arch(size * (1 + i * 0.1))},
                                                        "Arch", 0, 0, size, size)
                                       .value()
                                 : add_layer(d, frame, NodeType::Star, 40 + i, 40);
    mut(d, id).strokes = {doc::Paint{doc::SolidPaint{{0, 0, 0, 1}}}};
    mut(d, id).stroke.mut().weight = 2 + i;
    mut(d, id).stroke.mut().align = doc::StrokeAlign::Center;
    stroked.push_back(id);
  }
  FigExportState state(d);
  const FigValue message = fig_export_nodes(state);
  const FigArray& blobs = *field(message, "blobs")->as_array();
  // Each layer keeps a list because its geometry may be several entries. They are appended in
  // record order, so the later comparison also checks the order of the parts.
  std::map<std::uint32_t, std::vector<FigBytes>> written;  // by localID
  for (const FigValue& record : records(message)) {
    const FigValue* geometry = field(record, "strokeGeometry");
    if (!geometry) continue;
    const auto local = std::get<std::uint64_t>(field(*field(record, "guid"), "localID")->kind);
    for (const FigValue& entry : *geometry->as_array()) {
      const auto index = std::get<std::uint64_t>(field(entry, "commandsBlob")->kind);
      ASSERT_LT(index, blobs.size());
      written[static_cast<std::uint32_t>(local)].push_back(std::get<FigBytes>(field(blobs[index], "bytes")->kind));
    }
  }
  // Checked before the loop below, whose operator[] would add an empty list for a layer without
  // geometry.
  ASSERT_EQ(written.size(), stroked.size());
  std::size_t cut = 0;
  for (const NodeId id : stroked) {
    const doc::Node& node = *d.node(id);
    // Only the weight is copied over. Any other stroke setting given to the layers above must be
    // set here too, or the expected outline will differ.
    doc::StrokeProps centred;
    centred.weight = node.stroke.get().weight;
    const geom::BezierPath path =
        node.as<doc::kinds::Vector>() ? doc::to_path(node.as<doc::kinds::Vector>()->network) : *doc::shape_path(node);
    // An outline of more commands than a reader takes from one blob comes
    // in parts of at most so many.
    const FigBytes whole = encode_commands_blob(pathops::plain_stroke(path, centred.weight, centred));
    std::vector<FigBytes> want{whole};
    // An empty count means the blob exceeds the command limit, and the single expected blob is
    // then replaced by its parts.
    if (!commands_blob_count(whole, kFigBlobCommandLimit)) {
      CommandsBlobParts parts;
      pathops::plain_stroke_parts_to(parts, path, centred.weight, centred, kFigBlobCommandLimit);
      want.clear();
      for (const FigBlobBuffer& part : std::move(parts).take()) {
        EXPECT_TRUE(commands_blob_count(part, kFigBlobCommandLimit).has_value());
        want.emplace_back(part.begin(), part.end());
      }
      ++cut;
    }
    EXPECT_EQ(written[state.layer_ids.at(id)], want) << node.name << " " << id;
  }
  // Without at least one outline over the limit, the splitting would go untested and the test
  // would still pass.
  EXPECT_GT(cut, 0u);
}

TEST(FigWalk, DepthLimitSkippedChildrenAndPageNotes) {
  doc::Document d("Doc");
  NodeId parent = 1;
  // Frame n sits at depth n below the page, so frames 257 to 300 are beyond the limit and 256
  // remain.
  for (int depth = 1; depth <= 300; ++depth) parent = add_layer(d, parent, NodeType::Frame);
  const NodeId page2 = doc::add_page(d, "Two").value();
  const NodeId frame = add_layer(d, page2, NodeType::Frame);
  add_layer(d, frame, NodeType::Rectangle);
  const NodeId gone = add_layer(d, frame, NodeType::Rectangle);
  const NodeId third = add_layer(d, frame, NodeType::Ellipse);
  // The record goes but the parent still lists it.
  ASSERT_TRUE(d.erase_node(gone, false));
  d.get_node_mut(page2)->kind.mut_as<doc::kinds::Page>()->prototype.custom_size = {1280, 721};
  d.comments = {doc::Comment{}};

  FigExportState state(d);
  const FigValue message = fig_export_nodes(state);
  const FigArray& r = records(message);
  // DOCUMENT, page 1, 256 frames, page 2, its frame and two children.
  ASSERT_EQ(r.size(), 1u + 1u + 256u + 1u + 3u);
  // The erased layer held index 1 in the frame's list. The ellipse keeps index 2, so the gap is
  // not closed when positions are given.
  EXPECT_EQ(position_of(r.back()), fig_position_string(2));
  EXPECT_EQ(*field(r.back(), "guid"), fig_guid({1, state.layer_ids.at(third)}));
  // The whole list is compared: the depth note appears once although 44 frames are dropped, and
  // the erased child adds no note.
  EXPECT_EQ(state.notes, (std::vector<std::string>{std::string(kFigDepthNote), std::string(kFigPrototypeDeviceNote),
                                                   std::string(kFigCommentsNote)}));
}

}  // namespace
}  // namespace sketvane::format
