// Runs the built console program as a user would and checks what it prints
// and how it exits.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "base/json/reader.hpp"
#include "base/utf8.hpp"
#include "base/version.hpp"
#include "cli_main.hpp"
#include "cli_test_program.hpp"
#include "engine/core/registry.hpp"
#include "engine/core/shipped_commands_test_support.hpp"

namespace sketvane::cli {
namespace {

using testing::lines_of;
using testing::ProgramRun;

class ProgramTest : public testing::ScratchTest {
 protected:
  // What `commands --json` lists, in order: each command's id and whether
  // it is undoable. Empty, with a failure, when the listing can't be read.
  std::vector<std::pair<std::string, bool>> listed_commands() {
    const auto got = run({"commands", "--json"});
    EXPECT_EQ(got.status, 0);
    auto parsed = base::json::parse(got.out);
    const auto rows = parsed ? parsed->if_array() : std::nullopt;
    EXPECT_TRUE(rows.has_value()) << got.out.substr(0, 200);
    std::vector<std::pair<std::string, bool>> out;
    if (!rows) return out;
    for (const auto& row : *rows)
      out.emplace_back(row.find("id")->as_string(), row.find("undoable")->as_bool());
    return out;
  }
};

std::string usage_error(const std::string& message) {
  return "error: " + message + "\n\n" + std::string(USAGE) + "\n";
}

struct Case {
  std::vector<std::string> args;
  int status;
  std::string out;
  std::string err;
};

void check(const ProgramRun& got, const Case& want) {
  EXPECT_EQ(got.status, want.status);
  EXPECT_EQ(got.out, want.out);
  EXPECT_EQ(got.err, want.err);
}

TEST_F(ProgramTest, HelpAndVersion) {
  const std::string usage = std::string(USAGE) + "\n";
  const std::string version =
      "sketvane-cli " + std::string(base::version()) + "\n";
  const Case cases[] = {
      {{"help"}, 0, usage, ""},
      {{"-h"}, 0, usage, ""},
      {{"--help"}, 0, usage, ""},
      {{"help", "--bogus"}, 0, usage, ""},
      {{"--no-system-fonts", "help"}, 0, usage, ""},
      {{"--version"}, 0, version, ""},
      {{"-V"}, 0, version, ""},
      {{"version", "extra", "--words"}, 0, version, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    check(run(c.args), c);
  }
}

TEST_F(ProgramTest, CommandLineErrorsShowTheUsageAndExitWithTwo) {
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{}, "missing subcommand"},
      {{"--no-system-fonts"}, "missing subcommand"},
      {{"--json", "info", "a.sketvane"}, "unknown subcommand `--json`"},
      {{"INFO", "a.sketvane"}, "unknown subcommand `INFO`"},
      {{"info", "a", "b"}, "expected: info <file>"},
      {{"info", "a.sketvane", "-j"}, "unknown option `-j`"},
      {{"info", "a", "--no-system-fonts=1"},
       "unknown option `--no-system-fonts=1`"},
      {{"export", "a.sketvane"}, "export needs -o <out>"},
      {{"export", "a", "-o", "x", "--scale", "nan"},
       "--scale must be a number in (0, 64], got `nan`"},
      {{"export", "a", "-o", "x", "--bleed", "3furlongs"},
       "--bleed takes points or a length like 3mm or 0.125in (up to 2in), "
       "got `3furlongs`"},
      {{"convert", "a"}, "convert <in> <out>"},
      {{"render", "a.sketvane", "-o"}, "`-o` needs a value"},
      {{"render", "a.sketvane"}, "render needs -o <out.png>"},
      {{"run", "s.json", "--", "x"}, "unknown option `--`"},
      {{"commands", "extra"}, "commands takes no positional arguments"},
      {{"mcp", "extra"}, "mcp takes no positional arguments"},
      {{"plugin", "list", "x"},
       "expected: plugin publish <folder> --server ws://host:port/"},
      {{"plugin", "publish", "dir"},
       "plugin publish needs --server ws://host:port/"},
      {{"perf", "--layers", "1.5"},
       "--layers must be whole numbers, got `1.5`"},
  };
  for (const auto& [args, message] : cases) {
    SCOPED_TRACE(::testing::PrintToString(args));
    check(run(args), Case{args, 2, "", usage_error(message)});
  }
}

// A benchmark that cannot go on ends the run with its reason, after the
// progress lines written so far and without any table.
TEST_F(ProgramTest, PerfStopsAtTheFirstBenchmarkThatCannotGoOn) {
  const struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"perf", "--layers", "30", "--instances", "3", "--no-system-fonts"},
       "measuring 30 layers…\nmeasuring components with 3 instances…\nerror: no card\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    check(run(c.args), Case{c.args, 1, "", c.err});
  }
}

// Both tables through the real program: the components table after an
// empty line, its rows in their order, one column per instance count.
TEST_F(ProgramTest, PerfPrintsTheComponentsTableAfterTheDocumentTable) {
  auto got = run({"perf", "--layers", "100", "--instances", "20", "--no-system-fonts"});
  ASSERT_EQ(got.status, 0) << got.err;
  EXPECT_EQ(got.err, "measuring 100 layers…\nmeasuring components with 20 instances…\n");
  const auto lines = lines_of(got.out);
  // The document table's note of its steps timed once, then the components
  // table after an empty line.
  const auto note =
      std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.starts_with("timed once: "); });
  ASSERT_NE(note, lines.end()) << got.out;
  ASSERT_LT(note + 1, lines.end()) << got.out;
  EXPECT_EQ(*(note + 1), "") << got.out;
  const std::vector<std::string> tail(note + 2, lines.end());
  const std::vector<std::string> rows = {
      "build design system + instances (like open)", "layers in the file",
      "instances of the edited icon main (nested included)", "layers following the edited glyph (all depths)",
      "edit deep main: icon colour (all copies follow)", "edit deep main: icon glyph size",
      "edit deep main: add a layer to the icon", "layers following the 72 button labels (all depths)",
      "edit 72 button mains: label size (all copies follow)", "switch a card's variant (nested overrides kept)",
      "reset all changes on a nav", "detach a nav", "push a button's changes to its main",
      "Alt-drop swap onto an instance", "copy + paste a nav", "undo (deep main edit)", "redo",
      "publish the library", "check library updates", "accept library updates (overrides kept)"};
  ASSERT_EQ(tail.size(), 4 + rows.size()) << got.out;
  EXPECT_TRUE(tail[0].ends_with(" |   20 inst. |")) << tail[0];
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_TRUE(tail[2 + i].starts_with("| " + rows[i] + " ")) << tail[2 + i];
    EXPECT_EQ(tail[2 + i].find(" - |"), std::string::npos) << tail[2 + i];
  }
  // Every step that is not repeated, and only those, is named.
  EXPECT_EQ(tail[2 + rows.size()], "");
  EXPECT_EQ(tail[3 + rows.size()],
            "timed once: build design system + instances (like open); reset all changes on a nav; detach a nav; "
            "push a button's changes to its main; Alt-drop swap onto an instance; copy + paste a nav; "
            "publish the library; check library updates; accept library updates (overrides kept)");
}

// The document table through the real program: the banner, the heading
// with one column per count, then every row in its order, each with a
// value per column; progress goes to standard error. The smallest count
// the program takes runs every row too.
TEST_F(ProgramTest, PerfPrintsTheDocumentTable) {
  auto got = run({"perf", "--layers", "100,25,10", "--instances", "0", "--no-system-fonts"});
  ASSERT_EQ(got.status, 0) << got.err;
  EXPECT_EQ(got.err, "measuring 100 layers…\nmeasuring 25 layers…\nmeasuring 10 layers…\n");
  const auto lines = lines_of(got.out);
  const std::vector<std::string> rows = {
      "build + normalize (like open)", "save .sketvane", "load .sketvane", "render 1440×900 @100%",
      "render 1440×900 zoomed to fit", "render 1440×900 zoomed to fit, exact (no LOD)",
      "render 1440×900 zoomed out (2× fit)", "pan 40 px @100% (retained)", "pan 40 px zoomed out (retained)",
      "move one layer, re-render @100% (retained)", "move one layer, re-render zoomed out (retained)",
      "hit test (µs each)", "boolean of 24: drag frame, top operand", "boolean of 24: drag frame, bottom operand",
      "hover pointer move (µs each)", "node.set fill on one layer", "transform.move one layer",
      "edit text in an auto layout frame", "edit main component (all instances follow)", "undo", "redo",
      "drag preview frame (one layer)", "normalize after a one-node edit", "document.inspect (depth 8)",
      "select all + move every screen"};
  ASSERT_EQ(lines.size(), 5 + rows.size()) << got.out;
  EXPECT_TRUE(lines[0].starts_with("sketvane perf (linux ")) << lines[0];
  EXPECT_TRUE(lines[0].ends_with("; ms unless noted; mean of several runs unless listed as timed once)"))
      << lines[0];
  EXPECT_TRUE(lines[1].starts_with("| operation ")) << lines[1];
  EXPECT_TRUE(lines[1].ends_with(" | 100 layers |  25 layers |  10 layers |")) << lines[1];
  EXPECT_TRUE(lines[2].ends_with("|-----------:|-----------:|-----------:|")) << lines[2];
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const std::string& line = lines[3 + i];
    EXPECT_TRUE(line.starts_with("| " + rows[i] + " ")) << line;
    EXPECT_EQ(std::count(line.begin(), line.end(), '|'), 5) << line;
    EXPECT_EQ(line.find(" - |"), std::string::npos) << "every step measured: " << line;
  }
  // The steps of one run over the whole file are named as such; every
  // other row is the mean of a block of runs.
  EXPECT_EQ(lines[3 + rows.size()], "");
  EXPECT_EQ(lines[4 + rows.size()],
            "timed once: build + normalize (like open); save .sketvane; load .sketvane; "
            "select all + move every screen");
}

// The engine's table grows as command modules land, so the listing is
// checked against the table itself rather than a fixed text.
TEST_F(ProgramTest, CommandsListsEveryCommandInTableOrder) {
  const auto& entries = engine::command_registry().entries();
  ASSERT_FALSE(entries.empty());
  auto got = run({"commands"});
  EXPECT_EQ(got.status, 0);
  EXPECT_EQ(got.err, "");
  ASSERT_TRUE(got.out.ends_with("\n"));
  auto lines = lines_of(got.out);
  ASSERT_EQ(lines.size(), 2 * entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const auto& entry = entries[i];
    SCOPED_TRACE(entry.id);
    const std::string head = std::string(entry.id) +
                             (entry.edits_document ? "*" : "") + "  " +
                             std::string(entry.label);
    // A shortcut, when there is one, follows the label in parentheses.
    EXPECT_TRUE(lines[2 * i] == head || lines[2 * i].starts_with(head + " ("))
        << lines[2 * i];
    EXPECT_EQ(lines[2 * i + 1], "    " + std::string(entry.params_help));
  }
  // The keyboard shortcut table gives a command its key text: the text for
  // platforms other than the Mac when the row has one, else its first.
  EXPECT_NE(got.out.find("edit.undo  Undo (Cmd+Z)\n    {}\n"), std::string::npos);
  EXPECT_NE(got.out.find("  Bring to front (Shift+Cmd+])\n"), std::string::npos);

  // An empty filter keeps everything; the font switch changes nothing.
  check(run({"commands", "--filter", "", "--no-system-fonts"}),
        Case{{}, 0, got.out, ""});
}

// The listing follows the table's fixed group order: layer creation first,
// the file commands before the page commands, the view commands after them.
TEST_F(ProgramTest, CommandsListsTheGroupsInTheirFixedOrder) {
  auto got = run({"commands"});
  ASSERT_EQ(got.status, 0);
  EXPECT_TRUE(got.out.starts_with("node.create*  Create layer")) << got.out.substr(0, 80);
  const auto at = [&](std::string_view id) { return got.out.find("\n" + std::string(id)); };
  ASSERT_NE(at("file.new"), std::string::npos);
  EXPECT_LT(at("image.place"), at("edit.undo"));
  EXPECT_LT(at("edit.repeat"), at("fill.move"));
  EXPECT_LT(at("file.new"), at("page.add"));
  EXPECT_LT(at("doc.list"), at("page.add"));
  EXPECT_LT(at("page.add"), at("view.zoomIn"));
  EXPECT_LT(at("view.zoomIn"), at("text.set"));

  // Every command listed is one of the shipped table's, in its order: the
  // image adjustments after the style module's list, branches and live
  // collaboration after vector editing and the shape builder, and no
  // internal call (the colour picker's image store) among them.
  std::vector<std::string> listed;
  for (const auto& [id, undoable] : listed_commands()) listed.push_back(id);
  const auto missing = engine::testing::check_listed_in_table_order(listed);
  EXPECT_EQ(listed.size() + missing.size(), engine::testing::kShippedCommandCount);
  EXPECT_EQ(std::count(listed.begin(), listed.end(), "image.add"), 0);
  EXPECT_LT(at("variable.list"), at("image.adjust"));
  EXPECT_LT(at("image.presets"), at("variable.update"));
  EXPECT_LT(at("shapeBuilder.mode"), at("branch.create"));
  EXPECT_LT(at("branch.archive"), at("collab.host"));
}

// The component module's 28 commands, in the order of its list, with the
// edits flag each carries.
TEST_F(ProgramTest, CommandsListsTheComponentCommandsInTheirOrder) {
  std::vector<std::string> listed;
  for (const auto& [id, undoable] : listed_commands()) {
    if (id == "component.playground" || !(id.starts_with("component.") || id.starts_with("instance."))) continue;
    listed.push_back(id + (undoable ? "*" : ""));
  }
  EXPECT_EQ(listed, (std::vector<std::string>{
                        "component.create*",         "component.createMultiple*", "component.combineVariants*",
                        "component.addVariant*",     "instance.create*",          "instance.place*",
                        "component.exposeInstance*", "instance.exposed",          "component.makeSlot*",
                        "component.removeSlot*",     "instance.slotInsert*",      "instance.resetSlot*",
                        "component.hideWhenPublishing*", "component.detach*",     "component.resetInstance*",
                        "component.resetOverride*",  "component.goToMain",        "component.pushChanges*",
                        "component.restoreMain*",    "instance.swap*",            "instance.swapAt*",
                        "instance.setProperties*",   "component.addProperty*",    "component.editProperty*",
                        "component.deleteProperty*", "component.bindProperty*",   "component.properties",
                        "component.list"}));
}

TEST_F(ProgramTest, CommandsJsonReadsBackAsTheTable) {
  const auto& entries = engine::command_registry().entries();
  auto got = run({"commands", "--json"});
  EXPECT_EQ(got.status, 0);
  EXPECT_EQ(got.err, "");
  EXPECT_TRUE(got.out.starts_with("[\n  {\n    \"id\": "));
  EXPECT_TRUE(got.out.ends_with("\n  }\n]\n"));
  auto parsed = base::json::parse(got.out);
  ASSERT_TRUE(parsed) << parsed.error().to_string();
  const auto rows = parsed->if_array();
  ASSERT_TRUE(rows.has_value());
  ASSERT_EQ(rows->size(), entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    SCOPED_TRACE(entries[i].id);
    const auto row = (*rows)[i].if_object();
    ASSERT_TRUE(row.has_value());
    const auto* id = row->find("id");
    const auto* label = row->find("label");
    const auto* params = row->find("params");
    const auto* undoable = row->find("undoable");
    const auto* menu = row->find("menu");
    const auto* shortcut = row->find("shortcut");
    ASSERT_TRUE(id && label && params && undoable && menu && shortcut);
    EXPECT_EQ(row->size(), 6u);
    EXPECT_EQ(*id, base::json::Value(entries[i].id));
    EXPECT_EQ(*label, base::json::Value(entries[i].label));
    EXPECT_EQ(*params, base::json::Value(entries[i].params_help));
    EXPECT_EQ(*undoable, base::json::Value(entries[i].edits_document));
    EXPECT_TRUE(menu->is_null() || menu->is_string());
    EXPECT_TRUE(shortcut->is_null() || shortcut->is_string());
  }
}

TEST_F(ProgramTest, CommandsFilterKeepsOnlyMatchingCommands) {
  const std::pair<std::vector<std::string>, std::string> matching[] = {
      {{"commands", "--json", "--filter", "REDO"}, "redo"},
      {{"commands", "--filter=edit.REDO", "--json"}, "edit.redo"},
  };
  for (const auto& [args, filter] : matching) {
    SCOPED_TRACE(::testing::PrintToString(args));
    auto got = run(args);
    EXPECT_EQ(got.status, 0);
    EXPECT_EQ(got.err, "");
    auto parsed = base::json::parse(got.out);
    ASSERT_TRUE(parsed && parsed->is_array()) << got.out;
    std::vector<std::string> ids;
    for (const auto& row : parsed->as_array()) {
      const auto& object = row.as_object();
      ids.emplace_back(object.find("id")->as_string());
      std::string searched;
      for (const char* key : {"id", "label", "params"})
        searched += base::utf8::to_lower(object.find(key)->as_string()) + "\n";
      EXPECT_NE(searched.find(filter), std::string::npos) << searched;
    }
    EXPECT_NE(std::ranges::find(ids, "edit.redo"), ids.end());
    EXPECT_EQ(std::ranges::find(ids, "edit.undo"), ids.end());
  }

  // Nothing matching is not an error.
  const Case none[] = {
      {{"commands", "--json", "--filter", "no such command"}, 0, "[]\n", ""},
      {{"commands", "--filter", "no such command"}, 0, "", ""},
  };
  for (const auto& c : none) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    check(run(c.args), c);
  }
}

}  // namespace
}  // namespace sketvane::cli
