#include "engine/core/registry.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "engine/cmd/library/library_commands.hpp"
#include "engine/cmd/modules.hpp"
#include "engine/core/engine_test_fixture.hpp"
#include "engine/core/shipped_commands_test_support.hpp"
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
// structure, file before page, view, text, the styles and variables with the
// image adjustments after the style module's list, components, team
// libraries, vector editing and the shape builder, then branches, plugins and live
// collaboration with the online files. Each group's own list is taken from its registration
// function, so the built registry must be exactly their concatenation in
// this order; the shipped table holds the order of the groups still to come.
TEST(Registry, ListsTheGroupsInTheirFixedOrder) {
  const auto own = [](std::vector<const char*> ids) {
    return [ids](CommandRegistry& r) {
      for (const char* id : ids) r.add(*find_command(id));
    };
  };
  const std::pair<const char*, std::function<void(CommandRegistry&)>> groups[] = {
      {"node creation", register_node_create_commands},
      {"edit", register_edit_commands},
      {"paint-list moves", own({"fill.move", "stroke.move", "effect.move", "grid.move"})},
      {"arrange", register_arrange_commands},
      {"structure", register_structure_commands},
      {"section and dev status", register_section_commands},
      {"layout.setTrack", register_layout_track_command},
      {"file", register_file_commands},
      {"page", register_page_commands},
      {"view", register_view_commands},
      {"text", register_text_commands},
      {"styles and variables", register_style_commands},
      {"image adjustments", register_image_adjust_commands},
      {"variable settings, modes and collections", register_variable_commands},
      {"variables exchange", register_variable_exchange_commands},
      {"component", register_component_commands},
      {"team libraries", register_library_commands},
      {"prototype interactions", register_proto_commands},
      {"prototype actions", register_proto_action_commands},
      {"comment", register_comment_commands},
      {"vector edit", register_vector_edit_commands},
      {"shape builder", register_shape_builder_commands},
      {"inspection", register_inspect_commands},
      {"annotation", register_annotation_commands},
      {"dev resources", register_dev_resource_commands},
      {"measurements", register_measure_commands},
      {"sync changes", register_collab_diff_command},
      {"branch", register_branch_commands},
      {"plugins", register_plugin_commands},
      {"plugin directory", register_plugin_directory_commands},
      {"widgets", register_widget_commands},
      {"live collaboration", register_collab_commands},
      {"online files", register_online_file_commands},
      {"invite links", register_invite_link_command},
      {"templates", own({"template.list", "file.newFromTemplate"})},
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
  // The image adjustments follow the style module's last entry.
  EXPECT_EQ(position("variable.list") + 1, position("image.adjust"));
  EXPECT_EQ(position("image.presets") + 1, position("variable.update"));
  EXPECT_LT(position("shapeBuilder.mode"), position("branch.create"));
  EXPECT_LT(position("branch.archive"), position("collab.host"));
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

// Every registered command is an entry of the shipped table, in the table's
// order: no command outside it (an internal call registered by mistake, a
// renamed id) and no group out of its place.
TEST(Registry, RegisteredCommandsFollowTheShippedTable) {
  std::vector<std::string> listed;
  for (const CommandEntry& entry : command_registry().entries()) listed.emplace_back(entry.id);
  const std::vector<testing::ShippedCommand> missing = testing::check_listed_in_table_order(listed);
  EXPECT_EQ(listed.size() + missing.size(), testing::kShippedCommandCount);
  EXPECT_EQ(find_command("image.add"), nullptr) << "an internal call, in no table";
}

// The table itself: 552 ids, each once, in groups of the counts the
// registry joins.
TEST(Registry, ShippedTableHasItsGroupsAndCounts) {
  const std::vector<testing::ShippedCommand> table = testing::load_shipped_commands();
  ASSERT_EQ(table.size(), testing::kShippedCommandCount);
  std::vector<std::pair<std::string, std::size_t>> counts;
  for (const auto& c : table) {
    if (counts.empty() || counts.back().first != c.group) counts.emplace_back(c.group, 0);
    ++counts.back().second;
  }
  const std::size_t expected[] = {13, 69, 4,  28, 28, 5,  1,  32, 13, 89, 51, 19, 4,  8, 2,
                                  28, 19, 12, 8,  14, 32, 14, 8,  7,  7,  9,  7,  14, 7};
  ASSERT_EQ(counts.size(), std::size(expected));
  for (std::size_t i = 0; i < counts.size(); ++i) EXPECT_EQ(counts[i].second, expected[i]) << counts[i].first;
  EXPECT_EQ(table.front().id, "node.create");
  EXPECT_EQ(table.back().id, "file.newFromTemplate");
}

// The registry is the whole table: a command that goes missing fails here,
// with how many commands, of which groups, are gone.
TEST(Registry, ShippedTableIsComplete) {
  std::vector<std::string> listed;
  const auto& e = command_registry().entries();
  for (const CommandEntry& entry : e) listed.emplace_back(entry.id);
  const std::vector<testing::ShippedCommand> missing = testing::check_listed_in_table_order(listed);
  ASSERT_TRUE(missing.empty()) << testing::missing_summary(missing);
  ASSERT_EQ(e.size(), testing::kShippedCommandCount);
  EXPECT_EQ(static_cast<std::size_t>(
                std::count_if(e.begin(), e.end(), [](const CommandEntry& c) { return c.edits_document; })),
            testing::kShippedEditCount);
}

}  // namespace
}  // namespace sketvane::engine
