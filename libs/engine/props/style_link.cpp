/*
 * Links a layer to a named style through one of its slots, or removes such a link. Linking finds
 * the style by name, resolves its variables in the layer's modes, checks its kind against the
 * slot, and then copies the values onto the layer together with the style's id. For fills,
 * strokes, effects and grids the layer so holds plain values beside the reference, and detaching
 * drops the reference while the values stay. Variable bindings that the style replaces are removed
 * before its values are written.
 */
#include "engine/props/style_link.hpp"

#include <algorithm>
#include <array>
#include <string>
#include <variant>

#include "base/utf8.hpp"
#include "doc/text/text_edit.hpp"
#include "doc/tree/errors.hpp"
#include "doc/tree/tree.hpp"
#include "engine/props/style_values.hpp"
#include "engine/support/prop_paths.hpp"

namespace sketvane::engine {

namespace {

// The text style fields a layer can bind to variables one by one.
constexpr std::array<std::string_view, 8> kTextStyleKeys = {"fontSize",      "fontStyle",      "fontFamily",
                                                            "fontWeight",    "lineHeight",     "letterSpacing",
                                                            "paragraphIndent", "paragraphSpacing"};

// Empty for the text slot and for unknown names; binding_in_slot relies on that to tell list slots
// from the rest.
std::optional<ListKind> slot_list(std::string_view slot) {
  if (slot == "fillStyle") return ListKind::Fills;
  if (slot == "strokeStyle") return ListKind::Strokes;
  if (slot == "effectStyle") return ListKind::Effects;
  if (slot == "gridStyle") return ListKind::LayoutGrids;
  return std::nullopt;
}

// Used both for a style of the wrong kind and for a slot name that is not known.
CommandError doesnt_fit(std::string_view slot) {
  return CommandError::failed("style doesn't fit `" + std::string(slot) + "`");
}

// Removes the link only; the fills, strokes, effects or grids the style brought stay on the layer.
std::expected<void, CommandError> detach(doc::Node& node, std::string_view slot) {
  doc::StyleRefs& refs = node.rare_mut().styles;
  if (slot == "fillStyle") {
    refs.fill.reset();
  } else if (slot == "strokeStyle") {
    refs.stroke.reset();
  } else if (slot == "effectStyle") {
    refs.effect.reset();
  } else if (slot == "gridStyle") {
    refs.grid.reset();
  } else if (slot == "textStyle") {
    // Text records the style on its characters as well as on the layer, so both have to be
    // cleared. The range is counted in characters, not bytes: "é" counts as 1 though it takes 2
    // bytes.
    if (auto* text = node.as<doc::NodeKind::Text>())
      doc::remove_style_from_range(*text, 0, base::utf8::char_count(text->characters));
    node.rare_mut().styles.text.reset();
  } else {
    return std::unexpected(doesnt_fit(slot));
  }
  return {};
}

// Whether the style's kind is the one the slot links.
bool fits(std::string_view slot, const doc::StyleKind& value) {
  // Fills and strokes share the paint kind, so one paint style can serve either slot.
  if (slot == "fillStyle" || slot == "strokeStyle") return std::holds_alternative<doc::StyleKind::Paint>(value.value);
  if (slot == "effectStyle") return std::holds_alternative<doc::StyleKind::Effect>(value.value);
  if (slot == "gridStyle") return std::holds_alternative<doc::StyleKind::Grid>(value.value);
  if (slot == "textStyle") return std::holds_alternative<doc::StyleKind::Text>(value.value);
  return false;
}

// The slot fits the style (checked first, so a misfit changes nothing).
void attach(doc::Node& node, std::string_view slot, const doc::Style& style) {
  const doc::StyleKind& value = style.kind;
  // The style takes over that part of the layer, variables included.
  if (!node.rare().bound.empty()) {
    // Works on a copy and writes it back only when an entry was dropped, so a layer whose bindings
    // all lie elsewhere is not made writable for this.
    auto bound = node.rare().bound;
    const auto erased =
        std::erase_if(bound, [&](const auto& entry) { return binding_in_slot(slot, value, entry.first); });
    if (erased > 0) node.rare_mut().bound = std::move(bound);
  }
  const auto* paints = std::get_if<doc::StyleKind::Paint>(&value.value);
  // Both paint slots copy the paints and store the id together; the slot alone decides which list
  // is replaced, and the other keeps its paints and link.
  if (slot == "fillStyle" && paints) {
    node.fills = paints->paints;
    node.rare_mut().styles.fill = style.id;
    return;
  }
  if (slot == "strokeStyle" && paints) {
    node.strokes = paints->paints;
    node.rare_mut().styles.stroke = style.id;
    return;
  }
  if (const auto* effects = std::get_if<doc::StyleKind::Effect>(&value.value); slot == "effectStyle" && effects) {
    // Replaces the whole list, so effects the layer had before are not merged with the style's.
    node.cold_mut().effects = effects->effects;
    node.rare_mut().styles.effect = style.id;
    return;
  }
  if (const auto* grids = std::get_if<doc::StyleKind::Grid>(&value.value); slot == "gridStyle" && grids) {
    node.rare_mut().grids = grids->grids;
    node.rare_mut().styles.grid = style.id;
    return;
  }
  if (const auto* text_style = std::get_if<doc::StyleKind::Text>(&value.value); slot == "textStyle" && text_style) {
    // The style is applied to the full text with its id, which detach later removes over the same
    // range; the layer's own link is set as well.
    if (auto* text = node.as<doc::NodeKind::Text>())
      doc::apply_style_to_range(*text, 0, base::utf8::char_count(text->characters), text_style->style, style.id);
    node.rare_mut().styles.text = style.id;
  }
}

}  // namespace

// For list slots the key's path decides and the style's kind plays no part: a key that parses to a
// path in the fills belongs to fillStyle and not to strokeStyle. A key that does not parse belongs
// to none of them.
bool binding_in_slot(std::string_view slot, const doc::StyleKind& value, std::string_view key) {
  if (const std::optional<ListKind> list = slot_list(slot)) {
    const std::optional<PaintPath> path = parse_paint_path(key);
    return path && path->list == *list;
  }
  // Reached by slots without a list. The key must then match one of the text style fields exactly.
  if (!std::holds_alternative<doc::StyleKind::Text>(value.value)) return false;
  return std::ranges::find(kTextStyleKeys, key) != kTextStyleKeys.end();
}

std::expected<void, CommandError> apply_style_to_node(doc::Document& document, NodeId node, std::string_view slot,
                                                      std::optional<std::string_view> style) {
  // No name means detach. An empty name is still a name and goes through the lookup below.
  if (!style) {
    auto n = document.node_mut(node);
    if (!n) return std::unexpected(doc::command_error_from(n.error()));
    return detach(**n, slot);
  }
  // The name is looked up before the layer, so with both missing the error is about the style.
  const doc::Style* found = doc::style_by_name(document.styles, *style);
  if (!found) return std::unexpected(CommandError::failed("no such style `" + std::string(*style) + "`"));
  // A style whose values come from variables shows them in the layer's own
  // modes; its stored values are those of the first modes.
  doc::Style chosen = *found;
  // Resolved into the copy, so the document's style keeps its stored values and bindings, and
  // layers in other modes can get other values from it.
  if (!chosen.bound.empty()) chosen.kind = resolve_style_value(document, chosen, doc::effective_modes(document, node));
  auto n = document.node_mut(node);
  if (!n) return std::unexpected(doc::command_error_from(n.error()));
  // attach has no way to report a misfit, so the kind has to be checked before it is called.
  if (!fits(slot, chosen.kind)) return std::unexpected(doesnt_fit(slot));
  attach(**n, slot, chosen);
  return {};
}

}  // namespace sketvane::engine
