#pragma once

// The floating bar over the canvas in the focus view: the focused layer's
// kind, name and status badge, Compare changes for a changed layer, the
// steps to the previous and next layer ready for dev with the counter, and
// the way out. It only reads the engine; every action is a command.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "doc/tree/document.hpp"
#include "ui/theme.hpp"
#include "ui/window_model.hpp"

struct ImDrawList;

namespace sketvane::ui {
class EditorApp;
}

namespace sketvane::ui::dev_mode {

// The badge of a layer's status, none for no status.
struct StatusBadge {
  std::string_view label;
  Rgba colour = 0;
};
std::optional<StatusBadge> status_badge(const doc::Node& layer);

// Paints the badge with its left edge at `x`, centred on `centre_y`; its
// rectangle, or none (nothing painted) for a layer without a status.
std::optional<Rect> dev_status_label(ImDrawList* painter, const doc::Node& layer, float x, float centre_y);

enum class FocusBarAction : std::uint8_t { None, Previous, Next, Compare, Exit };
// What one frame asks for when several buttons report a click: exit wins
// over next, next over previous, previous over compare.
FocusBarAction focus_bar_action(bool previous, bool next, bool compare, bool exit);

// The counter between the step buttons and whether they show, for the
// focused layer and the ready list: "{n} of {total}" for a listed layer,
// "{n} ready" for one outside the list; none when there is nothing to step
// to.
std::optional<std::string> focus_bar_counter(doc::NodeId focused, const std::vector<doc::NodeId>& ready);

// Brings the window's ready list up to date with the active tab.
void refresh_focus_ready_list(EditorApp& app);

// Draws the bar at the top centre of the canvas while the active tab's
// focus view is on and on its current page, outside a version preview.
void dev_focus_bar(EditorApp& app, const Rect& canvas_rect);

}  // namespace sketvane::ui::dev_mode
