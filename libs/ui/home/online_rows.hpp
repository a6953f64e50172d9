#pragma once

// How an online file reads on the Online page and in "ui.inspect": the
// server address as the user sees it, the row's detail line and the row as
// JSON.

#include <string>
#include <string_view>

#include "base/json/value.hpp"
#include "engine/core/prefs_defaults.hpp"

namespace sketvane::ui {

// The address before its first "?", without what precedes and includes the
// first "://", without final "/"s; nothing else changes.
std::string server_address_text(std::string_view address);

// "{server} · No longer on the server" for a file that is gone, else
// "{server} · Shared|Not shared · Opened YYYY-MM-DD" (the UTC date).
std::string online_file_row(const engine::OnlineFile& file);

// {"detail", "file", "hasOwnerToken", "name", "shared", "state"}.
base::json::Value online_file_json(const engine::OnlineFile& file);

}  // namespace sketvane::ui
