/*
 * Finds the effect list that the selected layers share, and turns an edit of one field or colour
 * into a changed copy of an effect and into JSON arguments for adding, setting, removing or moving
 * one. Nothing here writes to the document: the `with_` functions return a new effect, which
 * `effect_set_args` packs with its index. Reading and writing pick the member through the same
 * helpers, `field_of` and `colour_of`, with noise opacity as the exception. The shared list is
 * folded layer by layer, either afresh or through a copy kept in widget memory.
 */
#include "ui/right/effect_edits.hpp"

#include <imgui.h>

#include <cmath>
#include <limits>
#include <utility>

#include "doc/tree/document.hpp"
#include "engine/json/arg_writers.hpp"
#include "ui/right/layer_fold.hpp"
#include "ui/widget_memory.hpp"

namespace sketvane::ui {

namespace json = base::json;

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// Within lo..hi; NaN gives lo.
double within(double v, double lo, double hi) {
  // NaN fails both comparisons below and would pass through, so it is caught first.
  if (std::isnan(v)) return lo;
  return v < lo ? lo : (v > hi ? hi : v);
}

// For showing: 0.256 gives 26. `fraction_of` goes the other way and limits to 0..1, so 150 gives 1
// and NaN gives 0.
double percent_of(double fraction) { return std::round(fraction * 100.0); }
double fraction_of(double percent) { return within(percent / 100.0, 0, 1); }

json::Value id_array(std::span<const doc::NodeId> ids) {
  json::Array list;
  list.reserve(ids.size());
  for (const doc::NodeId id : ids) list.emplace_back(id);
  return json::Value(std::move(list));
}

// The pointer leads into `e`, so it is valid only while that effect lives and keeps its kind.
doc::Shadow* shadow_of(doc::Effect& e) {
  if (auto* s = std::get_if<doc::DropShadow>(&e.kind)) return s;
  if (auto* s = std::get_if<doc::InnerShadow>(&e.kind)) return s;
  return nullptr;
}
doc::Blur* blur_of(doc::Effect& e) {
  if (auto* b = std::get_if<doc::LayerBlur>(&e.kind)) return b;
  if (auto* b = std::get_if<doc::BackgroundBlur>(&e.kind)) return b;
  return nullptr;
}

// A shadow has a primary colour only, noise has both; the other kinds, and a shadow's secondary
// colour, give null.
doc::Color* colour_of(doc::Effect& e, EffectColour which) {
  if (which == EffectColour::Primary) {
    if (doc::Shadow* s = shadow_of(e)) return &s->color;
  }
  if (auto* n = std::get_if<doc::Noise>(&e.kind)) return which == EffectColour::Primary ? &n->color : &n->secondary;
  return nullptr;
}

// The setting a field edits, read and written through one accessor so the
// shown value and the edit cannot name different members.
double* field_of(doc::Effect& e, EffectField field) {
  // The effect holds one kind at a time, so at most one of these is set. A field of another kind
  // comes out as null, which the callers take as not present.
  doc::Shadow* shadow = shadow_of(e);
  doc::Blur* blur = blur_of(e);
  auto* noise = std::get_if<doc::Noise>(&e.kind);
  auto* texture = std::get_if<doc::Texture>(&e.kind);
  auto* glass = std::get_if<doc::Glass>(&e.kind);
  switch (field) {
    case EffectField::OffsetX: return shadow ? &shadow->offset.x : nullptr;
    case EffectField::OffsetY: return shadow ? &shadow->offset.y : nullptr;
    case EffectField::ShadowBlur: return shadow ? &shadow->radius : nullptr;
    case EffectField::Spread: return shadow ? &shadow->spread : nullptr;
    case EffectField::StartRadius: return blur ? &blur->start_radius : nullptr;
    case EffectField::BlurRadius: return blur ? &blur->radius : nullptr;
    case EffectField::NoiseSize: return noise ? &noise->size : nullptr;
    case EffectField::NoiseDensity: return noise ? &noise->density : nullptr;
    case EffectField::NoiseOpacity: return nullptr;  // a 32-bit float, handled apart
    case EffectField::TextureSize: return texture ? &texture->size : nullptr;
    case EffectField::TextureRadius: return texture ? &texture->radius : nullptr;
    case EffectField::LightAngle: return glass ? &glass->light_angle : nullptr;
    case EffectField::LightIntensity: return glass ? &glass->light_intensity : nullptr;
    case EffectField::Refraction: return glass ? &glass->refraction : nullptr;
    case EffectField::Depth: return glass ? &glass->depth : nullptr;
    case EffectField::Dispersion: return glass ? &glass->dispersion : nullptr;
    case EffectField::Frost: return glass ? &glass->frost : nullptr;
    case EffectField::Splay: return glass ? &glass->splay : nullptr;
  }
  return nullptr;
}

// Fields stored as fractions and shown as whole percents. A field listed here must be written
// through `fraction_of` in `with_effect_field`, as its default case does, else reading and writing
// use different scales.
bool is_percent(EffectField field) {
  switch (field) {
    case EffectField::NoiseDensity:
    case EffectField::NoiseOpacity:
    case EffectField::LightIntensity:
    case EffectField::Refraction:
    case EffectField::Dispersion:
    case EffectField::Splay:
      return true;
    default:
      return false;
  }
}

}  // namespace

SharedEffects shared_effects(const doc::Document& document, std::span<const doc::NodeId> ids) {
  return shared_effects(selected_records(document, ids));
}

namespace {

// The list layer by layer: the first existing layer's, until another differs.
class EffectsStep {
 public:
  void add(const SelectedLayer& layer) {
    const doc::Node* node = layer.node;
    // Entries without a node are passed over and so cannot make the list mixed; once two lists
    // differ, no later layer changes that.
    if (!node || mixed_) return;
    // An empty list counts as the first one too, so a layer without effects beside one with a
    // shadow is mixed.
    if (!first_) {
      first_ = &node->cold().effects;
    } else if (node->cold().effects != *first_) {
      mixed_ = true;
    }
  }
  bool mixed() const { return mixed_; }
  SharedEffects result() const {
    SharedEffects out;
    if (mixed_) {
      out.mixed = true;
    } else if (first_) {
      out.effects = *first_;
    }
    return out;
  }

 private:
  // Borrowed from the first layer's node, so the document must outlive the step; `result` makes
  // the copy.
  const std::vector<doc::Effect>* first_ = nullptr;
  bool mixed_ = false;
};

}  // namespace

SharedEffects shared_effects(std::span<const SelectedLayer> layers) {
  return fold_layers(layers, EffectsStep{});
}

std::shared_ptr<const SharedEffects> cached_shared_effects(const engine::DocHandle& document,
                                                           const std::vector<doc::NodeId>& ids) {
  // Needs a current ImGui context, whose memory holds the kept value.
  return kept_record_fold_facts<SharedEffects>(widget_memory(ImGui::GetCurrentContext()), shared_effects_key(),
                                               document, ids, shared_effects_fold);
}

// Folds with the same step as `shared_effects`, so kept and fresh results follow one rule.
std::unique_ptr<LayerFold<SharedEffects>> shared_effects_fold() {
  return std::make_unique<FoldOf<SharedEffects, EffectsStep>>();
}

WidgetId shared_effects_key() { return widget_id("effects_shared"); }

std::optional<double> shown_effect_field(const doc::Effect& effect, EffectField field) {
  // `field_of` hands out a writable pointer and takes no const effect, so it gets a copy even
  // though the value is just read.
  doc::Effect copy = effect;
  if (field == EffectField::NoiseOpacity) {
    const auto* noise = std::get_if<doc::Noise>(&copy.kind);
    if (!noise) return std::nullopt;
    return percent_of(noise->opacity);
  }
  const double* v = field_of(copy, field);
  if (!v) return std::nullopt;
  if (is_percent(field)) return percent_of(*v);
  if (field == EffectField::LightAngle) return std::round(*v);
  return *v;
}

doc::Effect with_effect_field(const doc::Effect& effect, EffectField field, double value) {
  doc::Effect out = effect;
  // Must come before `field_of`, which gives null for this field because a float cannot be reached
  // through a pointer to double.
  if (field == EffectField::NoiseOpacity) {
    if (auto* noise = std::get_if<doc::Noise>(&out.kind)) noise->opacity = static_cast<float>(fraction_of(value));
    return out;
  }
  double* v = field_of(out, field);
  if (!v) return out;
  switch (field) {
    case EffectField::OffsetX:
    case EffectField::OffsetY:
    case EffectField::Spread:
      // Not limited: a value that is not a number keeps the old one.
      if (!std::isnan(value)) *v = value;
      break;
    case EffectField::ShadowBlur:
    case EffectField::TextureRadius: *v = within(value, 0, kInf); break;
    case EffectField::StartRadius:
    case EffectField::BlurRadius: *v = within(value, 0, 10000); break;
    case EffectField::NoiseSize:
    case EffectField::TextureSize:
      *v = within(value, 0.01, 1000);
      // A typed size makes the grain square again.
      if (auto* noise = std::get_if<doc::Noise>(&out.kind)) noise->size_y.reset();
      if (auto* texture = std::get_if<doc::Texture>(&out.kind)) texture->size_y.reset();
      break;
    // Limited, not wrapped: 200 becomes 180, and NaN becomes -180.
    case EffectField::LightAngle: *v = within(value, -180, 180); break;
    case EffectField::Depth: *v = within(value, 1, 1000); break;
    case EffectField::Frost: *v = within(value, 0, 1000); break;
    // What is left are the fields typed in percent: 40 is stored as 0.4.
    default: *v = fraction_of(value); break;
  }
  return out;
}

std::optional<doc::Color> effect_colour(const doc::Effect& effect, EffectColour which) {
  doc::Effect copy = effect;
  const doc::Color* c = colour_of(copy, which);
  if (!c) return std::nullopt;
  return *c;
}

doc::Effect with_effect_colour(const doc::Effect& effect, EffectColour which, doc::Color colour) {
  doc::Effect out = effect;
  if (doc::Color* c = colour_of(out, which)) *c = colour;
  return out;
}

std::optional<doc::Effect> with_hex_colour(const doc::Effect& effect, EffectColour which, std::string_view text) {
  doc::Effect out = effect;
  doc::Color* c = colour_of(out, which);
  if (!c) return std::nullopt;
  const std::optional<doc::Color> parsed = doc::Color::from_hex(text);
  if (!parsed) return std::nullopt;
  // The colour keeps its own alpha, whatever the text holds. NaN and infinity become 0 here, since
  // `clamp` alone would let NaN through.
  const float alpha = std::isfinite(c->a) ? std::clamp(c->a, 0.0f, 1.0f) : 0.0f;
  *c = doc::Color{parsed->r, parsed->g, parsed->b, alpha};
  return out;
}

doc::Effect with_colour_alpha(const doc::Effect& effect, EffectColour which, double percent) {
  doc::Effect out = effect;
  if (doc::Color* c = colour_of(out, which)) c->a = static_cast<float>(fraction_of(percent));
  return out;
}

json::Value effect_add_args(std::span<const doc::NodeId> ids) {
  return json::Value(json::Object{{"ids", id_array(ids)}, {"type", json::Value("dropShadow")}});
}

// The whole effect goes out, not just the changed setting, so it has to be built from a full copy,
// as the `with_` functions do.
json::Value effect_set_args(std::span<const doc::NodeId> ids, std::size_t index, const doc::Effect& effect) {
  // The writer fails only on a value it cannot write; the effects come
  // from the document or from the edits above, so null is never sent in
  // practice (and the engine would refuse it).
  auto written = engine::effect_kind_to_value_in_ui(effect);
  return json::Value(json::Object{{"ids", id_array(ids)},
                                  {"index", json::Value(static_cast<std::uint64_t>(index))},
                                  {"effect", written ? std::move(*written) : json::Value()}});
}

json::Value effect_remove_args(std::span<const doc::NodeId> ids, std::size_t index) {
  return json::Value(
      json::Object{{"ids", id_array(ids)}, {"index", json::Value(static_cast<std::uint64_t>(index))}});
}

json::Value effect_move_args(std::span<const doc::NodeId> ids, std::size_t from, std::size_t to) {
  return json::Value(json::Object{{"ids", id_array(ids)},
                                  {"from", json::Value(static_cast<std::uint64_t>(from))},
                                  {"to", json::Value(static_cast<std::uint64_t>(to))}});
}

// Gives the new index of the effect at `k` after the one at `from` moves to end up at `to`. Moving
// 1 to 3 in a list of five sends 0, 1, 2, 3, 4 to 0, 3, 1, 2, 4.
std::size_t moved_index(std::size_t k, std::size_t from, std::size_t to) {
  if (k == from) return to;
  // Taking the effect out closes its gap first; the insertion test below must see the index after
  // that, because `to` counts in the shortened list.
  if (from < k) --k;
  if (k >= to) ++k;
  return k;
}

}  // namespace sketvane::ui
