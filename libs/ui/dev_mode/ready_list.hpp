#pragma once

// The ready-for-dev list of the Inspect tab (shown with nothing selected):
// the layers of the active document with a handoff status, filtered by
// status, each row going to its layer on its own page, with a button that
// opens the layer in the focus view. The list is walked again only when
// the tab, its change counter or the filter changes.

#include <array>
#include <cstdint>
#include <string_view>

#include "engine/devmode/dev_status.hpp"

namespace sketvane::ui {
class EditorApp;
}

namespace sketvane::ui::dev_mode {

struct StatusFilterChoice {
  engine::DevStatusFilter filter;
  std::string_view label;
};
inline constexpr std::array<StatusFilterChoice, 3> kStatusFilters = {
    StatusFilterChoice{engine::DevStatusFilter::ReadyForDev, "Ready for dev"},
    StatusFilterChoice{engine::DevStatusFilter::Completed, "Completed"},
    StatusFilterChoice{engine::DevStatusFilter::Any, "Any status"}};

// Brings the window's cache in line with the active tab and filter.
void refresh_ready_for_dev(EditorApp& app);

void ready_for_dev_list(EditorApp& app);

}  // namespace sketvane::ui::dev_mode
