#pragma once

// Where the player is and what it shows, for control clients: the object
// that the UI state carries under "presenter" and "preview". It reads the
// state and never changes it, so the view's values are those of the last
// UI frame.

#include "base/json/value.hpp"
#include "ui/present/present_state.hpp"

namespace sketvane::ui {

// The zoom mode's name: "fit", "fitWidth", "fill" or "actual".
std::string_view zoom_mode_name(std::uint8_t mode);

// The 27 keys of the player's state report.
base::json::Value present_state_json(const PresentState& state);

}  // namespace sketvane::ui
