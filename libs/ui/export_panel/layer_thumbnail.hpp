#pragma once

// A layer rendered into a small picture, as the Export section's preview
// and the assets' tiles show it, and the rules of the Export section's
// preview: when a cached picture is kept and how large it is shown.

#include <cstdint>
#include <optional>

#include "doc/tree/document.hpp"
#include "ui/render_worker.hpp"

namespace sketvane::ui::export_panel {

// The layer within its render bounds, its larger side about `size` pixels
// and never more than twice the layer's own size, in sRGB (a Display P3
// document's pixels are converted); none when it has no bounds, its bounds
// are empty or not finite, or rendering fails. Text is drawn with the
// canvas's text services, so the picture shows what the canvas shows.
std::optional<ColorImage> layer_thumbnail(const doc::Document& document, doc::NodeId layer, std::uint32_t size);

// The scale of one rendering: min(size / larger side, 2); none for bounds
// whose larger side is not a positive finite number.
std::optional<double> thumbnail_scale(double width, double height, std::uint32_t size);

// How often the preview is rendered again while its layer keeps changing.
inline constexpr double kPreviewInterval = 0.3;

// What the preview was last rendered from.
struct PreviewStamp {
  doc::NodeId layer = 0;
  std::uint64_t counter = 0;
  double time = 0;
};

// Whether the cached preview stays: the same layer, and the document
// unchanged or the last rendering less than 0.3 seconds old. `repaint` is
// set when it stays only because it is recent, so that the newer state is
// rendered once the interval is over.
bool keep_preview(const PreviewStamp& cached, doc::NodeId layer, std::uint64_t counter, double now, bool& repaint);

// The size a texture of w × h pixels is shown at in a preview rectangle of
// `width` × `height` points: never more than one texture pixel per screen
// pixel, and at least 8 points from each edge.
struct ShownSize {
  float width = 0, height = 0;
};
ShownSize preview_shown_size(std::uint32_t w, std::uint32_t h, float width, float height, float pixels_per_point);

}  // namespace sketvane::ui::export_panel
