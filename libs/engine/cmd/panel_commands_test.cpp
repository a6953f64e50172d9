/*
 * Sends commands by id with JSON text as arguments and compares two things: the answer, and what
 * ended up in `engine.ui_requests`. The first test is a table with a new engine for each row; the
 * second keeps one engine across three calls, because it follows a preference and a growing queue.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "base/json/writer.hpp"
#include "engine/cmd/view_cmd_test_support.hpp"
#include "engine/core/engine.hpp"

namespace sketvane::engine {
namespace {

using testing::answer;

// Each row on an engine without tabs: none of these needs a document. The
// request is its name and its arguments as compact JSON; a failing row
// queues nothing. The rows that refuse are the dialogs and panels the
// editor does not draw yet.
TEST(PanelCommands, QueueTheirRequest) {
  // `answer` holds either the result as JSON or the error text, and an empty `request` means that
  // the queue must stay empty.
  struct Case {
    std::string_view id, args, answer, request;
  };
  // The argument rows pin how loosely values are read. Widths are clamped, so -5 gives 0.0 and
  // 20000 gives 10000.0, while "300px" reads as 300.0 and "wide" as null. For `window.new`, "two"
  // is no number and leaves the index null, "3" counts as 3, and 2.5 is a number but not a whole
  // one, so it is refused. `window.focus` has no such fallback: a missing id is an error.
  const Case cases[] = {
      {"view.layers", "{}", R"({"ok":true})", "panel.layers {}"},
      {"view.assets", "{}", R"({"ok":true})", "panel.assets {}"},
      {"view.design", "{}", R"({"ok":true})", "panel.design {}"},
      {"view.prototype", "{}", R"({"ok":true})", "panel.prototype {}"},
      {"view.designPrototype", "{}", R"({"ok":true})", "panel.designPrototype {}"},
      {"view.devMode", "{}", R"({"ok":true})", "panel.devMode {}"},
      {"view.leftSidebar", "{}", R"({"ok":true})", "panel.leftSidebar {}"},
      {"view.contextMenu", "{}", R"({"ok":true})", "contextMenu {}"},
      {"app.preferences", "{}", R"({"ok":true})", "dialog.preferences {}"},
      {"app.actions", "{}", R"({"ok":true})", "palette.actions {}"},
      {"help.shortcuts", "{}", R"({"ok":true})", "panel.shortcuts {}"},
      {"help.about", "{}", R"({"ok":true})", "dialog.about {}"},
      {"help.page", "{}", R"({"ok":true})", "open.help {}"},
      {"libraries.open", "{}", R"({"ok":true})", "panel.libraries {}"},
      {"view.nextRegion", "{}", R"({"ok":true})", R"(focus.region {"step":1})"},
      {"view.previousRegion", "{}", R"({"ok":true})", R"(focus.region {"step":-1})"},
      {"view.panelWidths", "{}", R"({"ok":true})", R"(panel.widths {"left":null,"right":null})"},
      {"view.panelWidths", R"({"left": -5, "right": 20000})", R"({"ok":true})",
       R"(panel.widths {"left":0.0,"right":10000.0})"},
      {"view.panelWidths", R"({"left": "300px", "right": "wide"})", R"({"ok":true})",
       R"(panel.widths {"left":300.0,"right":null})"},
      {"view.fullscreen", R"({"on": "off"})", R"({"ok":true})", R"(window.fullscreen {"on":false})"},
      {"view.fullscreen", "{}", R"({"ok":true})", R"(window.fullscreen {"on":null})"},
      {"view.fullscreen", R"({"on": "later"})", R"({"ok":true})", R"(window.fullscreen {"on":null})"},
      {"window.new", "{}", R"({"ok":true})", R"(window.new {"index":null,"path":null})"},
      {"window.new", R"({"index": "two"})", R"({"ok":true})", R"(window.new {"index":null,"path":null})"},
      {"window.new", R"({"path": "/tmp/a.sketvane"})", R"({"ok":true})",
       R"(window.new {"index":null,"path":"/tmp/a.sketvane"})"},
      {"window.new", R"({"index": "3"})", R"({"ok":true})", R"(window.new {"index":3,"path":null})"},
      {"window.new", R"({"index": 2.5})", "invalid parameters for `window.new`: `index` out of range", ""},
      {"window.new", R"({"index": -1, "path": "x"})", "invalid parameters for `window.new`: `index` out of range", ""},
      {"window.focus", R"({"id": 4})", R"({"ok":true})", R"(window.focus {"id":4})"},
      {"window.focus", "{}", "invalid parameters for `window.focus`: `id` must be a number", ""},
      {"window.focus", R"({"id": -1})", "invalid parameters for `window.focus`: `id` out of range", ""},
      {"window.focus", R"({"id": 1e9})", "invalid parameters for `window.focus`: `id` out of range", ""},
  };
  for (const Case& c : cases) {
    // A new engine for each row keeps requests of earlier rows out of the comparison.
    Engine engine;
    EXPECT_EQ(answer(engine, c.id, c.args), c.answer) << c.id << " " << c.args;
    std::string queued;
    // All queued requests are joined, so a command that queued two would show both around " | "
    // and fail the match. Object keys are compared as written: `index` comes before `path`
    // although the handler lists `path` first.
    for (const UiRequest& r : engine.ui_requests)
      queued += (queued.empty() ? "" : " | ") + r.name + " " + base::json::to_string(r.arguments);
    EXPECT_EQ(queued, c.request) << c.id << " " << c.args;
  }
}

TEST(GettingStarted, ClosingQueuesNothingShowingClearsTheDismissal) {
  Engine engine;
  // Hiding sets the dismissal and returns without a request, which the empty queue below confirms.
  EXPECT_EQ(answer(engine, "help.gettingStarted", R"({"show": false})"), R"({"shown":false})");
  EXPECT_TRUE(engine.prefs.getting_started_dismissed);
  EXPECT_TRUE(engine.ui_requests.empty());
  // "perhaps" cannot be read as a boolean, so the handler falls back to its default of true, the
  // same as when `show` is left out.
  EXPECT_EQ(answer(engine, "help.gettingStarted", R"({"show": "perhaps"})"), R"({"shown":true})");
  EXPECT_FALSE(engine.prefs.getting_started_dismissed);
  // The previous call already cleared the flag, so it is set again by hand to show that the call
  // without arguments clears it too.
  engine.prefs.getting_started_dismissed = true;
  EXPECT_EQ(answer(engine, "help.gettingStarted", "{}"), R"({"shown":true})");
  EXPECT_FALSE(engine.prefs.getting_started_dismissed);
  // Two of the three calls showed the panel, hence two requests; the assertion also guards the
  // index 1 read below.
  ASSERT_EQ(engine.ui_requests.size(), 2u);
  EXPECT_EQ(engine.ui_requests[1].name, "home.gettingStarted");
}

}  // namespace
}  // namespace sketvane::engine
