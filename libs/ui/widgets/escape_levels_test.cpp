#include "ui/widgets/escape_levels.hpp"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <string>
#include <utility>
#include <vector>

#include "ui/toolbar/headless_ui_test_support.hpp"

namespace sketvane::ui {
namespace {

using testing::ToolkitFrames;

// Levels drawn in a window, in the order given, a toolkit popup and a field
// that holds the keyboard while `typing`; what each frame's Escape did.
struct Scene {
  std::vector<std::pair<std::string, WhileTyping>> open;
  std::vector<std::string> closed;
  bool typing = false;
  bool open_popup = false;
  bool popup_shown = false;
  // The press was still there for the rest of the frame.
  bool press_left = false;

  void draw() {
    begin_escape_frame(false);
    ImGui::Begin("host");
    const ImGuiID field = ImGui::GetID("field");
    if (typing) {
      if (ImGui::GetActiveID() != field) ImGui::SetActiveID(field, ImGui::GetCurrentWindow());
      ImGui::KeepAliveID(field);
    } else if (ImGui::GetActiveID() == field) {
      ImGui::ClearActiveID();
    }
    if (open_popup) ImGui::OpenPopup("list");
    open_popup = false;
    popup_shown = ImGui::BeginPopup("list");
    if (popup_shown) {
      ImGui::TextUnformatted("entry");
      ImGui::EndPopup();
    }
    ImGui::End();
    for (auto it = open.begin(); it != open.end();) {
      if (escape_closes(widget_id(it->first), it->second)) {
        closed.push_back(it->first);
        it = open.erase(it);
      } else {
        ++it;
      }
    }
    press_left = ImGui::IsKeyPressed(ImGuiKey_Escape, false);
  }
};

class EscapeLevelsTest : public ::testing::Test {
 protected:
  EscapeLevelsTest() {
    // The toolkit's own keyboard navigation would close popups itself.
    ImGui::GetIO().ConfigFlags &= ~ImGuiConfigFlags_NavEnableKeyboard;
  }
  void frame() { frames.frame([this] { scene.draw(); }); }
  // A frame with the key up, then one with its press.
  void escape() {
    frame();
    scene.closed.clear();
    frames.key(ImGuiKey_Escape, [this] { scene.draw(); });
  }
  ToolkitFrames frames;
  Scene scene;
};

// Opened one after another, they close the other way round, one a press;
// with nothing open the press is left to the canvas.
TEST_F(EscapeLevelsTest, TheLevelOpenedLastClosesFirst) {
  scene.open = {{"menu", WhileTyping::FieldFirst}};
  frame();
  frame();
  // Opened later, drawn earlier: still the inner one.
  scene.open.insert(scene.open.begin(), {"window", WhileTyping::FieldFirst});
  frame();
  escape();
  EXPECT_EQ(scene.closed, std::vector<std::string>{"window"});
  EXPECT_FALSE(scene.press_left);
  escape();
  EXPECT_EQ(scene.closed, std::vector<std::string>{"menu"});
  EXPECT_FALSE(scene.press_left);
  escape();
  EXPECT_TRUE(scene.closed.empty());
  EXPECT_TRUE(scene.press_left) << "with nothing open the press goes on";
}

// Of levels opened in the same frame the one drawn last is inside the
// others.
TEST_F(EscapeLevelsTest, OfLevelsOpenedTogetherTheOneDrawnLastCloses) {
  scene.open = {{"dialog", WhileTyping::FieldFirst}, {"list", WhileTyping::FieldFirst}};
  frame();
  escape();
  EXPECT_EQ(scene.closed, std::vector<std::string>{"list"});
  escape();
  EXPECT_EQ(scene.closed, std::vector<std::string>{"dialog"});
}

// A field being typed in keeps the press unless its level closes with it;
// a level first drawn in the frame of the press, over nothing, takes it.
TEST_F(EscapeLevelsTest, AFieldKeepsThePressUnlessItsLevelClosesWhileTyping) {
  const struct {
    const char* name;
    WhileTyping typing;
    bool closes;
  } cases[] = {{"field first", WhileTyping::FieldFirst, false}, {"closes", WhileTyping::Closes, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    scene = Scene{};
    scene.open = {{"picker", c.typing}};
    scene.typing = true;
    frame();
    frame();
    escape();
    EXPECT_EQ(!scene.closed.empty(), c.closes);
    EXPECT_EQ(scene.press_left, !c.closes) << "the field sees the press it keeps";
    scene.open.clear();
    scene.typing = false;
    frame();
  }
  scene = Scene{};
  frame();
  scene.open = {{"fresh", WhileTyping::FieldFirst}};
  frames.key(ImGuiKey_Escape, [this] { scene.draw(); });
  EXPECT_EQ(scene.closed, std::vector<std::string>{"fresh"});
  EXPECT_FALSE(scene.press_left);
}

// The toolkit's popups are levels too: one opened over a level closes
// first, through the toolkit.
TEST_F(EscapeLevelsTest, AToolkitPopupOverALevelClosesFirst) {
  scene.open = {{"editor", WhileTyping::FieldFirst}};
  frame();
  scene.open_popup = true;
  frame();
  frame();
  ASSERT_TRUE(scene.popup_shown);
  escape();
  EXPECT_FALSE(scene.popup_shown);
  EXPECT_TRUE(scene.closed.empty()) << "the editor stays";
  EXPECT_FALSE(scene.press_left);
  escape();
  EXPECT_EQ(scene.closed, std::vector<std::string>{"editor"});
}

}  // namespace
}  // namespace sketvane::ui
