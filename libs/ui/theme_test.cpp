// The theme's visuals and style: what the tokens drive, what keeps the
// toolkit's defaults, and what reduced motion changes.

#include "ui/theme.hpp"

#include <gtest/gtest.h>
#include <imgui.h>

#include <cmath>
#include <optional>
#include <vector>

#include "ui/ui_motion.hpp"
#include "ui/widgets/kit_test_support.hpp"

namespace sketvane::ui {
namespace {

// The expected values are read from the token set under test, so recolouring a token does not
// break the test; only a role wired to another token does.
TEST(VisualsFromTokens, TheTableOfRolesInBothThemes) {
  for (const UiTokens* t : {&light_tokens(), &dark_tokens()}) {
    const UiVisuals v = visuals_from_tokens(*t);
    SCOPED_TRACE(t->is_dark() ? "dark" : "light");
    EXPECT_EQ(v.dark, t->is_dark());
    EXPECT_EQ(v.text_override, t->text_color());
    EXPECT_EQ(v.window_fill, t->panel_fill());
    EXPECT_EQ(v.panel_fill, t->panel_fill());
    EXPECT_EQ(v.window_stroke, (UiStroke{1, t->border_color()}));
    EXPECT_EQ(v.window_radius, 13);
    EXPECT_EQ(v.menu_radius, 13);
    EXPECT_EQ(v.faint_bg, t->hover_fill());
    EXPECT_EQ(v.extreme_bg, t->field_fill());
    EXPECT_EQ(v.hyperlink, t->link_color());
    // #0D99FF × 0.3, alpha included, premultiplied: 4, 46, 77, 77.
    EXPECT_EQ(v.selection_fill, rgba(4, 46, 77, 77));
    // The accent is one literal for both passes, so the two themes have to share it. The fill
    // above comes from its channels: 13 × 0.3 = 3.9 gives 4, 153 × 0.3 = 45.9 gives 46, and 255 ×
    // 0.3 = 76.5 gives 77.
    EXPECT_EQ(v.selection_stroke, (UiStroke{1, hex(0x0D99FF)}));
    EXPECT_EQ(v.text_cursor, (UiStroke{1, hex(0x0D99FF)}));
    EXPECT_EQ(v.window_shadow, (UiShadow{0, 8, 24, 0, t->shadow_color()}));
    EXPECT_EQ(v.popup_shadow, (UiShadow{0, 4, 16, 0, t->shadow_color()}));
    const UiStroke fg{1, t->text_color()};
    EXPECT_EQ(v.noninteractive.fill, t->panel_fill());
    EXPECT_EQ(v.noninteractive.border, (UiStroke{1, t->border_color()}));
    // The members are fill, weak fill, border, foreground and radius. A resting widget has no weak
    // fill and a border of width 0; the hovered and pressed states repeat their fill as the weak
    // fill and gain a border of width 1.
    EXPECT_EQ(v.inactive, (UiWidgetVisuals{t->field_fill(), 0, {0, 0}, fg, 5}));
    EXPECT_EQ(v.hovered, (UiWidgetVisuals{t->hover_fill(), t->hover_fill(), {1, t->hover_border()}, fg, 5}));
    EXPECT_EQ(v.active, (UiWidgetVisuals{t->pressed_fill(), t->pressed_fill(), {1, t->accent_color()}, fg, 5}));
    // What the tokens do not drive keeps the defaults of the same lightness.
    const UiVisuals base = default_visuals(t->is_dark());
    EXPECT_EQ(v.open, base.open);
    EXPECT_EQ(v.warn, base.warn);
    EXPECT_EQ(v.error, base.error);
    // Only the weak fill is compared here, because the fill and border of this state come from the
    // tokens, while `open` is taken over whole.
    EXPECT_EQ(v.noninteractive.weak_fill, base.noninteractive.weak_fill);
  }
  // If both default sets were alike, the comparisons with `base` could not tell whether the right
  // lightness had been picked.
  EXPECT_NE(default_visuals(true).window_fill, default_visuals(false).window_fill) << "the two default sets differ";
  EXPECT_EQ(light_tokens().shadow_color(), rgba(0, 0, 0, 0x28));
  EXPECT_EQ(dark_tokens().shadow_color(), rgba(0, 0, 0, 0x5A));
  EXPECT_EQ(light_tokens().link_color(), hex(0x006BD1));
  EXPECT_EQ(dark_tokens().link_color(), hex(0x7CC4F8));
}

// Both calls write to the same style and the same memory, so the second one has to replace what
// the first left there.
TEST(ApplyTheme, OneCallSwitchesColoursWhileAccentAndSizesStay) {
  testing::KitFrames kit;
  ImGuiStyle style;
  apply_theme(kit.memory(), style, light_tokens(), false);
  // A copy by value, since the next call overwrites `style`.
  const ImGuiStyle light = style;
  const UiStyle light_ui = ui_style(kit.memory());
  apply_theme(kit.memory(), style, dark_tokens(), false);
  EXPECT_EQ(ui_tokens(kit.memory()), dark_tokens()) << "the panels see this frame's tokens";
  for (const ImGuiCol col : {ImGuiCol_Text, ImGuiCol_WindowBg, ImGuiCol_Border, ImGuiCol_FrameBg}) {
    const ImVec4 a = light.Colors[col], b = style.Colors[col];
    // One differing channel is enough, and alpha is left out: a colour that changed only in
    // opacity would not count as switched.
    EXPECT_TRUE(a.x != b.x || a.y != b.y || a.z != b.z) << col;
  }
  const ImVec4 sel_a = light.Colors[ImGuiCol_TextSelectedBg], sel_b = style.Colors[ImGuiCol_TextSelectedBg];
  EXPECT_TRUE(sel_a.x == sel_b.x && sel_a.w == sel_b.w) << "the accent stays";
  // The comparison covers every member of the style, motion times included, which is why both
  // calls pass the same reduced-motion flag.
  EXPECT_EQ(ui_style(kit.memory()), light_ui) << "sizes and spacing stay";
  EXPECT_EQ(style.FrameRounding, 5);
  EXPECT_EQ(style.WindowRounding, 13);
}

// The full-motion style is taken straight from `ui_style_for`, the reduced one from the memory
// after `apply_theme`, so the stored copy is checked as well.
TEST(ApplyTheme, TextStylesSpacingAndReducedMotion) {
  const UiStyle full = ui_style_for(false);
  EXPECT_EQ(full.text_style(UiTextRole::Small), (UiTextStyle{10, "proportional"}));
  EXPECT_EQ(full.text_style(UiTextRole::Body), (UiTextStyle{11, "proportional"}));
  EXPECT_EQ(full.text_style(UiTextRole::Button), (UiTextStyle{11, "proportional"}));
  EXPECT_EQ(full.text_style(UiTextRole::Monospace), (UiTextStyle{11, "monospace"}));
  EXPECT_EQ(full.text_style(UiTextRole::Heading), (UiTextStyle{13, "semibold"}));
  EXPECT_EQ(full.item_spacing, (std::array<float, 2>{8, 6}));
  EXPECT_EQ(full.button_padding, (std::array<float, 2>{8, 4}));
  EXPECT_EQ(full.interact_size, (std::array<float, 2>{24, 24}));
  EXPECT_EQ(full.window_margin, 12);
  EXPECT_EQ(full.menu_margin, 8);
  EXPECT_FLOAT_EQ(full.tooltip_delay, 0.4f);
  EXPECT_FLOAT_EQ(full.animation_time, 0.2f);
  EXPECT_FLOAT_EQ(full.scroll_min, 0.1f);
  EXPECT_FLOAT_EQ(full.scroll_max, 0.3f);
  EXPECT_EQ(full.scroll_points_per_second, 1000);

  testing::KitFrames kit;
  ImGuiStyle style;
  apply_theme(kit.memory(), style, light_tokens(), true);
  const UiStyle reduced = ui_style(kit.memory());
  // With both limits at 0 and unlimited speed, any distance takes no time: 500 points at infinite
  // speed last 0 seconds, which already lies in the range from 0 to 0.
  EXPECT_EQ(reduced.animation_time, 0);
  EXPECT_EQ(reduced.scroll_min, 0);
  EXPECT_EQ(reduced.scroll_max, 0);
  EXPECT_TRUE(std::isinf(reduced.scroll_points_per_second)) << "scrolling jumps";
  EXPECT_EQ(reduced.text_styles, full.text_styles);
}

TEST(ApplyTheme, TheSpacingIsTheToolkitsInBothThemes) {
  testing::KitFrames kit;
  for (const UiTokens* t : {&light_tokens(), &dark_tokens()}) {
    ImGuiStyle style;
    // The last argument is the reduced-motion flag, so the light pass runs with full motion and
    // the dark pass with reduced motion; the spacing has to hold in both. A fresh style in each
    // pass keeps the first pass from satisfying the second.
    apply_theme(kit.memory(), style, *t, t->is_dark());
    EXPECT_EQ(style.ItemSpacing.x, 8);
    EXPECT_EQ(style.ItemSpacing.y, 6);
    EXPECT_EQ(style.FramePadding.x, 8);
    EXPECT_EQ(style.FramePadding.y, 4);
    EXPECT_EQ(style.WindowPadding.x, 12);
    EXPECT_EQ(style.WindowPadding.y, 12);
  }
}

// A tooltip shows once it has been asked for in every frame for 0.4
// seconds; the wait left is noted so that the frame that shows it is drawn.
TEST(TooltipDue, ShowsAfterTheDelayOfAnUnbrokenRest) {
  testing::KitFrames kit;
  ImGuiStyle style;
  apply_theme(kit.memory(), style, light_tokens(), false);
  // The third frame of a rest falls at 0.30 s and the fourth at 0.45 s, both well away from the
  // 0.4 s limit, so float rounding cannot move the frame in which the tooltip appears.
  kit.io().DeltaTime = 0.15f;
  struct Step {
    const char* asked;  // null: not asked in this frame
    bool shown;
  };
  // 0.15 s a frame: shown in the fourth frame of a rest (0.45 s after the first).
  const Step steps[] = {{"Copy", false},
                        {"Copy", false},
                        {"Copy", false},
                        {"Copy", true},
                        // another item starts again
                        {"Paste", false},
                        {"Paste", false},
                        // a frame without it starts again too
                        {nullptr, false},
                        {"Paste", false},
                        {"Paste", false},
                        {"Paste", false},
                        {"Paste", true}};
  int i = 0;
  for (const Step& step : steps) {
    // Reset for each step, so a frame that does not ask counts as not shown.
    bool shown = false;
    kit.frame([&] {
      if (step.asked) shown = tooltip_due(kit.memory(), step.asked);
    });
    EXPECT_EQ(shown, step.shown) << "step " << i;
    const std::optional<double> wait = take_tooltip_wait(kit.memory());
    EXPECT_EQ(wait.has_value(), step.asked && !step.shown) << "step " << i;
    // Steps 0 and 4 are the first frame of "Copy" and the change to "Paste". The second shows that
    // time spent on one item is not credited to the next.
    if (wait && (i == 0 || i == 4)) { EXPECT_NEAR(*wait, 0.4, 1e-6) << "the whole delay at the start of a rest"; }
    // Taking the wait also clears it; otherwise it would still be there in the step that asks for
    // nothing and expects none.
    EXPECT_FALSE(take_tooltip_wait(kit.memory())) << "taken once";
    ++i;
  }
}

// A scroll request in a list: eased over the style's time with full motion,
// at once with reduced motion; the wheel ends an animation under way.
TEST(ScrollWindowTo, AnimatesWithFullMotionAndJumpsWithReducedMotion) {
  for (const bool reduce : {false, true}) {
    SCOPED_TRACE(reduce ? "reduced" : "full");
    // New frames and memory for each pass, so no scroll position or animation carries over from
    // the full-motion pass to the reduced one.
    testing::KitFrames kit;
    ImGuiStyle style;
    apply_theme(kit.memory(), style, light_tokens(), reduce);
    std::vector<float> offsets;
    bool requested = false, moving = false;
    // The offset is noted before `follow_scroll` runs, so each entry is the place the frame
    // started from. The 2000 points of content in a view 100 high leave room for both 500 and 800.
    const auto list = [&] {
      ImGui::BeginChild("list", ImVec2(200, 100));
      offsets.push_back(ImGui::GetScrollY());
      // Asked for once only; the later frames have to carry the request on through `follow_scroll`
      // alone.
      if (!requested) scroll_window_to(kit.memory(), 500);
      requested = true;
      moving = follow_scroll(kit.memory());
      ImGui::Dummy(ImVec2(180, 2000));
      ImGui::EndChild();
    };
    kit.frames(3, list);
    if (reduce) {
      EXPECT_FALSE(moving);
      EXPECT_EQ(offsets.back(), 500) << "the next frame shows the place";
      continue;
    }
    EXPECT_TRUE(moving);
    EXPECT_GT(offsets.back(), 0);
    EXPECT_LT(offsets.back(), 500);
    // 500 points at 1000 a second: 0.3 seconds at most.
    int frames = 0;
    // The limit of 60 frames ends the loop even if the animation never reports that it is done.
    while (moving && frames < 60) {
      kit.frame(list);
      ++frames;
    }
    EXPECT_FALSE(moving);
    EXPECT_LE(frames, 20);
    // One frame more, because a move made during a frame shows up in `offsets` only at the start
    // of the next.
    kit.frame(list);
    EXPECT_EQ(offsets.back(), 500);
    // Equal neighbours are allowed, as the list stands still before the animation starts and after
    // it ends.
    for (std::size_t k = 1; k < offsets.size(); ++k) EXPECT_GE(offsets[k], offsets[k - 1]) << "one way";

    // Scrolled by hand while it moves: the hand wins.
    requested = false;
    // `requested` is true again before `list` next runs, so `list` does not repeat its request for
    // 500 and only follows this one to 0.
    kit.frame([&] {
      ImGui::BeginChild("list", ImVec2(200, 100));
      scroll_window_to(kit.memory(), 0);
      requested = true;
      ImGui::Dummy(ImVec2(180, 2000));
      ImGui::EndChild();
    });
    kit.frame(list);
    // `SetScrollY` plays the part of the hand: it moves the list without going through
    // `scroll_window_to` or `follow_scroll`.
    kit.frame([&] {
      ImGui::BeginChild("list", ImVec2(200, 100));
      ImGui::SetScrollY(800);
      ImGui::Dummy(ImVec2(180, 2000));
      ImGui::EndChild();
    });
    kit.frame(list);
    EXPECT_FALSE(moving);
    // A further frame shows that 800 holds, and that the list is not pulled on towards 0.
    kit.frame(list);
    EXPECT_EQ(offsets.back(), 800);
  }
}

}  // namespace
}  // namespace sketvane::ui
