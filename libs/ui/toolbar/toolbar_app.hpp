#pragma once

// The toolbar, the left rail and the actions palette of the window being
// drawn, wired to the editor: its engine, its UI state, its command runner,
// the shortcut table and the key names of this platform.

#include <optional>
#include <string>

#include "ui/toolbar/actions_palette.hpp"
#include "ui/toolbar/left_rail.hpp"
#include "ui/toolbar/tools_toolbar.hpp"

namespace sketvane::ui {

class EditorApp;

// `open_flyout` is the window's open-flyout field. Hooks left empty run
// commands through the application, ask for the canvas region's focus
// through its UI state, and take shortcuts and key names from the shortcut
// table.
ToolbarFocus tools_toolbar(EditorApp& app, std::optional<std::string>& open_flyout, ToolbarHooks hooks = {});

LeftRailFocus left_rail(EditorApp& app, const Rect& rail, const LeftRailHooks& hooks = {});

// The engine's registry, the host actions of `menu` (the main-menu table),
// translated command labels, and shortcuts shown as this platform shows them.
PaletteSources app_palette_sources(std::span<const MenuEntryRow> menu = {});

// The palette's body as the menu host calls it: the theme's colours and
// `app_palette_sources`.
void palette_body(std::string& search, std::optional<std::string>& chosen,
                  std::span<const MenuEntryRow> menu = {});

}  // namespace sketvane::ui
