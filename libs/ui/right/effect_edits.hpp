#pragma once

// What the effects list and the effect settings do to an effect, without
// drawing: the labels of the kinds, the list the selected layers share,
// each setting's edit with its limits, the edits of an effect's colours,
// the arguments of the effect commands and how open rows follow a move.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "base/json/value.hpp"
#include "doc/paint/effect.hpp"
#include "ui/right/layer_fold.hpp"
#include "ui/right/selected_layers.hpp"
#include "doc/tree/node_id.hpp"
#include "engine/core/core_types.hpp"

namespace sketvane::doc {
class Document;
}

namespace sketvane::ui {

// Labels (translation keys) and kind names, by `EffectKind` index.
inline constexpr std::array<std::string_view, 7> kEffectKindLabels = {
    "Drop shadow", "Inner shadow", "Layer blur", "Background blur", "Noise", "Texture", "Glass"};
inline constexpr std::array<std::string_view, 7> kEffectKindNames = {
    "dropShadow", "innerShadow", "layerBlur", "backgroundBlur", "noise", "texture", "glass"};
static_assert(std::variant_size_v<doc::EffectKind> == kEffectKindLabels.size());

// The effects of the first selected layer when every other selected layer
// that exists has an equal list; `mixed` otherwise. Ids naming no layer
// are skipped.
struct SharedEffects {
  bool mixed = false;
  std::vector<doc::Effect> effects;
};
SharedEffects shared_effects(const doc::Document& document, std::span<const doc::NodeId> ids);
// The same from the records of the ids (`selected_records` or `selected_layers`).
SharedEffects shared_effects(std::span<const SelectedLayer> layers);

// The shared list of this window's last call when the snapshot and the
// selection are the same, else a new one (kept for the next frame).
std::shared_ptr<const SharedEffects> cached_shared_effects(const engine::DocHandle& document,
                                                           const std::vector<doc::NodeId>& ids);
// The shared list made layer by layer, and the memory key under which
// `cached_shared_effects` keeps it with its fold (a caller that walks the
// selection anyway may keep it there first).
std::unique_ptr<LayerFold<SharedEffects>> shared_effects_fold();
WidgetId shared_effects_key();

// The numeric settings of the effect settings block.
enum class EffectField : std::uint8_t {
  OffsetX,
  OffsetY,
  ShadowBlur,
  Spread,
  StartRadius,
  BlurRadius,
  NoiseSize,
  NoiseDensity,
  NoiseOpacity,
  TextureSize,
  TextureRadius,
  LightAngle,
  LightIntensity,
  Refraction,
  Depth,
  Dispersion,
  Frost,
  Splay,
};

// A setting's value as its field shows it: percentages × 100 and the
// light angle rounded to whole numbers (halves away from zero); none when
// the effect's kind has no such setting.
std::optional<double> shown_effect_field(const doc::Effect& effect, EffectField field);

// The effect with the setting set from the field's number (in the field's
// unit), brought into the setting's range; a number that is not finite
// gives the range's low end. The effect unchanged when its kind has no
// such setting.
doc::Effect with_effect_field(const doc::Effect& effect, EffectField field, double value);

// Which colour of an effect: a shadow's or noise's colour, or a noise's
// secondary colour.
enum class EffectColour : std::uint8_t { Primary = 0, Secondary = 1 };

// The colour, or none when the kind has no such colour.
std::optional<doc::Color> effect_colour(const doc::Effect& effect, EffectColour which);
// The effect with that colour replaced; unchanged when the kind has none.
doc::Effect with_effect_colour(const doc::Effect& effect, EffectColour which, doc::Color colour);

// Typed hexadecimal text: red, green and blue from the text, the alpha
// kept (brought into 0..1; not finite gives 0) whatever the text says.
// None when the text is no hexadecimal colour or the kind has no colour.
std::optional<doc::Effect> with_hex_colour(const doc::Effect& effect, EffectColour which, std::string_view text);

// The alpha from a percentage, within 0..1 (not finite gives 0), stored
// as a 32-bit float; red, green and blue unchanged.
doc::Effect with_colour_alpha(const doc::Effect& effect, EffectColour which, double percent);

// ---- command arguments ("ids" as JSON numbers, then the command's keys)

base::json::Value effect_add_args(std::span<const doc::NodeId> ids);
// {"ids", "index", "effect"}: the whole effect as the engine writes it.
base::json::Value effect_set_args(std::span<const doc::NodeId> ids, std::size_t index, const doc::Effect& effect);
base::json::Value effect_remove_args(std::span<const doc::NodeId> ids, std::size_t index);
base::json::Value effect_move_args(std::span<const doc::NodeId> ids, std::size_t from, std::size_t to);

// Where index k goes when the entry at `from` moves to `to`.
std::size_t moved_index(std::size_t k, std::size_t from, std::size_t to);

}  // namespace sketvane::ui
