#pragma once
// The shader of an image paint: the image looked up in the document's
// store, the frame for the time when it is an animated GIF, else the still
// image, with the paint's filters and the document's colour profile.
#include <optional>

#include "doc/paint/paint.hpp"
#include "doc/tree/document.hpp"
#include "render/shader.hpp"

namespace sketvane::render {

// None for a missing or undecodable image (the caller skips the paint).
std::optional<Shader> image_paint_shader(const doc::ImagePaint& paint, const doc::Document& document,
                                         double width, double height, double time, float opacity);

}  // namespace sketvane::render
