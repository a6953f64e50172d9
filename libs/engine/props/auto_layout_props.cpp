// Auto layout on a container: its mode, gaps, paddings, alignments,
// wrapping, stacking and grid. The layout pass of the commit then places
// the children by these values.

#include "engine/props/auto_layout_props_p.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "doc/values/char_scan.hpp"
#include "engine/core/args.hpp"
#include "engine/core/style_args.hpp"
#include "engine/props/value_readers.hpp"

namespace sketvane::engine::props {

// Only the gap and the four paddings are set here. The rest comes from the record's own
// initialisers, so a change there also changes what the first single-field edit of a plain layer
// produces.
doc::AutoLayout default_auto_layout() {
  doc::AutoLayout layout;
  layout.gap = 0;
  layout.padding = {0, 0, 0, 0};
  return layout;
}

// The reference points inside the layer's optional. Clearing or replacing the layout ends it, so
// use it at once and don't keep it.
doc::AutoLayout& auto_layout_mut(doc::Node& node) {
  std::optional<doc::AutoLayout>& layout = node.layout.mut();
  if (!layout) layout = default_auto_layout();
  return *layout;
}

namespace {

using json::Value;

constexpr std::string_view kLayoutValues = "layout: none|horizontal|vertical|grid";
// Upper bound that grid_count() applies both to a count given as a number and to the length of a
// track list.
constexpr double kMaxGridCount = 1000;

// Only set_layout() asks this. The single-field handlers go straight through auto_layout_mut(),
// whatever the kind of layer.
bool takes_auto_layout(const doc::Node& n) {
  return n.is(doc::NodeType::Frame) || n.is(doc::NodeType::Component) || n.is(doc::NodeType::ComponentSet) ||
         n.is(doc::NodeType::Instance);
}

// "none" is not a mode and gives nullopt here, so a caller that accepts it has to test for it
// first.
std::optional<doc::LayoutMode> layout_mode_named(std::string_view text) {
  const std::string s = doc::ascii_lower(text);
  if (s == "horizontal" || s == "row") return doc::LayoutMode::Horizontal;
  if (s == "vertical" || s == "column") return doc::LayoutMode::Vertical;
  if (s == "grid") return doc::LayoutMode::Grid;
  return std::nullopt;
}

// Takes null, a word or a whole record. Null and "none" drop the auto layout with all its fields,
// a mode word changes the mode alone, and an object replaces the whole record. A vertical layout
// with gap 8 that is set to "row" keeps its gap of 8.
PropStatus set_layout(PropContext& ctx, const Value& value) {
  auto node = prop_node(ctx);
  if (!node) return std::unexpected(node.error());
  doc::Node& n = **node;
  // The kind comes first: a wrong value on a wrong layer names the layer.
  if (!takes_auto_layout(n)) return std::unexpected(prop_error(ctx, "auto layout needs a frame"));
  if (value.is_null()) {
    n.layout = std::nullopt;
    return {};
  }
  if (auto text = value.if_string()) {
    if (doc::ascii_lower(*text) == "none") {
      n.layout = std::nullopt;
      return {};
    }
    const std::optional<doc::LayoutMode> mode = layout_mode_named(*text);
    if (!mode) return std::unexpected(prop_error(ctx, kLayoutValues));
    auto_layout_mut(n).mode = *mode;
    return {};
  }
  if (value.is_object()) {
    // The record is parsed in full before it is assigned, so a bad one leaves the current layout
    // in place.
    auto record = auto_layout_from_value_in_engine(value);
    if (!record) return std::unexpected(CommandError::invalid_params_with(ctx.command_id, "layout: " + record.error()));
    n.layout = std::move(*record);
    return {};
  }
  return std::unexpected(prop_error(ctx, "layout: none|horizontal|vertical|grid|{...}"));
}

// A number handler that writes one field of the auto layout.
template <class Write>
PropStatus set_layout_number(PropContext& ctx, const Value& value, Write&& write) {
  // The number is read before the layer is fetched for writing, so a bad value returns without
  // giving a plain layer an auto layout. `write` gets the number as read; any clamping is up to
  // the lambda passed in.
  const std::expected<double, CommandError> v = prop_number(ctx, value);
  if (!v) return std::unexpected(v.error());
  auto node = prop_node(ctx);
  if (!node) return std::unexpected(node.error());
  write(auto_layout_mut(**node), *v);
  return {};
}

// Stored without a lower bound, unlike the paddings, so a negative gap is kept as given.
PropStatus set_gap(PropContext& ctx, const Value& value) {
  return set_layout_number(ctx, value, [](doc::AutoLayout& l, double v) { l.gap = v; });
}
PropStatus set_cross_gap(PropContext& ctx, const Value& value) {
  return set_layout_number(ctx, value, [](doc::AutoLayout& l, double v) { l.cross_gap = v; });
}

// Side indexes the padding array in the order top, right, bottom, left, so "paddingLeft" is side
// 3. Negative values are stored as 0.
template <std::size_t Side>
PropStatus set_padding_side(PropContext& ctx, const Value& value) {
  return set_layout_number(ctx, value, [](doc::AutoLayout& l, double v) { l.padding[Side] = std::max(v, 0.0); });
}

// Two sides at once; a value that is not a number counts as 0.
template <std::size_t A, std::size_t B>
PropStatus set_padding_pair(PropContext& ctx, const Value& value) {
  // Negative numbers end at 0 as well, so only a failed layer lookup can make this handler return
  // an error.
  const double v = std::max(value_as_number(value).value_or(0.0), 0.0);
  auto node = prop_node(ctx);
  if (!node) return std::unexpected(node.error());
  doc::AutoLayout& l = auto_layout_mut(**node);
  l.padding[A] = v;
  l.padding[B] = v;
  return {};
}

PropStatus set_padding(PropContext& ctx, const Value& value) {
  const std::optional<std::array<double, 4>> sides = value_as_sides(value);
  if (!sides) return std::unexpected(prop_error(ctx, "padding: n or [t,r,b,l]"));
  auto node = prop_node(ctx);
  if (!node) return std::unexpected(node.error());
  doc::AutoLayout& l = auto_layout_mut(**node);
  // Each side is clamped by itself: [4, -2, 4, 8] is stored as 4, 0, 4, 8.
  for (std::size_t i = 0; i < 4; ++i) l.padding[i] = std::max((*sides)[i], 0.0);
  return {};
}

// An alignment named loosely ("space-between", "SPACE_BETWEEN"), read by
// the field's own JSON names.
template <class E>
PropStatus set_alignment(PropContext& ctx, const Value& value, std::string_view message,
                         E doc::AutoLayout::*field) {
  // E is deduced from the member pointer, so the field passed in decides both which names are
  // accepted and where the result goes. The message is separate text and has to be kept in step
  // with the enum by hand.
  const std::optional<E> v = parse_prop_enum<E>(value);
  if (!v) return std::unexpected(prop_error(ctx, message));
  auto node = prop_node(ctx);
  if (!node) return std::unexpected(node.error());
  auto_layout_mut(**node).*field = *v;
  return {};
}

PropStatus set_main_align(PropContext& ctx, const Value& value) {
  return set_alignment(ctx, value, "mainAlign: min|center|max|spaceBetween|spaceAround|spaceEvenly",
                       &doc::AutoLayout::main_align);
}
PropStatus set_cross_align(PropContext& ctx, const Value& value) {
  return set_alignment(ctx, value, "crossAlign: min|center|max|baseline", &doc::AutoLayout::cross_align);
}
PropStatus set_content_align(PropContext& ctx, const Value& value) {
  return set_alignment(ctx, value, "contentAlign: auto|spaceBetween", &doc::AutoLayout::content_align);
}

// Loose booleans: only JSON true is true.
template <bool doc::AutoLayout::*Field>
PropStatus set_layout_flag(PropContext& ctx, const Value& value) {
  // The string "true", the number 1 and null all switch the flag off instead of being refused.
  // Even switching a flag off gives a layer without auto layout the default record, because the
  // write goes through auto_layout_mut().
  const bool on = value.is_bool() && value.as_bool();
  auto node = prop_node(ctx);
  if (!node) return std::unexpected(node.error());
  auto_layout_mut(**node).*Field = on;
  return {};
}

// The clamp comes before the cast, so a negative or huge number never reaches the integer
// conversion: -3 gives 1, 2.9 gives 2 and 5000 gives 1000.
std::uint32_t grid_count(double v) {
  return static_cast<std::uint32_t>(std::trunc(std::clamp(v, 1.0, kMaxGridCount)));
}

template <bool Columns>
PropStatus set_grid_size(PropContext& ctx, const Value& value) {
  return set_layout_number(ctx, value, [](doc::AutoLayout& l, double v) {
    const std::uint32_t count = grid_count(v);
    std::vector<doc::GridTrack>& tracks = Columns ? l.column_tracks : l.row_tracks;
    (Columns ? l.grid_columns : l.grid_rows) = count;
    // Shrinking drops the tracks past the new count, while growing leaves the list shorter than
    // the count. With four tracks, a count of 2 keeps the first two, and a count of 6 keeps all
    // four and adds none.
    if (tracks.size() > count) tracks.resize(count);
  });
}

PropStatus set_tracks(PropContext& ctx, const Value& value) {
  const std::optional<json::ArrayView> items = value.if_array();
  if (!items)
    return std::unexpected(CommandError::invalid_params_with(ctx.command_id,
                                                             "`" + std::string(ctx.key) + "` must be an array of tracks"));
  std::optional<std::vector<doc::GridTrack>> tracks = parse_grid_tracks(*items);
  if (!tracks)
    return std::unexpected(
        prop_error(ctx, R"(tracks: [px | "120px" | "1fr" | "auto" (hug) | {sizing: fixed|hug|fill, value}])"));
  auto node = prop_node(ctx);
  if (!node) return std::unexpected(node.error());
  doc::AutoLayout& l = auto_layout_mut(**node);
  // One handler serves both axes and tells them apart by the key: "columnTracks" and
  // "gridColumnTracks" both contain "olumn", whatever the case of the C, and the row keys don't.
  // The count below has to be taken before the list is moved into the layout, since the move
  // leaves `tracks` without its contents.
  const bool columns = ctx.key.find("olumn") != std::string_view::npos;
  (columns ? l.grid_columns : l.grid_rows) = grid_count(static_cast<double>(tracks->size()));
  (columns ? l.column_tracks : l.row_tracks) = std::move(*tracks);
  return {};
}

// Several names share a handler. "columnGap" writes the main gap and "rowGap" the cross gap
// without looking at the layout's mode. A new name for the column tracks must contain "olumn", or
// set_tracks() will write the rows.
constexpr PropHandler kHandlers[] = {
    {"layout", set_layout},
    {"layoutMode", set_layout},
    {"gap", set_gap},
    {"columnGap", set_gap},
    {"itemSpacing", set_gap},
    {"crossGap", set_cross_gap},
    {"rowGap", set_cross_gap},
    {"counterAxisSpacing", set_cross_gap},
    {"padding", set_padding},
    {"paddingTop", set_padding_side<0>},
    {"paddingRight", set_padding_side<1>},
    {"paddingBottom", set_padding_side<2>},
    {"paddingLeft", set_padding_side<3>},
    {"paddingHorizontal", set_padding_pair<1, 3>},
    {"paddingVertical", set_padding_pair<0, 2>},
    {"mainAlign", set_main_align},
    {"primaryAxisAlignItems", set_main_align},
    {"crossAlign", set_cross_align},
    {"counterAxisAlignItems", set_cross_align},
    {"contentAlign", set_content_align},
    {"counterAxisAlignContent", set_content_align},
    {"wrap", set_layout_flag<&doc::AutoLayout::wrap>},
    {"strokesIncluded", set_layout_flag<&doc::AutoLayout::strokes_included>},
    {"reverseZ", set_layout_flag<&doc::AutoLayout::reverse_z>},
    {"gridColumns", set_grid_size<true>},
    {"gridRows", set_grid_size<false>},
    {"columnTracks", set_tracks},
    {"gridColumnTracks", set_tracks},
    {"rowTracks", set_tracks},
    {"gridRowTracks", set_tracks},
};

}  // namespace

// The span views a constant array with static storage, so it stays valid for the whole run.
std::span<const PropHandler> auto_layout_prop_handlers() { return kHandlers; }

}  // namespace sketvane::engine::props
