#pragma once

// The component playground of the Inspect tab: a component's text,
// variant and boolean properties tried on a scratch copy of the document,
// with a preview of an instance that has the tried values and its code for
// the Code section below. Nothing here runs a command, adds an undo step or
// touches the open document; the values live in the window's state and go
// when another component is inspected.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "engine/core/engine.hpp"
#include "ui/dev_mode/dev_mode_state.hpp"

namespace sketvane::ui {
class EditorApp;
class ThumbnailTextures;
}

namespace sketvane::ui::dev_mode {

// The most characters a tried text keeps.
inline constexpr std::size_t kPlaygroundTextLimit = 10'000;

// One frame's end: Reset clears the values first, then the frame's one
// change (a property name and its value) is set, so a change made in the
// same frame as Reset survives it.
void apply_playground_frame(PlaygroundState& state, bool reset,
                            std::optional<std::pair<std::string, base::json::Value>> change);

// The window's dev mode textures, made on first use.
ThumbnailTextures& dev_textures(EditorApp& app);

// Draws the section for the inspected layer and the code language; the
// code of the instance with the tried values while any are tried.
std::optional<std::string> playground_section(EditorApp& app, const engine::DocHandle& document, doc::NodeId layer,
                                              std::uint8_t language);

}  // namespace sketvane::ui::dev_mode
