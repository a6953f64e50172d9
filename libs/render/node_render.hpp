#pragma once
// Entry points that draw single layers rather than whole pages: a layer at a
// zoom over its own visual extent, a layer alone into a given viewport with
// some of its compositing removed, the page-space area a layer paints, and
// a layer's filled outline for shadows. draw_nodes (render.hpp) draws a list
// of layers into an existing buffer.
//
// Every entry reads an immutable document and owns its result; any thread
// may call them. None means: the layer is missing, has no extent, or the
// picture would exceed 16384 pixels on a side — callers word the failure.
#include <functional>
#include <optional>
#include <vector>

#include "doc/paint/paint.hpp"
#include "doc/tree/document.hpp"
#include "doc/tree/node.hpp"
#include "geom/bezier_path.hpp"
#include "geom/bounds.hpp"
#include "render/pixel_buffer.hpp"
#include "render/text_services.hpp"

namespace sketvane::render {

// The layer with its subtree over its render bounds (strokes, effects,
// clipping and masks included) at `zoom` device pixels per unit, at time 0.
std::optional<PixelBuffer> render_node_pixmap(const doc::Document& document, doc::NodeId id, double zoom,
                                              const TextServices* text = nullptr);

// The layer alone, drawn into a new buffer of the viewport's size (each side
// clamped to 1 … 16384) whose top-left pixel shows the viewport's origin.
// The layer is drawn as a plain layer even when it is a mask. With
// `content_only` its effects are dropped and it is drawn at opacity 1 with
// blend normal; otherwise only its background blurs and glass are dropped.
// The caller's document is never changed.
std::optional<PixelBuffer> rasterize_node(const doc::Document& document, doc::NodeId id,
                                          const CanvasViewport& viewport, bool content_only,
                                          const TextServices* text = nullptr);

// The layer's render bounds in page coordinates, grown on all sides by its
// effect reach scaled by the layer's world scale (the square root of its
// world transform's determinant).
std::optional<geom::Bounds> node_render_bounds(const doc::Document& document, doc::NodeId id);

// One filled piece of a silhouette, in the layer's local coordinates.
struct SilhouettePiece {
  geom::BezierPath path;
  bool even_odd = false;
};

// Whether one fill paint counts towards a silhouette.
using FillCounts = std::function<bool(const doc::Paint&)>;

// The area the layer paints as filled pieces, fill first, then stroke: none
// for pages and groups, containers other than clipping frames with a
// counted fill, stroked text, or a layer with nothing to fill.
std::optional<std::vector<SilhouettePiece>> node_silhouette(const doc::Document& document, const doc::Node& node,
                                                            const FillCounts& counts,
                                                            const TextServices* text = nullptr);

}  // namespace sketvane::render
