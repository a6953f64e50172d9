#pragma once

// What the editor frame needs from its own parts, gathered in one place so
// that the program installs it in the application at start-up: the services
// that control methods use of the menus, the keyboard shortcuts and the
// focus regions; the sources that "ui.inspect" reports beside the frame's
// state; and the targets the canvas handles edit. Parts whose subsystem is
// not in this build stay empty, and the methods that need them say so.

#include <optional>
#include <string_view>

#include "base/json/value.hpp"
#include "ui/control/control_methods.hpp"
#include "ui/overlays/canvas_handles.hpp"

namespace sketvane::ui {

class EditorApp;
struct InspectSources;
class WidgetMemory;

// The menus, shortcuts, opacity digits, focused label and platform of this
// build. Guide keys, comment navigation and the canvas tools' pointer entry
// are not among them: their engine parts are not built.
control::ControlServices editor_control_services();

// "focus" (the keyboard controller's region and flag), "tool" (the tool
// feedback the canvas draws), "homeRecents" and "online" (the home
// screen's recent files and online files). The live sessions' panels are
// not built, so "live" stays out.
InspectSources editor_inspect_sources();

// Both of the above, in the application.
void install_editor_services(EditorApp& app);

// The menu table's first row for the command: its menu path, and its label.
std::optional<std::string_view> menu_of_command(std::string_view command);
std::optional<std::string_view> menu_label_of(std::string_view command);

// What the canvas handles edit: the paint the colour picker names when it
// names exactly one layer, the right panel's tab, the effect rows the
// design panel shows expanded ("fx_open" and the effect's index in the
// window's widget memory), and whether the engine runs a pointer drag.
HandleTargets canvas_handle_targets(const EditorApp& app, const WidgetMemory& memory);

}  // namespace sketvane::ui
