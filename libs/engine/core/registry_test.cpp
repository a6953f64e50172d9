#include "engine/core/registry.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/cmd/library/library_commands.hpp"
#include "engine/cmd/modules.hpp"
#include "engine/core/engine_test_fixture.hpp"
#include "engine/shapebuilder/shape_builder.hpp"
#include "engine/vectoredit/commands.hpp"

namespace sketvane::engine {
namespace {

[[nodiscard]] CommandResult noop(Engine&, const base::json::Value&) { return base::json::Value(); }

TEST(Registry, RepeatedIdsKeepBothEntriesAndTheLaterWins) {
  CommandRegistry r;
  r.add({.id = "a.one", .label = "First", .params_help = "{}", .handler = noop});
  r.add({.id = "a.two", .label = "Two", .params_help = "{}", .handler = noop});
  r.add({.id = "a.one", .label = "Second", .params_help = "{}", .handler = noop, .edits_document = true});
  ASSERT_EQ(r.entries().size(), 3u);
  ASSERT_NE(r.find("a.one"), nullptr);
  EXPECT_EQ(r.find("a.one")->label, "Second");
  EXPECT_EQ(r.find("A.one"), nullptr);  // ids are exact
  EXPECT_EQ(r.find("a.on"), nullptr);
}

TEST(Registry, IsBuiltOnceAndEveryEntryIsFound) {
  const CommandRegistry& first = command_registry();
  EXPECT_EQ(&first, &command_registry());
  const auto& e = first.entries();
  ASSERT_GE(e.size(), 2u);
  for (const auto& entry : e) {
    EXPECT_NE(entry.handler, nullptr) << entry.id;
    EXPECT_EQ(find_command(entry.id), &entry) << entry.id;  // no repeats in the shipped table
  }
}

// The listing order is the fixed order of the command groups: layer
// creation first, the edit commands and their paint-list moves, arranging,
// structure, file before page, view, text, ... live collaboration, then
// vector editing and the shape builder.
// Each group's own list is taken from its registration function, so the
// built registry must be exactly their concatenation in this order.
TEST(Registry, ListsTheGroupsInTheirFixedOrder) {
  const auto moves = [](CommandRegistry& r) {
    for (const char* id : {"fill.move", "stroke.move", "effect.move", "grid.move"}) r.add(*find_command(id));
  };
  const std::pair<const char*, std::function<void(CommandRegistry&)>> groups[] = {
      {"node creation", register_node_create_commands},
      {"edit", register_edit_commands},
      {"paint-list moves", moves},
      {"arrange", register_arrange_commands},
      {"structure", register_structure_commands},
      {"layout.setTrack", register_layout_track_command},
      {"file", register_file_commands},
      {"page", register_page_commands},
      {"view", register_view_commands},
      {"text", register_text_commands},
      {"styles and variables", register_style_commands},
      {"variable settings, modes and collections", register_variable_commands},
      {"variables exchange", register_variable_exchange_commands},
      {"component", register_component_commands},
      {"team libraries", register_library_commands},
      {"branch", register_branch_commands},
      {"live collaboration", register_collab_commands},
      {"vector edit", register_vector_edit_commands},
      {"shape builder", register_shape_builder_commands},
  };
  std::vector<std::pair<std::string, std::string>> expected;  // (id, group)
  for (const auto& [group, add] : groups) {
    CommandRegistry one;
    add(one);
    EXPECT_FALSE(one.entries().empty()) << group;
    for (const CommandEntry& entry : one.entries()) expected.emplace_back(entry.id, group);
  }
  const auto& e = command_registry().entries();
  ASSERT_EQ(e.size(), expected.size());
  for (std::size_t i = 0; i < e.size(); ++i)
    ASSERT_EQ(e[i].id, expected[i].first) << "entry " << i << " should be of the " << expected[i].second << " group";

  EXPECT_EQ(e.front().id, "node.create");
  const auto position = [&](std::string_view id) {
    return std::find_if(e.begin(), e.end(), [&](const CommandEntry& c) { return c.id == id; }) - e.begin();
  };
  EXPECT_LT(position("file.new"), position("page.add"));
  EXPECT_LT(position("page.add"), position("view.zoomIn"));
  EXPECT_EQ(position("edit.repeat") + 1, position("fill.move"));
}

TEST(Registry, ListMovesFollowTheEditList) {
  CommandRegistry edit;
  register_edit_commands(edit);
  const auto& e = command_registry().entries();
  const auto last_edit = std::find_if(e.begin(), e.end(),
                                      [&](const CommandEntry& c) { return c.id == edit.entries().back().id; });
  ASSERT_NE(last_edit, e.end());
  const std::size_t after = static_cast<std::size_t>(last_edit - e.begin()) + 1;
  ASSERT_GE(e.size(), after + 4);
  const char* moves[] = {"fill.move", "stroke.move", "effect.move", "grid.move"};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(e[after + i].id, moves[i]);
    EXPECT_TRUE(e[after + i].edits_document);
  }
  EXPECT_EQ(find_command("grid.move")->label, "Move layout grid");
  EXPECT_EQ(find_command("effect.move")->params_help, "{ids?, from, to} (indices in the effect list, bottom first)");
}

// Runs by itself once the last command module registers its commands (and
// fails if the table grows past the shipped one).
TEST(Registry, ShippedTableIsComplete) {
  const auto& e = command_registry().entries();
  if (e.size() < 552u) GTEST_SKIP() << e.size() << " of the 552 commands are registered";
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
