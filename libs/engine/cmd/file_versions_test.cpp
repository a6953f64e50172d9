/*
 * Runs the version commands by name against engines held in memory, most of them with one clean
 * tab "Plan", and checks the JSON answers, the error texts and the tab's state afterwards. The
 * tests edit a design by renaming the file: the name is a field of the document, so a new one
 * makes it differ from the last version. Where a limit or a broken version is needed, versions are
 * put into the history directly or through save_version with a fixed clock. Handles kept from
 * before a command show by identity whether the document was replaced.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/json/value.hpp"
#include "base/json/writer.hpp"
#include "engine/cmd/file_versions_p.hpp"
#include "engine/cmd/file_history_test_support.hpp"
#include "engine/core/command_table_test_support.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/engine.hpp"
#include "engine/files/files_test_support.hpp"
#include "engine/core/undo.hpp"
#include "format/versions.hpp"

namespace sketvane::engine {
namespace {

using base::json::Object;
using base::json::Value;

using testing::fails;
using testing::run;

Value at_index(std::uint64_t i) { return Value(Object{{"index", i}}); }

// An engine with one clean tab "Plan".
Engine plan() {
  Engine e;
  run(e, "file.new", Value(Object{{"name", "Plan"}}));
  return e;
}

void rename_file(Engine& e, std::string name) { run(e, "file.rename", Value(Object{{"name", std::move(name)}})); }

std::vector<std::string> names(Engine& e) {
  std::vector<std::string> out;
  const Value list = run(e, "version.list");
  for (const auto& v : list.as_array()) out.emplace_back(v.find("name")->as_string());
  return out;
}

std::size_t autosaves(const OpenDoc& tab) {
  return static_cast<std::size_t>(std::ranges::count_if(tab.file.versions, &FileVersion::is_auto));
}

TEST(VersionCommands, Table) {
  for (const auto& c : testing::load_command_cases("engine/versions.cases")) testing::run_command_case(c, Engine());
}

TEST(VersionCommands, SavedVersionsHaveIncreasingMillisecondIdsAndCutTexts) {
  Engine e = plan();
  // Saved in a tight loop, several land in the same millisecond: each id
  // is then one more than the last.
  std::uint64_t last = 0;
  for (int i = 0; i < 12; ++i) {
    Value v = run(e, "file.saveVersion", Value(Object{{"name", fmt::format("V{}", i)}}));
    const std::uint64_t id = std::stoull(std::string(v.find("id")->as_string()));
    EXPECT_GT(id, last);
    last = id;
    EXPECT_EQ(v.find("index")->as_u64(), static_cast<std::uint64_t>(i));
    EXPECT_EQ(v.find("auto"), nullptr);
  }
  // A blank name counts the history.
  Value unnamed = run(e, "file.saveVersion", Value(Object{{"name", "   "}, {"description", "  why  "}}));
  // Twelve versions are there already, so the blank name becomes the count plus one. The
  // description loses its outer spaces.
  EXPECT_EQ(unnamed.find("name")->as_string(), "Version 13");
  EXPECT_EQ(unnamed.find("description")->as_string(), "why");

  std::string long_name;
  // 250 letters of two bytes each are 500 bytes. Cutting by characters leaves 200 letters in 400
  // bytes, which a cut by bytes at the same limit would not.
  for (int i = 0; i < 250; ++i) long_name += "é";
  Value cut = run(e, "file.saveVersion",
                  Value(Object{{"name", long_name}, {"description", std::string(3000, 'd')}}));
  EXPECT_EQ(cut.find("name")->as_string(), long_name.substr(0, 400));  // 200 two-byte characters
  EXPECT_EQ(cut.find("description")->as_string().size(), 2000u);
  EXPECT_TRUE(e.active_tab()->unsaved()) << "a new version is an unsaved change of the file";
}

TEST(VersionCommands, AutosaveOnlyWhenSomethingChangedSinceTheLastVersion) {
  Engine e = plan();
  // A new tab still holds the record that counts as saved and has no changed version records, so
  // there is nothing to autosave.
  EXPECT_EQ(base::json::to_string(run(e, "version.autosave")), R"({"saved":false})");
  rename_file(e, "Plan 2");
  Value saved = run(e, "version.autosave");
  ASSERT_TRUE(saved.find("saved")->as_bool());
  EXPECT_EQ(saved.find("version")->find("name")->as_string(), "Autosave");
  EXPECT_TRUE(saved.find("version")->find("auto")->as_bool());
  // The file is still unsaved here, so it isn't the clean check that refuses but the comparison
  // with the last version.
  EXPECT_EQ(base::json::to_string(run(e, "version.autosave")), R"({"saved":false})");
  // A named version of the design counts as well.
  rename_file(e, "Plan 3");
  run(e, "file.saveVersion");
  EXPECT_EQ(base::json::to_string(run(e, "version.autosave")), R"({"saved":false})");
}

TEST(VersionCommands, TwentyAutosavesAtMostAndAHundredVersions) {
  Engine e = plan();
  // The named version comes first to show that dropping an autosave skips it.
  run(e, "file.saveVersion", Value(Object{{"name", "Named"}}));
  // The 21st round finds 20 autosaves, drops the one of "Plan 0" and adds its own: 1 named and 20
  // automatic versions make 21.
  for (int i = 0; i < 21; ++i) {
    rename_file(e, fmt::format("Plan {}", i));
    ASSERT_TRUE(run(e, "version.autosave").find("saved")->as_bool());
  }
  OpenDoc& tab = *e.active_tab();
  EXPECT_EQ(autosaves(tab), 20u);
  EXPECT_EQ(tab.file.versions.size(), 21u);
  EXPECT_EQ(tab.file.versions.front().name, "Named");

  // Fill the history up to the limit with named versions.
  while (tab.file.versions.size() < file_cmd::kMaxHistory) {
    // save_version is called directly with the clock fixed at 1000, so the ids go 1000, 1001 and
    // on. It takes 79 rounds to get from 21 to 100.
    rename_file(e, fmt::format("Fill {}", tab.file.versions.size()));
    (void)file_cmd::save_version(*e.active_tab(), 1000, "Named", "", false);
  }
  // Twenty autosaves could make room, yet a save by command refuses a full history instead of
  // dropping one.
  EXPECT_EQ(fails(e, "file.saveVersion"),
            "command `file.saveVersion` is not available right now: the version history is full (100 versions): "
            "delete old versions first");
  rename_file(e, "Once more");
  // Index 0 is "Named", so index 1 is the oldest autosave. Afterwards the next autosave has moved
  // into its place.
  const std::string oldest_auto = e.active_tab()->file.versions[1].id;
  ASSERT_TRUE(run(e, "version.autosave").find("saved")->as_bool());
  EXPECT_EQ(e.active_tab()->file.versions.size(), 100u);
  EXPECT_NE(e.active_tab()->file.versions[1].id, oldest_auto) << "the oldest autosave makes room";

  // A history of named versions only has no room for an autosave.
  Engine full = plan();
  // save_version doesn't compare with the last version, so the same unchanged design can fill the
  // history a hundred times.
  for (std::size_t i = 0; i < file_cmd::kMaxHistory; ++i)
    (void)file_cmd::save_version(*full.active_tab(), 1000, "Named", "", false);
  rename_file(full, "Changed");
  // The design did change, so the refusal comes from the history, where no autosave can be
  // dropped. The command gives it as an answer, not an error.
  EXPECT_EQ(base::json::to_string(run(full, "version.autosave")), R"({"saved":false})");
}

TEST(VersionCommands, ListPreviewAndExit) {
  Engine e = plan();
  for (const char* name : {"A", "B", "C"}) {
    // File and version get the same name, so the document's name shows later which version a
    // preview put up.
    rename_file(e, name);
    run(e, "file.saveVersion", Value(Object{{"name", name}}));
  }
  rename_file(e, "Now");
  const DocHandle current = e.active_tab()->document;
  Value list = run(e, "version.list");
  ASSERT_EQ(list.as_array().size(), 3u);
  for (std::uint64_t i = 0; i < 3; ++i) EXPECT_EQ(list.as_array()[i].find("index")->as_u64(), i);

  Value shown = run(e, "version.preview", at_index(1));
  EXPECT_EQ(shown.find("name")->as_string(), "B");
  // The preview's own answer lacks the key; it appears in the list.
  EXPECT_EQ(shown.find("previewing"), nullptr);
  EXPECT_EQ(e.active_tab()->document->name, "B");
  list = run(e, "version.list");
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(list.as_array()[i].find("previewing") != nullptr, i == 1) << i;

  // Another version replaces the one shown; exit goes back to the design.
  run(e, "version.preview", Value(Object{{"id", e.active_tab()->file.versions[0].id}}));
  EXPECT_EQ(e.active_tab()->document->name, "A");
  EXPECT_TRUE(run(e, "version.exitPreview").find("ended")->as_bool());
  // The record from before the previews is back, not an equal copy, so looking at versions doesn't
  // count as an edit.
  EXPECT_TRUE(e.active_tab()->document.same_record(current));
  list = run(e, "version.list");
  for (const auto& v : list.as_array()) EXPECT_EQ(v.find("previewing"), nullptr);
}

TEST(VersionCommands, APreviewOfACleanFileLeavesItClean) {
  Engine e = plan();
  run(e, "file.saveVersion");
  e.active_tab()->file.file_records_changed = false;  // as after a save
  run(e, "version.preview", at_index(0));
  run(e, "version.exitPreview");
  // A preview swaps the tab's document for a while; left in place, the swap would make the file
  // look edited.
  EXPECT_FALSE(e.active_tab()->unsaved());
  EXPECT_EQ(base::json::to_string(run(e, "version.autosave")), R"({"saved":false})");
}

TEST(VersionCommands, SavingAVersionDuringAPreviewSavesTheCurrentDesign) {
  Engine e = plan();
  run(e, "file.saveVersion", Value(Object{{"name", "Old"}}));
  rename_file(e, "Current");
  // The tab now shows the document named "Plan", so a save of what is shown would be caught by the
  // name check at the end.
  run(e, "version.preview", at_index(0));
  run(e, "file.saveVersion", Value(Object{{"name", "New"}}));
  const OpenDoc& tab = *e.active_tab();
  EXPECT_FALSE(tab.preview.version_preview.has_value());
  EXPECT_EQ(tab.document->name, "Current");
  // Reads the design back from the version, as its JSON has the version's name and not the
  // document's.
  auto design = format::load_version_design(tab.file.versions.back());
  ASSERT_TRUE(design.has_value());
  EXPECT_EQ((*design)->name, "Current");
}

TEST(VersionCommands, RenameAndDelete) {
  Engine e = plan();
  rename_file(e, "Changed");
  run(e, "version.autosave");
  run(e, "file.saveVersion", Value(Object{{"name", "Two"}, {"description", "keep"}}));
  e.active_tab()->file.file_records_changed = false;

  Value renamed = run(e, "version.rename", Value(Object{{"index", 0}, {"name", "  Launch  "}}));
  EXPECT_EQ(renamed.find("name")->as_string(), "Launch");
  EXPECT_EQ(renamed.find("auto"), nullptr) << "a named autosave is a named version";
  EXPECT_TRUE(e.active_tab()->unsaved());

  // The id decides over the index; a missing description keeps it, an
  // empty one clears it.
  const std::string second = e.active_tab()->file.versions[1].id;
  Value same = run(e, "version.rename", Value(Object{{"id", second}, {"index", 0}, {"name", "Two"}}));
  EXPECT_EQ(same.find("index")->as_u64(), 1u);
  EXPECT_EQ(same.find("description")->as_string(), "keep");
  same = run(e, "version.rename", Value(Object{{"index", 1}, {"name", "Two"}, {"description", ""}}));
  EXPECT_EQ(same.find("description")->as_string(), "");

  // Deleting another version leaves a preview running.
  run(e, "version.preview", at_index(1));
  // The previewed version moves from index 1 to 0. The preview is tied to its id, so it goes on.
  run(e, "version.delete", at_index(0));
  EXPECT_TRUE(e.active_tab()->preview.version_preview.has_value());
  EXPECT_EQ(names(e), std::vector<std::string>{"Two"});
}

TEST(VersionCommands, RestoreIsOneUndoStepWithACheckpointOfTheDesignBefore) {
  Engine e = plan();
  run(e, "file.saveVersion", Value(Object{{"name", "First"}}));
  rename_file(e, "Edited");
  // Kept to compare by identity: the undo has to bring back this very record.
  const DocHandle edited = e.active_tab()->document;

  Value restored = run(e, "version.restore", at_index(0));
  EXPECT_EQ(restored.find("name")->as_string(), "First");
  const OpenDoc& tab = *e.active_tab();
  EXPECT_EQ(tab.document->name, "Edited") << "the file name stays";
  // The checkpoint of "Edited" is appended after the restored version, which stays in the history.
  EXPECT_EQ(names(e), (std::vector<std::string>{"First", "Autosave"}));
  // The two steps are the rename and the restore; saving a version and taking the checkpoint add
  // none.
  ASSERT_EQ(tab.undo.size(), 2u);
  EXPECT_EQ(tab.undo.back().title, "Restore version");
  ASSERT_TRUE(undo(e).value_or(false));
  EXPECT_TRUE(e.active_tab()->document.same_record(edited));

  // Saved and restored right away: the design is the one just saved, so no
  // checkpoint is taken.
  Engine f = plan();
  run(f, "file.saveVersion", Value(Object{{"name", "A"}}));
  rename_file(f, "B");
  run(f, "file.saveVersion", Value(Object{{"name", "B"}}));
  run(f, "version.restore", at_index(0));
  EXPECT_EQ(names(f), (std::vector<std::string>{"A", "B"}));
}

TEST(VersionCommands, RestoringTheOldestOfTwentyAutosavesGivesNull) {
  Engine e = plan();
  for (int i = 0; i < 20; ++i) {
    // A new name each round, or the autosave would find the last version's design and skip.
    rename_file(e, fmt::format("Plan {}", i));
    run(e, "version.autosave");
  }
  rename_file(e, "Different");
  // The checkpoint is the 21st autosave, so it drops index 0, the very version being restored. The
  // search over the other 19 finds no match, and the answer is null.
  Value r = run(e, "version.restore", at_index(0));
  EXPECT_TRUE(r.is_null());
  EXPECT_EQ(autosaves(*e.active_tab()), 20u);
  // The design came back all the same; the name is the file's.
  EXPECT_EQ(e.active_tab()->document->name, "Different");
  EXPECT_EQ(e.active_tab()->undo.back().title, "Restore version");
}

TEST(VersionCommands, RestoreRefusedWhileTheSessionIsViewOnly) {
  Engine e = plan();
  run(e, "file.saveVersion");
  LiveSession s;
  s.id = 1;
  s.kind = LiveKind::Guest;
  // Ties the session to this tab; the restore looks for a session editing the tab's id.
  s.edit_tab = e.active_tab()->id;
  s.view_only = true;
  e.live.sessions.emplace(1, s);
  EXPECT_EQ(fails(e, "version.restore", at_index(0)),
            "command `version.restore` is not available right now: View only: the link you joined with lets you "
            "see this file, not change it");
  EXPECT_EQ(e.active_tab()->file.versions.size(), 1u) << "no checkpoint before the refusal";
}

TEST(VersionCommands, DuplicateOpensACleanTabWithoutHistory) {
  Engine e = plan();
  run(e, "file.saveVersion", Value(Object{{"name", "Launch"}}));
  EXPECT_EQ(run(e, "version.duplicate", at_index(0)), Value(Object{{"index", 1}}));
  const OpenDoc& copy = e.tabs[1];
  EXPECT_EQ(copy.document->name, "Plan (Launch)");
  EXPECT_FALSE(copy.unsaved());
  // The copy has no path, so it isn't bound to the original's file.
  EXPECT_FALSE(copy.path.has_value());
  EXPECT_TRUE(copy.file.versions.empty());
  EXPECT_EQ(e.tabs[0].file.versions.size(), 1u);
}

TEST(VersionCommands, HistoryPanelAnswersTheVersionsAndAsksForThePanel) {
  Engine e = plan();
  run(e, "file.saveVersion", Value(Object{{"name", "Launch"}}));
  // Cleared so that the count below covers the two commands that follow. As it comes to one,
  // version.list makes no request.
  e.ui_requests.clear();
  const Value listed = run(e, "version.list");
  const Value shown = run(e, "file.versionHistory");
  EXPECT_EQ(shown, listed);
  EXPECT_EQ(shown.as_array().size(), 1u);
  ASSERT_EQ(e.ui_requests.size(), 1u);
  EXPECT_EQ(e.ui_requests[0].name, "panel.versionHistory");
}

TEST(VersionCommands, AStoredVersionThatCannotBeReadFailsAndChangesNothing) {
  Engine e = plan();
  FileVersion broken;
  broken.id = "1";
  broken.name = "Broken";
  // Text that can't be parsed, set directly as a version's stored bytes because save_version
  // starts from a real document.
  const std::string text = "{not a document";
  format::VersionContent::StoredText stored;
  stored.text = std::make_shared<const std::vector<std::uint8_t>>(text.begin(), text.end());
  broken.design.value = std::move(stored);
  e.active_tab()->file.versions.push_back(broken);
  const DocHandle before = e.active_tab()->document;
  // These three commands read a version's design, and each reads it before changing the tab, so a
  // failure leaves the document and the number of tabs alone.
  for (std::string_view id : {"version.preview", "version.duplicate", "version.restore"}) {
    const std::string error = fails(e, id, at_index(0));
    EXPECT_TRUE(error.starts_with("version “Broken” can't be read: ")) << error;
  }
  EXPECT_EQ(e.tabs.size(), 1u);
  EXPECT_TRUE(e.active_tab()->document.same_record(before));
  EXPECT_FALSE(e.active_tab()->preview.version_preview.has_value());
}

TEST(VersionCommands, TheHistoryTravelsWithTheSavedFile) {
  testing::TempDir dir;
  const std::string path = dir.at("plan.sketvane");
  Engine e = plan();
  run(e, "file.saveVersion", Value(Object{{"name", "Launch"}, {"description", "first"}}));
  // One named version of "Plan" and one autosave of "Changed", so both kinds go through the file.
  rename_file(e, "Changed");
  run(e, "version.autosave");
  run(e, "file.save", Value(Object{{"path", path}}));
  EXPECT_FALSE(e.active_tab()->unsaved());

  Engine reopened;
  run(reopened, "file.open", Value(Object{{"path", path}}));
  // Compares the whole JSON lists, so ids, times, texts, order and the `auto` mark must survive
  // the file.
  EXPECT_EQ(run(reopened, "version.list"), run(e, "version.list"));
  run(reopened, "version.preview", at_index(0));
  // The file itself is named "Changed", so "Plan" has to come from the version's stored design.
  EXPECT_EQ(reopened.active_tab()->document->name, "Plan");
}

// A read of the file takes in its versions' documents up to 1 GiB together:
// a version that would pass it is refused when it is made, with the budget
// named and the history as it was. (Two versions counted at 512 MiB each
// stand for large designs without taking the memory.)
TEST(VersionCommands, AVersionPastTheReadBudgetIsRefusedWhenMade) {
  Engine e = plan();
  OpenDoc& tab = *e.active_tab();
  for (const char* id : {"1", "2"}) {
    FileVersion version;
    version.id = id;
    version.name = id;
    // A small document with a made-up size: the budget counts the recorded one. Two of 512 MiB
    // fill 1 GiB exactly, so one more byte is too much.
    version.design.value = format::VersionContent::Design{tab.document.shared(), format::kDocumentEntryLimit};
    tab.file.versions.push_back(std::move(version));
  }
  const std::string refused = fails(e, "file.saveVersion", Value(Object{{"name", "One more"}}));
  EXPECT_NE(refused.find("the versions of this file would take"), std::string::npos) << refused;
  EXPECT_NE(refused.find("more than 1 GiB (1073741824 bytes), the most a file reads back of them: delete old "
                         "versions first"),
            std::string::npos)
      << refused;
  EXPECT_EQ(e.active_tab()->file.versions.size(), 2u);
  EXPECT_FALSE(run(e, "version.autosave").find("saved")->as_bool());
  EXPECT_EQ(e.active_tab()->file.versions.size(), 2u);

  // With one gone there is room again.
  e.active_tab()->file.versions.pop_back();
  // One version of 512 MiB and this small document stay below 1 GiB.
  run(e, "file.saveVersion", Value(Object{{"name", "One more"}}));
  EXPECT_EQ(e.active_tab()->file.versions.size(), 2u);
}

}  // namespace
}  // namespace sketvane::engine
