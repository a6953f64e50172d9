#pragma once

// What the window being drawn shows, as one JSON object for control clients
// that cannot see it ("ui.inspect"): panels, tabs, dialogs, pickers, modes,
// the players, comments, frame timings, the canvas's last picture and the
// engine's state summary. Built on demand; it only reads.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/json/value.hpp"
#include "engine/core/prefs_defaults.hpp"

namespace sketvane::ui {

class EditorApp;

// Keys come out in byte order, as every JSON object the program writes.
// Parts whose sources are not installed (`InspectSources`) are left out.
base::json::Value ui_state_json(const EditorApp& app);

// "recents" 0, "online" 1, "templates" 2; exact and case-sensitive.
std::optional<std::uint8_t> parse_home_section(std::string_view text);
// The inverse of parse_home_section; "recents" for an unknown index.
std::string_view home_section_name(std::uint8_t section);

// Where in the code a repaint was asked for: a source file and a line.
using RepaintCause = std::pair<std::string, std::uint32_t>;

// "repaintCauses": the places that asked for a repaint most often, at most
// 12, as {"at": "file:line", "count"}; highest count first, equal counts in
// file and line order.
base::json::Value repaint_causes_json(const std::map<RepaintCause, std::uint64_t>& causes);

// "grid" or "list", exact; the answer is whether it is the list.
std::optional<bool> parse_recents_view(std::string_view text);
// Sets the "recents" entry of the home views to "list" or "grid" (memory
// only; the preferences are saved later).
void set_recents_view(bool list, engine::Prefs& prefs);

// The dev-mode focus node of the active tab when the page that holds it is
// the current page (at most 10,000 steps up); none otherwise.
std::optional<std::uint64_t> visible_dev_focus(const EditorApp& app);

}  // namespace sketvane::ui
