/*
 * Runs commands with JSON argument text through the `answer` helper and compares the text that
 * comes back, be it a JSON result or a refusal message. The preference tests work on a bare
 * Engine, so they also show that these commands need no open tab. The list test fills a registry
 * of its own and looks each id up in the shared one as well, where it has to lead to the same
 * handler. The last test calls execute_command directly, to hand over an argument value that is no
 * object.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>

#include "engine/cmd/modules.hpp"
#include "engine/cmd/view_cmd_test_support.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/registry.hpp"

namespace sketvane::engine {
namespace {

using base::json::Value;

using testing::answer;

// Each row runs on fresh defaults, without an open document.
TEST(PreferenceCommands, Table) {
  struct Case {
    std::string_view id, args, answer;
  };
  // Expected objects list their keys in alphabetical order, whatever the order of the arguments: a
  // nudge row that gives `small` first still answers `big` first. The rows also pin the limits: a
  // small nudge of 0 becomes 0.01 and a big one of 50000 becomes 10000, while `2px` reads as 2 and
  // `x` leaves the value at 1.
  const Case cases[] = {
      {"view.themeDark", "{}", R"({"ok":true})"},
      {"pref.keepTool", "{}", R"({"on":true})"},
      {"pref.highlightHover", "{}", R"({"on":false})"},
      {"pref.highlightHover", R"({"on": "yes"})", R"({"on":true})"},
      {"pref.reduceMotion", R"({"on": null})", R"({"on":true})"},
      {"pref.nudge", R"({"small": 0})", R"({"big":10.0,"small":0.01})"},
      {"pref.nudge", R"({"big": 50000})", R"({"big":10000.0,"small":1.0})"},
      {"pref.nudge", R"({"small": "x", "big": "2px"})", R"({"big":2.0,"small":1.0})"},
      {"pref.userName", R"({"name": "   "})", R"({"name":"You"})"},
      {"pref.userName", R"({"name": " Ana\tMaria "})", R"({"name":"AnaMaria"})"},
      {"pref.userName", "{}", "invalid parameters for `pref.userName`: `name` must be a string"},
      {"pref.publishServer", "{}", R"({"default":"wss://share.sketvane.app/","url":"wss://share.sketvane.app/"})"},
      {"pref.publishServer", R"({"url": null})",
       R"({"default":"wss://share.sketvane.app/","url":"wss://share.sketvane.app/"})"},
      {"pref.publishServer", R"({"url": ""})", R"({"default":"wss://share.sketvane.app/","url":""})"},
      {"pref.publishServer", R"({"url": " ws://localhost:8080/ "})",
       R"({"default":"wss://share.sketvane.app/","url":"ws://localhost:8080/"})"},
      {"pref.publishServer", R"({"url": "https://a.example/"})",
       "invalid parameters for `pref.publishServer`: the server's address is ws://host:port/ or wss://host/path/, "
       "without a key (it is saved with your preferences)"},
      {"pref.publishServer", R"({"url": "wss://a.example/?key=1"})",
       "invalid parameters for `pref.publishServer`: the server's address is ws://host:port/ or wss://host/path/, "
       "without a key (it is saved with your preferences)"},
      {"pref.language", R"({"language": " de "})", R"({"language":"de"})"},
      {"pref.language", R"({"language": "zh_Hans"})", R"({"language":"zh_Hans"})"},
      {"pref.language", R"({"language": "en-"})", "invalid parameters for `pref.language`: `en-` is not a language code"},
      {"pref.language", R"({"language": "abcdefghi"})",
       "invalid parameters for `pref.language`: `abcdefghi` is not a language code"},
      {"pref.language", "{}", "invalid parameters for `pref.language`: `language` must be a string"},
  };
  for (const Case& c : cases) {
    // An engine shared between the rows would carry values over: the 0.01 stored by the first
    // nudge row would still be there when the next one expects `small` to be 1.
    Engine engine;
    EXPECT_EQ(answer(engine, c.id, c.args), c.answer) << c.id << " " << c.args;
  }
}

TEST(PreferenceCommands, StoreTheirValues) {
  Engine engine;
  ASSERT_EQ(answer(engine, "view.themeSystem", "{}"), R"({"ok":true})");
  EXPECT_EQ(engine.prefs.theme, "system");
  // Six characters over the limit: the name is cut to 64, both in the answer and in the stored
  // preference.
  const std::string long_name(70, 'a');
  ASSERT_EQ(answer(engine, "pref.userName", R"({"name": ")" + long_name + R"("})"),
            R"({"name":")" + std::string(64, 'a') + R"("})");
  EXPECT_EQ(engine.prefs.user_name, std::string(64, 'a'));
  // A refused address leaves the stored one alone.
  answer(engine, "pref.publishServer", R"({"url": ""})");
  EXPECT_EQ(engine.prefs.publish_server, "");
  answer(engine, "pref.publishServer", R"({"url": "ftp://x/"})");
  EXPECT_EQ(engine.prefs.publish_server, "");
  // None of them is an undoable edit.
  EXPECT_TRUE(engine.tabs.empty());
}

// The list is an outside interface: callers and listings rely on its ids
// and their order.
TEST(ViewCommandList, EightyNineEntriesInOrderNoneEditing) {
  // The ids are separated by single spaces, and the literals join without a gap, so each line but
  // the last has to end in a space; otherwise two ids would run together into one.
  constexpr std::string_view kIds =
      "view.zoomIn view.zoomOut view.zoom100 view.zoom50 view.zoom200 view.zoomFit view.zoomSelection view.set "
      "view.zoomAt view.get view.prevFrame view.nextFrame view.prevPage view.nextPage view.pixelGrid "
      "view.layoutGrids view.rulers view.slices view.comments view.multiplayerCursors view.pan view.outlines "
      "view.outlinesSelection view.outlinesHiddenLayers view.outlinesObjectBounds view.maskOutlines "
      "view.pixelPreview view.frameOutlines view.proofSrgb view.snapGeometry view.snapObjects view.snapPixel "
      "view.toggleUi view.fullscreen view.layers view.assets view.design view.prototype view.designPrototype "
      "view.devMode view.leftSidebar view.panelWidths window.new window.focus view.nextRegion "
      "view.previousRegion view.contextMenu view.themeLight view.themeDark view.themeSystem pref.keepTool "
      "pref.highlightHover pref.renameDuplicates pref.showDimensions pref.numberKeysOpacity pref.reduceMotion "
      "pref.nudge pref.userName pref.publishServer pref.language app.preferences app.actions help.shortcuts "
      "help.about help.page help.gettingStarted libraries.open tool.set tool.place tool.pencilBrush "
      "tool.scaleAnchor tool.move tool.scale tool.hand tool.frame tool.section tool.slice tool.rectangle "
      "tool.line tool.arrow tool.ellipse tool.polygon tool.star tool.pen tool.pencil tool.text tool.comment "
      "tool.shapeBuilder edit.pickColor";
  CommandRegistry r;
  register_view_commands(r);
  const auto& entries = r.entries();
  ASSERT_EQ(entries.size(), 89u);
  std::size_t i = 0;
  for (std::size_t at = 0; at < kIds.size(); ++i) {
    // After the last id find gives npos, which min turns into the length of the list. That ends
    // the loop, as `at` becomes length + 1; npos + 1 would wrap to 0 and start the list again. The
    // first id shows the normal case: it fills 0 to 10, `end` is 11 and the next id starts at 12.
    const std::size_t end = std::min(kIds.find(' ', at), kIds.size());
    const std::string_view id = kIds.substr(at, end - at);
    at = end + 1;
    // Stops the test before entries[i] would be read past the end when the list names more ids
    // than are registered.
    ASSERT_LT(i, entries.size());
    EXPECT_EQ(entries[i].id, id) << i;
    EXPECT_FALSE(entries[i].edits_document) << id;
    EXPECT_NE(entries[i].handler, nullptr) << id;
    EXPECT_FALSE(entries[i].label.empty()) << id;
    const CommandEntry* shipped = command_registry().find(id);
    ASSERT_NE(shipped, nullptr) << id;
    EXPECT_EQ(shipped->handler, entries[i].handler) << id;
  }
  // Counts the ids in the text itself. The loop alone would pass if names were missing at the end
  // of the list.
  EXPECT_EQ(i, 89u);
  EXPECT_EQ(r.find("help.about")->label, "About tallowbay UI");
  EXPECT_EQ(r.find("view.toggleUi")->params_help, "{on?}");
  EXPECT_EQ(r.find("view.get")->params_help, "{}");
  EXPECT_EQ(r.find("view.multiplayerCursors")->params_help, "{on?}  others' cursors in a live session");
}

// Arguments that are no object are refused before any handler runs, for
// these commands as for all others.
TEST(ViewCommandList, ArgumentsThatAreNoObjectAreRefused) {
  Engine engine = testing::frames_engine();
  for (std::string_view id : {"view.zoomIn", "view.rulers", "tool.set", "view.layers"}) {
    auto r = execute_command(engine, id, Value("text"));
    ASSERT_FALSE(r.has_value()) << id;
    EXPECT_EQ(r.error().to_string(), "invalid parameters for `" + std::string(id) + "`: arguments must be a JSON object");
  }
  EXPECT_TRUE(engine.ui_requests.empty());
  // Null arguments count as none given. The answer also shows that the refused view.zoomIn left
  // the zoom at 1: had it run, this step would go from 2 to 4.
  EXPECT_EQ(answer(engine, "view.zoomIn", "null"), R"({"zoom":2.0})");
}

}  // namespace
}  // namespace sketvane::engine
