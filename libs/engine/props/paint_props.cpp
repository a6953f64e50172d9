// A layer's lists replaced whole (paints, effects, layout grids, export
// settings, interactions), its links to shared styles, and its keyed data
// (variable modes, variable bindings, plugin data). Lists are never merged;
// single entries are edited by the list commands.

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/json/writer.hpp"
#include "engine/core/cmd_args.hpp"
#include "engine/core/style_args.hpp"
#include "engine/props/prop_handler_p.hpp"
#include "engine/props/style_link.hpp"
#include "engine/props/value_readers.hpp"

namespace sketvane::engine::props {

namespace {

using json::Value;
using TextMap = std::map<std::string, std::string, std::less<>>;

void erase_key(TextMap& map, std::string_view key) {
  if (auto it = map.find(key); it != map.end()) map.erase(it);
}

// A colour as one visible solid paint; the colour's alpha is the paint's
// opacity.
doc::Paint colour_paint(const doc::Color& c) {
  return doc::Paint{.kind = doc::SolidPaint{doc::Color{c.r, c.g, c.b, 1}},
                    .opacity = c.a,
                    .visible = true,
                    .blend = doc::BlendMode::Normal};
}

template <bool Fills>
PropStatus set_paints(PropContext& ctx, const Value& value) {
  std::optional<std::vector<doc::Paint>> paints = value_as_paints(value);
  if (!paints) return std::unexpected(prop_error(ctx, Fills ? "`fills` must be paints or colours"
                                                            : "`strokes` must be paints or colours"));
  auto node = prop_node(ctx);
  if (!node) return std::unexpected(node.error());
  (Fills ? (*node)->fills : (*node)->strokes) = std::move(*paints);
  return {};
}

template <bool Fills>
PropStatus set_colour(PropContext& ctx, const Value& value) {
  const std::optional<doc::Color> colour = value_as_color(value);
  if (!colour) return std::unexpected(prop_error(ctx, Fills ? "`fill` must be a colour" : "`stroke` must be a colour"));
  auto node = prop_node(ctx);
  if (!node) return std::unexpected(node.error());
  (Fills ? (*node)->fills : (*node)->strokes) = std::vector<doc::Paint>{colour_paint(*colour)};
  return {};
}

// Reads a list with its reader; a failure is the list's name and the
// reader's message.
template <class T>
std::expected<std::vector<T>, CommandError> read_list(const PropContext& ctx, std::string_view prefix,
                                                      ArgRead<std::vector<T>> read) {
  if (!read) return std::unexpected(CommandError::invalid_params_with(ctx.command_id, std::string(prefix) + read.error()));
  return std::move(*read);
}

PropStatus set_effects(PropContext& ctx, const Value& value) {
  auto effects = read_list(ctx, "effects: ", effects_from_value_in_engine(value));
  if (!effects) return std::unexpected(effects.error());
  auto node = prop_node(ctx);
  if (!node) return std::unexpected(node.error());
  (*node)->cold_mut().effects = std::move(*effects);
  return {};
}

PropStatus set_grids(PropContext& ctx, const Value& value) {
  auto grids = read_list(ctx, "grids: ", grids_arg_from_value(value));
  if (!grids) return std::unexpected(grids.error());
  auto node = prop_node(ctx);
  if (!node) return std::unexpected(node.error());
  (*node)->rare_mut().grids = std::move(*grids);
  return {};
}

PropStatus set_exports(PropContext& ctx, const Value& value) {
  auto exports = read_list(ctx, "exports: ", export_settings_from_value_in_engine(value));
  if (!exports) return std::unexpected(exports.error());
  auto node = prop_node(ctx);
  if (!node) return std::unexpected(node.error());
  (*node)->rare_mut().exports = std::move(*exports);
  return {};
}

PropStatus set_interactions(PropContext& ctx, const Value& value) {
  auto interactions = read_list(ctx, "interactions: ", interactions_arg_from_value(value));
  if (!interactions) return std::unexpected(interactions.error());
  auto node = prop_node(ctx);
  if (!node) return std::unexpected(node.error());
  (*node)->rare_mut().interactions = std::move(*interactions);
  return {};
}

// The key names the link ("fillStyle", ...); a text or number links, any
// other value unlinks and keeps the layer's values.
PropStatus set_style(PropContext& ctx, const Value& value) {
  const std::optional<std::string> id = value_as_text(value);
  return apply_style_to_node(ctx.document, ctx.node, ctx.key,
                             id ? std::optional<std::string_view>(*id) : std::nullopt);
}

// Each text entry is set, any other value removes its key; a value that is
// not an object changes nothing.
template <TextMap doc::NodeRare::*Map>
PropStatus set_text_entries(PropContext& ctx, const Value& value) {
  auto node = prop_node(ctx);
  if (!node) return std::unexpected(node.error());
  const std::optional<json::ObjectView> entries = value.if_object();
  if (!entries || entries->empty()) return {};
  TextMap& map = (*node)->rare_mut().*Map;
  for (const json::Member& m : *entries) {
    if (const std::optional<std::string_view> text = m.value.if_string()) {
      map.insert_or_assign(std::string(m.key.view()), std::string(*text));
    } else {
      erase_key(map, m.key.view());
    }
  }
  return {};
}

// Plugins keep texts: a number is kept as its JSON text, a boolean, array or
// object as its compact JSON text, and null removes the key.
PropStatus set_plugin_data(PropContext& ctx, const Value& value) {
  auto node = prop_node(ctx);
  if (!node) return std::unexpected(node.error());
  const std::optional<json::ObjectView> entries = value.if_object();
  if (!entries || entries->empty()) return {};
  TextMap& data = (*node)->rare_mut().plugin_data;
  for (const json::Member& m : *entries) {
    if (m.value.is_null()) {
      erase_key(data, m.key.view());
      continue;
    }
    std::optional<std::string> text = value_as_text(m.value);
    data.insert_or_assign(std::string(m.key.view()), text ? std::move(*text) : json::to_string(m.value));
  }
  return {};
}

constexpr PropHandler kHandlers[] = {
    {"fills", set_paints<true>},
    {"fill", set_colour<true>},
    {"strokes", set_paints<false>},
    {"stroke", set_colour<false>},
    {"effects", set_effects},
    {"grids", set_grids},
    {"layoutGrids", set_grids},
    {"exports", set_exports},
    {"exportSettings", set_exports},
    {"interactions", set_interactions},
    {"fillStyle", set_style},
    {"strokeStyle", set_style},
    {"effectStyle", set_style},
    {"gridStyle", set_style},
    {"textStyle", set_style},
    {"variableModes", set_text_entries<&doc::NodeRare::var_modes>},
    {"boundVariables", set_text_entries<&doc::NodeRare::bound>},
    {"pluginData", set_plugin_data},
};

}  // namespace

std::span<const PropHandler> paint_prop_handlers() { return kHandlers; }

}  // namespace sketvane::engine::props
