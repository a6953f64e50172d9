#pragma once

// The list of frame sizes that the Design tab shows while the frame tool
// is current: the engine's preset table grouped by category, each category
// opened and closed by a click on its row, and a click on a preset makes a
// frame of that size, returns to the move tool and zooms to the frame.

#include <string>
#include <string_view>
#include <vector>

namespace sketvane::ui {
class EditorApp;
}

namespace sketvane::ui::component_panel {

// A preset's size as the list shows it: each number rounded to two
// decimals, whole numbers without a fraction, joined by "×" ("393×852").
std::string frame_preset_size(double width, double height);

// The categories of the table in the order of their first preset.
std::vector<std::string_view> frame_preset_categories();

// Whether a category is open: as last toggled, else only "Phone".
bool frame_preset_category_open(std::string_view category);

// Draws the panel for this frame and runs the commands of a pick.
void frame_presets_panel(EditorApp& app);

}  // namespace sketvane::ui::component_panel
