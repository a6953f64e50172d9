#pragma once

// What the share popover keeps between frames: one record for the whole
// editor, never saved. Everything else it shows it reads afresh from the
// active document's live session on every frame.

#include <cstdint>
#include <optional>
#include <string>

namespace sketvane::ui {

struct SharePopover {
  // The start-sharing choice of the local network over a team server.
  bool local = false;
  // The "Advanced" disclosure, shared by every section that has one.
  bool advanced = false;
  // The local session is reachable from this computer only.
  bool this_computer_only = false;
  // The confirmation of removing the file from its server is showing.
  bool confirm_remove = false;
  // The open report form's text; none while the form is closed.
  std::optional<std::string> report_text;
  // Give the report field the keyboard on the next frame that draws it.
  bool focus_report = false;
  // The active document's session id as last seen, so that a report form
  // never carries over to another session.
  std::uint64_t seen_session = 0;
};

// Forgets what belonged to the previous session when the active
// document's session id is not the one seen last.
void track_share_session(SharePopover& popover, std::uint64_t session);

}  // namespace sketvane::ui
