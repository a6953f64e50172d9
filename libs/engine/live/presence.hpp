#pragma once

// Taking part in a live session beside the document: following another
// participant's view, the pointer that goes out with the presence, the
// cursor-chat text next to it and the spotlight that makes everyone else
// follow the user. Each acts on the session of the active tab; the
// presence itself goes out in the per-frame step, chat and spotlight at
// once as signals. The collaboration panels call these directly, the
// commands of the same names through the dispatcher.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/engine.hpp"

namespace sketvane::engine {

// The record `find_live_session` finds, for changing it.
LiveSession* active_live_session(Engine& engine);

// Follows the participant with that client id in the active tab's session
// and takes over their view at once; refused when nobody with that id is
// there.
[[nodiscard]] std::expected<void, CommandError> follow_peer(Engine& engine, std::uint32_t client);
// Why cursor chat and spotlight can't be used in the active tab's session
// now, if they can't.
std::optional<std::string_view> signals_unavailable_reason(const Engine& engine);
// Sets the user's cursor-chat text, cleaned as every chat signal is (cut
// to 100 characters, control characters as spaces, white space alone as
// empty); the text as stored.
[[nodiscard]] std::expected<std::string, CommandError> set_cursor_chat(Engine& engine, std::string_view text);
// Starts or stops spotlighting the user; starting ends the user's own
// following. Stopping is never refused.
[[nodiscard]] std::expected<void, CommandError> set_spotlight(Engine& engine, bool on);

}  // namespace sketvane::engine
