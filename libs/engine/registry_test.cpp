/*
 * Checks the command registry on two levels: a small local one for the rules of adding and
 * finding, and the process-wide one for the order and completeness of its entries. The expected
 * ids and texts are literals, so moving or renaming a command means changing them here too.
 */
#include "engine/registry.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/cmd/modules.hpp"
#include "engine/engine_test_fixture.hpp"

namespace sketvane::engine {
namespace {

// A handler that is never run here; it only gives the entries a pointer that isn't null.
[[nodiscard]] CommandResult noop(Engine&, const base::json::Value&) { return base::json::Value(); }

TEST(Registry, RepeatedIdsKeepBothEntriesAndTheLaterWins) {
  CommandRegistry r;
  r.add({.id = "a.one", .label = "First", .params_help = "{}", .handler = noop});
  r.add({.id = "a.two", .label = "Two", .params_help = "{}", .handler = noop});
  r.add({.id = "a.one", .label = "Second", .params_help = "{}", .handler = noop, .edits_document = true});
  ASSERT_EQ(r.entries().size(), 3u);
  // Stops the test before the pointer is used on the next line.
  ASSERT_NE(r.find("a.one"), nullptr);
  EXPECT_EQ(r.find("a.one")->label, "Second");
  EXPECT_EQ(r.find("A.one"), nullptr);  // ids are exact
  EXPECT_EQ(r.find("a.on"), nullptr);
}

TEST(Registry, IsBuiltOnceAndKeepsModuleOrder) {
  const CommandRegistry& first = command_registry();
  EXPECT_EQ(&first, &command_registry());
  const auto& e = first.entries();
  ASSERT_GE(e.size(), 2u);
  EXPECT_EQ(e[0].id, "edit.undo");
  EXPECT_EQ(e[1].id, "edit.redo");
  for (const auto& entry : e) {
    EXPECT_NE(entry.handler, nullptr) << entry.id;
    // Comparing addresses, not ids, proves that there are no repeats: lookups give the later
    // entry, so an earlier one with the same id would fail here.
    EXPECT_EQ(find_command(entry.id), &entry) << entry.id;  // no repeats in the shipped table
  }
}

TEST(Registry, ListMovesFollowTheEditList) {
  // The edit commands are registered again into a local registry just to count them. The moves are
  // then expected right after that many entries, so adding an edit command doesn't break the test.
  CommandRegistry edit;
  register_edit_commands(edit);
  const auto& e = command_registry().entries();
  const std::size_t after = edit.entries().size();
  // Keeps the indexes after + 0 to after + 3 inside the table.
  ASSERT_GE(e.size(), after + 4);
  const char* moves[] = {"fill.move", "stroke.move", "effect.move", "grid.move"};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(e[after + i].id, moves[i]);
    EXPECT_TRUE(e[after + i].edits_document);
  }
  EXPECT_EQ(find_command("grid.move")->label, "Move layout grid");
  EXPECT_EQ(find_command("effect.move")->params_help, "{ids?, from, to} (indices in the effect list, bottom first)");
}

TEST(Registry, ShippedTableIsComplete) {
  GTEST_SKIP() << "waits until every command module registers its commands";
  const auto& e = command_registry().entries();
  ASSERT_EQ(e.size(), 552u);
  EXPECT_EQ(std::count_if(e.begin(), e.end(), [](const CommandEntry& c) { return c.edits_document; }), 294);
  EXPECT_EQ(e.front().id, "node.create");
  EXPECT_EQ(e.back().id, "file.newFromTemplate");
  auto repeat = std::find_if(e.begin(), e.end(), [](const CommandEntry& c) { return c.id == "edit.repeat"; });
  ASSERT_NE(repeat, e.end());
  ASSERT_NE(repeat + 1, e.end());
  EXPECT_EQ((repeat + 1)->id, "fill.move");
}

}  // namespace
}  // namespace sketvane::engine
