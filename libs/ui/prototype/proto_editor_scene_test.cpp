// How the interaction editor's trigger and animation sections look, in a
// 280-point column on the panel's background: the trigger while a key is
// being recorded, the controller list opened, the animation of a push with
// a custom spring, and the easing list with one row under the pointer.

#include <gtest/gtest.h>
#include <imgui.h>

#include <functional>

#include "doc/tree/tree.hpp"
#include "ui/a11y/a11y_state.hpp"
#include "ui/editor_app.hpp"
#include "ui/prototype/proto_animation.hpp"
#include "ui/prototype/proto_trigger.hpp"
#include "ui/scene_test_support.hpp"
#include "ui/theme.hpp"
#include "ui/widgets/kit_test_support.hpp"
#include "ui/widgets/menu_item_test_support.hpp"

namespace sketvane::ui {
namespace {

constexpr float kColumn = 280.0f;

// R with one interaction as given, in an editor application of its own.
struct Scene {
  doc::NodeId r = 0;
  std::optional<EditorApp> app;
  explicit Scene(doc::Interaction interaction) {
    doc::Document d("Plan");
    const doc::NodeId b =
        doc::insert_new_node(d, 1, doc::NodeKind::of_type(doc::NodeType::Frame), "B", 200, 0, 100, 100).value();
    r = doc::insert_new_node(d, 1, doc::NodeKind::of_type(doc::NodeType::Rectangle), "R", 0, 0, 10, 10).value();
    interaction.actions = {doc::Action{doc::Action::Navigate{b, false}}};
    d.node_mut(r).value()->rare_mut().interactions = {interaction};
    app.emplace(engine::Engine::from_document(d), HostHooks{});
  }
  // The column with the section drawn by `section`, the frame's snapshot
  // held while it draws.
  std::function<void(int)> draw(float height,
                                const std::function<void(EditorApp&, doc::NodeId, const doc::Interaction&)>& section) {
    return [this, height, section](int) {
      WidgetMemory& memory = widget_memory(ImGui::GetCurrentContext());
      a11y_begin_frame(memory, false);
      testing::begin_scene_area(kColumn, height);
      ImGui::GetWindowDrawList()->AddRectFilled({0, 0}, {kColumn, height}, ui_tokens(memory).bg_panel);
      ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {8.0f, 0.0f});
      const auto snapshot = app->engine.active_tab()->document;
      section(*app, r, snapshot->node(r)->rare().interactions[0]);
      ImGui::PopStyleVar();
      testing::end_scene_area();
    };
  }
};

// The centre of the last frame's widget with the role and label; the
// pointer stays put while there is none.
ImVec2 centre_of(A11yRole role, std::string_view label, ImVec2 otherwise) {
  const std::optional<Rect> r = testing::a11y_rect(widget_memory(ImGui::GetCurrentContext()), role, label);
  return r ? ImVec2{(r->min_x + r->max_x) / 2, (r->min_y + r->max_y) / 2} : otherwise;
}

// A click on the drop-down in frames 1 and 2, then the pointer on the
// menu entry from frame 5 on (none: it stays on the drop-down).
testing::SceneInput open_and_point(std::string_view combo, std::string_view entry) {
  return [combo = std::string(combo), entry = std::string(entry)](ImGuiIO& io, int frame) {
    if (frame >= 1 && frame <= 3) io.MousePos = centre_of(A11yRole::ComboBox, combo, io.MousePos);
    io.MouseDown[0] = frame == 2;
    if (frame >= 5 && !entry.empty()) io.MousePos = centre_of(A11yRole::MenuItem, entry, io.MousePos);
  };
}

void expect_scene(Scene& scene, float height, int frames, const testing::SceneInput& input, std::string_view name,
                  const std::function<void(EditorApp&, doc::NodeId, const doc::Interaction&)>& section,
                  const std::function<void(WidgetMemory&)>& before = {}) {
  auto window = testing::SceneWindow::open(static_cast<int>(kColumn), static_cast<int>(height));
  ASSERT_TRUE(window) << window.error();
  if (before) before(widget_memory((*window)->context()));
  const testing::ScenePicture picture = (*window)->draw(scene.draw(height, section), frames, input);
  const auto problem = testing::compare_with_reference(picture, name);
  EXPECT_FALSE(problem) << *problem;
  EXPECT_FALSE(scene.app->last_error) << "drawing runs no command";
}

void trigger(EditorApp& app, doc::NodeId r, const doc::Interaction& i) { trigger_editor(app, r, 0, i); }
void animation(EditorApp& app, doc::NodeId r, const doc::Interaction& i) { animation_section(app, r, 0, i); }

TEST(ProtoEditorScene, TheTriggerWhileRecording) {
  doc::Interaction i;
  i.trigger = doc::Trigger{doc::Trigger::KeyPress{""}};
  Scene scene(i);
  expect_scene(scene, 96, 3, [](ImGuiIO& io, int) { io.MousePos = {-10, -10}; }, "proto_trigger_recording", trigger,
               [](WidgetMemory& memory) { start_key_capture(memory); });
}

TEST(ProtoEditorScene, TheControllerList) {
  doc::Interaction i;
  i.trigger = doc::Trigger{doc::Trigger::KeyPress{"gamepad b"}};
  Scene scene(i);
  expect_scene(scene, 440, 8, open_and_point("Controller", "Gamepad X"), "proto_controller_list", trigger);
}

TEST(ProtoEditorScene, TheAnimationOfAPushWithACustomSpring) {
  doc::Interaction i;
  i.transition = doc::Transition{doc::Transition::Push{doc::Direction::Top}};
  i.easing = doc::Easing{doc::Easing::CustomSpring{1, 100, 15}};
  Scene scene(i);
  // Frame 20 of the preview's first pass: the marker on the way.
  expect_scene(scene, 300, 20, [](ImGuiIO& io, int) { io.MousePos = {-10, -10}; }, "proto_animation_spring",
               animation);
}

TEST(ProtoEditorScene, TheEasingListWithARowHovered) {
  doc::Interaction i;
  i.transition = doc::Transition{doc::Transition::Dissolve{}};
  i.easing = doc::Easing{doc::Easing::EaseInBack{}};
  Scene scene(i);
  expect_scene(scene, 560, 8, open_and_point("Easing", "Ease out back"), "proto_easing_list_hovered", animation);
}

}  // namespace
}  // namespace sketvane::ui
