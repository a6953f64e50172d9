#pragma once

// The shipped command table as data (tests/data/engine/shipped_commands.txt):
// the groups in the fixed order the registry joins them, each with its ids
// in order. Tests hold the registry, and the console program's listing, to
// it while the command modules land one by one: what is registered must be
// in the table, in its order; what is still missing is counted.

#include <gtest/gtest.h>

#include <cstddef>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "base/test_paths.hpp"

namespace sketvane::engine::testing {

inline constexpr std::size_t kShippedCommandCount = 552;
inline constexpr std::size_t kShippedEditCount = 294;

struct ShippedCommand {
  std::string id;
  std::string group;  // its registration function or the registry's own group
};

// The table in listing order; an unreadable file fails the calling test.
inline std::vector<ShippedCommand> load_shipped_commands() {
  const std::string path = std::string(test_paths::data_dir()) + "/engine/shipped_commands.txt";
  std::ifstream in(path);
  EXPECT_TRUE(in.good()) << "cannot read " << path;
  std::vector<ShippedCommand> out;
  std::string group;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line.front() == '#') continue;
    if (line.front() == '[' && line.back() == ']') {
      group = line.substr(1, line.size() - 2);
      continue;
    }
    out.push_back({line, group});
  }
  return out;
}

// Holds `listed` (command ids in listing order) to the table: each id must be
// in it, once, after the one listed before it. Answers the table's entries
// not listed, in table order.
inline std::vector<ShippedCommand> check_listed_in_table_order(const std::vector<std::string>& listed) {
  const std::vector<ShippedCommand> table = load_shipped_commands();
  std::map<std::string, std::size_t> position;
  for (std::size_t i = 0; i < table.size(); ++i) position.emplace(table[i].id, i);
  EXPECT_EQ(position.size(), table.size()) << "an id stands twice in the table";

  std::vector<bool> seen(table.size(), false);
  std::size_t last = 0;
  const std::string* last_id = nullptr;
  for (const std::string& id : listed) {
    const auto at = position.find(id);
    if (at == position.end()) {
      ADD_FAILURE() << "`" << id << "` is in no group of the shipped table";
      continue;
    }
    EXPECT_FALSE(seen[at->second]) << "`" << id << "` is listed twice";
    if (last_id) {
      EXPECT_GT(at->second, last) << "`" << id << "` (" << table[at->second].group << ") is listed after `"
                                  << *last_id << "` (" << table[last].group << ")";
    }
    seen[at->second] = true;
    last = at->second;
    last_id = &id;
  }
  std::vector<ShippedCommand> missing;
  for (std::size_t i = 0; i < table.size(); ++i)
    if (!seen[i]) missing.push_back(table[i]);
  return missing;
}

// "N of the table's commands are not registered: group (count), ...".
inline std::string missing_summary(const std::vector<ShippedCommand>& missing) {
  std::vector<std::pair<std::string, std::size_t>> groups;
  for (const ShippedCommand& c : missing) {
    if (groups.empty() || groups.back().first != c.group) groups.emplace_back(c.group, 0);
    ++groups.back().second;
  }
  std::string text = std::to_string(missing.size()) + " of the table's " +
                     std::to_string(kShippedCommandCount) + " commands are not registered:";
  for (std::size_t i = 0; i < groups.size(); ++i)
    text += (i ? ", " : " ") + groups[i].first + " (" + std::to_string(groups[i].second) + ")";
  return text;
}

}  // namespace sketvane::engine::testing
