#pragma once

// The annotations of the inspected layer: per annotation its number and
// remove button, its category, its note and the values of its pinned
// properties with a list to pin more, and below them a field that adds
// one. Every edit is an annotation command; an edit that would leave an
// annotation with neither a note nor a pinned property removes it instead.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "doc/tree/document.hpp"
#include "engine/json/review_json.hpp"

namespace sketvane::ui {
class EditorApp;
}

namespace sketvane::ui::dev_mode {

// The pinned ids after choosing `chosen` in the pin list: removed when it
// was pinned, appended when it was not.
std::vector<std::string> toggled_pins(std::span<const std::string> pinned, std::string_view chosen);

// The properties the pin list offers, in table order, each with whether it
// is pinned: the pinned ones, and the others the layer's listing has a
// value for.
struct PinChoice {
  std::string_view id;
  std::string_view label;
  bool pinned = false;
  friend bool operator==(const PinChoice&, const PinChoice&) = default;
};
std::vector<PinChoice> pin_choices(std::span<const std::string> pinned,
                                   std::span<const engine::InspectSection> listing);

void annotations_section(EditorApp& app, const doc::Document& document, doc::NodeId id);

// At the end of each frame of the right panel: a note or a new annotation
// typed in a frame before this one, whose field was not drawn in this one
// (a click on the canvas deselected its layer, another tab was chosen), is
// finished as the field's loss of the keyboard would have finished it, when
// its document is still the active one.
void run_annotation_left_unfinished(EditorApp& app);

}  // namespace sketvane::ui::dev_mode
