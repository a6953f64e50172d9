/*
 * Translates a frame's stack and grid fields into the auto layout keys of its REST-form layer, and
 * a layer's own child fields into the keys that place it in its parent. Both entry points look
 * fields up through the stack and write into the layer object they are handed; a field of the
 * wrong kind leaves its key out or gives a default. They share the track orders cached in the
 * context: a grid takes its column and row counts from them, and its children find their anchor
 * index in the same order.
 */
#include "format/fig/map/fig_layout.hpp"

#include <array>
#include <cmath>

#include "format/fig/map/fig_stroke.hpp"

namespace sketvane::format {

namespace json = base::json;

namespace {

// Three spacing modes collapse into SPACE_BETWEEN, and an unknown text becomes MIN. A text that
// passes through is returned as the same view, so the result lives no longer than the argument.
std::string_view primary_alignment(std::string_view text) {
  if (text == "MAX" || text == "CENTER" || text == "SPACE_BETWEEN") return text;
  if (text == "SPACE_EVENLY" || text == "SPACE_AROUND" || text == "SPACE_EVENLY_CSS") return "SPACE_BETWEEN";
  return "MIN";
}

// Differs from the primary axis in two values: BASELINE is kept here, while SPACE_BETWEEN falls to
// MIN.
std::string_view counter_alignment(std::string_view text) {
  if (text == "MAX" || text == "CENTER" || text == "BASELINE") return text;
  return "MIN";
}

// The fallback field counts only when the first is missing or holds no text. With `true` under
// "stackPrimaryAlignItems" and CENTER under "stackJustify" the result is CENTER, but an unknown
// text in the first field is returned and the fallback is not asked.
std::string_view text_or_fallback(FigStack stack, std::string_view name, std::string_view fallback) {
  if (auto t = fig_text(stack_entry(stack, name))) return *t;
  return fig_text(stack_entry(stack, fallback)).value_or(std::string_view("MIN"));
}

// Matches by prefix, so RESIZE_TO_FIT_WITH_IMPLICIT_SIZE is AUTO too; a missing field or any other
// text is FIXED.
std::string_view sizing_mode(FigStack stack, std::string_view name) {
  auto t = fig_text(stack_entry(stack, name));
  return t && t->starts_with("RESIZE_TO_FIT") ? "AUTO" : "FIXED";
}

// Takes real booleans only: a stored `false` is written as false, while a number 1 writes no key.
void copy_flag(json::Object& layer, FigStack stack, std::string_view name, std::string_view key) {
  const FigValue* v = stack_entry(stack, name);
  if (const bool* b = v ? std::get_if<bool>(&v->kind) : nullptr) layer.insert(json::Key(key), json::Value(*b));
}

// A sizing that is missing, is no object or has no readable type counts as flexible, so incomplete
// data never raises the track warning.
bool non_flexible(const FigValue* sizing) {
  auto type = fig_text(first_entry(sizing, "type"));
  return sizing && sizing->as_object() && type && *type != "FLEX";
}

// Whether a track list sizes some track other than by flexible shares.
bool has_fixed_track(FigStack stack, std::string_view name) {
  const FigValue* sizing = stack_entry(stack, name);
  const FigValue* entries = sizing && sizing->as_object() ? first_entry(*sizing, "entries") : nullptr;
  const FigArray* tracks = entries ? entries->as_array() : nullptr;
  if (tracks == nullptr) return false;
  for (const FigValue& track : *tracks) {
    const FigValue* size = first_entry(track, "trackSize");
    if (size == nullptr || size->as_object() == nullptr) continue;
    // One bound is enough: a track with a FLEX minimum and a FIXED maximum counts as fixed.
    if (non_flexible(first_entry(*size, "minSizing")) || non_flexible(first_entry(*size, "maxSizing"))) return true;
  }
  return false;
}

// Lengths the document holds as limits: above 0 and below 1e9.
std::optional<double> limit_length(const FigValue* v) {
  // Both ends are excluded: 999999999 passes, 0 and 1000000000 give none.
  auto n = fig_finite_number(v);
  if (!n || !(*n > 0) || !(*n < 1e9)) return std::nullopt;
  return n;
}

void map_size_limits(json::Object& layer, FigStack stack, std::string_view field, std::string_view width_key,
                     std::string_view height_key) {
  const FigValue* limits = stack_entry(stack, field);
  if (limits == nullptr || limits->as_object() == nullptr) return;
  const FigValue* value = first_entry(*limits, "value");
  const FigObject* fields = value ? value->as_object() : nullptr;
  if (fields == nullptr || fields->empty()) return;
  // Each axis is judged alone, so a minimum of {0, 50} writes the height key and no width key.
  if (auto w = limit_length(first_entry(*value, "x"))) layer.insert(json::Key(width_key), fig_json_number(*w));
  if (auto h = limit_length(first_entry(*value, "y"))) layer.insert(json::Key(height_key), fig_json_number(*h));
}

// The order of the track list of the deciding value of `name`, none when
// no object of the stack has it. Each list is put in order once: a grid of
// a million tracks may have as many children and copies as the file likes.
const FigContext::TrackOrder* track_order(FigContext& context, FigStack stack, std::string_view name) {
  const FigValue* tracks = stack_entry(stack, name);
  if (tracks == nullptr) return nullptr;
  // The key is the address of the deciding value, so layers that see the same list share one
  // order. The message's values must therefore stay in place while the context is in use.
  auto [order, added] = context.grid_tracks.try_emplace(tracks);
  if (added) {
    const std::vector<std::string> ordered = ordered_entry_ids(stack, name);
    order->second.count = ordered.size();
    // try_emplace keeps the first index of a repeated id, while the count includes the repeats:
    // ids p, q, p give a count of 3 with p at 0 and q at 1.
    for (std::size_t i = 0; i < ordered.size(); ++i) order->second.first_index.try_emplace(ordered[i], i);
  }
  return &order->second;
}

// A grid without a track list counts 0 tracks, so its count key is still written.
std::uint64_t track_count(FigContext& context, FigStack stack, std::string_view name) {
  const FigContext::TrackOrder* order = track_order(context, stack, name);
  return order ? static_cast<std::uint64_t>(order->count) : 0;
}

void map_grid_anchor(FigContext& context, json::Object& layer, FigStack stack, FigStack parent,
                     std::string_view anchor_field, std::string_view tracks_field, std::string_view key) {
  const FigValue* anchor = stack_entry(stack, anchor_field);
  auto id = anchor ? guid_from_fields(*anchor) : std::nullopt;
  if (!id) return;
  // The anchor comes from the layer, but its index is looked up in the parent's tracks. An id that
  // is not among them writes no key.
  const FigContext::TrackOrder* order = track_order(context, parent, tracks_field);
  if (order == nullptr) return;
  if (auto found = order->first_index.find(*id); found != order->first_index.end())
    layer.insert(json::Key(key), json::Value(static_cast<std::uint64_t>(found->second)));
}

}  // namespace

void map_fig_auto_layout(FigContext& context, json::Object& layer, FigStack stack, std::string_view type) {
  if (!is_frame_like(type) || stack.empty()) return;
  auto mode = fig_text(stack_entry(stack, "stackMode"));
  // Everything below depends on this check: past it the alignment, sizing and padding keys are
  // always written, so a frame without a known mode must leave here with no key at all.
  if (!mode || (*mode != "HORIZONTAL" && *mode != "VERTICAL" && *mode != "GRID")) return;
  layer.insert("layoutMode", json::Value(*mode));
  copy_number_field(layer, stack, "stackSpacing", "itemSpacing");
  copy_number_field(layer, stack, "stackCounterSpacing", "counterAxisSpacing");
  if (auto wrap = fig_text(stack_entry(stack, "stackWrap")); wrap && *wrap == "WRAP")
    layer.insert("layoutWrap", json::Value("WRAP"));
  if (auto content = fig_text(stack_entry(stack, "stackCounterAlignContent")); content && *content == "SPACE_BETWEEN")
    layer.insert("counterAxisAlignContent", json::Value("SPACE_BETWEEN"));
  // Left and top double as defaults for right and bottom. A left padding of 8 alone gives 8 on the
  // right as well, and a stored right padding of 12 or 0 wins over it.
  const double left = fig_finite_number(stack_entry(stack, "stackHorizontalPadding")).value_or(0);
  const double top = fig_finite_number(stack_entry(stack, "stackVerticalPadding")).value_or(0);
  layer.insert("paddingLeft", fig_json_number(left));
  layer.insert("paddingTop", fig_json_number(top));
  layer.insert("paddingRight",
               fig_json_number(fig_finite_number(stack_entry(stack, "stackPaddingRight")).value_or(left)));
  layer.insert("paddingBottom",
               fig_json_number(fig_finite_number(stack_entry(stack, "stackPaddingBottom")).value_or(top)));
  layer.insert("primaryAxisAlignItems",
               json::Value(primary_alignment(text_or_fallback(stack, "stackPrimaryAlignItems", "stackJustify"))));
  layer.insert("counterAxisAlignItems",
               json::Value(counter_alignment(text_or_fallback(stack, "stackCounterAlignItems", "stackAlign"))));
  layer.insert("primaryAxisSizingMode", json::Value(sizing_mode(stack, "stackPrimarySizing")));
  layer.insert("counterAxisSizingMode", json::Value(sizing_mode(stack, "stackCounterSizing")));
  copy_flag(layer, stack, "bordersTakeSpace", "strokesIncludedInLayout");
  copy_flag(layer, stack, "stackReverseZIndex", "itemReverseZIndex");
  // Grid keys stop here for the other modes, so a stray "gridColumnGap" on a horizontal stack is
  // ignored.
  if (*mode != "GRID") return;
  copy_number_field(layer, stack, "gridColumnGap", "gridColumnGap");
  copy_number_field(layer, stack, "gridRowGap", "gridRowGap");
  layer.insert("gridColumnCount", json::Value(track_count(context, stack, "gridColumns")));
  layer.insert("gridRowCount", json::Value(track_count(context, stack, "gridRows")));
  if (has_fixed_track(stack, "gridColumnsSizing") || has_fixed_track(stack, "gridRowsSizing"))
    add_warning(context, kFigGridTracksWarning);
}

void map_fig_child_layout(FigContext& context, json::Object& layer, FigStack stack, std::optional<FigStack> parent) {
  copy_number_field(layer, stack, "stackChildPrimaryGrow", "layoutGrow");
  if (auto align = fig_text(stack_entry(stack, "stackChildAlignSelf")); align && *align == "STRETCH")
    layer.insert("layoutAlign", json::Value("STRETCH"));
  if (auto positioning = fig_text(stack_entry(stack, "stackPositioning")); positioning && *positioning == "ABSOLUTE")
    layer.insert("layoutPositioning", json::Value("ABSOLUTE"));
  map_size_limits(layer, stack, "minSize", "minWidth", "minHeight");
  map_size_limits(layer, stack, "maxSize", "maxWidth", "maxHeight");
  if (!parent) return;
  // The parent's mode decides, not the layer's own: a layer that is itself a GRID gets no span
  // keys inside a HORIZONTAL parent.
  auto parent_mode = fig_text(stack_entry(*parent, "stackMode"));
  if (!parent_mode || *parent_mode != "GRID") return;
  map_grid_anchor(context, layer, stack, *parent, "gridColumnAnchor", "gridColumns", "gridColumnAnchorIndex");
  map_grid_anchor(context, layer, stack, *parent, "gridRowAnchor", "gridRows", "gridRowAnchorIndex");
  copy_number_field(layer, stack, "gridColumnSpan", "gridColumnSpan");
  copy_number_field(layer, stack, "gridRowSpan", "gridRowSpan");
}

}  // namespace sketvane::format
