#pragma once
// Private to render: what the pieces of the drawer share. A record is
// routed (route_record), then drawn straight into its buffer or through a
// layer of its own; the records among a node's children are planned
// (plan_children) and drawn by a RecordDrawer, clipped children into a
// part of the buffer cut out first, a mask's group into images of its own.
// Small helpers are here in full; the rest is declared here and defined in
// draw.cpp (routing, layers, content), child_plan.cpp, clipped_children.cpp,
// prepared_paints.cpp, record_drawer.cpp, pattern_fills.cpp and
// shapes_ahead.cpp.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <limits>
#include <optional>
#include <span>
#include <utility>
#include <variant>
#include <vector>

#include <tbb/task_arena.h>

#include "doc/tree/geometry.hpp"
#include "geom/bounds.hpp"
#include "render/backdrop.hpp"
#include "render/child_records_p.hpp"
#include "render/draw.hpp"
#include "render/effects.hpp"
#include "render/geometry.hpp"
#include "render/raster_p.hpp"
#include "render/scene_index.hpp"
#include "render/stroke.hpp"

namespace sketvane::render {

inline bool listed(std::span<const doc::NodeId> ids, doc::NodeId id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

inline geom::Transform translated(double dx, double dy, const geom::Transform& t) {
  return affine_mul(geom::Transform{1, 0, 0, 1, dx, dy}, t);
}

inline std::int32_t saturate_i32(double v) {
  if (v <= std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
  if (v >= std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(v);
}

// A side within 0.000001 of a whole number takes it; otherwise the side is
// rounded outwards.
inline double snap_low(double v) {
  const double r = std::round(v);
  return std::abs(v - r) < 1e-6 ? r : std::floor(v);
}
inline double snap_high(double v) {
  const double r = std::round(v);
  return std::abs(v - r) < 1e-6 ? r : std::ceil(v);
}

inline bool clips_children(const doc::Node& node) {
  return node.clip && doc::is_frame_like(node.type()) && !node.children.empty();
}

inline bool reversed_z(const doc::Node& node) { return node.layout.has_value() && node.layout->reverse_z; }

inline float layer_opacity(float opacity) { return std::isnan(opacity) ? 1.0f : std::clamp(opacity, 0.0f, 1.0f); }

// Margins beyond this many pixels leave every layer as its buffer allows.
inline constexpr double kUncut = 1e9;

// A margin in whole pixels: rounded up, at least 0, at most kUncut (also
// when it is not a number).
inline std::int64_t whole_margin(double m) {
  if (!(m > 0)) return std::isnan(m) ? static_cast<std::int64_t>(kUncut) : 0;
  return static_cast<std::int64_t>(std::ceil(std::min(m, kUncut)));
}

inline PixelRect grown(const PixelRect& r, double margin) {
  const std::int64_t m = whole_margin(margin);
  return {r.x0 - m, r.y0 - m, r.x1 + m, r.y1 + m};
}

inline PixelRect shifted(const PixelRect& r, std::int64_t dx, std::int64_t dy) {
  return {r.x0 - dx, r.y0 - dy, r.x1 - dx, r.y1 - dy};
}

// Whether a device box meets the rectangle; a side that is not a number
// reaches as far as it can.
inline bool meets(const geom::Bounds& box, const PixelRect& r) {
  return !(box.x1 <= static_cast<double>(r.x0)) && !(box.x0 >= static_cast<double>(r.x1)) &&
         !(box.y1 <= static_cast<double>(r.y0)) && !(box.y0 >= static_cast<double>(r.y1));
}

// The context for drawing into the same buffer with another needed
// rectangle.
inline RenderContext needing(const RenderContext& context, const std::optional<PixelRect>& needed) {
  RenderContext inner = context;
  inner.needed = needed;
  return inner;
}

// The sum of the children's backdrop needs, for the children that are
// drawn as layers of their own.
double children_need(const RenderContext& context, const doc::Node& node, std::uint32_t depth);

// The extra width a node's own glass effects need of its layer beyond the
// pixels it must get right.
double own_glass_read(const RenderContext& context, const doc::Node& node);

// Clipped children and masks' groups (clipped_children.cpp).
// The part of a buffer of width × height that the children of a clipping
// container are drawn in: [x0, x1) × [y0, y1) in whole pixels; none when
// empty.
std::optional<PixelRect> clip_region(const RenderContext& context, std::uint32_t width, std::uint32_t height,
                                     const doc::Node& node, const geom::Transform& transform, std::uint32_t depth);

// Children of a clipping container: drawn into a copy of the pixels under
// its box, then written back through its shape. Only the part of the box
// that the needed pixels and what the children read behind themselves
// cover is copied.
void draw_clipped_children(const RenderContext& context, PixelBuffer& buffer, const doc::Node& node,
                           const geom::Transform& transform, std::uint32_t depth,
                           const std::optional<RenderPath>& shape);

// The whole pixels a device box touches, within the buffer; a side that is
// not a number takes the buffer's edge.
struct PixelBox {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};
std::optional<PixelBox> pixels_within(const geom::Bounds& box, const PixelBuffer& buffer);

// Where a visible mask's group is drawn in a buffer of width × height: the
// box of it that the mask's picture and its siblings' content cover. With
// `cut`, the needed pixels cut the box, and `after[k]` is how far the
// masked siblings after the run's k-th record read behind themselves. The
// outline is a vector mask's; `copy` is the mask as drawn, not a mask.
struct MaskArea {
  doc::Node copy;
  geom::Transform device;
  std::optional<RenderPath> outline;
  PixelBox box;
  bool cut = false;
  std::vector<double> after;
};
std::optional<MaskArea> mask_area(const RenderContext& context, std::uint32_t width, std::uint32_t height,
                                  const doc::Node& node, const doc::PaintRun& run, const doc::Node& mask_node,
                                  const geom::Transform& transform, std::uint32_t depth);

// The context the run's k-th record (from the mask on) of a mask's group is
// drawn with: the needed pixels in the group's box as far as the ones after
// it read, or none when the needed pixels do not cut the box.
RenderContext masked_context(RenderContext inner, const RenderContext& context, const MaskArea& area,
                             std::size_t k);

// A visible mask with the siblings it masks: the mask's picture (or
// outline) becomes coverage for the siblings drawn together. Outside what
// the mask draws its coverage is 0, so the mask and the content images need
// only cover that box of the buffer; the picture is the same as with
// buffer-sized images.
void draw_mask_group(const RenderContext& context, PixelBuffer& buffer, const doc::Node& node,
                     const doc::PaintRun& run, const doc::Node& mask_node, const geom::Transform& transform,
                     std::uint32_t depth);

// Runs fn on the settings of every visible effect of the kind, in list
// order.
template <class Kind, class Fn>
void each_visible(const doc::Node& node, Fn&& fn) {
  for (const doc::Effect& effect : node.cold().effects) {
    if (const auto* settings = std::get_if<Kind>(&effect.kind); settings && effect.visible) fn(*settings);
  }
}

template <class Kind>
bool has_visible(const doc::Node& node) {
  return std::any_of(node.cold().effects.begin(), node.cold().effects.end(),
                     [](const doc::Effect& e) { return e.visible && std::holds_alternative<Kind>(e.kind); });
}

// Which children are drawn, and what each must get right (child_plan.cpp).
// Whether the record's box is at least as large as the rectangle on the
// device: a box smaller than the rectangle cannot hold it.
bool holds_area(const RecordFields& f, const geom::Transform& parent_transform, const PixelRect& rect);

// Whether drawing the node leaves every pixel of `rect` the same whatever
// lay under it: a plain box (no effects, full opacity, a normal blend,
// square corners) with an opaque solid fill whose box holds the whole
// rectangle. What it draws above its fill (children, strokes) does not
// depend on what lies below it as long as nothing of it reads behind
// itself, which the caller checks.
bool covers(const RenderContext& context, const doc::Node& node, const geom::Transform& parent_transform,
            const PixelRect& rect);

// The pixels each child (in paint order) must get right: the needed ones,
// grown by what each later child whose drawn box meets them reads behind
// itself (a child whose box misses them is not drawn, and reads nothing).
// `at` maps a place in paint order to the child's index; `depth` is the
// children's.
template <class At>
std::vector<PixelRect> areas_for_children(const RenderContext& context, std::span<const doc::Node* const> kids,
                                          const geom::Transform& transform, std::uint32_t depth, const At& at) {
  std::vector<PixelRect> areas(kids.size());
  PixelRect area = *context.needed;
  const std::optional<double> zoom = context.approximate ? std::optional<double>(context.zoom) : std::nullopt;
  for (std::size_t k = kids.size(); k-- > 0;) {
    areas[k] = area;
    const doc::Node* kid = kids[at(k)];
    const double need = kid ? backdrop_need(context, *kid, depth) : 0;
    if (!(need > 0)) continue;
    const geom::Bounds box = geom::transformed_rect_bounds(
        affine_mul(transform, kid->transform), local_drawn_bounds(*context.document, *kid, 0, zoom, context.text));
    // An empty box is never culled.
    if (box.width() == 0 || box.height() == 0 || meets(box, area)) area = grown(area, need);
  }
  return areas;
}

// The first child (in paint order) worth drawing: the last one that covers
// what must come out right over it and reads nothing behind itself, or the
// first. `at` maps a place in paint order to the child's index; `areas`
// are what each must get right (none: the needed pixels).
template <class At>
std::size_t first_shown(const RenderContext& context, std::span<const doc::Node* const> kids,
                        std::span<const PixelRect> areas, const geom::Transform& transform, std::uint32_t depth,
                        const At& at, const KnownChildren* known = nullptr) {
  if (!context.needed) return 0;
  for (std::size_t k = kids.size(); k-- > 0;) {
    const std::size_t i = at(k);
    const PixelRect& area = areas.empty() ? *context.needed : areas[k];
    // What rules covering out by the known facts alone is passed over with
    // the record unread.
    if (known) {
      const ChildFacts* facts = known->facts_at(i);
      if (facts && (!facts->may_cover || !holds_area(facts->fields, transform, area))) continue;
    }
    const doc::Node* kid = kids[i];
    if (kid && covers(context, *kid, transform, area) && backdrop_need(context, *kid, depth) == 0) return k;
  }
  return 0;
}

// The children of `node` as the request's index knows them; none without
// an index of the request's document.
const KnownChildren* known_children(const RenderContext& context, const doc::Node& node);

// How draw_children draws the children of a node without masks among
// them: the records, where each lies in paint order, what each must get
// right, and the first worth drawing. `depth` is the node's.
struct ChildPlan {
  const KnownChildren* known = nullptr;
  std::vector<const doc::Node*> looked_up;
  bool any_mask = false;
  bool reversed = false;
  std::vector<PixelRect> areas;
  std::size_t first = 0;

  std::span<const doc::Node* const> kids() const {
    return known ? std::span<const doc::Node* const>(known->kids) : std::span<const doc::Node* const>(looked_up);
  }
  std::size_t at(std::size_t k) const { return reversed ? kids().size() - 1 - k : k; }
  // The context the k-th (in paint order) is drawn with.
  RenderContext context_at(const RenderContext& context, std::size_t k) const {
    return !areas.empty() && areas[k] != *context.needed ? needing(context, areas[k]) : context;
  }
};

ChildPlan plan_children(const RenderContext& context, const doc::Node& node, const geom::Transform& transform,
                        std::uint32_t depth);

// The pixels each run of children with masks among them (in paint order)
// must get right: the needed ones, grown by what the runs after it read
// behind themselves; none without needed pixels or needs kept. `depth` is
// the node's.
std::vector<PixelRect> areas_for_runs(const RenderContext& context, std::span<const doc::Node* const> kids,
                                      std::span<const doc::PaintRun> runs, std::uint32_t depth);

// Whether a mask is among the node's children.
bool masks_among(const RenderContext& context, const doc::Node& node);

// How draw_node_content draws the node's children: not at all, with
// draw_children into the buffer it draws the node into, or into a part of
// that buffer cut out first (draw_clipped_children).
enum class ChildrenWay { None, Straight, Clipped };
ChildrenWay children_way(const doc::Node& node);

// Routing, layers and content (draw.cpp).
inline constexpr double kNan = std::numeric_limits<double>::quiet_NaN();

// How a record is drawn once it has passed culling: not at all, straight
// into the buffer (outlined, approximated, or its content alone), or
// through an offscreen layer of its own.
struct Route {
  enum class Kind { Skip, Outline, Approximate, Content, Layer };
  Kind kind = Kind::Skip;
  geom::Transform device;
  // The device box everything drawn lies in; not a number when unknown.
  geom::Bounds box{kNan, kNan, kNan, kNan};
  // Layer: where the layer lies in the buffer, its size, and the needed
  // pixels its content must get right (buffer pixels).
  std::int32_t ix = 0;
  std::int32_t iy = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::optional<PixelRect> carried;
  // Layer: with glass cut to the needed pixels, the rectangle (layer
  // pixels) its distance field is worked out over.
  std::optional<PixelRect> field;
  // Approximate: what is known of a layer without children (its facts
  // hold a leaf) and its average colours.
  const ChildFacts* leaf = nullptr;
  const KnownChildren* known = nullptr;
};

// `facts`, when given, are what is known of the record from its index:
// the same values as asking the record; so is `zoomed_out`, its local
// drawn box at this zoom of the approximate canvas.
Route route_record(const RenderContext& context, const PixelBuffer& buffer, doc::NodeId id, const doc::Node* node,
                   const geom::Transform& parent_transform, std::uint32_t depth,
                   const ChildFacts* facts = nullptr, const KnownChildren* known = nullptr,
                   const geom::Bounds* zoomed_out = nullptr);

// A record's own layer, drawn: the layer and the drop shadows made from
// it, each composed into the buffer at (ix, iy) in turn.
// The first drop shadows of a layer are made with the layer, ahead of
// composing; the rest are made one at a time while it is composed, so that a
// layer with thousands of shadows holds a few shadow images, not one each.
inline constexpr std::size_t kShadowsMadeAhead = 4;

struct DrawnLayer {
  std::int32_t ix = 0;
  std::int32_t iy = 0;
  std::optional<PixelBuffer> layer;
  std::vector<std::pair<PixelBuffer, doc::BlendMode>> shadows;
  // The shadows still to make, from this index of the node's effects on,
  // and what they are made from (its layer is `layer` above).
  const doc::Node* node = nullptr;
  std::size_t shadows_later_from = 0;
  std::optional<ShadowSource> shadow_source;
  float opacity = 1;
  doc::BlendMode blend = doc::BlendMode::Normal;
};

// Whether a layer of the route may be made: it is refused as the field it
// is cut from would be.
bool layer_allowed(const Route& route);

// A record's stroke outline worked out ahead, as the rasteriser takes it,
// with its coverage: draw_own_strokes fills the record's strokes through
// it instead of working the outline out again while it is set on its
// thread for that record under that transform.
struct PreparedStroke {
  const doc::Node* node = nullptr;
  geom::Transform transform;
  const PreparedCoverage* coverage = nullptr;
};
extern constinit thread_local const PreparedStroke* prepared_stroke;

// A record's stroke outline as the rasteriser takes it, and its fill rule.
struct StrokeRaster {
  RasterPath path;
  FillRule rule = FillRule::NonZero;
};
std::optional<StrokeRaster> stroke_raster(const RenderContext& context, const doc::Node& node,
                                          const std::optional<RenderPath>& shape);

std::ptrdiff_t prepare_layer_coverage(const RenderContext& context, const doc::Node& node, const Route& route,
                                      const geom::Transform& layer_transform,
                                      std::vector<PreparedCoverage>& coverage);

// What the backdrop effects of a layer that reads behind itself work out
// from its shape alone, worked out on the pool as soon as the layer is
// met, while it waits for what lies behind it; or by the layer's drawing
// itself if no thread has begun it by then; and the coverage its layer's
// own fills and strokes are drawn through.
struct ShapesOfReader {
  enum : int { kWaiting = 0, kWorking = 1, kDone = 2 };
  std::atomic<int> state{kWaiting};
  std::optional<BackdropShapes> shapes;
  // The coverage of the layer's own fills and strokes (prepare_layer_coverage),
  // and where in it the strokes' is (-1: none).
  std::vector<PreparedCoverage> coverage;
  std::ptrdiff_t stroke_at = -1;
  std::exception_ptr error;

  // While it waits for its pieces on the pool its thread takes up nothing
  // else, which might be the very layer that then waits for it.
  // A failure is kept for the layer's drawing and the state still ends
  // done: a layer waiting for shapes that never come would wait for ever.
  void work_out(const RenderContext& context, const doc::Node& node, const Route& route) {
    try {
      tbb::this_task_arena::isolate([&] {
        const auto shape = effect_shape_path(*context.document, node, context.text);
        if (!shape) return;
        const geom::Transform layer_transform =
            translated(-static_cast<double>(route.ix), -static_cast<double>(route.iy), route.device);
        shapes = backdrop_shapes(node, *shape, route.width, route.height, layer_transform, context.zoom, route.field);
        stroke_at = prepare_layer_coverage(context, node, route, layer_transform, coverage);
      });
    } catch (...) {
      error = std::current_exception();
    }
    state.store(kDone, std::memory_order_release);
    state.notify_all();
  }
  bool claim() {
    int expected = kWaiting;
    return state.compare_exchange_strong(expected, kWorking, std::memory_order_acq_rel);
  }
  void wait_done() const {
    for (int s = state.load(std::memory_order_acquire); s != kDone; s = state.load(std::memory_order_acquire))
      state.wait(s, std::memory_order_acquire);
  }
  // The shapes, once worked out here or elsewhere.
  BackdropShapes* get(const RenderContext& context, const doc::Node& node, const Route& route) {
    if (claim()) work_out(context, node, route);
    wait_done();
    if (error) std::rethrow_exception(error);
    return shapes ? &*shapes : nullptr;
  }
};

// The layer of a record routed to one: `buffer` is only read, and only by
// the record's own backdrop effects and those of what it holds. `ahead`,
// when given, holds what its backdrop effects work out from its shape.
DrawnLayer draw_own_layer(const RenderContext& context, const PixelBuffer& buffer, const doc::Node& node,
                          const Route& route, std::uint32_t depth, ShapesOfReader* ahead = nullptr);

// Composes the layer and its shadows, then keeps their stores for later
// layers.
void compose_layer(PixelBuffer& buffer, DrawnLayer&& drawn);

// The parts of draw_node_content for a container drawn straight that does
// not clip its children: its fills, below them, and its strokes, above.
inline bool strokes_drawn(const doc::Node& node) { return has_visible_stroke_paint(node) && node.stroke->weight > 0; }
void draw_own_fills(const RenderContext& context, PixelBuffer& buffer, const doc::Node& node,
                    const geom::Transform& transform);
void draw_own_strokes(const RenderContext& context, PixelBuffer& buffer, const doc::Node& node,
                      const geom::Transform& transform, const std::optional<RenderPath>& shape);

// What draw_straight draws of a record's content: all of it, or only its
// fills or its strokes, its children being drawn apart between the two.
enum class ContentPart { All, Fills, Strokes };

// A record routed to be drawn straight into the buffer.
void draw_straight(const RenderContext& context, PixelBuffer& buffer, const doc::Node& node, const Route& route,
                   std::uint32_t depth, ContentPart part = ContentPart::All);

// draw_node for a record already looked up (none for a missing layer).
void draw_record(const RenderContext& context, PixelBuffer& buffer, doc::NodeId id, const doc::Node* node,
                 const geom::Transform& parent_transform, std::uint32_t depth);

// Pattern fills and their tiles (pattern_fills.cpp).
// Pattern tiles being drawn on this thread: a pattern inside a pattern
// inside a pattern is not drawn. A layer drawn for a drawer on another
// thread counts the tiles its drawer was in.
extern constinit thread_local int pattern_nesting;
struct NestingGuard {
  NestingGuard() { ++pattern_nesting; }
  ~NestingGuard() { --pattern_nesting; }
  NestingGuard(const NestingGuard&) = delete;
  NestingGuard& operator=(const NestingGuard&) = delete;
};

// The shader of a pattern fill worked out ahead for a record drawn
// straight into a buffer: the paint, the transform, the fill path's bounds
// and the buffer's size it was worked out for, which fill_with_paints
// takes instead of working it out again while these are set on its thread.
struct PreparedFill {
  const doc::Paint* paint = nullptr;
  geom::Transform transform;
  geom::Bounds bounds;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::optional<Shader> shader;
};
extern constinit thread_local const std::vector<PreparedFill>* prepared_fills;

std::optional<Shader> paint_shader_for_fill(const doc::Paint& paint, double width, double height, double k,
                                            const doc::Document& document, double time,
                                            const TextServices* text, const RasterPath& path,
                                            const geom::Transform& transform, const PixelBuffer& buffer,
                                            TilesAhead* tiles);

// What is worked out ahead of a record's fills and strokes (prepared_paints.cpp).
inline bool visible_pattern(const doc::Paint& paint) {
  return std::holds_alternative<doc::PatternPaint>(paint.kind) && paint.visible && paint.opacity > 0;
}

// Whether draw_straight fills the record's own shape.
bool fills_shape(const RenderContext& context, const doc::Node& node, const Route& route);

// Whether draw_straight fills the record's own shape through paints of
// the buffer's, whose coverage (and paints' rows, see prepare_paints) are
// worth working out ahead: a plus-darker paint is filled into a buffer of
// its own, and a small shape's coverage costs less than handing it to the
// pool. With the paints' rows worked out ahead, the generated page's view
// took about 3 % less time from 16384 pixels on than from 65536 on.
bool fills_own_shape(const RenderContext& context, const doc::Node& node, const Route& route);

// Whether draw_straight strokes the record through paints of the
// buffer's, whose outline and coverage are worth working out ahead: a
// large outline costs more to work out and to scan convert than its
// paints cost to blend, once per paint.
bool strokes_own_shape(const RenderContext& context, const doc::Node& node, const Route& route);

// The coverage of a record's stroke outline under the route's transform
// in `buffer`, worked out ahead into `coverage`; where in it, or -1 when
// there is no outline to fill.
std::ptrdiff_t prepare_stroke_coverage(const RenderContext& context, const doc::Node& node, const Route& route,
                                       const PixelBuffer& buffer, std::vector<PreparedCoverage>& coverage);

// Whether draw_straight fills the record's own shape with a pattern, whose
// tile is worth drawing ahead.
bool fills_with_pattern(const RenderContext& context, const doc::Node& node, const Route& route);

// What draw_node_content fills the record's shape through, in `buffer`
// under the route's transform: the shaders of its pattern fills, and into
// `coverage`, when given, the shape's coverage.
std::vector<PreparedFill> prepare_pattern_fills(const RenderContext& context, const doc::Node& node, const Route& route,
                                                const PixelBuffer& buffer,
                                                std::vector<PreparedCoverage>* coverage = nullptr);

// The rows of `paints` (a record's fills or its strokes) worked out ahead
// over `coverage`, the coverage prepared for them, each as fill_with_paints
// would fill it there: a pattern through the shader worked out ahead for it
// in `fills`, if any.
void prepare_paints(const RenderContext& context, const doc::Node& node, std::span<const doc::Paint> paints,
                    const std::vector<PreparedFill>& fills, PreparedCoverage& coverage);

// Layers a walk of the view meets (ahead of the picture).
// Where a layer met by walk_reaching is drawn: its device transform, and
// the device area (view pixels) that every buffer it is drawn into lies
// in: its layers are cut to the buffers they are drawn in, grown by how far
// their effects carry, and to what the frames they lie in clip.
struct Reached {
  geom::Transform device;
  geom::Bounds area;
};

inline geom::Bounds meet_of(const geom::Bounds& a, const geom::Bounds& b) {
  return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}

// Walks the layers under `root` that may reach the view's pixels, in paint
// order, calling `visit(node, reached)` on each until `more()` turns
// false. A boolean operation is visited but not its children: they are
// its geometry, combined with it.
template <class Visit, class More>
void walk_reaching(const doc::Document& document, doc::NodeId root, const geom::Transform& view_transform,
                   const PixelRect& view, const Visit& visit, const More& more) {
  const doc::Node* top = document.node(root);
  if (!top) return;
  // `reach` is how far, in device pixels, the effects of a layer and of
  // those it lies in may carry what it draws; `area` is where the buffer
  // the layer is drawn into lies, before its own effects.
  struct Step {
    const doc::Node* node;
    std::uint32_t depth;
    geom::Transform parent;
    double reach;
    geom::Bounds area;
  };
  const double zoom = std::sqrt(std::abs(view_transform.a * view_transform.d - view_transform.b * view_transform.c));
  std::vector<Step> stack;
  stack.push_back({top, 0, top->parent ? affine_mul(view_transform, doc::world_transform(document, *top->parent))
                                       : view_transform,
                   0,
                   {static_cast<double>(view.x0), static_cast<double>(view.y0), static_cast<double>(view.x1),
                    static_cast<double>(view.y1)}});
  while (!stack.empty() && more()) {
    const Step step = stack.back();
    stack.pop_back();
    const doc::Node& node = *step.node;
    if (step.depth > kMaxDrawDepth || !node.visible) continue;
    const geom::Transform device = affine_mul(step.parent, node.transform);
    const double k = std::sqrt(std::abs(device.a * device.d - device.b * device.c));
    const double effects = node_effect_reach(node) * k;
    const double reach = step.reach + (effects < kUncut ? effects : kUncut);
    // As route_record cuts the node's layer to the buffer it is drawn in.
    const double own = std::min(node_effect_reach(node) * zoom, kMaxEffectReach);
    const double spread = std::isnan(own) ? kMaxEffectReach : own;
    const geom::Bounds area{step.area.x0 - spread, step.area.y0 - spread, step.area.x1 + spread,
                            step.area.y1 + spread};
    if (!node.is(doc::NodeType::Page)) {
      const double g = doc::paint_outset(node);
      const geom::Bounds box = geom::transformed_rect_bounds(device, {-g, -g, node.width + g, node.height + g});
      if (meets(box, grown(view, reach))) visit(node, Reached{device, area});
    }
    if (node.is(doc::NodeType::BooleanOp)) continue;
    const auto* section = node.as<doc::NodeKind::Section>();
    if (section && section->contents_hidden) continue;
    const std::vector<const doc::Node*> kids = child_records(document, node);
    // What a frame clips its children to lies in its box; a pixel more for
    // the rounding of its clip region.
    geom::Bounds inner = area;
    if (clips_children(node)) {
      const geom::Bounds box = geom::transformed_rect_bounds(device, {0, 0, node.width, node.height});
      if (std::isfinite(box.x0) && std::isfinite(box.y0) && std::isfinite(box.x1) && std::isfinite(box.y1))
        inner = meet_of(inner, {box.x0 - 1, box.y0 - 1, box.x1 + 1, box.y1 + 1});
    }
    // The first child drawn is visited first.
    const bool reversed = reversed_z(node);
    for (std::size_t i = 0; i < kids.size(); ++i) {
      const doc::Node* child = kids[reversed ? i : kids.size() - 1 - i];
      if (child) stack.push_back({child, step.depth + 1, device, reach, inner});
    }
  }
}

}  // namespace sketvane::render
