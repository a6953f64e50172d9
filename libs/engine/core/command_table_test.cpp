/*
 * Runs the command case file against the fixture engine and tests the tools that read and run it.
 * The parser is fed inline texts, both good and malformed. The runner is given wrong expectations
 * that it must report, and cases whose predicates look at the undo list while the run is under
 * way.
 */
#include "engine/core/command_table_test_support.hpp"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "engine/core/engine_test_fixture.hpp"

namespace sketvane::engine {
namespace {

using testing::CommandCase;
using testing::fixture_engine;
using testing::Object;
using testing::Value;

TEST(CommandTable, FixtureAndHistoryCommands) {
  const auto cases = testing::load_command_cases("engine/commands.cases");
  // The lower bound keeps a file that lost its rows from passing with next to nothing run.
  ASSERT_GT(cases.size(), 30u);
  // The runner takes its engine by value, so what one row changes stays out of the next.
  for (const CommandCase& c : cases) testing::run_command_case(c, fixture_engine());
}

TEST(CommandTable, RowsParseIntoTheirParts) {
  auto cases = testing::parse_command_cases(
      "# comment\n"
      "\n"
      "> test.select ; {\"ids\": [2]}\n"
      "> edit.undo\n"
      "test.move ; {\"id\": 2, \"x\": 5} ; => {\"ok\": true} ; nodes.2.x = 5, selection = [2]\n"
      "test.fail ; {} ; => error: a text ; with a separator in it\n",
      "inline");
  ASSERT_TRUE(cases.has_value()) << cases.error();
  ASSERT_EQ(cases->size(), 2u);
  const CommandCase& move = (*cases)[0];
  EXPECT_EQ(move.where, "inline:5");
  ASSERT_EQ(move.setup.size(), 2u);
  EXPECT_EQ(move.setup[1].first, "edit.undo");
  EXPECT_EQ(move.setup[1].second, Value(Object{}));
  EXPECT_EQ(move.args, Value(Object{{"id", 2}, {"x", 5}}));
  // The value text "5, selection = [2]" is cut at its comma because "5" alone is whole JSON; the
  // rest is the second check.
  ASSERT_EQ(move.checks.size(), 2u);
  EXPECT_EQ(move.checks[1].first, "selection");
  EXPECT_EQ((*cases)[1].error, "a text ; with a separator in it");
  EXPECT_TRUE((*cases)[1].setup.empty());
}

TEST(CommandTable, MalformedRowsNameTheirLine) {
  // Only the start of each message is compared, since details may follow. The last one has no line
  // number because leftover steps are noticed at the end of the text.
  const std::pair<const char*, const char*> bad[] = {
      {"test.move ; {\"id\": 2}\n", "t:1: expected `id ; {args} ; => ...`"},
      {"\ntest.move ; {id: 2} ; => {}\n", "t:2: bad JSON"},
      {"test.move ; {} ; => {} ; nodes.2.x is 5\n", "t:1: expected `path = value`"},
      {"> test.move ; {}\n", "t: set-up steps without a row after them"},
  };
  for (const auto& [text, start] : bad) {
    auto cases = testing::parse_command_cases(text, "t");
    ASSERT_FALSE(cases.has_value()) << text;
    EXPECT_TRUE(cases.error().starts_with(start)) << cases.error();
  }
}

// The runner is only worth its rows if a wrong row fails.
TEST(CommandTable, WrongExpectationsFail) {
  auto wrong_check = testing::parse_command_cases(
      "test.move ; {\"id\": 2, \"x\": 5} ; => {\"ok\": true} ; nodes.2.x = 6\n", "t");
  ASSERT_TRUE(wrong_check.has_value());
  // This passes only if the run gives exactly one failure, non-fatal and holding the text; an
  // ASSERT failing inside the runner would not do.
  EXPECT_NONFATAL_FAILURE(testing::run_command_case(wrong_check->front(), fixture_engine()),
                          "nodes.2.x is 5");

  auto wrong_error = testing::parse_command_cases("test.fail ; {} ; => error: yes\n", "t");
  ASSERT_TRUE(wrong_error.has_value());
  EXPECT_NONFATAL_FAILURE(testing::run_command_case(wrong_error->front(), fixture_engine()), "nope");

  CommandCase predicate{.id = "test.query", .args = Value(Object{}), .predicate = [](const Engine&) {
                          ADD_FAILURE() << "predicate ran";
                        }};
  EXPECT_NONFATAL_FAILURE(testing::run_command_case(predicate, fixture_engine()), "predicate ran");
}

// A command that edits the document but is not flagged as an edit is
// committed without a step; the runner then has no step to check and says
// nothing, while a flagged edit gets its undo and redo checked.
TEST(CommandTable, UndoAndRedoAreCheckedForRecordedSteps) {
  CommandCase move{.id = "test.move",
                   .args = Value(Object{{"id", 2}, {"x", 5}}),
                   .predicate = [](const Engine& e) { EXPECT_EQ(e.active_tab()->undo.size(), 1u); }};
  testing::run_command_case(move, fixture_engine());
  CommandCase rename{.id = "test.rename",
                     .args = Value(Object{{"id", 2}, {"name", "R"}}),
                     .predicate = [](const Engine& e) { EXPECT_TRUE(e.active_tab()->undo.empty()); }};
  testing::run_command_case(rename, fixture_engine());
}

}  // namespace
}  // namespace sketvane::engine
