/*
 * Checks filtering, the shortcut and menu lookups and both printed forms against small hand-made
 * tables instead of the engine's own, so the exact output can be spelled out. The tables share
 * their command ids: one command has an empty help text, some have no shortcut or menu row, and
 * others have several rows that compete. The tests rely on the order of the entries, so adding or
 * moving one changes the expected texts and lists.
 */
#include "commands_listing.hpp"

#include <gtest/gtest.h>

#include "base/json/reader.hpp"

namespace sketvane::cli {
namespace {

using engine::CommandEntry;

// The word "text" stands in the first entry's id and in the last one's help, so one filter can hit
// two different fields. The last value of an entry is edits_document, which gives the star in the
// text form and "undoable" in JSON.
const CommandEntry kCommands[] = {
    {"text.edit.begin", "Begin text editing", "{id}", nullptr, false},
    {"fill.move", "Move fill",
     "{ids?, from, to} (indices in the fill list, bottom first)", nullptr,
     true},
    {"object.rename", "Renommer l'\xC3\x89L\xC3\x89MENT", "", nullptr, true},
    {"view.zoomIn", "Zoom in", "{} \xE2\x86\x92 Text of the new zoom", nullptr,
     false},
};

constexpr std::string_view kRenameKeys[] = {"Cmd+R", "Ctrl+R"};
constexpr std::string_view kZoomKeys[] = {"Cmd+="};
constexpr std::string_view kZoomPlatformKeys[] = {"F11", "F12"};
// Each command here has two rows. The first for object.rename has no keys and must be skipped; the
// first for view.zoomIn has both kinds, so its second row must not be reached.
const ShortcutRow kShortcuts[] = {
    {"object.rename", {}, {}},
    {"object.rename", kRenameKeys, {}},
    {"view.zoomIn", kZoomKeys, kZoomPlatformKeys},
    {"view.zoomIn", kRenameKeys, {}},
};

// The separator row has an empty command, and object.rename stands under two menus so that the
// order of rows decides.
const MenuRow kMenus[] = {
    {"Edit", "-", ""},
    {"Edit", "Rename", "object.rename"},
    {"View", "Rename again", "object.rename"},
};

// Holds only views of the arrays above, which live as long as the program.
const CommandTables kTables{kCommands, kShortcuts, kMenus};

// Passes the filter through command_filter first, as format_commands does, since matching expects
// it in lower case. An absent filter stays distinct from an empty one up to that call.
std::vector<std::string_view> kept_ids(std::optional<std::string> filter) {
  std::vector<std::string_view> ids;
  for (const auto* entry : filter_commands(kCommands, command_filter(filter)))
    ids.push_back(entry->id);
  return ids;
}

TEST(CommandsListing, FilterMatchesIdLabelOrHelpInAnyCase) {
  const std::vector<std::string_view> all = {"text.edit.begin", "fill.move",
                                             "object.rename", "view.zoomIn"};
  // "TEXT" becomes "text" and keeps two entries, in table order. The accented word is tried in
  // capitals and in small letters; lower-casing ASCII alone would fail one of them.
  const std::pair<std::optional<std::string>, std::vector<std::string_view>>
      cases[] = {
          {std::nullopt, all},
          {"", all},
          {"TEXT", {"text.edit.begin", "view.zoomIn"}},
          {"ZOOMIN", {"view.zoomIn"}},                   // id, lower-cased
          {"move FILL", {"fill.move"}},                  // label
          {"Bottom First", {"fill.move"}},               // parameter help
          {"\xC3\x89L\xC3\x89MENT", {"object.rename"}},  // non-ASCII capitals
          {"\xC3\xA9l\xC3\xA9ment", {"object.rename"}},
          {"\xE2\x86\x92", {"view.zoomIn"}},
          {"no such command", {}},
      };
  for (const auto& [filter, want] : cases) {
    SCOPED_TRACE(filter.value_or("<none>"));
    EXPECT_EQ(kept_ids(filter), want);
  }
}

TEST(CommandsListing, ShortcutIsTheFirstRowWithKeysPreferringPlatformKeys) {
  // For view.zoomIn the first row offers "Cmd+=" as a key and "F11", "F12" as platform keys, so
  // the answer is "F11".
  const std::pair<std::string_view, std::optional<std::string_view>> cases[] = {
      {"object.rename", "Cmd+R"},  // the empty row is passed over
      {"view.zoomIn", "F11"},
      {"fill.move", std::nullopt},
  };
  for (const auto& [id, want] : cases) {
    SCOPED_TRACE(id);
    EXPECT_EQ(command_shortcut(kShortcuts, id), want);
  }
}

TEST(CommandsListing, MenuIsTheFirstRowForTheCommand) {
  // The later row under "View" is ignored, and a command without a row gives no value instead of
  // an empty name.
  EXPECT_EQ(command_menu(kMenus, "object.rename"), "Edit");
  EXPECT_EQ(command_menu(kMenus, "fill.move"), std::nullopt);
}

TEST(CommandsListing, TextFormHasTwoLinesPerCommand) {
  // The line of four spaces after object.rename is its empty help text. Only entries that edit the
  // document have the star, and only those with a key have the brackets.
  EXPECT_EQ(format_commands(kTables, false, std::nullopt),
            "text.edit.begin  Begin text editing\n"
            "    {id}\n"
            "fill.move*  Move fill\n"
            "    {ids?, from, to} (indices in the fill list, bottom first)\n"
            "object.rename*  Renommer l'\xC3\x89L\xC3\x89MENT (Cmd+R)\n"
            "    \n"
            "view.zoomIn  Zoom in (F11)\n"
            "    {} \xE2\x86\x92 Text of the new zoom\n");
  EXPECT_EQ(format_commands(kTables, false, "fill"),
            "fill.move*  Move fill\n"
            "    {ids?, from, to} (indices in the fill list, bottom first)\n");
  // No match prints nothing at all, not even a line break.
  EXPECT_EQ(format_commands(kTables, false, "nothing"), "");
}

TEST(CommandsListing, JsonFormIsAnIndentedArrayWithSortedKeys) {
  // The filter hits the id alone: the label in lower case starts with "renommer", which does not
  // contain "rename".
  EXPECT_EQ(format_commands(kTables, true, "rename"),
            "[\n"
            "  {\n"
            "    \"id\": \"object.rename\",\n"
            "    \"label\": \"Renommer l'\xC3\x89L\xC3\x89MENT\",\n"
            "    \"menu\": \"Edit\",\n"
            "    \"params\": \"\",\n"
            "    \"shortcut\": \"Cmd+R\",\n"
            "    \"undoable\": true\n"
            "  }\n"
            "]\n");
  // Without matches the output is still a valid JSON document.
  EXPECT_EQ(format_commands(kTables, true, "nothing"), "[]\n");
}

TEST(CommandsListing, JsonFormReadsBackWithEveryField) {
  auto text = format_commands(kTables, true, std::nullopt);
  auto parsed = base::json::parse(text);
  ASSERT_TRUE(parsed) << text;
  const auto rows = parsed->if_array();
  ASSERT_TRUE(rows.has_value());
  // Stops the test on a wrong count, because the loop below uses the row's index in kCommands and
  // in menu_and_shortcut.
  ASSERT_EQ(rows->size(), std::size(kCommands));

  using base::json::Value;
  // One pair per entry of kCommands, in the same order: menu first, then shortcut.
  const std::pair<Value, Value> menu_and_shortcut[] = {
      {nullptr, nullptr},
      {nullptr, nullptr},
      {"Edit", "Cmd+R"},
      {nullptr, "F11"},
  };
  for (std::size_t i = 0; i < rows->size(); ++i) {
    const auto& want = kCommands[i];
    SCOPED_TRACE(want.id);
    const auto row = (*rows)[i].if_object();
    ASSERT_TRUE(row.has_value());
    // Together with the six field checks below, the exact size also catches a key that was added.
    EXPECT_EQ(row->size(), 6u);
    auto field = [row](std::string_view key) {
      const Value* value = row->find(key);
      // A missing key gives a text instead of null, so it cannot pass for a menu or shortcut that
      // is rightly null.
      return value ? *value : Value("<missing>");
    };
    EXPECT_EQ(field("id"), Value(want.id));
    EXPECT_EQ(field("label"), Value(want.label));
    EXPECT_EQ(field("params"), Value(want.params_help));
    EXPECT_EQ(field("undoable"), Value(want.edits_document));
    EXPECT_EQ(field("menu"), menu_and_shortcut[i].first);
    EXPECT_EQ(field("shortcut"), menu_and_shortcut[i].second);
  }
}

}  // namespace
}  // namespace sketvane::cli
