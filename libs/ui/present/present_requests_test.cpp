/*
 * Tests the small presentation helpers, the defaults of a new player state, and the toast and
 * toolbar drawing. The drawing tests run real toolkit frames without a window and measure what the
 * layout did: cursor positions, item sizes and calls to the description hook. Values are collected
 * inside the frame callback and checked after it.
 */
#include "ui/present/present_requests.hpp"

#include <gtest/gtest.h>
#include <imgui.h>

#include "ui/present/present_state.hpp"
#include "ui/toolbar/headless_ui_test_support.hpp"
#include "ui/translate.hpp"

namespace sketvane::ui {
namespace {

// Wrong case, an empty text and a trailing space are refused rather than mapped to a default.
TEST(PresentRequests, ScaleNamesAreExact) {
  const std::pair<std::string_view, std::optional<std::uint8_t>> cases[] = {
      {"fit", 0},          {"fitWidth", 1},  {"fill", 2},      {"actual", 3},       {"Fit", std::nullopt},
      {"fitwidth", std::nullopt}, {"Actual", std::nullopt}, {"", std::nullopt}, {"fit ", std::nullopt},
  };
  for (const auto& [name, want] : cases) EXPECT_EQ(present_scale_from_name(name), want) << name;
}

// present_new sets just the two frame ids; the rest checked here are the members' own defaults, so
// a changed default shows up in this test.
TEST(PresentRequests, NewStatePlaysTheFrameFromAFreshStart) {
  const PresentState s = present_new(42);
  EXPECT_EQ(s.current_frame, 42u);
  EXPECT_EQ(s.start_frame, 42u);
  EXPECT_TRUE(s.history.empty() && s.overlays.empty() && s.hotspots.empty() && s.timers.empty());
  EXPECT_TRUE(s.scroll_offsets.empty() && !s.shown_document);
  EXPECT_EQ(s.inspected, std::nullopt);
  EXPECT_FALSE(s.fling);
  EXPECT_EQ(s.zoom, 1.0);
  // The entry time stays at -1 until present_set_document receives the first document.
  EXPECT_EQ(s.entered_at, -1.0);
  EXPECT_TRUE(s.device_frame && s.hotspot_hints);
  EXPECT_FALSE(s.show_comments || s.inspect || s.uses_gamepad);
}

TEST(PresentRequests, ToastWrapsWithinItsLimits) {
  // 184 and 544 land exactly on the limits, as 184 - 64 = 120 and 544 - 64 = 480. NaN takes the
  // lower limit and infinity the upper one.
  const std::pair<float, float> cases[] = {
      {400, 336}, {150, 120}, {2000, 480}, {184, 120}, {544, 480}, {0, 120}, {-50, 120},
      {std::numeric_limits<float>::quiet_NaN(), 120}, {std::numeric_limits<float>::infinity(), 480},
  };
  for (const auto& [screen, want] : cases) EXPECT_EQ(toast_wrap_width(screen), want) << screen;
}

TEST(PresentRequests, ToastTextTakesTheWrappedSize) {
  testing::ToolkitFrames frames;
  ImVec2 one_line, wrapped;
  const std::string text = "Copied as SVG, and a much longer note that will not fit on one line at all";
  frames.frame([&] {
    ImGui::Begin("toast");
    const ImVec2 a = ImGui::GetCursorScreenPos();
    toast_text("Saved", {0, 0, 2000, 100});
    const ImVec2 b = ImGui::GetCursorScreenPos();
    toast_text(text, {0, 0, 184, 100});
    const ImVec2 c = ImGui::GetCursorScreenPos();
    // The heights come from how far the cursor moved, so both include the spacing after an item.
    one_line = ImVec2(0, b.y - a.y);
    // The item size is that of the last item, so it has to be read right after the second toast,
    // before anything else is laid out.
    wrapped = ImVec2(ImGui::GetItemRectSize().x, c.y - b.y);
    ImGui::End();
  });
  EXPECT_GT(wrapped.y, 2 * one_line.y);
  EXPECT_LE(wrapped.x, 120.0f);
}

TEST(PresentRequests, ToolbarPanelDrawsTheToolbarAndDescribesIt) {
  testing::ToolkitFrames frames;
  int right_tab = 0, left_tab = 0;
  bool collapsed = false;
  std::optional<std::string> palette, flyout;
  std::vector<std::pair<std::string, Rect>> seen;
  ToolbarInputs in;
  in.canvas_rect = {0, 0, 800, 600};
  ToolbarHooks hooks;
  hooks.run_command = [](std::string_view, const base::json::Value&) {};
  ToolbarFocus focus;
  // The label arrives as a view, so it is copied into a string that outlives the frame.
  const auto describe = [&](const Rect& r, std::string_view label) { seen.emplace_back(std::string(label), r); };
  frames.frame([&] {
    focus = toolbar_panel_contents(in, {right_tab, left_tab, collapsed, palette, flyout}, light_tokens(), hooks,
                                   describe);
  });
  ASSERT_TRUE(focus.toolbar_rect.has_value());  // the toolbar itself was drawn
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].first, "Tools");
  EXPECT_EQ(seen[0].second, *focus.toolbar_rect);

  // Despite its name, this call switches the language that tr uses, so the label is expected in
  // German in the next frame.
  parse_language_pref("de", std::nullopt);
  seen.clear();
  frames.frame([&] {
    (void)toolbar_panel_contents(in, {right_tab, left_tab, collapsed, palette, flyout}, light_tokens(), hooks,
                                 describe);
  });
  // English is restored before the checks, because a failing ASSERT leaves the test at once and
  // would leave later tests in German.
  parse_language_pref("en", std::nullopt);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].first, "Werkzeuge");

  // Before the canvas is laid out there is no bar, and nothing to describe.
  in.canvas_rect = {0, 0, 0, 0};
  seen.clear();
  frames.frame([&] {
    focus = toolbar_panel_contents(in, {right_tab, left_tab, collapsed, palette, flyout}, light_tokens(), hooks,
                                   describe);
  });
  EXPECT_FALSE(focus.toolbar_rect);
  EXPECT_TRUE(seen.empty());
}

}  // namespace
}  // namespace sketvane::ui
