#pragma once

// The Inspect tab's handoff rows under its header: the status drop-down
// the design panel shares, and for one layer the buttons that focus the
// canvas on it and compare it with how it was when marked ready for dev.

#include <span>

#include "doc/tree/document.hpp"

namespace sketvane::ui {
class EditorApp;
}

namespace sketvane::ui::dev_mode {

// Whether the canvas of the active tab is focused on `layer`: the tab's
// dev focus is that layer and it sits on the tab's current page.
bool focused_on(const EditorApp& app, doc::NodeId layer);

// Nothing unless every selected id is a layer that can carry a status.
void inspect_status_rows(EditorApp& app, const doc::Document& document, std::span<const doc::NodeId> ids);

}  // namespace sketvane::ui::dev_mode
