#pragma once

#include <optional>
#include <string_view>

namespace sketvane::engine {

class Engine;

// The flag that a view switch command ("view.rulers", "view.snapPixel", …)
// sets, read from the active tab, for the menus' check marks. None for any
// other id (the interface-hiding and full-screen commands among them) and
// when no tab is open. Ids are compared exactly.
std::optional<bool> view_toggle_state(const Engine& engine, std::string_view command);

}  // namespace sketvane::engine
