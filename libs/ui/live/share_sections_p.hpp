#pragma once

// What the share popover's sections share among themselves.

#include "collab/wire_records.hpp"
#include "ui/theme.hpp"

namespace sketvane::engine {
struct LiveSession;
}

namespace sketvane::ui {

class EditorApp;

// The server's operator and terms row, when either is known, then the
// note of when it deletes the file.
void hosting_notes(EditorApp& app, const UiTokens& tokens, const collab::HostInfo& hosting);

// The user's own access in the session: the history's once it has one,
// else what the hub or server said; edit without either.
collab::Access own_access(const engine::LiveSession& session);

}  // namespace sketvane::ui
