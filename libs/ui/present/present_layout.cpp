/*
 * Works out where things on the player's stage go for one UI frame and maps points between stage
 * and document. present_layout settles the device and the responsive size first, since the latter
 * can rebuild the document, then derives the zoom, the device's surround, the pan, and at last the
 * placements of the frame and its overlays. It also writes the zoom, the pan range and the clamped
 * pan back to the PresentState, so it has to run before input that depends on them. The placement
 * it returns is what stage_to_document, document_to_stage and the lookups built on them take.
 */
#include "ui/present/present_layout.hpp"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "doc/tree/geometry.hpp"
#include "doc/tree/tree.hpp"
#include "engine/canvas/hit_testing.hpp"

namespace sketvane::ui {

namespace {

// A text shorter than the prefix is no error: substr stops at its end and the comparison fails.
bool starts_with(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// Zero counts as a direction by its sign bit, so 0 gives 1 and -0 gives -1; NaN is handed on.
float sign_of(float v) {
  if (std::isnan(v)) return v;
  return std::signbit(v) ? -1.0f : 1.0f;
}

// The factor of one fitting: the smaller axis for fit, the width for
// fitWidth, the larger axis for fill, 1 for actual. Single precision, as
// the stage's points are.
float fit_factor(std::uint8_t mode, float avail_w, float avail_h, float w, float h) {
  // The floor of 1 keeps an empty frame from dividing by zero. For 600 by 400 points and a 1200 by
  // 400 frame the ratios are 0.5 and 1: fit takes 0.5, fill takes 1.
  const float sx = avail_w / std::max(w, 1.0f);
  const float sy = avail_h / std::max(h, 1.0f);
  switch (mode) {
    case 0:
      // A NaN height ratio leaves the decision to the width. A NaN width ratio passes through, and
      // zoom_factor turns it into 0.01.
      return std::isnan(sy) ? sx : std::min(sx, sy);
    case 1:
      return sx;
    case 2:
      return std::isnan(sy) ? sx : std::max(sx, sy);
    default:
      return 1.0f;
  }
}

}  // namespace

BezelInsets device_bezel(const doc::DevicePreset* device, BezelInsets fallback, float width, float height,
                         bool landscape) {
  if (!device) return fallback;
  // The screen's upright width in both orientations, so turning the device does not change how
  // thick its surround is.
  const float x = landscape ? height : width;
  const std::string_view name = device->name;
  if (name == "Desktop") {
    const float d = std::max(0.02f * x, 6.0f);
    return {d, d, 0.08f * x + d + 6.0f};
  }
  if (name == "MacBook Air") {
    const float d = std::max(0.025f * x, 6.0f);
    return {0.08f * x + d, d, std::max(0.022f * x, 6.0f) + d};
  }
  const float d = starts_with(name, "iPad") ? std::max(0.05f * x, 8.0f) : std::max(0.06f * x, 6.0f);
  // The side buttons take room on the long edges.
  return landscape ? BezelInsets{d, d + 3.0f, d + 3.0f} : BezelInsets{d + 3.0f, d, d};
}

// Codes 0 to 3 are fixed unit vectors; others follow the larger part of the movement. A tie goes
// to the horizontal, so (-3, 3) gives (-1, 0), and no movement at all gives (1, 0).
std::pair<float, float> direction_vector(std::uint8_t direction, float dx, float dy) {
  switch (direction) {
    case 0:
      return {-1.0f, 0.0f};
    case 1:
      return {1.0f, 0.0f};
    case 2:
      return {0.0f, -1.0f};
    case 3:
      return {0.0f, 1.0f};
    default:
      if (std::abs(dx) >= std::abs(dy)) return {sign_of(dx), 0.0f};
      return {0.0f, sign_of(dy)};
  }
}

// Starts from the centred place and lets the position replace one or both axes. The result is not
// kept inside the area, so an overlay larger than it overhangs. Nothing is returned when the
// overlay's frame has no bounds.
std::optional<PlacedOverlay> place_overlay(const doc::Document& document, double zoom, const Rect& area,
                                           const OverlayEntry& overlay) {
  const std::optional<geom::Bounds> b = doc::world_bounds(document, overlay.frame);
  if (!b) return std::nullopt;
  const auto w = static_cast<float>(b->width() * zoom), h = static_cast<float>(b->height() * zoom);
  const float cx = (area.min_x + area.max_x) / 2 - w / 2, cy = (area.min_y + area.max_y) / 2 - h / 2;
  float x = cx, y = cy;
  switch (overlay.position) {
    case 1:
      x = area.min_x, y = area.min_y;
      break;
    case 2:
      y = area.min_y;
      break;
    case 3:
      x = area.max_x - w, y = area.min_y;
      break;
    case 4:
      x = area.min_x, y = area.max_y - h;
      break;
    case 5:
      y = area.max_y - h;
      break;
    case 6:
      x = area.max_x - w, y = area.max_y - h;
      break;
    case 7:
      // Without a hotspot the overlay keeps the centred place. The hotspot's rectangle is already
      // in stage points, while the offset is in document units and needs the zoom.
      if (overlay.hotspot.present) {
        const Rect& r = overlay.hotspot.rect;
        if (overlay.offset) {
          x = r.min_x + static_cast<float>(overlay.offset->x * zoom);
          y = r.min_y + static_cast<float>(overlay.offset->y * zoom);
        } else {
          // Just under the hotspot's left edge.
          x = r.min_x, y = r.max_y;
        }
      }
      break;
    default:
      break;
  }
  PlacedOverlay out;
  // The frame's own document corner is the origin, so that this corner lands exactly on x, y.
  out.origin_x = b->x0;
  out.origin_y = b->y0;
  out.offset_x = x;
  out.offset_y = y;
  out.zoom = zoom;
  out.frame = overlay.frame;
  out.rect = {x, y, x + w, y + h};
  return out;
}

// The zoom, lowered until the longer side stays within max_side less 2 and the area within
// 16777216. For 8000 by 8000 at zoom 1 and max_side 8192 the limits are 1, about 1.02 and 4096 /
// 8000 = 0.512, so 0.512 wins. NaN limits are passed over.
double picture_scale(double width, double height, double zoom, double max_side) {
  const double w = std::max(width, 1.0), h = std::max(height, 1.0);
  double scale = std::numeric_limits<double>::infinity();
  for (double candidate : {zoom, (max_side - 2.0) / std::max(w, h), std::sqrt(16777216.0 / (w * h))}) {
    if (!std::isnan(candidate)) scale = std::min(scale, candidate);
  }
  // A max_side of 2 or less, or a zoom of zero, would give no usable scale, so the result stays a
  // small positive number.
  return scale > 0 && std::isfinite(scale) ? scale : 0.001;
}

// The half added before the cast rounds to nearest: 0.5 gives 127.5 + 0.5 = 128. NaN gets through
// both limits and has to be caught before the cast, where it would be undefined.
std::uint8_t tint_alpha(float opacity) {
  const float a = std::min(std::max(opacity * 255.0f + 0.5f, 0.0f), 255.0f);
  return static_cast<std::uint8_t>(std::isnan(a) ? 0.0f : a);
}

// The first match in the order of the hotspots wins, then the first within its layer. The index
// returned counts in that layer's interaction list and holds only while the list is unchanged.
std::optional<PressHotspot> press_hotspot(const std::vector<Hotspot>& hotspots, const doc::Document& document) {
  for (const Hotspot& h : hotspots) {
    const doc::Node* n = document.node(h.layer);
    if (!n) continue;
    const auto& list = n->rare().interactions;
    for (std::size_t i = 0; i < list.size(); ++i) {
      if (std::holds_alternative<doc::Trigger::OnPress>(list[i].trigger.value)) return PressHotspot{h.layer, i, h.rect};
    }
  }
  return std::nullopt;
}

// The inverse of document_to_stage, for a zoom other than zero. With origin 100, zoom 2 and offset
// 50, stage 70 is document 20 / 2 + 100 = 110, and 110 maps back to 70.
geom::Point stage_to_document(const StagePlacement& p, float x, float y) {
  const double z = p.zoom;
  return {(x - p.offset_x) / z + p.origin_x, (y - p.offset_y) / z + p.origin_y};
}

Rect document_to_stage(const StagePlacement& p, const geom::Bounds& b) {
  return {static_cast<float>((b.x0 - p.origin_x) * p.zoom + p.offset_x),
          static_cast<float>((b.y0 - p.origin_y) * p.zoom + p.offset_y),
          static_cast<float>((b.x1 - p.origin_x) * p.zoom + p.offset_x),
          static_cast<float>((b.y1 - p.origin_y) * p.zoom + p.offset_y)};
}

std::optional<WidgetHit> widget_hit(const doc::Document& document, const StagePlacement& placement, float x, float y,
                                    NodeId layer) {
  std::optional<engine::WidgetTarget> hit =
      engine::widget_target_under(document, stage_to_document(placement, x, y), layer);
  if (!hit) return std::nullopt;
  return WidgetHit{hit->widget, std::move(hit->target)};
}

namespace {

// The space kept free around the frame: none where the frame reaches the
// stage's edges (fitted to its width, filling it, or resized to it).
float stage_padding(float padding, std::uint8_t mode, const doc::DevicePreset* device, bool responsive) {
  // With a device a responsive frame takes the screen's size, not the stage's, so it keeps the
  // padding.
  if (mode == 1 || mode == 2 || (!device && responsive)) return 0.0f;
  return padding;
}

}  // namespace

// A 400 by 800 frame on a 500 by 900 stage with padding 32 fits by min(436 / 400, 836 / 800) =
// 1.045, held to 1 because fit never enlarges. Fill drops the padding and takes max(1.25, 1.125) =
// 1.25.
double zoom_factor(const Rect& stage, float padding, std::uint8_t mode, const doc::DevicePreset* device,
                   bool landscape, bool responsive, ScrollPair content, bool frame_drawn) {
  if (!device && responsive) return 1.0;
  const float p = stage_padding(padding, mode, device, responsive);
  const float aw = (stage.max_x - stage.min_x) - 2 * p, ah = (stage.max_y - stage.min_y) - 2 * p;
  const auto cw = static_cast<float>(content.x), ch = static_cast<float>(content.y);
  const float s = fit_factor(mode, aw, ah, cw, ch);
  double zoom = s;
  if (frame_drawn && device) {
    // The screen grows by the device around it: fit the outer size.
    const BezelInsets b = device_bezel(device, {}, cw * s, ch * s, landscape);
    const float ow = cw * s + 2 * b.side, oh = ch * s + b.top + b.bottom;
    // The second factor corrects the first. If s is 1 for a 400 wide screen in 400 points and the
    // surround makes it 454 wide, the width allows 400 / 454, about 0.88.
    zoom = static_cast<double>(s) * fit_factor(mode, aw, ah, ow, oh);
  }
  if (!std::isfinite(zoom)) return 0.01;
  return std::clamp(zoom, 0.01, mode == 0 ? 1.0 : 16.0);
}

std::optional<PlayerLayout> present_layout(PresentState& state, const Rect& stage, float padding, bool pane) {
  if (!state.shown_document) return std::nullopt;
  PlayerLayout out;
  out.settings = page_prototype_settings(*state.shown_document, state.current_frame);
  out.device = doc::device_preset(out.settings);
  out.landscape = out.device && settings_landscape(out.settings);
  // From here on width and height are those of the turned screen, which the responsive size and
  // the zoom below rely on.
  if (out.landscape) std::swap(out.device->width, out.device->height);

  // A responsive prototype takes the stage's size (or the device screen's).
  if (out.settings.responsive) {
    const ScrollPair wanted = out.device ? ScrollPair{out.device->width, out.device->height}
                                         : ScrollPair{std::round(stage.max_x - stage.min_x),
                                                      std::round(stage.max_y - stage.min_y)};
    // Rebuilding only on a changed size keeps a steady stage from rebuilding every frame. The
    // rebuild is given nothing but the state, so the new size has to be stored first.
    if (!state.responsive_size || !(*state.responsive_size == wanted)) {
      state.responsive_size = wanted;
      rebuild_shown_document(state);
    }
  } else if (state.responsive_size) {
    state.responsive_size.reset();
    rebuild_shown_document(state);
  }

  // Read after any rebuild, so that the bounds and placements below belong to the resized
  // document.
  out.document = render_document(state);
  if (!out.document) return std::nullopt;
  const std::optional<geom::Bounds> bounds = doc::world_bounds(*out.document, state.current_frame);
  if (!bounds) return std::nullopt;

  // The check for colours also guarantees that colors.front() below has an element.
  const bool frame_drawn = out.device && !out.device->colors.empty() && (pane || state.device_frame);
  const std::uint8_t mode = pane ? 0 : state.zoom_mode;
  const ScrollPair shown = out.device ? ScrollPair{out.device->width, out.device->height}
                                      : ScrollPair{bounds->width(), bounds->height()};
  const double zoom = zoom_factor(stage, padding, mode, out.device ? &*out.device : nullptr, out.landscape,
                                  out.settings.responsive, shown, frame_drawn);
  state.zoom = zoom;
  const auto sw = static_cast<float>(shown.x * zoom), sh = static_cast<float>(shown.y * zoom);
  out.bezel = frame_drawn ? device_bezel(&*out.device, {}, sw, sh, out.landscape) : BezelInsets{};

  // How far a stage larger than its area pans: the padding the zoom kept
  // free, so a frame that reaches the stage's edges pans only where it
  // overhangs them, and starts at the stage's top.
  const float p = stage_padding(padding, mode, out.device ? &*out.device : nullptr, out.settings.responsive);
  const Rect padded{stage.min_x + p, stage.min_y + p, stage.max_x - p, stage.max_y - p};
  const float total_w = 2 * out.bezel.side + sw, total_h = out.bezel.top + sh + out.bezel.bottom;
  const float over_w = total_w - (padded.max_x - padded.min_x), over_h = total_h - (padded.max_y - padded.min_y);
  // Half a point of overhang is ignored, so rounding alone does not make the stage pan. A 400 wide
  // frame with 236 points free gets a range of 164.
  state.pan_range = {over_w > 0.5f ? over_w : 0.0, over_h > 0.5f ? over_h : 0.0};
  // While a drag or fling moves the pan it may stand outside its range; clamping it here would
  // cancel the rubber band.
  const bool pan_moving = (state.drag_scroll && state.drag_scroll->target.pan) || (state.fling && state.fling->target.pan);
  if (state.pan && !pan_moving) state.pan = clamp_offset(*state.pan, state.pan_range);

  float outer_x = 0, outer_y = 0;
  // With no pan yet a wide frame starts in the middle: range 164 and left edge 32 give 32 - 82 =
  // -50, which centres 400 points on a 300 wide stage. Vertically it starts at the top.
  if (state.pan_range.x > 0) {
    outer_x = padded.min_x - static_cast<float>(state.pan ? state.pan->x : state.pan_range.x / 2);
  } else {
    outer_x = (stage.min_x + stage.max_x) / 2 - total_w / 2;
  }
  if (state.pan_range.y > 0) {
    outer_y = padded.min_y - static_cast<float>(state.pan ? state.pan->y : 0.0);
  } else {
    outer_y = (stage.min_y + stage.max_y) / 2 - total_h / 2;
  }
  const float fx = outer_x + out.bezel.side, fy = outer_y + out.bezel.top;
  out.frame_rect = {fx, fy, fx + sw, fy + sh};
  // The frame is centred on its screen; a larger one overhangs both sides.
  out.placement.origin_x = bounds->x0;
  out.placement.origin_y = bounds->y0;
  out.placement.zoom = zoom;
  // Centred by the frame's own size, not the screen's: a 500 wide frame on a 400 wide screen at
  // zoom 1 starts 50 points left of it.
  out.placement.offset_x = (fx + sw / 2) - static_cast<float>(bounds->width() * zoom / 2);
  out.placement.offset_y = (fy + sh / 2) - static_cast<float>(bounds->height() * zoom / 2);

  // Overlays without bounds are left out, so an index here need not match state.overlays; the
  // frame id in each entry ties the two together.
  for (const OverlayEntry& o : state.overlays) {
    if (auto placed = place_overlay(*out.document, zoom, out.frame_rect, o)) out.overlays.push_back(*placed);
  }
  for (const ClosingOverlay& c : state.closing_overlays) {
    if (auto placed = place_overlay(*out.document, zoom, out.frame_rect, c.overlay)) {
      out.closing_overlays.push_back(*placed);
    }
  }
  if (frame_drawn) {
    const auto& colors = out.device->colors;
    auto it = std::ranges::find_if(colors, [&](const doc::DeviceColor& c) { return c.name == out.settings.color; });
    out.bezel_variant = it != colors.end() ? *it : colors.front();
  }
  out.clip_rect = out.device ? out.frame_rect : stage;
  return out;
}

// The last layer in walk order that holds the point wins, so children beat their parents. Bounding
// boxes are tested, edges included, with no regard to clipping by a parent.
std::optional<NodeId> layer_at_point(const doc::Document& document, NodeId root, const StagePlacement& placement,
                                     float x, float y) {
  std::optional<NodeId> hit;
  std::unordered_set<NodeId> skipped;
  for (NodeId id : doc::subtree_ids(document, root)) {
    const doc::Node* n = document.node(id);
    if (!n) continue;
    // A hidden layer hides its whole subtree by passing its mark down, which works only because
    // parents come before their children in the walk.
    if (!n->visible || (n->parent && skipped.contains(*n->parent))) {
      skipped.insert(id);
      continue;
    }
    const std::optional<geom::Bounds> b = doc::world_bounds(document, id);
    if (!b) continue;
    const Rect r = document_to_stage(placement, *b);
    if (x >= r.min_x && x <= r.max_x && y >= r.min_y && y <= r.max_y) hit = id;
  }
  return hit;
}

}  // namespace sketvane::ui
