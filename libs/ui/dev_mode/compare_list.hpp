#pragma once

// The right column of the compare changes window: a summary line, then one
// row per layer that changed inside the compared frame or section with its
// changed properties under it. It tells the window which layer the pointer
// is over and which one the user clicked.

#include <cstdint>
#include <optional>
#include <string>

#include "engine/json/layer_changes.hpp"

namespace sketvane::ui::dev_mode {

// What one frame of the compare window asks for.
struct CompareAction {
  enum class Kind : std::uint8_t { None, Select, Resolve, Close };
  Kind kind = Kind::None;
  doc::NodeId id = 0;
  friend bool operator==(const CompareAction&, const CompareAction&) = default;
};

// "Changes unknown", "No changes" or "{n} layers · {parts}" with the
// non-zero counts of changed, added and removed layers in that order.
std::string compare_summary(const engine::LayerChangeList& compare);

// Draws the list into the available region; the layer whose row the
// pointer is over. A click on a row that is not a removed layer asks to
// select it.
std::optional<doc::NodeId> compare_change_list(const engine::LayerChangeList& compare, CompareAction& action);

}  // namespace sketvane::ui::dev_mode
