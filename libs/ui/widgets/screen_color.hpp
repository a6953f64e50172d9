#pragma once

// Document colours on the screen. The toolkit paints 8-bit premultiplied
// sRGB; document colours are floats in the document's colour profile. The
// editor frame stores the active document's conversion once per frame and
// every panel converts through it, so no widget needs to know which
// document is active.

#include <optional>

#include "doc/paint/color.hpp"
#include "doc/paint/color_profile.hpp"
#include "ui/theme.hpp"
#include "ui/widget_memory.hpp"

struct ImGuiContext;

namespace sketvane::ui {

// The conversion from the active document's profile to sRGB; none for an
// sRGB document.
struct ScreenConversion {
  std::optional<doc::ColorConversion> conversion;
};

inline constexpr std::string_view kScreenConversionId = "sketvane_screen_conversion";

// Replaces the stored conversion with the one for `profile` (sRGB when no
// tab is open).
void set_screen_conversion(WidgetMemory& memory, doc::ColorProfile profile);
void set_screen_conversion(ImGuiContext* context, doc::ColorProfile profile);

// The colour as the toolkit paints it. Before any conversion was stored the
// colour's floats are used as they are.
Rgba to_screen_color(const WidgetMemory& memory, doc::Color colour);
Rgba to_screen_color(ImGuiContext* context, doc::Color colour);

// Float channels (already in sRGB) to a premultiplied toolkit colour:
// not finite gives 0, clamped, × 255 rounded half away from zero, then
// r, g, b premultiplied with rounding.
Rgba premultiplied_rgba8(doc::Color srgb);

}  // namespace sketvane::ui
