/*
 * Gives the exports a node's page box and the image of its backdrop effects. For the image,
 * export_effects_input takes the node's outline, widens the viewport by the margin the effects
 * need, renders what lies behind the node and clears it outside the clip; export_effects then runs
 * the effects over the result. Layers are hidden in a copy, so the caller's document stays as it
 * was.
 */
#include "render/vector_services.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "doc/tree/geometry.hpp"
#include "geom/segment.hpp"
#include "render/backdrop.hpp"
#include "render/render.hpp"

namespace sketvane::render {
namespace {

// The node and up to 256 ancestors are examined.
constexpr int kMaxBackdropSteps = 257;

// A group goes through its mask outline, and an empty one counts as none, so a group without
// children gets neither a box nor effects.
std::optional<RenderPath> export_outline(const doc::Document& document, const doc::Node& node,
                                         const TextServices* text) {
  if (!node.is(doc::NodeType::Group)) return render_path(document, node, 0, text);
  auto outline = mask_outline(document, node, 0, text);
  if (!outline || outline->path.empty()) return std::nullopt;
  return outline;
}

void hide(doc::Document& copy, doc::NodeId id) {
  if (doc::Node* node = copy.get_node_mut(id)) node->visible = false;
}

// The siblings painted above `child` in its parent.
std::vector<doc::NodeId> siblings_above(const doc::Node& parent, doc::NodeId child) {
  // A copy in paint order, bottom first. With children 1, 2, 3 and child 2 the result is 3, or 1
  // when reverse_z turns the order round.
  std::vector<doc::NodeId> order = parent.children;
  if (parent.layout && parent.layout->reverse_z) std::reverse(order.begin(), order.end());
  const auto at = std::find(order.begin(), order.end(), child);
  if (at == order.end()) return {};
  return {at + 1, order.end()};
}

// Pads both sides in 64 bits, where the sum cannot overflow, and stops at the 32-bit maximum
// instead of wrapping round to a small size.
std::uint32_t saturating_add(std::uint32_t side, std::uint32_t pad) {
  const std::uint64_t sum = std::uint64_t{side} + 2 * std::uint64_t{pad};
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(sum, std::numeric_limits<std::uint32_t>::max()));
}

void clear_outside(PixelBuffer& buffer, const geom::Bounds& clip, const CanvasViewport& padded) {
  // Page units become padded pixels, tested at pixel centres: a clip from x 0 to 5 at zoom 2 with
  // the origin at -16.5 gives 33 to 43, so pixel 42 stays and 43 is cleared.
  const double x0 = (clip.x0 - padded.x) * padded.zoom;
  const double y0 = (clip.y0 - padded.y) * padded.zoom;
  const double x1 = (clip.x1 - padded.x) * padded.zoom;
  const double y1 = (clip.y1 - padded.y) * padded.zoom;
  for (std::uint32_t j = 0; j < buffer.height; ++j) {
    const double cy = j + 0.5;
    const bool row_in = cy >= y0 && cy < y1;
    std::uint8_t* row = buffer.row(j);
    for (std::uint32_t i = 0; i < buffer.width; ++i) {
      const double cx = i + 0.5;
      if (row_in && cx >= x0 && cx < x1) continue;
      std::fill_n(row + std::size_t{i} * 4, 4, std::uint8_t{0});
    }
  }
}

}  // namespace

std::optional<geom::Bounds> export_bounds(const doc::Document& document, doc::NodeId id,
                                          const TextServices* text) {
  const doc::Node* node = document.node(id);
  if (!node) return std::nullopt;
  const auto outline = export_outline(document, *node, text);
  if (!outline) return std::nullopt;
  const auto box = geom::path_bounding_box(outline->path);
  if (!box) return std::nullopt;
  // The local box is turned, not the curve, so a circle 10 wide rotated by 45 degrees gives a box
  // about 14.1 wide.
  return geom::transformed_rect_bounds(doc::world_transform(document, id), *box);
}

void backdrop_document(doc::Document& copy, doc::NodeId node, std::span<const doc::NodeId> ids) {
  doc::NodeId current = node;
  for (int step = 0; step < kMaxBackdropSteps; ++step) {
    // Comes before the sibling step: a listed node is drawn from the list, so what counts as above
    // it is the later ids, not its siblings.
    if (const auto listed = std::find(ids.begin(), ids.end(), current); listed != ids.end()) {
      for (auto it = listed + 1; it != ids.end(); ++it) hide(copy, *it);
      break;
    }
    const doc::Node* child = copy.node(current);
    if (!child || !child->parent) break;
    const doc::NodeId parent_id = *child->parent;
    const doc::Node* parent = copy.node(parent_id);
    if (!parent) break;
    // siblings_above returns its own list before the first hide, so editing the copy does not
    // disturb the loop.
    for (doc::NodeId above : siblings_above(*parent, current)) hide(copy, above);
    if (doc::Node* writable = copy.get_node_mut(parent_id)) writable->strokes = {};
    current = parent_id;
  }
  hide(copy, node);
}

PixelBuffer render_backdrop(const doc::Document& document, std::span<const doc::NodeId> ids, doc::NodeId node,
                            const CanvasViewport& viewport, const TextServices* text) {
  doc::Document copy = document;
  backdrop_document(copy, node, ids);
  const std::uint32_t width = std::clamp(viewport.width, 1u, kMaxSide);
  const std::uint32_t height = std::clamp(viewport.height, 1u, kMaxSide);
  // Both sides are within the buffer limits, so the buffer is always made.
  PixelBuffer buffer = *PixelBuffer::make(width, height);
  draw_nodes(copy, ids, viewport, buffer, 0, text);
  return buffer;
}

std::optional<ExportEffectsInput> export_effects_input(const doc::Document& document,
                                                       std::span<const doc::NodeId> ids, doc::NodeId node,
                                                       const CanvasViewport& viewport,
                                                       const std::optional<geom::Bounds>& clip,
                                                       const TextServices* text) {
  const doc::Node* n = document.node(node);
  if (!n) return std::nullopt;
  auto shape = export_outline(document, *n, text);
  if (!shape) return std::nullopt;
  const double zoom = viewport.zoom;
  const std::uint32_t pad = backdrop_pad(*n, zoom);
  CanvasViewport padded = viewport;
  // The pad is in pixels and the origin in page units: 33 pixels at zoom 2 move it by 16.5. The
  // floor on zoom prevents a division by zero.
  padded.x -= pad / std::max(zoom, 1e-9);
  padded.y -= pad / std::max(zoom, 1e-9);
  padded.width = saturating_add(viewport.width, pad);
  padded.height = saturating_add(viewport.height, pad);
  PixelBuffer backdrop = render_backdrop(document, ids, node, padded, text);
  if (clip) clear_outside(backdrop, *clip, padded);
  const geom::Transform world = doc::world_transform(document, node);
  // Uses the unpadded origin, since the map leads to viewport pixels; the margin travels
  // separately as pad.
  const geom::Transform effect_transform{zoom * world.a,
                                         zoom * world.b,
                                         zoom * world.c,
                                         zoom * world.d,
                                         zoom * (world.e - viewport.x),
                                         zoom * (world.f - viewport.y)};
  return ExportEffectsInput{std::move(*shape), std::move(backdrop), pad, effect_transform};
}

std::optional<PixelBuffer> export_effects(const doc::Document& document, std::span<const doc::NodeId> ids,
                                          doc::NodeId node, const CanvasViewport& viewport,
                                          const std::optional<geom::Bounds>& clip, const TextServices* text) {
  auto input = export_effects_input(document, ids, node, viewport, clip, text);
  if (!input) return std::nullopt;
  // The node can be dereferenced because an input exists only for a node that was found. The size
  // passed is the viewport's, without the margin.
  return apply_backdrop_effects(*document.node(node), input->shape, input->backdrop, input->pad, viewport.width,
                                viewport.height, input->effect_transform, viewport.zoom);
}

}  // namespace sketvane::render
