/*
 * Checks the two texts of a paint against tables of inputs and expected strings, then draws the
 * swatch and the text field in a headless kit. The widget tests read the published accessibility
 * nodes to learn label, value and bounds, and aim the simulated pointer from the measured
 * rectangles. Their bodies are lambdas run once per frame, so results are carried out through
 * captured variables.
 */
#include "ui/right/paint_texts.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "ui/a11y/a11y_state.hpp"
#include "ui/widgets/kit_test_support.hpp"

namespace sketvane::ui {
namespace {

doc::Paint solid(float r, float g, float b, float a = 1, float opacity = 1) {
  return doc::Paint{.kind = doc::SolidPaint{doc::Color{r, g, b, a}}, .opacity = opacity};
}
doc::Paint gradient(doc::GradientKind kind) {
  doc::Gradient g;
  g.kind = kind;
  // The half-transparent last stop matters for the value test: a gradient reads plain "Gradient",
  // without a percentage from its stops.
  g.stops = {{0, doc::Color{1, 0, 0, 1}}, {1, doc::Color{0, 0, 1, 0.5f}}};
  return doc::Paint{.kind = g};
}

// Colour channels may hold such values: the label cases expect NaN and minus infinity to read as
// 00 and plus infinity as FF, as if clamped to 0..1.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

TEST(PaintLabel, Texts) {
  struct Case {
    doc::Paint paint;
    const char* label;
  };
  const Case cases[] = {
      {solid(0.5f, 0.5f, 0.5f), "808080"},  // 127.5 rounds up
      {solid(0.2f, 0.4f, 0.6f), "336699"},
      {solid(1.2f, -0.3f, kNaN), "FF0000"},
      {solid(kInf, -kInf, 1), "0000FF"},
      {solid(1, 0, 0, 0, 0.1f), "FF0000"},  // alpha and opacity play no part
      {gradient(doc::GradientKind::Linear), "Linear"},
      {gradient(doc::GradientKind::Radial), "Radial"},
      {gradient(doc::GradientKind::Angular), "Angular"},
      {gradient(doc::GradientKind::Diamond), "Diamond"},
      {doc::Paint{.kind = doc::ImagePaint{.image = "abc", .scale_mode = doc::ScaleMode::Tile}}, "Image"},
      {doc::Paint{.kind = doc::PatternPaint{}}, "Pattern"},
  };
  for (const Case& c : cases) EXPECT_EQ(paint_label(c.paint), c.label) << c.label;
}

TEST(PaintA11yValue, Texts) {
  struct Case {
    doc::Paint paint;
    const char* value;
  };
  // The cases surround the 0.999 threshold: 0.9995 is left out of the text, 0.001 still shows but
  // rounds to 0%, and a NaN alpha yields the bare digits.
  const Case cases[] = {
      {solid(1, 0, 0), "FF0000"},
      {solid(1, 0, 0, 0.5f), "FF0000 50%"},
      {solid(1, 0, 0, 1, 0.5f), "FF0000 50%"},
      {solid(1, 0, 0, 0.5f, 0.5f), "FF0000 25%"},
      {solid(1, 0, 0, 0.9995f), "FF0000"},
      {solid(1, 0, 0, 0.001f), "FF0000 0%"},
      {solid(1, 0, 0, kNaN), "FF0000"},
      {solid(1.5f, -1, kNaN), "FF0000"},
      {gradient(doc::GradientKind::Radial), "Gradient"},
      {gradient(doc::GradientKind::Diamond), "Gradient"},
      {doc::Paint{.kind = doc::ImagePaint{}}, "Image"},
      {doc::Paint{.kind = doc::PatternPaint{}}, "Pattern"},
  };
  for (const Case& c : cases) EXPECT_EQ(paint_a11y_value(c.paint), c.value) << c.value;
}

// Gives a pointer into `nodes`, so the vector must outlive the result; null when no node has the
// id.
const A11yNode* node_with_id(const std::vector<A11yNode>& nodes, WidgetId id) {
  for (const A11yNode& n : nodes) {
    if (n.id == id) return &n;
  }
  return nullptr;
}

// The swatch takes exactly its size, is described as a colour well labelled
// "Color" and reads the paint's value only while a screen reader runs; a
// click is reported.
TEST(ColorSwatch, SizeDescriptionAndClick) {
  testing::KitFrames kit;
  const doc::Paint red = solid(1, 0, 0, 1, 0.5f);
  for (const bool reader : {false, true}) {
    ItemResponse response;
    float next_y = 0;
    auto body = [&] {
      // Stands inside the body so that it comes before the swatch publishes its node in every
      // frame the kit draws, including those of the click.
      a11y_begin_frame(kit.memory(), false);
      response = color_swatch(widget_id("sw"), red, 16.0f, reader);
      next_y = ImGui::GetCursorScreenPos().y;
    };
    kit.frame(body);
    EXPECT_FLOAT_EQ(response.rect.max_x - response.rect.min_x, 16.0f);
    EXPECT_FLOAT_EQ(response.rect.max_y - response.rect.min_y, 16.0f);
    // Not an equality, because ImGui adds the style's item spacing below the swatch.
    EXPECT_GE(next_y, response.rect.max_y);
    const std::vector<A11yNode> nodes = a11y_nodes(kit.memory());
    const A11yNode* node = node_with_id(nodes, response.id);
    ASSERT_TRUE(node);
    EXPECT_EQ(node->label, "Color");
    EXPECT_EQ(a11y_role_name(node->role), "colorWell");
    EXPECT_EQ(node->value, reader ? std::optional<std::string>("FF0000 50%") : std::nullopt);
    // The body overwrites `next_y` with a real cursor position on each run, so -1 is left at the
    // end only if the last frame drawn reported the click.
    kit.click(response.rect.min_x + 8, response.rect.min_y + 8, [&] {
      body();
      if (response.clicked) next_y = -1;
    });
    EXPECT_EQ(next_y, -1) << "the click is the caller's";
  }
}

// Exactly the given width and 24 high, no hint: an empty text shows empty.
TEST(PlainTextField, SizeAndCommit) {
  testing::KitFrames kit;
  std::string value;
  ImVec2 before, after;
  auto body = [&] {
    a11y_begin_frame(kit.memory(), false);
    // With no vertical spacing the cursor moves by the field's height alone, which lets the test
    // expect exactly 24 below.
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {8.0f, 0.0f});
    before = ImGui::GetCursorScreenPos();
    // The committed text goes back into `value`, which is passed in again on the next frame.
    if (auto typed = plain_text_field(widget_id("ptf"), value, 220.0f, "Server for online sharing")) value = *typed;
    after = ImGui::GetCursorScreenPos();
    ImGui::PopStyleVar();
  };
  kit.frame(body);
  const std::vector<A11yNode> nodes = a11y_nodes(kit.memory());
  ASSERT_FALSE(nodes.empty());
  // The body draws a single widget, so the last node is the field's.
  const A11yNode& field = nodes.back();
  EXPECT_EQ(field.label, "Server for online sharing");
  EXPECT_EQ(field.value, "");
  EXPECT_FLOAT_EQ(field.bounds.max_x - field.bounds.min_x, 220.0f);
  EXPECT_FLOAT_EQ(field.bounds.max_y - field.bounds.min_y, 24.0f);
  EXPECT_FLOAT_EQ(after.y - before.y, 24.0f) << "the layout moves on by the field's height";

  kit.start_typing(field.bounds.min_x + 20, field.bounds.min_y + 12, body);
  kit.type("example.org", body);
  kit.press_key(ImGuiKey_Enter, body);
  // Further frames leave room for a commit that is returned after the frame of the key press.
  kit.frames(2, body);
  EXPECT_EQ(value, "example.org");
}

}  // namespace
}  // namespace sketvane::ui
