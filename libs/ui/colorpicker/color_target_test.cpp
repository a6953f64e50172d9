/*
 * Drives the colour picker's edits through a real application object and reads the results back
 * from the document, the undo list, the toast text and the recent colours. The fixture builds
 * layers, styles and variables with the same text commands the engine takes, and the tests then
 * apply paints as the picker would. They cover what is sent to each kind of target, how a drag
 * collapses into one step, and how swatches and gradient stops are edited. Many checks count undo
 * steps or log entries from a baseline taken after the setup, so moving a setup command below its
 * baseline changes the expected numbers. The last test needs no application, as it only compares
 * JSON text.
 */
#include "ui/colorpicker/color_target.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/json/reader.hpp"
#include "base/json/writer.hpp"
#include "doc/tree/document.hpp"
#include "ui/editor_app.hpp"
#include "ui/runner_test_support.hpp"
#include "ui/widget_memory.hpp"

namespace sketvane::ui {
namespace {

using base::json::Value;

doc::Color rgba(float r, float g, float b, float a) { return doc::Color{r, g, b, a}; }
doc::Paint solid(doc::Color c, float opacity = 1) {
  return doc::Paint{.kind = doc::SolidPaint{c}, .opacity = opacity};
}
doc::Paint gradient_paint(std::vector<doc::Color> stops) {
  doc::Gradient g;
  for (std::size_t i = 0; i < stops.size(); ++i) {
    // Spreads the stops evenly over 0..1: three colours land at 0, 0.5 and 1. Pass two or more,
    // since a single one would divide 0 by 0.
    g.stops.push_back(doc::ColorStop{static_cast<float>(i) / static_cast<float>(stops.size() - 1), stops[i]});
  }
  g.to = {1, 0};
  return doc::Paint{.kind = g};
}

struct ColorTargetTest : testing::AppFixture {
  // For setup commands that have to succeed. A failed `ASSERT` here leaves this helper but not the
  // calling test, which runs on with the failure recorded.
  void run(std::string_view command, std::string_view args) {
    auto parsed = base::json::parse(args);
    ASSERT_TRUE(parsed) << args;
    ASSERT_TRUE(app->run_command(command, *parsed)) << command << ": " << notice_text();
  }
  // For commands whose result is needed. Bad JSON and a failed command both give an empty
  // optional, so the caller has to check it.
  std::optional<Value> made(std::string_view command, std::string_view args) {
    auto parsed = base::json::parse(args);
    return parsed ? app->run_command(command, *parsed) : std::nullopt;
  }
  doc::NodeId rect() {
    auto r = made("node.create", R"({"type":"rectangle","width":10,"height":10})");
    // `EXPECT` rather than `ASSERT`, because the fatal form returns without a value and cannot be
    // used in a function that returns an id. On failure the id is 0.
    EXPECT_TRUE(r) << notice_text();
    return r ? r->find("id")->as_u64() : 0;
  }
  // Dereferences the active tab unchecked, so a tab must be open. `node` below likewise needs an
  // id that exists; for a layer that may be missing, ask the document directly.
  const doc::Document& document() const { return *app->engine.active_tab()->document; }
  const doc::Node& node(doc::NodeId id) const { return *document().node(id); }
  const engine::UndoList& undo() const { return app->engine.active_tab()->undo; }
  // A one-element JSON array as text, such as "[12]", to be spliced into the argument strings.
  std::string ids(doc::NodeId id) const { return "[" + std::to_string(id) + "]"; }
};

TEST_F(ColorTargetTest, FlattenedColourAndRecentList) {
  // The exact comparison holds although these are floats: multiplying by 0.5 only changes the
  // exponent, so 0.5f × 0.8f is precisely 0.4f.
  EXPECT_EQ(flattened_color(solid(rgba(1, 0, 0, 0.5f), 0.8f), {}), rgba(1, 0, 0, 0.4f));
  EXPECT_EQ(flattened_color(solid(rgba(1, 0, 0, 1), 3), {}).a, 1.0f) << "clamped";
  EXPECT_EQ(flattened_color(solid(rgba(1, 0, 0, NAN), 1), {}).a, 0.0f) << "NaN counts as 0";
  // A gradient has no single colour, so the caller's fallback comes back untouched.
  EXPECT_EQ(flattened_color(gradient_paint({rgba(1, 1, 1, 1), rgba(0, 0, 0, 1)}), rgba(0, 0, 1, 1)), rgba(0, 0, 1, 1));

  std::vector<doc::Color> recent;
  remember_recent_color(recent, rgba(1, 0, 0, 1));
  remember_recent_color(recent, rgba(0, 1, 0, 1));
  // Red again: the older red is erased before the new one goes to the front, which leaves two
  // entries and not three.
  remember_recent_color(recent, rgba(1, 0, 0, 1));
  EXPECT_EQ(recent, (std::vector<doc::Color>{rgba(1, 0, 0, 1), rgba(0, 1, 0, 1)})) << "kept once, at the front";
  // Sixteen new colours on top of the two make eighteen, cut back to 16 on the way. The first of
  // them, with i = 0, is black and ends up last.
  for (int i = 0; i < 16; ++i) remember_recent_color(recent, rgba(0, 0, static_cast<float>(i) / 20.0f, 1));
  ASSERT_EQ(recent.size(), 16u);
  EXPECT_EQ(recent.back(), rgba(0, 0, 0, 1)) << "the two oldest are gone";
  remember_recent_color(recent, rgba(NAN, 0, 0, 1));
  remember_recent_color(recent, rgba(NAN, 0, 0, 1));
  // The list was full, so two other colours dropped off the end to make room for the pair.
  EXPECT_EQ(recent.size(), 16u);
  EXPECT_TRUE(std::isnan(recent[0].r) && std::isnan(recent[1].r)) << "a NaN never equals, so both stay";
}

// Each target kind gets its command; the layer, style or variable reads
// back the colour.
TEST_F(ColorTargetTest, EveryTargetKindAppliesItsCommand) {
  // One rectangle carries a fill, a stroke and two effects: the shadow is effect 0 and the blur
  // effect 1. The indexes used below depend on this order.
  const doc::NodeId r = rect();
  run("node.set", R"({"ids":)" + ids(r) + R"(,"props":{"fills":["#000000"],"strokes":["#000000"]}})");
  run("effect.add", R"({"ids":)" + ids(r) + R"(,"type":"dropShadow"})");
  run("effect.add", R"({"ids":)" + ids(r) + R"(,"type":"layerBlur"})");
  const doc::Paint blue = solid(rgba(0, 0, 1, 1), 0.5f);

  apply_color(*app, ColorTarget{ColorTarget::LayerPaint{{r}, 0, true}}, blue, false);
  // A layer's paint is stored as given, opacity included, with nothing flattened. The same paint
  // sent to the stroke must not land in the fill, hence the separate check on `strokes`.
  EXPECT_EQ(node(r).fills.get().at(0), blue);
  apply_color(*app, ColorTarget{ColorTarget::LayerPaint{{r}, 0, false}}, blue, false);
  EXPECT_EQ(node(r).strokes.get().at(0), blue);

  // A drop shadow takes the flattened colour, or black for a gradient.
  apply_color(*app, ColorTarget{ColorTarget::LayerEffect{{r}, 0, false}}, blue, false);
  // An effect has no paint opacity, so the 0.5 shows up as the colour's alpha.
  EXPECT_EQ(std::get<doc::DropShadow>(node(r).cold().effects.at(0).kind).color, rgba(0, 0, 1, 0.5f));
  apply_color(*app, ColorTarget{ColorTarget::LayerEffect{{r}, 0, false}}, gradient_paint({rgba(1, 1, 1, 1), rgba(1, 0, 0, 1)}),
              false);
  EXPECT_EQ(std::get<doc::DropShadow>(node(r).cold().effects.at(0).kind).color, rgba(0, 0, 0, 1));
  // A shadow has no second colour, a blur none at all: both are still sent
  // unchanged, one step each.
  const doc::Effect blur = node(r).cold().effects.at(1);
  // Asks for a second colour that a shadow lacks. Blue must not slip into its one colour, which
  // the black check below would catch.
  apply_color(*app, ColorTarget{ColorTarget::LayerEffect{{r}, 0, true}}, blue, false);
  apply_color(*app, ColorTarget{ColorTarget::LayerEffect{{r}, 1, false}}, blue, false);
  // The blur was copied before the two calls, so this compares the whole effect and not just a
  // colour.
  EXPECT_EQ(node(r).cold().effects.at(1), blur);
  EXPECT_EQ(std::get<doc::DropShadow>(node(r).cold().effects.at(0).kind).color, rgba(0, 0, 0, 1));
  EXPECT_EQ(notice_text(), "<none>");
  // An effect index past the list sends nothing.
  apply_color(*app, ColorTarget{ColorTarget::LayerEffect{{r}, 5, false}}, blue, false);
  // An empty notice shows that the lookup stopped before any command ran; a command with a bad
  // index could have reported an error.
  EXPECT_EQ(notice_text(), "<none>");

  // The page background: a gradient sends the light grey.
  const doc::NodeId page = *document().current_page;
  apply_color(*app, ColorTarget{ColorTarget::PageBackground{}}, solid(rgba(1, 0, 0, 1)), false);
  EXPECT_EQ(node(page).as<doc::NodeKind::Page>()->background, rgba(1, 0, 0, 1));
  apply_color(*app, ColorTarget{ColorTarget::PageBackground{}}, gradient_paint({rgba(1, 1, 1, 1), rgba(0, 0, 0, 1)}), false);
  // 245 is F5 in hex, and an opaque colour is written without alpha digits.
  EXPECT_EQ(node(page).as<doc::NodeKind::Page>()->background.to_hex(), "#F5F5F5");

  // A paint style, its paint at the index replaced.
  run("style.create", R"({"type":"paint","name":"Brand","value":["#FF0000","#00FF00"]})");
  apply_color(*app, ColorTarget{ColorTarget::StylePaint{"Brand", 1}}, blue, false);
  // Read only after the command, since an update may replace the stored list and leave an earlier
  // reference dangling.
  const auto& paints = std::get<doc::StyleKind::Paint>(document().styles.get().at(0).kind.value).paints;
  ASSERT_EQ(paints.size(), 2u);
  EXPECT_EQ(paints[1], blue);
  // The neighbour at index 0 travelled through the command as well, because the whole list is
  // sent, and must come back as the same red.
  EXPECT_EQ(flattened_color(paints[0], {}).to_hex(), "#FF0000");
  // A style that is missing sends nothing and says nothing.
  apply_color(*app, ColorTarget{ColorTarget::StylePaint{"Nope", 0}}, blue, false);
  EXPECT_EQ(notice_text(), "<none>");

  // A text range.
  auto text = made("node.create", R"({"type":"text","text":"Hello"})");
  ASSERT_TRUE(text);
  const doc::NodeId t = text->find("id")->as_u64();
  // Characters 1 and 2 of "Hello", so "el": the end is exclusive.
  apply_color(*app, ColorTarget{ColorTarget::TextRange{t, 1, 3}}, blue, false);
  const auto* data = node(t).as<doc::kinds::Text>();
  ASSERT_TRUE(data);
  bool found = false;
  // Styling part of a text shows up as a run, and the search wants one with exactly these bounds.
  // A run over the whole text would not count.
  for (const doc::StyleRun& run : data->runs) {
    if (run.start == 1 && run.end == 3 && run.style.fills) found = run.style.fills->at(0) == blue;
  }
  EXPECT_TRUE(found);

  // A missing layer: the command's own error becomes the toast.
  apply_color(*app, ColorTarget{ColorTarget::LayerPaint{{9999}, 0, true}}, blue, false);
  // A layer paint is sent without looking the layer up, unlike an effect or a style, so the
  // missing id is noticed by the engine and named in its message.
  EXPECT_NE(notice_text().find("9999"), std::string::npos) << notice_text();
}

// A 50 % colour variable dragged keeps its alpha in every step; the drag
// is one "Color" step and adds one recent colour, the one it ended on.
TEST_F(ColorTargetTest, LiveEditIsOneStepAndOneRecentColour) {
  run("variable.createCollection", R"({"name":"Theme"})");
  run("variable.create", R"({"collection":"Theme","name":"accent","type":"color","value":"#FF000080"})");
  const doc::Variable& v = document().variables.variables[0];
  // The mode's id is taken from the variable's stored values, as the target wants an id and the
  // setup never names one.
  const std::string mode = v.values.begin()->first;
  const ColorTarget target{ColorTarget::VariableMode{"accent", mode}};
  // Counted after the setup commands, which may have added steps of their own.
  const std::size_t steps = undo().size();
  app->recent_colors.clear();
  for (const doc::Color c : {rgba(0, 1, 0, 1), rgba(0, 1, 1, 1), rgba(0, 0, 1, 1)}) {
    // The colour is opaque and the alpha sits in the paint's opacity, the form `solid_paint_of`
    // gives the picker.
    apply_color(*app, target, solid(c, 128.0f / 255.0f), true);
    const auto& value = std::get<doc::VariableValue::Color>(document().variables.variables[0].values.at(mode).value);
    const doc::Color want{c.r, c.g, c.b, 128.0f / 255.0f};
    EXPECT_EQ(value.value.to_hex(), want.to_hex());
    // "#RRGGBB" takes seven characters, so the alpha digits start at index 7; 128 is 80 in hex.
    EXPECT_EQ(value.value.to_hex().substr(7), "80");
  }
  EXPECT_TRUE(app->recent_colors.empty()) << "no passing colour is remembered";
  // The final value arrives while the gesture is still open and so joins the same step.
  // `end_color_drag` then closes it.
  apply_color(*app, target, solid(rgba(1, 0, 1, 1), 128.0f / 255.0f), false);
  end_color_drag(*app);
  ASSERT_EQ(undo().size(), steps + 1);
  EXPECT_EQ(undo().back().title, "Color");
  // The remembered colour has the opacity folded in as alpha, and the three passing colours are
  // absent.
  EXPECT_EQ(app->recent_colors, (std::vector<doc::Color>{rgba(1, 0, 1, 128.0f / 255.0f)}));

  // An opaque value gives six digits.
  apply_color(*app, target, solid(rgba(1, 1, 0, 1)), false);
  EXPECT_EQ(std::get<doc::VariableValue::Color>(document().variables.variables[0].values.at(mode).value).value.to_hex(),
            "#FFFF00");
  // No live call came before this one, so no gesture was open for it to join.
  EXPECT_EQ(undo().size(), steps + 2) << "a final change outside a drag is its own step";
  // Gradients are never remembered.
  apply_color(*app, target, gradient_paint({rgba(1, 1, 1, 1), rgba(0, 0, 0, 1)}), false);
  // Magenta from the drag and yellow from the single change. The gradient was applied to the
  // variable, but adds no third entry.
  EXPECT_EQ(app->recent_colors.size(), 2u);
}

// A plugin control hears nothing during a drag and once when it ends.
TEST_F(ColorTargetTest, PluginControlSendsOnceAtTheEnd) {
  // Put in the slot first, because a plugin value is kept there between frames and
  // `end_color_drag` looks nowhere else.
  app->ui.color_target = ColorTarget{ColorTarget::PluginControl{"p", "tint", std::nullopt}};
  const std::size_t logged = app->engine.command_log.size();
  // Passes the slot itself as the target, the case in which the function overwrites the object its
  // argument refers to.
  apply_color(*app, *app->ui.color_target, solid(rgba(1, 0, 0, 1), 0.5f), true);
  apply_color(*app, *app->ui.color_target, solid(rgba(0, 1, 0, 1), 0.5f), true);
  const auto& pending = std::get<ColorTarget::PluginControl>(app->ui.color_target->value);
  // Only the latest value waits; the red before it was replaced. An alpha of 0.5 is 127.5 of 255
  // and is written as 80, which is 128.
  EXPECT_EQ(pending.pending, "#00FF0080");
  EXPECT_EQ(app->engine.command_log.size(), logged) << "nothing sent while live";
  EXPECT_TRUE(app->recent_colors.empty());
  end_color_drag(*app);
  // Fetches the slot again and finds the pending value cleared, so another end of drag would have
  // nothing to send.
  EXPECT_FALSE(std::get<ColorTarget::PluginControl>(app->ui.color_target->value).pending);
  // No plugin runs here: the event's own failure is what the user sees.
  EXPECT_NE(notice_text().find("plugin.event"), std::string::npos) << notice_text();
  EXPECT_TRUE(app->recent_colors.empty()) << "plugin colours are not remembered";

  // With the plugin's parameters form open the colour lands in the form
  // and nothing is sent.
  app->ui.plugin_form = PluginFormState{"p", "", Value(base::json::Object{{"tint", Value("#000000")}})};
  const std::size_t before_form = app->engine.command_log.size();
  // A final value goes straight to the form without waiting for the end of a drag. At opacity 1
  // the text has six digits.
  apply_color(*app, *app->ui.color_target, solid(rgba(0, 0, 1, 1), 1.0f), false);
  EXPECT_EQ(app->engine.command_log.size(), before_form);
  EXPECT_EQ(base::json::to_string(app->ui.plugin_form->values), R"({"tint":"#0000FF"})");
}

TEST_F(ColorTargetTest, SwatchesGoIntoTheEditedPaint) {
  const doc::NodeId r = rect();
  WidgetMemory memory;
  const WidgetId stop_id = widget_id("cp_stop");
  const ColorTarget target{ColorTarget::LayerPaint{{r}, 0, true}};

  // Starts with alpha in both places, 0.3 and 0.2, to show that a swatch replaces the two and
  // multiplies neither in.
  doc::Paint paint = solid(rgba(0, 0, 0, 0.3f), 0.2f);
  apply_swatch_color(*app, target, paint, rgba(0, 0, 1, 0.5f), stop_id, memory);
  EXPECT_EQ(paint, solid(rgba(0, 0, 1, 1), 0.5f)) << "opaque colour, the swatch's alpha as opacity";
  // The caller's paint and the layer must agree, as the function changes the first and applies it
  // to the second.
  EXPECT_EQ(node(r).fills.get().at(0), paint);

  doc::Paint g = gradient_paint({rgba(1, 1, 1, 1), rgba(0, 0, 0, 1), rgba(1, 0, 0, 1)});
  memory.store<std::size_t>(stop_id, 1);
  apply_swatch_color(*app, target, g, rgba(0, 1, 0, 0.5f), stop_id, memory);
  const auto& stops = std::get<doc::Gradient>(g.kind).stops;
  // In a gradient the swatch's alpha stays in the stop's colour. The paint's opacity belongs to
  // the whole gradient and is not touched.
  EXPECT_EQ(stops[1].color, rgba(0, 1, 0, 0.5f));
  EXPECT_EQ(stops[0].color, rgba(1, 1, 1, 1));
  EXPECT_EQ(node(r).fills.get().at(0), g);

  // Taken after the two swatch edits, so that only the image paint's call can move it.
  const std::size_t steps = undo().size();
  doc::Paint image{.kind = doc::ImagePaint{}};
  const doc::Paint before = image;
  apply_swatch_color(*app, target, image, rgba(0, 1, 0, 1), stop_id, memory);
  EXPECT_EQ(image, before);
  EXPECT_EQ(undo().size(), steps) << "an image paint takes no swatch";
}

TEST_F(ColorTargetTest, BackspaceRemovesTheSelectedStop) {
  const doc::NodeId r = rect();
  WidgetMemory memory;
  EXPECT_FALSE(remove_gradient_stop(*app, memory)) << "no picker";
  const doc::Paint three = gradient_paint({rgba(1, 0, 0, 1), rgba(0, 1, 0, 1), rgba(0, 0, 1, 1)});
  // The gradient must be on the layer before a removal is tried, since the stops are looked up
  // from the layer named by the picker's target.
  apply_color(*app, ColorTarget{ColorTarget::LayerPaint{{r}, 0, true}}, three, false);
  app->ui.color_target = ColorTarget{ColorTarget::LayerPaint{{r}, 0, true}};
  // Three stops have indexes 0 to 2, so 7 names none and the key is left for others.
  memory.store<std::size_t>(widget_id("cp_stop"), 7);
  EXPECT_FALSE(remove_gradient_stop(*app, memory)) << "no such stop";

  memory.store<std::size_t>(widget_id("cp_stop"), 1);
  const std::size_t steps = undo().size();
  EXPECT_TRUE(remove_gradient_stop(*app, memory));
  const auto& stops = std::get<doc::Gradient>(node(r).fills.get().at(0).kind).stops;
  ASSERT_EQ(stops.size(), 2u);
  // Blue moved from index 2 to 1 when green was taken out.
  EXPECT_EQ(stops[1].color, rgba(0, 0, 1, 1));
  EXPECT_EQ(memory.get<std::size_t>(widget_id("cp_stop")), 0u) << "the stop before is selected";
  ASSERT_EQ(undo().size(), steps + 1);
  EXPECT_EQ(undo().back().title, "Remove gradient stop");

  // Two stops stay; the key is used up all the same.
  EXPECT_TRUE(remove_gradient_stop(*app, memory));
  // The size check comes before the selected stop is looked at, so the result is true whichever
  // stop is selected.
  EXPECT_EQ(std::get<doc::Gradient>(node(r).fills.get().at(0).kind).stops.size(), 2u);
  EXPECT_EQ(undo().size(), steps + 1);

  // A solid paint, or a picker on two layers, leaves the key alone.
  apply_color(*app, ColorTarget{ColorTarget::LayerPaint{{r}, 0, true}}, solid(rgba(1, 0, 0, 1)), false);
  // The fill is solid now, so there is no gradient to edit, although the target is still a single
  // layer.
  EXPECT_FALSE(remove_gradient_stop(*app, memory));
  // The same id twice is enough, since the function looks at the length of the list and not at
  // whether the layers differ.
  app->ui.color_target = ColorTarget{ColorTarget::LayerPaint{{r, r}, 0, true}};
  EXPECT_FALSE(remove_gradient_stop(*app, memory));
}

TEST(ColorTargetJson, EveryKindIsReported) {
  struct Case {
    ColorTarget target;
    std::string_view want;
  };
  // The expected texts have their keys in alphabetical order, not in the order the code lists
  // them, which is why `kind` often stands in the middle.
  const Case cases[] = {
      {{ColorTarget::PageBackground{}}, R"({"kind":"pageBackground"})"},
      {{ColorTarget::LayerPaint{{4, 5}, 1, false}}, R"({"fill":false,"ids":[4,5],"index":1,"kind":"layerPaint"})"},
      {{ColorTarget::LayerEffect{{4}, 0, true}}, R"({"ids":[4],"index":0,"kind":"layerEffect","second":true})"},
      {{ColorTarget::TextRange{4, 1, 3}}, R"({"end":3,"id":4,"kind":"textRange","start":1})"},
      {{ColorTarget::VariableMode{"v", "m"}}, R"({"kind":"variableMode","mode":"m","variable":"v"})"},
      {{ColorTarget::StylePaint{"S:1", 2}}, R"({"index":2,"kind":"stylePaint","style":"S:1"})"},
      {{ColorTarget::PluginControl{"p", "c", "#FF0000"}},
       R"({"control":"c","kind":"pluginControl","pending":"#FF0000","plugin":"p"})"},
  };
  for (const Case& c : cases) EXPECT_EQ(base::json::to_string(color_target_json(c.target)), c.want);
}

}  // namespace
}  // namespace sketvane::ui
