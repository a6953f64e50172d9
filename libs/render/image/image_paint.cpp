/*
 * Turns an image paint into a shader by asking for the animation frame at the given time first and
 * the still pixmap second, both with the same filters and colour profile. When neither exists, the
 * paint yields no shader.
 */
#include "render/image/image_paint.hpp"

#include "render/image/animation.hpp"
#include "render/image/cache.hpp"
#include "render/paint_shader.hpp"

namespace sketvane::render {

std::optional<Shader> image_paint_shader(const doc::ImagePaint& paint, const doc::Document& document,
                                         double width, double height, double time, float opacity) {
  const doc::ImageValue* entry = image_entry(document, paint.image);
  const doc::ColorProfile profile = document.color_profile;
  std::shared_ptr<const ImagePixmap> pixmap = image_frame_at(paint.image, entry, paint.filters, profile, time);
  if (!pixmap) pixmap = image_pixmap(paint.image, entry, paint.filters, profile);
  if (!pixmap) return std::nullopt;
  return image_shader(paint, std::move(pixmap), width, height, opacity);
}

}  // namespace sketvane::render
