/*
 * Exercises the request handler through real commands: a test queues named requests with JSON
 * arguments, the fixture runs them, and the checks read the window state that results. The hooks
 * decide what a window can do, so tests switch them on or replace them with recorders before
 * queueing. Several requests depend on the state they find, which is why table-driven tests put
 * the window back to a known start before each row. Requests queued together are handled as one
 * batch in order, while separate `queue_one` calls show what stays pending between commands.
 */
#include "ui/ui_requests.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <filesystem>
#include <functional>

#include "base/json/writer.hpp"
#include "engine/devmode/inspect_document.hpp"
#include "ui/present/present_actions.hpp"
#include "ui/present/present_report.hpp"
#include "ui/runner_test_support.hpp"

namespace sketvane::ui {
namespace {

using testing::Array;
using testing::AppFixture;
using testing::Object;
using testing::Value;

using UiRequestsTest = AppFixture;

Value obj(std::initializer_list<base::json::Member> members) { return Value(Object(members)); }

// Makes the node through the "node.create" command, as a user action would, so ids and selection
// come from the engine. A refused command marks the test as failed with the engine's error and
// returns 0, but does not stop the test.
std::uint64_t create(EditorApp& app, std::string type, Object extra = {}) {
  extra.insert("type", Value(type));
  auto r = app.run_command("node.create", Value(std::move(extra)));
  EXPECT_TRUE(r) << app.last_error.value_or("");
  return r ? r->find("id")->as_u64() : 0;
}

// One row of the table below. Null `args` are sent as an empty object and an empty `before` is
// skipped, but `check` is called without a test for emptiness, so a row has to supply it.
struct StateCase {
  const char* name;
  Value args;
  std::function<void(EditorApp&)> before;
  std::function<void(const EditorApp&)> check;
};

// Every row runs in a newly made window, so a row can rely on the defaults and cannot be helped by
// what an earlier one left behind. A row that expects a value equal to the default has to move it
// away first in `before`.
TEST_F(UiRequestsTest, RequestsThatSetOneState) {
  const std::vector<StateCase> cases = {
      {"home", {}, {}, [](const EditorApp& a) { EXPECT_TRUE(a.ui.home_forced); }},
      {"home.templates", {}, {}, [](const EditorApp& a) {
         EXPECT_TRUE(a.ui.home_forced);
         EXPECT_EQ(a.ui.home_section, 2);
       }},
      // About always opens on its first tab.
      {"dialog.about", {}, [](EditorApp& a) { a.ui.about_tab = AboutTab::Models; }, [](const EditorApp& a) {
         EXPECT_TRUE(a.ui.about_open);
         EXPECT_EQ(a.ui.about_tab, AboutTab::About);
       }},
      {"dialog.preferences", {}, {}, [](const EditorApp& a) { EXPECT_TRUE(a.ui.preferences_open); }},
      {"dialog.plugins", {}, {}, [](const EditorApp& a) { EXPECT_TRUE(a.ui.plugins_open); }},
      {"panel.libraries", {}, [](EditorApp& a) { a.ui.left_collapsed = true; }, [](const EditorApp& a) {
         // The panel was collapsed beforehand, so the request has to reveal it as well as pick tab
         // 1; otherwise the libraries view would be open but out of sight.
         EXPECT_FALSE(a.ui.left_collapsed);
         EXPECT_EQ(a.ui.left_tab, 1);
         EXPECT_TRUE(a.ui.assets_libraries_open);
         EXPECT_FALSE(a.ui.assets_publish_form_first);
       }},
      // "libraries.publish" asks for the view at its publish form.
      {"panel.libraries", obj({{"publish", true}}), {}, [](const EditorApp& a) {
         EXPECT_TRUE(a.ui.assets_libraries_open);
         EXPECT_TRUE(a.ui.assets_publish_form_first);
       }},
      {"panel.versionHistory", {}, [](EditorApp& a) {
         a.ui.left_collapsed = true;
         a.ui.left_tab = 1;
       }, [](const EditorApp& a) {
         // Both the collapsed panel and tab 1 are set up to be undone here: the history appears on
         // tab 0, the same tab "panel.layers" selects.
         EXPECT_TRUE(a.ui.version_history.open);
         EXPECT_FALSE(a.ui.left_collapsed);
         EXPECT_EQ(a.ui.left_tab, 0);
       }},
      {"panel.leftSidebar", {}, {}, [](const EditorApp& a) { EXPECT_TRUE(a.ui.left_collapsed); }},
      {"panel.shortcuts", {}, [](EditorApp& a) { a.ui.shortcuts_open = true; },
       [](const EditorApp& a) { EXPECT_FALSE(a.ui.shortcuts_open); }},
      {"palette.actions", {}, [](EditorApp& a) { a.ui.palette = "align"; },
       [](const EditorApp& a) { EXPECT_EQ(a.ui.palette, ""); }},
      {"contextMenu", {}, {}, [](const EditorApp& a) { EXPECT_TRUE(a.ui.context_menu_key_request); }},
      {"preview.close", {}, [](EditorApp& a) { a.ui.preview = PreviewPane{}; },
       [](const EditorApp& a) { EXPECT_FALSE(a.ui.preview); }},
      // The dialog starts on the document's own profile.
      {"dialog.colorProfile", {}, {}, [](const EditorApp& a) {
         // A choice that holds a value is what marks the dialog as open; it stays empty when there
         // is no document, as the test without a tab checks.
         EXPECT_EQ(a.ui.colour_profile_choice, doc::ColorProfile::Srgb);
         EXPECT_FALSE(a.notice);
       }},
      {"dialog.unsaved", {}, {}, [](const EditorApp& a) {
         ASSERT_TRUE(a.notice);
         EXPECT_EQ(a.notice->text, "This file has unsaved changes");
       }},
      // The box opens on the user's chat text in the session.
      {"dialog.cursorChat", {}, [](EditorApp& a) {
         // The session is live and has the active tab as both its home and its edit tab, which
         // ties its chat text to the document in view.
         engine::LiveSession s;
         s.id = 3;
         s.home_tab = s.edit_tab = a.engine.active_tab()->id;
         s.status.kind = engine::SessionStatus::Kind::Live;
         s.chat = "on my way";
         a.engine.live.sessions.emplace(s.id, std::move(s));
       }, [](const EditorApp& a) {
         EXPECT_EQ(a.live_overlay.chat_box, (CursorChatBox{.started = {}, .text = "on my way", .editing = true}));
       }},
      // A box open for typing keeps what the user typed.
      {"dialog.cursorChat", {}, [](EditorApp& a) {
         a.live_overlay.chat_box = CursorChatBox{.started = 2.0, .text = "typed", .editing = true};
       }, [](const EditorApp& a) {
         // The start time of 2.0 matters as much as the text: it shows that the open box was left
         // as it was and not rebuilt with the same words.
         EXPECT_EQ(a.live_overlay.chat_box, (CursorChatBox{.started = 2.0, .text = "typed", .editing = true}));
       }},
      // Names match exactly; anything else is dropped without a word.
      {"Home", {}, {}, [](const EditorApp& a) {
         EXPECT_FALSE(a.ui.home_forced);
         EXPECT_FALSE(a.notice);
       }},
  };
  for (const StateCase& c : cases) {
    SCOPED_TRACE(c.name);
    app = make_app(doc::Document("Plan"));
    if (c.before) c.before(*app);
    // Rows written with `{}` hold a null value, which is swapped for an empty object so that the
    // handler sees a request without arguments.
    ASSERT_TRUE(queue_one(c.name, c.args.is_null() ? Value(Object{}) : c.args));
    c.check(*app);
    // None of the requests in the table may write the preferences; those that do have tests of
    // their own.
    EXPECT_EQ(prefs_saved, 0);
  }
}

// Each request must see the tab its predecessor left. From tab 0, "panel.devMode" goes to 2 and a
// second one goes back to 0, while "panel.designPrototype" gives 1 after dev mode but 0 after
// "panel.prototype".
TEST_F(UiRequestsTest, RequestsActInTheOrderQueued) {
  const std::vector<std::pair<std::vector<const char*>, int>> cases = {
      {{"panel.design", "panel.devMode"}, 2},
      {{"panel.devMode", "panel.devMode"}, 0},
      {{"panel.devMode", "panel.designPrototype"}, 1},
      {{"panel.prototype", "panel.designPrototype"}, 0},
  };
  for (const auto& [names, tab] : cases) {
    // The toggles depend on the tab they start from, so a result carried over from the previous
    // case would change the expected number.
    app->ui.right_tab = 0;
    std::vector<std::pair<std::string, Value>> list;
    for (const char* n : names) list.emplace_back(n, Value(Object{}));
    // One call queues the whole list, so both requests are handled in the same pass.
    ASSERT_TRUE(queue(std::move(list)));
    EXPECT_EQ(app->ui.right_tab, tab) << names[0] << ", " << names[1];
  }
  // Both set the same field and the later one wins: assets alone would leave tab 1, as the window
  // request test shows.
  ASSERT_TRUE(queue({{"panel.assets", Value(Object{})}, {"panel.layers", Value(Object{})}}));
  EXPECT_EQ(app->ui.left_tab, 0);
}

TEST_F(UiRequestsTest, GettingStartedSavesThePreferencesAtOnce) {
  // Starts on another section, so that the 0 checked below has to come from the request.
  app->ui.home_section = 1;
  ASSERT_TRUE(queue_one("home.gettingStarted"));
  EXPECT_TRUE(app->ui.home_forced);
  EXPECT_EQ(app->ui.home_section, 0);
  EXPECT_EQ(prefs_saved, 1);
}

// A given side is held within its range, 200 to 480 on the left and 240 to 480 on the right. When
// just one side is given the other keeps its width: a left of 100 becomes 200 and the right stays
// 300. When neither side is a usable number both return to 240. A number too large for a float
// still counts as given, so only its own side falls back to 240.
TEST_F(UiRequestsTest, PanelWidths) {
  struct Case {
    Value args;
    float left, right;
  };
  const std::vector<Case> cases = {
      {obj({{"left", Value(100)}}), 200, 300},
      {obj({{"right", Value(-5)}}), 250, 240},
      {Value(Object{}), 240, 240},
      {Value("wide"), 240, 240},
      {obj({{"left", Value("300")}}), 240, 240},  // a text is no number
      {obj({{"left", Value(1'000'000'000)}, {"right", Value(1'000'000'000)}}), 480, 480},
      {obj({{"left", Value(*Value::from_f64(1e300))}}), 240, 300},  // beyond a 32-bit float
      {obj({{"left", Value(*Value::from_f64(321.5))}, {"right", Value(-1)}}), 321.5f, 240},
  };
  int saves = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(base::json::to_string(c.args));
    // Neither width is a default or a limit, so a kept width can be told from a reset one.
    app->panel_widths = {250, 300};
    ASSERT_TRUE(queue_one("panel.widths", c.args));
    EXPECT_EQ(app->panel_widths[0], c.left);
    EXPECT_EQ(app->panel_widths[1], c.right);
    EXPECT_EQ(app->engine.prefs.panel_widths[0], c.left);
    // Each request saves exactly once, also when it only restores the defaults.
    EXPECT_EQ(prefs_saved, ++saves);
  }
  // An extra window changes its own widths only, and still saves.
  app->current_window = 7;
  // Set to a value other than the 400 requested, so that a width written through from window 7
  // would show up in the check.
  app->engine.prefs.panel_widths = {240, 240};
  ASSERT_TRUE(queue_one("panel.widths", obj({{"left", Value(400)}})));
  EXPECT_EQ(app->panel_widths[0], 400);
  EXPECT_EQ(app->engine.prefs.panel_widths[0], 240);
  EXPECT_EQ(prefs_saved, saves + 1);
}

// The limit of 4 applies to each step and not to the sum: 7 counts as 4, but two steps of -4 add
// up to -8. Anything that is not a whole signed number counts as 1. A pending jump is replaced, so
// -1 starts from zero, while a pending move is added to and stops at the largest 32-bit value
// instead of wrapping.
TEST_F(UiRequestsTest, FocusRegionSteps) {
  struct Case {
    std::vector<Value> steps;
    std::optional<PendingFocus> pending;
    std::int32_t expected;
  };
  const std::vector<Case> cases = {
      {{obj({{"step", Value(7)}})}, {}, 4},
      {{obj({{"step", Value(-4)}}), obj({{"step", Value(-4)}})}, {}, -8},
      {{obj({{"step", Value(*Value::from_f64(2.5))}})}, {}, 1},
      {{obj({{"step", Value(std::uint64_t{1} << 63)}})}, {}, 1},  // past the largest signed value
      {{obj({{"step", Value("2")}})}, {}, 1},
      {{Value(Object{})}, {}, 1},
      {{obj({{"step", Value(-1)}})}, PendingFocus{.kind = PendingFocus::Kind::Jump, .count = 0, .region = 3}, -1},
      {{obj({{"step", Value(3)}})}, PendingFocus{.kind = PendingFocus::Kind::Move, .count = INT32_MAX - 1, .region = 0},
       INT32_MAX},
  };
  for (const Case& c : cases) {
    app->ui.focus_request = c.pending;
    // Each step is a command of its own. The pending move stays in the window state between them,
    // which is what lets the steps add up.
    for (const Value& s : c.steps) ASSERT_TRUE(queue_one("focus.region", s));
    ASSERT_TRUE(app->ui.focus_request);
    EXPECT_EQ(app->ui.focus_request->kind, PendingFocus::Kind::Move);
    EXPECT_EQ(app->ui.focus_request->count, c.expected) << base::json::to_string(c.steps[0]);
  }
}

TEST_F(UiRequestsTest, CommentsAndCompareReadTheirIdsStrictly) {
  // Without this the compare requests further down would be refused before their ids were read.
  app->request_hooks.dev_compare_window = true;
  // An open thread is set first to show that starting a new comment closes it.
  app->ui.comments.open_thread = 3;
  ASSERT_TRUE(queue_one("comment.new", obj({{"x", Value(*Value::from_f64(1.5))}, {"y", Value("9")}})));
  EXPECT_FALSE(app->ui.comments.open_thread);
  ASSERT_TRUE(app->ui.comments.new_comment);
  EXPECT_EQ(app->ui.comments.new_comment->x, 1.5);
  EXPECT_EQ(app->ui.comments.new_comment->y, 0);  // a text is absent: 0
  // A comment id has to be a number, so the text "12" opens nothing. Layer ids are read more
  // freely: "node:9" below is accepted as layer 9.
  ASSERT_TRUE(queue_one("comment.open", obj({{"id", Value("12")}})));
  EXPECT_FALSE(app->ui.comments.open_thread);
  ASSERT_TRUE(queue_one("comment.open", obj({{"id", Value(12)}})));
  EXPECT_EQ(app->ui.comments.open_thread, 12u);

  // Mode and split differ from the defaults, so the checks can tell a fresh comparison of layer 9
  // from the old one with its layer swapped: the split returns to 0.5 and the mode to 0.
  app->ui.dev_compare = dev_mode::CompareState{.layer = 4, .mode = 1, .split = 0.2f};
  ASSERT_TRUE(queue_one("view.devCompare", obj({{"id", Value("node:9")}})));
  ASSERT_TRUE(app->ui.dev_compare);
  EXPECT_EQ(app->ui.dev_compare->layer, 9u);
  EXPECT_EQ(app->ui.dev_compare->split, 0.5f);
  EXPECT_EQ(app->ui.dev_compare->mode, 0);
  // An id that cannot be read closes the comparison that was open instead of leaving layer 4 on
  // show. The state is set again for each value because the one before has cleared it.
  for (Value bad : {obj({{"id", Value("abc")}}), obj({{"id", Value(-3)}}), Value(Object{})}) {
    app->ui.dev_compare = dev_mode::CompareState{.layer = 4};
    ASSERT_TRUE(queue_one("view.devCompare", bad));
    EXPECT_FALSE(app->ui.dev_compare) << base::json::to_string(bad);
  }
}

// Until a window draws the player, presenting and previewing start nothing
// and say so, whatever the start; the compare view likewise.
TEST_F(UiRequestsTest, WithoutThePlayerWindowPresentingIsRefused) {
  // The rest of the test rests on this default, so it stops here if the fixture ever sets the
  // hook.
  ASSERT_FALSE(app->request_hooks.player_window);
  ASSERT_TRUE(queue_one("present", obj({{"start", Value(2)}})));
  EXPECT_FALSE(app->ui.presenting);
  ASSERT_TRUE(app->notice);
  // The toast names the command, "proto.present", and not the request, "present"; the same holds
  // for the two refusals below.
  EXPECT_EQ(app->notice->text, "This action isn't available in this build yet: proto.present");
  ASSERT_TRUE(queue_one("preview", obj({{"start", Value(2)}})));
  EXPECT_FALSE(app->ui.preview);
  EXPECT_EQ(app->notice->text, "This action isn't available in this build yet: proto.preview");
  ASSERT_TRUE(queue_one("view.devCompare", obj({{"id", Value(2)}})));
  EXPECT_FALSE(app->ui.dev_compare);
  EXPECT_EQ(app->notice->text, "This action isn't available in this build yet: dev.compare");
  // The options are only remembered: they need no window.
  ASSERT_TRUE(queue_one("present.options", obj({{"scale", Value("fill")}})));
  EXPECT_EQ(app->ui.present_options.scale, 2);
}

// Starting needs a readable frame id: an empty object starts nothing, and the text "7" starts
// frame 7. The player copies its view settings from the stored options, and changing those options
// later also updates a player that is already running.
TEST_F(UiRequestsTest, ThePlayerAndItsOptions) {
  app->request_hooks.player_window = true;
  app->ui.present_options.comments = true;
  ASSERT_TRUE(queue_one("present", Value(Object{})));
  EXPECT_FALSE(app->ui.presenting);
  ASSERT_TRUE(queue_one("present", obj({{"start", Value("7")}})));
  ASSERT_TRUE(app->ui.presenting);
  EXPECT_EQ(app->ui.presenting->start_frame, 7u);
  EXPECT_EQ(app->ui.presenting->current_frame, 7u);
  EXPECT_TRUE(app->ui.presenting->show_comments);
  // Compares the shared pointers themselves, so the player has to hold the very version the tab
  // holds and not an equal copy.
  EXPECT_EQ(app->ui.presenting->source, app->engine.active_tab()->document.shared())
      << "it follows the open document from the start";
  // A request without a start leaves the running player alone.
  app->ui.presenting->pan = ScrollPair{30, 0};
  // `true` is no node id and so counts as a missing start. The pan set above would be lost if the
  // player were started again.
  ASSERT_TRUE(queue_one("present", obj({{"start", Value(true)}})));
  EXPECT_EQ(app->ui.presenting->pan, (ScrollPair{30, 0}));

  ASSERT_TRUE(queue_one("present.options", obj({{"scale", Value("fill")},
                                                {"deviceFrame", Value(false)},
                                                {"inspect", Value(1)},
                                                {"comments", Value(false)}})));
  // A reference and not a copy, so the last check of this test reads the options as the final
  // request left them.
  const PresentOptions& o = app->ui.present_options;
  EXPECT_EQ(o.scale, 2);
  EXPECT_FALSE(o.device_frame);
  EXPECT_FALSE(o.inspect);   // 1 is no boolean
  EXPECT_TRUE(o.comments);   // not this request's to change
  EXPECT_EQ(app->ui.presenting->zoom_mode, 2);
  EXPECT_FALSE(app->ui.presenting->device_frame);
  EXPECT_FALSE(app->ui.presenting->pan);  // the view starts over
  // Scale names match by exact case, and an unknown one leaves the stored scale at 2.
  ASSERT_TRUE(queue_one("present.options", obj({{"scale", Value("Fill")}})));
  EXPECT_EQ(o.scale, 2);
}

// Playing changes variables, modes and variants on the player's own copies:
// the open document's undo steps and unsaved state stay as they were.
TEST_F(UiRequestsTest, PlayingLeavesTheOpenDocumentAsItWas) {
  app->request_hooks.player_window = true;
  const std::uint64_t frame = create(*app, "frame", {{"width", Value(100)}, {"height", Value(100)}});
  ASSERT_TRUE(app->run_command("variable.createCollection",
                               obj({{"name", Value("Theme")}, {"modes", Value(base::json::Array{Value("Light"), Value("Dark")})}})));
  ASSERT_TRUE(app->run_command("variable.create", obj({{"collection", Value("Theme")},
                                                       {"name", Value("count")},
                                                       {"type", Value("number")},
                                                       {"value", Value(1)}})));
  // The whole document written out as text, taken after the setup commands, so that the
  // comparisons below cover anything playing might touch in what the inspection reports.
  const std::string before = base::json::to_string(engine::inspect_document(app->engine, 8, true));
  ASSERT_TRUE(queue_one("present", obj({{"start", Value(frame)}})));
  ASSERT_TRUE(app->ui.presenting);
  // Refers to the player inside the window state. It stays usable after the document is followed
  // further down because the player is updated in place there; starting another player would put
  // that at risk.
  PresentState& s = *app->ui.presenting;
  const ActionContext c{.source = frame};
  // Sets "count" to 5 in the player while the open document keeps its 1; the mode change that
  // follows works on the player's copy in the same way.
  EXPECT_TRUE(run_prototype_actions(
      s, {doc::Action::SetVariable{"count", doc::VariableValue{doc::VariableValue::Number{5}}, std::nullopt}}, c, 0));
  EXPECT_TRUE(run_prototype_actions(s, {doc::Action::SetVariableMode{"Theme", "Dark"}}, c, 0));
  EXPECT_EQ(base::json::to_string(engine::inspect_document(app->engine, 8, true)), before);
  // The next version of the document resets what playing changed.
  ASSERT_TRUE(app->run_command("node.set", obj({{"ids", Value(base::json::Array{Value(frame)})}, {"name", Value("Home")}})));
  // The rename made a new document version, so this call hands it to the player. The player stays
  // on its frame, takes the document's variables again, so the 5 is gone, and reports the new
  // name.
  follow_present_documents(*app, 3);
  EXPECT_EQ(s.current_frame, frame);
  EXPECT_EQ(s.player_document->variables, app->engine.active_tab()->document->variables);
  EXPECT_EQ(base::json::to_string(*present_state_json(s).find("name")), R"("Home")");
}

TEST_F(UiRequestsTest, ThePreviewPaneRemembersTheSelectionPath) {
  app->request_hooks.player_window = true;
  const std::uint64_t frame = create(*app, "frame", {{"width", Value(100)}, {"height", Value(100)}});
  const std::uint64_t rect = create(*app, "rectangle", {{"parent", Value(frame)}});
  // Turned off in the options of the present window to show that the preview pane does not read
  // them.
  app->ui.present_options.device_frame = false;
  ASSERT_TRUE(queue_one("preview", obj({{"start", Value(frame)}})));
  ASSERT_TRUE(app->ui.preview);
  EXPECT_EQ(app->ui.preview->player.start_frame, frame);
  EXPECT_TRUE(app->ui.preview->player.device_frame);  // its own defaults
  EXPECT_EQ(app->ui.preview->tab, app->engine.active_tab()->id);
  // The path runs from the innermost layer outwards and ends at the page. The test sets no
  // selection itself: the path begins at the rectangle created last.
  const std::vector<std::uint64_t> path = {rect, frame, *app->engine.active_tab()->page};
  EXPECT_EQ(app->ui.preview->selection_path, path);
  EXPECT_FALSE(app->ui.presenting);
}

TEST_F(UiRequestsTest, TheSelectionBoxAroundTheSelectionOrTheCanvasCentre) {
  const std::uint64_t a = create(*app, "rectangle", {{"x", Value(10)}, {"y", Value(20)}, {"width", Value(30)},
                                                     {"height", Value(40)}});
  const std::uint64_t b = create(*app, "rectangle", {{"x", Value(100)}, {"y", Value(0)}, {"width", Value(10)},
                                                     {"height", Value(10)}});
  engine::OpenDoc& tab = *app->engine.active_tab();
  tab.view.zoom = 2;
  // The two rectangles span 10 to 110 across and 0 to 60 down. The box is 4 larger on every side,
  // which gives 6 to 114 and -4 to 64.
  tab.selection = {a, b, 999};  // the missing layer has no bounds
  ASSERT_TRUE(queue_one("selectArea"));
  ASSERT_TRUE(app->ui.select_box);
  EXPECT_DOUBLE_EQ(app->ui.select_box->min_x, 6);
  EXPECT_DOUBLE_EQ(app->ui.select_box->min_y, -4);
  EXPECT_DOUBLE_EQ(app->ui.select_box->max_x, 114);
  EXPECT_DOUBLE_EQ(app->ui.select_box->max_y, 64);
  EXPECT_EQ(notice_text(),
            "Selection box: arrows move it, Shift+arrows or Ctrl+arrows size it, Enter selects, Escape cancels");

  // Nothing with bounds: 200 by 150 points around the canvas centre.
  tab.selection = {999};
  // At zoom 2 the 200 by 150 points cover 100 by 75 document units. Around the centre (10, 20)
  // that is -40 to 60 across and -17.5 to 57.5 down.
  tab.view.center_x = 10;
  tab.view.center_y = 20;
  tab.view.view_width = 800;
  tab.view.view_height = 600;
  app->canvas_rect = Rect{100, 50, 900, 650};
  // Answers with a symbol and one dot for each letter of the key name. The three dots looked for
  // below therefore prove that the notice took its key label from this hook and not from the plain
  // "Ctrl" seen above.
  app->request_hooks.key_label = [](std::string_view key) { return "\xE2\x8C\x98" + std::string(key.size(), '.'); };
  ASSERT_TRUE(queue_one("selectArea"));
  EXPECT_DOUBLE_EQ(app->ui.select_box->min_x, -40);
  EXPECT_DOUBLE_EQ(app->ui.select_box->min_y, -17.5);
  EXPECT_DOUBLE_EQ(app->ui.select_box->max_x, 60);
  EXPECT_DOUBLE_EQ(app->ui.select_box->max_y, 57.5);
  EXPECT_NE(notice_text().find("\xE2\x8C\x98...+arrows"), std::string::npos);

  // Before the canvas is laid out the box still lands on a real point.
  app->canvas_rect = EditorApp(engine::Engine(), HostHooks{}).canvas_rect;
  ASSERT_TRUE(queue_one("selectArea"));
  // The same left edge as with a laid-out canvas, so the box follows the view's centre and zoom
  // even when the canvas rectangle is still at its initial value.
  EXPECT_DOUBLE_EQ(app->ui.select_box->min_x, -40);
  EXPECT_TRUE(std::isfinite(app->ui.select_box->max_y));
}

TEST_F(UiRequestsTest, RenamingLayers) {
  const std::uint64_t frame = create(*app, "frame");
  const std::uint64_t inner = create(*app, "frame", {{"parent", Value(frame)}});
  const std::uint64_t rect = create(*app, "rectangle", {{"parent", Value(inner)}});
  std::vector<std::uint64_t> batch;
  std::vector<std::uint64_t> started;
  std::vector<std::uint64_t> rows;
  // The hooks only record what they are handed, so the test can tell which of the two routes a
  // request took: the dialog for several layers or the inline field for one.
  app->request_hooks.open_batch_rename = [&](EditorApp&, std::vector<doc::NodeId> ids) { batch = std::move(ids); };
  app->request_hooks.start_layer_rename = [&](EditorApp&, doc::NodeId id) { started.push_back(id); };
  app->request_hooks.layer_rows = [&](const EditorApp&) { return rows; };

  // Ids as texts or integers; other elements are skipped.
  ASSERT_TRUE(queue_one("layers.rename", obj({{"ids", Value(Array{Value("4:" + std::to_string(rect)), Value(-1),
                                                                  Value(*Value::from_f64(2.0)), Value(inner)})}})));
  // The text form counts by the number after its colon. The negative number and the floating-point
  // 2.0 are left out, and the two remaining ids reach the dialog in the order given.
  EXPECT_EQ(batch, (std::vector<std::uint64_t>{rect, inner}));
  EXPECT_TRUE(started.empty());

  // One id hidden from the list (by the panel's search): nothing starts, but
  // the tree opens down to it.
  app->ui.left_tab = 1;
  // Only the outer frame has a row, so there is no place to show a name field for the rectangle.
  rows = {frame};
  ASSERT_TRUE(queue_one("layers.rename", obj({{"ids", Value(Array{Value(rect)})}})));
  EXPECT_TRUE(started.empty());
  // Holds the two ancestors but not the rectangle itself, since only the layers above it have to
  // be open for it to show.
  EXPECT_EQ(app->ui.expanded_layers, (std::set<doc::NodeId>{frame, inner}));
  EXPECT_EQ(app->ui.left_tab, 1);

  // Now the rectangle has a row. The rename starts, and the panel is uncollapsed and switched to
  // the layers tab so that the field can be seen.
  rows = {frame, inner, rect};
  app->ui.left_collapsed = true;
  ASSERT_TRUE(queue_one("layers.rename", obj({{"ids", Value(Array{Value(rect)})}})));
  EXPECT_EQ(started, std::vector<std::uint64_t>{rect});
  EXPECT_EQ(app->ui.left_tab, 0);
  EXPECT_FALSE(app->ui.left_collapsed);
  EXPECT_FALSE(app->notice);

  // Without the layers panel's services the request says it cannot act.
  app->request_hooks = {};
  ASSERT_TRUE(queue_one("layers.rename", obj({{"ids", Value(Array{Value(rect)})}})));
  EXPECT_EQ(notice_text(), kRenameUnavailable);

  // Collapsing everything keeps the selection in view.
  app->ui.expanded_layers = {1234};
  app->engine.active_tab()->selection = {rect};
  ASSERT_TRUE(queue_one("layers.collapseAll"));
  // The stale id 1234 is gone, while the ancestors of the selected rectangle are opened again
  // although they were not expanded before.
  EXPECT_EQ(app->ui.expanded_layers, (std::set<doc::NodeId>{frame, inner}));
}

// Requests about windows are handed on with their arguments unchanged and in their order. The
// panel request between them is carried out here and does not appear in that list.
TEST_F(UiRequestsTest, WindowRequestsGoToTheShellInOrder) {
  ASSERT_TRUE(queue({{"window.new", obj({{"path", Value("/tmp/a.sketvane")}})},
                     {"panel.assets", Value(Object{})},
                     {"window.focus", obj({{"id", Value(3)}})},
                     {"window.fullscreen", obj({{"on", Value(true)}})}}));
  ASSERT_EQ(app->window_requests.size(), 3u);
  EXPECT_EQ(app->window_requests[0].name, "window.new");
  EXPECT_EQ(base::json::to_string(app->window_requests[0].arguments), R"({"path":"/tmp/a.sketvane"})");
  EXPECT_EQ(app->window_requests[1].name, "window.focus");
  EXPECT_EQ(app->window_requests[2].name, "window.fullscreen");
  EXPECT_EQ(app->ui.left_tab, 1);
}

TEST_F(UiRequestsTest, TheEnginesNoticeComesLast) {
  // "dialog.unsaved" puts up a notice of its own, and the command leaves another in the engine.
  // The engine's is moved over after the requests have run, so it replaces the first and the
  // engine is left with none.
  ASSERT_TRUE(app->run_command(
      "test.queue", obj({{"requests", Value(Array{Value(Array{Value("dialog.unsaved"), Value(Object{})})})},
                         {"notice", Value("Library updated")}})));
  EXPECT_EQ(notice_text(), "Library updated");
  EXPECT_FALSE(app->engine.notice);
}

// A window can have no document at all, and every request has to cope with that. With no selection
// to keep in view, collapsing simply empties the set, and the preview still starts but records tab
// 0 and no selection path.
TEST_F(UiRequestsTest, WithoutATabOnlyTheTabFreePartActs) {
  app = make_app(std::nullopt);
  app->request_hooks.player_window = true;
  app->ui.expanded_layers = {5};
  ASSERT_TRUE(queue({{"dialog.colorProfile", Value(Object{})},
                     {"layers.collapseAll", Value(Object{})},
                     {"layers.rename", obj({{"ids", Value(Array{Value(5)})}})},
                     {"selectArea", Value(Object{})},
                     {"preview", obj({{"start", Value(2)}})}}));
  EXPECT_FALSE(app->ui.colour_profile_choice) << "no document: the dialog stays closed";
  EXPECT_TRUE(app->ui.expanded_layers.empty());
  EXPECT_FALSE(app->ui.select_box);
  ASSERT_TRUE(app->ui.preview);
  EXPECT_EQ(app->ui.preview->tab, 0u);
  EXPECT_FALSE(app->ui.preview->selection_path);
  // The requests that need a document are dropped silently here, the rename included.
  EXPECT_FALSE(app->notice);
}

TEST_F(UiRequestsTest, TheSaveAsRequestAsksForAPathAndSaves) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "sketvane_ui_requests_save";
  // Clears what an interrupted run may have left, since an old file would satisfy the existence
  // check without anything being saved.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  std::string asked_name;
  // Stands in for the system's file dialog: it notes the suggested name and answers with a path at
  // once. It captures locals by reference, so it may only be called while this test runs.
  app->host.dialogs.save_file = [&](std::string_view, std::string_view name,
                                    std::span<const std::string>) -> DialogAnswer {
    asked_name = name;
    return (dir / "plan.sketvane").string();
  };
  ASSERT_TRUE(queue_one("dialog.saveAs"));
  // The suggestion is the document's name with the extension added. The answer is spelled "plan"
  // in lower case, so the notice below shows that the chosen file name is reported, without its
  // folder.
  EXPECT_EQ(asked_name, "Plan.sketvane");
  EXPECT_TRUE(std::filesystem::exists(dir / "plan.sketvane"));
  EXPECT_EQ(notice_text(), "Saved plan.sketvane");
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace sketvane::ui
