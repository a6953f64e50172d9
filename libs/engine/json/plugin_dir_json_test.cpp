/*
 * Pins the JSON of a plugin's directory entry and the two keys the list form adds. The first test
 * compares whole texts for a nearly empty and a full entry; the second holds the entry at version
 * "1.10" and varies the installed version. The wire functions are not exercised here.
 */
#include "engine/json/plugin_dir_json.hpp"

#include <gtest/gtest.h>

#include "engine/json/golden_test_support.hpp"

namespace sketvane::engine {
namespace {

// "1.10" is below "1.2" when compared as text but above it part by part, so the version tells the
// two ways of comparing apart.
PluginEntry bare_entry() { return PluginEntry{.id = "p", .name = "P", .version = "1.10"}; }

PluginEntry full_entry() {
  // The size 5,000,000,000 is more than 32 bits can hold (at most 4,294,967,295), so a narrowed
  // field would show in the text.
  return PluginEntry{.id = "com.example.grid",
                     .name = "Grid",
                     .version = "2.0.1",
                     .description = "Lays out grids",
                     .author = "Ana",
                     .api = 3,
                     .access = PluginAccess::Write,
                     .commands = {"node.set", "node.get"},
                     .widget = true,
                     .bytes = 5'000'000'000,
                     .sha256 = "ab12",
                     .published = 1767225600,
                     .versions = {"2.0.1", "1.0"}};
}

TEST(PluginDirJson, Goldens) {
  golden::expect_all({
      {"entry without commands or versions, api 0", [] { return plugin_listing_to_value(bare_entry()); },
       R"({"access":"read","api":0,"author":"","bytes":0,"commands":[],"description":"","id":"p","name":"P",)"
       R"("published":0,"sha256":"","version":"1.10","versions":[],"widget":false})"},
      {"full entry, a bundle over 4 GiB", [] { return plugin_listing_to_value(full_entry()); },
       R"({"access":"write","api":3,"author":"Ana","bytes":5000000000,"commands":["node.set","node.get"],)"
       R"("description":"Lays out grids","id":"com.example.grid","name":"Grid","published":1767225600,)"
       R"("sha256":"ab12","version":"2.0.1","versions":["2.0.1","1.0"],"widget":true})"},
  });
}

TEST(PluginDirJson, ListEntryInstalledAndUpdate) {
  struct Row {
    std::optional<std::string_view> installed;
    std::string_view installed_text;
    bool update;
  };
  // The directory's version is "1.10".
  const Row rows[] = {
      {std::nullopt, "null", false},
      {"1.2", R"("1.2")", true},  // part by part as numbers
      {"1.10.0", R"("1.10.0")", false},
      {"1.11", R"("1.11")", false},
      {"not a version", R"("not a version")", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.installed.value_or("(none)"));
    const base::json::Value v = plugin_directory_list_entry_to_value(bare_entry(), row.installed);
    const auto obj = v.as_object();
    // The 13 keys of the entry plus "installed" and "update", present in every row, even with
    // nothing installed.
    EXPECT_EQ(obj.size(), 15u);
    ASSERT_NE(obj.find("installed"), nullptr);
    // Compared as JSON text, so a bare null and a quoted string cannot be mistaken for each other.
    EXPECT_EQ(base::json::to_string(*obj.find("installed")), row.installed_text);
    ASSERT_NE(obj.find("update"), nullptr);
    EXPECT_EQ(*obj.find("update"), base::json::Value(row.update));
  }
}

}  // namespace
}  // namespace sketvane::engine
