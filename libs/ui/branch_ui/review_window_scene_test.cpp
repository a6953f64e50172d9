// The "Review and merge" window drawn in a real window with the editor's
// fonts: a frame whose title was renamed on both sides and whose badge moved
// on the branch, side by side and overlaid, with its conflict list and the
// status in red, compared with reference pictures in English and German.

#include <gtest/gtest.h>
#include <imgui.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>

#include "base/json/reader.hpp"
#include "ui/branch_ui/review_pictures.hpp"
#include "ui/branch_ui/review_window.hpp"
#include "ui/editor_app.hpp"
#include "ui/runner_test_support.hpp"
#include "ui/scene_test_support.hpp"
#include "ui/translate.hpp"

namespace sketvane::ui {
namespace {

using testing::AppFixture;
using testing::Object;
using testing::Value;

// The wake handed to the review's pictures sets `woke` and signals `arrived`; draw_settled waits
// for it and takes it back. Because the flag lives under `mutex`, a wake that comes before the
// wait begins is still seen.
struct ReviewWindowScene : AppFixture {
  std::mutex mutex;
  std::condition_variable arrived;
  bool woke = false;

  // `app` belongs to the base fixture and so outlives the members declared here. The review goes
  // first, because its pictures hold a wake that uses `mutex`, `woke` and `arrived`.
  ~ReviewWindowScene() override {
    if (app) app->branch_review.reset();
  }
  // The scene ends with German selected; English is put back for the tests that follow.
  void TearDown() override {
    parse_language_pref("en", std::nullopt);
    AppFixture::TearDown();
  }
  // Gives the new node's id, or 0 after recording a failed expectation, so the test runs on and
  // reports the command's error.
  std::uint64_t add(const std::string& args) {
    const auto r = app->run_command("node.create", *base::json::parse(args));
    EXPECT_TRUE(r) << app->last_error.value_or("");
    return r ? r->find("id")->as_u64() : 0;
  }
  // The id is merged into the given object, so a caller writes only the properties it changes.
  void set(std::uint64_t id, const std::string& props) {
    auto args = *base::json::parse(props);
    args.mut_object().insert("id", Value(id));
    EXPECT_TRUE(app->run_command("node.set", args)) << app->last_error.value_or("");
  }
  // Draws until the pictures asked for are shown.
  testing::ScenePicture draw_settled(testing::SceneWindow& window) {
    const auto frame = [&](int) { branch_review_window(*app); };
    // At most 100 rounds of up to a second each: pictures that never arrive end in a failed check,
    // not in a hang.
    for (int round = 0; round < 100; ++round) {
      (void)window.draw(frame, 1);
      // Looked at after the draw, since drawing is what asks for pictures. A closed review or one
      // without pictures ends the loop as well.
      if (!app->branch_review || !app->branch_review->pictures || !app->branch_review->pictures->waiting())
        break;
      std::unique_lock lock(mutex);
      arrived.wait_for(lock, std::chrono::seconds(1), [&] { return woke; });
      // Taken back under the lock, so the next round waits for a new wake.
      woke = false;
    }
    return window.draw(frame, 3);
  }
};

TEST_F(ReviewWindowScene, SideBySideAndOverlaidWithTheConflictList) {
  const std::uint64_t card = add(R"({"type":"frame","name":"Card","x":0,"y":0,"width":320,"height":200})");
  const std::string in_card = R"(,"parent":)" + std::to_string(card);
  const std::uint64_t title =
      add(R"({"type":"rectangle","name":"Title","x":20,"y":20,"width":180,"height":32)" + in_card + "}");
  const std::uint64_t badge =
      add(R"({"type":"ellipse","name":"Badge","x":240,"y":20,"width":48,"height":48)" + in_card + "}");
  // Created after the three shapes, so they are the common base. The branch is then the active
  // tab, and the next two edits land on it.
  ASSERT_TRUE(app->run_command("branch.create", Value(Object{{"name", Value("Header ideas")}})));
  set(title, R"({"name":"Title on the branch"})");
  set(badge, R"({"x":240,"y":120})");
  // Back to the main file in tab 0: renaming the title here too makes the conflict, while the
  // badge's move stays a change of the branch alone.
  app->engine.active = 0;
  set(title, R"({"name":"Title on main"})");
  const std::string branch = app->engine.tabs[0].file.branches.at(0).id;

  for (const auto& [language, name] :
       {std::pair{"en", "review_window_light"}, std::pair{"de", "review_window_german"}}) {
    parse_language_pref(language, std::nullopt);
    auto window = testing::SceneWindow::open(1000, 640, false);
    ASSERT_TRUE(window) << window.error();
    open_branch_review(*app, branch);
    ASSERT_TRUE(app->branch_review);
    (void)(*window)->draw(
        [&](int) {
          // Made in the window's graphics context, with a wake the scene waits on.
          app->branch_review->pictures = std::make_shared<ReviewPictures>(
              [this] {
                {
                  // Set under the lock, so the change cannot fall between the waiting side's look
                  // at `woke` and its going to sleep; the lock is released before the signal.
                  std::lock_guard lock(mutex);
                  woke = true;
                }
                arrived.notify_all();
              },
              gl_thumbnail_textures());
        },
        1);
    const testing::ScenePicture side_by_side = draw_settled(**window);
    ASSERT_TRUE(app->branch_review && app->branch_review->cache && app->branch_review->cache->frame)
        << "the frame's pictures are shown";
    EXPECT_FALSE(testing::compare_with_reference(side_by_side, name).has_value()) << name;
    // The same review is drawn again, now overlaid, and compared with the reference whose name
    // ends in "_overlay".
    app->branch_review->overlay = true;
    const testing::ScenePicture overlaid = draw_settled(**window);
    EXPECT_FALSE(testing::compare_with_reference(overlaid, std::string(name) + "_overlay").has_value())
        << name;
    // Dropped before `window` goes out of scope, because the pictures' textures were made in that
    // window's graphics context.
    app->branch_review.reset();
  }
}

}  // namespace
}  // namespace sketvane::ui
