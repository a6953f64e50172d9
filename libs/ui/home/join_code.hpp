#pragma once

// Joining a live session, or a file kept on a team server, by typing its
// join code or pasting its invite link: the "Join live session" dialog, the
// inline code row of the home screen, and the join an invite link on the
// command line starts. The interface checks only that the text is not
// blank; the engine's "collab.join" tells codes from links.

#include <cstdint>
#include <string>
#include <string_view>

namespace sketvane::ui {

class EditorApp;

struct JoinStarted {
  bool joined = false;
  std::uint64_t session = 0;
};

// The field and its "Join" button in the caller's row. A join that the
// engine answers with a session id empties `text`.
JoinStarted join_code_field(EditorApp& app, std::string& text, std::string_view id, float width, bool focus);

// The inline row over the application's shared `join_field`.
JoinStarted join_code_row(EditorApp& app, float width);

// The dialog, every frame while it is open; Escape closes it.
void join_dialog(EditorApp& app);

// The join of an invite link given at start-up; a failure opens the dialog
// with the link in it.
void join_submit(EditorApp& app, std::string_view link);

}  // namespace sketvane::ui
