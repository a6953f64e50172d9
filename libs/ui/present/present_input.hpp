#pragma once

// The player's own input mechanics for one UI frame: the steps of animated
// scrolls and momentum, the order in which the stage's pointer and keys
// reach the interactions, scrolling by wheel and by drag with the rubber
// band and the fling, drag-follow of a transition, the widget click of a
// release nothing answered, and the built-in keys (previous and next frame,
// restart, next zoom mode). Plain code: the view reads the toolkit into a
// StageInput and acts on the outcome.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ui/present/present_layout.hpp"
#include "ui/present/present_matching.hpp"

namespace sketvane::ui {

struct KeyInput {
  KeyPressed press;
  bool repeat = false;
};

// What the toolkit reported for the stage in one UI frame.
struct StageInput {
  std::optional<std::pair<float, float>> pointer;
  bool button_down = false;
  bool pressed = false;
  bool released = false;
  // The stage's rectangle holds the pointer.
  bool stage_contains = false;
  // Points per second.
  std::pair<float, float> pointer_velocity{0, 0};
  // Points this frame; positive moves the content toward larger offsets'
  // opposite, as a wheel turned toward the user does.
  std::pair<float, float> wheel{0, 0};
  double dt = 0;
  // Only while key presses reach the player.
  std::vector<KeyInput> keys;
  // The preview pane: no zoom-mode key there.
  bool pane = false;
};

enum class StageCursor : std::uint8_t { Arrow, Hand, Grab };

struct StageOutcome {
  // The key presses taken by the player, which no later reader sees.
  std::vector<std::string> consumed_keys;
  bool repaint = false;
  StageCursor cursor = StageCursor::Arrow;
};

// The scroll animation and the fling move on to `now`; true while either
// still moves (the caller asks for the next frame).
bool present_animation_step(PresentState& state, double now);

// The stage's input of one UI frame against the frame's layout.
StageOutcome present_frame_input(PresentState& state, const PlayerLayout& layout, const StageInput& input,
                                 double now);

// Sets the zoom mode; the stage goes back to its default place and stops.
void set_zoom_mode(PresentState& state, std::uint8_t mode);
// The mode after the current one: fit, fitWidth, fill, actual without a
// device; fit, fill, actual with one (fit for a mode not in the list).
std::uint8_t next_zoom_mode(std::uint8_t mode, bool has_device);

// The frame before (step -1) or after (1) the current one on its page, as
// the arrow keys go; false at either end.
bool step_frame(PresentState& state, int step, double now);

// The player's own keys: the arrows step through the frames (held, they
// repeat) and Space or N steps forward while no overlay is open; R
// restarts; Z, where the stage allows it, takes the next zoom mode. Space,
// N, R and Z need no modifier and no repeat.
enum class PlayerKey : std::uint8_t { None, Previous, Next, Restart, Zoom };
PlayerKey player_key(const KeyPressed& key, bool repeat, bool overlay_open, bool zoom_key);

// Whether the player of the preview pane answers the key press, by a key
// trigger of what it shows or by one of its own keys: such a press is the
// player's while its stage holds the pointer, and the editor's shortcuts
// never see it.
bool pane_player_claims_key(const PresentState& state, const KeyPressed& key, bool repeat);

}  // namespace sketvane::ui
