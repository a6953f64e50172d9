#pragma once

// The Inspect tab's code connect form: whether the inspected component (or
// an instance's main component, or a variant's set) is linked to a
// component of the user's code for the chosen language, and the import
// path, name and usage template of that link. Every change is a command;
// the form keeps nothing between frames.

#include <cstdint>

#include "doc/tree/document.hpp"

namespace sketvane::ui {
class EditorApp;
}

namespace sketvane::ui::dev_mode {

void code_connect_form(EditorApp& app, const doc::Document& document, doc::NodeId id, std::uint8_t language);

}  // namespace sketvane::ui::dev_mode
