/*
 * Turns a layer's auto layout, layout grids, variable modes and place in its parent into fields
 * appended to the caller's record. fig_layout_fields writes the layer's own layout, then its
 * fields as a child of an auto-layout parent, and last rebuilds what a reader would get, to note
 * any difference. Writing a grid stores its track ids in state.grid_tracks under the layer from
 * grid_definition_end, and children look up their anchors there. A grid parent must therefore be
 * written before its children, or their cells are left out. Losses become notes in the state and
 * don't stop the export.
 */
#include "format/fig/export/fig_layout.hpp"

#include <algorithm>
#include <limits>

#include "format/fig/export/fig_text.hpp"

namespace sketvane::format {

namespace {

using doc::NodeType;

std::string_view main_align_name(doc::MainAlign a) {
  switch (a) {
    case doc::MainAlign::Min: return "MIN";
    case doc::MainAlign::Center: return "CENTER";
    case doc::MainAlign::Max: return "MAX";
    case doc::MainAlign::SpaceBetween: return "SPACE_BETWEEN";
    case doc::MainAlign::SpaceAround: return "SPACE_AROUND";
    case doc::MainAlign::SpaceEvenly: return "SPACE_EVENLY";
  }
  // Reached only by a value outside the enumerators above.
  return "MIN";
}

std::string_view cross_align_name(doc::CrossAlign a) {
  switch (a) {
    case doc::CrossAlign::Min: return "MIN";
    case doc::CrossAlign::Center: return "CENTER";
    case doc::CrossAlign::Max: return "MAX";
    case doc::CrossAlign::Baseline: return "BASELINE";
  }
  return "MIN";
}

// Fill is written as FIXED here, because a layer that fills its parent says so through the
// stackChild fields in child_fields.
std::string_view stack_size(doc::Sizing s) { return s == doc::Sizing::Hug ? "RESIZE_TO_FIT" : "FIXED"; }

// The pair is written whole even when one side is unset, with 0 for the missing side: a max height
// of 200 alone gives (0, 200).
FigValue optional_vector(std::optional<double> x, std::optional<double> y) {
  FigValue v = FigValue::object();
  v.add("value", fig_vector(x.value_or(0), y.value_or(0)));
  return v;
}

// Steps the counter before returning it, so with the counter at 10 the first id is 11. At the
// largest 32-bit value it stays put instead of wrapping round to 0.
std::uint32_t next_track_id(FigExportState& state) {
  if (state.session2_counter != std::numeric_limits<std::uint32_t>::max()) ++state.session2_counter;
  return state.session2_counter;
}

// The kinds whose own layout is written. read_back_child_layout asks the same question of the
// layer and its parent, so a kind added here changes both what is written and what counts as lost.
bool frame_like(NodeType type) {
  return type == NodeType::Frame || type == NodeType::Component || type == NodeType::ComponentSet ||
         type == NodeType::Instance;
}

void own_layout_fields(FigExportState& state, const doc::Node& node, const FigFieldBindings& grid_bindings,
                       FigObject& fields) {
  if (node.layout) {
    const doc::AutoLayout& l = *node.layout;
    // Whether a frame hugs its content is kept in its child layout, not in its auto layout, and is
    // read from there even when the parent has no auto layout.
    const doc::ChildLayout& own = node.child_layout.get();
    const bool vertical = l.mode == doc::LayoutMode::Vertical;
    fields.push_back({"stackMode", FigValue::enumeration(vertical ? "VERTICAL"
                                                         : l.mode == doc::LayoutMode::Grid ? "GRID"
                                                                                           : "HORIZONTAL")});
    fields.push_back({"stackWrap", FigValue::enumeration(l.wrap ? "WRAP" : "NO_WRAP")});
    // Padding runs top, right, bottom, left. The two fields without a side in their names hold the
    // left and the top alone.
    fields.push_back({"stackHorizontalPadding", FigValue::number(l.padding[3])});
    fields.push_back({"stackVerticalPadding", FigValue::number(l.padding[0])});
    fields.push_back({"stackPaddingRight", FigValue::number(l.padding[1])});
    fields.push_back({"stackPaddingBottom", FigValue::number(l.padding[2])});
    fields.push_back({"stackPrimaryAlignItems", FigValue::enumeration(main_align_name(l.main_align))});
    // The field has these names, but a reader takes both as space between.
    if (l.main_align == doc::MainAlign::SpaceAround || l.main_align == doc::MainAlign::SpaceEvenly)
      note_loss(state, kFigSpacedAroundNote);
    fields.push_back({"stackCounterAlignItems", FigValue::enumeration(cross_align_name(l.cross_align))});
    // The primary axis is the height in a column and the width otherwise, grids included. A frame
    // that hugs only its height gets a primary RESIZE_TO_FIT in a column, and a counter one in a
    // row.
    fields.push_back({"stackPrimarySizing", FigValue::enumeration(stack_size(vertical ? own.sizing_v : own.sizing_h))});
    fields.push_back({"stackCounterSizing", FigValue::enumeration(stack_size(vertical ? own.sizing_h : own.sizing_v))});
    fields.push_back({"bordersTakeSpace", FigValue::boolean(l.strokes_included)});
    fields.push_back({"stackReverseZIndex", FigValue::boolean(l.reverse_z)});
    if (l.mode != doc::LayoutMode::Grid) {
      fields.push_back({"stackSpacing", FigValue::number(l.gap)});
      fields.push_back({"stackCounterSpacing", FigValue::number(l.cross_gap)});
      fields.push_back({"stackCounterAlignContent",
                        FigValue::enumeration(l.content_align == doc::ContentAlign::SpaceBetween ? "SPACE_BETWEEN"
                                                                                                 : "AUTO")});
    } else {
      // An instance and its main component lead to the same id, which is how copies come to share
      // track ids.
      const doc::NodeId end = grid_definition_end(state.document, node.id);
      const std::uint32_t columns = std::min(l.grid_columns, kFigMaxGridTracks);
      const std::uint32_t rows = std::min(l.grid_rows, kFigMaxGridTracks);
      std::pair<std::vector<std::uint32_t>, std::vector<std::uint32_t>> ids;
      const auto known = state.grid_tracks.find(end);
      // Ids are reused only when both counts match, after the cap. An instance of a 3 by 2 grid
      // that has 4 columns gets new ids for its rows as well.
      if (known != state.grid_tracks.end() && known->second.first.size() == columns &&
          known->second.second.size() == rows) {
        ids = known->second;
      } else {
        for (std::uint32_t i = 0; i < columns; ++i) ids.first.push_back(next_track_id(state));
        for (std::uint32_t i = 0; i < rows; ++i) ids.second.push_back(next_track_id(state));
      }
      fields.push_back({"gridColumnGap", FigValue::number(l.gap)});
      fields.push_back({"gridRowGap", FigValue::number(l.cross_gap)});
      fields.push_back({"gridColumns", fig_guid_position_map(ids.first)});
      fields.push_back({"gridRows", fig_guid_position_map(ids.second)});
      // Looks only at tracks that are listed; the lists may be shorter than the column and row
      // counts.
      const auto sized = [](const doc::GridTrack& t) { return t.sizing != doc::Sizing::Fill; };
      if (std::any_of(l.column_tracks.begin(), l.column_tracks.end(), sized) ||
          std::any_of(l.row_tracks.begin(), l.row_tracks.end(), sized))
        note_loss(state, kFigGridTrackNote);
      // Tracks are written as ids alone, so each takes an equal share.
      const auto unequal = [](const std::vector<doc::GridTrack>& tracks) {
        // Holds the share of the last Fill track. Shares 1 and 3 differ, 2 and 2 don't, and other
        // tracks are skipped because the note above covers them.
        std::optional<double> share;
        for (const doc::GridTrack& t : tracks) {
          if (t.sizing != doc::Sizing::Fill) continue;
          if (share && *share != t.value) return true;
          share = t.value;
        }
        return false;
      };
      if (unequal(l.column_tracks) || unequal(l.row_tracks)) note_loss(state, kFigUnequalTracksNote);
      // Replaces the entry even when an earlier copy had other counts. Children of that copy must
      // have been written by then, or their anchors would name the tracks of this one.
      state.grid_tracks[end] = std::move(ids);
    }
  }
  // Layout grids don't depend on auto layout, so a frame without one still gets them. The index
  // passed along matches a grid to its bindings.
  const std::vector<doc::LayoutGrid>& grids = node.rare().grids;
  if (!grids.empty()) {
    FigArray out;
    out.reserve(grids.size());
    for (std::size_t i = 0; i < grids.size(); ++i) out.push_back(fig_layout_grid(grids[i], i, grid_bindings));
    fields.push_back({"layoutGrids", FigValue::array(std::move(out))});
  }
}

// The parent must have an auto layout, as it is dereferenced unchecked; fig_layout_fields tests
// for it.
void child_fields(FigExportState& state, const doc::Node& node, const doc::Node& parent, FigObject& fields) {
  const doc::AutoLayout& pl = *parent.layout;
  const doc::ChildLayout& c = node.child_layout.get();
  const bool vertical = pl.mode == doc::LayoutMode::Vertical;
  const doc::Sizing primary = vertical ? c.sizing_v : c.sizing_h;
  const doc::Sizing counter = vertical ? c.sizing_h : c.sizing_v;
  // Fill along the parent's primary axis is written as growth, and across it as stretching. A
  // child that fills the width grows in a row but stretches in a column.
  if (primary == doc::Sizing::Fill) fields.push_back({"stackChildPrimaryGrow", FigValue::number(1.0)});
  if (counter == doc::Sizing::Fill) fields.push_back({"stackChildAlignSelf", FigValue::enumeration("STRETCH")});
  if (c.absolute) fields.push_back({"stackPositioning", FigValue::enumeration("ABSOLUTE")});
  if (c.min_w || c.min_h) fields.push_back({"minSize", optional_vector(c.min_w, c.min_h)});
  if (c.max_w || c.max_h) fields.push_back({"maxSize", optional_vector(c.max_w, c.max_h)});
  if (pl.mode != doc::LayoutMode::Grid) return;
  // A file places a layer in its cells, with no alignment inside them.
  if (c.grid_align_h || c.grid_align_v) note_loss(state, kFigCellAlignNote);
  // The entry exists once the parent grid has been written with this state. Without it the spans
  // are skipped along with the anchors.
  const auto tracks = state.grid_tracks.find(grid_definition_end(state.document, parent.id));
  if (tracks == state.grid_tracks.end()) return;
  const auto& [column_ids, row_ids] = tracks->second;
  // The index counts from 0, so 2 is the last of three columns.
  if (c.grid_column && *c.grid_column < column_ids.size())
    fields.push_back({"gridColumnAnchor", fig_guid({2, column_ids[*c.grid_column]})});
  if (c.grid_row && *c.grid_row < row_ids.size())
    fields.push_back({"gridRowAnchor", fig_guid({2, row_ids[*c.grid_row]})});
  // An anchor names one of the grid's tracks; past the last there is none.
  if ((c.grid_column && *c.grid_column >= column_ids.size()) || (c.grid_row && *c.grid_row >= row_ids.size()))
    note_loss(state, kFigOutsideGridNote);
  // Keeps the span within a signed 32-bit integer: 4,000,000,000 is written as 2,147,483,647. A
  // span of 0 writes no field.
  constexpr std::uint32_t kMaxSpan = std::numeric_limits<std::int32_t>::max();
  if (c.grid_column_span != 0)
    fields.push_back({"gridColumnSpan", FigValue::integer(std::min(c.grid_column_span, kMaxSpan))});
  if (c.grid_row_span != 0) fields.push_back({"gridRowSpan", FigValue::integer(std::min(c.grid_row_span, kMaxSpan))});
}

// The layer's child layout with its limits as the floats a file holds.
doc::ChildLayout as_written(const doc::ChildLayout& c) {
  doc::ChildLayout out = c;
  // fig_layout_fields compares this with limits rounded the same way. Without the rounding here, a
  // limit that a float can't hold exactly would be noted as lost.
  for (std::optional<double>* v : {&out.min_w, &out.max_w, &out.min_h, &out.max_h})
    if (*v) **v = fig_float(**v);
  return out;
}

// The child layout that a reader rebuilds from the record: hugging from the
// layer's own auto layout or from its text's resizing, the rest from the
// fields written for a layer in an auto-layout parent. Cell alignments and
// places beyond a grid's last track have notes of their own and are taken
// as kept; limits are compared as the floats written.
doc::ChildLayout read_back_child_layout(const FigExportState& state, const doc::Node& node, const doc::Node* parent) {
  const doc::ChildLayout& c = node.child_layout.get();
  // Starts from the defaults and copies only what survives, so a value that isn't copied shows up
  // as a difference from the layer.
  doc::ChildLayout out;
  if (node.layout && frame_like(node.kind.type())) {
    if (c.sizing_h == doc::Sizing::Hug) out.sizing_h = doc::Sizing::Hug;
    if (c.sizing_v == doc::Sizing::Hug) out.sizing_v = doc::Sizing::Hug;
  }
  // Text hugs both ways when it resizes in width and height, and only vertically when it resizes
  // in height.
  if (const auto* text = node.as<doc::NodeKind::Text>()) {
    const doc::TextAutoResize resize = fig_text_resize(text->auto_resize, c);
    if (resize == doc::TextAutoResize::WidthAndHeight) out.sizing_h = doc::Sizing::Hug;
    if (resize == doc::TextAutoResize::WidthAndHeight || resize == doc::TextAutoResize::Height)
      out.sizing_v = doc::Sizing::Hug;
  }
  // Without an auto-layout parent no child fields are written, so a Fill, a limit or a cell set on
  // the layer counts as lost.
  if (!parent || !parent->layout) return out;
  // An auto layout on a layer other than a frame is noted as left out.
  if (!frame_like(parent->kind.type())) return as_written(c);
  if (c.sizing_h == doc::Sizing::Fill) out.sizing_h = doc::Sizing::Fill;
  if (c.sizing_v == doc::Sizing::Fill) out.sizing_v = doc::Sizing::Fill;
  out.absolute = c.absolute;
  // A limit that is zero, negative, not a number or at least 1e9 reads as none, and larger ones
  // are cut to 1e6: 2,000,000 comes back as 1,000,000.
  const auto limit = [](std::optional<double> v) -> std::optional<double> {
    if (!v) return std::nullopt;
    const double written = fig_float(*v);
    if (!(written > 0 && written < 1e9)) return std::nullopt;
    return std::min(written, 1e6);
  };
  out.min_w = limit(c.min_w);
  out.max_w = limit(c.max_w);
  out.min_h = limit(c.min_h);
  out.max_h = limit(c.max_h);
  if (parent->layout->mode != doc::LayoutMode::Grid) return out;
  out.grid_align_h = c.grid_align_h;
  out.grid_align_v = c.grid_align_v;
  // Without the grid's tracks nothing of the cell is written.
  if (!state.grid_tracks.contains(grid_definition_end(state.document, parent->id))) return out;
  out.grid_column = c.grid_column;
  out.grid_row = c.grid_row;
  // Lower than the cap in child_fields, so a span of 4,000,000,000 is written large, reads back as
  // 1000 and is noted.
  constexpr std::uint32_t kReadSpan = 1000;
  out.grid_column_span = std::min(c.grid_column_span, kReadSpan);
  out.grid_row_span = std::min(c.grid_row_span, kReadSpan);
  return out;
}

}  // namespace

void fig_variable_modes(FigExportState& state, const std::map<std::string, std::string, std::less<>>& var_modes,
                        FigObject& fields) {
  FigArray entries;
  for (const auto& [collection, mode] : var_modes) {
    const auto set = state.collection_ids.find(collection);
    // Modes are keyed by collection and mode together, so a mode listed under the wrong collection
    // isn't found.
    const auto local = state.mode_ids.find({collection, mode});
    if (set == state.collection_ids.end() || local == state.mode_ids.end()) {
      note_loss(state, kFigMissingModeNote);
      continue;
    }
    FigValue set_id = FigValue::object();
    set_id.add("guid", fig_guid({1, set->second}));
    FigValue entry = FigValue::object();
    entry.add("variableSetID", std::move(set_id));
    entry.add("variableModeID", fig_guid({2, local->second}));
    entries.push_back(std::move(entry));
  }
  // When no choice could be resolved the field is left out, not written as an empty map.
  if (entries.empty()) return;
  FigValue map = FigValue::object();
  map.add("entries", FigValue::array(std::move(entries)));
  fields.push_back({"variableModeBySetMap", std::move(map)});
}

FigValue fig_guid_position_map(std::span<const std::uint32_t> ids) {
  FigArray entries;
  entries.reserve(ids.size());
  for (std::size_t i = 0; i < ids.size(); ++i) {
    FigValue entry = FigValue::object();
    entry.add("id", fig_guid({2, ids[i]}));
    // The order of the tracks is carried by this string as well as by the order of the entries.
    entry.add("position", FigValue::text(fig_position_string(i)));
    entries.push_back(std::move(entry));
  }
  FigValue map = FigValue::object();
  map.add("entries", FigValue::array(std::move(entries)));
  return map;
}

doc::NodeId grid_definition_end(const doc::Document& document, doc::NodeId id) {
  // The step limit also ends the walk when links form a loop.
  for (int step = 0; step < 32; ++step) {
    const doc::Node* node = document.node(id);
    if (!node) break;
    // A source takes precedence over an instance's main component.
    std::optional<doc::NodeId> next = node->cold().source;
    if (!next) {
      if (const auto* instance = node->as<doc::kinds::Instance>()) next = instance->component;
    }
    // A link to a layer that is gone ends the walk at the last layer found. An id that isn't in
    // the document comes back unchanged.
    if (!next || !document.node(*next)) break;
    id = *next;
  }
  return id;
}

void fig_layout_fields(FigExportState& state, const doc::Node& node, const doc::Node* parent,
                       const FigFieldBindings& grid_bindings, FigObject& fields) {
  if (frame_like(node.kind.type())) own_layout_fields(state, node, grid_bindings, fields);
  // A file keeps auto layout and grids for frames alone; a group's or a
  // shape's would be written to be ignored.
  else if (node.layout || !node.rare().grids.empty() || node.rare().styles.grid)
    note_loss(state, kFigOffFrameLayoutNote);
  // Applies to a layer of any kind, since only the parent decides whether these fields have a
  // meaning.
  if (parent && parent->layout) child_fields(state, node, *parent, fields);
  // Catches losses that no single field reports. A minimum width of 0, for instance, is written in
  // minSize but reads back as no limit.
  if (!(read_back_child_layout(state, node, parent) == as_written(node.child_layout.get())))
    note_loss(state, kFigChildLayoutNote);
}

}  // namespace sketvane::format
