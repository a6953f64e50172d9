#pragma once

// A description typed into a component's Description area is stored when
// the area gives up the keyboard. A click on the empty canvas deselects
// the component in the same frame, before the Design tab is drawn, so the
// area is gone before it could see itself lose focus. The section keeps
// what is being typed, and the right panel stores it at the end of a frame
// that no longer drew the area.

#include <optional>
#include <string>
#include <string_view>

#include "doc/tree/node_id.hpp"

namespace sketvane::ui {
class EditorApp;
}

namespace sketvane::ui::component_panel {

// Called after the Description area of `component` is drawn: `typed` is
// its text while it holds the keyboard, none once it gave it up (then
// nothing is kept). `shown` is the stored description the area showed.
void keep_typed_description(EditorApp& app, doc::NodeId component, std::string_view shown,
                            const std::optional<std::string>& typed);

// At the end of each frame of the right panel: a description kept by a
// frame before this one whose area was not drawn in this one is stored
// with "node.set" (cut to its first 10,000 characters) when it differs
// from what the area showed and its document is still the active one.
void store_description_left_unfinished(EditorApp& app);

// Runs "node.set" with the component's description: the text's first
// 10,000 characters.
void store_description(EditorApp& app, doc::NodeId component, std::string_view text);

}  // namespace sketvane::ui::component_panel
