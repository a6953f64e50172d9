/*
 * Works out, from the selected frame's layout and its children's present boxes, where the padding
 * and gap handles lie on the screen. Boxes are computed in the frame's own coordinates and mapped
 * to the screen as the last step. Grids take their spaces from the computed tracks. Other layouts
 * turn the children into (main, cross) boxes, split them into lines, and yield a gap between
 * neighbours and a cross gap between lines.
 */
#include "ui/overlays/gap_handles.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "doc/tree/geometry.hpp"
#include "engine/canvas/transform_box.hpp"
#include "pathops/auto_layout.hpp"
#include "pathops/grid_layout.hpp"
#include "ui/overlays/gap_geometry.hpp"

namespace sketvane::ui {

namespace {

// A child's box in the frame: (main start, cross start, main end, cross end).
struct FlowBox {
  double main0, cross0, main1, cross1;
};

}  // namespace

std::optional<LayoutHandles> gap_handles(const CanvasContext& ctx) {
  const engine::OpenDoc* tab = ctx.tab();
  if (!tab || tab->selection.size() != 1 || tab->edit.text_edit || tab->edit.vector_edit) return std::nullopt;
  const doc::Document& document = *tab->document;
  const NodeId id = tab->selection[0];
  const doc::Node* frame = document.node(id);
  if (!frame || !frame->layout) return std::nullopt;
  const doc::AutoLayout& layout = *frame->layout;
  const geom::Transform T = doc::world_transform(document, id);
  // The direction of the frame's x axis in degrees, brought into the range above -180 up to 180.
  // An upside-down flip leaves that axis alone and gives 0, so it passes; a left-right flip gives
  // 180 and is refused, as is a turn of 0.001 radians, about 0.057 degrees.
  double r = -std::atan2(T.b, T.a) * 180.0 / 3.14159265358979323846;
  if (std::abs(r) < 1e-9) r = 0;
  if (r <= -180) r += 360;
  if (std::abs(r) > 0.01) return std::nullopt;

  auto to_screen = [&](double x, double y) { return ctx.to_screen(T.apply({x, y})); };
  auto local_rect = [&](double x0, double y0, double x1, double y1) {
    return local_rect_to_screen(T, ctx, x0, y0, x1, y1);
  };
  const double w = frame->width, h = frame->height;
  const double t = layout.padding[0], rr = layout.padding[1], b = layout.padding[2], l = layout.padding[3];

  LayoutHandles out;
  out.node = id;
  // Bands are at least 4 frame units thick so that a small padding can still be grabbed, while
  // value keeps the stored number: padding 0 in a frame 300 wide gives a top band of 300 × 4 with
  // value 0.
  out.padding = {PaddingHandle{local_rect(0, 0, w, std::max(t, 4.0)), 0, t},
                 PaddingHandle{local_rect(w - std::max(rr, 4.0), 0, w, h), 1, rr},
                 PaddingHandle{local_rect(0, h - std::max(b, 4.0), w, h), 2, b},
                 PaddingHandle{local_rect(0, 0, std::max(l, 4.0), h), 3, l}};

  if (layout.mode == doc::LayoutMode::Grid) {
    const auto grid = pathops::grid_tracks(document, id);
    const std::vector<pathops::TrackSpan> columns = grid ? grid->columns : std::vector<pathops::TrackSpan>{};
    const std::vector<pathops::TrackSpan> rows = grid ? grid->rows : std::vector<pathops::TrackSpan>{};
    // The tracks' overall extent bounds the handles and lines that run across them; with no tracks
    // the area inside the padding stands in.
    const double cs = columns.empty() ? l : columns.front().start, ce = columns.empty() ? w - rr : columns.back().end;
    const double rs = rows.empty() ? t : rows.front().start, re = rows.empty() ? h - b : rows.back().end;
    for (std::size_t i = 0; i + 1 < columns.size(); ++i) {
      out.gaps.push_back({"gap", local_rect(columns[i].end, rs, columns[i + 1].start, re), layout.gap, false});
    }
    for (std::size_t i = 0; i + 1 < rows.size(); ++i) {
      out.gaps.push_back({"crossGap", local_rect(cs, rows[i].end, ce, rows[i + 1].start), layout.cross_gap, true});
    }
    auto line = [&](double x0, double y0, double x1, double y1) {
      const Vec2 a = to_screen(x0, y0), c = to_screen(x1, y1);
      out.track_lines.push_back({a.x, a.y, c.x, c.y});
    };
    // Both edges of a track get a line even where neighbours touch, so 3 columns and 2 rows give 6
    // + 4 = 10 lines at a gap of 0 too.
    for (const auto& c : columns) {
      line(c.start, rs, c.start, re);
      line(c.end, rs, c.end, re);
    }
    for (const auto& row : rows) {
      line(cs, row.start, ce, row.start);
      line(cs, row.end, ce, row.end);
    }
  } else {
    const bool horizontal = layout.mode == doc::LayoutMode::Horizontal;
    const double main_start_pad = horizontal ? l : t, main_end_pad = horizontal ? rr : b;
    const double cross_start_pad = horizontal ? t : l, cross_end_pad = horizontal ? b : rr;
    const double main_size = horizontal ? w : h, cross_size = horizontal ? h : w;
    std::vector<std::vector<FlowBox>> lines;
    for (NodeId child : pathops::layout_children(document, id)) {
      const doc::Node* c = document.node(child);
      if (!c) continue;
      // Starting from inverted infinities, the four mapped corners give the bounding box in the
      // frame, so a turned child counts with its full extent.
      double x0 = std::numeric_limits<double>::infinity(), y0 = x0, x1 = -x0, y1 = -x0;
      for (const geom::Point p : {geom::Point{0, 0}, geom::Point{c->width, 0}, geom::Point{c->width, c->height},
                                  geom::Point{0, c->height}}) {
        const geom::Point q = c->transform.apply(p);
        x0 = std::min(x0, q.x);
        y0 = std::min(y0, q.y);
        x1 = std::max(x1, q.x);
        y1 = std::max(y1, q.y);
      }
      const FlowBox box = horizontal ? FlowBox{x0, y0, x1, y1} : FlowBox{y0, x0, y1, x1};
      // With wrapping on, a child that starts before the previous one ends opens a new line: after
      // a child ending at 100, one starting at 60 does. Without wrapping it is an overlap in the
      // same line. A box is pushed right after a line is opened, so back().back() exists here.
      if (lines.empty() || (layout.wrap && box.main0 < lines.back().back().main1 - 1e-6)) {
        lines.emplace_back();
      }
      lines.back().push_back(box);
    }
    // A rectangle given in (main, cross) coordinates.
    auto flow_rect = [&](double m0, double c0, double m1, double c1) {
      return horizontal ? local_rect(m0, c0, m1, c1) : local_rect(c0, m0, c1, m1);
    };
    // These alignments spread the free space, so the distance seen can differ from layout.gap and
    // is measured instead: neighbours ending at 60 and starting at 100 report 40 even if the
    // stored gap is 10.
    const bool measured_main = layout.main_align == doc::MainAlign::SpaceBetween ||
                               layout.main_align == doc::MainAlign::SpaceAround ||
                               layout.main_align == doc::MainAlign::SpaceEvenly;
    auto cross_min = [](const std::vector<FlowBox>& line) {
      double v = std::numeric_limits<double>::infinity();
      for (const FlowBox& f : line) v = std::min(v, f.cross0);
      return v;
    };
    auto cross_max = [](const std::vector<FlowBox>& line) {
      double v = -std::numeric_limits<double>::infinity();
      for (const FlowBox& f : line) v = std::max(v, f.cross1);
      return v;
    };
    for (const auto& line : lines) {
      // A wrapped line's handles span just that line's children; an unwrapped one's span the frame
      // between its cross paddings.
      const double band0 = layout.wrap ? cross_min(line) : cross_start_pad;
      const double band1 = layout.wrap ? cross_max(line) : cross_size - cross_end_pad;
      for (std::size_t i = 0; i + 1 < line.size(); ++i) {
        const FlowBox& a = line[i];
        const FlowBox& c = line[i + 1];
        // Overlapping children still get a handle: an end at 150 and a start at 140 give a
        // rectangle 10 wide, with a measured value of -10.
        out.gaps.push_back({"gap", flow_rect(a.main1, band0, c.main0, band1),
                            measured_main ? c.main0 - a.main1 : layout.gap, !horizontal});
      }
    }
    const bool measured_cross = layout.wrap && layout.content_align == doc::ContentAlign::SpaceBetween;
    for (std::size_t j = 0; j + 1 < lines.size(); ++j) {
      const double end = cross_max(lines[j]), start = cross_min(lines[j + 1]);
      // Lines of a horizontal flow stack along y, so the vertical flag is the reverse of the one
      // for gaps within a line.
      out.gaps.push_back({"crossGap", flow_rect(main_start_pad, end, main_size - main_end_pad, start),
                          measured_cross ? start - end : layout.cross_gap, horizontal});
    }
  }
  // Extents are in screen points here, so zooming out drops handles too: 40 units at zoom 0.01 are
  // 0.4 points.
  prune_gap_handles(out.gaps);
  return out;
}

bool on_resize_corner(const CanvasContext& ctx, Vec2 pointer) {
  const engine::OpenDoc* tab = ctx.tab();
  if (!tab || tab->selection.empty()) return false;
  // The handle test takes page coordinates, so the pointer is converted first; the zoom goes along
  // as well.
  const geom::Point at = ctx.to_page(pointer);
  return engine::transform_handle_at(*tab->document, tab->selection, at.x, at.y, tab->view.zoom).kind ==
         engine::TransformHandle::kCorner;
}

}  // namespace sketvane::ui
