// The listing's menu names come from the editor's menu table, which the
// console program carries too.

#include <gtest/gtest.h>

#include "base/json/reader.hpp"
#include "commands_listing.hpp"
#include "engine/core/menu_table.hpp"

namespace sketvane::cli {
namespace {

TEST(MenuListing, EveryMenuRowIsListedInTableOrder) {
  const CommandTables tables = command_tables();
  const auto entries = engine::main_menu_entries();
  // Must stop the test on a mismatch: the loop indexes both tables with the same i, so a shorter
  // listing would be read past its end.
  ASSERT_EQ(tables.menus.size(), entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(tables.menus[i].menu, entries[i].menu);
    EXPECT_EQ(tables.menus[i].label, entries[i].label);
    EXPECT_EQ(tables.menus[i].command_id, entries[i].command);
  }
}

TEST(MenuListing, JsonNamesTheMenuOfEachCommand) {
  const engine::CommandEntry commands[] = {
      {"edit.undo", "Undo", "{}", nullptr, true},
      {"bool.union", "Union", "{ids?}", nullptr, true},
      {"tool.shapeBuilder", "Shape builder", "{}", nullptr, false},
      {"node.get", "Get node", "{id}", nullptr, false},
  };
  // Only the commands are made up here; the menu rows are the real ones, so moving one of these
  // commands to another menu changes the names expected below.
  const CommandTables tables{commands, {}, command_tables().menus};
  auto parsed = base::json::parse(format_commands(tables, true, std::nullopt));
  ASSERT_TRUE(parsed);
  const std::string_view want[] = {"Edit", "Object/Boolean groups", "Tools"};
  const auto rows = parsed->as_array();
  ASSERT_EQ(rows.size(), std::size(commands));
  // Covers the first three rows only; the fourth, `node.get`, has no menu name to compare.
  for (std::size_t i = 0; i < std::size(want); ++i)
    EXPECT_EQ(*rows[i].as_object().find("menu"), base::json::Value(want[i])) << commands[i].id;
  // A command outside the menus keeps its "menu" key, with null as the value.
  EXPECT_TRUE(rows[3].as_object().find("menu")->is_null());
}

}  // namespace
}  // namespace sketvane::cli
