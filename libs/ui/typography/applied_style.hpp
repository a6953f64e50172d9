#pragma once

// Which shared style of a slot the selected layers carry: for text styles
// judged over the text target (the selected characters while a text is
// edited), for the other slots over the layers' own style links. One rule
// for the style rows and for the Typography section, which hides its font
// fields while one text style covers the text.

#include <span>

#include "doc/tree/document.hpp"
#include "ui/style_picker/style_lists.hpp"
#include "ui/typography/text_targets.hpp"

namespace sketvane::ui {

// The style id when all carry the same one, None when none carries one,
// Mixed otherwise: the style rows' own reading of the selection.
inline SharedStyle applied_style_id(const doc::Document& document, std::span<const doc::NodeId> ids, StyleSlot slot,
                                    const EditedTextRange& range = {}) {
  return shared_style_of_selection(document, ids, slot, range);
}

}  // namespace sketvane::ui
