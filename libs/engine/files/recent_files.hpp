#pragma once

// The list of recent files that the home screen shows: the preference
// `recent_files`, newest first, no two entries equal (byte for byte), at
// most kMaxRecentFiles entries.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "base/json/value.hpp"
#include "engine/core/engine.hpp"

namespace sketvane::engine {

inline constexpr std::size_t kMaxRecentFiles = 20;

// Moves the path to the front (adding it when new) and drops entries past
// the last kept one.
void add_recent_file(Engine& engine, std::string_view path);
// Forgets every entry equal to the path.
void remove_recent_file(Engine& engine, std::string_view path);
// One {"path", "name", "exists"} per entry, in list order: "name" is the
// file name with its extension (invalid UTF-8 replaced; the whole path when
// it has none), "exists" whether the file's metadata can be read.
base::json::Value recent_files_json(const std::vector<std::string>& files);

}  // namespace sketvane::engine
