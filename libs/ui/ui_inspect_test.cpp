/*
 * Compares the JSON object built by ui_state_json with exact text, and checks the small name
 * helpers declared beside it. The fixture tests change the app by queued requests, commands or
 * direct writes to its fields, then build the object anew, because a Value taken earlier does not
 * follow later changes. Comparing members as text makes the number form (240.0 against 240) and
 * the order of nested keys part of the check. The last test needs no app and covers the home
 * section names and the recents view.
 */
#include "ui/ui_inspect.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "base/json/writer.hpp"
#include "ui/runner_test_support.hpp"

namespace sketvane::ui {
namespace {

using testing::Object;
using testing::Value;

using UiInspectTest = testing::AppFixture;

std::string text_of(const Value& v) { return base::json::to_string(v); }
// The result is JSON text, so a string member keeps its quotes and a null member reads null. A
// missing member gives <absent> without quotes, which cannot be mistaken for a string member
// holding that word.
std::string key(const Value& state, std::string_view k) {
  const Value* v = state.find(k);
  return v ? text_of(*v) : std::string("<absent>");
}

TEST_F(UiInspectTest, AFreshWindow) {
  const Value state = ui_state_json(*app);
  const auto members = state.as_object();
  // An assertion rather than an expectation: the lines below index the first and last member,
  // which must exist.
  ASSERT_GT(members.size(), 30u);
  EXPECT_EQ(members[0].key, "a11y");
  EXPECT_EQ(members[members.size() - 1].key, "windows");
  // Strictly less, so this proves byte order and also that no key occurs twice.
  for (std::size_t i = 1; i < members.size(); ++i) EXPECT_LT(members[i - 1].key, members[i].key);
  // Members are looked up by key, so the rows may stand in any order. A row with <absent> demands
  // that the key is missing, which is different from a row with null.
  const std::vector<std::pair<std::string_view, std::string>> expected = {
      {"a11y", "[]"},  // no frame was drawn
      {"annotationCards", "[]"},
      {"annotationFilter", R"("all")"},
      {"branchReview", "null"},
      {"canvas", R"({"guideDistances":[],"rect":[null,null,null,null],"renderWork":null})"},
      {"colorProfileDialog", "null"},
      {"comments",
       R"({"draft":null,"editing":null,"filter":"open","mentions":[],"open":null,"search":"","sort":"date"})"},
      {"colorPicker", "null"},
      {"cursor", "null"},
      {"devCompare", "null"},
      {"devFocus", "null"},
      {"exportPreview", "false"},
      {"home", "false"},
      {"homeSection", R"("recents")"},
      {"lastError", "null"},
      {"leftTab", R"("File")"},
      {"panels", R"({"left":240.0,"leftCollapsed":false,"right":240.0})"},
      {"palette", "false"},
      {"presentOptions",
       R"({"comments":false,"deviceFrame":true,"hotspotHints":true,"inspect":false,"scale":"fit"})"},
      {"presenter", "null"},
      {"presenting", "false"},
      {"preview", "null"},
      {"renderMs", "null"},
      {"rightTab", R"("Design")"},
      {"stylePicker", "null"},
      {"stylePickerView", R"("list")"},
      {"tabs", R"([{"live":null,"name":"Plan"}])"},
      {"textPreview", "false"},
      {"window", "0"},
      // Sources other parts of the window install are left out without them.
      {"focus", "<absent>"},
      {"tool", "<absent>"},
      {"repaintCauses", "[]"},
  };
  for (const auto& [k, v] : expected) EXPECT_EQ(key(state, k), v) << k;
}

// Sets many states at once, by requests where one exists and by direct writes elsewhere, then
// reads them all from a single object.
TEST_F(UiInspectTest, StatesSetByRequestsAndPanels) {
  // As a window that draws the player and the compare view has them.
  app->request_hooks.player_window = true;
  // Both flags must be set before the queue is handled; otherwise preview and view.devCompare are
  // refused and open nothing.
  app->request_hooks.dev_compare_window = true;
  // panel.devMode is a toggle: it leads to Inspect here because a fresh window starts on Design.
  // Sent twice it would end on Design again.
  ASSERT_TRUE(queue({{"panel.devMode", Value(Object{})},
                     {"panel.assets", Value(Object{})},
                     {"home.templates", Value(Object{})},
                     {"preview", Value(Object{{"start", Value(5)}})},
                     {"comment.new", Value(Object{{"x", Value(3)}, {"y", Value(4)}})},
                     {"view.devCompare", Value(Object{{"id", Value(8)}})},
                     {"dialog.colorProfile", Value(Object{})}}));
  app->ui.dev_mode.canvas_annotation_filter = dev_mode::ShowCategory{"spacing"};
  app->ui.style_picker = StylePickerState{.slot = StyleSlot::Effect};
  app->ui.style_picker_grid = true;
  app->ui.color_target = ColorTarget{ColorTarget::VariableMode{.variable = "VariableID:1", .mode = "1:0"}};
  app->ui.comments.edit_thread = 4;
  app->ui.comments.edit_index = 2;
  // The typed text has no place in the expected comments member below; editing shows just the
  // thread and the index, [4,2].
  app->ui.comments.edit_draft = "typed";
  app->canvas_rect = Rect{56, 40, 900, 700};
  app->render_ms = 3.5;
  app->render_work = Value(Object{{"kind", Value("partial")}, {"pixels", Value(1200)}});
  app->canvas_cursor = "rotate 45";
  (void)app->run_command("no.such", Value(Object{}));

  const Value state = ui_state_json(*app);
  EXPECT_EQ(key(state, "rightTab"), R"("Inspect")");
  EXPECT_EQ(key(state, "leftTab"), R"("Assets")");
  EXPECT_EQ(key(state, "home"), "true");
  EXPECT_EQ(key(state, "homeSection"), R"("templates")");
  // Only the preview pane is open: it holds the player, the presenter does not.
  EXPECT_EQ(key(state, "presenting"), "false");
  // The player opened by the preview request lives in its own pane, so it must not show up as the
  // presenter as well.
  EXPECT_EQ(key(state, "presenter"), "null");
  EXPECT_NE(key(state, "preview").find(R"("start":5)"), std::string::npos);
  // The request gave only the id; mode and split are the values a new compare state starts with.
  EXPECT_EQ(key(state, "devCompare"), R"({"id":8,"mode":"sideBySide","split":0.5})");
  // The colour profile dialog opened on the document's profile.
  EXPECT_EQ(key(state, "colorProfileDialog"), R"("srgb")");
  EXPECT_EQ(key(state, "dialogs"), R"({"about":false,"aboutTab":0,"changedFile":false,"export":false,"findReplace":false,)"
                                   R"("plugins":false,"preferences":false,"renameLayers":false,"shortcuts":false,"unsaved":false})");
  EXPECT_EQ(key(state, "annotationFilter"), R"("spacing")");
  EXPECT_EQ(key(state, "stylePicker"), R"("effect")");
  EXPECT_EQ(key(state, "stylePickerView"), R"("grid")");
  EXPECT_EQ(key(state, "colorPicker"), R"({"kind":"variableMode","mode":"1:0","variable":"VariableID:1"})");
  // The request sent the integers 3 and 4, but a draft position is kept as doubles, hence 3.0 and
  // 4.0.
  EXPECT_EQ(key(state, "comments"),
            R"({"draft":[3.0,4.0],"editing":[4,2],"filter":"open","mentions":[],"open":null,"search":"","sort":"date"})");
  EXPECT_EQ(key(state, "canvas"),
            R"({"guideDistances":[],"rect":[56.0,40.0,900.0,700.0],"renderWork":{"kind":"partial","pixels":1200}})");
  EXPECT_EQ(key(state, "renderMs"), "3.5");
  EXPECT_EQ(key(state, "cursor"), R"("rotate 45")");
  // The result of the unknown command was dropped above, yet its error text is still found here.
  EXPECT_EQ(key(state, "lastError"), R"("unknown command `no.such`")");

  // A draft at a position that is not a number.
  app->ui.comments.new_comment->x = std::numeric_limits<double>::quiet_NaN();
  app->ui.comments.new_comment->y = std::numeric_limits<double>::infinity();
  // Both coordinates turn into null while the pair stays, so a client can still tell an open draft
  // from none.
  EXPECT_NE(key(ui_state_json(*app), "comments").find(R"("draft":[null,null])"), std::string::npos);
}

TEST_F(UiInspectTest, InstalledSourcesAreCopiedInWhole) {
  app->inspect_sources.focus = [](const EditorApp&) {
    return Value(Object{{"region", Value("layers")}, {"keyboard", Value(true)}});
  };
  app->inspect_sources.player = [](const PresentState& p) { return Value(Object{{"frame", Value(p.start_frame)}}); };
  // Written directly, so the player_window flag that a present request needs is not involved.
  app->ui.presenting = present_new(11);
  const Value state = ui_state_json(*app);
  // The source gave region first; the written text has keyboard first, because keys are sorted
  // inside nested objects too.
  EXPECT_EQ(key(state, "focus"), R"({"keyboard":true,"region":"layers"})");
  EXPECT_EQ(key(state, "presenter"), R"({"frame":11})");
  EXPECT_EQ(key(state, "presenting"), "true");
}

TEST_F(UiInspectTest, DevFocusOnlyOnTheCurrentPage) {
  auto frame = app->run_command("node.create", Value(Object{{"type", Value("frame")}}));
  ASSERT_TRUE(frame);
  const std::uint64_t id = frame->find("id")->as_u64();
  engine::OpenDoc& tab = *app->engine.active_tab();
  tab.edit.dev_focus = id;
  EXPECT_EQ(key(ui_state_json(*app), "devFocus"), std::to_string(id));
  // Copied as a number before page.add, since the tab's page changes with that command.
  const std::uint64_t first_page = *tab.page;
  ASSERT_TRUE(app->run_command("page.add", Value(Object{})));
  ASSERT_NE(*app->engine.active_tab()->page, first_page);
  // The tab is fetched again after the command instead of using the earlier reference. Setting the
  // focus again makes sure that null comes from the page check and not from a focus cleared by
  // page.add.
  app->engine.active_tab()->edit.dev_focus = id;
  EXPECT_EQ(key(ui_state_json(*app), "devFocus"), "null");
  // An id with no node behind it has no way up to the current page, so the answer is none.
  app->engine.active_tab()->edit.dev_focus = 987654;  // gone
  EXPECT_EQ(visible_dev_focus(*app), std::nullopt);
}

TEST_F(UiInspectTest, ReduceMotionAsksTheHostOnlyWhenThePreferenceIsOff) {
  int asked = 0;
  app->host.system_reduce_motion = [&] {
    ++asked;
    return true;
  };
  EXPECT_EQ(key(ui_state_json(*app), "reduceMotion"), "true");
  EXPECT_EQ(asked, 1);
  app->engine.prefs.reduce_motion = true;
  // The preference alone decides here: the count stays at 1, so the host was not asked a second
  // time.
  EXPECT_EQ(key(ui_state_json(*app), "reduceMotion"), "true");
  EXPECT_EQ(asked, 1);
  app->engine.prefs.reduce_motion = false;
  // With the preference off and no host function to ask, the answer falls back to false.
  app->host.system_reduce_motion = nullptr;
  EXPECT_EQ(key(ui_state_json(*app), "reduceMotion"), "false");
}

TEST(HomeNamesTest, SectionsAndRecentsViews) {
  const std::vector<std::pair<std::string_view, std::optional<std::uint8_t>>> sections = {
      {"recents", 0}, {"online", 1}, {"templates", 2}, {"Templates", std::nullopt}, {"", std::nullopt}};
  for (const auto& [text, section] : sections) {
    EXPECT_EQ(parse_home_section(text), section) << text;
    // The way back is checked only for names that parsed; the others have no index.
    if (section) { EXPECT_EQ(home_section_name(*section), text); }
  }
  EXPECT_EQ(parse_recents_view("list"), true);
  EXPECT_EQ(parse_recents_view("grid"), false);
  EXPECT_EQ(parse_recents_view("List"), std::nullopt);

  engine::Prefs prefs;
  prefs.home_views["online"] = "grid";
  set_recents_view(true, prefs);
  EXPECT_EQ(prefs.home_views.at("recents"), "list");
  set_recents_view(false, prefs);
  EXPECT_EQ(prefs.home_views.at("recents"), "grid");
  // Setting the view twice leaves one recents entry, and the online entry is still there: two in
  // all.
  EXPECT_EQ(prefs.home_views.size(), 2u);
}

}  // namespace
}  // namespace sketvane::ui
