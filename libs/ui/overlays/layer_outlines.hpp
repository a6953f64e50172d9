#pragma once

// Outlines of layers on the canvas (hover, selection) and the layers the
// canvas treats as top level.

#include <memory>
#include <unordered_map>
#include <vector>

#include "ui/overlays/canvas_context.hpp"

namespace sketvane::ui {

// The screen polylines of one traced outline.
using OutlineLines = std::vector<std::vector<Vec2>>;

// The outlines traced in the last frame and this one, kept by the editor
// for its canvas: a vector of 10^5 segments took most of a frame to trace
// again while the pointer rested on it. An outline is found again while its
// layer's record (the shared record itself, so an edit never matches), its
// place on the page, the canvas and the view are as they were; whatever a
// frame did not ask for is forgotten at the end of the next.
class OutlineCache {
 public:
  struct Key {
    std::shared_ptr<const doc::Node> record;
    geom::Transform to_page;
    double zoom = 0;
    double origin_x = 0, origin_y = 0;  // the screen point of the page's (0, 0)
    Rect canvas;
    float pixels_per_point = 1;
    friend bool operator==(const Key&, const Key&) = default;
  };
  // Starts a frame: what the frame before did not use is forgotten.
  void begin_frame();
  // The outline kept for `key`, or null.
  const OutlineLines* find(const Key& key);
  const OutlineLines& keep(Key key, OutlineLines lines);

 private:
  struct Entry {
    Key key;
    OutlineLines lines;
  };
  // By the record traced.
  std::unordered_map<const doc::Node*, Entry> current_, previous_;
};

// Traces the layer: the real outline of ellipses, polygons, stars, vectors
// and boolean operations (followed to within half a screen point), the
// transformed box of everything else. A missing layer draws nothing. What
// the screen cannot show is left out of a traced outline: points within a
// quarter of a device pixel of the last one kept (never a subpath's last
// point or its close), segments wholly beyond one side of the canvas and,
// on an outline of many points, segments over no pixel it has not already
// drawn.
void paint_layer_outline(const CanvasContext& ctx, ShapeList& out, const doc::Document& document, NodeId node,
                         Stroke stroke);

// Appends the visible children of `node` and, right after each visible
// section whose contents are shown, that section's own list (sections are
// looked into down to 32 levels).
void visible_top_layers(const doc::Document& document, NodeId node, unsigned depth, std::vector<NodeId>& out);

}  // namespace sketvane::ui
