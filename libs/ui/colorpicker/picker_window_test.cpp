/*
 * Drives the colour picker through drawn frames with made-up mouse and keyboard input, then checks
 * the document, the undo count and the recent colours. The fixture draws color_picker_window as
 * its body, and open() fills app->ui.color_target and draws once, so a target that does not
 * resolve has already emptied the slot when open() returns. Widgets are found by their
 * accessibility labels, with bounds from a frame already drawn, so a node must be looked up again
 * after the layout changes. Some tests also reach into the widget memory, where the picker keeps
 * its hue and the chosen gradient stop between frames.
 */
#include "ui/colorpicker/picker_window.hpp"

#include <gtest/gtest.h>

#include "base/json/reader.hpp"

#include "ui/colorpicker/color_models.hpp"
#include "ui/colorpicker/color_target.hpp"
#include "ui/plugins_ui/plugin_form_state.hpp"
#include "ui/editor_app.hpp"
#include "ui/right/paint_frames_test_support.hpp"

namespace sketvane::ui {
namespace {

using testing::PaintSectionFrames;

doc::Color rgba(float r, float g, float b, float a) { return doc::Color{r, g, b, a}; }

// The picker window drawn over a real engine, beside a panel of nothing.
struct PickerFrames : PaintSectionFrames {
  // The base set-up runs first, so nothing it prepares can replace the body given here.
  void SetUp() override {
    PaintSectionFrames::SetUp();
    body = [this] { color_picker_window(*app); };
  }
  doc::NodeId filled(std::string_view hex) {
    const doc::NodeId id = make("rectangle");
    set(id, std::string(R"({"fills":[")") + std::string(hex) + R"("]})");
    return id;
  }
  void exec(std::string_view command, std::string_view args) { testing::SectionFrames::run(command, args); }
  // Clicks the field, selects what it shows, types the text and presses
  // Enter.
  void type_over(std::string_view label, std::string_view text) {
    click(label, std::nullopt, 0);
    toolkit->frame(draw());
    toolkit->frame(draw());
    // Ctrl is held for the A key alone: ImGui drops typed characters while Ctrl is down, so the
    // text would be lost if it stayed set. The queued characters are taken in by the next frame,
    // hence a frame before Enter.
    ImGuiIO& io = ImGui::GetIO();
    io.KeyCtrl = true;
    toolkit->key(ImGuiKey_A, draw());
    io.KeyCtrl = false;
    toolkit->frame(draw());
    io.AddInputCharactersUTF8(std::string(text).c_str());
    toolkit->frame(draw());
    toolkit->key(ImGuiKey_Enter, draw());
    toolkit->frame(draw());
    toolkit->frame(draw());
  }
  // The slot is replaced whatever it held, so a case does not depend on whether the one before it
  // left the picker open.
  void open(ColorTarget target) {
    app->ui.color_target = std::move(target);
    toolkit->frame(draw());
  }
  // Reads the first fill and throws when there is none. The paint's opacity is part of the result:
  // at 128/255 the text has eight digits, as in #FF000080, while an opaque fill gives six.
  std::string fill_hex(doc::NodeId id) {
    return flattened_color(node(id).fills.get().at(0), {}).to_hex();
  }
};

TEST(PickerPlace, RightOfTheCanvasOrBesideAPluginWindow) {
  // Beside the panel, x is 1920 - 300 - 260 = 1360. Beside a plugin window it is 600 - 248 = 352
  // with that window's top of 90, and the panel width of 240 plays no part.
  const Rect screen{0, 0, 1920, 1080};
  EXPECT_EQ(picker_position(screen, 300, std::nullopt), (Point{1360, 140}));
  EXPECT_EQ(picker_position(screen, 240, Rect{600, 90, 900, 400}), (Point{352, 90}));
}

TEST_F(PickerFrames, TargetsResolveOrCloseThePicker) {
  const doc::NodeId rect = filled("#3366FF");
  exec("effect.add", R"({"ids":[)" + std::to_string(rect) + R"(],"type":"layerBlur"})");
  exec("variable.createCollection", R"({"name":"Theme"})");
  exec("variable.create", R"({"collection":"Theme","name":"accent","type":"color","value":"#FF000080"})");
  exec("variable.create", R"({"collection":"Theme","name":"link","type":"color","value":"#00FF00"})");
  const doc::Variable& v = document().variables.variables[0];
  // A copy of the mode's key, since the document is changed again further down while the key is
  // still needed.
  const std::string mode = v.values.begin()->first;
  struct Case {
    const char* name;
    ColorTarget target;
    std::optional<doc::Paint> want;
  };
  // The expected fill is read from the document before the loop, so it is compared with what the
  // target yields later. The hex alpha 80 is 128 of 255, which becomes the opacity of the solid
  // paint.
  const std::vector<Case> cases = {
      {"a fill", {ColorTarget::LayerPaint{{rect}, 0, true}}, node(rect).fills.get()[0]},
      {"a fill past the list", {ColorTarget::LayerPaint{{rect}, 1, true}}, std::nullopt},
      {"no layers", {ColorTarget::LayerPaint{{}, 0, true}}, std::nullopt},
      {"a missing layer", {ColorTarget::LayerPaint{{9999}, 0, true}}, std::nullopt},
      {"a blur has no colour", {ColorTarget::LayerEffect{{rect}, 0, false}}, std::nullopt},
      {"a variable at half alpha", {ColorTarget::VariableMode{"accent", mode}},
       solid_paint_of(rgba(1, 0, 0, 128.0f / 255.0f))},
      {"no such mode", {ColorTarget::VariableMode{"accent", "nope"}}, std::nullopt},
      {"a plugin value not yet sent", {ColorTarget::PluginControl{"p", "c", "#00FF00"}},
       solid_paint_of(rgba(0, 1, 0, 1))},
      {"a plugin value that is no colour", {ColorTarget::PluginControl{"p", "c", "#GG0000"}}, std::nullopt},
      {"no plugin form is open", {ColorTarget::PluginControl{"p", "c", std::nullopt}}, std::nullopt},
  };
  // Each target is checked twice: target_paint must give the expected paint or none, and the drawn
  // window must keep the slot exactly when there is a paint.
  for (const Case& c : cases) {
    EXPECT_EQ(target_paint(document(), document().current_page, c.target), c.want) << c.name;
    open(c.target);
    EXPECT_EQ(app->ui.color_target.has_value(), c.want.has_value())
        << c.name << ": the window closes itself only when there is nothing to colour";
  }
  // A plugin control with nothing held back starts from its value in the
  // form, and closes the picker when that is missing or no colour.
  const struct {
    const char* values;
    bool opens;
  } forms[] = {{R"({"c":"#3366FF"})", true}, {R"({"c":"teal"})", false}, {R"({"c":3})", false}, {"{}", false}};
  // The four forms cover a hex text, a text that is no colour, a number in place of a text, and a
  // missing key; the first alone keeps the picker open.
  for (const auto& form : forms) {
    app->ui.plugin_form = PluginFormState{"p", "run", *base::json::parse(form.values)};
    open(ColorTarget{ColorTarget::PluginControl{"p", "c", std::nullopt}});
    EXPECT_EQ(app->ui.color_target.has_value(), form.opens) << form.values;
  }
  app->ui.plugin_form.reset();
  // A variable that becomes an alias closes the picker in the next frame.
  open(ColorTarget{ColorTarget::VariableMode{"accent", mode}});
  ASSERT_TRUE(app->ui.color_target);
  // The slot still names the same variable and mode; what changes is the document, which the
  // picker reads anew in the next frame.
  exec("variable.set", R"({"variable":"accent","mode":")" + mode + R"(","value":{"alias":"link"}})");
  toolkit->frame(draw());
  EXPECT_FALSE(app->ui.color_target);
}

// A drag across the square is one "Color" step that ends on the release
// point's colour and adds that one colour to the recent list.
TEST_F(PickerFrames, SquareDragIsOneStep) {
  const doc::NodeId rect = filled("#3366FF");
  open(ColorTarget{ColorTarget::LayerPaint{{rect}, 0, true}});
  const std::optional<A11yNode> square = find("Saturation and brightness");
  ASSERT_TRUE(square);
  const float x0 = square->bounds.min_x, y0 = square->bounds.min_y;
  // Counted after the picker opened and with the recent list emptied, so what is found later comes
  // from the drags alone.
  const std::size_t steps = undo_count();
  app->recent_colors.clear();
  // The middle point gives a colour of its own, yet it must show up neither as an undo step nor in
  // the recent list.
  drag(x0 + 24, y0 + 24, {{x0 + 120, y0 + 60}, {x0 + 240, y0 + 240}});
  EXPECT_EQ(fill_hex(rect), "#000000") << "the bottom edge is black";
  ASSERT_EQ(undo_count(), steps + 1);
  EXPECT_EQ(last_undo_title(), "Color");
  EXPECT_EQ(app->recent_colors, (std::vector<doc::Color>{rgba(0, 0, 0, 1)}));
  // The remembered hue survives black: a drag back up returns to blue.
  drag(x0 + 239, y0 + 239, {{x0 + 239, y0 + 100}, {x0 + 239, y0}});
  // Red is 255 × 1/240, about 1. Green is 255 × (1 - 239/240 × 0.75), about 64.5, which rounds to
  // 65 or hex 41. Black holds no hue, so a hue worked out from the fill could not lead back to
  // this blue.
  EXPECT_EQ(fill_hex(rect), "#0141FF") << "the hue of #3366FF (225), saturation 239/240, full brightness";
  EXPECT_EQ(undo_count(), steps + 2);
}

// The hue strip's right end is 359.9, apart from red; a click is one step.
TEST_F(PickerFrames, HueStripClickAndEnd) {
  const doc::NodeId rect = filled("#00FF00");
  open(ColorTarget{ColorTarget::LayerPaint{{rect}, 0, true}});
  const std::optional<A11yNode> hue = find("Hue");
  ASSERT_TRUE(hue);
  const std::size_t steps = undo_count();
  WidgetMemory& memory = widget_memory(ImGui::GetCurrentContext());
  // Reads the hue from the widget memory, because the fill cannot tell the strip's ends apart: at
  // 359.9 the blue channel is 255 × 0.1/60, about 0.4, which rounds to 0 and gives the same
  // #FF0000 as hue 0.
  auto remembered_hue = [&] { return memory.get<HsbState>(widget_id(kHsbStateId)).value_or(HsbState{}).hsb.hue; };
  drag(cx(*hue), cy(*hue), {{hue->bounds.max_x + 30, cy(*hue)}});
  EXPECT_EQ(remembered_hue(), 359.9f) << "past the right end";
  EXPECT_EQ(fill_hex(rect), "#FF0000");
  EXPECT_EQ(undo_count(), steps + 1);
  toolkit->click(hue->bounds.min_x, cy(*hue), draw());
  EXPECT_EQ(remembered_hue(), 0.0f);
  // The count below includes the drag, the click on the left end and this click. The left end
  // counts as a step although the fill's hex is #FF0000 before and after it.
  toolkit->click(cx(*hue), cy(*hue), draw());
  EXPECT_EQ(fill_hex(rect), "#00FFFF") << "the middle is 180 degrees";
  EXPECT_EQ(undo_count(), steps + 3) << "a click is one step";
}

// A typed hex is one step; the alpha strip edits a gradient stop's colour
// and leaves the paint's opacity alone.
TEST_F(PickerFrames, TypedHexAndGradientStopAlpha) {
  const doc::NodeId rect = filled("#3366FF");
  open(ColorTarget{ColorTarget::LayerPaint{{rect}, 0, true}});
  const std::size_t steps = undo_count();
  // Eight digits without a "#": the last two set the alpha, which for a solid fill ends up in the
  // paint's opacity.
  type_over("Hex", "FF000080");
  EXPECT_EQ(fill_hex(rect), "#FF000080");
  EXPECT_EQ(node(rect).fills.get()[0].opacity, 128.0f / 255.0f);
  EXPECT_EQ(undo_count(), steps + 1);

  doc::Gradient gradient;
  gradient.stops = {doc::ColorStop{0, rgba(1, 0, 0, 1)}, doc::ColorStop{1, rgba(0, 0, 1, 1)}};
  gradient.to = {1, 0};
  apply_color(*app, ColorTarget{ColorTarget::LayerPaint{{rect}, 0, true}}, doc::Paint{.kind = gradient, .opacity = 0.5f},
              false);
  // Picks the second stop, the blue one, by writing the index the picker keeps under "cp_stop";
  // the frame after it draws the alpha strip for that stop.
  widget_memory(ImGui::GetCurrentContext()).store<std::size_t>(widget_id("cp_stop"), 1);
  toolkit->frame(draw());
  const std::optional<A11yNode> alpha = find("Alpha");
  ASSERT_TRUE(alpha);
  // A click a quarter of the way along means an alpha of 0.25. The tolerance of 0.02 leaves room
  // for the pointer's place on the strip, while the other stop and the paint's opacity must match
  // exactly.
  toolkit->click(alpha->bounds.min_x + (alpha->bounds.max_x - alpha->bounds.min_x) / 4, cy(*alpha), draw());
  const doc::Paint& p = node(rect).fills.get()[0];
  const auto& stops = std::get<doc::Gradient>(p.kind).stops;
  EXPECT_NEAR(stops.at(1).color.a, 0.25f, 0.02f);
  EXPECT_EQ(stops.at(0).color, rgba(1, 0, 0, 1));
  EXPECT_EQ(p.opacity, 0.5f);
}

// Escape ends the gesture under way and closes; the close button too.
TEST_F(PickerFrames, EscapeAndCloseButton) {
  const doc::NodeId rect = filled("#3366FF");
  open(ColorTarget{ColorTarget::LayerPaint{{rect}, 0, true}});
  toolkit->key(ImGuiKey_Escape, draw());
  EXPECT_FALSE(app->ui.color_target);
  // Opened again because Escape emptied the slot, so the close button gets a picker of its own to
  // close.
  open(ColorTarget{ColorTarget::LayerPaint{{rect}, 0, true}});
  click("Close");
  EXPECT_FALSE(app->ui.color_target);
}

// The page's colours stay as they were listed while a drag runs.
TEST_F(PickerFrames, PageColoursHoldStillDuringADrag) {
  const doc::NodeId rect = filled("#3366FF");
  filled("#00AA00");
  open(ColorTarget{ColorTarget::LayerPaint{{rect}, 0, true}});
  // Collects the values of the swatches right of x = 500. Swatches of the recent row carry the
  // same label and are taken in too, which is why three values are expected after the drag.
  auto page_colours = [&] {
    std::vector<std::string> out;
    for (const A11yNode& n : nodes()) {
      if (n.label == "Color" && n.value && n.bounds.min_x > 500) out.push_back(*n.value);
    }
    return out;
  };
  EXPECT_EQ(page_colours(), (std::vector<std::string>{"00AA00", "3366FF"}));
  const std::optional<A11yNode> square = find("Saturation and brightness");
  ASSERT_TRUE(square);
  // The mouse is moved by hand, one frame per event, so that the swatches can be read while the
  // button is still down. A list made afresh at that point would follow the dragged fill.
  ImGuiIO& io = ImGui::GetIO();
  io.MousePos = ImVec2(square->bounds.min_x + 10, square->bounds.min_y + 10);
  toolkit->frame(draw());
  io.MouseDown[0] = true;
  toolkit->frame(draw());
  io.MousePos = ImVec2(square->bounds.min_x + 100, square->bounds.min_y + 100);
  toolkit->frame(draw());
  EXPECT_EQ(page_colours(), (std::vector<std::string>{"00AA00", "3366FF"})) << "the list made before the drag";
  io.MouseDown[0] = false;
  toolkit->frame(draw());
  toolkit->frame(draw());
  const std::vector<std::string> after = page_colours();
  ASSERT_EQ(after.size(), 3u) << "refreshed: the new colour, the green and the recent row's colour";
  EXPECT_EQ(after[0], "00AA00");
}

}  // namespace
}  // namespace sketvane::ui

namespace sketvane::ui {
namespace {

// In a window too short for it the picker moves up to stay inside; where
// it fits it keeps its place 140 points from the top.
TEST_F(PickerFrames, ShortWindowMovesThePickerUp) {
  const doc::NodeId rect = filled("#3366FF");
  open(ColorTarget{ColorTarget::LayerPaint{{rect}, 0, true}});
  toolkit->frame(draw());
  std::optional<A11yNode> close = find("Close");
  ASSERT_TRUE(close);
  EXPECT_EQ(close->bounds.min_y, 140.0f + 20 - 12) << "the header's close button, centred in its 40 points";
  ImGui::GetIO().DisplaySize = ImVec2(1200, 420);
  // The nodes found before are copies with the old bounds, so both are looked up again once the
  // smaller window has been drawn.
  toolkit->frame(draw());
  toolkit->frame(draw());
  const std::optional<A11yNode> alpha = find("Alpha");
  close = find("Close");
  ASSERT_TRUE(alpha && close);
  // The button stood at 148, so a top above 140 shows that the picker moved up by more than 8
  // points.
  EXPECT_LT(close->bounds.min_y, 140.0f);
  EXPECT_LE(alpha->bounds.max_y, 420.0f);
}

}  // namespace
}  // namespace sketvane::ui
