#pragma once

// Which characters the interface's font atlas asks its fonts for. The
// atlas holds a glyph only for a character it asks for and some font of
// the family has: the scripts that only the installed fonts draw (Hangul,
// the simplified ideographs of a Chinese interface) are asked for whether
// or not such a font is there.

#include "ui/i18n/bidi_text.hpp"

namespace sketvane::ui {

// Whether the atlas built for `scripts` asks for `ch`.
bool atlas_asks_for(char32_t ch, ScriptMask scripts);

}  // namespace sketvane::ui
