/*
 * Decides which fields of a shared style may take a variable, and writes variable values into a
 * copy of the style's value. Binding keys are split by parse_paint_path, and a key that gives no
 * path is looked up among the text fields. style_field_type judges a key against the style's
 * present value; pruning and taking over a layer's bindings both filter through it.
 * resolve_style_value does not ask it again: it looks up the variable of each binding and hands
 * the value to the writer for that kind of style, and the writers check indexes and value types
 * themselves.
 */
#include "engine/props/style_values.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <variant>

#include <fmt/format.h>

#include "base/utf8.hpp"
#include "engine/support/prop_paths.hpp"

namespace sketvane::engine {

namespace {

using doc::VariableType;
using doc::VariableValue;

// The fields of a text style that take a variable, with their type.
struct TextField {
  std::string_view key;
  VariableType type;
};
// Each name here has a branch in write_text_field. A name added only here would count as bindable
// and then change nothing when resolved.
constexpr std::array<TextField, 5> kTextFields = {{{"fontSize", VariableType::Number},
                                                   {"fontStyle", VariableType::String},
                                                   {"lineHeight", VariableType::Number},
                                                   {"fontFamily", VariableType::String},
                                                   {"letterSpacing", VariableType::Number}}};

bool is_shadow(const doc::EffectKind& k) {
  return std::holds_alternative<doc::DropShadow>(k) || std::holds_alternative<doc::InnerShadow>(k);
}
bool is_blur(const doc::EffectKind& k) {
  return std::holds_alternative<doc::LayerBlur>(k) || std::holds_alternative<doc::BackgroundBlur>(k);
}

// The pointer leads into the variant itself, so writing through it edits the effect in place. It
// stops being valid once the variant is given another kind.
doc::Shadow* shadow_of(doc::EffectKind& k) {
  if (auto* s = std::get_if<doc::DropShadow>(&k)) return s;
  if (auto* s = std::get_if<doc::InnerShadow>(&k)) return s;
  return nullptr;
}
doc::Blur* blur_of(doc::EffectKind& k) {
  if (auto* b = std::get_if<doc::LayerBlur>(&k)) return b;
  if (auto* b = std::get_if<doc::BackgroundBlur>(&k)) return b;
  return nullptr;
}

// Infinity and NaN are refused here because the limits applied later would not catch a NaN:
// std::clamp hands it back unchanged.
std::optional<double> finite_number(const VariableValue& v) {
  const auto* n = std::get_if<VariableValue::Number>(&v.value);
  if (!n || !std::isfinite(n->value)) return std::nullopt;
  return n->value;
}

// The type an effect field takes on that kind of effect.
std::optional<VariableType> effect_field_type(const doc::EffectKind& kind, std::string_view field) {
  // The shadow branch answers for every field, so "startRadius" on a shadow ends in none and never
  // reaches the blur test.
  if (is_shadow(kind)) {
    if (field == "color") return VariableType::Color;
    if (field == "offsetX" || field == "offsetY" || field == "radius" || field == "spread")
      return VariableType::Number;
    return std::nullopt;
  }
  // An effect that is neither shadow nor blur, such as noise, has no bindable field at all.
  if (is_blur(kind) && (field == "radius" || field == "startRadius")) return VariableType::Number;
  return std::nullopt;
}

std::optional<VariableType> paint_field_type(std::span<const doc::Paint> paints, std::uint64_t index,
                                             std::string_view field) {
  if (index >= paints.size()) return std::nullopt;
  const doc::PaintKind& kind = paints[index].kind;
  // Stop paths are tried first and settle the answer. With two stops, stop 1 takes a colour and
  // stop 2 gives none; a stop path on a solid paint also gives none.
  if (const std::optional<std::uint64_t> stop = parse_stop_path(field)) {
    const auto* g = std::get_if<doc::Gradient>(&kind);
    if (g && g->stops.size() > *stop) return VariableType::Color;
    return std::nullopt;
  }
  if (field == "color" && std::holds_alternative<doc::SolidPaint>(kind)) return VariableType::Color;
  return std::nullopt;
}

void write_text_field(doc::TextStyle& style, std::string_view key, const VariableValue& value) {
  if (key == "fontSize" || key == "lineHeight" || key == "letterSpacing") {
    const std::optional<double> n = finite_number(value);
    if (!n) return;
    if (key == "fontSize") {
      // A variable holding 0 gives size 1, and one holding 9000 gives 5000.
      style.font_size = std::clamp(*n, 1.0, 5000.0);
    } else if (key == "lineHeight") {
      // A bound number is always taken as pixels, so it replaces an automatic or percentage line
      // height the style had before.
      style.line_height = doc::LineHeight{doc::LineHeight::Pixels{std::clamp(*n, 0.0, 100000.0)}};
    } else {
      style.letter_spacing = doc::LetterSpacing{doc::LetterSpacing::Pixels{std::clamp(*n, -10000.0, 10000.0)}};
    }
    return;
  }
  const auto* text = std::get_if<VariableValue::String>(&value.value);
  // A blank name would leave the text without a font.
  if (!text || base::utf8::trim_white_space(text->value).empty()) return;
  // Trimming only serves the blank test above; the name is stored with its spaces as the variable
  // holds it.
  if (key == "fontStyle") style.font_style = text->value;
  if (key == "fontFamily") style.font_family = text->value;
}

}  // namespace

std::optional<doc::VariableType> style_field_type(const doc::Style& style, std::string_view key) {
  // Parsed once for all kinds: the list kinds need a path, while a text style needs its absence.
  const std::optional<PaintPath> path = parse_paint_path(key);
  return std::visit(
      [&](const auto& value) -> std::optional<VariableType> {
        using V = std::decay_t<decltype(value)>;
        if constexpr (std::is_same_v<V, doc::StyleKind::Paint>) {
          if (!path || path->list != ListKind::Fills) return std::nullopt;
          return paint_field_type(value.paints, path->index, path->field);
        } else if constexpr (std::is_same_v<V, doc::StyleKind::Text>) {
          if (path) return std::nullopt;
          for (const TextField& f : kTextFields)
            if (f.key == key) return f.type;
          return std::nullopt;
        } else if constexpr (std::is_same_v<V, doc::StyleKind::Effect>) {
          // The index is checked before the effect is read, because a binding may outlive the
          // effect it was made for.
          if (!path || path->list != ListKind::Effects || path->index >= value.effects.size()) return std::nullopt;
          return effect_field_type(value.effects[path->index].kind, path->field);
        } else {
          // The remaining kind is the layout grid. Its four number fields are bindable on
          // whichever grid the index names.
          if (!path || path->list != ListKind::LayoutGrids || path->index >= value.grids.size())
            return std::nullopt;
          const std::string_view f = path->field;
          if (f == "size" || f == "count" || f == "gutter" || f == "offset") return VariableType::Number;
          return std::nullopt;
        }
      },
      style.kind.value);
}

std::string canonical_binding_key(std::string_view key) {
  const std::optional<PaintPath> path = parse_paint_path(key);
  if (!path) return std::string(key);
  return fmt::format("{}/{}/{}", list_kind_word(path->list), path->index, path->field);
}

void prune_style_bindings(doc::Style& style) {
  // The test reads only the style's kind and not its bindings, so it can run while entries are
  // being erased from that same map.
  std::erase_if(style.bound, [&](const auto& entry) { return !style_field_type(style, entry.first); });
}

std::map<std::string, std::string, std::less<>> style_bindings_from_layer(const doc::Node& layer,
                                                                          std::string_view link_kind,
                                                                          const doc::Style& style) {
  std::map<std::string, std::string, std::less<>> out;
  for (const auto& [key, reference] : layer.rare().bound) {
    const std::optional<PaintPath> path = parse_paint_path(key);
    std::string field_key;
    if (link_kind == "fillStyle" || link_kind == "strokeStyle") {
      const ListKind wanted = link_kind == "fillStyle" ? ListKind::Fills : ListKind::Strokes;
      if (!path || path->list != wanted) continue;
      // Stroke keys are rewritten as well: "strokes/0/color" on the layer becomes "fills/0/color"
      // in the style, the only list a paint style answers to.
      field_key = fmt::format("fills/{}/{}", path->index, path->field);
    } else if (link_kind == "effectStyle" || link_kind == "gridStyle") {
      const ListKind wanted = link_kind == "effectStyle" ? ListKind::Effects : ListKind::LayoutGrids;
      if (!path || path->list != wanted) continue;
      field_key = key;
    } else if (link_kind == "textStyle") {
      // Having no list is not enough to be a text field. A layer's "opacity" gets past this line
      // and is dropped by the style_field_type check below.
      if (path) continue;
      field_key = key;
    } else {
      continue;
    }
    if (!style_field_type(style, field_key)) continue;
    // Assigning, not inserting, lets the later key win. "fill" and "fills/0/color" both end up as
    // "fills/0/color", and the second in the layer's order replaces the first.
    out.insert_or_assign(std::move(field_key), reference);
  }
  return out;
}

void write_paint_color(std::vector<doc::Paint>& paints, std::uint64_t index, std::optional<std::uint64_t> stop,
                       const doc::Color& color) {
  if (index < paints.size()) {
    doc::Paint& paint = paints[index];
    if (stop) {
      auto* g = std::get_if<doc::Gradient>(&paint.kind);
      if (g && g->stops.size() > *stop) g->stops[*stop].color = color;
      // Leaves even when the stop does not exist, so a stop colour can never turn a paint solid.
      return;
    }
    // Only the kind is replaced. The colour's alpha stays inside the colour here, beside the
    // paint's own opacity.
    paint.kind = doc::SolidPaint{color};
    return;
  }
  // Past the end of the list, index 0 can only mean an empty list. Index 3 of a two-paint list, or
  // a stop with no gradient to hold it, adds nothing.
  if (index != 0 || stop) return;
  // Here the alpha moves out of the colour: (1, 0, 0, 0.5) becomes an opaque red paint with
  // opacity 0.5.
  doc::Paint added = doc::solid_paint(doc::Color{color.r, color.g, color.b, 1.0f});
  added.opacity = color.a;
  paints.push_back(std::move(added));
}

doc::StyleKind resolve_style_value(const doc::Document& document, const doc::Style& style,
                                   const doc::ModeSelection& modes) {
  // All writes go into this copy, so the shared style keeps its own values and can be resolved
  // again in other modes.
  doc::StyleKind out = style.kind;
  for (const auto& [key, reference] : style.bound) {
    const std::optional<VariableValue> value = doc::find_variable(document.variables, reference, modes);
    if (!value) continue;
    const std::optional<PaintPath> path = parse_paint_path(key);
    std::visit(
        [&](auto& v) {
          using V = std::decay_t<decltype(v)>;
          if constexpr (std::is_same_v<V, doc::StyleKind::Paint>) {
            const auto* color = std::get_if<VariableValue::Color>(&value->value);
            // This return leaves only the visitor; the loop goes on with the next binding.
            if (!path || path->list != ListKind::Fills || !color) return;
            // A field that names no stop counts as the whole paint, so a leftover "fills/0/color"
            // would make a gradient solid. prune_style_bindings removes such keys.
            write_paint_color(v.paints, path->index, parse_stop_path(path->field), color->value);
          } else if constexpr (std::is_same_v<V, doc::StyleKind::Text>) {
            if (!path) write_text_field(v.style, key, *value);
          } else if constexpr (std::is_same_v<V, doc::StyleKind::Effect>) {
            if (path && path->list == ListKind::Effects) apply_bound_value(v.effects, path->index, path->field, *value);
          } else {
            const std::optional<double> n = finite_number(*value);
            if (path && path->list == ListKind::LayoutGrids && n) set_grid_field(v.grids, path->index, path->field, *n);
          }
        },
        out.value);
  }
  return out;
}

void apply_bound_value(std::vector<doc::Effect>& effects, std::uint64_t index, std::string_view field,
                       const doc::VariableValue& value) {
  if (index >= effects.size()) return;
  doc::EffectKind& kind = effects[index].kind;
  if (doc::Shadow* s = shadow_of(kind)) {
    // Colour is dealt with before the number is read, since a colour value would fail
    // finite_number and be skipped.
    if (field == "color") {
      if (const auto* c = std::get_if<VariableValue::Color>(&value.value)) s->color = c->value;
      return;
    }
    const std::optional<double> n = finite_number(value);
    if (!n) return;
    if (field == "offsetX") s->offset.x = *n;
    if (field == "offsetY") s->offset.y = *n;
    // Only the radius is held at 0 or more, so -3 gives 0. Offsets and spread may be negative.
    if (field == "radius") s->radius = std::max(*n, 0.0);
    if (field == "spread") s->spread = *n;
    return;
  }
  if (doc::Blur* b = blur_of(kind)) {
    const std::optional<double> n = finite_number(value);
    if (!n) return;
    if (field == "radius") b->radius = std::max(*n, 0.0);
    if (field == "startRadius") b->start_radius = std::max(*n, 0.0);
  }
}

// Order counts: the same effects in another order are not equal. A list holding a NaN is not even
// equal to itself.
bool effects_equal(std::span<const doc::Effect> a, std::span<const doc::Effect> b) {
  // The records compare every field with ==, so a NaN never matches.
  return std::ranges::equal(a, b);
}

}  // namespace sketvane::engine
