#include "ui/present/present_view.hpp"

#include <gtest/gtest.h>
#include <imgui.h>

#include "ui/present/present_actions.hpp"
#include "ui/present/present_test_support.hpp"
#include "ui/scene_test_support.hpp"
#include "ui/widget_memory.hpp"

namespace sketvane::ui {
namespace {

using namespace testing;

constexpr Rect kRect{0, 0, 800, 600};

struct Scene {
  std::unique_ptr<SceneWindow> window;
  std::unique_ptr<PresentPictures> pictures;
  Scene() {
    auto opened = SceneWindow::open(800, 600);
    if (opened) window = std::move(*opened);
  }
  // Draws the player in frames; the pointer presses at `click` in frame 1
  // and lets go in frame 2. The results of every frame, in order.
  std::vector<std::uint8_t> run(PresentState& s, bool pane, int frames, std::optional<std::array<float, 2>> click = {}) {
    std::vector<std::uint8_t> results;
    window->draw(
        [&](int frame) {
          if (!pictures) pictures = std::make_unique<PresentPictures>(std::function<void()>{});
          ImGui::SetNextWindowPos({0, 0});
          ImGui::SetNextWindowSize({800, 600});
          ImGui::Begin("player", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground);
          PresentViewOptions o;
          o.pane = pane;
          if (pane) o.bar_height = 36, o.padding = 12;
          const UiTokens& tokens = ui_tokens(widget_memory(ImGui::GetCurrentContext()));
          results.push_back(present_view(s, *pictures, kRect, 1.0 + frame / 60.0, o, tokens, [](double) {}).action);
          ImGui::End();
        },
        frames,
        [&](ImGuiIO& io, int frame) {
          if (!click) return;
          io.MousePos = {(*click)[0], (*click)[1]};
          io.MouseDown[0] = frame == 1;
        });
    return results;
  }
};

struct Frames : Proto {
  NodeId a = frame("A", 0, 0, 200, 300);
  NodeId b = frame("B", 300, 0, 200, 300);
};

TEST(PresentView, EmptyStates) {
  Scene scene;
  if (!scene.window) GTEST_SKIP() << "no window to draw in";
  PresentState nothing = present_new(7);
  EXPECT_EQ(scene.run(nothing, false, 1), std::vector<std::uint8_t>{kBarClose})
      << "without a document the window closes in the same frame";
  EXPECT_EQ(scene.run(nothing, true, 1), std::vector<std::uint8_t>{kBarNone}) << "the pane shows its hint";

  // The frame shown is deleted: the window closes, the pane's bar still
  // answers.
  Frames p;
  PresentState s = playing(p, p.a);
  PresentState gone = s;
  gone.current_frame = 999;
  EXPECT_EQ(scene.run(gone, false, 1), std::vector<std::uint8_t>{kBarClose});
  const std::vector<std::uint8_t> pane = scene.run(gone, true, 4, std::array<float, 2>{782, 18});
  EXPECT_NE(std::ranges::find(pane, kBarClose), pane.end()) << "Close preview at the pane's right edge";
}

TEST(PresentView, RestartActsInTheFrameItIsClicked) {
  Scene scene;
  if (!scene.window) GTEST_SKIP() << "no window to draw in";
  Frames p;
  PresentState s = playing(p, p.a);
  navigate_to_frame(s, p.b, 0, 0, 0, {}, 0, true, false);
  ASSERT_EQ(s.current_frame, p.b);
  // The pane's buttons are 24 points wide, 2 apart, from 6 points inside
  // the right edge: Close preview, Present, Restart.
  const std::vector<std::uint8_t> results = scene.run(s, true, 4, std::array<float, 2>{730, 18});
  EXPECT_NE(std::ranges::find(results, kBarRestart), results.end());
  EXPECT_EQ(s.current_frame, p.a) << "restarted at the start frame";
  EXPECT_TRUE(s.history.empty());
  PresentState t = playing(p, p.a);
  const std::vector<std::uint8_t> present = scene.run(t, true, 4, std::array<float, 2>{756, 18});
  EXPECT_NE(std::ranges::find(present, kBarPresent), present.end()) << "the pane's Present";
}

TEST(PresentView, TheStageLayoutIsRecordedForWhatDrawsOverIt) {
  Scene scene;
  if (!scene.window) GTEST_SKIP() << "no window to draw in";
  Frames p;
  PresentState s = playing(p, p.a);
  (void)scene.run(s, false, 2);
  ASSERT_TRUE(s.shown_layout);
  EXPECT_EQ(s.shown_layout->frame, p.a);
  EXPECT_EQ(s.shown_layout->zoom, 1.0) << "a small frame is not enlarged";
  EXPECT_EQ(s.shown_layout->rect, (Rect{300, 170, 500, 470})) << "centred on the stage below the 40-point bar";
}

// Two overlays fading out at once over the frame: the one that began
// closing first lies on top of the other while both fade.
TEST(PresentView, OfTwoClosingOverlaysTheFirstToCloseStaysOnTop) {
  Scene scene;
  if (!scene.window) GTEST_SKIP() << "no window to draw in";
  Frames p;
  const NodeId red = p.frame("Red", 0, 400, 100, 100);
  const NodeId blue = p.frame("Blue", 200, 400, 100, 100);
  p.node(red).fills = {doc::solid_paint(doc::Color{1, 0, 0, 1})};
  p.node(blue).fills = {doc::solid_paint(doc::Color{0, 0, 1, 1})};
  PresentState s = playing(p, p.a);
  const auto closing = [](NodeId frame, double started, double duration) {
    OverlayEntry o;
    o.frame = frame;
    o.easing = doc::Easing{doc::Easing::Linear{}};
    o.transition_kind = transition_kind_of(dissolve());
    o.duration = duration;
    return ClosingOverlay{started, o};
  };
  // Blue began closing first, slowly: at 5 s it has faded by a twentieth,
  // red by nearly a third.
  constexpr double kNow = 5;
  s.closing_overlays = {closing(blue, 4.5, 10), closing(red, 4.7, 1)};
  PresentPictures pictures{std::function<void()>{}};
  const auto draw = [&] {
    return scene.window->draw(
        [&](int) {
          ImGui::SetNextWindowPos({0, 0});
          ImGui::SetNextWindowSize({800, 600});
          ImGui::Begin("player", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground);
          const UiTokens& tokens = ui_tokens(widget_memory(ImGui::GetCurrentContext()));
          (void)present_view(s, pictures, kRect, kNow, PresentViewOptions{}, tokens, [](double) {});
          ImGui::End();
        },
        1);
  };
  // The pictures are rendered off the UI thread; time stands still until
  // all three have arrived.
  testing::ScenePicture picture = draw();
  for (int i = 0; i < 100000 && !(s.pictures.contains(p.a) && s.pictures.contains(red) && s.pictures.contains(blue));
       ++i) {
    picture = draw();
  }
  picture = draw();
  ASSERT_EQ(s.closing_overlays.size(), 2u) << "both still fading";
  ASSERT_TRUE(s.shown_layout);
  const Rect& frame = s.shown_layout->rect;
  const auto x = static_cast<int>((frame.min_x + frame.max_x) / 2), y = static_cast<int>((frame.min_y + frame.max_y) / 2);
  const std::uint8_t* rgb = &picture.rgb[(static_cast<std::size_t>(y) * picture.width + x) * 3];
  // Blue nearly whole over red: blue shows; the other order would show
  // mostly red.
  EXPECT_GT(rgb[2], 2 * rgb[0]) << "rgb " << int(rgb[0]) << " " << int(rgb[1]) << " " << int(rgb[2]);
}

}  // namespace
}  // namespace sketvane::ui
