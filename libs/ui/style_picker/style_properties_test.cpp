/*
 * Checks the texts, keys, rows and requests of the style property list, partly by calling the
 * plain helpers and partly by drawing frames and clicking in them. ListFrames holds the style and
 * the output; a test draws a frame, finds a control among the accessibility nodes by its label and
 * clicks within its bounds. The output is cleared at the start of each drawn frame, so an action
 * has to be read in the frame that raises it, or be raised by the last one. The list is drawn
 * without an app and with a document that has no variables, so text cards use the plain sample and
 * bound chips show the raw binding.
 */
#include "ui/style_picker/style_properties.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "base/json/writer.hpp"
#include "ui/a11y/a11y_state.hpp"
#include "ui/widgets/kit_test_support.hpp"

namespace sketvane::ui {
namespace {

namespace json = base::json;

// `opacity` belongs to the paint, and it is what the row's percentage reads; the colour's own
// alpha stays 1.
doc::Paint solid(float r, float g, float b, float opacity = 1) {
  return {.kind = doc::SolidPaint{doc::Color{r, g, b, 1}}, .opacity = opacity};
}
doc::Paint linear() {
  doc::Gradient g;
  g.kind = doc::GradientKind::Linear;
  return doc::Paint{.kind = g};
}
// The styles built here share the id "S:1", which the tests then expect in the requested actions.
doc::Style style_of(doc::StyleKind kind) { return {.id = "S:1", .name = "Brand", .description = {}, .kind = kind}; }
doc::LayoutGrid grid(doc::GridKind kind, std::uint32_t count) {
  doc::LayoutGrid g;
  g.kind = kind;
  g.count = count;
  return g;
}

TEST(StyleProperties, PaintRowTextsHaveWholePercentages) {
  struct Case {
    doc::Paint paint;
    std::string text;
  };
  // The fractions cover rounding both ways: 0.333 is 33.3 and goes down to 33, 0.996 is 99.6 and
  // goes up to 100. A cut-off would print 99.
  const Case cases[] = {
      {solid(1, 0, 0), "FF0000  100%"},
      {solid(1, 0, 0, 0.5f), "FF0000  50%"},
      {solid(0, 0, 1, 0.333f), "0000FF  33%"},
      {solid(0, 0, 1, 0.996f), "0000FF  100%"},
      {solid(0, 0, 1, 0), "0000FF  0%"},
      {linear(), "Linear  100%"},
  };
  for (const Case& c : cases) EXPECT_EQ(style_paint_row_text(c.paint), c.text);
}

TEST(StyleProperties, KeysOfTheElementsVariablesDrive) {
  EXPECT_EQ(style_paint_key(solid(1, 0, 0), 0), (StylePropertyKey{"fills/0/color", PickerType::Color}));
  // A gradient has no key whatever its index.
  EXPECT_EQ(style_paint_key(linear(), 1), std::nullopt);
  struct Case {
    doc::EffectKind kind;
    std::optional<StylePropertyKey> key;
  };
  // No list stands behind index 3: the function copies the index into the key without checking it.
  // The two shadows share one key form and the two blurs the other.
  const Case cases[] = {
      {doc::DropShadow{}, StylePropertyKey{"effects/3/color", PickerType::Color}},
      {doc::InnerShadow{}, StylePropertyKey{"effects/3/color", PickerType::Color}},
      {doc::LayerBlur{}, StylePropertyKey{"effects/3/radius", PickerType::Float}},
      {doc::BackgroundBlur{}, StylePropertyKey{"effects/3/radius", PickerType::Float}},
      {doc::Noise{}, std::nullopt},
      {doc::Texture{}, std::nullopt},
      {doc::Glass{}, std::nullopt},
  };
  // The variant index in the message tells which kind failed.
  for (const Case& c : cases)
    EXPECT_EQ(style_effect_key(doc::Effect{.kind = c.kind}, 3), c.key) << c.kind.index();
  EXPECT_EQ(style_grid_key(1), (StylePropertyKey{"layoutGrids/1/size", PickerType::Float}));
}

// Draws the list at (10, 10) of the kit's area, one frame per call.
struct ListFrames {
  testing::KitFrames kit;
  doc::Document document;
  doc::Style style;
  StyleSlot slot = StyleSlot::Fill;
  StylePickerOutput out;
  FamilyPreview preview;

  // The callback holds `this` and reads the style and slot when it runs, so a test may change them
  // between frames, but the fixture must stay in place while the callback is in use.
  std::function<void()> body() {
    return [this] {
      // Starts a new set of nodes before drawing, so that lookups see this frame's rows and not
      // those of earlier ones.
      a11y_begin_frame(kit.memory(), false);
      out = {};
      style_properties_list(document, style, slot, preview, nullptr, out);
    };
  }
  void frame() { kit.frame(body()); }
  void click(const Rect& r) { kit.click((r.min_x + r.max_x) / 2, (r.min_y + r.max_y) / 2, body()); }
  // The rows as "role label" and the badges, in drawing order.
  std::vector<std::string> rows() const {
    std::vector<std::string> out;
    // The kit's memory is reached through a non-const call, hence the cast; the nodes are only
    // read.
    for (const A11yNode& n : a11y_nodes(const_cast<testing::KitFrames&>(kit).memory()))
      out.push_back(std::string(a11y_role_name(n.role)) + " " + n.label);
    return out;
  }
  // The result points into a static vector that the next call refills, whichever fixture makes it.
  // Copy what is needed before looking up another node. When several nodes share a label, the
  // first one drawn is returned.
  const A11yNode* node(std::string_view label) {
    static std::vector<A11yNode> nodes;
    nodes = a11y_nodes(kit.memory());
    for (const A11yNode& n : nodes)
      if (n.label == label) return &n;
    return nullptr;
  }
  // Counts inside the frame, right after the list is drawn, while the window's draw list holds
  // this frame's shapes. An extra filled rectangle, such as a row highlight, raises the count.
  int draw_vertices() {
    int count = 0;
    kit.frame([&] {
      body()();
      count = ImGui::GetWindowDrawList()->VtxBuffer.Size;
    });
    return count;
  }
};

TEST(StyleProperties, RowsAndBadgesOfEachKind) {
  doc::Style two_grids = style_of({doc::StyleKind::Grid{{grid(doc::GridKind::Columns, 12), grid(doc::GridKind::Rows, 3)}}});
  struct Case {
    const char* name;
    doc::Style style;
    StyleSlot slot;
    std::vector<std::string> rows;
  };
  const Case cases[] = {
      {"empty paint style", style_of({doc::StyleKind::Paint{}}), StyleSlot::Fill, {}},
      // The top row is the last paint; only the solid paint has a badge.
      {"solid then gradient",
       style_of({doc::StyleKind::Paint{{solid(1, 0, 0), linear()}}}),
       StyleSlot::Fill,
       {"button Linear  100%", "button FF0000  100%", "button Apply variable"}},
      {"two grids in list order", two_grids, StyleSlot::Grid,
       {"listItem Columns 12", "button Apply variable", "listItem Rows 3", "button Apply variable"}},
      {"noise, glass and a drop shadow",
       style_of({doc::StyleKind::Effect{{doc::Effect{.kind = doc::Noise{}}, doc::Effect{.kind = doc::Glass{}},
                                          doc::Effect{.kind = doc::DropShadow{}}}}}),
       StyleSlot::Effect,
       {"listItem Drop shadow", "button Apply variable", "listItem Glass", "listItem Noise"}},
  };
  // A new fixture per case keeps widget memory and pointer state from leaking into the next one.
  for (const Case& c : cases) {
    ListFrames f;
    f.style = c.style;
    f.slot = c.slot;
    f.frame();
    EXPECT_EQ(f.rows(), c.rows) << c.name;
    // Drawing alone, without a click, must request nothing.
    EXPECT_FALSE(f.out.action) << c.name;
  }
}

// Each badge is keyed by the element's index in the style's list.
TEST(StyleProperties, BadgesUseTheListIndex) {
  struct Case {
    doc::StyleKind kind;
    StyleSlot slot;
    std::size_t badge;  // which "Apply variable", top first
    std::string field;
  };
  // In the first and third cases the top row has no badge, so badge 0 belongs to the second row,
  // which is element 0 of the list. A key built from the screen position would give 1 there. Grids
  // are drawn in list order, so badge 1 is element 1.
  const Case cases[] = {
      {{doc::StyleKind::Paint{{solid(1, 0, 0), linear()}}}, StyleSlot::Fill, 0, "fills/0/color"},
      {{doc::StyleKind::Grid{{grid(doc::GridKind::Columns, 2), grid(doc::GridKind::Rows, 3)}}}, StyleSlot::Grid, 1,
       "layoutGrids/1/size"},
      {{doc::StyleKind::Effect{{doc::Effect{.kind = doc::LayerBlur{}}, doc::Effect{.kind = doc::Noise{}}}}},
       StyleSlot::Effect, 0, "effects/0/radius"},
  };
  for (const Case& c : cases) {
    ListFrames f;
    f.style = style_of(c.kind);
    f.slot = c.slot;
    f.frame();
    // The bounds are copied out first, because the click draws new frames and replaces the nodes.
    std::vector<Rect> badges;
    for (const A11yNode& n : a11y_nodes(f.kit.memory()))
      if (n.label == "Apply variable") badges.push_back(n.bounds);
    // Stops here if a badge is missing, before the index below would run past the end.
    ASSERT_GT(badges.size(), c.badge) << c.field;
    f.click(badges[c.badge]);
    // The button opens the picker through widget memory, so the result is looked for there and not
    // in the output.
    const std::string picker = json::to_string(variable_picker_json(f.kit.memory()));
    EXPECT_NE(picker.find("\"field\":\"" + c.field + "\""), std::string::npos) << picker;
    EXPECT_FALSE(f.out.action) << "the badge does not aim the colour picker";
  }
}

// A paint row's click asks for the colour picker on that paint; a click on
// its bound variable's chip detaches the variable and nothing more.
TEST(StyleProperties, PaintRowClicksAndBadgeClicks) {
  ListFrames f;
  f.style = style_of({doc::StyleKind::Paint{{solid(1, 0, 0), linear()}}});
  // The document has no variable "V:1", so the chip's description falls back to this text, which
  // the lookup further down relies on.
  f.style.bound["fills/0/color"] = "V:1";
  f.frame();
  const A11yNode* solid_row = f.node("FF0000  100%");
  ASSERT_TRUE(solid_row);
  // Copied now, since the next node() call refills the vector that solid_row points into.
  const Rect solid_rect = solid_row->bounds;
  EXPECT_FLOAT_EQ(solid_rect.max_x - solid_rect.min_x, kStylePropertyRowWidth);
  EXPECT_FLOAT_EQ(solid_rect.max_y - solid_rect.min_y, kStylePropertyRowHeight);
  const A11yNode* gradient_row = f.node("Linear  100%");
  ASSERT_TRUE(gradient_row);
  // The gradient is the last paint and so the upper row; its bottom edge meets the top of the
  // solid's row.
  EXPECT_FLOAT_EQ(gradient_row->bounds.max_y, solid_rect.min_y) << "rows touch";

  // The left part of the row, away from the badge.
  f.kit.click(solid_rect.min_x + 40, solid_rect.min_y + 13, [&] {
    // The action is checked within the frame, because the next frame of the same click would clear
    // it.
    f.body()();
    if (f.out.action) {
      const auto* edit = std::get_if<StylePickerAction::EditPaint>(&f.out.action->value);
      ASSERT_TRUE(edit);
      EXPECT_EQ(edit->style, "S:1");
      EXPECT_EQ(edit->index, 0u);
      // Marks that the checks above really ran. Without it a click that requested nothing would
      // pass unnoticed, and a failed ASSERT leaves only the callback, not the test.
      f.style.description = "clicked";
    }
  });
  EXPECT_EQ(f.style.description, "clicked");
  f.kit.click(gradient_row->bounds.min_x + 40, gradient_row->bounds.min_y + 13, [&] {
    f.body()();
    if (f.out.action) {
      const auto* edit = std::get_if<StylePickerAction::EditPaint>(&f.out.action->value);
      ASSERT_TRUE(edit);
      // The upper row reports 1, its index in the list, not 0 for its place on screen.
      EXPECT_EQ(edit->index, 1u);
      f.style.description = "gradient";
    }
  });
  EXPECT_EQ(f.style.description, "gradient");

  f.frame();
  const A11yNode* chip = f.node("Bound to V:1. Click to detach the variable.");
  ASSERT_TRUE(chip);
  const Rect chip_rect = chip->bounds;
  // Gathers the actions of all frames the click draws. Expecting exactly one entry also rules out
  // an EditPaint from the row under the chip, which would be listed as "other".
  std::vector<std::string> actions;
  f.kit.click((chip_rect.min_x + chip_rect.max_x) / 2, (chip_rect.min_y + chip_rect.max_y) / 2, [&] {
    f.body()();
    if (!f.out.action) return;
    if (const auto* u = std::get_if<StylePickerAction::Unbind>(&f.out.action->value)) {
      actions.push_back("unbind " + u->field);
    } else {
      actions.push_back("other");
    }
  });
  EXPECT_EQ(actions, std::vector<std::string>{"unbind fills/0/color"});
}

// The badge answers whether the pointer is over it, clicked or not, so a
// row can leave a click there to the badge; away from it the answer is no.
TEST(StyleProperties, TheBadgeSaysWhetherThePointerIsOverIt) {
  // No row is drawn here: the badge needs only the rectangle. It ends at (250, 36), so the Apply
  // variable button is centred on (237, 23).
  const Rect row{10, 10, 10 + kStylePropertyRowWidth, 10 + kStylePropertyRowHeight};
  for (const bool bound : {false, true}) {
    SCOPED_TRACE(bound ? "a bound variable's chip" : "the Apply variable button");
    testing::KitFrames kit;
    doc::Document document;
    doc::Style style = style_of({doc::StyleKind::Paint{{solid(1, 0, 0)}}});
    if (bound) style.bound["fills/0/color"] = "V:1";
    StylePickerOutput out;
    bool over = false;
    const auto body = [&] {
      a11y_begin_frame(kit.memory(), false);
      out = {};
      over = style_field_binding(document, style, "fills/0/color", PickerType::Color, row, out);
    };
    kit.frame(body);
    const std::optional<Rect> badge =
        testing::a11y_rect(kit.memory(), A11yRole::Button,
                  bound ? "Bound to V:1. Click to detach the variable." : "Apply variable");
    ASSERT_TRUE(badge);
    const float x = (badge->min_x + badge->max_x) / 2, y = (badge->min_y + badge->max_y) / 2;

    kit.move_to(row.min_x + 40, y);
    kit.frames(2, body);
    EXPECT_FALSE(over) << "the row's left part";
    kit.move_to(x, y);
    kit.frames(2, body);
    EXPECT_TRUE(over) << "hovered, not clicked";
    EXPECT_FALSE(out.action);
    EXPECT_TRUE(json::to_string(variable_picker_json(kit.memory())) == "null") << "a hover opens nothing";
    // Moves the pointer off the badge again, so that the click does not start from the hover
    // tested above.
    kit.move_to(row.min_x + 40, y);
    kit.frames(2, body);
    kit.click(x, y, body);
    EXPECT_TRUE(over) << "on the frame of the click";
    // `out` is cleared per frame, so this holds only if the last frame drawn by the click is the
    // one that reports it.
    if (bound) {
      EXPECT_TRUE(out.action && std::holds_alternative<StylePickerAction::Unbind>(out.action->value));
    } else {
      EXPECT_NE(json::to_string(variable_picker_json(kit.memory())).find("\"field\":\"fills/0/color\""),
                std::string::npos);
    }
  }
}

// Effect and grid rows are not controls: hovering paints nothing more and
// a click asks for nothing; a paint row lights up under the pointer.
TEST(StyleProperties, OnlyPaintRowsHighlightAndAct) {
  // The paint case uses a gradient, which has no badge, so that only the row's own highlight can
  // change its vertex count.
  struct Case {
    doc::StyleKind kind;
    StyleSlot slot;
    bool lights;
  };
  const Case cases[] = {
      {{doc::StyleKind::Effect{{doc::Effect{.kind = doc::Noise{}}}}}, StyleSlot::Effect, false},
      {{doc::StyleKind::Grid{{grid(doc::GridKind::Columns, 4)}}}, StyleSlot::Grid, false},
      {{doc::StyleKind::Paint{{linear()}}}, StyleSlot::Fill, true},
  };
  for (const Case& c : cases) {
    ListFrames f;
    f.style = style_of(c.kind);
    f.slot = c.slot;
    f.frame();
    const std::vector<A11yNode> nodes = a11y_nodes(f.kit.memory());
    ASSERT_FALSE(nodes.empty());
    // A row publishes its node before its badge does, so the first node is the row itself.
    const Rect row = nodes.front().bounds;
    f.kit.move_to(700, 500);
    f.kit.frames(2, f.body());
    // The baseline is taken with the pointer at (700, 500), far outside the rows. A grid's badge
    // is drawn in both counts and cancels out.
    const int away = f.draw_vertices();
    // The row's left part: grid rows carry a badge at their right end.
    f.kit.move_to(row.min_x + 60, row.min_y + 13);
    f.kit.frames(2, f.body());
    const int over = f.draw_vertices();
    EXPECT_EQ(over > away, c.lights) << c.kind.value.index();
    bool acted = false;
    f.kit.click(row.min_x + 60, row.min_y + 13, [&] {
      f.body()();
      // Remembers an action from an earlier frame of the click, since the body clears the output
      // each time.
      acted = acted || f.out.action.has_value();
    });
    EXPECT_EQ(acted, c.lights) << c.kind.value.index();
  }
}

// A text style shows its card, then the type settings: the family's
// drop-down, the font style and the size among them.
TEST(StyleProperties, ATextStyleShowsItsCardAndTypeSettings) {
  ListFrames f;
  doc::TextStyle text;
  text.font_family = "Inter";
  text.font_style = "Bold";
  text.font_size = 24;
  f.style = style_of({doc::StyleKind::Text{text}});
  f.slot = StyleSlot::Text;
  // The cursor before and after the list gives its vertical extent, which the type settings must
  // lie within.
  ImVec2 top, bottom;
  f.kit.frame([&] {
    top = ImGui::GetCursorScreenPos();
    f.body()();
    bottom = ImGui::GetCursorScreenPos();
  });
  EXPECT_TRUE(f.node("Font")) << "the family drop-down";
  EXPECT_TRUE(f.node("Font style"));
  EXPECT_TRUE(f.node("Size"));
  // Looked up again because each node() call above refilled the vector.
  const A11yNode* font = f.node("Font");
  ASSERT_TRUE(font);
  EXPECT_GE(font->bounds.min_y, top.y + 40 + 6) << "below the 40-point card and 6 points of space";
  EXPECT_GT(bottom.y, font->bounds.max_y);
  // Laying out the type settings must not count as an edit: a SetText here would change the style
  // just by showing it.
  EXPECT_FALSE(f.out.action);
}

// Picking a family in a text style's font picker keeps the face and its
// axes when the new family has that face; a face it lacks gives way to its
// Regular, and the weight, italic and slant axes go with the old face.
TEST(StyleProperties, PickingAFamilyKeepsOrReplacesTheFace) {
  struct Case {
    std::string face;
    // "Bold" is found in Caladea, so all three axes stay. "Medium" is not, so the face becomes
    // "Regular" and of ital 1, wdth 90 and wght 650 only wdth 90 is left.
    std::map<std::string, double, std::less<>> axes_after;
  } cases[] = {
      {"Bold", {{"ital", 1}, {"wdth", 90}, {"wght", 650}}},
      {"Medium", {{"wdth", 90}}},
  };
  for (const Case& c : cases) {
    ListFrames f;
    doc::TextStyle text;
    text.font_family = "Inter";
    text.font_style = c.face;
    text.font_size = 24;
    text.variations = {{"ital", 1}, {"wdth", 90}, {"wght", 650}};
    f.style = style_of({doc::StyleKind::Text{text}});
    f.slot = StyleSlot::Text;
    f.frame();
    const A11yNode* font = f.node("Font");
    ASSERT_TRUE(font);
    f.click(Rect(font->bounds));
    f.kit.frames(2, f.body());
    // Typed in lower case while the family is "Caladea", so the search must ignore case for Enter
    // to pick it.
    f.kit.type("caladea", f.body());
    f.kit.press_key(ImGuiKey_Enter, f.body());
    // Read after the key press returns, so the request has to come from the last frame drawn for
    // Enter.
    ASSERT_TRUE(f.out.action) << c.face;
    const auto* set = std::get_if<StylePickerAction::SetText>(&f.out.action->value);
    ASSERT_TRUE(set) << c.face;
    EXPECT_EQ(set->style, "S:1");
    EXPECT_EQ(set->text.font_family, "Caladea");
    EXPECT_EQ(set->text.font_style, c.face == "Bold" ? "Bold" : "Regular");
    EXPECT_EQ(set->text.variations, c.axes_after) << c.face;
  }
}

}  // namespace
}  // namespace sketvane::ui
