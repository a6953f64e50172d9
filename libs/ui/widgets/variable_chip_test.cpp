// The bound variable's chip and the "Apply variable" button.

#include "ui/widgets/variable_chip.hpp"

#include <gtest/gtest.h>

#include "ui/a11y/a11y_state.hpp"
#include "ui/widgets/kit_test_support.hpp"

namespace sketvane::ui {
namespace {

using testing::KitFrames;

// 160 by 24 points, centred on y = 22. The detach and apply squares both span x 150 to 168, so the
// tests click at 159 for the button and at 60 for the body.
constexpr Rect kChip{10, 10, 170, 34};

// Draws one chip and keeps the outcome of each frame. The function from draw() holds `this`, so
// the Chip must stay where it is for as long as that function is used.
struct Chip {
  WidgetId id;
  ChipLabel label{ChipLabel::Caption{"W"}};
  std::string name = "space/md";
  std::vector<ChipOutcome> outcomes;
  explicit Chip(std::string_view key) : id(widget_id(key)) {}
  std::function<void()> draw() {
    return [this] { outcomes.push_back(bound_variable_chip(id, label, kChip, name)); };
  }
  // Searches all outcomes since the last clear, so a test need not know which frame of a click
  // made the report.
  bool reported(const ChipOutcome& o) const { return std::find(outcomes.begin(), outcomes.end(), o) != outcomes.end(); }
};

// The pointer returned leads into `keep`, which the caller owns: it dangles once `keep` is
// refilled or destroyed. Null when no node has the id.
const A11yNode* node(const WidgetMemory& memory, WidgetId id, std::vector<A11yNode>& keep) {
  keep = a11y_nodes(memory);
  for (const A11yNode& n : keep)
    if (n.id == id) return &n;
  return nullptr;
}

// "Max" is the caption long enough to pass the floor of 24: 7 × 3 + 12 = 33. The None case has no
// property text, so the variable's name is spoken as well as being the value.
TEST(BoundVariableChip, ReadsThePropertyAndTheVariable) {
  const struct {
    ChipLabel label;
    const char* spoken;
    float lead;
  } cases[] = {
      {{ChipLabel::Caption{"W"}}, "Width", 24},
      {{ChipLabel::Caption{"H"}}, "Height", 24},
      {{ChipLabel::Caption{"Max"}}, "Max", 33},
      {{ChipLabel::IconLabel{Icon::Gap, "Gap"}}, "Gap", 24},
      {{ChipLabel::Named{"Opacity"}}, "Opacity", 4},
      {{ChipLabel::None{}}, "space/md", 4},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(chip_lead_width(c.label), c.lead) << c.spoken;
    KitFrames ui;
    Chip chip("chip_spoken");
    chip.label = c.label;
    ui.frame(chip.draw());
    std::vector<A11yNode> keep;
    const A11yNode* n = node(ui.memory(), child_id(chip.id, "bound"), keep);
    ASSERT_TRUE(n) << c.spoken;
    EXPECT_EQ(n->label, c.spoken);
    EXPECT_EQ(n->value, "space/md");
  }
}

TEST(BoundVariableChip, DetachShowsOnHoverAndDetachesWithoutOpening) {
  KitFrames ui;
  Chip chip("chip_detach");
  // The pointer starts far from the chip to get a vertex count without hover effects. Pointing at
  // the chip adds an outline and the detach icon, so the count must rise.
  ui.move_to(500, 500);
  ui.frame(chip.draw());
  const int away = ImGui::GetDrawData()->TotalVtxCount;
  ui.move_to(60, 22);
  ui.frame(chip.draw());
  EXPECT_GT(ImGui::GetDrawData()->TotalVtxCount, away);
  // The button's square is centred 11 points left of the right edge.
  ui.click(159, 22, chip.draw());
  EXPECT_TRUE(chip.reported(DetachVariable{}));
  // The chip's own item lies under the button too, so this checks that the click did not reach it.
  // (10, 34) is the bottom-left corner of kChip.
  EXPECT_FALSE(chip.reported(OpenPicker{{10, 34}}));
  // Without this the detach outcome from the first click would still be found below.
  chip.outcomes.clear();
  ui.click(60, 22, chip.draw());
  EXPECT_TRUE(chip.reported(OpenPicker{{10, 34}}));
  EXPECT_FALSE(chip.reported(DetachVariable{}));
}

TEST(BoundVariableChip, ALongNameIsCutAtThePillOnOneLine) {
  KitFrames ui;
  Chip chip("chip_long");
  // Far wider than the chip, so the text is sure to meet the clip.
  chip.name = std::string(200, 'm');
  ImVec4 clip{};
  float top = 1e9f, bottom = -1e9f;
  ui.frame([&] {
    ImDrawList* dl = ImGui::GetWindowDrawList();
    // Vertices already in the window's list are skipped, so that the chip's own are measured.
    const int first = dl->VtxBuffer.Size;
    chip.draw()();
    // The glyphs of the name: every vertex of the text stays inside the
    // pill's clip and on one line.
    for (int i = first; i < dl->VtxBuffer.Size; ++i) {
      const ImDrawVert& v = dl->VtxBuffer[i];
      // The name is told apart by its colour: the caption is drawn in text_secondary, the icon and
      // the pill in other tokens.
      if (v.col != ui_tokens(ui.memory()).text) continue;
      // `clip.z` collects the rightmost x of the glyphs. It is the measured edge, not the clip the
      // chip used.
      clip.z = std::max(clip.z, v.pos.x);
      top = std::min(top, v.pos.y);
      bottom = std::max(bottom, v.pos.y);
    }
  });
  // The pill ends 2 points before the 18-point detach square; the text 5
  // points inside that.
  EXPECT_LE(clip.z, 170.0f - 20.0f - 2.0f - 5.0f + 0.5f);
  EXPECT_LT(bottom - top, 20.0f);
}

TEST(ApplyVariableButton, ClickedAtTheFieldsRightEnd) {
  KitFrames ui;
  bool clicked = false;
  // Once set, `clicked` stays true and the button is no longer called, so later frames cannot undo
  // the result.
  const auto draw = [&] { clicked = clicked || apply_variable_button(kChip, widget_id("apply")); };
  // Inside the field but left of the square: the field's body must not count as the button.
  ui.click(60, 22, draw);
  EXPECT_FALSE(clicked);
  ui.click(159, 22, draw);
  EXPECT_TRUE(clicked);
  std::vector<A11yNode> keep;
  const A11yNode* n = node(ui.memory(), widget_id("apply"), keep);
  ASSERT_TRUE(n);
  EXPECT_EQ(n->label, "Apply variable");
}

}  // namespace
}  // namespace sketvane::ui
