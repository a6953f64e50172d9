#pragma once

// A frame made to follow a screen's size, as a responsive presentation shows
// it: the frame takes the screen's size and its contents respond through
// their constraints and auto layout.

#include "doc/tree/document.hpp"
#include "engine/core/core_types.hpp"
#include "pathops/commit.hpp"

namespace sketvane::engine::props {

// Screens are taken as at least 1 and at most this many points a side.
inline constexpr double kMaxScreenSide = 100'000;

// Resizes the frame, component, component set or instance to the screen
// (each side clamped to 1..100,000) and commits the change with `steps`, the
// document before the resize as the old one. Does nothing for a size that is
// not finite, a layer that is missing or of another kind, or a layer already
// of that size; a resize that fails is dropped and nothing is committed.
// Changes `document` in place: callers pass their own copy.
void fit_frame_to_screen(doc::Document& document, NodeId id, double width, double height,
                         const pathops::CommitSteps& steps);

}  // namespace sketvane::engine::props
