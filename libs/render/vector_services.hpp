#pragma once
// What the PDF and SVG exports take from the renderer beyond drawing: a
// node's outline bounds in page space, the picture behind a node that its
// background blurs and glass work on, and the default text record of text
// layers made by the SVG import.
#include <cstdint>
#include <optional>
#include <span>

#include "doc/text/text.hpp"
#include "doc/tree/document.hpp"
#include "geom/bounds.hpp"
#include "geom/transform.hpp"
#include "render/geometry.hpp"
#include "render/pixel_buffer.hpp"
#include "render/text_services.hpp"

namespace sketvane::render {

// The exact box of the node's outline curves (control points do not count)
// under its world transform; none for a missing node or one without an
// outline (a group's: the outline its mask would reveal).
std::optional<geom::Bounds> export_bounds(const doc::Document& document, doc::NodeId id,
                                          const TextServices* text = nullptr);

// Hides, in a working copy, the node and everything painted above it: the
// siblings above it and above each ancestor (up to 256 ancestors), up to the
// first of `ids` met on the way, after which the ids that follow that one
// are hidden too. The strokes of the containers passed are removed.
void backdrop_document(doc::Document& copy, doc::NodeId node, std::span<const doc::NodeId> ids);

// The listed nodes drawn with the node and everything above it hidden, into
// a transparent buffer of the viewport's size (each side 1..16384).
PixelBuffer render_backdrop(const doc::Document& document, std::span<const doc::NodeId> ids, doc::NodeId node,
                            const CanvasViewport& viewport, const TextServices* text = nullptr);

// What the backdrop effects of a node work on over an export area: the
// node's shape, the backdrop rendered over the viewport padded by `pad`
// pixels on each side (cleared outside the clip), and the map from the
// node's local coordinates to viewport pixels.
struct ExportEffectsInput {
  RenderPath shape;
  PixelBuffer backdrop;
  std::uint32_t pad = 0;
  geom::Transform effect_transform;
};

// None for a missing node or one without a shape. `clip` is a rectangle in
// page coordinates.
std::optional<ExportEffectsInput> export_effects_input(const doc::Document& document,
                                                       std::span<const doc::NodeId> ids, doc::NodeId node,
                                                       const CanvasViewport& viewport,
                                                       const std::optional<geom::Bounds>& clip,
                                                       const TextServices* text = nullptr);

// The combined image of the node's background blurs and glass effects over
// the viewport (apply_backdrop_effects over the padded backdrop); none for a
// missing node, one without a shape or without such an effect, and when an
// effect cannot be made. The export then writes the node without it.
std::optional<PixelBuffer> export_effects(const doc::Document& document, std::span<const doc::NodeId> ids,
                                          doc::NodeId node, const CanvasViewport& viewport,
                                          const std::optional<geom::Bounds>& clip,
                                          const TextServices* text = nullptr);

}  // namespace sketvane::render
