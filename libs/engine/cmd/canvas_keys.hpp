#pragma once

// The engine's first look at a key pressed on the canvas, before the
// editor's own shortcuts: vector edit mode takes every key, a selected ruler
// guide is nudged, removed or deselected, and Return leaves the shape
// builder. Every edit runs as a command, so it is undoable.

#include <expected>
#include <string_view>

#include "engine/core/core_types.hpp"

namespace sketvane::engine {

class Engine;

// Whether the key was handled, or the error of the command it ran; when not
// handled the caller may act on the key itself. `command` is the platform's
// command modifier.
[[nodiscard]] std::expected<bool, CommandError> guide_keys(Engine& engine, std::string_view key, bool shift, bool alt,
                                                           bool command);

}  // namespace sketvane::engine
