/*
 * Checks the text commands against the small fixture document, first with case tables loaded from
 * files and then with tests written out here. Two routes lead into the code: run_ok sends a
 * command through the dispatcher, so its commit work runs too, while size_texts calls change_texts
 * directly to look at the shared pattern alone. The results are read back from the active tab's
 * document through runs_of and base_size. Further tests feed damaged style runs to the text
 * measurer and compare the command table with the registry.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <string_view>

#include "doc/text/text_edit.hpp"
#include "engine/cmd/text_p.hpp"
#include "engine/cmd/text_pattern_p.hpp"
#include "engine/cmd/text_test_fixture.hpp"
#include "engine/core/command_table_test_support.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/registry.hpp"
#include "engine/core/text_measurer.hpp"

namespace sketvane::engine {
namespace {

void run_cases(std::string_view file) {
  const auto cases = testing::load_command_cases(file);
  // An empty case list fails here; without this the loop would run zero times and the test would
  // pass having checked nothing.
  ASSERT_FALSE(cases.empty());
  // Each case gets an engine of its own, so edits made by one case do not reach the next.
  for (const auto& c : cases) testing::run_command_case(c, testing::text_engine());
}

TEST(TextCommands, Table) { run_cases("engine/text.cases"); }
TEST(NodeSetText, Table) { run_cases("engine/node_set_text.cases"); }
TEST(TextToggleCommands, Table) { run_cases("engine/text_toggles.cases"); }
TEST(TextParagraphCommands, Table) { run_cases("engine/text_paragraphs.cases"); }
TEST(TextSessionCommands, Table) { run_cases("engine/text_session.cases"); }

// The run of each stretch of styled characters: "start-end style size".
std::vector<std::string> runs_of(const Engine& engine, NodeId id) {
  // The result of as() is used without a check, so id must name a text layer of the active
  // document.
  const auto* text = engine.active_tab()->document->node(id)->as<doc::NodeKind::Text>();
  std::vector<std::string> out;
  // The end is exclusive: the fixture's "Bold start" gives "0-4 Bold 12". Characters in the base
  // style have no run, so an evenly styled text gives an empty list.
  for (const auto& r : text->runs)
    out.push_back(fmt::format("{}-{} {} {}", r.start, r.end, r.style.font_style, r.style.font_size));
  return out;
}

void run_ok(Engine& engine, std::string_view id, std::string_view args) {
  auto parsed = testing::table_detail::parse_json(args);
  // A failed ASSERT leaves only this helper, not the test that called it, so the lines after a
  // failed run_ok still execute.
  ASSERT_TRUE(parsed.has_value()) << parsed.error();
  auto r = execute_command(engine, id, *parsed);
  ASSERT_TRUE(r.has_value()) << r.error().to_string();
}

using Runs = std::vector<std::string>;

TEST(TextStyleCommand, RangesRestyleOnlyTheirCharacters) {
  struct Case {
    std::string_view args;
    Runs runs;
    // Tells whether the base style changed or only a run: sizing 2 to 5 leaves it at 12, while
    // sizing 0 to 11, the whole of "Hello world", moves it to 20 and needs no run.
    double base_size;
  };
  // Bounds are cut to whole characters inside the text: 2.9 counts as 2 and 100 as 11, and the
  // reversed range 5 to 2 changes nothing. Equal neighbours join, so bold on 2 to 6 extends the
  // run 0-4 to 0-6, and a run set back to the base style disappears.
  const Case cases[] = {
      {R"({"ids": [2], "start": 2, "end": 5, "fontSize": 20})", {"2-5 Regular 20"}, 12},
      {R"({"ids": [2], "start": 2.9, "end": 5, "fontSize": 20})", {"2-5 Regular 20"}, 12},
      {R"({"ids": [2], "start": 2, "end": 100, "fontSize": 20})", {"2-11 Regular 20"}, 12},
      {R"({"ids": [2], "start": 5, "end": 2, "fontSize": 20})", {}, 12},
      {R"({"ids": [2], "start": 0, "end": 11, "fontSize": 20})", {}, 20},
      // The whole text: the base style and the bold run both change, the
      // run keeps its bounds.
      {R"({"ids": [6], "fontSize": 20})", {"0-4 Bold 20"}, 20},
      {R"({"ids": [6], "start": 2, "end": 6, "fontWeight": 700})", {"0-6 Bold 12"}, 12},
      {R"({"ids": [6], "start": 0, "end": 4, "fontStyle": "Regular"})", {}, 12},
      // Characters, not bytes: the euro sign is one.
      {R"({"ids": [8], "start": 1, "end": 2, "fontSize": 30})", {"1-2 Regular 30"}, 12},
  };
  for (const Case& c : cases) {
    Engine engine = testing::text_engine();
    run_ok(engine, "text.style", c.args);
    // The layer to inspect is found by searching the argument text for the bracketed id, and is 2
    // otherwise. A case aimed at another layer needs its own branch here.
    const NodeId id = c.args.find("[6]") != std::string_view::npos ? 6 : c.args.find("[8]") != std::string_view::npos ? 8 : 2;
    EXPECT_EQ(runs_of(engine, id), c.runs) << c.args;
    EXPECT_EQ(engine.active_tab()->document->node(id)->as<doc::NodeKind::Text>()->style.font_size, c.base_size)
        << c.args;
  }
}

TEST(TextSetCommand, StyleRunsFollowTheReplacementAndTheSizeTheText) {
  Engine engine = testing::text_engine();
  // The bold run covered 0 to 4 of "Bold start". With two characters left it has to end at 2.
  run_ok(engine, "text.set", R"({"ids": [6], "characters": "Bo"})");
  EXPECT_EQ(runs_of(engine, 6), (Runs{"0-2 Bold 12"}));

  // An auto-width layer takes its size from the text measurer when the
  // dispatcher commits the change.
  run_ok(engine, "text.set", R"({"ids": [2], "characters": "Hello world, and more words"})");
  const double long_width = engine.active_tab()->document->node(2)->width;
  run_ok(engine, "text.set", R"({"ids": [2], "characters": "Hi"})");
  const double short_width = engine.active_tab()->document->node(2)->width;
  // Only the order of the widths is compared, so the test does not depend on exact glyph sizes.
  EXPECT_GT(long_width, short_width);
  EXPECT_GT(short_width, 0);
}

// Style runs in documents from files and peers are taken as they stand; a
// run past the text, a reversed one and overlapping ones must still lay
// out without reading past the characters.
TEST(TextLayoutInput, RunsPastTheTextAreClampedBeforeLayout) {
  doc::Document d = testing::text_document();
  auto* text = d.get_node_mut(2)->as<doc::NodeKind::Text>();
  doc::TextStyle big = text->style;
  big.font_size = 40;
  doc::TextStyle huge = big;
  huge.font_size = 80;
  text->characters = "abc";
  // Against three characters these are a run far past the end, a reversed one outside the text,
  // one that overlaps the first at character 1, and one at the top of the 64-bit range, where
  // adding to a bound could wrap around to a small number.
  text->runs = {{1, 1'000'000, big}, {9, 4, huge}, {0, 2, huge}, {~std::uint64_t{0} - 1, ~std::uint64_t{0}, big}};
  const pathops::TextMeasure m = text_measurer();
  const auto size = m.auto_size(d, 2);
  ASSERT_TRUE(size.has_value());
  EXPECT_GT(size->width, 0);
  const auto height = m.height_for_width(d, 2, 10);
  ASSERT_TRUE(height.has_value());
  EXPECT_GT(*height, 0);
  EXPECT_TRUE(m.first_baseline(d, 2).has_value());

  // Layout reads the runs clipped to the text, the earlier-starting of two
  // overlapping runs first: the same as the tidy runs below.
  doc::Document clean = testing::text_document();
  auto* tidy = clean.get_node_mut(2)->as<doc::NodeKind::Text>();
  tidy->characters = "abc";
  // The huge run starts first and keeps 0 to 2; the big one, which starts at 1, gets what is left
  // and is cut at 3. The other two runs cover no character and have no counterpart here.
  tidy->runs = {{0, 2, huge}, {2, 3, big}};
  const auto clean_size = m.auto_size(clean, 2);
  ASSERT_TRUE(clean_size.has_value());
  EXPECT_EQ(size->width, clean_size->width);
  EXPECT_EQ(size->height, clean_size->height);
}

// The shared pattern, with a change that sizes the characters it is given.
CommandResult size_texts(Engine& engine, std::string_view args) {
  auto parsed = testing::table_detail::parse_json(args);
  // EXPECT and not ASSERT, because ASSERT needs a function returning void. After a parse failure
  // the call goes on with a default Value.
  EXPECT_TRUE(parsed.has_value());
  return text_cmd::change_texts(engine, parsed.value_or(base::json::Value()),
                                [](doc::TextData& t, std::uint64_t start, std::uint64_t end) {
                                  doc::apply_text_range_style(t, start, end, [](doc::TextStyle& s) { s.font_size = 20; });
                                });
}

// Sees the base style only. A size set on part of a text shows up in runs_of instead.
double base_size(const Engine& engine, NodeId id) {
  return engine.active_tab()->document->node(id)->as<doc::NodeKind::Text>()->style.font_size;
}

TEST(TextHandlerPattern, LayerModeReachesTextInsideTargets) {
  Engine engine = testing::text_engine();
  auto r = size_texts(engine, R"({"ids": [4]})");
  ASSERT_TRUE(r.has_value()) << r.error().to_string();
  EXPECT_EQ(base::json::to_string(*r), R"({"ok":true})");
  EXPECT_EQ(base_size(engine, 5), 20) << "the text inside the frame";
  EXPECT_EQ(base_size(engine, 2), 12);
  ASSERT_TRUE(size_texts(engine, R"({"ids": [3]})").has_value()) << "a target without text is no error";
}

TEST(TextHandlerPattern, ErrorsInTheirOrder) {
  Engine engine = testing::text_engine();
  auto none = size_texts(engine, "{}");
  ASSERT_FALSE(none.has_value());
  // change_texts is not given a command id, and the message names the command just as `text`.
  EXPECT_EQ(none.error().to_string(), "command `text` is not available right now: nothing is selected (pass `ids`)");
  // The id 2 is valid and comes before the missing 77, so a change applied while walking the list
  // would show as a different record.
  const DocHandle before = engine.active_tab()->document;
  auto missing = size_texts(engine, R"({"ids": [2, 77]})");
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().to_string(), "no such node 77");
  EXPECT_TRUE(engine.active_tab()->document.same_record(before)) << "nothing changed before the missing id";

  // With no document, empty arguments still report the missing selection; the missing document is
  // reported once ids are given.
  Engine empty;
  auto no_doc = size_texts(empty, "{}");
  ASSERT_FALSE(no_doc.has_value());
  EXPECT_EQ(no_doc.error().to_string(), "command `text` is not available right now: nothing is selected (pass `ids`)");
  auto no_doc_ids = size_texts(empty, R"({"ids": [2]})");
  ASSERT_FALSE(no_doc_ids.has_value());
  EXPECT_EQ(no_doc_ids.error().to_string(), "no open document");
}

TEST(TextHandlerPattern, EditingModeUsesTheSessionSelection) {
  Engine engine = testing::text_engine();
  // The session is written straight into the tab, without a begin command. Its range is the
  // stretch between anchor 2 and caret 5.
  engine.active_tab()->edit.text_edit = TextEditSession{.node = 2, .caret = 5, .anchor = 2};
  ASSERT_TRUE(size_texts(engine, R"({"ids": [8]})").has_value());
  EXPECT_EQ(runs_of(engine, 2), (Runs{"2-5 Regular 20"})) << "ids are not read while editing";
  EXPECT_EQ(base_size(engine, 8), 12);

  engine.active_tab()->edit.text_edit = TextEditSession{.node = 8, .caret = 1, .anchor = 1};
  ASSERT_TRUE(size_texts(engine, "{}").has_value());
  EXPECT_EQ(base_size(engine, 8), 20) << "a caret alone: the whole text";
}

TEST(TextCommandTable, EntriesAndFlags) {
  const auto table = text_cmd::text_command_table();
  // The count here and the fixed positions 37 and 38 below have to be updated when rows are added,
  // removed or moved.
  ASSERT_EQ(table.size(), 51u);
  std::set<std::string_view> ids;
  for (const auto& row : table) {
    EXPECT_TRUE(ids.insert(row.id).second) << "repeated id " << row.id;
    EXPECT_TRUE(row.id.starts_with("text.")) << row.id;
    EXPECT_FALSE(row.label.empty()) << row.id;
    EXPECT_FALSE(row.params_help.empty()) << row.id;
    EXPECT_EQ(row.text_preview, row.id == "text.preview" || row.id == "text.endPreview") << row.id;
  }
  EXPECT_EQ(table.front().id, "text.onPath");
  EXPECT_EQ(table.front().params_help,
            "{text? (text layer), path? (vector or shape layer; default: the selected text and other layer), start? "
            "(0..1 along the path), flip?}  the text follows the path and the path layer is removed → {id}");
  EXPECT_EQ(table[37].id, "text.set");
  EXPECT_EQ(table[38].id, "text.style");
  EXPECT_EQ(table.back().id, "text.fonts");
  EXPECT_EQ(table.back().label, "List fonts");

  // The edits flag of each id: reading and session commands, and the two
  // preview commands, edit nothing by themselves.
  const std::set<std::string_view> not_edits = {
      "text.preview",         "text.endPreview",        "text.edit.begin",    "text.edit.caret",
      "text.edit.selectWord", "text.edit.selectLine",   "text.edit.preedit",  "text.edit.selection",
      "text.edit.end",        "text.fonts"};
  // An id absent from the set must carry the edits flag, so a new command that edits nothing has
  // to be added above.
  for (const auto& row : table) EXPECT_EQ(row.edits_document, !not_edits.contains(row.id)) << row.id;
}

TEST(TextCommandTable, OnlyBuiltHandlersAreRegistered) {
  for (const auto& row : text_cmd::text_command_table()) {
    const CommandEntry* entry = find_command(row.id);
    if (!row.handler) {
      EXPECT_EQ(entry, nullptr) << row.id << " has no handler yet and must not be offered";
      continue;
    }
    ASSERT_NE(entry, nullptr) << row.id;
    EXPECT_EQ(entry->label, row.label);
    EXPECT_EQ(entry->params_help, row.params_help);
    EXPECT_EQ(entry->edits_document, row.edits_document);
    EXPECT_EQ(entry->handler, row.handler);
  }
  // The loop would also pass if no row had a handler; these two lines demand that the main
  // commands are really registered.
  EXPECT_NE(find_command("text.set"), nullptr);
  EXPECT_NE(find_command("text.style"), nullptr);
  for (const auto& row : text_cmd::text_command_table())
    EXPECT_NE(row.id, "text.create") << "text.create belongs to layer creation, not to the text commands";
}

}  // namespace
}  // namespace sketvane::engine
