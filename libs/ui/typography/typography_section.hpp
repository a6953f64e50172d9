#pragma once

// The Design tab's Typography section: the text properties of the
// selected text layers. It reads the frame's document snapshot, builds the
// text target (whole layers, or the characters selected in the text being
// edited) once, and turns each edit into a command. Paragraph spacing,
// resizing, alignment and text on a path always act on whole layers.

#include <span>

#include "doc/tree/document.hpp"
#include "ui/typography/font_picker.hpp"

namespace sketvane::ui {

class EditorApp;

// Draws nothing when no selected layer is a text layer. `preview` draws a
// family's name in its own face in the font picker (may be empty).
// Whether the "Type settings" popup is open: Escape then belongs to it (it
// cancels an axis drag or closes the popup) and never reaches the canvas.
bool type_settings_popup_open();

void typography_section(EditorApp& app, const doc::Document& document, std::span<const doc::NodeId> selection,
                        const FamilyPreview& preview = {});

}  // namespace sketvane::ui
