#include "ui/overlays/layer_outlines.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

#include "doc/tree/geometry.hpp"
#include "geom/flatten.hpp"
#include "pathops/fill_path.hpp"
#include "ui/canvas/view_state.hpp"

namespace sketvane::ui {

namespace {

constexpr unsigned kSectionDepth = 31;

// A point within this many device pixels of the last point kept adds
// nothing the screen shows and is left out. Curves are already followed to
// within half a screen point, so moving a corner by a quarter of a pixel
// stays well inside what the outline accepts; and the chords of any curve
// flattened to that tolerance are far longer, so the outlines of ordinary
// shapes keep every point.
constexpr double kThinning = 0.25;

// How far beyond the canvas a segment may lie and still be drawn: the
// outline's half width and its antialiased edge reach into the canvas from
// there.
constexpr float kClipMargin = 4;

// Outlines that flatten to more points than this also leave out segments
// that pass only over device pixels the outline has already drawn. Below
// it the outline costs less than the pixel grid that takes (two bytes a
// pixel, 1.6 MB for a 1000 × 800 canvas), and the crossing or retracing
// segments of a small shape are drawn as they always were.
constexpr std::size_t kDenseOutline = 4096;

bool traced_by_shape(doc::NodeType t) {
  using T = doc::NodeType;
  return t == T::Ellipse || t == T::Polygon || t == T::Star || t == T::Vector || t == T::BooleanOp;
}

// The device pixels of an area of the screen that an outline has drawn,
// each with the last segment over it. A segment is taken to draw the pixel
// under each of its points one pixel apart along its longer axis. Pixels
// are also counted in tiles of 8 × 8: over a tile whose pixels are all
// drawn the walk reads that small table, not the pixels' (out of the
// nearer caches), which took a sixth off tracing 3 × 10^5 long lines.
class PixelGrid {
 public:
  PixelGrid(Rect area, float pixels_per_point)
      : origin_{area.min_x, area.min_y},
        scale_(pixels_per_point),
        width_(std::max<std::int64_t>(
            1, static_cast<std::int64_t>(std::ceil((area.max_x - area.min_x) * scale_)))),
        height_(std::max<std::int64_t>(
            1, static_cast<std::int64_t>(std::ceil((area.max_y - area.min_y) * scale_)))),
        tiles_across_((width_ + kTile - 1) / kTile),
        segments_(static_cast<std::size_t>(width_ * height_), 0),
        tile_drawn_(static_cast<std::size_t>(tiles_across_ * ((height_ + kTile - 1) / kTile)), 0) {}

  // Whether the segment from a to b (screen points) shows anything: it
  // passes over a pixel nothing has drawn, or over none but those the
  // segment before it in the polyline drew (a curve followed in steps
  // shorter than a pixel). Marks its pixels when it does.
  bool draws(Vec2 a, Vec2 b) {
    double x0 = (a.x - origin_.x) * double{scale_}, y0 = (a.y - origin_.y) * double{scale_};
    double dx = (b.x - origin_.x) * double{scale_} - x0, dy = (b.y - origin_.y) * double{scale_} - y0;
    // Beyond any screen coordinate: the toolkit leaves out the whole
    // polyline.
    if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(dx) || !std::isfinite(dy)) return true;
    // The part of the segment over the grid, parameters t0 to t1.
    double t0 = 0, t1 = 1;
    auto within = [&](double p, double q) {
      if (p == 0) return q >= 0;
      if (p < 0) {
        t0 = std::max(t0, q / p);
      } else {
        t1 = std::min(t1, q / p);
      }
      return t0 <= t1;
    };
    const double w = static_cast<double>(width_), h = static_cast<double>(height_);
    if (!within(-dx, x0) || !within(dx, w - x0) || !within(-dy, y0) || !within(dy, h - y0)) {
      follows_ = 0;
      return false;
    }
    const Walk walk{x0 + dx * t0, y0 + dy * t0, dx * (t1 - t0), dy * (t1 - t0)};
    if (!shows(walk)) {
      follows_ = 0;
      return false;
    }
    // Segment numbers go round; one taken for an older segment only keeps
    // a segment that could have been left out.
    next_ = static_cast<std::uint16_t>(next_ == UINT16_MAX ? 1 : next_ + 1);
    each_pixel(walk, [&](std::int64_t px, std::int64_t py) {
      std::uint16_t& s = segments_[static_cast<std::size_t>(py * width_ + px)];
      if (s == 0) ++tile_drawn_[tile_of(px, py)];
      s = next_;
      return true;
    });
    follows_ = next_;
    return true;
  }
  // The next segment starts a polyline.
  void break_line() { follows_ = 0; }

 private:
  static constexpr std::int64_t kTile = 8;

  // A segment over the grid.
  struct Walk {
    double x0, y0, dx, dy;
  };

  // f(px, py) for the pixel under each point of the walk one pixel apart
  // along its longer axis, while f returns true; false when it stopped.
  template <class F>
  bool each_pixel(const Walk& walk, F&& f) const {
    const auto steps = static_cast<std::int64_t>(std::ceil(std::max(std::abs(walk.dx), std::abs(walk.dy))));
    const double sx = steps ? walk.dx / static_cast<double>(steps) : 0;
    const double sy = steps ? walk.dy / static_cast<double>(steps) : 0;
    double x = walk.x0, y = walk.y0;
    for (std::int64_t i = 0; i <= steps; ++i, x += sx, y += sy) {
      if (!f(std::clamp<std::int64_t>(static_cast<std::int64_t>(x), 0, width_ - 1),
             std::clamp<std::int64_t>(static_cast<std::int64_t>(y), 0, height_ - 1)))
        return false;
    }
    return true;
  }

  std::size_t tile_of(std::int64_t px, std::int64_t py) const {
    return static_cast<std::size_t>(py / kTile * tiles_across_ + px / kTile);
  }
  bool tile_full(std::int64_t px, std::int64_t py) const {
    const std::int64_t tx = px / kTile * kTile, ty = py / kTile * kTile;
    const std::int64_t pixels = (std::min(width_, tx + kTile) - tx) * (std::min(height_, ty + kTile) - ty);
    return tile_drawn_[tile_of(px, py)] == pixels;
  }

  // Whether every tile the segment passes through is full, found tile by
  // tile along it (a walk through a grid of cells): its pixels then all
  // lie in full tiles and it shows nothing. A long line over a canvas the
  // outline has already covered costs the tiles it crosses rather than its
  // pixels; walking the pixels of 3 × 10^5 lines across the picture took a
  // third of a second each time the view moved.
  bool over_full_tiles(const Walk& walk) const {
    const std::int64_t last_tx = (width_ - 1) / kTile, last_ty = (height_ - 1) / kTile;
    auto tile = [](double v, std::int64_t last) {
      return std::clamp<std::int64_t>(static_cast<std::int64_t>(std::floor(v / kTile)), 0, last);
    };
    std::int64_t tx = tile(walk.x0, last_tx), ty = tile(walk.y0, last_ty);
    const std::int64_t end_tx = tile(walk.x0 + walk.dx, last_tx), end_ty = tile(walk.y0 + walk.dy, last_ty);
    const std::int64_t step_x = walk.dx > 0 ? 1 : -1, step_y = walk.dy > 0 ? 1 : -1;
    constexpr double kNever = std::numeric_limits<double>::infinity();
    const double size = static_cast<double>(kTile);
    // Where along the segment (0 to 1) it next crosses a tile's side, and
    // how far apart those crossings are.
    double next_x =
        walk.dx != 0 ? (static_cast<double>(tx + (walk.dx > 0)) * size - walk.x0) / walk.dx : kNever;
    double next_y =
        walk.dy != 0 ? (static_cast<double>(ty + (walk.dy > 0)) * size - walk.y0) / walk.dy : kNever;
    const double apart_x = walk.dx != 0 ? size / std::abs(walk.dx) : kNever;
    const double apart_y = walk.dy != 0 ? size / std::abs(walk.dy) : kNever;
    // Rounding never takes it further than the tiles between its ends.
    for (std::int64_t left = std::abs(end_tx - tx) + std::abs(end_ty - ty) + 1; left > 0; --left) {
      if (!tile_full(tx * kTile, ty * kTile)) return false;
      if (tx == end_tx && ty == end_ty) return true;
      if (next_x < next_y ? tx != end_tx : ty == end_ty) {
        tx += step_x;
        next_x += apart_x;
      } else {
        ty += step_y;
        next_y += apart_y;
      }
    }
    return false;
  }

  // Whether the walk passes over a pixel nothing drew, or only over those
  // of the segment it follows. The pixels of a full tile are taken for
  // others' (a line crosses at most 15 of its 64), which spares looking at
  // each.
  bool shows(const Walk& walk) const {
    if (over_full_tiles(walk)) return false;
    bool over_others = false;
    const bool all_drawn = each_pixel(walk, [&](std::int64_t px, std::int64_t py) {
      if (tile_full(px, py)) {
        over_others = true;
        return true;
      }
      const std::uint16_t s = segments_[static_cast<std::size_t>(py * width_ + px)];
      over_others |= s != follows_;
      return s != 0;
    });
    return !all_drawn || !over_others;
  }

  Vec2 origin_;
  float scale_;
  std::int64_t width_, height_, tiles_across_;
  // For each pixel the number of the last segment over it; 0 for none.
  std::vector<std::uint16_t> segments_;
  // For each tile the number of its pixels drawn.
  std::vector<std::uint8_t> tile_drawn_;
  std::uint16_t next_ = 0;
  // The number of the segment the next one follows; 0 for none.
  std::uint16_t follows_ = 0;
};

// Gathers an outline's screen polylines from its flattened points, leaving
// out what the screen cannot show. A polyline ends where a segment is left
// out and the next one starts at that segment's end, so every point drawn
// is one of the path's.
class OutlineTrace {
 public:
  OutlineTrace(Rect canvas, float pixels_per_point, bool dense)
      : visible_{canvas.min_x - kClipMargin, canvas.min_y - kClipMargin, canvas.max_x + kClipMargin,
                 canvas.max_y + kClipMargin},
        near_(static_cast<float>(kThinning / std::max(pixels_per_point, 1e-3f))) {
    if (dense) grid_.emplace(visible_, pixels_per_point);
  }

  void move_to(Vec2 p) {
    end_run();
    if (grid_) grid_->break_line();
    first_ = cur_ = p;
    run_.assign(1, p);
  }
  void line_to(Vec2 p) { add(p, false); }
  // Back to the subpath's first point, always drawn to it.
  void close() { add(first_, true); }

  OutlineLines finish() {
    end_run();
    return std::move(lines_);
  }

 private:
  void add(Vec2 p, bool keep_end) {
    // A line before any move starts the outline.
    if (run_.empty()) {
      move_to(p);
      return;
    }
    const Vec2 last = run_.back();
    cur_ = p;
    const float dx = p.x - last.x, dy = p.y - last.y;
    if (!keep_end && dx * dx + dy * dy <= near_ * near_) {
      pending_ = true;
      return;
    }
    // A close is drawn wherever it shows, to keep the shape closed.
    if (beyond_one_side(last, p) || (grid_ && !grid_->draws(last, p) && !keep_end)) {
      // The polyline ends at the last point kept and the next starts here.
      if (grid_) grid_->break_line();
      pending_ = false;
      end_run();
      run_.assign(1, p);
      return;
    }
    run_.push_back(p);
    pending_ = false;
  }

  bool beyond_one_side(Vec2 a, Vec2 b) const {
    return (a.x < visible_.min_x && b.x < visible_.min_x) || (a.x > visible_.max_x && b.x > visible_.max_x) ||
           (a.y < visible_.min_y && b.y < visible_.min_y) || (a.y > visible_.max_y && b.y > visible_.max_y);
  }

  // Ends the polyline at the current point, left out or not.
  void end_run() {
    if (pending_) run_.push_back(cur_);
    pending_ = false;
    if (run_.size() >= 2) lines_.push_back(std::move(run_));
    run_.clear();
  }

  Rect visible_;
  float near_;
  std::optional<PixelGrid> grid_;
  OutlineLines lines_;
  std::vector<Vec2> run_;
  Vec2 first_{}, cur_{};
  // The current point was left out of the run.
  bool pending_ = false;
};

OutlineLines trace_outline(const CanvasContext& ctx, const geom::BezierPath& path,
                           const geom::Transform& to_page) {
  const double tolerance = 0.5 / std::max(ctx.zoom(), 1e-6);
  OutlineTrace trace(ctx.canvas, ctx.pixels_per_point,
                     geom::flatten_step_count(path, tolerance) > kDenseOutline);
  geom::Point first{};
  geom::flatten(path, tolerance, [&](const geom::PathEl& el) {
    if (const auto* m = std::get_if<geom::MoveTo>(&el)) {
      first = m->p;
      trace.move_to(ctx.to_screen(to_page.apply(m->p)));
    } else if (const auto* l = std::get_if<geom::LineTo>(&el)) {
      trace.line_to(ctx.to_screen(to_page.apply(l->p)));
    } else {
      trace.close();
    }
    return true;
  });
  return trace.finish();
}

// Adds the outline's polylines, from the cache when it holds them; false
// when the layer has no outline to trace.
bool add_traced(const CanvasContext& ctx, const doc::Document& document, const doc::Node& n, NodeId node,
                const geom::Transform& to_page, ShapeList& out, Stroke stroke) {
  auto add = [&](const OutlineLines& lines) {
    for (const std::vector<Vec2>& line : lines) out.add(PathShape{line, false, 0, stroke});
  };
  std::optional<OutlineCache::Key> key;
  // A boolean operation's outline comes from its operands' records too.
  const engine::OpenDoc* tab = ctx.tab();
  if (ctx.outlines && tab && !n.is(doc::NodeType::BooleanOp)) {
    if (const doc::NodeRef* record = document.nodes().find(node)) {
      const ScreenPoint origin = page_to_screen(tab->view, {ctx.canvas.min_x, ctx.canvas.min_y}, {0, 0});
      key = OutlineCache::Key{record->shared(), to_page,    ctx.zoom(),          origin.x,
                              origin.y,         ctx.canvas, ctx.pixels_per_point};
      if (const OutlineLines* kept = ctx.outlines->find(*key)) {
        add(*kept);
        return true;
      }
    }
  }
  std::optional<pathops::FillPath> fill = pathops::node_fill_path(document, n);
  if (!fill || fill->path.empty()) return false;
  OutlineLines lines = trace_outline(ctx, fill->path, to_page);
  add(key ? ctx.outlines->keep(std::move(*key), std::move(lines)) : lines);
  return true;
}

}  // namespace

void OutlineCache::begin_frame() {
  previous_ = std::move(current_);
  current_.clear();
}

const OutlineLines* OutlineCache::find(const Key& key) {
  if (auto at = current_.find(key.record.get()); at != current_.end())
    return at->second.key == key ? &at->second.lines : nullptr;
  auto at = previous_.find(key.record.get());
  if (at == previous_.end() || at->second.key != key) return nullptr;
  return &current_.insert(previous_.extract(at)).position->second.lines;
}

const OutlineLines& OutlineCache::keep(Key key, OutlineLines lines) {
  Entry& e = current_[key.record.get()];
  e = Entry{std::move(key), std::move(lines)};
  return e.lines;
}

void paint_layer_outline(const CanvasContext& ctx, ShapeList& out, const doc::Document& document, NodeId node,
                         Stroke stroke) {
  const doc::Node* n = document.node(node);
  if (!n) return;
  const geom::Transform to_page = doc::world_transform(document, node);
  if (traced_by_shape(n->type()) && add_traced(ctx, document, *n, node, to_page, out, stroke)) return;
  add_closed_quad(out, quad_to_screen(ctx, layer_page_corners(document, node)), stroke);
}

void visible_top_layers(const doc::Document& document, NodeId node, unsigned depth,
                        std::vector<NodeId>& out) {
  const doc::Node* n = document.node(node);
  if (!n) return;
  for (NodeId child : n->children) {
    const doc::Node* c = document.node(child);
    if (!c || !c->visible) continue;
    out.push_back(child);
    if (depth <= kSectionDepth) {
      if (const auto* section = c->as<doc::kinds::Section>(); section && !section->contents_hidden) {
        visible_top_layers(document, child, depth + 1, out);
      }
    }
  }
}

}  // namespace sketvane::ui
