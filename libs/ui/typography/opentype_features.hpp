#pragma once

// The OpenType feature list of the type settings popup: one check row per
// feature of `kOpenTypeFeatures`, showing whether the feature is on for the
// selected text layers and whether the font has it; a click switches it
// with one "text.setFeatures".

#include <span>

#include "doc/tree/document.hpp"
#include "text/font_face.hpp"

namespace sketvane::ui {

class EditorApp;

// `face` is the selection's font, or null when it is unknown or mixed (no
// feature is then marked missing).
void opentype_features(EditorApp& app, const doc::Document& document, std::span<const doc::NodeId> ids,
                       const text::FontFace* face);

}  // namespace sketvane::ui
