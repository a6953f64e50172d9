/*
 * Checks the pure effect edits through tables of cases and direct calls, with no window or
 * drawing. Most tests start from a default effect of a named kind, change one thing and read the
 * result back out of the kind's variant. Only the shared list needs a real document, which a small
 * fixture fills with rectangles carrying given effect lists. The command tests compare JSON text,
 * so they pin the key names and the order in which the writer prints them.
 */
#include "ui/right/effect_edits.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/json/writer.hpp"
#include "engine/json/arg_writers.hpp"
#include "doc/tree/document.hpp"
#include "doc/tree/tree.hpp"

namespace sketvane::ui {
namespace {

namespace json = base::json;

// Dereferences the lookup unchecked, so the name must be one that `default_effect_named` knows.
doc::Effect of_kind(std::string_view name) { return *doc::default_effect_named(name); }

// A document with one rectangle per effect list; `ids` keeps them in the order added and serves as
// the selection.
struct Layers {
  doc::Document document{"Effects"};
  std::vector<doc::NodeId> ids;
  doc::NodeId add(std::vector<doc::Effect> effects) {
    auto id = doc::insert_new_node(document, document.pages.front(), doc::NodeKind::of_type(doc::NodeType::Rectangle),
                                   "r", 0, 0, 10, 10);
    // The effects are written straight into the node, not through a command, so a case can hold
    // the exact list it names.
    document.node_mut(*id).value()->cold_mut().effects = std::move(effects);
    ids.push_back(*id);
    return *id;
  }
};

// Both fields are checked because an empty list has two meanings: with `mixed` false the layers
// agree on having no effects, with `mixed` true they disagree.
TEST(EffectEdits, SharedListOrMixed) {
  const doc::Effect shadow = of_kind("dropShadow");
  const doc::Effect blur = of_kind("layerBlur");
  // A copy that differs from `shadow` in one number of the offset, to show that lists are compared
  // by their settings and not just by their kinds.
  doc::Effect shifted = shadow;
  std::get<doc::DropShadow>(shifted.kind).offset.x = 1;
  struct Case {
    const char* name;
    std::vector<std::vector<doc::Effect>> layers;
    bool mixed;
    std::size_t count;
  };
  const Case cases[] = {
      {"one layer", {{shadow, blur}}, false, 2},
      {"equal lists", {{shadow, blur}, {shadow, blur}}, false, 2},
      {"one setting differs", {{shadow, blur}, {shifted, blur}}, true, 0},
      {"order differs", {{shadow, blur}, {blur, shadow}}, true, 0},
      {"one list shorter", {{shadow, blur}, {shadow}}, true, 0},
      {"no effects", {{}, {}}, false, 0},
  };
  for (const Case& c : cases) {
    Layers l;
    for (const auto& effects : c.layers) l.add(effects);
    // Placed second, so that with two layers the unknown id lies between them and the comparison
    // has to go on past it. The position needs at least one layer in the case.
    l.ids.insert(l.ids.begin() + 1, 999);  // names no layer: skipped
    const SharedEffects shared = shared_effects(l.document, l.ids);
    EXPECT_EQ(shared.mixed, c.mixed) << c.name;
    EXPECT_EQ(shared.effects.size(), c.count) << c.name;
  }
}

TEST(EffectEdits, SettingsKeepTheirLimits) {
  // `typed` is in the field's unit and `stored` in the effect's own: a splay typed as 33 percent
  // is stored as 0.33.
  struct Case {
    const char* kind;
    EffectField field;
    double typed;
    double stored;
  };
  // Most rows type a number outside the range and expect the nearer end: refraction 150 becomes
  // 1.5 and then 1, and light angle 270 stops at 180 and does not wrap to -90. Spread and offset
  // keep their negative numbers, unlike the shadow's blur.
  const Case cases[] = {
      {"dropShadow", EffectField::ShadowBlur, -3, 0},
      {"dropShadow", EffectField::Spread, -3, -3},
      {"innerShadow", EffectField::OffsetX, -500, -500},
      {"layerBlur", EffectField::BlurRadius, 20000, 10000},
      {"layerBlur", EffectField::BlurRadius, -5, 0},
      {"backgroundBlur", EffectField::StartRadius, 20000, 10000},
      {"backgroundBlur", EffectField::StartRadius, -5, 0},
      {"noise", EffectField::NoiseSize, 0, 0.01},
      {"noise", EffectField::NoiseSize, 5000, 1000},
      {"texture", EffectField::TextureSize, 0, 0.01},
      {"texture", EffectField::TextureSize, 5000, 1000},
      {"texture", EffectField::TextureRadius, -1, 0},
      {"noise", EffectField::NoiseDensity, 150, 1},
      {"noise", EffectField::NoiseDensity, -20, 0},
      {"glass", EffectField::Refraction, 150, 1},
      {"glass", EffectField::LightAngle, 270, 180},
      {"glass", EffectField::LightAngle, -200, -180},
      {"glass", EffectField::Depth, 0, 1},
      {"glass", EffectField::Frost, -1, 0},
      {"glass", EffectField::Frost, 5000, 1000},
      {"glass", EffectField::Splay, 33, 0.33},
      {"glass", EffectField::LightIntensity, NAN, 0},
  };
  for (const Case& c : cases) {
    const doc::Effect edited = with_effect_field(of_kind(c.kind), c.field, c.typed);
    // Starts as not a number, which compares equal to nothing, so a case whose kind or field is
    // not read below fails instead of passing by chance.
    double stored = NAN;
    std::visit(
        [&](const auto& k) {
          using K = std::decay_t<decltype(k)>;
          // Both shadow kinds derive from `Shadow`, so one branch reads either. Fields other than
          // blur and spread read the x offset; a case for `OffsetY` would need a branch of its
          // own.
          if constexpr (std::is_base_of_v<doc::Shadow, K>) {
            stored = c.field == EffectField::ShadowBlur ? k.radius
                     : c.field == EffectField::Spread   ? k.spread
                                                        : k.offset.x;
          } else if constexpr (std::is_base_of_v<doc::Blur, K>) {
            stored = c.field == EffectField::StartRadius ? k.start_radius : k.radius;
          } else if constexpr (std::is_same_v<K, doc::Noise>) {
            // Anything but the size reads the density, so an opacity case cannot be added to the
            // table without another branch here.
            stored = c.field == EffectField::NoiseSize ? k.size : k.density;
          } else if constexpr (std::is_same_v<K, doc::Texture>) {
            stored = c.field == EffectField::TextureSize ? k.size : k.radius;
          } else if constexpr (std::is_same_v<K, doc::Glass>) {
            switch (c.field) {
              case EffectField::Refraction: stored = k.refraction; break;
              case EffectField::LightAngle: stored = k.light_angle; break;
              case EffectField::Depth: stored = k.depth; break;
              case EffectField::Frost: stored = k.frost; break;
              case EffectField::Splay: stored = k.splay; break;
              case EffectField::LightIntensity: stored = k.light_intensity; break;
              // A glass field not listed above leaves `stored` not a number, and the case fails.
              default: break;
            }
          }
        },
        edited.kind);
    // Allows the last-digit rounding that dividing a percentage by 100 can bring.
    EXPECT_DOUBLE_EQ(stored, c.stored) << c.kind << " " << c.typed;
    EXPECT_EQ(edited.visible, true);
  }
}

// An unset `size_y` stands for a square grain, so a size edit has to clear it and not just change
// `size`.
TEST(EffectEdits, SizeEditsMakeTheGrainSquareAndOpacityIsAFloat) {
  doc::Effect noise = of_kind("noise");
  // The edits return copies, so `noise` itself still has 8 here when the density edit is checked
  // further down.
  std::get<doc::Noise>(noise.kind).size_y = 8;
  EXPECT_FALSE(std::get<doc::Noise>(with_effect_field(noise, EffectField::NoiseSize, 4).kind).size_y);
  doc::Effect texture = of_kind("texture");
  std::get<doc::Texture>(texture.kind).size_y = 8;
  EXPECT_FALSE(std::get<doc::Texture>(with_effect_field(texture, EffectField::TextureSize, 4).kind).size_y);
  // Other fields leave the grain as it is.
  EXPECT_EQ(std::get<doc::Noise>(with_effect_field(noise, EffectField::NoiseDensity, 40).kind).size_y, 8);

  const doc::Effect opaque = with_effect_field(noise, EffectField::NoiseOpacity, 33);
  EXPECT_EQ(std::get<doc::Noise>(opaque.kind).opacity, static_cast<float>(0.33));
  // The float nearest to 0.33 is slightly above it, so times 100 it is not exactly 33; the
  // rounding of shown percentages gives the whole number back.
  EXPECT_EQ(shown_effect_field(opaque, EffectField::NoiseOpacity), 33);
}

// 0.333 is shown as 33 (33.3 rounded), while depth is no percentage and appears as it is stored.
TEST(EffectEdits, ShownValues) {
  doc::Effect glass = of_kind("glass");
  std::get<doc::Glass>(glass.kind).refraction = 0.333;
  std::get<doc::Glass>(glass.kind).light_angle = -44.5;
  EXPECT_EQ(shown_effect_field(glass, EffectField::Refraction), 33);
  EXPECT_EQ(shown_effect_field(glass, EffectField::LightAngle), -45) << "halves away from zero";
  EXPECT_EQ(shown_effect_field(glass, EffectField::Depth), 20);
  EXPECT_EQ(shown_effect_field(glass, EffectField::ShadowBlur), std::nullopt) << "no such setting";
  // A field of another kind leaves the effect alone.
  EXPECT_EQ(with_effect_field(glass, EffectField::BlurRadius, 3), glass);
}

TEST(EffectEdits, ColourEdits) {
  doc::Effect shadow = of_kind("dropShadow");
  // 0.25 is exact in a float, so the colours below can be compared for plain equality.
  std::get<doc::DropShadow>(shadow.kind).color = {0.2f, 0.2f, 0.2f, 0.25f};
  struct Case {
    const char* typed;
    std::optional<doc::Color> colour;
  };
  // The eight-digit text carries an alpha of its own, which is dropped for the shadow's 0.25.
  // Three digits are doubled, F00 giving FF0000.
  const Case cases[] = {
      {"00FF00", doc::Color{0, 1, 0, 0.25f}},
      {"#00FF0080", doc::Color{0, 1, 0, 0.25f}},
      {"F00", doc::Color{1, 0, 0, 0.25f}},
      {"green", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    const std::optional<doc::Effect> edited = with_hex_colour(shadow, EffectColour::Primary, c.typed);
    EXPECT_EQ(edited.has_value(), c.colour.has_value()) << c.typed;
    // An `EXPECT` does not end the test, so this guard keeps a case with the wrong presence from
    // dereferencing an empty optional.
    if (edited && c.colour) { EXPECT_EQ(effect_colour(*edited, EffectColour::Primary), c.colour) << c.typed; }
  }
  // An alpha out of range is brought back by any hex commit.
  std::get<doc::DropShadow>(shadow.kind).color.a = 1.5f;
  EXPECT_EQ(effect_colour(*with_hex_colour(shadow, EffectColour::Primary, "000000"), EffectColour::Primary)->a, 1.0f);
  std::get<doc::DropShadow>(shadow.kind).color.a = NAN;
  EXPECT_EQ(effect_colour(*with_hex_colour(shadow, EffectColour::Primary, "000000"), EffectColour::Primary)->a, 0.0f);

  // The shadow's alpha is still not a number here, so the result shows that the new alpha comes
  // from the percentage alone: 150 gives 1.5, then 1.
  const doc::Effect a = with_colour_alpha(shadow, EffectColour::Primary, 150);
  EXPECT_EQ(effect_colour(a, EffectColour::Primary)->a, 1.0f);
  EXPECT_EQ(effect_colour(with_colour_alpha(shadow, EffectColour::Primary, -5), EffectColour::Primary)->a, 0.0f);

  // A shadow has no secondary colour; a noise's two colours are separate.
  EXPECT_FALSE(effect_colour(shadow, EffectColour::Secondary));
  EXPECT_FALSE(with_hex_colour(shadow, EffectColour::Secondary, "FFFFFF"));
  EXPECT_FALSE(effect_colour(of_kind("glass"), EffectColour::Primary));
  // The secondary colour turns red with its own alpha kept, and the primary colour has to stay as
  // it was.
  const doc::Effect noise = *with_hex_colour(of_kind("noise"), EffectColour::Secondary, "FF0000");
  EXPECT_EQ(std::get<doc::Noise>(noise.kind).secondary, (doc::Color{1, 0, 0, 0.25f}));
  EXPECT_EQ(std::get<doc::Noise>(noise.kind).color, (doc::Color{0, 0, 0, 0.25f}));
}

TEST(EffectEdits, CommandArguments) {
  // Out of numeric order on purpose of the check: the arguments must keep the order of the
  // selection.
  const std::vector<doc::NodeId> ids = {12, 7};
  EXPECT_EQ(json::to_string(effect_add_args(ids)), R"({"ids":[12,7],"type":"dropShadow"})");
  EXPECT_EQ(json::to_string(effect_remove_args(ids, 1)), R"({"ids":[12,7],"index":1})");
  EXPECT_EQ(json::to_string(effect_move_args(ids, 0, 2)), R"({"from":0,"ids":[12,7],"to":2})");
  // Kept in a variable because `find` returns a pointer into the value.
  const json::Value set = effect_set_args({}, 0, of_kind("dropShadow"));
  EXPECT_EQ(json::to_string(*set.find("ids")), "[]") << "an empty list is still sent";
  EXPECT_EQ(json::to_string(*set.find("effect")), json::to_string(*engine::effect_kind_to_value_in_ui(of_kind("dropShadow"))));
  // A hidden effect is written whole, "visible" false.
  doc::Effect hidden = of_kind("layerBlur");
  hidden.visible = false;
  // Copies the effect out before the temporary arguments are destroyed at the end of the
  // statement.
  const json::Value effect = *effect_set_args(ids, 0, hidden).find("effect");
  EXPECT_EQ(json::to_string(*effect.find("visible")), "false");
  EXPECT_EQ(json::to_string(*effect.find("start")), "[0.5,0.0]");
  EXPECT_EQ(effect.find("size_y"), nullptr);
}

// `to` is the entry's final index, counted after it has been taken out. Moving down shifts the
// entries passed over one place up the list, moving up shifts them one place down, and those
// outside the span stay.
TEST(EffectEdits, MovedIndex) {
  // Effect 1 of three, with effect 0 moved to index 2, is now effect 0.
  EXPECT_EQ(moved_index(1, 0, 2), 0u);
  EXPECT_EQ(moved_index(0, 0, 2), 2u);
  EXPECT_EQ(moved_index(2, 0, 2), 1u);
  EXPECT_EQ(moved_index(0, 2, 0), 1u);
  EXPECT_EQ(moved_index(1, 2, 0), 2u);
  EXPECT_EQ(moved_index(2, 2, 0), 0u);
  EXPECT_EQ(moved_index(3, 0, 1), 3u) << "outside the move";
}

}  // namespace
}  // namespace sketvane::ui
