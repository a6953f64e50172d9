#pragma once
// Private to render: the layers of a picture that read what lies behind
// them, and how far they make the pixels of an area depend on pixels around
// it. Both the bands of a parallel render and the patched areas of a kept
// canvas picture are drawn with what these rules give around them.
#include <optional>
#include <span>
#include <vector>

#include "doc/tree/document.hpp"
#include "geom/bounds.hpp"
#include "render/page_render.hpp"
#include "render/text_services.hpp"

namespace sketvane::render {

// A layer drawn straight onto the page that reads what lies behind it (or
// holds one that does): its drawn box in the picture and how far around
// what it must get right the pixels under it must be right (backdrop_need).
struct BackdropReader {
  geom::Bounds box;
  double need = 0;
};

// The page's children (or the only_node) that read behind themselves, in
// paint order, placed in the viewport's picture.
std::vector<BackdropReader> backdrop_readers(const doc::Document& document, doc::NodeId page,
                                             const CanvasViewport& viewport, const RenderOptions& options,
                                             const TextServices* text);

// What must be drawn for every pixel of `area` to come out as in the
// picture drawn whole. A layer that reads behind itself gets wrong pixels
// where what it reads lies beyond what is drawn, and its own effects (a
// shadow, a layer blur) carry them further: going from the last layer back
// to the first, the area grows by the need of every layer whose box meets
// it.
geom::Bounds area_to_draw(std::span<const BackdropReader> readers, geom::Bounds area);

// The pixels that a change of the pixels of `area` can change: going from
// the first layer to the last, the area grows by the need of every layer
// that reads behind itself and whose box meets it.
geom::Bounds area_changed(std::span<const BackdropReader> readers, geom::Bounds area);

}  // namespace sketvane::render
