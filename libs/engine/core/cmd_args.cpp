/*
 * Reads loosely typed JSON arguments in three layers: the list reader calls the single-paint
 * reader, which tries the colour reader first and turns to the engine's paint objects only when no
 * colour came out. Input that fits no form gives none rather than a default paint.
 */
#include "engine/core/cmd_args.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/style_args.hpp"

namespace sketvane::engine {
namespace {

doc::Color clamp_components(const doc::Color& c) { return doc::Color::clamped(c.r, c.g, c.b, c.a); }

}  // namespace

std::optional<doc::Color> value_as_color(const base::json::Value& value) {
  if (auto text = value.if_string()) return doc::Color::parse(*text);
  if (auto items = value.if_array()) {
    float parts[4] = {0, 0, 0, 1};
    std::size_t count = 0;
    for (const base::json::Value& item : *items) {
      if (!item.is_number()) continue;
      // A fifth number fails here, before it could be written past the end of the array.
      if (count == 4) return std::nullopt;
      parts[count++] = static_cast<float>(item.number_as_f64().value_or(0));
    }
    if (count != 3 && count != 4) return std::nullopt;
    return doc::Color::clamped(parts[0], parts[1], parts[2], count == 4 ? parts[3] : 1.0f);
  }
  if (value.is_object()) {
    auto color = color_from_value_in_engine(value);
    if (!color) return std::nullopt;
    return clamp_components(*color);
  }
  return std::nullopt;
}

std::optional<doc::Paint> value_as_paint(const base::json::Value& value) {
  if (auto color = value_as_color(value)) {
    doc::Paint paint;
    // The alpha moves into the opacity and the colour turns opaque, so it is not applied twice.
    paint.kind = doc::SolidPaint{doc::Color{color->r, color->g, color->b, 1}};
    paint.opacity = color->a;
    paint.visible = true;
    paint.blend = doc::BlendMode::Normal;
    return paint;
  }
  if (!value.is_object()) return std::nullopt;
  auto paint = paint_from_value_in_engine(value);
  if (!paint) return std::nullopt;
  // A NaN would pass through std::clamp unchanged, so finiteness is tested first.
  paint->opacity = std::isfinite(paint->opacity) ? std::clamp(paint->opacity, 0.0f, 1.0f) : 1.0f;
  return std::move(*paint);
}

std::optional<std::vector<doc::Paint>> value_as_paints(const base::json::Value& value) {
  // An array counts as a list here, so [1, 0, 0] gives none: its first element, 1, is no paint.
  if (auto items = value.if_array()) {
    std::vector<doc::Paint> paints;
    paints.reserve(items->size());
    for (const base::json::Value& item : *items) {
      auto paint = value_as_paint(item);
      if (!paint) return std::nullopt;
      paints.push_back(std::move(*paint));
    }
    return paints;
  }
  auto paint = value_as_paint(value);
  if (!paint) return std::nullopt;
  return std::vector<doc::Paint>{std::move(*paint)};
}

}  // namespace sketvane::engine
