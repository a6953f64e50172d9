/*
 * Builds small documents, exports one layer at a time through fig_export_kind_fields, and compares
 * field names, values and loss notes with what is expected. Calls to fields_of that share a
 * FigExportState also share its track ids and notes, so their order matters: a grid goes first,
 * then its children and copies. Tests start a new state where nothing may carry over, and the two
 * table tests build a new document for each row.
 */
#include "format/fig/export/fig_layout.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "format/fig/export/fig_layer.hpp"
#include "format/fig/export/fig_export_test_support.hpp"

namespace sketvane::format {
namespace {

using doc::NodeId;
using doc::NodeType;
using namespace testing;

FigObject fields_of(FigExportState& state, NodeId id) {
  // Numbers the records on the first call only, so later calls on the same state keep the ids and
  // counters reached so far.
  if (state.layer_ids.empty()) number_fig_records(state);
  // The id must be in the document, as the node is dereferenced unchecked.
  const doc::Node* node = state.document.node(id);
  const doc::Node* parent = node->parent ? state.document.node(*node->parent) : nullptr;
  FigObject fields;
  fig_export_kind_fields(state, *node, parent, fields, false);
  return fields;
}

// The field names from `first` (inclusive) up to the end of the layout fields.
std::vector<std::string> layout_names(const FigObject& fields) {
  std::vector<std::string> out;
  // Collecting starts at a name that can open the layout fields and goes on until the geometry.
  // Names such as stackWrap or bordersTakeSpace are therefore picked up only after stackMode.
  bool on = false;
  for (const FigEntry& e : fields) {
    if (e.name == "stackMode" || e.name == "layoutGrids" || e.name.starts_with("stackChild") ||
        e.name == "stackPositioning" || e.name == "minSize" || e.name == "maxSize" || e.name.starts_with("grid"))
      on = true;
    // Comes after the start test and before the append, so the geometry's own name is left out.
    if (e.name == "fillGeometry" || e.name == "strokeGeometry") on = false;
    if (on) out.emplace_back(e.name);
  }
  return out;
}

std::vector<std::uint32_t> track_ids(const FigValue* map) {
  std::vector<std::uint32_t> out;
  // A missing field gives an empty list, which fails the comparison instead of crashing the test.
  if (!map) return out;
  // The number is held as 64 bits in the value, while track ids are 32 bits wide, so narrowing
  // loses nothing.
  for (const FigValue& e : *field(*map, "entries")->as_array())
    out.push_back(static_cast<std::uint32_t>(std::get<std::uint64_t>(field(*field(e, "id"), "localID")->kind)));
  return out;
}

TEST(FigLayout, OwnLayoutFieldsByModeAndSizing) {
  doc::Document d("Doc");
  const NodeId frame = add_layer(d, 1, NodeType::Frame, 100, 100);
  doc::AutoLayout l;
  l.mode = doc::LayoutMode::Vertical;
  mut(d, frame).layout = l;
  doc::ChildLayout own;
  // Only the height hugs, so the two sizing fields must differ and a swap of the axes would show.
  own.sizing_v = doc::Sizing::Hug;
  mut(d, frame).child_layout = own;
  FigExportState state(d);
  const FigObject fields = fields_of(state, frame);
  EXPECT_EQ(layout_names(fields),
            (std::vector<std::string>{"stackMode", "stackWrap", "stackHorizontalPadding", "stackVerticalPadding",
                                      "stackPaddingRight", "stackPaddingBottom", "stackPrimaryAlignItems",
                                      "stackCounterAlignItems", "stackPrimarySizing", "stackCounterSizing",
                                      "bordersTakeSpace", "stackReverseZIndex", "stackSpacing", "stackCounterSpacing",
                                      "stackCounterAlignContent"}));
  EXPECT_EQ(enum_of(field(fields, "stackPrimarySizing")), "RESIZE_TO_FIT");
  EXPECT_EQ(enum_of(field(fields, "stackCounterSizing")), "FIXED");
  // The sizing stays as it was and only the direction turns, which must swap the two results.
  l.mode = doc::LayoutMode::Horizontal;
  mut(d, frame).layout = l;
  FigExportState again(d);
  const FigObject horizontal = fields_of(again, frame);
  EXPECT_EQ(enum_of(field(horizontal, "stackPrimarySizing")), "FIXED");
  EXPECT_EQ(enum_of(field(horizontal, "stackCounterSizing")), "RESIZE_TO_FIT");
}

TEST(FigLayout, LayoutGridsOnFrameKindsOnly) {
  doc::Document d("Doc");
  const NodeId frame = add_layer(d, 1, NodeType::Frame);
  const NodeId section = add_layer(d, 1, NodeType::Section);
  const NodeId group = add_layer(d, 1, NodeType::Group);
  // All three get the same two grids, so the kind of layer is the only difference between them.
  for (NodeId id : {frame, section, group}) mut(d, id).rare_mut().grids = {doc::LayoutGrid{}, doc::LayoutGrid{}};
  FigExportState state(d);
  EXPECT_EQ(layout_names(fields_of(state, frame)), (std::vector<std::string>{"layoutGrids"}));
  EXPECT_EQ(field(fields_of(state, frame), "layoutGrids")->as_array()->size(), 2u);
  // Has to be checked before the section and the group are exported, because they add to the same
  // notes.
  EXPECT_TRUE(state.notes.empty());
  EXPECT_EQ(layout_names(fields_of(state, section)), std::vector<std::string>{});
  EXPECT_EQ(layout_names(fields_of(state, group)), std::vector<std::string>{});
  // Two layers lose their grids, yet the note is expected once.
  EXPECT_EQ(state.notes, std::vector<std::string>{std::string(kFigOffFrameLayoutNote)});
}

// Layout a file can't hold, or that a reader takes as something else, is
// noted; what it holds is not.
TEST(FigLayout, LayoutTheFormatCantHoldIsNoted) {
  using T = doc::GridTrack;
  using S = doc::Sizing;
  const auto layout = [](doc::MainAlign align, std::vector<T> columns = {}) {
    doc::AutoLayout l;
    l.main_align = align;
    // Columns turn the layout into a grid whose count matches the list; without them the mode
    // keeps its default.
    if (!columns.empty()) {
      l.mode = doc::LayoutMode::Grid;
      l.grid_columns = static_cast<std::uint32_t>(columns.size());
      l.column_tracks = std::move(columns);
    }
    return l;
  };
  struct Case {
    std::string_view what;
    NodeType type;
    std::function<void(doc::Node&)> set;
    std::vector<std::string_view> notes;
  };
  // Rows with an empty list are controls: they guard against notes on layout that is kept. In the
  // last row the fixed track must not also count as an unequal share, so 100 beside 1 gives one
  // note.
  const Case cases[] = {
      {"group layout", NodeType::Group, [](doc::Node& n) { n.layout = doc::AutoLayout{}; }, {kFigOffFrameLayoutNote}},
      {"shape grid link", NodeType::Rectangle, [](doc::Node& n) { n.rare_mut().styles.grid = "s1"; },
       {kFigOffFrameLayoutNote}},
      {"shape grids", NodeType::Ellipse, [](doc::Node& n) { n.rare_mut().grids = {doc::LayoutGrid{}}; },
       {kFigOffFrameLayoutNote}},
      {"plain group", NodeType::Group, [](doc::Node&) {}, {}},
      {"instance layout and grids", NodeType::Instance,
       [](doc::Node& n) {
         n.layout = doc::AutoLayout{};
         n.rare_mut().grids = {doc::LayoutGrid{}};
       },
       {}},
      {"space between", NodeType::Frame, [&](doc::Node& n) { n.layout = layout(doc::MainAlign::SpaceBetween); }, {}},
      {"space around", NodeType::Frame, [&](doc::Node& n) { n.layout = layout(doc::MainAlign::SpaceAround); },
       {kFigSpacedAroundNote}},
      {"space evenly grid", NodeType::Component,
       [&](doc::Node& n) { n.layout = layout(doc::MainAlign::SpaceEvenly, {T{S::Fill, 1}}); }, {kFigSpacedAroundNote}},
      {"equal shares", NodeType::Frame,
       [&](doc::Node& n) { n.layout = layout(doc::MainAlign::Min, {T{S::Fill, 2}, T{S::Fill, 2}}); }, {}},
      {"unequal shares", NodeType::Frame,
       [&](doc::Node& n) { n.layout = layout(doc::MainAlign::Min, {T{S::Fill, 1}, T{S::Fill, 3}}); },
       {kFigUnequalTracksNote}},
      {"fixed beside a share", NodeType::Frame,
       [&](doc::Node& n) { n.layout = layout(doc::MainAlign::Min, {T{S::Fixed, 100}, T{S::Fill, 1}}); },
       {kFigGridTrackNote}},
  };
  for (const Case& c : cases) {
    // A new document and state for each case, so that a note from one can't satisfy another.
    doc::Document d("Doc");
    const NodeId id = add_layer(d, 1, c.type);
    c.set(mut(d, id));
    FigExportState state(d);
    fields_of(state, id);
    // Other writers' notes (a style or component not in the document) aside.
    std::vector<std::string> layout_notes;
    // Only these four notes are compared, so a note about child layout or cells would go unseen
    // here.
    for (const std::string& note : state.notes)
      for (std::string_view mine : {kFigOffFrameLayoutNote, kFigSpacedAroundNote, kFigUnequalTracksNote, kFigGridTrackNote})
        if (note == mine) layout_notes.push_back(note);
    EXPECT_EQ(layout_notes, std::vector<std::string>(c.notes.begin(), c.notes.end())) << c.what;
  }
}

TEST(FigLayout, GridTracksAreSharedByCopiesWithTheSameCounts) {
  doc::Document d("Doc");
  const NodeId component = add_layer(d, 1, NodeType::Component, 100, 100);
  doc::AutoLayout grid;
  grid.mode = doc::LayoutMode::Grid;
  grid.grid_columns = 3;
  grid.grid_rows = 2;
  mut(d, component).layout = grid;
  const NodeId same = add_layer(d, 1, NodeType::Instance, 100, 100);
  // Makes the layer a copy of the component, so that its tracks are looked up under the
  // component's id.
  mut(d, same).kind = doc::NodeKind{doc::kinds::Instance{component, {}}};
  mut(d, same).layout = grid;
  const NodeId wider = add_layer(d, 1, NodeType::Instance, 100, 100);
  mut(d, wider).kind = doc::NodeKind{doc::kinds::Instance{component, {}}};
  doc::AutoLayout four = grid;
  four.grid_columns = 4;
  // Lists one track for four columns. The fixed size is what raises the note expected at the end,
  // which the copy with matching counts must not raise.
  four.column_tracks = {doc::GridTrack{doc::Sizing::Fixed, 20}};
  mut(d, wider).layout = four;
  FigExportState state(d);
  number_fig_records(state);
  // Read after numbering, which may itself move the counter. The expected ids are relative to it,
  // so they don't depend on how many records came before.
  const std::uint32_t n = state.session2_counter;
  const FigObject first = fields_of(state, component);
  // Columns are numbered before rows: three columns take n + 1 to n + 3, and two rows take n + 4
  // and n + 5.
  EXPECT_EQ(track_ids(field(first, "gridColumns")), (std::vector<std::uint32_t>{n + 1, n + 2, n + 3}));
  EXPECT_EQ(track_ids(field(first, "gridRows")), (std::vector<std::uint32_t>{n + 4, n + 5}));
  const auto positions = *field(*field(first, "gridColumns"), "entries")->as_array();
  EXPECT_EQ(*field(positions[0], "position"), FigValue::text("!!!!"));
  // The last character is a double quote, which follows the exclamation mark in ASCII, so the
  // second track sorts after the first.
  EXPECT_EQ(*field(positions[1], "position"), FigValue::text("!!!\""));
  // Both counts match the component's, so its ids return and the counter stays at n + 5.
  const FigObject copy = fields_of(state, same);
  EXPECT_EQ(track_ids(field(copy, "gridColumns")), (std::vector<std::uint32_t>{n + 1, n + 2, n + 3}));
  EXPECT_EQ(track_ids(field(copy, "gridRows")), (std::vector<std::uint32_t>{n + 4, n + 5}));
  EXPECT_TRUE(state.notes.empty());
  // Four columns don't match the stored three, so numbering goes on at n + 6 and nothing is
  // reused.
  const FigObject other = fields_of(state, wider);
  EXPECT_EQ(track_ids(field(other, "gridColumns")), (std::vector<std::uint32_t>{n + 6, n + 7, n + 8, n + 9}));
  EXPECT_EQ(state.notes, (std::vector<std::string>{std::string(kFigGridTrackNote)}));

  doc::AutoLayout huge = grid;
  huge.grid_columns = 5000;
  mut(d, component).layout = huge;
  // The earlier state already holds tracks for this component; a new one tests the cap by itself.
  // Of the 5000 columns, 1000 are written.
  FigExportState capped(d);
  EXPECT_EQ(track_ids(field(fields_of(capped, component), "gridColumns")).size(), kFigMaxGridTracks);
}

TEST(FigLayout, ChildFieldsInAutoLayoutParents) {
  struct Row {
    const char* what;
    doc::LayoutMode parent_mode;
    std::function<void(doc::ChildLayout&)> change;
    std::vector<std::string> want;
    std::string detail;  // the debug text of the last field, when given
    // Compared with the whole list of notes, so a row that leaves this empty also claims that its
    // child layout reads back unchanged.
    std::vector<std::string> notes = {};
  } rows[] = {
      {"fill width in a row", doc::LayoutMode::Horizontal,
       [](doc::ChildLayout& c) { c.sizing_h = doc::Sizing::Fill; }, {"stackChildPrimaryGrow"}, "Float(1)"},
      {"fill width in a column", doc::LayoutMode::Vertical,
       [](doc::ChildLayout& c) { c.sizing_h = doc::Sizing::Fill; }, {"stackChildAlignSelf"}, "Enum(STRETCH)"},
      {"fill width in a grid", doc::LayoutMode::Grid, [](doc::ChildLayout& c) { c.sizing_h = doc::Sizing::Fill; },
       {"stackChildPrimaryGrow"}, ""},
      {"absolute", doc::LayoutMode::Horizontal, [](doc::ChildLayout& c) { c.absolute = true; },
       {"stackPositioning"}, "Enum(ABSOLUTE)"},
      {"only a max height", doc::LayoutMode::Horizontal, [](doc::ChildLayout& c) { c.max_h = 200; }, {"maxSize"},
       "Object((value, Object((x, Float(0)), (y, Float(200)))))"},
      {"min and max", doc::LayoutMode::Horizontal,
       [](doc::ChildLayout& c) {
         // Two separate limits on one axis give two fields, and the height in both is unset.
         c.min_w = 5;
         c.max_w = 50;
       },
       {"minSize", "maxSize"}, ""},
      {"anchors inside the grid", doc::LayoutMode::Grid,
       [](doc::ChildLayout& c) {
         // Column 2 is the last of the three set up below. The row count keeps its default, which
         // has to be at least 2 for row 1 to get an anchor.
         c.grid_column = 2;
         c.grid_row = 1;
         c.grid_column_span = 3;
       },
       {"gridColumnAnchor", "gridRowAnchor", "gridColumnSpan"}, "Int(3)"},
      // A reader takes a span of 1000 tracks at most.
      {"a span past what a reader takes", doc::LayoutMode::Grid,
       [](doc::ChildLayout& c) { c.grid_column_span = 4'000'000'000u; }, {"gridColumnSpan"}, "Int(2147483647)",
       {std::string(kFigChildLayoutNote)}},
      {"a column past the grid", doc::LayoutMode::Grid,
       [](doc::ChildLayout& c) {
         // Column 7 has no track and so no anchor, but the row span doesn't depend on it and is
         // still written.
         c.grid_column = 7;
         c.grid_row_span = 2;
       },
       {"gridRowSpan"}, "Int(2)", {std::string(kFigOutsideGridNote)}},
      {"aligned in its cell", doc::LayoutMode::Grid,
       [](doc::ChildLayout& c) {
         // The alignment has a note of its own, so the general child layout note must not appear
         // beside it.
         c.grid_column = 0;
         c.grid_align_v = doc::GridCellAlign::Center;
       },
       {"gridColumnAnchor"}, "", {std::string(kFigCellAlignNote)}},
  };
  for (const Row& r : rows) {
    doc::Document d("Doc");
    const NodeId frame = add_layer(d, 1, NodeType::Frame, 100, 100);
    doc::AutoLayout l;
    l.mode = r.parent_mode;
    // Set for all rows of the table, though only a grid parent uses it.
    l.grid_columns = 3;
    mut(d, frame).layout = l;
    const NodeId child = add_layer(d, frame, NodeType::Rectangle);
    doc::ChildLayout c;
    r.change(c);
    mut(d, child).child_layout = c;
    FigExportState state(d);
    // The result is dropped; the call is needed because writing the parent records its track ids.
    // Without it the grid rows would get neither anchors nor spans.
    fields_of(state, frame);
    const FigObject fields = fields_of(state, child);
    EXPECT_EQ(layout_names(fields), r.want) << r.what;
    // Only the last expected field is compared by value; rows with an empty detail check names
    // alone.
    if (!r.detail.empty() && !r.want.empty()) {
      EXPECT_EQ(fig_debug_text(*field(fields, r.want.back())), r.detail) << r.what;
    }
    // Covers the notes of the parent and the child together, as both were exported with this
    // state.
    EXPECT_EQ(state.notes, r.notes) << r.what;
  }
  // Outside auto layout the sizes are not written.
  doc::Document d("Doc");
  const NodeId plain = add_layer(d, 1, NodeType::Frame);
  const NodeId child = add_layer(d, plain, NodeType::Rectangle);
  doc::ChildLayout c;
  // The same kind of limit gives minSize in the table above, so the missing auto layout on the
  // parent is what keeps it out.
  c.min_w = 5;
  mut(d, child).child_layout = c;
  FigExportState state(d);
  EXPECT_EQ(layout_names(fields_of(state, child)), std::vector<std::string>{});
}

TEST(FigLayout, VariableModesOfCollectionsInTheDocument) {
  doc::Document d("Doc");
  auto& collections = d.variables.collections.mut();
  collections.push_back({"c1", "Theme", {{"m1", "Light"}, {"m2", "Dark"}}, std::nullopt});
  const NodeId frame = add_layer(d, 1, NodeType::Frame);
  // One choice names a collection of the document and the other doesn't, so a single map shows
  // both the kept entry and the skipped one.
  mut(d, frame).rare_mut().var_modes = {{"c1", "m2"}, {"gone", "m9"}};
  const NodeId plain = add_layer(d, 1, NodeType::Frame);
  FigExportState state(d);
  const FigObject fields = fields_of(state, frame);
  const FigValue* map = field(fields, "variableModeBySetMap");
  // Stops the test here if the field is missing, since the lines below dereference it.
  ASSERT_NE(map, nullptr);
  ASSERT_EQ(field(*map, "entries")->as_array()->size(), 1u);
  const FigValue& entry = field(*map, "entries")->as_array()->front();
  // Collections are numbered in session 1 and modes in session 2, so mixing the two up would fail
  // even if the local numbers were equal.
  EXPECT_EQ(*field(*field(entry, "variableSetID"), "guid"), fig_guid({1, state.collection_ids.at("c1")}));
  EXPECT_EQ(*field(entry, "variableModeID"), fig_guid({2, state.mode_ids.at({"c1", "m2"})}));
  EXPECT_EQ(state.notes, (std::vector<std::string>{std::string(kFigMissingModeNote)}));
  // A layer with no chosen modes gets no field at all, not an empty map.
  EXPECT_EQ(field(fields_of(state, plain), "variableModeBySetMap"), nullptr);
}

}  // namespace
}  // namespace sketvane::format
