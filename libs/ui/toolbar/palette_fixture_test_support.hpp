#pragma once

// A small command table and main-menu table for the palette's tests: labels
// that start with, contain or lack "exp", ids that alone hold "vector.",
// and an id that is both a command and a host action.

#include "engine/core/registry.hpp"
#include "ui/toolbar/actions_palette.hpp"

namespace sketvane::ui::testing {

inline const engine::CommandEntry kPaletteCommands[] = {
    {.id = "file.exportSvg", .label = "Export as SVG"},
    {.id = "file.export", .label = "Export…"},
    {.id = "view.expand", .label = "Expand layer"},
    {.id = "text.edit.begin", .label = "Edit text"},
    {.id = "file.quick", .label = "Quick export"},
    {.id = "file.reexport", .label = "Re-export all"},
    {.id = "view.explore", .label = "Deep explore"},
    {.id = "vector.flatten", .label = "Flatten"},
    {.id = "vector.join", .label = "Join"},
    {.id = "file.open", .label = "Open file"},
};

inline const MenuEntryRow kPaletteMenu[] = {
    {"File/Open…", "Open…", "file.open"},
    {"Edit/Undo", "Undo", "edit.undo"},  // an engine command, not a host action
    {"File/Export…", "Export…", "file.export"},
};

}  // namespace sketvane::ui::testing
