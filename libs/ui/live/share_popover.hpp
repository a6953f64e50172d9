#pragma once

// The popup of the top bar's "Share" button: the file's live-session
// status and the one section that fits the session's state, then
// "Export…". It keeps no copy of the session: every frame it reads the
// active document's session record, so whatever the engine changed shows
// on the next frame.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "ui/theme.hpp"

namespace sketvane::engine {
class Engine;
struct LiveSession;
}  // namespace sketvane::engine

namespace sketvane::ui {

class EditorApp;

// The popup column is exactly this wide.
inline constexpr float kShareColumnWidth = 300.0f;

// "nobody else here yet" for no peers, else "{n} people joined".
std::string people_count_text(std::size_t peers);

// "Live session" while connecting, live or reconnecting; "Share this
// file" otherwise.
std::string share_title(const engine::LiveSession& session);

enum class ShareTone : std::uint8_t { Secondary, Success, Danger };

struct ShareStatusLine {
  std::string text;
  ShareTone tone = ShareTone::Secondary;
  friend bool operator==(const ShareStatusLine&, const ShareStatusLine&) = default;
};

Rgba share_tone_colour(const UiTokens& tokens, ShareTone tone);

// The line under the title; none while the session is off. `bound` says
// whether the record belongs to an open document.
std::optional<ShareStatusLine> share_status_line(const engine::LiveSession& session, bool bound);

enum class ShareSection : std::uint8_t { StartSharing, PrivateServerFile, SharedFile, LocalSession, ServerSession };

// The section for the session's state; off and failed ignore a sharing
// record left behind.
ShareSection share_section(const engine::LiveSession& session);

// Whether the session's record belongs to a document open in a tab.
bool session_bound(const engine::Engine& engine, const engine::LiveSession& session);

// The popover proper: title, status line and section.
void share_popover(EditorApp& app, const UiTokens& tokens);

// The popup's column: the popover, a separator and "Export…", which opens
// the Export dialog and closes the popup.
void share_popup_body(EditorApp& app);

}  // namespace sketvane::ui
