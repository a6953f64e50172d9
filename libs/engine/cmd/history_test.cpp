/*
 * Exercises the history commands through execute_command, with most of the weight on
 * "command.batch": a failed batch must leave no trace, a successful one must be a single undo
 * step, and nesting must stop at its limit. For the rollback check, tab_states takes a snapshot of
 * each tab before and after, and expect_same compares the two. Documents are compared by their
 * handles' records, the rest by value.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/json/reader.hpp"
#include "base/json/value.hpp"
#include "engine/cmd/history_p.hpp"
#include "engine/cmd/structure_test_fixture.hpp"
#include "engine/core/command_table_test_support.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/undo.hpp"

namespace sketvane::engine {
namespace {

using base::json::Array;
using base::json::Object;
using base::json::Value;

Value json(std::string_view text) { return base::json::parse(text).value(); }

TEST(HistoryCommands, Table) {
  const auto cases = testing::load_command_cases("engine/history.cases");
  ASSERT_GT(cases.size(), 20u);
  // Each case gets a newly built engine, so no edit or undo entry carries over to the next.
  for (const auto& c : cases) testing::run_command_case(c, testing::structure_engine());
}

// Builds one entry of a batch's `commands` array, in the shape command_batch reads: a `command`
// string and a `params` object.
Value rename_step(NodeId id, std::string_view name) {
  return Value(Object{{"command", "object.rename"},
                      {"params", Value(Object{{"ids", Value(Array{Value(id)})}, {"name", std::string(name)}})}});
}

// What a rollback has to restore in one tab. The active tab, the batch depth and the last command
// belong to the engine, so the test checks them separately.
struct TabState {
  DocHandle document;
  std::vector<NodeId> selection;
  std::optional<NodeId> page;
  std::vector<std::string> undo_titles;
  std::vector<DocHandle> undo_docs;
  std::vector<DocHandle> redo_docs;
};

std::vector<TabState> tab_states(const Engine& e) {
  std::vector<TabState> out;
  for (const OpenDoc& t : e.tabs) {
    TabState s{t.document, t.selection, t.page, {}, {}, {}};
    for (const UndoEntry& u : t.undo) {
      s.undo_titles.push_back(u.title);
      s.undo_docs.push_back(u.document);
    }
    for (const UndoEntry& u : t.redo) s.redo_docs.push_back(u.document);
    out.push_back(std::move(s));
  }
  return out;
}

void expect_same(const std::vector<TabState>& a, const std::vector<TabState>& b) {
  // The sizes are asserted before the loops index both lists. A failed assertion leaves only this
  // helper, and the calling test goes on.
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(a[i].document.same_record(b[i].document));
    EXPECT_EQ(a[i].selection, b[i].selection);
    EXPECT_EQ(a[i].page, b[i].page);
    EXPECT_EQ(a[i].undo_titles, b[i].undo_titles);
    ASSERT_EQ(a[i].undo_docs.size(), b[i].undo_docs.size());
    for (std::size_t k = 0; k < a[i].undo_docs.size(); ++k) EXPECT_TRUE(a[i].undo_docs[k].same_record(b[i].undo_docs[k]));
    ASSERT_EQ(a[i].redo_docs.size(), b[i].redo_docs.size());
    for (std::size_t k = 0; k < a[i].redo_docs.size(); ++k) EXPECT_TRUE(a[i].redo_docs[k].same_record(b[i].redo_docs[k]));
  }
}

// Two tabs, each with undo and redo entries; the batch edits the active one,
// adds a page, and fails at its last step: every tab, undo list and redo list
// is as before, the active tab too.
TEST(CommandBatch, FailingAtTheLastStepLeavesEveryTabAndHistoryAsBefore) {
  Engine e = testing::structure_engine();
  add_tab(e, open_document(testing::structure_document()));
  // Two renames and one undo leave both an undo and a redo entry in each tab, so the later
  // comparison has something in both lists to lose.
  for (std::size_t t = 0; t < 2; ++t) {
    e.active = t;
    ASSERT_TRUE(execute_command(e, "object.rename", json(R"({"ids": [7], "name": "one"})")).has_value());
    ASSERT_TRUE(execute_command(e, "object.rename", json(R"({"ids": [7], "name": "two"})")).has_value());
    ASSERT_TRUE(execute_command(e, "edit.undo", Value()).has_value());
    ASSERT_TRUE(execute_command(e, "select.set", json(R"({"ids": [9]})")).has_value());
  }
  // The loop ends on the second tab; the batch is meant to run on the first.
  e.active = 0;
  const auto before = tab_states(e);
  const auto last_before = e.last_command;

  // The first three steps can succeed and change names and pages, so the failure on the unknown
  // node 99 comes when there is real work to take back. "page.add" has no `params`, for which
  // command_batch fills in an empty object.
  Array steps{rename_step(7, "A"), Value(Object{{"command", "page.add"}}), rename_step(2, "Card!"),
              rename_step(99, "missing")};
  auto r = execute_command(e, "command.batch", Value(Object{{"commands", Value(std::move(steps))}}));
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().to_string(), "no such node 99");
  expect_same(before, tab_states(e));
  EXPECT_EQ(e.active, 0u);
  EXPECT_EQ(e.batch_depth, 0u);
  // The remembered command is what "edit.repeat" would run, so a failed batch must not replace it.
  EXPECT_EQ(e.last_command, last_before);
}

TEST(CommandBatch, SuccessIsOneUndoStepWithTheLabel) {
  Engine e = testing::structure_engine();
  // Sent without a label, so the undo entry takes the default "Batch".
  auto plain = execute_command(e, "command.batch", Value(Object{{"commands", Value(Array{rename_step(7, "A")})}}));
  ASSERT_TRUE(plain.has_value());
  auto named = execute_command(
      e, "command.batch",
      Value(Object{{"label", "Tidy names"}, {"commands", Value(Array{rename_step(7, "B"), rename_step(9, "C")})}}));
  ASSERT_TRUE(named.has_value());
  const OpenDoc& t = *e.active_tab();
  ASSERT_EQ(t.undo.size(), 2u);
  EXPECT_EQ(t.undo[0].title, "Batch");
  EXPECT_EQ(t.undo[1].title, "Tidy names");
  // One undo takes back both renames of the second batch: layer 7 returns to the "A" of the first
  // batch and layer 9 to its fixture name. An error from undo counts as false here.
  ASSERT_TRUE(undo(e).value_or(false));
  EXPECT_EQ(e.active_tab()->document->node(7)->name, "A");
  EXPECT_EQ(e.active_tab()->document->node(9)->name, "R1");
}

TEST(CommandBatch, NestingIsBounded) {
  // A batch holding a batch holding ... kMaxBatchDepth + 1 levels deep.
  auto nested = [](std::uint32_t levels) {
    // Level one is a batch with a plain rename; every further level wraps the value so far as the
    // parameters of another batch.
    Value v = Value(Object{{"commands", Value(Array{rename_step(7, "deep")})}});
    for (std::uint32_t i = 1; i < levels; ++i)
      v = Value(Object{{"commands", Value(Array{Value(Object{{"command", "command.batch"}, {"params", v}})})}});
    return v;
  };
  Engine ok = testing::structure_engine();
  // The outermost batch sees a depth of 0 and the eighth sees 7, which is still below the limit.
  ASSERT_TRUE(execute_command(ok, "command.batch", nested(history_cmd::kMaxBatchDepth)).has_value());
  EXPECT_EQ(ok.active_tab()->document->node(7)->name, "deep");
  // The inner batches add no undo entries of their own.
  EXPECT_EQ(ok.active_tab()->undo.size(), 1u);

  Engine deep = testing::structure_engine();
  // The ninth level sees a depth of 8 and is refused before its rename runs; the error then passes
  // out through the eight levels around it.
  auto r = execute_command(deep, "command.batch", nested(history_cmd::kMaxBatchDepth + 1));
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().to_string(), "invalid parameters for `command.batch`: command batches nest at most 8 deep");
  EXPECT_EQ(deep.active_tab()->document->node(7)->name, "Loose");
  // Every level that was entered has counted itself out again, on the error path as well.
  EXPECT_EQ(deep.batch_depth, 0u);
  EXPECT_TRUE(deep.active_tab()->undo.empty());
}

// An empty array passes the check on `commands`, so the error can't come from a step: the batch
// itself needs a document.
TEST(CommandBatch, NeedsAnOpenDocumentEvenWhenEmpty) {
  Engine e;
  auto r = execute_command(e, "command.batch", json(R"({"commands": []})"));
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().to_string(), "no open document");
}

}  // namespace
}  // namespace sketvane::engine
