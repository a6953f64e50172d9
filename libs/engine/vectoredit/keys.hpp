#pragma once

// The keys of vector edit mode: arrows nudge the selected points, Enter and
// Escape end the pen path or leave the mode, Delete and Backspace delete
// (Shift heals), Ctrl+J joins, Ctrl+A selects every point, and letters pick
// the vector tool.

#include <expected>
#include <string_view>

#include "engine/core/core_types.hpp"

namespace sketvane::engine {

class Engine;

namespace vectoredit {

// Whether vector edit mode took the key, or the error of the command it ran.
// Key names are the editor's ("Right", "ArrowRight", "Enter", "Backspace",
// capital letters); `command` is the platform's command modifier (Ctrl).
// Outside vector edit mode (or with no open tab) nothing is handled.
[[nodiscard]] std::expected<bool, CommandError> vector_edit_keys(Engine& engine, std::string_view key, bool shift,
                                                                 bool alt, bool command);

}  // namespace vectoredit
}  // namespace sketvane::engine
