/*
 * Turns document colours into the toolkit's pixels: the stored conversion is looked up in the
 * widget memory, applied to the float colour, and the result is rounded to bytes and
 * premultiplied.
 */
#include "ui/widgets/screen_color.hpp"

#include <cstdint>

namespace sketvane::ui {

namespace {

std::uint32_t premultiply(std::uint32_t channel, std::uint32_t alpha) {
  // Divides by 255 with rounding, without a division: 255 × 128 = 32640, plus 128 and 128, shifted
  // down by 8 gives 128.
  const std::uint32_t v = channel * alpha;
  return (v + ((v + 128) >> 8) + 128) >> 8;
}

}  // namespace

void set_screen_conversion(WidgetMemory& memory, doc::ColorProfile profile) {
  memory.store<ScreenConversion>(widget_id(kScreenConversionId),
                                 ScreenConversion{doc::profile_conversion(profile, doc::ColorProfile::Srgb)});
}

void set_screen_conversion(ImGuiContext* context, doc::ColorProfile profile) {
  set_screen_conversion(widget_memory(context), profile);
}

Rgba premultiplied_rgba8(doc::Color srgb) {
  const std::uint32_t r = doc::channel_byte(srgb.r), g = doc::channel_byte(srgb.g),
                      b = doc::channel_byte(srgb.b), a = doc::channel_byte(srgb.a);
  if (a == 0) return 0;
  if (a == 255)
    return rgba(static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(b));
  return rgba(static_cast<std::uint8_t>(premultiply(r, a)), static_cast<std::uint8_t>(premultiply(g, a)),
              static_cast<std::uint8_t>(premultiply(b, a)), static_cast<std::uint8_t>(a));
}

Rgba to_screen_color(const WidgetMemory& memory, doc::Color colour) {
  // An absent entry means nothing was stored yet; an entry whose inner conversion is empty means
  // an sRGB document. The two are separate levels of optional.
  const auto stored = memory.get<ScreenConversion>(widget_id(kScreenConversionId));
  if (!stored) return premultiplied_rgba8(colour);
  return premultiplied_rgba8(doc::ColorConversion::convert_color(stored->conversion, colour));
}

Rgba to_screen_color(ImGuiContext* context, doc::Color colour) {
  return to_screen_color(widget_memory(context), colour);
}

}  // namespace sketvane::ui
