#include "ui/file_actions.hpp"

#include <gtest/gtest.h>

#include "platform/platform_test_support.hpp"
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "ui/runner_test_support.hpp"

namespace sketvane::ui {
namespace {

using testing::Object;
using testing::Value;

namespace fs = std::filesystem;

// Records what the dialogs were asked and answers from a script.
struct DialogLog {
  // Title, name and extensions describe the latest dialog only, while the counters add up over the
  // whole test.
  std::string title, default_name;
  std::vector<std::string> extensions;
  int opens = 0, saves = 0;
  // An expected holding an empty optional is a cancel, so a test that sets no answer cancels its
  // dialogs.
  DialogAnswer answer = std::optional<std::string>();
};

struct FileActionsTest : testing::AppFixture {
  DialogLog dialogs;
  // A folder of each test's own: the tests run side by side.
  platform::testing::ScratchDir folder;

  void SetUp() override {
    // The base set-up comes first because install_dialogs writes into the app.
    AppFixture::SetUp();
    install_dialogs();
  }
  void install_dialogs() {
    // The lambda reads dialogs.answer when it is called, so a test can change the answer between
    // two actions without installing the dialogs again.
    app->host.dialogs.open_file = [this](std::string_view title, std::span<const std::string> exts) {
      ++dialogs.opens;
      dialogs.title = title;
      dialogs.extensions.assign(exts.begin(), exts.end());
      return dialogs.answer;
    };
    app->host.dialogs.save_file = [this](std::string_view title, std::string_view name,
                                         std::span<const std::string> exts) {
      ++dialogs.saves;
      dialogs.title = title;
      dialogs.default_name = name;
      dialogs.extensions.assign(exts.begin(), exts.end());
      return dialogs.answer;
    };
  }
  std::string in_folder(const std::string& name) const { return (folder.path / name).string(); }
};

TEST_F(FileActionsTest, SavingAFileThatWasNeverSavedAsksWhereFirst) {
  save_active_file(*app);  // cancelled: nothing happens, nothing is said
  EXPECT_EQ(dialogs.saves, 1);
  EXPECT_EQ(dialogs.title, "Save as");
  // The fixture's document is named Plan and has no path, so the proposal is its name plus the
  // extension.
  EXPECT_EQ(dialogs.default_name, "Plan.sketvane");
  EXPECT_EQ(dialogs.extensions, std::vector<std::string>{"sketvane"});
  EXPECT_FALSE(app->notice);
  EXPECT_FALSE(app->engine.active_tab()->path);

  dialogs.answer = in_folder("plan.sketvane");
  save_active_file(*app);
  EXPECT_EQ(notice_text(), "Saved plan.sketvane");
  EXPECT_TRUE(fs::exists(folder.path / "plan.sketvane"));
  EXPECT_EQ(app->engine.active_tab()->path, in_folder("plan.sketvane"));

  // Now it has a path: saved in place, no dialog.
  (void)app->run_command("node.create", Value(Object{{"type", Value("rectangle")}}));
  // The new node gives this save something to write, so the check on unsaved() below says
  // something about it.
  save_active_file(*app);
  // Two is the count from the cancelled dialog and the answered one; this third save must not add
  // to it.
  EXPECT_EQ(dialogs.saves, 2);
  EXPECT_EQ(notice_text(), "Saved");
  EXPECT_FALSE(app->engine.active_tab()->unsaved());
}

// The tab reads what its file is called, and the file holds that name;
// the next Save as starts at the file itself.
TEST_F(FileActionsTest, SaveAsNamesTheDocumentAfterItsFile) {
  dialogs.answer = in_folder("signin.sketvane");
  save_as(*app);
  EXPECT_EQ(app->engine.active_tab()->document->name, "signin");
  // The rename after Save as is followed by a second save, which is why the tab has no unsaved
  // changes even though its name changed.
  EXPECT_FALSE(app->engine.active_tab()->unsaved());
  EXPECT_EQ(notice_text(), "Saved signin.sketvane");
  // The second dialog is cancelled: it is opened only to read the proposed name, and the document
  // must keep its own.
  dialogs.answer = std::optional<std::string>();
  save_as(*app);
  EXPECT_EQ(dialogs.default_name, in_folder("signin.sketvane"));
  EXPECT_EQ(app->engine.active_tab()->document->name, "signin");
}

TEST_F(FileActionsTest, AFailedSaveShowsTheErrorAndNoSavedNotice) {
  // The folders do not exist, so the command fails and save_as returns before it can set its own
  // notice. The notice is then the command's error.
  dialogs.answer = in_folder("no/such/folder/plan.sketvane");
  save_as(*app);
  ASSERT_TRUE(app->last_error);
  EXPECT_EQ(notice_text(), *app->last_error);
  EXPECT_NE(log.str().find("file.saveAs: "), std::string::npos);
}

TEST_F(FileActionsTest, SavingABranchTabSavesItsMainFile) {
  dialogs.answer = in_folder("main.sketvane");
  save_as(*app);
  ASSERT_TRUE(app->run_command("branch.create", Value(Object{{"name", Value("Idea")}})))
      << app->last_error.value_or("");
  ASSERT_EQ(app->engine.tabs.size(), 2u);
  // Creating the branch also makes it the active tab, so the save below starts from a tab without
  // a path.
  ASSERT_EQ(app->engine.active, 1u);
  // The branch has no path of its own: asking for one would be wrong.
  ASSERT_FALSE(app->engine.tabs[1].path);
  save_active_file(*app);
  // The single dialog is the one from save_as above; the branch was saved through the main file's
  // path.
  EXPECT_EQ(dialogs.saves, 1);
  EXPECT_EQ(notice_text(), "Saved");
}

TEST_F(FileActionsTest, OpeningFromTheHomeScreenSwitchesToTheEditor) {
  dialogs.answer = in_folder("plan.sketvane");
  save_as(*app);
  // Raised by hand so that the open has something to clear.
  app->ui.home_forced = true;
  open_file(*app);
  EXPECT_EQ(dialogs.title, "Open");
  EXPECT_EQ(dialogs.extensions, (std::vector<std::string>{"sketvane", "fig", "json", "svg", "png", "jpg", "jpeg",
                                                          "webp", "gif", "tif", "tiff"}));
  EXPECT_FALSE(app->ui.home_forced);

  // A file that does not open keeps the home screen and says why.
  app->ui.home_forced = true;
  dialogs.answer = in_folder("missing.sketvane");
  open_file(*app);
  EXPECT_TRUE(app->ui.home_forced);
  EXPECT_EQ(notice_text(), app->last_error.value_or("<no error>"));
}

TEST_F(FileActionsTest, ImportAndPlaceImageUseTheirOwnTitlesAndLists) {
  // The default answer cancels, so no import command runs and only the requests are compared.
  import_file(*app, true);
  EXPECT_EQ(dialogs.title, "Place image");
  EXPECT_EQ(dialogs.extensions, (std::vector<std::string>{"png", "jpg", "jpeg", "webp", "gif", "tif", "tiff"}));
  import_file(*app, false);
  EXPECT_EQ(dialogs.title, "Import");
  EXPECT_EQ(dialogs.extensions.front(), "svg");
  EXPECT_EQ(dialogs.extensions.back(), "fig");
  EXPECT_EQ(dialogs.opens, 2);
  EXPECT_FALSE(app->notice);
}

TEST_F(FileActionsTest, WithoutADialogTheNoticeSaysSo) {
  dialogs.answer = std::unexpected(std::string(kNoFileDialog));
  // The unary plus turns each lambda into a plain function pointer, which gives the list one
  // element type.
  for (auto action : {+[](EditorApp& a) { open_file(a); }, +[](EditorApp& a) { import_file(a, false); },
                      +[](EditorApp& a) { save_as(a); }}) {
    // Cleared each round, so that a notice left by the action before cannot satisfy the check.
    app->notice.reset();
    action(*app);
    EXPECT_EQ(notice_text(), kNoFileDialog);
  }
  // The dialog failed before any command was run, so there is a notice but no command error.
  EXPECT_FALSE(app->last_error);
  EXPECT_EQ(app->engine.tabs.size(), 1u);

  // The desktop's dialogs fail the same way, at once, when their program is
  // missing.
  app->host.dialogs = desktop_file_dialogs({}, "sketvane-no-such-dialog-program");
  for (auto action : {+[](EditorApp& a) { open_file(a); }, +[](EditorApp& a) { save_as(a); }}) {
    app->notice.reset();
    action(*app);
    EXPECT_EQ(notice_text(), kNoFileDialog);
  }
  EXPECT_EQ(app->engine.tabs.size(), 1u);
}

TEST(ProgramOnPathTest, FindsOnlyExecutableFiles) {
  platform::testing::ScratchDir dir;
  const fs::path tool = dir.path / "dialogtool";
  std::ofstream(tool) << "#!/bin/sh\n";
  ::chmod(tool.c_str(), 0755);
  std::ofstream(dir.path / "plain") << "text";
  // A folder normally has execute permission, so this case depends on the regular-file test and
  // not on the permission test.
  fs::create_directories(dir.path / "folder");
  const std::string path = "/nonexistent:" + dir.path.string();
  EXPECT_TRUE(program_on_path("dialogtool", path));
  EXPECT_FALSE(program_on_path("plain", path));
  EXPECT_FALSE(program_on_path("folder", path));
  EXPECT_FALSE(program_on_path("dialogtool", "/nonexistent"));
  // An empty value means the working folder, where no dialogtool is expected.
  EXPECT_FALSE(program_on_path("dialogtool", ""));
  EXPECT_FALSE(program_on_path("", path));
  EXPECT_TRUE(program_on_path(tool.string(), ""));  // a path, not a name
}

TEST(RecentsSortTest, KeysAndOrders) {
  // "Name" and "modified " with a trailing blank show that the text is neither case-folded nor
  // trimmed.
  const std::vector<std::pair<std::string_view, std::optional<std::uint8_t>>> keys = {
      {"name", 0}, {"created", 1}, {"modified", 2}, {"Name", std::nullopt}, {"", std::nullopt}, {"modified ", std::nullopt}};
  for (const auto& [text, key] : keys) EXPECT_EQ(recents_sort_key(text), key) << text;

  engine::Prefs prefs;
  set_recents_sort(false, 0, prefs);
  EXPECT_EQ(prefs.home_sort, "name");
  EXPECT_EQ(prefs.home_order, "asc");
  set_recents_sort(true, 1, prefs);
  EXPECT_EQ(prefs.home_sort, "created");
  EXPECT_EQ(prefs.home_order, "desc");
}

TEST(PathFileNameTest, LastComponent) {
  // In the last case C3 A9 is a valid é and stays, while the lone FF becomes EF BF BD.
  const std::vector<std::pair<std::string_view, std::string>> cases = {
      {"/home/ann/plan.sketvane", "plan.sketvane"},
      {"plan.sketvane", "plan.sketvane"},
      {"/home/ann/designs/", "designs"},
      {"/", ""},
      {"", ""},
      {"/home/..", ""},
      {"/tmp/caf\xC3\xA9\xFF.sketvane", "caf\xC3\xA9\xEF\xBF\xBD.sketvane"},
  };
  for (const auto& [path, name] : cases) EXPECT_EQ(path_file_name(path), name) << path;
}

}  // namespace
}  // namespace sketvane::ui
