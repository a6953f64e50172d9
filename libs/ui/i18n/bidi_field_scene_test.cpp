// The bidirectional field on a real toolkit context: the arrow keys move
// the caret in drawing order and never reach the toolkit's own text edit.

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "ui/i18n/bidi_text.hpp"
#include "ui/scene_test_support.hpp"

namespace sketvane::ui {
namespace {

// "אבגד": four Hebrew letters, drawn right to left.
constexpr const char* kHebrew = "\xD7\x90\xD7\x91\xD7\x92\xD7\x93";

constexpr int kLeftKey = 20;
constexpr int kRightKey = 21;

struct FieldRun {
  std::vector<int> cursor;  // after each frame, -1 while unfocused
  std::string text;
  std::optional<double> repaint;  // asked for by the last frame
};

FieldRun run_field(std::string start, const std::function<void(ImGuiIO&, int)>& keys, int frames) {
  FieldRun out;
  out.text = std::move(start);
  auto window = testing::SceneWindow::open(260, 60);
  EXPECT_TRUE(window) << window.error();
  if (!window) return out;
  (*window)->draw(
      [&](int) {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(260, 60));
        ImGui::Begin("field_scene", nullptr, ImGuiWindowFlags_NoDecoration);
        ImGui::SetCursorScreenPos(ImVec2(10, 10));
        (void)bidi_field("##name", out.text, {.size = 13}, 200);
        const ImGuiInputTextState* st = ImGui::GetInputTextState(ImGui::GetID("##name"));
        out.cursor.push_back(st ? st->Stb.cursor : -1);
        out.repaint = take_bidi_repaint(widget_memory(ImGui::GetCurrentContext()));
        ImGui::End();
      },
      frames,
      [&](ImGuiIO& io, int frame) {
        io.KeyMap[ImGuiKey_LeftArrow] = kLeftKey;
        io.KeyMap[ImGuiKey_RightArrow] = kRightKey;
        io.MousePos = ImVec2(16, 20);  // near the left end of the text
        io.MouseDown[0] = frame == 1;
        keys(io, frame);
      });
  return out;
}

TEST(BidiFieldScene, ArrowsStepInDrawingOrder) {
  const FieldRun run = run_field(kHebrew,
                            [](ImGuiIO& io, int frame) {
                              io.KeysDown[kLeftKey] = frame == 4;
                              io.KeysDown[kRightKey] = frame == 6;
                            },
                            8);
  ASSERT_EQ(run.cursor.size(), 8u);
  // The click at the left end puts the caret after the last letter.
  EXPECT_EQ(run.cursor[2], 4);
  // Nothing lies further left: the toolkit alone would have gone to 3.
  EXPECT_EQ(run.cursor[4], 4);
  // One step right on screen is one back in reading order.
  EXPECT_EQ(run.cursor[6], 3);
  EXPECT_EQ(run.text, kHebrew);
  EXPECT_EQ(run.repaint, kCaretRepaintSeconds);  // the focused caret blinks
}

TEST(BidiFieldScene, LatinTextKeepsTheToolkitArrows) {
  const FieldRun run = run_field("abcd",
                            [](ImGuiIO& io, int frame) { io.KeysDown[kRightKey] = frame == 4; },
                            6);
  ASSERT_EQ(run.cursor.size(), 6u);
  EXPECT_EQ(run.cursor[2], 0);  // the toolkit's own click: before "a"
  EXPECT_EQ(run.cursor[5], 1);  // moved by the toolkit edit itself
}

}  // namespace
}  // namespace sketvane::ui
