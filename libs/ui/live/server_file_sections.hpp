#pragma once

// Two sections of the share popover: the file that lives on a team server
// but is open only to the user (start sharing it, join another by code,
// leave, remove it from the server), and a session through a team server
// or joined as a guest (the user's access, the pages, the published
// file's links, leaving, reporting the file to the server's operator).

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "base/json/value.hpp"
#include "ui/theme.hpp"

namespace sketvane::engine {
class Engine;
struct LiveSession;
struct ShareState;
}  // namespace sketvane::engine

namespace sketvane::ui {

class EditorApp;

// The server address as shown: up to its first "?", scheme and trailing
// "/" dropped.
std::string server_text(std::string_view server);

// "Pages: " and the names of the first eight pages, joined by ", ".
std::string pages_line(const std::vector<std::string>& names);

// The user may remove the published file: its record carries the owner
// key, or the user's online files hold that file on the same server.
bool may_remove_from_server(const engine::Engine& engine, const engine::LiveSession& session);

// {"server": the whole sharing address, "file", "action": "remove",
// "owner" only when the published record has one}.
base::json::Value remove_from_server_args(const engine::LiveSession& session);

void private_server_file_section(EditorApp& app, const UiTokens& tokens, const engine::ShareState& sharing);
void server_session_section(EditorApp& app, const UiTokens& tokens);

}  // namespace sketvane::ui
