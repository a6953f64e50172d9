#pragma once

struct ImFont;

namespace sketvane::ui {

// Puts the interface font (the built-in Inter Regular at 13 points, with
// Latin, general punctuation and arrows) into the current toolkit context's
// font atlas, so that interface texts look the same on every machine.
void install_ui_fonts();

// The "semibold" family of pills, badges and button labels: the atlas's
// second font when the built-in semibold face is present, else the current
// font.
ImFont* semibold_font();

}  // namespace sketvane::ui
