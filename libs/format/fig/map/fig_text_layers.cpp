/*
 * Turns the text fields of a node into REST-form JSON. map_fig_text writes a text layer: it finds
 * the linked style node, puts it last on the stack so that its values win, and has
 * map_fig_text_style build the style; the same function then builds one override per style id,
 * this time from the table entry alone. frame_text_child wraps map_fig_text for frames that carry
 * text: it builds a TEXT child, lets map_fig_text fill it and then settles alignment and sizing.
 * The layer count in the context is the only state changed outside the output, and it goes up only
 * when a child is made.
 */
#include "format/fig/map/fig_text_layers.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "base/utf8.hpp"
#include "format/fig/fig_font_style.hpp"
#include "format/fig/map/fig_layers.hpp"
#include "format/fig/map/fig_rest_readers.hpp"

namespace sketvane::format {

namespace json = base::json;

namespace {

// A number that is not finite is written as null.
json::Value number_or_null(double v) { return std::isfinite(v) ? fig_json_number(v) : json::Value(); }


// The value of a measure ({"value", "units"}): its finite number or the
// fallback, and its unit text.
std::pair<double, std::optional<std::string_view>> measure(const FigValue& v, double fallback) {
  // A value without fields has no unit either, so the callers treat the fallback as a plain
  // multiple.
  const FigObject* fields = v.as_object();
  if (fields == nullptr || fields->empty()) return {fallback, std::nullopt};
  auto n = fig_finite_number(first_entry(v, "value"));
  return {n.value_or(fallback), fig_text(first_entry(v, "units"))};
}

// Style ids: truncated toward zero, negatives 0, too large the largest.
std::uint64_t style_id(double v) {
  // Both bounds must come before the cast, since casting a double outside the target's range is
  // undefined. The upper bound is 2^64, which a double holds exactly; the largest 64-bit integer
  // it cannot hold.
  if (v <= 0) return 0;
  if (v >= 18446744073709551616.0) return std::numeric_limits<std::uint64_t>::max();
  return static_cast<std::uint64_t>(v);
}

// Keeps "no id" apart from id 0: an unreadable id is dropped by the callers, while 0 is a real
// entry that stands for the text's own style.
std::optional<std::uint64_t> style_id_of(const FigValue* value) {
  auto n = fig_finite_number(value);
  if (!n) return std::nullopt;
  return style_id(*n);
}

}  // namespace

json::Object map_fig_text_style(FigStack stack, std::optional<double> base_font_size) {
  json::Object style;
  // The innermost fontName decides alone: if it is no object, no font names are written and outer
  // ones are not consulted.
  if (const FigValue* font = stack_entry(stack, "fontName"); font && font->as_object()) {
    for (const auto& [field, key] : std::array<std::pair<std::string_view, std::string_view>, 3>{
             {{"family", "fontFamily"}, {"style", "fontStyle"}, {"postscript", "fontPostScriptName"}}}) {
      auto text = fig_text(first_entry(*font, field));
      if (!text || text->empty()) continue;
      style.insert(json::Key(key), json::Value(key == "fontStyle" ? canonical_font_style(*text) : std::string(*text)));
    }
  }
  for (std::string_view name : {"fontSize", "paragraphSpacing", "paragraphIndent"})
    copy_number_field(style, stack, name, name);
  for (std::string_view name : {"textCase", "textDecoration"}) copy_text_field(style, stack, name, name);

  // Letter spacing without a unit is a multiple of this size: 0.1 at size 20 gives 2 pixels. In
  // percent, 5 at size 16 gives 5 / 100 * 16 = 0.8.
  const double scale = fig_finite_number(stack_entry(stack, "fontSize")).value_or(base_font_size.value_or(12.0));
  if (const FigValue* spacing = stack_entry(stack, "letterSpacing")) {
    auto [v, units] = measure(*spacing, 0);
    double px = v * scale;
    if (units == "PERCENT")
      px = v / 100 * scale;
    else if (units == "PIXELS")
      px = v;
    // The measure is finite, but its product with the size can overflow, and then null is written.
    style.insert("letterSpacing", number_or_null(px));
  }
  if (const FigValue* height = stack_entry(stack, "lineHeight")) {
    // The fallback 100 applies when the value is missing: with PERCENT it ends as INTRINSIC_%, the
    // unit that 100 percent maps to.
    auto [h, units] = measure(*height, 100);
    if (units == "PIXELS") {
      style.insert("lineHeightUnit", json::Value("PIXELS"));
      style.insert("lineHeightPx", number_or_null(h));
    } else if (units == "PERCENT" && std::fabs(h - 100) < 0.000001) {
      style.insert("lineHeightUnit", json::Value("INTRINSIC_%"));
    } else {
      // Percent passes through, so 120 stays 120; any other or missing unit counts as a multiple,
      // so 1.5 becomes 150.
      style.insert("lineHeightUnit", json::Value("FONT_SIZE_%"));
      style.insert("lineHeightPercentFontSize", number_or_null(units == "PERCENT" ? h : h * 100));
    }
  }
  if (const FigValue* link = stack_entry(stack, "hyperlink"); link && link->as_object()) {
    if (auto url = fig_text(first_entry(*link, "url")); url && !url->empty())
      style.insert("hyperlink", json::Value(json::Object{{"type", json::Value("URL")}, {"url", json::Value(*url)}}));
  }
  return style;
}

std::vector<std::string_view> map_fig_line_types(std::span<const FigValue> lines) {
  std::vector<std::string_view> out;
  out.reserve(lines.size());
  // Gives exactly one entry per line, with "NONE" for a record that cannot be read, so that the
  // positions keep matching the lines.
  for (const FigValue& line : lines) {
    auto type = line.as_object() ? fig_text(first_entry(line, "lineType")) : std::nullopt;
    out.push_back(type == "UNORDERED_LIST" ? "UNORDERED" : type == "ORDERED_LIST" ? "ORDERED" : "NONE");
  }
  return out;
}

void map_fig_text(const FigContext& context, json::Object& layer, FigStack stack) {
  std::optional<std::string> link;
  // styleIdForText is tried first; inheritTextStyleID is read only when the former is missing or
  // yields no id.
  if (const FigValue* by_style = stack_entry(stack, "styleIdForText")) link = nested_guid_from_fields(*by_style);
  if (!link)
    if (const FigValue* inherited = stack_entry(stack, "inheritTextStyleID")) link = guid_from_fields(*inherited);
  const FigValue* style_node = nullptr;
  // A link to an unknown node, or to one whose styleType is not TEXT, such as a fill style, is
  // ignored and the layer's own values stand.
  if (link) {
    auto found = context.nodes.find(*link);
    if (found != context.nodes.end() && found->second->as_object() &&
        fig_text(first_entry(*found->second, "styleType")) == "TEXT")
      style_node = found->second;
  }
  // Later stack entries win, so the style node goes last. Only the text style and the base size
  // read this stack; alignment, line limit and text data come from the layer's own.
  std::vector<const FigValue*> style_fields(stack.begin(), stack.end());
  if (style_node != nullptr) style_fields.push_back(style_node);
  const FigStack style_stack(style_fields);

  const FigValue* data = stack_entry(stack, "textData");
  if (data != nullptr && data->as_object() == nullptr) data = nullptr;
  layer.insert("characters",
               json::Value(data ? fig_text(first_entry(*data, "characters")).value_or(std::string_view()) : std::string_view()));

  json::Object style = map_fig_text_style(style_stack, std::nullopt);
  for (std::string_view name : {"textAlignHorizontal", "textAlignVertical", "textAutoResize", "textTruncation"})
    copy_text_field(style, stack, name, name);
  if (auto lines = fig_finite_number(stack_entry(stack, "maxLines")); lines && *lines >= 1)
    style.insert("maxLines", fig_json_number(*lines));
  // Taken from the stack with the linked style, so the runs scale by the size the text really
  // gets: with 12 on the layer and 24 in the style, 10 percent in an override is 2.4.
  const std::optional<double> base = fig_finite_number(stack_entry(style_stack, "fontSize"));
  // The insert below replaces a style that the layer already has, so its variable bindings are
  // carried over first.
  if (const json::Value* old = layer.find("style"); old && old->is_object())
    if (const json::Value* bound = old->find("boundVariables")) style.insert("boundVariables", json::Value(*bound));
  layer.insert("style", json::Value(std::move(style)));

  // Without text data the layer still has its empty characters and its style, but no runs or line
  // types.
  if (data == nullptr) return;
  std::vector<std::uint64_t> runs;
  if (const FigValue* ids = first_entry(*data, "characterStyleIDs"); ids && ids->as_array())
    for (const FigValue& id : *ids->as_array())
      if (auto n = style_id_of(&id)) runs.push_back(*n);
  // If the ids are all 0, no character departs from the text's style, and neither runs nor table
  // are written.
  if (std::any_of(runs.begin(), runs.end(), [](std::uint64_t id) { return id != 0; })) {
    // Built once from all entries: inserting one by one into the sorted
    // table would cost a shift per entry. A later entry of one id wins.
    std::vector<json::Member> table;
    if (const FigValue* list = first_entry(*data, "styleOverrideTable"); list && list->as_array()) {
      for (const FigValue& entry : *list->as_array()) {
        if (entry.as_object() == nullptr) continue;
        auto id = style_id_of(first_entry(entry, "styleID"));
        if (!id) continue;
        // The entry stands alone on the stack, so the override holds only what the entry itself
        // sets. Only the base size comes from the text, to scale letter spacing.
        const std::array<const FigValue*, 1> alone{&entry};
        json::Object over = map_fig_text_style(alone, base);
        // An empty list leaves the characters with the text's fills, as
        // the files have it; a writer that means "none" writes a hidden paint.
        const FigValue* paints = first_entry(entry, "fillPaints");
        const bool inherits = paints && paints->as_array() && paints->as_array()->empty();
        if (paints && !inherits) {
          // A fillPaints that is no list leaves this empty, and the override then says "fills":
          // []. Paints that have no REST form are skipped.
          json::Array fills;
          if (const FigArray* items = paints->as_array())
            for (const FigValue& paint : *items)
              if (auto rest = fig_paint_to_rest(paint)) fills.push_back(std::move(*rest));
          over.insert("fills", json::Value(std::move(fills)));
        }
        table.push_back(json::Member{json::Key(fmt::format("{}", *id)), json::Value(std::move(over))});
      }
    }
    json::Array ids;
    ids.reserve(runs.size());
    for (std::uint64_t id : runs) ids.push_back(json::Value(id));
    // Runs and table are written together, even when the table is empty.
    layer.insert("characterStyleOverrides", json::Value(std::move(ids)));
    layer.insert("styleOverrideTable", json::Value(json::Object::from_members(std::move(table))));
  }
  const FigValue* lines = first_entry(*data, "lines");
  const FigArray* line_list = lines ? lines->as_array() : nullptr;
  auto types = map_fig_line_types(line_list ? std::span<const FigValue>(*line_list) : std::span<const FigValue>());
  if (std::any_of(types.begin(), types.end(), [](std::string_view t) { return t != "NONE"; })) {
    json::Array out;
    for (std::string_view t : types) out.push_back(json::Value(t));
    layer.insert("lineTypes", json::Value(std::move(out)));
  }
}

// The child is complete only after map_fig_text has run on it, because the alignment defaults
// depend on what that call found.
std::optional<json::Value> frame_text_child(FigContext& context, const json::Object& frame, FigStack stack,
                                            std::string_view frame_id, bool sticky) {
  const FigValue* data = stack_entry(stack, "textData");
  auto text = data && data->as_object() ? fig_text(first_entry(*data, "characters")) : std::nullopt;
  if (!text || base::utf8::trim_white_space(*text).empty()) return std::nullopt;
  // Checked after the blank test and before counting, so neither blank text nor a refused child
  // uses up a layer.
  if (context.layer_count >= kFigLayerLimit) return std::nullopt;
  ++context.layer_count;

  double w = 0, h = 0;
  if (const json::Value* size = frame.find("size"); size && size->is_object()) {
    if (const json::Value* x = size->find("x"); x && x->is_number()) w = x->number_as_f64().value_or(0);
    if (const json::Value* y = size->find("y"); y && y->is_number()) h = y->number_as_f64().value_or(0);
  }
  // A quarter of the shorter side, at most 16: 200 by 100 gives 16, 20 by 8 gives 2. A missing
  // size counts as 0 and gives no inset.
  const double inset = std::clamp(std::min(w, h) / 4, 0.0, 16.0);
  json::Object child;
  child.insert("id", json::Value(std::string(frame_id) + ";text"));
  child.insert("type", json::Value("TEXT"));
  // Cuts by characters rather than bytes, so a multi-byte character is never split.
  const std::size_t cut = base::utf8::char_to_byte(*text, 40).value_or(text->size());
  child.insert("name", json::Value(text->substr(0, cut)));
  // At least 1 on each axis, so a frame of 2 by 2 with inset 0.5 gives a child of 1 by 1.
  child.insert("size", json::Value(json::Object{{"x", fig_json_number(std::max(w - 2 * inset, 1.0))},
                                                {"y", fig_json_number(std::max(h - 2 * inset, 1.0))}}));
  child.insert("relativeTransform", transform_to_rest({1, 0, 0, 1, inset, inset}));
  map_fig_text(context, child, stack);
  const json::Value* style = child.find("style");
  // Works on a copy, since style points into child and the insert below replaces it.
  json::Object updated = style && style->is_object() ? json::Object(style->as_object()) : json::Object();
  if (!updated.contains("textAlignHorizontal"))
    updated.insert("textAlignHorizontal", json::Value(sticky ? "LEFT" : "CENTER"));
  if (!updated.contains("textAlignVertical")) updated.insert("textAlignVertical", json::Value(sticky ? "TOP" : "CENTER"));
  // Overrides the value copied from the node, so the text keeps the inset box instead of resizing
  // itself.
  updated.insert("textAutoResize", json::Value("NONE"));
  child.insert("style", json::Value(std::move(updated)));
  return json::Value(std::move(child));
}

}  // namespace sketvane::format
