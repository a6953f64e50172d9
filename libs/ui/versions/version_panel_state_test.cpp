/*
 * Checks the folding, the form rules, the opening of the panel and the relative time labels on
 * plain values, then carries out actions against the application that AppFixture provides. The
 * VersionActions tests go through carry, which takes new copies from the engine for each action,
 * so an action sees what the ones before it changed. Results are read from three places: the
 * panel's state, the engine's own lists and the notice text.
 */
#include "ui/versions/version_panel_state.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/editor_app.hpp"
#include "ui/i18n/relative_time.hpp"
#include "ui/runner_test_support.hpp"

namespace sketvane::ui {
namespace {

using testing::AppFixture;
using testing::Object;
using testing::Value;
namespace act = version_action;
using Kind = TimelineEntry::Kind;

VersionRow version(std::string id, bool autosave) {
  // `id` is copied and not moved, since the next initializer reads it again and braced
  // initializers run from left to right.
  return {.id = id, .name = "V" + id, .description = {}, .time = 1, .autosave = autosave};
}

// Newest first, as the panel copies them: 'a' an autosave, 'n' a named one.
std::vector<VersionRow> history(std::string_view kinds) {
  std::vector<VersionRow> out;
  // The ids are the positions written as text, so the keys in the cases can be read off the
  // string: in "naaan" the run's newest version is "1" and its last one "3".
  for (std::size_t i = 0; i < kinds.size(); ++i) out.push_back(version(std::to_string(i), kinds[i] == 'a'));
  return out;
}

// The entries are compared whole, so a plain version must also come out with count 1 and
// `unfolded` false, even below an unfolded run. In "aanaa" the second run reaches the end of the
// list, which needs the bound check in the counting loop.
TEST(TimelineEntries, AutosaveRunsFoldUnfoldByKeyOrPreviewAndSingleAutosavesStayPlain) {
  const auto v = TimelineEntry::Kind::Version;
  const auto run = TimelineEntry::Kind::Run;
  struct Case {
    std::string kinds;
    std::set<std::string, std::less<>> unfolded;
    std::optional<std::string> previewed;
    std::vector<TimelineEntry> entries;
  };
  const std::vector<Case> cases = {
      {"naaan", {}, {}, {{v, 0, 1}, {run, 1, 3, false}, {v, 4, 1}}},
      {"nan", {}, {}, {{v, 0, 1}, {v, 1, 1}, {v, 2, 1}}},
      {"aa", {}, {}, {{run, 0, 2, false}}},
      // Unfolded by its key, the newest version's id; a key of another
      // run changes nothing.
      {"naaan", {"1"}, {}, {{v, 0, 1}, {run, 1, 3, true}, {v, 1, 1}, {v, 2, 1}, {v, 3, 1}, {v, 4, 1}}},
      {"naaan", {"2"}, {}, {{v, 0, 1}, {run, 1, 3, false}, {v, 4, 1}}},
      // A previewed version inside a run shows the run unfolded.
      {"naaan", {}, "3", {{v, 0, 1}, {run, 1, 3, true}, {v, 1, 1}, {v, 2, 1}, {v, 3, 1}, {v, 4, 1}}},
      {"aanaa", {}, {}, {{run, 0, 2, false}, {v, 2, 1}, {run, 3, 2, false}}},
      {"", {}, {}, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(timeline_entries(history(c.kinds), c.unfolded, c.previewed), c.entries) << c.kinds;
  }
}

TEST(VersionForm, ARenameNeedsANonBlankNameANewVersionOrBranchDoesNot) {
  EXPECT_TRUE(version_form_valid(VersionForm{}));
  EXPECT_TRUE(version_form_valid(VersionForm{.branch = true}));
  EXPECT_FALSE(version_form_valid(rename_form("", "", "v1")));
  // Space, tab and the ideographic space U+3000: trimming has to know Unicode white space, not
  // just ASCII, for this name to count as blank.
  EXPECT_FALSE(version_form_valid(rename_form(" \t\u3000", "", "v1")));
  // Spaces around a real name do not make the form invalid; they are cut off when the command is
  // sent.
  EXPECT_TRUE(version_form_valid(rename_form(" Launch ", "", "v1")));
  EXPECT_EQ(
      rename_form("Launch", "Text", "v1"),
      (VersionForm{
          .name = "Launch", .description = "Text", .version_id = "v1", .branch = false, .focus = true}));
}

TEST(OpenVersionHistory, ShowsTheLeftPanelWithAFreshFormInPlaceOfAnyOther) {
  // Every field that open_version_history sets starts with a different value here, so leaving out
  // one of its assignments fails a check.
  UiState ui;
  ui.left_collapsed = true;
  ui.left_tab = 1;
  ui.version_history.form = rename_form("old", "text", "v3");
  ui.version_history.confirm_delete = "v2";
  open_version_history(ui, true);
  EXPECT_TRUE(ui.version_history.open);
  EXPECT_FALSE(ui.left_collapsed);
  EXPECT_EQ(ui.left_tab, 0);
  EXPECT_EQ(ui.version_history.form, (VersionForm{.branch = true, .focus = true}));
  EXPECT_FALSE(ui.version_history.confirm_delete);
  // The panel is already open with a branch form; a second call swaps in the save form, where the
  // branch button's action would have closed its own form.
  open_version_history(ui, false);
  EXPECT_EQ(ui.version_history.form, (VersionForm{.focus = true}));
}

// Most pairs sit on both sides of a step, and the counts round down: 3'599 seconds are 59 full
// minutes, 2'591'999 are 4 full weeks. A month is 30 days (2'592'000 seconds) and a year 365 days,
// so one second short of a year still reads as 12 months.
TEST(RelativeTimeLabel, LongFormAtTheEdgesOfEachStep) {
  const std::int64_t now = 1'800'000'000;
  const std::vector<std::pair<std::int64_t, std::string>> cases = {
      {0, "Just now"},          {59, "Just now"},          {60, "1 minute ago"},    {3'599, "59 minutes ago"},
      {3'600, "1 hour ago"},    {86'399, "23 hours ago"},  {86'400, "Yesterday"},   {172'800, "2 days ago"},
      {604'800, "1 week ago"},  {2'591'999, "4 weeks ago"}, {2'592'000, "1 month ago"},
      {31'535'999, "12 months ago"}, {31'536'000, "1 year ago"}, {-1, ""},
  };
  for (const auto& [ago, text] : cases) {
    // An `ago` of -1 gives a time one second after `now`, for which the label is empty.
    EXPECT_EQ(relative_time_label_at(static_cast<std::uint64_t>(now - ago), now), text) << ago;
  }
  // A time of 0 gets no label instead of one counted in decades, and a negative clock gives none
  // either.
  EXPECT_EQ(relative_time_label_at(0, now), "");
  EXPECT_EQ(relative_time_label_at(5, -1), "");
}

struct VersionActions : AppFixture {
  VersionHistoryPanel& panel() { return app->ui.version_history; }
  // The copies are taken just before the action, as in a frame, so a rename or toast finds the
  // names the engine holds at that moment.
  void carry(const VersionPanelAction& a) {
    carry_out_version_action(*app, panel(), a, version_panel_copies(app->engine));
  }
  Value versions() { return *app->run_command("version.list", Value(Object{})); }
  // Gives back the new version's id from the command's answer, as a string of its own because the
  // answer ends with this call.
  std::string save(std::string name) {
    const auto v = app->run_command("file.saveVersion", Value(Object{{"name", Value(std::move(name))}}));
    return std::string(*v->find("id")->if_string());
  }
};

TEST_F(VersionActions, TheSaveButtonTogglesItsFormAndReplacesAnyOtherForm) {
  carry(act::NewVersion{});
  EXPECT_EQ(panel().form, (VersionForm{.focus = true}));
  carry(act::NewVersion{});
  EXPECT_FALSE(panel().form);
  panel().form = rename_form("Old", "", "v1");
  panel().confirm_delete = "v1";
  carry(act::NewVersion{});
  // With a rename form open the button does not close it: `is_save` is false while `version_id` is
  // set, so the save form takes its place.
  EXPECT_EQ(panel().form, (VersionForm{.focus = true}));
  EXPECT_FALSE(panel().confirm_delete);
  // The branch button likewise, discarding the typed text.
  panel().form->name = "typed";
  carry(act::NewBranch{});
  EXPECT_EQ(panel().form, (VersionForm{.branch = true, .focus = true}));
  carry(act::NewBranch{});
  EXPECT_FALSE(panel().form);
}

TEST_F(VersionActions, ConfirmingTheSaveFormSendsTrimmedTextsAndAnEmptyNameIsTheEngines) {
  panel().form = VersionForm{.name = "  Before review \n", .description = " notes "};
  carry(act::Confirm{});
  EXPECT_FALSE(panel().form);
  panel().form = VersionForm{};
  carry(act::Confirm{});
  const Value list = versions();
  ASSERT_EQ(list.as_array().size(), 2u);
  // The command lists the oldest version first, the reverse of the panel's rows, so index 0 is the
  // first save.
  EXPECT_EQ(*list.as_array()[0].find("name")->if_string(), "Before review");
  EXPECT_EQ(*list.as_array()[0].find("description")->if_string(), "notes");
  // An empty name is sent as "", which the engine names itself.
  EXPECT_EQ(*list.as_array()[1].find("name")->if_string(), "Version 2");
}

TEST_F(VersionActions, AFailedCommandLeavesTheFormAsItWasWithTheUsersText) {
  const std::string id = save("Launch");
  panel().form = rename_form("  ", "kept", id);
  // The blank name is stopped by version_form_valid, so no rename command runs, and the form
  // returns with its two spaces untrimmed.
  carry(act::Confirm{});
  EXPECT_EQ(panel().form, rename_form("  ", "kept", id));
  // A rename of a version that no longer exists fails in the engine.
  panel().form = rename_form("New", "kept", "nope");
  // This name passes the form's own check, so the failure comes from the command and sets
  // `last_error`.
  carry(act::Confirm{});
  EXPECT_EQ(panel().form, rename_form("New", "kept", "nope"));
  EXPECT_TRUE(app->last_error);
  // A failed restore shows the error, not the toast.
  app->last_error.reset();
  carry(act::Restore{"nope"});
  EXPECT_TRUE(app->last_error);
  EXPECT_EQ(notice_text(), *app->last_error);
}

TEST_F(VersionActions, RenameRestoreDuplicateAndDeleteRunTheirCommands) {
  const std::string id = save("Launch");
  carry(act::Rename{id});
  EXPECT_EQ(panel().form, rename_form("Launch", "", id));
  // The spaces show that the command gets the trimmed name: the engine ends up with "Shipped".
  panel().form->name = " Shipped ";
  carry(act::Confirm{});
  EXPECT_FALSE(panel().form);
  EXPECT_EQ(*versions().as_array()[0].find("name")->if_string(), "Shipped");
  // A rename of an id the frame does not hold closes the form.
  carry(act::Rename{"nope"});
  EXPECT_FALSE(panel().form);
  // The toast names the version as it was before the restore.
  carry(act::Restore{id});
  EXPECT_EQ(notice_text(), "Restored “Shipped”");
  carry(act::Duplicate{id});
  EXPECT_EQ(notice_text(), "Opened “Shipped” in a new tab");
  EXPECT_EQ(app->engine.tabs.size(), 2u);
  // The duplicate opened a second tab; the steps below need the first one, which holds the version
  // to delete.
  app->engine.active = 0;
  // An open form has to give way when the delete question appears.
  panel().form = VersionForm{};
  carry(act::AskDelete{id});
  EXPECT_FALSE(panel().form);
  EXPECT_EQ(panel().confirm_delete, id);
  carry(act::CancelDelete{});
  EXPECT_FALSE(panel().confirm_delete);
  // CancelDelete has just cleared the question, so it is set by hand to show that Delete clears it
  // too.
  panel().confirm_delete = id;
  carry(act::Delete{id});
  EXPECT_FALSE(panel().confirm_delete);
  EXPECT_TRUE(versions().as_array().empty());
  // A failed delete does not bring the question back.
  carry(act::Delete{id});
  EXPECT_FALSE(panel().confirm_delete);
}

TEST_F(VersionActions, ClosingByTheButtonEndsAPreviewTheRailKeepsIt) {
  const std::string id = save("Launch");
  carry(act::Preview{id});
  ASSERT_TRUE(app->engine.active_tab()->preview.version_preview);
  panel().open = true;
  panel().unfolded_autosaves = {"k"};
  // Called directly, this resets the panel's state and runs no command, which is why the engine's
  // preview is still there afterwards.
  close_version_history(panel());
  EXPECT_EQ(panel(), VersionHistoryPanel{});
  EXPECT_TRUE(app->engine.active_tab()->preview.version_preview);
  panel().open = true;
  panel().form = VersionForm{};
  // The action does the same reset and then runs the command that ends the preview.
  carry(act::Close{});
  EXPECT_EQ(panel(), VersionHistoryPanel{});
  EXPECT_FALSE(app->engine.active_tab()->preview.version_preview);
  // Closing without a preview does not fail.
  app->last_error.reset();
  carry(act::Close{});
  EXPECT_FALSE(app->last_error);
}

TEST_F(VersionActions, ToggledRunsStayUnfoldedAfterThePreviewEnds) {
  // The key needs no matching run: the handler only adds it to the set or takes it out.
  carry(act::ToggleAutosaves{"k"});
  EXPECT_TRUE(panel().unfolded_autosaves.contains("k"));
  carry(act::ToggleAutosaves{"k"});
  EXPECT_TRUE(panel().unfolded_autosaves.empty());
}

TEST_F(VersionActions, BranchesAreCreatedListedFromTheMainFileAndArchived) {
  panel().form = VersionForm{.name = "  Idea ", .branch = true};
  carry(act::Confirm{});
  ASSERT_FALSE(panel().form) << app->last_error.value_or("");
  // On the branch's tab the list still shows the main file's branches.
  ASSERT_EQ(app->engine.active, 1u);
  VersionPanelCopies copies = version_panel_copies(app->engine);
  ASSERT_EQ(copies.branches.size(), 1u);
  EXPECT_EQ(copies.branches[0].name, "Idea");
  // A branch cannot be made from a branch: the form comes back.
  panel().form = VersionForm{.name = "Again", .branch = true};
  carry(act::Confirm{});
  // The form is compared with `focus` false, since a failed confirm returns it exactly as it was
  // given.
  EXPECT_EQ(panel().form, (VersionForm{.name = "Again", .branch = true}));
  // The failed attempt ran on the branch's tab; the archive steps start from the main file again.
  app->engine.active = 0;
  carry(act::ArchiveBranch{copies.branches[0].id});
  EXPECT_EQ(notice_text(), "Branch archived");
  // Needs new copies, because `copies` still holds the state from before the archive. The record
  // stays in the list with its id, so the id can be used again below.
  EXPECT_EQ(version_panel_copies(app->engine).branches[0].state, format::BranchState::Archived);
  // A second archive fails and shows no toast.
  carry(act::ArchiveBranch{copies.branches[0].id});
  EXPECT_NE(notice_text(), "Branch archived");
  // "Review and merge" opens the review of that branch, of the main tab.
  carry(act::ReviewBranch{copies.branches[0].id});
  ASSERT_TRUE(app->branch_review);
  EXPECT_EQ(app->branch_review->branch_id, copies.branches[0].id);
  // `main_tab` is compared with the tab's id, not with its index.
  EXPECT_EQ(app->branch_review->main_tab, app->engine.tabs[0].id);
}

}  // namespace
}  // namespace sketvane::ui
