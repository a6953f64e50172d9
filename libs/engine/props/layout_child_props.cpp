// How a layer sits in its auto-layout parent: its sizing on each axis,
// whether it ignores the layout, its size limits and its grid cell. None of
// these checks the layer's kind or parent; the sizing setter checks what
// the sizing needs.

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "doc/values/char_scan.hpp"
#include "engine/core/args.hpp"
#include "engine/props/prop_handler_p.hpp"
#include "engine/props/sizing.hpp"
#include "engine/props/value_readers.hpp"

namespace sketvane::engine::props {

namespace {

using json::Value;

constexpr double kMaxSizeLimit = 10'000'000;
constexpr double kMaxGridIndex = 999;
constexpr double kMaxGridSpan = 1000;

CommandError key_message(const PropContext& ctx, std::string_view tail) {
  return CommandError::invalid_params_with(ctx.command_id, "`" + std::string(ctx.key) + std::string(tail));
}

// "auto" in any ASCII letter case, untrimmed, like null: the container decides.
bool is_auto(const Value& value) {
  if (value.is_null()) return true;
  const std::optional<std::string_view> text = value.if_string();
  return text && doc::ascii_lower(*text) == "auto";
}

template <bool Horizontal>
PropStatus set_sizing(PropContext& ctx, const Value& value) {
  const std::optional<doc::Sizing> sizing = parse_sizing(value);
  if (!sizing) return std::unexpected(prop_error(ctx, "sizing: fixed|hug|fill"));
  return set_node_sizing(ctx.command_id, ctx.document, ctx.node, *sizing, Horizontal);
}

PropStatus set_absolute(PropContext& ctx, const Value& value) {
  const std::optional<bool> on = value_as_bool(value);
  // Both keys answer with the one name people see in the panel.
  if (!on) return std::unexpected(prop_error(ctx, "`absolute` must be a boolean"));
  auto node = prop_node(ctx);
  if (!node) return std::unexpected(node.error());
  // Written through update(), as every write here, so the record keeps its
  // summary of the sizing (see doc::ChildLayoutField).
  (*node)->child_layout.update([&](doc::ChildLayout& cl) {
    cl.absolute = *on;
    // A layer out of the flow has no free space to fill.
    if (*on && cl.sizing_h == doc::Sizing::Fill) cl.sizing_h = doc::Sizing::Fixed;
    if (*on && cl.sizing_v == doc::Sizing::Fill) cl.sizing_v = doc::Sizing::Fixed;
  });
  return {};
}

// One size limit; setting it keeps the axis' minimum at or below its maximum
// by moving the other limit of the pair.
template <std::optional<double> doc::ChildLayout::*Limit, std::optional<double> doc::ChildLayout::*Other, bool IsMin>
PropStatus set_size_limit(PropContext& ctx, const Value& value) {
  if (value.is_null()) {
    auto node = prop_node(ctx);
    if (!node) return std::unexpected(node.error());
    (*node)->child_layout.update([](doc::ChildLayout& cl) { (cl.*Limit).reset(); });
    return {};
  }
  const std::optional<double> read = value_as_number(value);
  if (!read) return std::unexpected(key_message(ctx, "` must be a number or null"));
  const double v = std::clamp(*read, 0.0, kMaxSizeLimit);
  auto node = prop_node(ctx);
  if (!node) return std::unexpected(node.error());
  (*node)->child_layout.update([&](doc::ChildLayout& cl) {
    cl.*Limit = v;
    std::optional<double>& other = cl.*Other;
    if (other && (IsMin ? *other < v : *other > v)) other = v;
  });
  return {};
}

PropStatus set_grid_anchor(PropContext& ctx, const Value& value) {
  std::optional<std::uint32_t> anchor;
  if (!is_auto(value)) {
    const std::optional<double> read = value_as_number(value);
    if (!read) return std::unexpected(key_message(ctx, R"(` must be a 0-based index, "auto" or null)"));
    anchor = static_cast<std::uint32_t>(std::trunc(std::clamp(*read, 0.0, kMaxGridIndex)));
  }
  auto node = prop_node(ctx);
  if (!node) return std::unexpected(node.error());
  (*node)->child_layout.update(
      [&](doc::ChildLayout& cl) { (ctx.key.starts_with("gridColumn") ? cl.grid_column : cl.grid_row) = anchor; });
  return {};
}

template <std::uint32_t doc::ChildLayout::*Span>
PropStatus set_grid_span(PropContext& ctx, const Value& value) {
  const std::expected<double, CommandError> read = prop_number(ctx, value);
  if (!read) return std::unexpected(read.error());
  auto node = prop_node(ctx);
  if (!node) return std::unexpected(node.error());
  const auto span = static_cast<std::uint32_t>(std::trunc(std::clamp(*read, 1.0, kMaxGridSpan)));
  (*node)->child_layout.update([&](doc::ChildLayout& cl) { cl.*Span = span; });
  return {};
}

PropStatus set_grid_align(PropContext& ctx, const Value& value) {
  std::optional<doc::GridCellAlign> align;
  if (!is_auto(value)) {
    align = parse_prop_enum<doc::GridCellAlign>(value);
    if (!align) return std::unexpected(key_message(ctx, "`: min|center|max|auto"));
  }
  auto node = prop_node(ctx);
  if (!node) return std::unexpected(node.error());
  (*node)->child_layout.update(
      [&](doc::ChildLayout& cl) { (ctx.key.find('H') != std::string_view::npos ? cl.grid_align_h : cl.grid_align_v) = align; });
  return {};
}

using CL = doc::ChildLayout;

constexpr PropHandler kHandlers[] = {
    {"sizingH", set_sizing<true>},
    {"layoutSizingHorizontal", set_sizing<true>},
    {"sizingV", set_sizing<false>},
    {"layoutSizingVertical", set_sizing<false>},
    {"absolute", set_absolute},
    {"ignoreAutoLayout", set_absolute},
    {"minWidth", set_size_limit<&CL::min_w, &CL::max_w, true>},
    {"maxWidth", set_size_limit<&CL::max_w, &CL::min_w, false>},
    {"minHeight", set_size_limit<&CL::min_h, &CL::max_h, true>},
    {"maxHeight", set_size_limit<&CL::max_h, &CL::min_h, false>},
    {"gridColumn", set_grid_anchor},
    {"gridColumnAnchorIndex", set_grid_anchor},
    {"gridRow", set_grid_anchor},
    {"gridRowAnchorIndex", set_grid_anchor},
    {"gridColumnSpan", set_grid_span<&CL::grid_column_span>},
    {"gridRowSpan", set_grid_span<&CL::grid_row_span>},
    {"gridAlignH", set_grid_align},
    {"gridChildHorizontalAlign", set_grid_align},
    {"gridAlignV", set_grid_align},
    {"gridChildVerticalAlign", set_grid_align},
};

}  // namespace

std::span<const PropHandler> layout_child_prop_handlers() { return kHandlers; }

}  // namespace sketvane::engine::props
