// The dialog host drawn in a window of its own with a real editor
// application: the buttons are clicked where their accessibility nodes
// say, and the document and the window state are read back.

#include <gtest/gtest.h>
#include <fmt/format.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <array>
#include <functional>
#include <optional>
#include <string>

#include "base/json/writer.hpp"
#include "ui/a11y/a11y_state.hpp"
#include "ui/dialogs/about_page.hpp"
#include "ui/dialogs/credits.hpp"
#include "ui/dialogs/dialog_host.hpp"
#include "ui/dialogs/themed_window.hpp"
#include "ui/editor_app.hpp"
#include "ui/runner_test_support.hpp"
#include "ui/scene_test_support.hpp"
#include "ui/translate.hpp"
#include "ui/widget_memory.hpp"

namespace sketvane::ui {
namespace {

namespace json = base::json;

// Keeps one window for the whole test, so that the widget memory, the ImGui state and the reported
// nodes carry over from one draw to the next. A test sets a field of app->ui to open a dialog,
// clicks by label and reads the same field back.
class DialogHostScene : public testing::AppFixture {
 protected:
  // The base class sets up first. The opened window is moved out only after the assertion, since a
  // failed open holds an error instead.
  void SetUp() override {
    AppFixture::SetUp();
    auto opened = testing::SceneWindow::open(900, 640);
    ASSERT_TRUE(opened) << opened.error();
    window = std::move(*opened);
  }

  // Three frames by default give a dialog time to get past its hidden first frame and settle in
  // the centre.
  void draw(int frames = 3, const testing::SceneInput& input = {}) {
    window->draw(
        [&](int) {
          // Starts the node list of this frame before the dialogs add to it; centre_of reads that
          // list after the draw.
          a11y_begin_frame(widget_memory(ImGui::GetCurrentContext()), false);
          dialog_host(*app, {});
        },
        frames, input);
  }
  // The centre of the last frame's node with the label; `field` picks text
  // inputs (they carry a value) or the others.
  std::optional<std::array<float, 2>> centre_of(std::string_view label, bool field = false) {
    // Works on the nodes in their JSON form and returns the first one that fits, or nothing if the
    // label was not reported.
    const json::Value nodes = a11y_nodes_json(a11y_nodes(widget_memory(window->context())));
    for (const json::Value& n : nodes.as_array()) {
      const json::Value* l = n.find("label");
      if (!l || !l->is_string() || l->as_string() != label) continue;
      // Skips text inputs unless they were asked for, so a button is found even if an input
      // carries the same label.
      if ((n.find("value") != nullptr) != field) continue;
      const auto& b = n.find("bounds")->as_array();
      // Averages opposite edges: bounds of 100, 40, 180, 60 give the point 140, 50.
      return std::array<float, 2>{static_cast<float>((*b[0].number_as_f64() + *b[2].number_as_f64()) / 2),
                                  static_cast<float>((*b[1].number_as_f64() + *b[3].number_as_f64()) / 2)};
    }
    return std::nullopt;
  }
  // Presses and releases the left button on the node.
  void click(std::string_view label) {
    // Draws first, because a state set by the test since the last draw has no nodes yet.
    draw();
    const auto at = centre_of(label);
    // An assertion in a helper leaves only the helper: the test itself goes on after a missing
    // label, with the failure recorded.
    ASSERT_TRUE(at) << "no " << label;
    // The mouse rests on the point in all four frames and the button is down in frame 1 alone, so
    // the release follows with the pointer still on the widget. The remaining frames let the
    // dialog react.
    draw(4, [&](ImGuiIO& io, int frame) {
      io.MousePos = {(*at)[0], (*at)[1]};
      io.MouseDown[0] = frame == 1;
    });
  }
  // Creates the layer through the command runner, and returns 0 after a recorded failure.
  std::uint64_t rectangle(const std::string& name) {
    auto r = app->run_command("node.create", json::Value(json::Object{{"type", json::Value("rectangle")},
                                                                       {"name", json::Value(name)}}));
    EXPECT_TRUE(r) << app->last_error.value_or("");
    return r ? r->find("id")->as_u64() : 0;
  }
  // Needs an open document and an id that exists in it; neither pointer is checked.
  std::string name_of(std::uint64_t id) { return app->engine.active_tab()->document->node(id)->name; }

  std::unique_ptr<testing::SceneWindow> window;
};

TEST_F(DialogHostScene, RenameRunsTheRuleOnceAndCloses) {
  const std::vector<doc::NodeId> ids = {rectangle("a"), rectangle("b"), rectangle("c")};
  // $N with start 0 over three layers counts 2, 1, 0 in the order of the ids.
  app->ui.rename_layers = RenameLayersState{.ids = ids, .find = "", .to = "Card $N", .start = 0, .regex = false};
  // Taken after the rectangles were created, so that only the steps of the rename are counted.
  const std::size_t steps = app->engine.active_tab()->undo.size();
  click("Rename");
  EXPECT_FALSE(app->ui.rename_layers) << "renaming closes the dialog";
  EXPECT_EQ(name_of(ids[0]), "Card 2");
  EXPECT_EQ(name_of(ids[2]), "Card 0");
  EXPECT_EQ(app->engine.active_tab()->undo.size(), steps + 1) << "one undo step for all layers";
}

TEST_F(DialogHostScene, AnInvalidExpressionDisablesRenameAndCancelForgetsTheFields) {
  const std::vector<doc::NodeId> ids = {rectangle("a"), rectangle("b")};
  // An unclosed group is an error as a regular expression, although the same text would pass as a
  // literal match.
  app->ui.rename_layers = RenameLayersState{.ids = ids, .find = "(", .to = "x", .start = 1, .regex = true};
  click("Rename");
  // Has to be an assertion: the click on Cancel below needs the dialog to be there still.
  ASSERT_TRUE(app->ui.rename_layers) << "a disabled Rename does nothing";
  EXPECT_EQ(name_of(ids[0]), "a");
  click("Cancel");
  EXPECT_FALSE(app->ui.rename_layers);
}

TEST_F(DialogHostScene, FindRunsOnlyWithATextAndToastsTheMatches) {
  // The replacement text alone must not start a search.
  app->ui.find_replace = FindReplaceState{"", "x"};
  click("Find");
  EXPECT_FALSE(app->notice) << "an empty Find runs nothing and shows no toast";
  rectangle("Hello");
  // In lower case on purpose: the layer "Hello" has to be found regardless of case, and by its
  // name, since a search covers layer names.
  app->ui.find_replace = FindReplaceState{"hello", ""};
  click("Find");
  ASSERT_TRUE(app->notice);
  EXPECT_EQ(app->notice->text, "1 match");
  EXPECT_EQ(app->ui.find_replace, (FindReplaceState{"hello", ""})) << "the dialog stays open with its texts";
}

// A dialog that sizes itself to its content is laid out hidden in its
// first frame, before it stands centred: its widgets are reported from the
// frame it shows in, where it is drawn, so a reader clicking a reported
// row hits it.
TEST_F(DialogHostScene, ADialogsWidgetsAreReportedOnlyWhereItIsDrawn) {
  rectangle("Card");
  app->ui.export_open = true;
  // One frame only, to catch the dialog while it is still being laid out.
  draw(1);
  const std::optional<std::array<float, 2>> first = centre_of("PNG @2x");
  draw(3);
  const std::optional<std::array<float, 2>> settled = centre_of("PNG @2x");
  ASSERT_TRUE(settled) << "the export dialog lists its presets";
  // No node in the first frame is fine. If one is reported, it must already be at the final place,
  // or a click on it would miss the row.
  if (first) {
    EXPECT_EQ(*first, *settled) << "the first frame reported the row at " << (*first)[0] << "," << (*first)[1]
                                << ", away from where it is drawn";
  }
  // The point clicked comes from the reported nodes, so this fails if the row is drawn elsewhere.
  click("PNG @2x");
  EXPECT_FALSE(app->ui.export_open) << "a click where the row is reported chooses it";
}

TEST_F(DialogHostScene, KeepValuesSwitchesTheProfileWithoutConverting) {
  app->ui.colour_profile_choice = doc::ColorProfile::Srgb;
  draw();
  EXPECT_FALSE(centre_of("Keep values")) << "the current profile chosen: no buttons";
  // Picking a profile only changes the stored choice; the dialog stays open until one of its
  // buttons gives a decision.
  click("Display P3");
  EXPECT_EQ(app->ui.colour_profile_choice, doc::ColorProfile::DisplayP3);
  // Sends the command with convert false, which still changes the document's profile, and then
  // closes the dialog.
  click("Keep values");
  EXPECT_EQ(app->engine.active_tab()->document->color_profile, doc::ColorProfile::DisplayP3);
  EXPECT_FALSE(app->ui.colour_profile_choice);

  // Without a document the dialog closes at once.
  app = make_app(std::nullopt);
  // Set again because the application was replaced. The draw reads app on each frame, so the
  // existing window now shows the new one.
  app->ui.colour_profile_choice = doc::ColorProfile::Srgb;
  // One frame is enough, as the dialog gives up before it begins a window.
  draw(1);
  EXPECT_FALSE(app->ui.colour_profile_choice);
}

// Reference pictures of the dialogs: Preferences in both themes and in
// German (a text missing from the translation table shows in English),
// Rename layers with its preview, the colour profile dialog with the
// Display P3 note, and both About tabs.
class DialogPictures : public testing::AppFixture {
 protected:
  // Opens a new window for each picture, so no widget state is left from the one before. `open`
  // runs before the host in each of the three frames, so it must bear being repeated. The
  // comparison returns a text only when the pictures differ.
  void expect_picture(std::string_view name, bool dark, const std::function<void()>& open) {
    auto window = testing::SceneWindow::open(900, 640, dark);
    ASSERT_TRUE(window) << window.error();
    const auto picture = (*window)->draw(
        [&](int) {
          a11y_begin_frame(widget_memory(ImGui::GetCurrentContext()), false);
          open();
          // The empty function leaves the shortcuts window out of the pictures.
          dialog_host(*app, {});
        },
        3, [](ImGuiIO& io, int) { io.MousePos = {1, 1}; });
    // The mouse was parked in the corner at 1, 1 during the draw, so that no widget of a centred
    // dialog is shown hovered.
    const auto problem = testing::compare_with_reference(picture, name);
    EXPECT_FALSE(problem) << *problem;
  }
};

TEST_F(DialogPictures, Preferences) {
  auto open = [&] { app->ui.preferences_open = true; };
  expect_picture("dialog_preferences", false, open);
  // The stored preference and the theme of the test window are separate settings, so both are
  // switched for the dark picture.
  app->engine.prefs.theme = "dark";
  expect_picture("dialog_preferences_dark", true, open);
  app->engine.prefs.theme = "light";
  app->engine.prefs.language = "de";
  // Called for its effect on the translations, not for its result. That effect outlasts the
  // window, so English is set again after the picture.
  parse_language_pref("de", std::nullopt);
  expect_picture("dialog_preferences_de", false, open);
  parse_language_pref("en", std::nullopt);
}

TEST_F(DialogPictures, RenameLayersWithItsPreview) {
  std::vector<doc::NodeId> ids;
  // Seven layers, two more than the preview has rows for.
  for (const char* name : {"Card", "Card copy", "Badge", "Avatar", "Title", "Footer", "Icon"}) {
    auto r = app->run_command("node.create", json::Value(json::Object{{"type", json::Value("rectangle")},
                                                                       {"name", json::Value(name)}}));
    ASSERT_TRUE(r);
    ids.push_back(r->find("id")->as_u64());
  }
  expect_picture("dialog_rename_layers", false, [&] {
    // Only in the first frame: the host writes the edited state back, and setting it each time
    // would overwrite that.
    if (!app->ui.rename_layers) {
      app->ui.rename_layers = RenameLayersState{.ids = ids, .find = "", .to = "Item $n", .start = 1, .regex = false};
    }
  });
}

TEST_F(DialogPictures, ColourProfileWithTheDisplayP3Note) {
  // Storing the same choice in each frame is harmless here, because nothing is clicked.
  expect_picture("dialog_colour_profile", false, [&] { app->ui.colour_profile_choice = doc::ColorProfile::DisplayP3; });
}

TEST_F(DialogPictures, AboutTabs) {
  expect_picture("dialog_about", false, [&] { app->ui.about_open = true; });
  // The Contributors tab of fixed statistics (the built-in ones change with
  // every commit), as a table sorted by lines added.
  const ContributorStats people[] = {
      {.login = "mira", .first = "2025-03-01T10:00:00Z", .last = "2026-11-30T09:00:00Z", .prs = 41,
       .commits = 1234, .added = 98765, .deleted = 43210, .bin_added = 12, .bin_deleted = 3},
      {.login = "tomek", .first = "2025-06-12T10:00:00Z", .last = "2026-02-02T09:00:00Z", .real_name = "Tomek N.",
       .prs = 7, .commits = 88, .added = 1500, .deleted = 2734},
      {.login = "ines", .first = "", .last = "", .prs = 0, .commits = 1, .added = 4, .deleted = 0},
  };
  // The last number is the sum of the commits above: 1234 + 88 + 1 = 1323.
  const CreditsData credits{people, {}, 1323};
  auto window = testing::SceneWindow::open(900, 640, false);
  ASSERT_TRUE(window) << window.error();
  // Stored before the first frame, so that the page starts with the table sorted by added lines,
  // largest first, instead of its default view. This needs the window's own memory, which is why
  // the helper above is not used.
  widget_memory((*window)->context())
      .store(widget_id("credits_view"), CreditsViewState{.ascending = false, .table = true,
                                                         .name_display = NameDisplay::RealName,
                                                         .order = CreditsOrder::Added});
  const auto picture = (*window)->draw(
      [&](int) {
        // Applies to the next window begun, so it has to come before the ThemedWindow.
        centre_next_window();
        bool open = true;
        const UiTokens tokens = ui_tokens(widget_memory(ImGui::GetCurrentContext()));
        const ThemedWindow frame(tr("About tallowbay UI"), "About tallowbay UI", &open, tokens);
        AboutTab tab = AboutTab::Contributors;
        // Called directly rather than through the dialog host, which passes no credits of its own.
        // Tab and statistics are therefore the same in each frame.
        if (frame.visible()) about_page(*app, tokens, tab, credits);
      },
      3, [](ImGuiIO& io, int) { io.MousePos = {1, 1}; });
  const auto problem = testing::compare_with_reference(picture, "dialog_about_contributors");
  EXPECT_FALSE(problem) << *problem;
}

// The contributors' table of many people: its header stays in place while
// the body under it scrolls, and the body is at most 296 points less the
// item spacing high.
TEST_F(DialogHostScene, TheContributorsHeaderStaysOverABodyThatScrolls) {
  std::vector<std::string> logins;
  // Two digits keep the order by login equal to the order by number; without the zero, p10 would
  // sort before p2.
  for (int i = 0; i < 40; ++i) logins.push_back(fmt::format("p{:02}", i));
  std::vector<ContributorStats> people;
  for (const std::string& login : logins) {
    people.push_back({.login = login, .first = "2025-03-01T10:00:00Z", .last = "2026-11-30T09:00:00Z", .commits = 1});
  }
  // Forty people with one commit each make a total of 40.
  const CreditsData credits{people, {}, 40};
  widget_memory(window->context())
      .store(widget_id("credits_view"), CreditsViewState{.ascending = true, .table = true,
                                                         .name_display = NameDisplay::Username,
                                                         .order = CreditsOrder::Login});
  // Filled in while drawing, when the window's style is at hand, and used for the height check
  // afterwards.
  float spacing = 0;
  // Draws the page itself with the fixed credits, and starts the node list on each frame so that
  // centre_of sees these rows.
  const auto frames = [&](int count, const testing::SceneInput& input) {
    window->draw(
        [&](int) {
          a11y_begin_frame(widget_memory(ImGui::GetCurrentContext()), false);
          centre_next_window();
          bool open = true;
          const UiTokens tokens = ui_tokens(widget_memory(ImGui::GetCurrentContext()));
          const ThemedWindow frame(tr("About tallowbay UI"), "About tallowbay UI", &open, tokens);
          spacing = ImGui::GetStyle().ItemSpacing.y;
          AboutTab tab = AboutTab::Contributors;
          if (frame.visible()) about_page(*app, tokens, tab, credits);
        },
        count, input);
  };
  // Gives the vertical centre of the node, not its upper edge. That serves to compare one node's
  // position before and after scrolling.
  const auto top_of = [&](std::string_view label) -> std::optional<float> {
    const auto at = centre_of(label);
    return at ? std::optional((*at)[1]) : std::nullopt;
  };
  frames(3, [](ImGuiIO& io, int) { io.MousePos = {1, 1}; });
  const std::optional<float> header = top_of("Commits");
  const std::optional<float> row = top_of("@p05");
  // Both must be reported before the scroll, as they are the positions compared with later.
  ASSERT_TRUE(header && row);
  const ImGuiWindow* body = nullptr;
  // The scrolling area is an ImGui window of its own, found by a part of its name because the rest
  // of the name is not fixed here.
  for (const ImGuiWindow* w : window->context()->Windows) {
    if (std::string_view(w->Name).find("/credits_table_") != std::string_view::npos) body = w;
  }
  ASSERT_TRUE(body) << "the body scrolls in an area of its own";
  // With an item spacing of 8 the height is 288; the lower bound of 22 matters only for a very
  // large spacing.
  EXPECT_FLOAT_EQ(body->Size.y, std::max(296.0f - spacing, 22.0f));

  // The wheel turned over the body.
  const float x = body->Pos.x + 200, y = body->Pos.y + 100;
  // A negative wheel value scrolls down. It is turned in the first two frames and then set to 0,
  // so that the list comes to rest before the positions are read.
  frames(4, [&](ImGuiIO& io, int frame) {
    io.MousePos = {x, y};
    io.MouseWheel = frame < 2 ? -3.0f : 0.0f;
  });
  // Compared exactly: the header may not move at all.
  EXPECT_EQ(top_of("Commits"), header) << "the header stays";
  // Checked first, since the comparison below dereferences the result.
  ASSERT_TRUE(top_of("@p05"));
  EXPECT_LT(*top_of("@p05"), *row) << "the rows move up under it";
}

}  // namespace
}  // namespace sketvane::ui
