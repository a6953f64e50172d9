// The focus view's bar: when it shows, its counter and step buttons, its
// status badge and compare button, which click wins, the commands it sends
// and the ready list it walks only when the document changed.

#include <gtest/gtest.h>
#include <imgui.h>

#include "ui/dev_mode/dev_mode_test_support.hpp"
#include "ui/dev_mode/focus_bar.hpp"
#include "ui/editor_app.hpp"

namespace sketvane::ui::dev_mode {
namespace {

using testing::InspectFixture;

// The cases pair a listed and an unlisted layer with lists that do and do not leave something to
// step to. The ids are plain numbers, as the function looks at nothing but the list.
TEST(FocusBar, CounterAndStepButtons) {
  struct Case {
    const char* what;
    doc::NodeId focused;
    std::vector<doc::NodeId> ready;
    std::optional<std::string> counter;
  };
  const Case cases[] = {
      {"the only ready layer", 5, {5}, std::nullopt},
      {"second of three", 6, {5, 6, 7}, "2 of 3"},
      {"outside the list", 9, {5, 6}, "2 ready"},
      {"outside an empty list", 9, {}, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(focus_bar_counter(c.focused, c.ready), c.counter) << c.what;
}

// The first three rows each set the winner together with the click ranked just below it: exit with
// next, next with previous, previous with compare. Together they pin the whole order, so swapping
// two neighbouring checks in focus_bar_action fails a row.
TEST(FocusBar, ExitWinsOverNextOverPreviousOverCompare) {
  using A = FocusBarAction;
  struct Case {
    bool previous, next, compare, exit;
    A action;
  };
  const Case cases[] = {
      {false, true, false, true, A::Exit},     {true, true, true, false, A::Next},
      {true, false, true, false, A::Previous}, {false, false, true, false, A::Compare},
      {false, false, false, false, A::None},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(focus_bar_action(c.previous, c.next, c.compare, c.exit), c.action)
        << c.previous << c.next << c.compare << c.exit;
  }
}

// Three frames side by side, of which `home` and `about` are marked ready. `draft` has no status,
// so the ready list starts with two entries and a test can add a third.
struct FocusBarScene : InspectFixture {
  NodeId home = 0, about = 0, draft = 0;
  void SetUp() override {
    InspectFixture::SetUp();
    home = make("frame", 0, 0, 100, 100, "Home");
    about = make("frame", 200, 0, 100, 100, "About");
    draft = make("frame", 400, 0, 100, 100, "Draft");
    exec("node.set", "{\"ids\":[" + std::to_string(home) + "," + std::to_string(about) +
                         "],\"props\":{\"devStatus\":\"readyForDev\"}}");
  }
  void show_bar() {
    show([this] { dev_focus_bar(*app, Rect{0, 0, 900, 600}); });
  }
  // The bar publishes the badge before the counter, so with both shown the badge is the first
  // entry and the counter the last.
  std::vector<std::string> statuses() { return labels(A11yRole::Status); }
};

// One session told in order: each stage starts from the focus and the statuses the previous one
// left, so the steps cannot be rearranged.
TEST_F(FocusBarScene, StepsShowsTheStatusAndExits) {
  show_bar();
  EXPECT_TRUE(statuses().empty()) << "no bar without a focus";
  exec("dev.focus", "{\"id\":" + std::to_string(home) + "}");
  show_bar();
  EXPECT_EQ(statuses(), (std::vector<std::string>{"Ready for dev", "1 of 2"}));
  EXPECT_FALSE(has(A11yRole::Button, "Compare changes")) << "ready and unchanged";
  ASSERT_TRUE(click("Next ready for dev"));
  EXPECT_EQ(sent().front(), (std::pair<std::string, std::string>{"dev.focus", R"({"direction":"next"})"}));
  show_bar();
  EXPECT_EQ(statuses(), (std::vector<std::string>{"Ready for dev", "2 of 2"}));

  // Completed, the focused layer leaves the list: the counter counts it.
  exec("node.set", "{\"ids\":[" + std::to_string(about) + "],\"props\":{\"devStatus\":\"completed\"}}");
  show_bar();
  // `about` is still focused but no longer listed, which leaves `home` as the one counted. The
  // counter has a value, so the step buttons stay.
  EXPECT_EQ(statuses(), (std::vector<std::string>{"Completed", "1 ready"}));
  ASSERT_TRUE(click("Previous ready for dev"));
  EXPECT_EQ(sent().front(), (std::pair<std::string, std::string>{"dev.focus", R"({"direction":"previous"})"}));
  // Stepping back from a layer outside the list lands on its only entry.
  EXPECT_EQ(app->engine.active_tab()->edit.dev_focus, home);
  show_bar();
  // Now the focused layer is the single entry, so focus_bar_counter returns none, and both the
  // counter and the step buttons go.
  EXPECT_EQ(statuses(), (std::vector<std::string>{"Ready for dev"})) << "the only ready layer: no steps";
  EXPECT_FALSE(has(A11yRole::Button, "Next ready for dev"));

  ASSERT_TRUE(click("Exit focus view (Esc)"));
  EXPECT_EQ(sent().front(), (std::pair<std::string, std::string>{"dev.unfocus", "{}"}));
  show_bar();
  EXPECT_TRUE(statuses().empty());
}

// The edits are made to a child, not to the ready frame itself: adding and renaming a layer inside
// `home` is enough to mark the frame as changed.
TEST_F(FocusBarScene, AChangedLayerOffersCompare) {
  const NodeId inner = make("rectangle", 10, 10, 20, 20, "Dot", ",\"parent\":" + std::to_string(home));
  exec("node.set", "{\"ids\":[" + std::to_string(inner) + "],\"props\":{\"name\":\"Dot 2\"}}");
  exec("dev.focus", "{\"id\":" + std::to_string(home) + "}");
  show_bar();
  EXPECT_EQ(statuses().front(), "Changed");
  ASSERT_TRUE(click("Compare changes"));
  ASSERT_FALSE(sent().empty());
  EXPECT_EQ(sent().front(), (std::pair<std::string, std::string>{
                                "dev.compare", "{\"id\":" + std::to_string(home) + ",\"show\":true}"}));
}

TEST_F(FocusBarScene, HiddenOnAnotherPageAndTheListWalkedOnlyAfterAChange) {
  exec("dev.focus", "{\"id\":" + std::to_string(home) + "}");
  show_bar();
  // The count is compared with a saved value rather than a fixed number, since earlier frames have
  // already walked the document.
  const std::uint64_t builds = app->ui.dev_mode.focus_ready.builds;
  show_bar();
  EXPECT_EQ(app->ui.dev_mode.focus_ready.builds, builds) << "frames without a change reuse the list";
  exec("node.set", "{\"ids\":[" + std::to_string(draft) + "],\"props\":{\"devStatus\":\"readyForDev\"}}");
  show_bar();
  // One edit costs exactly one walk. `draft` joins the list behind `home`, hence "1 of 3".
  EXPECT_EQ(app->ui.dev_mode.focus_ready.builds, builds + 1);
  EXPECT_EQ(statuses().back(), "1 of 3");

  const std::optional<NodeId> page = app->engine.active_tab()->page;
  exec("page.add", "{}");
  ASSERT_NE(app->engine.active_tab()->page, page);
  // The focus is written directly into the tab's state, without a command, so that it certainly
  // names a layer away from the new current page.
  app->engine.active_tab()->edit.dev_focus = home;
  show_bar();
  EXPECT_TRUE(statuses().empty()) << "the focused layer's page is not the current one";
}

}  // namespace
}  // namespace sketvane::ui::dev_mode
