#pragma once

// The right panel's Inspect tab: the developer's view of the selection.
// With nothing selected, the ready-for-dev list and the annotation
// categories; for a selection, the first layer's annotations, dev
// resources, properties with copyable values and code, and the export
// assets of the whole selection. Drawn every frame from one snapshot of the
// active document; every change goes through the command runner.

#include <cstdint>

#include "ui/widget_memory.hpp"

namespace sketvane::ui {
class EditorApp;
}

namespace sketvane::ui::dev_mode {

// The colour format the property rows are written in (0 Hex … 4 HSB);
// Hex when none is stored or the stored value is out of range.
std::uint8_t color_format(const WidgetMemory& memory);

void inspect_panel(EditorApp& app);

}  // namespace sketvane::ui::dev_mode
