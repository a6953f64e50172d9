#pragma once

// The "Publish to server" dialog, which uploads the open file to a team
// server as a new file ("collab.publish") and keeps its tab in sync
// through that server, and the "File published" window that follows a
// publish without the server's key: the only place that shows the file's
// owner token. Before the user publishes without a key the dialog asks the
// server whether it is open to the public.

#include <cstdint>
#include <string_view>

#include "base/json/value.hpp"
#include "ui/theme.hpp"

namespace sketvane::ui {

class EditorApp;

inline constexpr std::string_view kPublishCommand = "collab.publish";

// Opens the dialog at the last address published to and the active
// document's name, replacing an open one; where this program cannot
// publish, says so in the notice instead.
void open_publish_dialog(EditorApp& app);

// Both windows, each while its state is present, and what their buttons
// ask for. The dialog host calls it every frame, after the join dialog.
void publish_dialog(EditorApp& app);

// Closes the dialog on a press of Escape (taken from the input); true
// when it did. A server-information request on its way is kept.
bool close_publish_dialog_on_escape(EditorApp& app);

// The status line of the form for what is known of the address.
enum class StatusTone : std::uint8_t { Secondary, Success, Danger };
struct PublishStatus {
  std::string_view text;  // English key
  StatusTone tone = StatusTone::Secondary;
  // The server's notes follow the text.
  bool notes = false;
  friend bool operator==(const PublishStatus&, const PublishStatus&) = default;
};
PublishStatus publish_status(bool has_key, bool asking, const base::json::Value* known_answer);

// Whether the "File published" window names a session the engine still
// holds whose published record carries its owner token.
bool owner_dialog_shown(const EditorApp& app);

// The answer the open dialog holds for its address, or null.
base::json::Value publish_info_json(const EditorApp& app);

}  // namespace sketvane::ui
