/*
 * Turns one document effect into the ordered field list of a .fig message. fig_effect_message
 * writes visibility first, then fields for bound variables, then appends the fields that depend on
 * the kind of effect, partly through the shadow and blur helpers. Every step only appends to the
 * same list, so the order of the calls is the order of the fields in the result. The export state
 * is touched only by glass, the one kind that reports a loss.
 */
#include "format/fig/export/fig_effects.hpp"

#include <variant>

namespace sketvane::format {

namespace {

// Drop and inner shadows have the same fields and differ only in the type name, which the caller
// passes in.
void shadow_fields(FigObject& fields, std::string_view type, const doc::Shadow& shadow) {
  fields.push_back({"type", FigValue::enumeration(type)});
  fields.push_back({"color", fig_color(shadow.color)});
  fields.push_back({"offset", fig_vector(shadow.offset.x, shadow.offset.y)});
  fields.push_back({"radius", FigValue::number(shadow.radius)});
  fields.push_back({"spread", FigValue::number(shadow.spread)});
  fields.push_back({"blendMode", FigValue::enumeration(fig_blend_mode_name(shadow.blend))});
  fields.push_back({"showShadowBehindNode", FigValue::boolean(shadow.show_behind)});
}

std::string_view noise_type(doc::NoiseMode mode) {
  switch (mode) {
    case doc::NoiseMode::Mono: return "MONOTONE";
    case doc::NoiseMode::Duo: return "DUOTONE";
    case doc::NoiseMode::Multi: return "MULTITONE";
  }
  // Reached only by a mode outside the three enumerators, which is then written as MONOTONE.
  return "MONOTONE";
}

}  // namespace

void fig_blur_fields(FigObject& fields, std::string_view type, const doc::Blur& blur) {
  fields.push_back({"type", FigValue::enumeration(type)});
  fields.push_back({"radius", FigValue::number(blur.radius)});
  // Other blurs end here with two fields, so start and end values stored on them are not exported.
  if (blur.blur_type != doc::BlurType::Progressive) return;
  fields.push_back({"blurOpType", FigValue::enumeration("PROGRESSIVE")});
  fields.push_back({"startRadius", FigValue::number(blur.start_radius)});
  fields.push_back({"startOffset", fig_vector(blur.start.x, blur.start.y)});
  fields.push_back({"endOffset", fig_vector(blur.end.x, blur.end.y)});
}

FigValue fig_effect_message(FigExportState& state, const doc::Effect& effect, std::uint64_t index,
                            const FigFieldBindings& bindings) {
  FigObject fields;
  fields.push_back({"visible", FigValue::boolean(effect.visible)});
  // Pairs a binding name with the message field it fills. The order here fixes the output order,
  // whatever the order of the bindings, and a binding name not listed is ignored. The offset is
  // bound per axis, although its plain value is a single vector.
  static constexpr std::pair<std::string_view, std::string_view> kBound[] = {
      {"color", "colorVar"},  {"radius", "radiusVar"}, {"spread", "spreadVar"},
      {"offsetX", "xVar"},    {"offsetY", "yVar"},     {"startRadius", "startRadiusVar"},
  };
  // A bound value is added beside the plain one, not in its place: with {2, "radius"} bound,
  // effect 2 gets radiusVar here and still gets radius below.
  for (const auto& [binding, name] : kBound)
    if (const auto it = bindings.find({index, std::string(binding)}); it != bindings.end())
      fields.push_back({name, it->second});

  std::visit(
      [&](const auto& kind) {
        using K = std::decay_t<decltype(kind)>;
        if constexpr (std::is_same_v<K, doc::DropShadow>) {
          shadow_fields(fields, "DROP_SHADOW", kind);
        } else if constexpr (std::is_same_v<K, doc::InnerShadow>) {
          shadow_fields(fields, "INNER_SHADOW", kind);
        } else if constexpr (std::is_same_v<K, doc::LayerBlur>) {
          fig_blur_fields(fields, "FOREGROUND_BLUR", kind);
        } else if constexpr (std::is_same_v<K, doc::BackgroundBlur>) {
          fig_blur_fields(fields, "BACKGROUND_BLUR", kind);
        } else if constexpr (std::is_same_v<K, doc::Noise>) {
          fields.push_back({"type", FigValue::enumeration("NOISE")});
          fields.push_back({"noiseType", FigValue::enumeration(noise_type(kind.mode))});
          // An absent vertical size falls back to the horizontal one, so size 3 alone gives (3,
          // 3).
          fields.push_back({"noiseSize", fig_vector(kind.size, kind.size_y.value_or(kind.size))});
          fields.push_back({"density", FigValue::number(kind.density)});
          fields.push_back({"color", fig_color(kind.color)});
          fields.push_back({"secondaryColor", fig_color(kind.secondary)});
          fields.push_back({"opacity", FigValue::number(kind.opacity)});
          fields.push_back({"blendMode", FigValue::enumeration(fig_blend_mode_name(kind.blend))});
        } else if constexpr (std::is_same_v<K, doc::Texture>) {
          fields.push_back({"type", FigValue::enumeration("GRAIN")});
          fields.push_back({"noiseSize", fig_vector(kind.size, kind.size_y.value_or(kind.size))});
          fields.push_back({"radius", FigValue::number(kind.radius)});
          fields.push_back({"clipToShape", FigValue::boolean(kind.clip_to_shape)});
        } else {
          // A new effect kind without its own branch stops the build here instead of being written
          // as glass.
          static_assert(std::is_same_v<K, doc::Glass>);
          fields.push_back({"type", FigValue::enumeration("GLASS")});
          fields.push_back({"radius", FigValue::number(kind.frost)});
          note_loss(state, kFigGlassNote);
        }
      },
      effect.kind);
  return FigValue::object(std::move(fields));
}

}  // namespace sketvane::format
