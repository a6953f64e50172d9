/*
 * Turns stroke options into small geometry and paints it on an ImGui draw list. Each option has a
 * function that yields points placed in the given rectangle and a painter that calls it and emits
 * primitives, so a change of shape belongs in the first and a change of colour or line in the
 * second. Width profiles become a sampled band drawn as a hand-built mesh, caps a line with a
 * shape at its tip, and brushes closed outlines taken from the path code.
 */
#include "ui/right/stroke_previews.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>

#include "geom/bezier_path.hpp"
#include "geom/flatten.hpp"
#include "pathops/brush.hpp"

namespace sketvane::ui {

namespace {

// The tolerance the renderer and the booleans flatten at.
constexpr double kPreviewTolerance = 0.25;

ImVec2 im(PreviewPoint p) { return {p.x, p.y}; }

// The largest side of any point, so that the widest side fills its half.
double normalising_width(const doc::WidthProfile& profile) {
  // Both sides of a point count: scale 1 with bias 0.5 has sides 1.5 and 0.5, so the divisor
  // becomes 1.5. NaN sides are skipped.
  double c = 0;
  for (const doc::WidthPoint& p : profile.points) {
    for (const double side : {p.scale * (1 + p.bias), p.scale * (1 - p.bias)}) {
      if (!std::isnan(side)) c = std::max(c, side);
    }
  }
  // The floor keeps the caller's division defined when there are no points or no side is above 0.
  return std::max(c, 0.000001);
}

}  // namespace

ProfileBand width_profile_band(const Rect& rect, const doc::WidthProfile* profile) {
  ProfileBand band;
  const float w = rect.max_x - rect.min_x;
  // Half the rectangle's height is the room of one side. In a rectangle 10 high a fraction of 1
  // reaches 5 from the centre line, while the default 0.5 gives 2.5 each way.
  const float h = (rect.max_y - rect.min_y) / 2;
  const float cy = (rect.min_y + rect.max_y) / 2;
  const double c = profile ? normalising_width(*profile) : 1.0;
  for (std::size_t i = 0; i < kProfileSamples; ++i) {
    // Dividing by the sample count less one puts both ends on the band: i = 20 gives 0.5 and i =
    // 40 exactly 1.
    const double t = static_cast<double>(i) / static_cast<double>(kProfileSamples - 1);
    float l = 0.5f, r = 0.5f;
    if (profile) {
      const auto [left, right] = profile->width_at(t);
      l = static_cast<float>(left / c);
      r = static_cast<float>(right / c);
    }
    const float x = rect.min_x + static_cast<float>(t) * w;
    // Half a point remains even where the profile tapers to 0, so the band stays visible there.
    // Screen y grows downwards, hence the minus for the upper edge.
    band.top[i] = {x, cy - std::max(h * l, 0.5f)};
    band.bottom[i] = {x, cy + std::max(h * r, 0.5f)};
  }
  return band;
}

void width_profile_preview(ImDrawList& list, const Rect& rect, const doc::WidthProfile* profile, Rgba colour) {
  const ProfileBand band = width_profile_band(rect, profile);
  constexpr int kVertices = 2 * static_cast<int>(kProfileSamples);
  constexpr int kIndices = 6 * (static_cast<int>(kProfileSamples) - 1);
  // Reserves exactly what the two loops write, 82 vertices and 240 indices. The counts and the
  // loops must change together, as the Prim writes go straight into the reserved room.
  list.PrimReserve(kIndices, kVertices);
  // The texture coordinate of a white texel, so the vertex colour comes out unchanged.
  const ImVec2 uv = list._Data->TexUvWhitePixel;
  // Read after PrimReserve, which may start a new vertex offset and reset this index, and before
  // PrimWriteVtx, which advances it.
  const auto base = static_cast<ImDrawIdx>(list._VtxCurrentIdx);
  for (std::size_t i = 0; i < kProfileSamples; ++i) {
    list.PrimWriteVtx(im(band.top[i]), uv, colour);
    list.PrimWriteVtx(im(band.bottom[i]), uv, colour);
  }
  for (int i = 0; i + 1 < static_cast<int>(kProfileSamples); ++i) {
    const int v = 2 * i;
    // For i = 3 the corners are 6 and 7 at one sample and 8 and 9 at the next, giving triangles 6,
    // 7, 8 and 7, 9, 8.
    for (const int k : {v, v + 1, v + 2, v + 1, v + 3, v + 2}) list.PrimWriteIdx(static_cast<ImDrawIdx>(base + k));
  }
  // The raw mesh has no anti-aliased fringe, so both edges are traced over it as polylines. One
  // buffer serves both, since AddPolyline is done with the points when it returns.
  std::array<ImVec2, kProfileSamples> line{};
  std::transform(band.top.begin(), band.top.end(), line.begin(), im);
  list.AddPolyline(line.data(), static_cast<int>(line.size()), colour, ImDrawFlags_None, 0.75f);
  std::transform(band.bottom.begin(), band.bottom.end(), line.begin(), im);
  list.AddPolyline(line.data(), static_cast<int>(line.size()), colour, ImDrawFlags_None, 0.75f);
}

CapPicture stroke_cap_picture(const Rect& rect, doc::StrokeCap cap, bool at_start) {
  CapPicture out;
  const float near = rect.max_x - 14, far = rect.max_x - 58;
  const float tip = at_start ? far : near;
  // The direction towards the tip, so tip - k * d lies k points back along the stroke at either
  // end. With max_x 200 an end cap has its tip at 186 and a start cap at 142.
  const float d = at_start ? -1.0f : 1.0f;
  const float cy = (rect.min_y + rect.max_y) / 2;
  out.line_from = at_start ? near : far;
  out.y = cy;
  auto stroke = [&](float stop, float width) {
    out.line_to = stop;
    out.line_width = width;
  };
  using Shape = CapPicture::Shape;
  // Each case has to call stroke, the only place that sets line_to and line_width.
  switch (cap) {
    case doc::StrokeCap::None:
      stroke(tip, 4);
      break;
    case doc::StrokeCap::Round:
      // The disc's radius of 2 is half the line's width and its centre lies 2 back, so the round
      // end just touches the tip.
      stroke(tip - 2 * d, 4);
      out.shape = Shape::Disc;
      out.centre = {tip - 2 * d, cy};
      out.radius = 2;
      break;
    case doc::StrokeCap::Square:
      // Runs half the line's width past the tip.
      stroke(tip + 2 * d, 4);
      break;
    case doc::StrokeCap::LineArrow:
      stroke(tip, 1.5f);
      out.shape = Shape::Open;
      out.points = {{tip - 5.5f * d, cy - 5.5f}, {tip, cy}, {tip - 5.5f * d, cy + 5.5f}};
      break;
    case doc::StrokeCap::TriangleArrow:
      // The line stops 7 back while the triangle's base lies 8 back; the 1-point overlap leaves no
      // gap between them.
      stroke(tip - 7 * d, 1.5f);
      out.shape = Shape::Filled;
      out.points = {{tip, cy}, {tip - 8 * d, cy - 4.5f}, {tip - 8 * d, cy + 4.5f}};
      break;
    case doc::StrokeCap::ReversedTriangle:
      stroke(tip - 8 * d, 1.5f);
      out.shape = Shape::Filled;
      out.points = {{tip - 8 * d, cy}, {tip, cy - 4.5f}, {tip, cy + 4.5f}};
      break;
    case doc::StrokeCap::CircleFilled:
      stroke(tip - 4 * d, 1.5f);
      out.shape = Shape::Disc;
      out.centre = {tip - 4 * d, cy};
      out.radius = 4;
      break;
    case doc::StrokeCap::DiamondFilled:
      stroke(tip - 5 * d, 1.5f);
      out.shape = Shape::Filled;
      out.points = {{tip, cy}, {tip - 5 * d, cy - 5}, {tip - 10 * d, cy}, {tip - 5 * d, cy + 5}};
      break;
  }
  return out;
}

void stroke_cap_preview(ImDrawList& list, const Rect& rect, Rgba colour, doc::StrokeCap cap, bool at_start) {
  const CapPicture p = stroke_cap_picture(rect, cap, at_start);
  list.AddLine({p.line_from, p.y}, {p.line_to, p.y}, colour, p.line_width);
  std::vector<ImVec2> points(p.points.size());
  std::transform(p.points.begin(), p.points.end(), points.begin(), im);
  switch (p.shape) {
    case CapPicture::Shape::None:
      break;
    case CapPicture::Shape::Disc:
      list.AddCircleFilled(im(p.centre), p.radius, colour);
      break;
    case CapPicture::Shape::Open:
      list.AddPolyline(points.data(), static_cast<int>(points.size()), colour, ImDrawFlags_None, 1.5f);
      break;
    case CapPicture::Shape::Filled:
      // AddConvexPolyFilled needs a convex outline, which both triangles and the diamond are.
      list.AddConvexPolyFilled(points.data(), static_cast<int>(points.size()), colour);
      break;
  }
}

std::vector<std::vector<PreviewPoint>> brush_outlines(const Rect& rect, std::string_view preset) {
  std::vector<std::vector<PreviewPoint>> out;
  const double w = rect.max_x - rect.min_x;
  const double weight = rect.max_y - rect.min_y;
  const float cy = (rect.min_y + rect.max_y) / 2;
  // The brush runs along a line from (0, 0) to (w, 0) and is moved into the rectangle afterwards,
  // so its shape does not depend on where the row lies on screen.
  geom::BezierPath centre;
  centre.move_to({0, 0});
  centre.line_to({w, 0});
  doc::Brush brush;
  brush.preset = std::string(preset);
  brush.spacing = 1.5;
  doc::StrokeProps stroke;
  stroke.weight = weight;
  stroke.align = doc::StrokeAlign::Center;
  stroke.join = doc::StrokeJoin::Miter;
  stroke.miter_limit = 4;
  stroke.brush = brush;
  const std::optional<geom::BezierPath> outline = pathops::brush_stroke(centre, weight, stroke, brush);
  if (!outline) return out;
  // Subpaths are flattened one by one, as a single polyline over all of them would join them with
  // stray lines.
  for (const geom::BezierPath& sub : geom::split_subpaths(*outline)) {
    std::vector<PreviewPoint> polyline;
    (void)geom::flatten(sub, kPreviewTolerance, [&](const geom::PathEl& el) {
      // Only moves and lines add points; a closing element adds none, because the painter closes
      // the outline itself.
      if (const auto* m = std::get_if<geom::MoveTo>(&el)) {
        polyline.push_back({rect.min_x + static_cast<float>(m->p.x), cy + static_cast<float>(m->p.y)});
      } else if (const auto* l = std::get_if<geom::LineTo>(&el)) {
        polyline.push_back({rect.min_x + static_cast<float>(l->p.x), cy + static_cast<float>(l->p.y)});
      }
      return true;
    });
    // A lone point makes no line and is dropped.
    if (polyline.size() >= 2) out.push_back(std::move(polyline));
  }
  return out;
}

void brush_preview(ImDrawList& list, const Rect& rect, std::string_view preset, Rgba colour) {
  for (const std::vector<PreviewPoint>& outline : brush_outlines(rect, preset)) {
    std::vector<ImVec2> points(outline.size());
    std::transform(outline.begin(), outline.end(), points.begin(), im);
    // The outlines are stroked, not filled, so they may be concave or overlap.
    list.AddPolyline(points.data(), static_cast<int>(points.size()), colour, ImDrawFlags_Closed, 1.0f);
  }
}

}  // namespace sketvane::ui
