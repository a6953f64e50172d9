/*
 * Checks which style fields can be bound, how binding keys are normalised, pruned and taken over
 * from a layer, and what values come out of resolving. Small builders make one style of each kind,
 * and variables_document supplies variables whose Light and Dark values are picked to hit limits
 * and skipped cases. The resolving test runs the same bindings in both modes, so each variable
 * serves two checks. The last test calls the effect writer directly, without a document.
 */
#include "engine/props/style_values.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/styles/styles_test_support.hpp"

namespace sketvane::engine {
namespace {

using testing::make_collection;
using testing::make_style;
using testing::make_variable;
using doc::VariableType;
using doc::VariableValue;

// The opacity goes on the paint and the colour's alpha stays 1, the same shape that
// write_paint_color gives a paint it adds to an empty list.
doc::Paint solid(float r, float g, float b, float opacity = 1) {
  doc::Paint p = doc::solid_paint({r, g, b, 1});
  p.opacity = opacity;
  return p;
}

// The number of stops is what the tests vary, since it decides which stop indexes can be bound.
doc::Paint gradient(std::size_t stops) {
  doc::Gradient g;
  for (std::size_t i = 0; i < stops; ++i) g.stops.push_back({static_cast<float>(i), {0, 0, 0, 1}});
  doc::Paint p;
  p.kind = g;
  p.opacity = 0.5f;
  return p;
}

doc::Style paint_style(std::vector<doc::Paint> paints) {
  return make_style("S:1", "P", {doc::StyleKind::Paint{std::move(paints)}});
}
doc::Style text_style() { return make_style("S:2", "T", {doc::StyleKind::Text{}}); }
doc::Style effect_style(std::vector<doc::Effect> effects) {
  return make_style("S:3", "E", {doc::StyleKind::Effect{std::move(effects)}});
}
// Holds a single default grid, so index 0 exists and index 1 is already past the end.
doc::Style grid_style() {
  return make_style("S:4", "G", {doc::StyleKind::Grid{{doc::LayoutGrid{}}}});
}

// One collection with the modes Light and Dark, and a variable of each type
// holding its Light value in "m1" and its Dark value in "m2".
doc::Document variables_document() {
  // The first mode listed, Light, is the one an empty mode selection resolves to.
  doc::Document d("Vars");
  d.variables.collections = {make_collection("C", "Theme", {{"m1", "Light"}, {"m2", "Dark"}})};
  auto var = [&](std::string id, VariableType type, VariableValue light, VariableValue dark) {
    d.variables.variables.push_back(
        make_variable(std::move(id), "", "C", {{"m1", std::move(light)}, {"m2", std::move(dark)}}));
    // The type is set on the variable just added, so this has to follow the push_back.
    d.variables.variables.back().resolved_type = type;
  };
  // The Light red has alpha 0.5, to show whether alpha stays in the colour or moves to the paint's
  // opacity.
  var("red", VariableType::Color, {VariableValue::Color{{1, 0, 0, 0.5f}}}, {VariableValue::Color{{0, 0, 1, 1}}});
  // The values 0 and 9000 lie outside the font size range at either end, and 9000 is also above
  // the limit for a grid's count.
  var("zero", VariableType::Number, {VariableValue::Number{0}}, {VariableValue::Number{9000}});
  var("eight", VariableType::Number, {VariableValue::Number{8}}, {VariableValue::Number{-3}});
  // The Light value is only spaces, which must not replace a font family; the Dark value is a
  // usable name.
  var("blank", VariableType::String, {VariableValue::String{"   "}}, {VariableValue::String{"Serif"}});
  return d;
}

TEST(StyleValues, BindableFieldsFollowTheCurrentValue) {
  // Index 0 is solid and index 1 a gradient, so the same field can be bound on one and not on the
  // other.
  const doc::Style paints = paint_style({solid(1, 0, 0), gradient(2)});
  const doc::Style effects = effect_style({doc::Effect{doc::DropShadow{}}, doc::Effect{doc::LayerBlur{}}});
  struct Case {
    const doc::Style* style;
    std::string key;
    std::optional<VariableType> type;
  };
  const doc::Style text = text_style();
  const doc::Style grids = grid_style();
  const Case cases[] = {
      {&paints, "fill", VariableType::Color},
      {&paints, "fills/0/color", VariableType::Color},
      {&paints, "fills/1/color", std::nullopt},  // a gradient has no colour of its own
      {&paints, "fills/1/stops/1/color", VariableType::Color},
      {&paints, "fills/1/stops/2/color", std::nullopt},
      {&paints, "fills/2/color", std::nullopt},
      {&paints, "strokes/0/color", std::nullopt},  // paint styles are addressed as fills
      {&paints, "fontSize", std::nullopt},
      {&text, "fontSize", VariableType::Number},
      {&text, "fontFamily", VariableType::String},
      {&text, "fontWeight", std::nullopt},
      {&text, "fills/0/color", std::nullopt},
      {&effects, "effects/0/color", VariableType::Color},
      {&effects, "effects/0/spread", VariableType::Number},
      {&effects, "effects/1/color", std::nullopt},  // a blur has no colour
      {&effects, "effects/1/startRadius", VariableType::Number},
      {&effects, "effects/2/radius", std::nullopt},
      {&grids, "layoutGrids/0/count", VariableType::Number},
      {&grids, "layoutGrids/0/color", std::nullopt},
      {&grids, "layoutGrids/1/size", std::nullopt},
  };
  // The style's name and the key are printed on failure, because every row shares this one line.
  for (const Case& c : cases) EXPECT_EQ(style_field_type(*c.style, c.key), c.type) << c.style->name << " " << c.key;
}

TEST(StyleValues, CanonicalKeysAndPruning) {
  EXPECT_EQ(canonical_binding_key("fill"), "fills/0/color");
  EXPECT_EQ(canonical_binding_key("stroke"), "strokes/0/color");
  EXPECT_EQ(canonical_binding_key("fills/0"), "fills/0/color");
  EXPECT_EQ(canonical_binding_key("effects/2/radius"), "effects/2/radius");
  // A key that names no list comes back as it was.
  EXPECT_EQ(canonical_binding_key("width"), "width");

  // A style whose solid paint became a gradient: the colour binding goes,
  // and resolving leaves the gradient's own stops.
  doc::Style s = paint_style({gradient(2)});
  // Both keys name paint 0, but only the stop key still fits now that the paint is a gradient.
  s.bound = {{"fills/0/color", "red"}, {"fills/0/stops/0/color", "red"}};
  prune_style_bindings(s);
  EXPECT_EQ(s.bound, (std::map<std::string, std::string, std::less<>>{{"fills/0/stops/0/color", "red"}}));
}

TEST(StyleValues, BindingsComeFromTheLayerPartTheStyleIsMadeOf) {
  doc::Node layer = doc::Node::make(2, doc::NodeKind::of_type(doc::NodeType::Rectangle), "R", 10, 10);
  // The keys are set straight on a rectangle, "fontSize" included: the function looks at the keys
  // and the style, not at the kind of layer.
  layer.rare_mut().bound = {{"fill", "a"},           {"fills/0/color", "b"}, {"strokes/0/color", "c"},
                            {"effects/0/radius", "d"}, {"fontSize", "e"},     {"opacity", "f"}};
  const doc::Style paints = paint_style({solid(0, 0, 0)});
  using Map = std::map<std::string, std::string, std::less<>>;
  // Of "fill" and "fills/0/color" the later key wins.
  EXPECT_EQ(style_bindings_from_layer(layer, "fillStyle", paints), (Map{{"fills/0/color", "b"}}));
  // The layer's stroke key comes back under "fills/", because paint styles know no other list.
  EXPECT_EQ(style_bindings_from_layer(layer, "strokeStyle", paints), (Map{{"fills/0/color", "c"}}));
  EXPECT_EQ(style_bindings_from_layer(layer, "effectStyle", effect_style({doc::Effect{doc::DropShadow{}}})),
            (Map{{"effects/0/radius", "d"}}));
  // "opacity" names no list either, but it is not a text style field and is left out.
  EXPECT_EQ(style_bindings_from_layer(layer, "textStyle", text_style()), (Map{{"fontSize", "e"}}));
  // The layer has no layout-grid key, so nothing is taken over.
  EXPECT_EQ(style_bindings_from_layer(layer, "gridStyle", grid_style()), Map{});
}

TEST(StyleValues, ResolvedValuesTakeTheModesAndTheLimits) {
  const doc::Document d = variables_document();
  const doc::ModeSelection light;
  // Selects mode "m2", Dark, for collection "C".
  const doc::ModeSelection dark{{"C", "m2"}};

  doc::Style paints = paint_style({solid(0, 1, 0, 0.25f)});
  paints.bound = {{"fill", "red"}};
  const auto first_paint = [&](const doc::ModeSelection& modes) {
    return std::get<doc::StyleKind::Paint>(resolve_style_value(d, paints, modes).value).paints.at(0);
  };
  // The colour keeps its alpha of 0.5 and the paint keeps its opacity of 0.25; neither is folded
  // into the other.
  EXPECT_EQ(first_paint(light), (doc::Paint{doc::SolidPaint{{1, 0, 0, 0.5f}}, 0.25f}));
  EXPECT_EQ(first_paint(dark), (doc::Paint{doc::SolidPaint{{0, 0, 1, 1}}, 0.25f}));

  doc::Style empty = paint_style({});
  empty.bound = {{"fills/0/color", "red"}};
  // With no paint to recolour, one is added, and this time the alpha of 0.5 becomes the paint's
  // opacity.
  EXPECT_EQ(std::get<doc::StyleKind::Paint>(resolve_style_value(d, empty, light).value).paints,
            (std::vector<doc::Paint>{solid(1, 0, 0, 0.5f)}));

  doc::Style text = text_style();
  // "missing" names no variable in the document, so the line height must stay at its default.
  text.bound = {{"fontSize", "zero"}, {"fontFamily", "blank"}, {"letterSpacing", "eight"}, {"lineHeight", "missing"}};
  const auto style_in = [&](const doc::ModeSelection& modes) {
    return std::get<doc::StyleKind::Text>(resolve_style_value(d, text, modes).value).style;
  };
  // Light holds 0, raised to 1; Dark holds 9000, lowered to 5000.
  EXPECT_EQ(style_in(light).font_size, 1);
  EXPECT_EQ(style_in(dark).font_size, 5000);
  EXPECT_EQ(style_in(light).font_family, "Inter");  // only spaces: left alone
  EXPECT_EQ(style_in(dark).font_family, "Serif");
  // Letter spacing may be negative, so -3 comes through unchanged.
  EXPECT_EQ(style_in(dark).letter_spacing, (doc::LetterSpacing{doc::LetterSpacing::Pixels{-3}}));
  EXPECT_EQ(style_in(light).line_height, doc::TextStyle{}.line_height);

  // A colour on a blur is not bindable and changes nothing when present.
  doc::Style blur = effect_style({doc::Effect{doc::LayerBlur{}}, doc::Effect{doc::DropShadow{}}});
  blur.bound = {{"effects/0/color", "red"}, {"effects/0/radius", "eight"}, {"effects/1/radius", "eight"}};
  const auto effects = std::get<doc::StyleKind::Effect>(resolve_style_value(d, blur, dark).value).effects;
  EXPECT_EQ(std::get<doc::LayerBlur>(effects[0].kind).radius, 0);  // -3, raised to 0
  EXPECT_EQ(std::get<doc::DropShadow>(effects[1].kind).radius, 0);

  doc::Style grids = grid_style();
  grids.bound = {{"layoutGrids/0/count", "zero"}, {"layoutGrids/0/offset", "eight"}};
  const auto grid = std::get<doc::StyleKind::Grid>(resolve_style_value(d, grids, dark).value).grids.at(0);
  // The 9000 of Dark is cut to 1000 by the grid writer, while the offset below accepts -3.
  EXPECT_EQ(grid.count, 1000u);
  EXPECT_EQ(grid.offset, -3);
}

TEST(StyleValues, BoundEffectFields) {
  // A shadow, a blur and a kind that is neither, so each path through the writer is taken.
  std::vector<doc::Effect> effects = {doc::Effect{doc::InnerShadow{}}, doc::Effect{doc::BackgroundBlur{}},
                                      doc::Effect{doc::Noise{}}};
  const VariableValue five{VariableValue::Number{5}};
  const VariableValue minus{VariableValue::Number{-2}};
  const VariableValue nan{VariableValue::Number{std::nan("")}};
  apply_bound_value(effects, 0, "offsetX", five);
  apply_bound_value(effects, 0, "offsetY", minus);
  apply_bound_value(effects, 0, "spread", minus);
  apply_bound_value(effects, 0, "radius", nan);
  apply_bound_value(effects, 0, "color", VariableValue{VariableValue::Color{{0, 1, 0, 1}}});
  apply_bound_value(effects, 1, "startRadius", minus);
  apply_bound_value(effects, 1, "radius", five);
  // Noise takes no bound field, and index 9 on the next line is past the list; both calls must do
  // nothing.
  apply_bound_value(effects, 2, "radius", five);
  apply_bound_value(effects, 9, "radius", five);
  const auto& shadow = std::get<doc::InnerShadow>(effects[0].kind);
  EXPECT_EQ(shadow.offset, (geom::Point{5, -2}));
  EXPECT_EQ(shadow.spread, -2);
  // The NaN was passed over, so the radius is still the default one.
  EXPECT_EQ(shadow.radius, doc::Shadow{}.radius);
  EXPECT_EQ(shadow.color, (doc::Color{0, 1, 0, 1}));
  const auto& blur = std::get<doc::BackgroundBlur>(effects[1].kind);
  // The start radius of -2 was raised to 0, unlike the shadow's spread, which kept -2.
  EXPECT_EQ(blur.start_radius, 0);
  EXPECT_EQ(blur.radius, 5);
  EXPECT_EQ(effects[2], doc::Effect{doc::Noise{}});

  std::vector<doc::Effect> with_nan = {doc::Effect{doc::LayerBlur{}}};
  std::get<doc::LayerBlur>(with_nan[0].kind).radius = std::nan("");
  // The same list on both sides still differs, because NaN is not equal to itself.
  EXPECT_FALSE(effects_equal(with_nan, with_nan));
  EXPECT_TRUE(effects_equal(effects, effects));
}

}  // namespace
}  // namespace sketvane::engine
