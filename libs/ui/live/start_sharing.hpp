#pragma once

// The share popover's section for a file that is in no live session yet:
// the user's name as others see it, the choice between sharing online
// (through the server set in the preferences) and on the local network,
// notes on that server, the button that starts sharing ("collab.share"),
// a join-code row and an "Advanced" part with the local-network options or
// a way to publish to another server.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/json/value.hpp"
#include "ui/live/share_state.hpp"
#include "ui/theme.hpp"

namespace sketvane::ui {

class EditorApp;

inline constexpr std::string_view kShareCommand = "collab.share";

// What a program that cannot host says about joining, under the join
// dialog and in the start-sharing section.
inline constexpr std::string_view kBrowserJoinNote =
    "In the browser you can join sessions the desktop app hosts and files on a tallowbay UI server. A page opened "
    "over https reaches other computers only through wss:// links (a server behind TLS).";

// Whether the program's network services can host a session or put a file
// on a team server; a build without them can do neither.
bool can_host_sessions(const EditorApp& app);

// Draws the section with the popover's choices; true when the popover is
// to close (the publish dialog opened in its place).
bool start_sharing_section(EditorApp& app, const UiTokens& tokens, SharePopover& popover);

// The port a Port field's text names: trimmed, an optional single "+",
// then decimal digits only, at most 65535.
std::optional<std::uint16_t> parse_port_text(std::string_view text);

// What the Port field keeps of a typed text: the port in plain decimal, or
// nothing.
std::string port_text_kept(std::string_view typed);

// The arguments of "collab.share": on the local network with the bind and
// port chosen, else online.
base::json::Value start_sharing_args(bool via_local, bool this_computer_only, std::string_view port_text);

}  // namespace sketvane::ui
