// The comments panel, an open thread with a mention and reactions, pins
// with a cluster badge and the composer of a new comment, drawn in a real
// window with the editor's fonts and compared with their reference
// pictures, light, dark and in German. The clock is fixed, so times read
// the same on every run.

#include <backends/imgui_impl_opengl3.h>
#include <gtest/gtest.h>
#include <imgui.h>

#include <string>

#include "text/font_database.hpp"
#include "ui/a11y/a11y_state.hpp"
#include "ui/comments/comment_pins.hpp"
#include "ui/comments/comment_thread.hpp"
#include "ui/comments/comments_panel.hpp"
#include "ui/i18n/relative_time.hpp"
#include "ui/emoji_atlas.hpp"
#include "ui/font_discovery.hpp"
#include "ui/runner_test_support.hpp"
#include "ui/scene_test_support.hpp"
#include "ui/translate.hpp"
#include "ui/widgets/menu_item_test_support.hpp"

namespace sketvane::ui {
namespace {

using testing::AppFixture;
using testing::Object;
using testing::Value;

struct CommentsScene : AppFixture {
  std::uint64_t add(double x, double y, const char* text, const char* author) {
    auto r = app->run_command("comment.add", Value(Object{{"x", Value::f64_or_null(x)},
                                                          {"y", Value::f64_or_null(y)},
                                                          {"text", Value(text)},
                                                          {"author", Value(author)}}));
    EXPECT_TRUE(r) << app->last_error.value_or("");
    return r ? r->find("id")->as_u64() : 0;
  }
  void run(const char* id, Object args) { EXPECT_TRUE(app->run_command(id, Value(std::move(args)))) << id; }

  // Three threads: one unread with a reply, one resolved, one of the user's
  // with a mention and two reactions; two more close together for a cluster.
  std::uint64_t mine = 0;
  void fill() {
    const std::uint64_t unread = add(40, 60, "Can we make the header a little taller?", "Ada Byron");
    run("comment.reply", Object{{"id", Value(unread)}, {"text", Value("Yes, 8 more points")}, {"author", Value("Grace Hopper")}});
    run("comment.markRead", Object{{"id", Value(unread)}, {"read", Value(false)}});
    const std::uint64_t resolved = add(300, 60, "Fixed the spacing", "Grace Hopper");
    run("comment.resolve", Object{{"id", Value(resolved)}, {"resolved", Value(true)}});
    mine = add(150, 220, "@Ada Byron the new icons are in \U0001F44D", "You");
    run("comment.react", Object{{"id", Value(mine)}, {"emoji", Value("\u2764")}});
    run("comment.react", Object{{"id", Value(mine)}, {"emoji", Value("\u2705")}, {"author", Value("Ada Byron")}});
    add(500, 300, "One", "Ada Byron");
    add(510, 305, "Two", "Grace Hopper");
    std::int64_t newest = 0;
    for (const doc::Comment& c : app->engine.active_tab()->document->comments) {
      newest = std::max<std::int64_t>(newest, static_cast<std::int64_t>(c.message.created));
    }
    set_relative_time_clock(newest + 300);
  }
  // Every thread listed, the Comment tool, and the page at zoom 1 on a
  // canvas of 640 × 520 from the window's corner.
  CommentsPanel& every_thread_on_a_640_canvas() {
    CommentsPanel& c = app->ui.comments;
    c.filter = CommentFilter::All;
    app->engine.tool = engine::Tool::Comment;
    app->canvas.canvas_rect = Rect{0, 0, 640, 520};
    engine::ViewState& view = app->engine.active_tab()->view;
    view.view_width = 640;
    view.view_height = 520;
    view.center_x = 320;
    view.center_y = 260;
    view.zoom = 1;
    return c;
  }
  void TearDown() override {
    set_relative_time_clock(std::nullopt);
    parse_language_pref("en", std::nullopt);
    AppFixture::TearDown();
  }
};

TEST_F(CommentsScene, PanelThreadPinsAndComposer) {
  fill();
  const struct {
    bool dark;
    const char* language;
    const char* name;
  } looks[] = {{false, "en", "comments_light"}, {true, "en", "comments_dark"}, {false, "de", "comments_german"}};
  for (const auto& look : looks) {
    parse_language_pref(look.language, std::nullopt);
    auto window = testing::SceneWindow::open(900, 520, look.dark);
    ASSERT_TRUE(window) << window.error();
    CommentsPanel& c = every_thread_on_a_640_canvas();
    const auto picture = (*window)->draw(
        [&](int frame) {
          // The canvas's pins and the open thread beside its pin.
          if (frame == 0) open_thread(c, mine);
          comment_pin_overlay(*app, ImGui::GetBackgroundDrawList(), std::nullopt);
          comment_composer(*app);
          // The panel at the right.
          ImGui::SetNextWindowPos({640, 0});
          ImGui::SetNextWindowSize({260, 520});
          ImGui::Begin("panel", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
          comments_panel(*app);
          ImGui::End();
        },
        4);
    EXPECT_FALSE(testing::compare_with_reference(picture, look.name).has_value()) << look.name;
    // The composer of a new comment near the right edge opens to its left.
    start_comment_draft(c, 560, 120);
    const auto composer = (*window)->draw(
        [&](int) {
          comment_pin_overlay(*app, ImGui::GetBackgroundDrawList(), std::nullopt);
          comment_composer(*app);
        },
        3);
    EXPECT_FALSE(testing::compare_with_reference(composer, std::string(look.name) + "_composer").has_value())
        << look.name;
    close_thread(c);
  }
}

// The pins of a presented frame: a click on one opens its thread, whose
// window then stands beside it; a click on it again closes it; a thread
// outside the visible rectangle is not shown and closes when opened.
TEST_F(CommentsScene, PresentedFramePinsOpenTheirThreads) {
  auto made = app->run_command("node.create", Value(Object{{"type", Value("frame")},
                                                           {"x", Value(100)}, {"y", Value(100)},
                                                           {"width", Value(400)}, {"height", Value(300)}}));
  ASSERT_TRUE(made);
  const doc::NodeId frame = made->find("id")->as_u64();
  const std::uint64_t inside = add(150, 200, "In the frame", "Ada Byron");
  const std::uint64_t far = add(450, 380, "Far corner", "Ada Byron");
  auto window = testing::SceneWindow::open(600, 500, false);
  ASSERT_TRUE(window) << window.error();
  CommentsPanel& c = app->ui.comments;
  // The frame at (20, 20) on screen at scale 1; only its top half shows.
  const PresentPinView view{.origin = {20, 20},
                            .scale = 1,
                            .visible = Rect{0, 0, 600, 200},
                            .page_origin = std::nullopt,
                            .screen = Rect{0, 0, 600, 500}};
  // The pin of "inside" stands at (20 + 50, 20 + 100): its square above.
  const auto click_at = [&](float x, float y) {
    return [x, y](ImGuiIO& io, int frame) {
      io.MousePos = {x, y};
      io.MouseDown[0] = frame == 1;
    };
  };
  const auto present = [&](int) {
    ImGui::SetNextWindowPos({0, 0});
    ImGui::SetNextWindowSize({600, 500});
    ImGui::Begin("player", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings |
                                        ImGuiWindowFlags_NoBackground);
    present_comment_pins(*app, frame, view);
    ImGui::End();
  };
  (void)(*window)->draw(present, 4, click_at(84, 106));
  EXPECT_EQ(c.open_thread, inside);
  (void)(*window)->draw(present, 4, click_at(84, 106));
  EXPECT_FALSE(c.open_thread) << "a second click closes it";
  open_thread(c, far);
  (void)(*window)->draw(present, 2);
  EXPECT_FALSE(c.open_thread) << "its pin is outside the visible rectangle";
}

// The reaction picker open over the user's message, its emoji in colour
// from the system's colour emoji font, and a highlighted pin under the
// pointer.
TEST_F(CommentsScene, OpenEmojiPickerAndAHighlightedPin) {
  text::FontDatabase::load();
  if (!picker_emoji_pictures()) GTEST_SKIP() << "no colour emoji font is installed (fc-list: Noto Color Emoji)";
  fill();
  auto window = testing::SceneWindow::open(760, 520, false);
  ASSERT_TRUE(window) << window.error();
  CommentsPanel& c = every_thread_on_a_640_canvas();
  open_thread(c, mine);
  // The "Add reaction" button of the last frame, found by its name.
  std::optional<Rect> react, message;
  // The unread thread's pin stands at (40, 60) on the page, its square
  // above and right of it.
  const std::array<float, 2> over_pin{40 + 14, 60 - 14};
  const auto draw = [&](int) {
    comment_pin_overlay(*app, ImGui::GetBackgroundDrawList(), over_pin);
    comment_composer(*app);
    for (const A11yNode& node : a11y_nodes(widget_memory(ImGui::GetCurrentContext()))) {
      if (node.label == "Add reaction" && !react) react = node.bounds;
      if (node.label.find("the new icons") != std::string::npos) message = node.bounds;
    }
  };
  const auto hover_message = [&](ImGuiIO& io, int frame) {
    if (frame == 0) {
      // Between frames, as the window shell does after a font change.
      install_ui_fonts(build_font_set(false, 0, "en"), 0);
      ASSERT_TRUE(build_ui_atlas(*io.Fonts));
      ImGui_ImplOpenGL3_DestroyFontsTexture();
      ImGui_ImplOpenGL3_CreateFontsTexture();
    }
    // Over the thread's first message, which shows its buttons.
    if (message) io.MousePos = {(message->min_x + message->max_x) / 2, (message->min_y + message->max_y) / 2};
  };
  (void)(*window)->draw(draw, 6, hover_message);
  ASSERT_TRUE(react) << "the message shows its reaction button under the pointer";
  const Rect at = *react;
  const auto picture = (*window)->draw(draw, 6, [&](ImGuiIO& io, int frame) {
    io.MousePos = {(at.min_x + at.max_x) / 2, (at.min_y + at.max_y) / 2};
    io.MouseDown[0] = frame == 1;
    // The pointer then rests over the pin, away from the picker.
    if (frame >= 3) io.MousePos = {over_pin[0], over_pin[1]};
  });
  EXPECT_FALSE(testing::compare_with_reference(picture, "comments_emoji_picker").has_value());
}

}  // namespace
}  // namespace sketvane::ui
