#pragma once

// The share popover's pieces that hand out the ways into a live session
// and end it: the section of a session this editor hosts on the local
// network (invite link and WebSocket URL), the section of a file shared
// through a join code (the code in large type, its copy buttons, the
// choice of editing or viewing access, who is here) and "Stop sharing".
// A copy goes to the clipboard; every other action is a command.

#include <optional>
#include <string>
#include <string_view>

#include "ui/theme.hpp"

namespace sketvane::engine {
struct LiveSession;
struct ShareState;
struct SharedLink;
}  // namespace sketvane::engine

namespace sketvane::ui {

class EditorApp;

// The credential the shared code and link give now: the view one when
// the access is view, else the edit one; none when it is missing.
const engine::SharedLink* chosen_credential(const engine::ShareState& sharing);
// The chosen credential's link; empty without one.
std::string shared_link(const engine::ShareState& sharing);
// The chosen credential's code in its display form (three groups of three
// for 9 characters, fives otherwise), when it has one.
std::optional<std::string> shown_join_code(const engine::ShareState& sharing);
// "{name} (you)" and every peer's name in client order, joined by ", ".
std::string here_names(const engine::LiveSession& session);
// What the code gives, by where the file is shared and the access.
std::string_view join_code_note(const engine::ShareState& sharing);

void local_session_section(EditorApp& app, const UiTokens& tokens);
void shared_file_section(EditorApp& app, const UiTokens& tokens, const engine::ShareState& sharing);
// "Copy code" and "Copy link" in one row.
void join_code_actions(EditorApp& app, std::string_view code, std::string_view link);
// The code in large type (24 points online, 15 on the local network).
void join_code_hint(std::string_view code, bool online, const UiTokens& tokens);
// Disabled while a stop waits for its result.
void stop_sharing_button(bool online, EditorApp& app);

}  // namespace sketvane::ui
