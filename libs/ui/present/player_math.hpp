#pragma once

// The small computations that the prototype player's state, input, layout
// and drawing share: scrolling momentum and the rubber band, the scroll
// range of a layer, the document passes that make scrolling visible, the
// placement of two frames during a transition, a page's prototype settings,
// the viewport of a frame inside its device and the name path that pairs
// layers of two frames. Plain functions of their arguments, no toolkit.

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>

#include "doc/prototype/prototype_settings.hpp"
#include "doc/tree/document.hpp"
#include "geom/point.hpp"

namespace sketvane::ui {

using doc::NodeId;

// A scroll offset or range (x, y) in document units.
using ScrollPair = geom::Point;
// Scroll offsets by layer; a missing entry means (0, 0).
using ScrollOffsets = std::unordered_map<NodeId, ScrollPair>;

// One axis of a momentum scroll after one UI frame.
struct FlingStep {
  double position = 0;
  // Units per second.
  double velocity = 0;
  bool settled = false;
  friend bool operator==(const FlingStep&, const FlingStep&) = default;
};

// Moves a momentum scroll on by dt seconds: friction of rate `decay` inside
// 0 … max, a critically damped spring back toward the nearer end outside
// it. Without `bounce` friction stops on an end instead of passing it.
FlingStep fling_step(double position, double velocity, double max, double dt, double decay, bool bounce);

// Where an offset that may lie past its range shows: beyond an end the
// content follows ever less, never more than one visible length.
double rubber_band(double offset, double max, double visible);

// Each component 0 when it or the range is not finite, else limited to
// 0 … range (a negative range counting as 0).
ScrollPair clamp_offset(ScrollPair offset, ScrollPair range);

// How far the layer's content scrolls in each axis its overflow allows:
// its visible, not fixed children's far corners (plus the right and bottom
// padding of an auto layout) past the visible size. The visible size is
// the given one (the extent then at least the layer's own size), else the
// layer's own size. (0, 0) for a missing layer or one that does not scroll.
ScrollPair scroll_range(const doc::Document& document, NodeId layer, std::optional<ScrollPair> visible);

// A copy of the document in which the children of every scrolled layer
// move by its offset: fixed children stay, sticky ones stop at the edge.
doc::Document apply_scroll_offsets(const doc::Document& document, const ScrollOffsets& offsets);

// Gives the frame the size of the screen it is shown in: fixed children
// keep their place at the edges their constraints name. Changes `document`.
void fit_frame_to_viewport(doc::Document& document, NodeId frame, double width, double height);

// Moves the children whose scroll position is fixed after the others in
// every layer's child list (pages excepted), so they paint above what
// scrolls under them. Lists already in that order are left untouched.
void raise_fixed_children(doc::Document& document);
// The same for one layer's child list.
void raise_fixed_children_of(doc::Document& document, NodeId layer);

// Where the departing and the arriving frame sit during a transition.
// Offsets are fractions of the frame's width and height.
struct TransitionPlacement {
  float out_x = 0, out_y = 0;
  float out_opacity = 1;
  float in_x = 0, in_y = 0;
  float in_opacity = 1;
  // The departing frame is drawn above the arriving one.
  bool outgoing_on_top = false;
  friend bool operator==(const TransitionPlacement&, const TransitionPlacement&) = default;
};

// Kind 0 instant … 7 slideOut, direction 0 left, 1 right, 2 up, 3 down, at
// the eased progress p.
TransitionPlacement transition_offsets(std::uint8_t kind, std::uint8_t direction, double p);

// The prototype settings of the page that holds the layer; the defaults
// when it lies on no page.
doc::PrototypeSettings page_prototype_settings(const doc::Document& document, NodeId layer);

// Whether the settings turn their device to landscape: asked for, and the
// device one that turns.
bool settings_landscape(const doc::PrototypeSettings& settings);

// The part of the frame that its page's device screen shows (the screen
// turned when landscape applies): each side of the frame limited to the
// screen's. None without a device or for a missing frame.
std::optional<ScrollPair> frame_viewport_size(const doc::Document& document, NodeId frame);

// The names of the layer and of its ancestors below `ancestor`, outermost
// first, joined by U+001F. None when the walk meets a missing layer, ends
// before the ancestor, or takes more than 1024 steps.
std::optional<std::string> layer_name_path(const doc::Document& document, NodeId ancestor, NodeId layer);

}  // namespace sketvane::ui
