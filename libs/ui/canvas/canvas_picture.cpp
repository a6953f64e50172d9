/*
 * Turns a tab's view into a render request, and a finished render into a texture and a place on
 * screen. Planning builds the request and its comparison key together, and the key then gates what
 * reaches the worker. A result comes back separately, and its own viewport is recorded in the
 * picture state, so placement needs no memory of the request. The caller owns the state linking
 * the steps: the last key between sends, and the picture between reception and placement.
 */
#include "ui/canvas/canvas_picture.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace sketvane::ui {

namespace {

// Bounds the parent walk, so a cycle in the parent links ends with no focus instead of looping
// forever.
constexpr std::size_t kMaxFocusWalk = 10000;

// A picture side as the key holds it: clamped to 0 … 2^32 − 1.
std::uint64_t clamp_size(double v) {
  // Written as a negation so that NaN also gives 0; converting NaN or a negative out-of-range
  // value to an unsigned integer would be undefined.
  if (!(v > 0)) return 0;
  return static_cast<std::uint64_t>(std::min(v, kMaxPictureSize));
}

// Limits only what is requested: 0 becomes 1 and 20000 becomes 16384, while the key keeps the
// value passed in.
std::uint32_t limit_side(std::uint64_t v) {
  return static_cast<std::uint32_t>(std::clamp<std::uint64_t>(v, 1, kMaxPictureSide));
}

// The focus layer, when the walk up from it ends on the current page.
std::optional<doc::NodeId> focus_on_page(const engine::OpenDoc& tab, const doc::Document& d) {
  if (!tab.edit.dev_focus || !tab.page) return std::nullopt;
  doc::NodeId at = *tab.edit.dev_focus;
  for (std::size_t step = 0; step <= kMaxFocusWalk; ++step) {
    const doc::Node* node = d.node(at);
    if (!node) return std::nullopt;
    // The result is the layer the walk started from, not the page reached. A focus that is itself
    // the current page passes too.
    if (node->is(doc::NodeType::Page)) return at == *tab.page ? tab.edit.dev_focus : std::nullopt;
    if (!node->parent) return std::nullopt;
    at = *node->parent;
  }
  return std::nullopt;
}

}  // namespace

std::int64_t fixed_point(double value, double factor) {
  const double v = value * factor;
  if (std::isnan(v)) return 0;
  // 2^63 is exact as a double but the largest int64 is not, so the upper test uses >= to keep the
  // cast below in range.
  constexpr double kLimit = 9223372036854775808.0;  // 2^63
  if (v >= kLimit) return std::numeric_limits<std::int64_t>::max();
  if (v <= -kLimit) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(v);
}

std::uint8_t effective_pixel_scale(const engine::ViewState& view) {
  if (view.pixel_scale == 0) return 1;
  return std::min<std::uint8_t>(view.pixel_scale, 2);
}

std::optional<PlannedRequest> plan_render_request(const PictureInputs& in) {
  if (!in.tab || !in.tab->page) return std::nullopt;
  const engine::OpenDoc& tab = *in.tab;
  const engine::ViewState& view = tab.view;
  const double s = effective_pixel_scale(view);
  const double z = view.zoom;
  const double zs = std::max(z, 1e-9);
  PagePoint origin = view_origin(view);
  double scale = 0;
  std::uint64_t width = 0, height = 0;
  // Here the picture size depends on zoom and not on pixels_per_point: 800 points at zoom 8 and
  // pixel scale 2 give 800 / 4 + 2 = 202 pixels.
  if (view.pixel_preview && z > s) {
    // Drawn at the document's own pixel grid and enlarged on screen; two
    // more pixels cover the part of a pixel cut off at each edge.
    origin = {std::floor(origin.x * s) / s, std::floor(origin.y * s) / s};
    // Rounds down to the grid, also for negative origins: at scale 2, 350.3 becomes floor(700.6) /
    // 2 = 350.
    scale = s;
    width = clamp_size(std::ceil(in.canvas_width / (zs / s)) + 2);
    height = clamp_size(std::ceil(in.canvas_height / (zs / s)) + 2);
  } else {
    // Zoom changes the scale but not the size: 800 points at 2 pixels per point stay 1600 pixels
    // wide, while zoom 1.5 gives scale 3.
    scale = in.pixels_per_point * z;
    width = std::max<std::uint64_t>(clamp_size(std::ceil(in.pixels_per_point * in.canvas_width)), 1);
    height = std::max<std::uint64_t>(clamp_size(std::ceil(in.pixels_per_point * in.canvas_height)), 1);
  }

  PlannedRequest p;
  RenderRequest& r = p.request;
  r.document = in.text_preview ? in.text_preview : tab.document.shared();
  r.page = *tab.page;
  r.viewport = {origin.x, origin.y, scale, limit_side(width), limit_side(height)};
  r.outlines = view.outlines;
  r.outline_hidden = view.outline_hidden;
  r.outline_bounds = view.outline_bounds;
  // Otherwise the list stays empty, so changing the selection alone does not change the key.
  if (view.outlines_selection) r.outline_ids = tab.selection;
  r.gamut_profile = view.proof_srgb ? static_cast<std::uint8_t>(r.document->color_profile) : 0;
  // Looked up in the document being drawn, which may be the text preview, so r.document must be
  // set first.
  r.focus = focus_on_page(tab, *r.document);

  // Fields are copied from the finished request so the two agree, except for the sizes, which are
  // taken before limit_side: widths 20000 and 20001 ask for the same picture but compare as
  // different.
  p.key = RequestKey{.document = r.document,
                     .page = r.page,
                     .origin_x = fixed_point(origin.x, 1000),
                     .origin_y = fixed_point(origin.y, 1000),
                     .scale = fixed_point(scale, 10000),
                     .width = width,
                     .height = height,
                     .font_generation = in.font_generation,
                     .outlines = r.outlines,
                     .outline_hidden = r.outline_hidden,
                     .outline_bounds = r.outline_bounds,
                     .canvas_flag = r.canvas_flag,
                     .proof = r.gamut_profile,
                     .outline_ids = r.outline_ids,
                     .extra_ids = r.extra_ids,
                     .focus = r.focus};
  return p;
}

bool send_when_changed(std::optional<RequestKey>& last_request, PlannedRequest planned,
                       RenderWorkerHandle& worker) {
  if (last_request && *last_request == planned.key) return false;
  // Moving the key leaves planned.request intact for the send. The key is kept whatever becomes of
  // the render, so an identical plan is not sent again.
  last_request = std::move(planned.key);
  send_render_request(worker, std::move(planned.request));
  return true;
}

bool picture_filter_nearest(const engine::OpenDoc* tab, double picture_scale) {
  if (!tab || !tab->view.pixel_preview) return false;
  const double s = effective_pixel_scale(tab->view);
  // Exact comparison works because the pixel preview branch assigns this same whole number, 1 or
  // 2, as the scale.
  return picture_scale == s && tab->view.zoom > s;
}

void receive_picture(PictureState& picture, RenderResult result, const engine::OpenDoc* tab,
                     CanvasTextures& textures) {
  // Filtering is chosen from the view at arrival, which may have changed since the request was
  // planned.
  const bool nearest = picture_filter_nearest(tab, result.viewport.zoom);
  if (!picture.texture) {
    picture.texture = textures.create(result.image, nearest);
  } else {
    textures.update(*picture.texture, result.image, nearest);
  }
  picture.received = true;
  picture.origin_x = result.viewport.x;
  picture.origin_y = result.viewport.y;
  picture.scale = result.viewport.zoom;
  picture.width = result.image.width;
  picture.height = result.image.height;
  picture.nearest = nearest;
  picture.work = result.work;
  picture.render_ms = result.render_ms;
}

std::optional<ScreenRect> picture_screen_rect(const PictureState& picture, const engine::ViewState* view,
                                              ScreenPoint canvas) {
  // The negated test also rejects a NaN scale, before it is used as a divisor below.
  if (!picture.texture || !picture.received || !(picture.scale > 0)) return std::nullopt;
  const double zoom = view ? view->zoom : 1.0;
  const ScreenPoint top_left = view ? page_to_screen(*view, canvas, {picture.origin_x, picture.origin_y})
                                    : ScreenPoint{canvas.x + picture.origin_x, canvas.y + picture.origin_y};
  // Dividing by scale gives page units: 1600 pixels drawn at scale 2 cover 800 units, so 1600
  // screen points at zoom 2.
  return ScreenRect{top_left.x, top_left.y, top_left.x + picture.width / picture.scale * zoom,
                    top_left.y + picture.height / picture.scale * zoom};
}

}  // namespace sketvane::ui
