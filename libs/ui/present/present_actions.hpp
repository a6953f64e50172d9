#pragma once

// What the actions of a fired interaction do to the player's state:
// navigation with a Back history, overlays, scrolling, links, variant
// changes, variables, variable modes and conditionals, all on the player's
// own copies. No action reports an error: a missing destination, variable,
// collection, mode or instance makes it count as not performed.

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>

#include "doc/prototype/prototype.hpp"
#include "doc/tree/errors.hpp"
#include "ui/present/present_state.hpp"

namespace sketvane::ui {

// How the interaction that runs the actions animates its change.
struct ActionContext {
  NodeId source = 0;
  std::uint8_t kind = 0;
  std::uint8_t direction = 0;
  double duration = 0;
  doc::Easing easing;
  HotspotRect hotspot;
  double now = 0;
};

// Conditionals are entered down to this depth in the player.
inline constexpr std::size_t kPlayerConditionalDepth = 15;

// Performs one action; true when performed.
bool run_prototype_actions(PresentState& state, const doc::Action& action, const ActionContext& context,
                           std::size_t depth);

// Shows another frame: records the departure, pushes the left frame on the
// history when asked, closes every overlay, resets scrolling and enters the
// frame (keeping the left frame's offset, clamped, when asked).
void navigate_to_frame(PresentState& state, NodeId frame, std::uint8_t kind, std::uint8_t direction, double duration,
                       const doc::Easing& easing, double now, bool push_history, bool preserve_scroll);

// Closes the topmost overlay, animated backwards from where its opening
// had reached. Nothing without an open overlay.
void close_top_overlay(PresentState& state, double now);

// Sets a layer's scroll offset, or the stage's pan.
void scroll_target_to(PresentState& state, ScrollTarget target, double x, double y);

// The reverse of a transition, as Back plays it.
std::pair<std::uint8_t, std::uint8_t> reverse_transition(std::uint8_t kind, std::uint8_t direction);

// The frame a navigation to `dest` shows: its top-level frame, or for a
// section the frame last shown in it, else its first frame.
std::optional<NodeId> resolve_navigate_destination(const PresentState& state, NodeId dest);

// Runs a plugin widget's click on a copy of the player's document; the
// engine's widget service, given by the host.
using WidgetClickService =
    std::function<std::expected<doc::Document, doc::CommandError>(const doc::Document&, NodeId, const std::optional<std::string>&)>;

// Sends every queued widget click; the changed copy of a click that works
// becomes the player document. The text of the last failure, or none.
// Without a service every click fails with the not-available text.
std::optional<std::string> send_widget_clicks(PresentState& state, const WidgetClickService& click);

}  // namespace sketvane::ui
