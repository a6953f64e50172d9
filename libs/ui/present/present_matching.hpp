#pragma once

// Which interaction of which layer answers what the person playing the
// prototype does: the interactions instances take from their main
// component, the hotspots that can be hit, and the rules of one UI frame's
// matching (timers, hold end, hover, press, drag, release, named keys,
// keys, after delay). Each step that handles an interaction ends the
// matching of that UI frame.

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "doc/prototype/prototype.hpp"
#include "doc/tree/document.hpp"
#include "geom/bounds.hpp"
#include "ui/present/present_state.hpp"

namespace sketvane::ui {

// The effective interactions of an instance: its own ones (those equal to
// no interaction of the main component or its sibling variants), then the
// main component's whose trigger none of its own has. None when they equal
// the stored list or the layer is no instance of an existing component.
std::optional<std::pair<NodeId, std::vector<doc::Interaction>>> instance_interactions(const doc::Document& document,
                                                                                       NodeId instance);

// Gives every instance of the document its effective interactions.
void sync_instance_interactions(doc::Document& document);

// The layers of the root's subtree that can be hit, in document order, with
// their world bounds cut by the clipping frames above them. A hidden layer
// hides its subtree.
std::vector<std::pair<NodeId, geom::Bounds>> frame_hotspots(const doc::Document& document, NodeId root);

// Whether two triggers count as the same for an instance's own
// interactions: same kind, and for after-delay the same time, for key
// presses the same key text.
bool same_trigger(const doc::Trigger& a, const doc::Trigger& b);

// What the pointer and keyboard did in one UI frame, as the player's input
// step hands it to the matching.
struct KeyPressed {
  std::string name;
  // The name a recorded key trigger stores for the same key ("Minus" for
  // "-"), when it differs: a trigger recorded in the editor fires on it.
  std::string recorded_name;
  bool ctrl = false, alt = false, shift = false, cmd = false;
};
struct FrameInput {
  // The pointer in screen points; none when it is outside the window.
  std::optional<std::pair<float, float>> pointer;
  bool button_down = false;
  bool pressed = false;
  bool released = false;
  // The press went down over the stage.
  bool press_on_stage = true;
  // The on-screen rectangle of the topmost open overlay, when one is open.
  std::optional<Rect> top_overlay_rect;
  std::vector<KeyPressed> keys;
};

// What the matching of a UI frame did.
struct MatchResult {
  bool handled = false;
  // The layer whose interaction ended the matching.
  std::optional<NodeId> layer;
  // Key presses that found no handled interaction, for the player's own keys.
  std::vector<KeyPressed> unmatched_keys;
  // A release over no hotspot that answered: a widget click candidate.
  bool released_unanswered = false;
  // The press became a drag that no interaction took: it scrolls.
  bool drag_scrolls = false;
  // An onDrag interaction started a frame transition in this UI frame.
  bool drag_started_transition = false;
};

// The hotspots under the point, topmost first.
std::vector<Hotspot> hit_list(const std::vector<Hotspot>& hotspots, float x, float y);

// The index of the layer's first interaction whose trigger satisfies the
// test; none when it has none.
template <class Test>
std::optional<std::size_t> first_interaction(const doc::Document& document, NodeId layer, Test&& test) {
  const doc::Node* n = document.node(layer);
  if (!n) return std::nullopt;
  const auto& list = n->rare().interactions;
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (test(list[i])) return i;
  }
  return std::nullopt;
}

// Undoes an ended hold: the reverse transition, then the saved frame,
// document, overlays, history and scroll offsets.
void restore_hold(PresentState& state, double now);

// Matches one UI frame's input against the interactive root's interactions.
// `hotspots` (the state's are replaced by them) are in screen points, in
// document order.
MatchResult match_frame(PresentState& state, std::vector<Hotspot> hotspots, const FrameInput& input, double now);

// Whether the key press matches a key trigger of the root's subtree.
bool key_fires_trigger(const doc::Document& document, NodeId root, const KeyPressed& key);

}  // namespace sketvane::ui
