/*
 * Checks the file and tab commands, mostly by running them by id on an `Engine` made for the test
 * and comparing the returned JSON, the tabs, the recent list and the requests left for the
 * interface. `run` is for calls that must succeed, `error_of` for calls that must fail. Steps
 * within a test build on each other: tab indices, the active tab and the files on disk come from
 * the calls before, so their order matters. Branch links, a version preview and a few other states
 * are set directly on the engine instead of through commands.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "base/json/value.hpp"
#include "base/json/writer.hpp"
#include "base/test_paths.hpp"
#include "doc/tree/tree.hpp"
#include "engine/cmd/file_p.hpp"
#include "engine/cmd/modules.hpp"
#include "engine/core/command_table_test_support.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/engine.hpp"
#include "engine/files/files_test_support.hpp"
#include "engine/files/recent_files.hpp"
#include "format/envelope.hpp"

namespace sketvane::engine {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;
using testing::write_file;
using base::json::Array;
using base::json::Object;
using base::json::Value;

// The PNG signature and header of an image of the size; enough for the
// image store, which reads headers only.
std::string png_header(std::uint32_t width, std::uint32_t height) {
  std::string s("\x89PNG\r\n\x1a\n", 8);
  auto be32 = [&](std::uint32_t v) {
    // Writes the highest byte first, as PNG stores its numbers: 13 becomes 00 00 00 0D.
    for (int shift = 24; shift >= 0; shift -= 8) s.push_back(static_cast<char>((v >> shift) & 0xFF));
  };
  // The length of the header data: two sizes of four bytes each and the five bytes after them.
  be32(13);
  s += "IHDR";
  be32(width);
  be32(height);
  // The length is passed because the bytes include zeros, where a string built from the bare
  // literal would end.
  s += std::string("\x08\x06\x00\x00\x00", 5);
  be32(0);  // CRC, not checked for the size
  be32(0);
  s += "IEND";
  be32(0);
  return s;
}

// Runs a command that must succeed. `EXPECT_TRUE` is used because gtest's fatal assertions don't
// work in a function that returns a value. After a failure the caller gets a null value and the
// test goes on.
Value run(Engine& e, std::string_view id, Value args = Value(Object{})) {
  auto r = execute_command(e, id, args);
  EXPECT_TRUE(r.has_value()) << id << ": " << (r ? "" : r.error().to_string());
  return r ? std::move(*r) : Value();
}

// Runs a command that must fail and returns its message. If it succeeds, the text "succeeded: ..."
// takes the message's place, so the caller's comparison fails and shows the result.
std::string error_of(Engine& e, std::string_view id, Value args) {
  auto r = execute_command(e, id, args);
  if (r) return "succeeded: " + base::json::to_string(*r);
  return r.error().to_string();
}

Value path_args(const std::string& path) { return Value(Object{{"path", path}}); }

// Looks only at the folder's own entries, not into its subfolders, so pass the folder the file was
// saved in.
bool has_temp_files(const fs::path& dir) {
  for (const auto& entry : fs::directory_iterator(dir))
    if (entry.path().filename().string().find(".tmp-sketvane") != std::string::npos) return true;
  return false;
}

// Returns 0 when `unzip` can read the whole archive and its checksums match. The tool has to be
// installed: without it the result is not 0 and the tests that call this fail.
int unzip_test(const std::string& path) {
  return std::system(fmt::format("unzip -tq '{}' > /dev/null 2>&1", path).c_str());
}

// ---- the table

TEST(FileCommandTable, ThirtyTwoEntriesInOrderWithTheirLabelsAndEditFlags) {
  struct Row {
    std::string_view id;
    std::string_view label;
    bool edits;
  };
  // Rows are compared by position, so a new command has to be added here at the same place as in
  // the table.
  constexpr Row kRows[] = {
      {"file.new", "New design file", false},
      {"file.open", "Open", false},
      {"file.openRecent", "Open recent", false},
      {"file.save", "Save", false},
      {"file.saveAs", "Save as", false},
      {"file.export", "Export", false},
      {"file.exportLayers", "Export layers", false},
      {"file.exportSvg", "Export selection as SVG", false},
      {"file.exportFramesPdf", "Export frames to PDF", false},
      {"file.import", "Import", true},
      {"file.placeImage", "Place image", true},
      {"file.close", "Close tab", false},
      {"file.recover", "Recover file", false},
      {"file.rename", "Rename file", true},
      {"file.colorProfile", "Color profile", true},
      {"file.duplicate", "Duplicate file", false},
      {"file.revert", "Revert to saved", false},
      {"file.saveVersion", "Save to version history", false},
      {"file.versionHistory", "Show version history", false},
      {"version.list", "List versions", false},
      {"version.restore", "Restore version", true},
      {"version.rename", "Rename version", false},
      {"version.delete", "Delete version", false},
      {"version.preview", "View version", false},
      {"version.autosave", "Autosave version", false},
      {"version.exitPreview", "Back to current version", false},
      {"version.duplicate", "Duplicate version", false},
      {"doc.switch", "Switch document", false},
      {"doc.nextTab", "Next tab", false},
      {"doc.previousTab", "Previous tab", false},
      {"doc.list", "List documents", false},
      {"doc.home", "Home", false},
  };
  const auto table = file_cmd::file_command_table();
  // A fatal check, since the loop indexes `kRows` by the table's size and would read past its end
  // if the table were longer.
  ASSERT_EQ(table.size(), std::size(kRows));
  for (std::size_t i = 0; i < table.size(); ++i) {
    SCOPED_TRACE(kRows[i].id);
    EXPECT_EQ(table[i].id, kRows[i].id);
    EXPECT_EQ(table[i].label, kRows[i].label);
    EXPECT_EQ(table[i].edits_document, kRows[i].edits);
    EXPECT_FALSE(table[i].params_help.empty());
  }
  // Spot checks of the help texts, which listings show word for word.
  EXPECT_EQ(table[0].params_help, "{name?}");
  // Position 11 is `file.close` and position 8 below is `file.exportFramesPdf`. Inserting a row
  // before them moves these numbers.
  EXPECT_EQ(table[11].params_help, "{index?, force? (discard unsaved changes)}");
  EXPECT_EQ(table[8].params_help,
            R"({path?, page? (page id, default the current page), bleed? (PDF: points, or with a unit: "3mm", "0.125in", "9pt"), cropMarks?, bleedMarks?, cmyk? (PDF print options)}  every top-level frame in reading order, one PDF page each; returns base64 `data` without a path)");

  // Rows with a handler are registered once in the product registry, after
  // the other modules; the others not at all, so listings never show a
  // command that cannot run.
  CommandRegistry own;
  // A registry of its own shows what this module registers by itself, while `command_registry()`
  // shows what the whole product ends up with.
  register_file_commands(own);
  for (const CommandEntry& row : table) {
    SCOPED_TRACE(row.id);
    const auto count = std::count_if(command_registry().entries().begin(), command_registry().entries().end(),
                                     [&](const CommandEntry& e) { return e.id == row.id; });
    // Counting, not just finding, also catches a command that is registered twice.
    EXPECT_EQ(count, row.handler ? 1 : 0);
    EXPECT_EQ(own.find(row.id) != nullptr, row.handler != nullptr);
  }
  // The loop above accepts a null handler for any row, so the commands that must be present are
  // named here.
  for (std::string_view id : {"file.new", "file.open", "file.save", "file.saveAs", "file.close", "file.recover",
                              "file.rename", "file.colorProfile", "file.duplicate", "file.revert", "doc.switch",
                              "doc.list", "doc.home", "doc.nextTab", "doc.previousTab", "file.openRecent"})
    EXPECT_NE(own.find(id), nullptr) << id;
  // The commands that act on the current document leave a version preview.
  for (std::string_view id : {"file.save", "file.saveAs", "file.revert", "file.duplicate", "file.close"})
    EXPECT_TRUE(own.find(id)->leaves_version_preview) << id;
  // The text is compared in full because it is the reason given when reverting is refused during a
  // live session.
  EXPECT_EQ(own.find("file.revert")->refused_while_live, "leave the live session before reverting to the saved file");
}

TEST(FileCommands, Table) {
  TempDir dir;
  // Input files for the rows of `file.cases`, which reach this folder through `$DIR`.
  write_file(dir.at("a.svg"), "<svg xmlns=\"http://www.w3.org/2000/svg\"/>");
  write_file(dir.at("logo.fig"), "fig-kiwi\x01\x02");
  write_file(dir.at("rest.json"), R"({"name": "From the API", "document": {"type": "DOCUMENT", "children": [
      {"type": "CANVAS", "name": "Home"}, {"type": "FRAME"}, {"type": "FRAME"}]}})");
  write_file(dir.at("vars.json"), R"({"meta": {"variableCollections": {}, "variables": {}}})");

  std::ifstream in(fmt::format("{}/engine/file.cases", SKETVANE_TEST_DATA_DIR), std::ios::binary);
  ASSERT_TRUE(in);
  std::stringstream text;
  text << in.rdbuf();
  std::string rows = text.str();
  // Puts the temporary folder's path in place of each `$DIR`, which is four characters long. This
  // is done on the raw text, before it is parsed into cases.
  for (std::size_t at = rows.find("$DIR"); at != std::string::npos; at = rows.find("$DIR", at))
    rows.replace(at, 4, dir.path().string());
  auto cases = testing::parse_command_cases(rows, "file.cases");
  ASSERT_TRUE(cases.has_value()) << cases.error();
  // Guards against a case file that parses to few or no rows, which would let the loop below pass
  // without testing much.
  ASSERT_GT(cases->size(), 70u);
  // Each case gets a new engine, so tabs and preferences don't carry over. The temporary folder is
  // shared, so files written by one case are there for the next.
  for (const auto& c : *cases) testing::run_command_case(c, Engine());
}

// ---- tabs

TEST(FileCommands, NewFilesTakeTheCanvasColourOfTheTheme) {
  Engine e;
  run(e, "file.new");
  // Node 1 is the page of a new document. F5 is 245, the light canvas, and 1E below is 30, the
  // dark one.
  EXPECT_EQ(testing::summary_at(testing::document_summary(e), "nodes.1.background"), Value("#F5F5F5"));
  set_dark_appearance(e, true);
  run(e, "file.new");
  EXPECT_EQ(testing::summary_at(testing::document_summary(e), "nodes.1.background"), Value("#1E1E1E"));
  // Switching back shows that the colour is chosen from the appearance at the moment the file is
  // made.
  set_dark_appearance(e, false);
  run(e, "file.new");
  EXPECT_EQ(testing::summary_at(testing::document_summary(e), "nodes.1.background"), Value("#F5F5F5"));
  // The background is set before the document becomes a tab, so it doesn't count as an edit.
  for (const OpenDoc& t : e.tabs) EXPECT_FALSE(t.unsaved());
}

TEST(FileCommands, ClosingLeavesTheActiveTabInPlace) {
  Engine e;
  for (std::string_view name : {"A", "B", "C"}) run(e, "file.new", Value(Object{{"name", name}}));
  run(e, "file.close", Value(Object{{"index", 0}}));
  ASSERT_EQ(e.tabs.size(), 2u);
  EXPECT_EQ(e.active, 1u);
  EXPECT_EQ(e.tabs[1].document->name, "C");
  // Without an index the active tab is closed. New files have nothing unsaved, so `force` is not
  // needed, and once the last tab is gone `active` rests at 0.
  run(e, "file.close");
  run(e, "file.close");
  EXPECT_TRUE(e.tabs.empty());
  EXPECT_EQ(e.active, 0u);
}

TEST(FileCommands, ClosingAMainFileClosesItsBranchTabs) {
  Engine e;
  for (std::string_view name : {"Main", "Other", "Branch 1", "Branch 2"}) run(e, "file.new", Value(Object{{"name", name}}));
  // Links name the main tab by id, which stays valid when closing tabs shifts the indices.
  const TabId main = e.tabs[0].id;
  e.tabs[2].file.branch_link = BranchLink{main, "b1"};
  e.tabs[3].file.branch_link = BranchLink{main, "b2"};
  // A branch tab closes without the unsaved-changes question: its work lives
  // in the main file's branch record.
  run(e, "doc.switch", Value(Object{{"index", 3}}));
  // Gives the branch tab an unsaved change. An ordinary tab would now refuse to close without
  // `force`.
  run(e, "file.rename", Value(Object{{"name", "Branch 2 edited"}}));
  run(e, "file.close", Value(Object{{"index", 3}}));
  ASSERT_EQ(e.tabs.size(), 3u);
  run(e, "doc.switch", Value(Object{{"index", 1}}));
  run(e, "file.close", Value(Object{{"index", 0}}));
  // Branch 2 is already gone. Closing Main takes Branch 1 with it, which leaves only the tab that
  // has no link to Main.
  ASSERT_EQ(e.tabs.size(), 1u);
  EXPECT_EQ(e.tabs[0].document->name, "Other");
  EXPECT_EQ(e.active, 0u);
}

TEST(FileCommands, NoTabIsClosedInsideACommandBatch) {
  Engine e;
  run(e, "file.new");
  run(e, "file.new");
  // The batch holds a single `file.close` without an index, which outside a batch would close the
  // active tab at once, as both files are unchanged.
  const std::string error = error_of(
      e, "command.batch",
      Value(Object{{"commands", Value(Array{Value(Object{{"command", "file.close"}, {"params", Value(Object{})}})})}}));
  EXPECT_EQ(error, "command `file.close` is not available right now: tabs can't be closed inside a command batch");
  EXPECT_EQ(e.tabs.size(), 2u);
  // The depth must return to 0 after a failed batch too, otherwise `file.close` would go on being
  // refused.
  EXPECT_EQ(e.batch_depth, 0u);
}

TEST(FileCommands, RequestsLeftForTheUserInterface) {
  Engine e;
  run(e, "doc.home");
  // With no tab open this is an error, yet the dialog request is already in the queue, as the list
  // at the end shows.
  EXPECT_EQ(error_of(e, "file.colorProfile", Value(Object{})), "no open document");
  run(e, "file.new");
  // Makes the tab unsaved, so that `file.close` below asks instead of closing.
  run(e, "file.rename", Value(Object{{"name", "Changed"}}));
  (void)error_of(e, "file.save", Value(Object{}));
  (void)error_of(e, "file.saveAs", Value(Object{}));
  (void)error_of(e, "file.close", Value(Object{}));
  std::vector<std::string> got;
  for (const UiRequest& r : e.ui_requests) got.push_back(r.name + " " + base::json::to_string(r.arguments));
  // The requests come in the order of the calls. `dialog.saveAs` appears twice because `file.save`
  // asks for it as well when the tab has no path.
  EXPECT_EQ(got, (std::vector<std::string>{"home {}", "dialog.colorProfile {}", "dialog.saveAs {}", "dialog.saveAs {}",
                                           R"(dialog.unsaved {"index":0})"}));
}

TEST(FileCommands, DuplicateCopiesTheCurrentDocumentNotTheVersionShown) {
  Engine e;
  run(e, "file.new", Value(Object{{"name", "Plan"}}));
  // This reference is used only before the duplicate: adding a tab can move the elements of the
  // vector, so the checks after it index `e.tabs` again.
  OpenDoc& tab = e.tabs[0];
  // The tab now shows "Old plan" while its own document is still "Plan". The name of the copy
  // tells which of the two was duplicated.
  enter_version_preview(tab, "v1", "Old", 0, DocHandle(doc::Document("Old plan")));
  const auto r = run(e, "file.duplicate");
  EXPECT_EQ(base::json::to_string(r), R"({"index":1})");
  EXPECT_EQ(e.tabs[1].document->name, "Plan (Copy)");
  // The command is marked as leaving a version preview, so the source tab is back on its own
  // document afterwards.
  EXPECT_FALSE(e.tabs[0].preview.version_preview.has_value());
  EXPECT_FALSE(e.tabs[1].path.has_value());
  // The copy has no file of its own, yet it starts out as unchanged, like a new file.
  EXPECT_FALSE(e.tabs[1].unsaved());
  // The copy shares the layers of its source.
  EXPECT_TRUE(e.tabs[1].document->node_ref(1)->same_record(*e.tabs[0].document->node_ref(1)));
}

// ---- saving and opening

TEST(FileCommands, SaveAsWritesAnArchiveThatReopensInTheSameTab) {
  TempDir dir;
  Engine e;
  run(e, "file.new", Value(Object{{"name", "Plan"}}));
  {
    // The block ends the life of `d` before the save below runs.
    auto d = active_doc_mut(e);
    ASSERT_TRUE(d.has_value());
    ASSERT_TRUE(doc::insert_new_node(**d, 1, doc::NodeKind::of_type(doc::NodeType::Rectangle), "Box", 0, 0, 100, 50));
  }
  // The name has no extension, so "plan" is saved as "plan.sketvane".
  const auto saved = run(e, "file.saveAs", path_args(dir.at("plan")));
  const std::string path = dir.at("plan.sketvane");
  ASSERT_TRUE(fs::exists(path));
  // The byte count returned must be the size of the finished file on disk.
  EXPECT_EQ(base::json::to_string(saved), fmt::format(R"({{"bytes":{},"path":"{}"}})", fs::file_size(path), path));
  EXPECT_EQ(unzip_test(path), 0);
  EXPECT_FALSE(has_temp_files(dir.path()));
  EXPECT_EQ(e.tabs[0].path, path);
  EXPECT_FALSE(e.tabs[0].unsaved());
  ASSERT_FALSE(e.prefs.recent_files.empty());
  EXPECT_EQ(e.prefs.recent_files.front(), path);

  // Open again while the tab is open: the tab comes to the front, nothing is
  // read.
  run(e, "file.new");
  // The result has no `repairs` entry, which tells this early return for an open file from a real
  // load.
  EXPECT_EQ(base::json::to_string(run(e, "file.open", path_args(path))), R"({"index":0})");
  EXPECT_EQ(e.active, 0u);
  EXPECT_EQ(e.tabs.size(), 2u);

  // Closed and opened again: a new tab with the path and the layer.
  run(e, "file.close", Value(Object{{"index", 0}}));
  // The untitled tab has moved to index 0, so the reopened file becomes tab 1. The empty `repairs`
  // list shows that the file was read.
  EXPECT_EQ(base::json::to_string(run(e, "file.open", path_args(path))), R"({"index":1,"repairs":[]})");
  const OpenDoc& reopened = e.tabs[1];
  EXPECT_EQ(reopened.path, path);
  EXPECT_EQ(reopened.document->name, "Plan");
  EXPECT_FALSE(reopened.unsaved());
  const auto summary = testing::document_summary(e);
  // Node 1 is the page, so the rectangle added first has id 2, and it keeps that id through saving
  // and loading.
  EXPECT_EQ(testing::summary_at(summary, "nodes.2.name"), Value("Box"));

  // "file.save" without a path writes the tab's own file again.
  run(e, "file.rename", Value(Object{{"name", "Plan 2"}}));
  // Checked before saving, so that the clean state afterwards is known to come from the save.
  EXPECT_TRUE(e.tabs[1].unsaved());
  run(e, "file.save");
  EXPECT_FALSE(e.tabs[1].unsaved());
  EXPECT_EQ(unzip_test(path), 0);
}

TEST(FileCommands, SaveNamesTheFileAsAsked) {
  TempDir dir;
  Engine e;
  run(e, "file.new");
  run(e, "file.saveAs", path_args(dir.at("plan.json")));
  EXPECT_TRUE(fs::exists(dir.at("plan.json")));
  // `file.save` takes the name literally and writes "plan", whereas `file.saveAs` would have added
  // the extension.
  run(e, "file.save", path_args(dir.at("plan")));
  EXPECT_TRUE(fs::exists(dir.at("plan")));
  EXPECT_FALSE(fs::exists(dir.at("plan.sketvane")));
  // A trailing dot leaves the extension empty, so the full ending is added after the dot.
  run(e, "file.saveAs", path_args(dir.at("odd.")));
  EXPECT_TRUE(fs::exists(dir.at("odd..sketvane")));
  EXPECT_EQ(e.tabs[0].path, dir.at("odd..sketvane"));
  EXPECT_FALSE(has_temp_files(dir.path()));
}

TEST(FileCommands, AFailedSaveChangesNothing) {
  TempDir dir;
  Engine e;
  run(e, "file.new");
  // A new file counts as saved. Without this edit, the check that the tab is still unsaved after
  // the failure could not hold.
  run(e, "file.rename", Value(Object{{"name", "Changed"}}));
  const std::string target = dir.at("missing/plan.sketvane");
  const std::string error = error_of(e, "file.saveAs", path_args(target));
  // The file asked for and why, never the temporary file beside it.
  EXPECT_EQ(error, fmt::format("{}: the folder {} does not exist", target, dir.at("missing")));
  EXPECT_FALSE(e.tabs[0].path.has_value());
  EXPECT_TRUE(e.tabs[0].unsaved());
  EXPECT_TRUE(e.prefs.recent_files.empty());

  // A target that is a folder: the temporary file is written, the rename
  // fails and the temporary file goes.
  fs::create_directory(dir.at("taken.sketvane"));
  // The folder is not empty, so it can't be replaced by the file either.
  fs::create_directory(dir.at("taken.sketvane/inside"));
  const std::string folder_error = error_of(e, "file.saveAs", path_args(dir.at("taken.sketvane")));
  // Only the start is compared: the path asked for must come first, while the reason after it is
  // left open.
  EXPECT_TRUE(folder_error.starts_with(dir.at("taken.sketvane") + ": ")) << folder_error;
  EXPECT_FALSE(has_temp_files(dir.path()));
  EXPECT_TRUE(e.tabs[0].unsaved());
}

TEST(FileCommands, SavingFromABranchTabWritesTheMainFile) {
  TempDir dir;
  Engine e;
  run(e, "file.new", Value(Object{{"name", "Main"}}));
  run(e, "file.saveAs", path_args(dir.at("main")));
  run(e, "file.new", Value(Object{{"name", "Branch"}}));
  // The link is set by hand after Main was saved, so only tab 0 has a path when the branch tab
  // asks to save.
  e.tabs[1].file.branch_link = BranchLink{e.tabs[0].id, "b1"};
  run(e, "file.rename", Value(Object{{"name", "Branch edited"}}));
  run(e, "doc.switch", Value(Object{{"index", 0}}));
  // Both tabs now have unsaved changes, so the checks after the save show that it covers the two
  // of them.
  run(e, "file.rename", Value(Object{{"name", "Main edited"}}));
  run(e, "doc.switch", Value(Object{{"index", 1}}));
  // Run from the branch tab, which has no path. The save goes to the main file's tab instead of
  // asking where to save.
  const auto r = run(e, "file.save");
  EXPECT_EQ(r.find("path")->as_string(), dir.at("main.sketvane"));
  EXPECT_FALSE(e.tabs[0].unsaved());
  EXPECT_FALSE(e.tabs[1].unsaved());
  EXPECT_FALSE(e.tabs[1].path.has_value());
}

TEST(FileCommands, OpeningAnImageMakesARectangleNamedAfterTheFile) {
  TempDir dir;
  // The upper-case ending checks that the kind of file is recognised whatever its letter case.
  write_file(dir.at("Logo.PNG"), png_header(3, 2));
  Engine e;
  // The key is `repairs`, so the image is not treated as imported. It still keeps no path, because
  // only "json" and "sketvane" files do.
  EXPECT_EQ(base::json::to_string(run(e, "file.open", path_args(dir.at("Logo.PNG")))), R"({"index":0,"repairs":[]})");
  const OpenDoc& tab = e.tabs[0];
  EXPECT_FALSE(tab.path.has_value());
  EXPECT_EQ(tab.document->name, "Logo");
  const auto summary = testing::document_summary(e);
  EXPECT_EQ(base::json::to_string(testing::summary_at(summary, "pages")), "[1]");
  EXPECT_EQ(base::json::to_string(testing::summary_at(summary, "nodes.1.children")), "[2]");
  EXPECT_EQ(testing::summary_at(summary, "nodes.2.name"), Value("Logo"));
  EXPECT_EQ(testing::summary_at(summary, "nodes.2.type"), Value("rectangle"));
  // The rectangle takes its size from the image header written above, 3 by 2.
  EXPECT_EQ(testing::summary_at(summary, "nodes.2.width").number_as_f64(), 3);
  EXPECT_EQ(testing::summary_at(summary, "nodes.2.height").number_as_f64(), 2);
  EXPECT_EQ(base::json::to_string(testing::summary_at(summary, "nodes.2.fills")), R"(["image"])");
  EXPECT_EQ(tab.document->images.size(), 1u);
  // The image is listed as recent even though its tab has no path.
  EXPECT_EQ(e.prefs.recent_files, std::vector<std::string>{dir.at("Logo.PNG")});

  write_file(dir.at("broken.jpg"), "not an image at all");
  const std::string error = error_of(e, "file.open", path_args(dir.at("broken.jpg")));
  EXPECT_TRUE(error.starts_with("not a valid tallowbay UI file: unsupported image")) << error;
  // A failed load returns before a tab is added, so only the first image's tab is there.
  EXPECT_EQ(e.tabs.size(), 1u);
}

TEST(FileCommands, AnOwnFileThatNeededRepairsKeepsItsPathAndSetsTheNotice) {
  TempDir dir;
  // A layer its parent does not list is repaired on reading.
  doc::Document d("Repaired");
  ASSERT_TRUE(doc::insert_new_node(d, 1, doc::NodeKind::of_type(doc::NodeType::Rectangle), "r", 0, 0, 10, 10));
  auto text = format::document_text(d);
  ASSERT_TRUE(text.has_value());
  std::string json = *text;
  const auto at = json.find(R"("children":[2])");
  // Stops the test if the writer's text no longer has this form, since the replacement below needs
  // a valid position.
  ASSERT_NE(at, std::string::npos) << json;
  // The text replaced, `"children":[2]`, is 14 characters long. Layer 2 stays in the file, but its
  // parent no longer lists it.
  json.replace(at, 14, R"("children":[])");
  write_file(dir.at("plan.json"), json);
  Engine e;
  const auto r = run(e, "file.open", path_args(dir.at("plan.json")));
  // An own file reports its problems under `repairs`; an imported one would use `warnings`.
  const Value* repairs = r.find("repairs");
  ASSERT_TRUE(repairs && repairs->is_array());
  ASSERT_FALSE(repairs->as_array().empty()) << base::json::to_string(r);
  EXPECT_EQ(e.tabs[0].path, dir.at("plan.json"));
  ASSERT_TRUE(e.notice.has_value());
  // One problem or several, the notice begins with the file's name, so the check doesn't depend on
  // how many repairs were made.
  EXPECT_TRUE(e.notice->starts_with("plan: ")) << *e.notice;
}

TEST(FileCommands, RecoveredTabsAreUnsavedAndHaveNoPath) {
  TempDir dir;
  Engine e;
  run(e, "file.new", Value(Object{{"name", "Work"}}));
  // An ordinary saved file serves as the recovery copy.
  run(e, "file.saveAs", path_args(dir.at("copy")));
  // Tab 0 already holds this path, yet a second tab is made: unlike `file.open`, recovering
  // doesn't look for a tab with the same file.
  const auto r = run(e, "file.recover", path_args(dir.at("copy.sketvane")));
  EXPECT_EQ(base::json::to_string(r), R"({"index":1})");
  const auto list = run(e, "doc.list");
  // The writer puts the keys in alphabetical order, not in the order in which `doc_list` names
  // them.
  EXPECT_EQ(base::json::to_string(list.as_array()[1]),
            R"({"active":true,"dirty":true,"index":1,"name":"Work","path":null})");
  // Saving asks where.
  EXPECT_EQ(error_of(e, "file.save", Value(Object{})),
            "command `file.save` is not available right now: the file has no path yet: pass `path`");
}

// ---- reverting

TEST(FileCommands, RevertReadsTheFileAgainInPlace) {
  TempDir dir;
  Engine e;
  // A tab in front of Plan makes its index 1, so the test can tell that the revert keeps the tab's
  // place.
  run(e, "file.new", Value(Object{{"name", "Other"}}));
  run(e, "file.new", Value(Object{{"name", "Plan"}}));
  run(e, "file.saveAs", path_args(dir.at("plan")));
  run(e, "file.rename", Value(Object{{"name", "Changed"}}));
  run(e, "file.revert");
  ASSERT_EQ(e.tabs.size(), 2u);
  EXPECT_EQ(e.active, 1u);
  EXPECT_EQ(e.tabs[1].document->name, "Plan");
  // The revert puts a newly made tab in the old one's place, so earlier edits can't be undone into
  // the file's state.
  EXPECT_TRUE(e.tabs[1].undo.empty());
  EXPECT_FALSE(e.tabs[1].unsaved());
  EXPECT_EQ(e.tabs[1].path, dir.at("plan.sketvane"));

  // A file gone from disk: the error, and the tab stays as it was.
  run(e, "file.rename", Value(Object{{"name", "Changed again"}}));
  fs::remove(dir.at("plan.sketvane"));
  // The file is read before the tab is replaced, which is why an error here costs no work.
  EXPECT_EQ(error_of(e, "file.revert", Value(Object{})),
            fmt::format("{}: No such file or directory", dir.at("plan.sketvane")));
  EXPECT_EQ(e.tabs[1].document->name, "Changed again");
}

TEST(FileCommands, RevertClosesCleanBranchTabsAndRefusesWhileOneHasUnsavedWork) {
  TempDir dir;
  Engine e;
  run(e, "file.new", Value(Object{{"name", "Other"}}));
  run(e, "file.new", Value(Object{{"name", "Branch"}}));
  run(e, "file.new", Value(Object{{"name", "Main"}}));
  run(e, "file.saveAs", path_args(dir.at("main")));
  // Branch is at index 1, before Main at index 2, so closing it has to shift the main tab.
  e.tabs[1].file.branch_link = BranchLink{e.tabs[2].id, "b1"};

  // Unsaved work on the branch tab: refused, nothing closed.
  run(e, "doc.switch", Value(Object{{"index", 1}}));
  run(e, "file.rename", Value(Object{{"name", "Branch work"}}));
  run(e, "doc.switch", Value(Object{{"index", 2}}));
  // The refusal names the branch tab, and it comes before the file is read.
  EXPECT_EQ(error_of(e, "file.revert", Value(Object{})),
            "command `file.revert` is not available right now: the branch tab “Branch work” has unsaved changes: "
            "close it first to discard them");
  ASSERT_EQ(e.tabs.size(), 3u);

  // Once the branch tab holds nothing unsaved, it closes with the revert and
  // the reverted tab moves into its place.
  e.tabs[1].saved = e.tabs[1].document;
  // Main is active at index 2 and gets a new id when it is replaced. The branch tab still names
  // the old id and is closed by it, which moves Main to index 1, and `active` follows.
  run(e, "file.revert");
  ASSERT_EQ(e.tabs.size(), 2u);
  EXPECT_EQ(e.active, 1u);
  EXPECT_EQ(e.tabs[1].document->name, "Main");
  EXPECT_EQ(e.tabs[0].document->name, "Other");
}

// ---- recent files

TEST(RecentFiles, NewestFirstWithoutRepeatsAndAtMostTwenty) {
  Engine e;
  // Numbers 0 to 24 are added and 20 are kept, so 24 is at the front, 5 at the back, and 0 to 4
  // have dropped out.
  for (int i = 0; i < 25; ++i) add_recent_file(e, fmt::format("/f/{}.sketvane", i));
  ASSERT_EQ(e.prefs.recent_files.size(), kMaxRecentFiles);
  EXPECT_EQ(e.prefs.recent_files.front(), "/f/24.sketvane");
  EXPECT_EQ(e.prefs.recent_files.back(), "/f/5.sketvane");
  // An entry already in the list moves to the front. The length stays the same and no other entry
  // is pushed out.
  add_recent_file(e, "/f/10.sketvane");
  EXPECT_EQ(e.prefs.recent_files.size(), kMaxRecentFiles);
  EXPECT_EQ(e.prefs.recent_files.front(), "/f/10.sketvane");
  EXPECT_EQ(std::count(e.prefs.recent_files.begin(), e.prefs.recent_files.end(), "/f/10.sketvane"), 1);
  // Byte-for-byte: a different letter case is a different file.
  add_recent_file(e, "/F/10.sketvane");
  EXPECT_EQ(e.prefs.recent_files[0], "/F/10.sketvane");
  EXPECT_EQ(e.prefs.recent_files[1], "/f/10.sketvane");
}

TEST(RecentFiles, OpenRecentListsOpensAndForgets) {
  TempDir dir;
  Engine e;
  run(e, "file.new", Value(Object{{"name", "A"}}));
  run(e, "file.saveAs", path_args(dir.at("a")));
  // The same tab is saved under two names, which puts "b" before "a" in the recent list.
  run(e, "file.saveAs", path_args(dir.at("b")));
  run(e, "file.close");
  // Added straight to the end as the oldest entry, with a path that doesn't exist.
  e.prefs.recent_files.push_back("/nowhere/gone.sketvane");

  EXPECT_EQ(base::json::to_string(run(e, "file.openRecent")),
            fmt::format(R"({{"files":[{{"exists":true,"name":"b.sketvane","path":"{}"}},)"
                        R"({{"exists":true,"name":"a.sketvane","path":"{}"}},)"
                        R"({{"exists":false,"name":"gone.sketvane","path":"/nowhere/gone.sketvane"}}]}})",
                        dir.at("b.sketvane"), dir.at("a.sketvane")));

  // The list has three entries, so 3 is the first index out of range. It is refused and nothing is
  // removed.
  EXPECT_EQ(error_of(e, "file.openRecent", Value(Object{{"index", 3}})),
            "invalid parameters for `file.openRecent`: no such recent file");
  EXPECT_EQ(e.prefs.recent_files.size(), 3u);
  // Index 2 is in range but its file is gone, so the entry is dropped along with the error, and
  // two are left.
  EXPECT_EQ(error_of(e, "file.openRecent", Value(Object{{"index", 2}})),
            "invalid parameters for `file.openRecent`: /nowhere/gone.sketvane no longer exists");
  EXPECT_EQ(e.prefs.recent_files.size(), 2u);

  // An index that is not a number counts as absent: the list comes back.
  EXPECT_NE(run(e, "file.openRecent", Value(Object{{"index", "x"}})).find("files"), nullptr);

  // Index 1 is "a". It opens as tab 0 because the only tab was closed before, and opening moves it
  // to the front of the list.
  EXPECT_EQ(base::json::to_string(run(e, "file.openRecent", Value(Object{{"index", 1}}))), R"({"index":0,"repairs":[]})");
  EXPECT_EQ(e.tabs[0].path, dir.at("a.sketvane"));
  EXPECT_EQ(e.prefs.recent_files.front(), dir.at("a.sketvane"));

  // Without a path or an index, `remove` only takes the entry out and opens nothing.
  run(e, "file.openRecent", Value(Object{{"remove", dir.at("b.sketvane")}}));
  EXPECT_EQ(e.prefs.recent_files, std::vector<std::string>{dir.at("a.sketvane")});
  // Clearing happens before the list is read, so the same call already returns it empty.
  EXPECT_EQ(base::json::to_string(run(e, "file.openRecent", Value(Object{{"clear", true}}))), R"({"files":[]})");
  EXPECT_TRUE(e.prefs.recent_files.empty());
}

}  // namespace
}  // namespace sketvane::engine
