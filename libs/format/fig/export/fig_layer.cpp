#include "format/fig/export/fig_layer.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <limits>
#include <map>
#include <mutex>
#include <numbers>
#include <optional>
#include <stop_token>
#include <thread>
#include <variant>
#include <vector>

#include <tbb/parallel_for.h>

#include "base/thread.hpp"
#include "doc/tree/geometry_outline.hpp"
#include "doc/vector/vector_path.hpp"
#include "format/fig/export/fig_bindings.hpp"
#include "format/fig/export/fig_component_props.hpp"
#include "format/fig/export/fig_effects.hpp"
#include "format/fig/export/fig_fields.hpp"
#include "format/fig/export/fig_geometry.hpp"
#include "format/fig/export/fig_layout.hpp"
#include "format/fig/export/fig_one_sided_stroke.hpp"
#include "format/fig/export/fig_paint.hpp"
#include "format/fig/export/fig_prototype.hpp"
#include "format/fig/export/fig_symbol_data.hpp"
#include "format/fig/export/fig_text.hpp"
#include "format/fig/map/fig_blobs.hpp"
#include "geom/flatten.hpp"
#include "geom/shapes.hpp"
#include "pathops/stroke_outline.hpp"

namespace sketvane::format {

namespace {

using doc::NodeType;

std::string_view fig_type_name(NodeType type) {
  switch (type) {
    case NodeType::Page: return "CANVAS";
    case NodeType::Frame:
    case NodeType::Group:
    case NodeType::ComponentSet:
    case NodeType::Instance: return "FRAME";
    case NodeType::Section: return "SECTION";
    case NodeType::Rectangle: return "ROUNDED_RECTANGLE";
    case NodeType::Ellipse: return "ELLIPSE";
    case NodeType::Polygon: return "REGULAR_POLYGON";
    case NodeType::Star: return "STAR";
    case NodeType::Line: return "LINE";
    case NodeType::Vector: return "VECTOR";
    case NodeType::Text: return "TEXT";
    case NodeType::BooleanOp: return "BOOLEAN_OPERATION";
    case NodeType::Component: return "SYMBOL";
    case NodeType::Slice: return "SLICE";
  }
  return "FRAME";
}

std::string_view align_name(doc::StrokeAlign align) {
  switch (align) {
    case doc::StrokeAlign::Inside: return "INSIDE";
    case doc::StrokeAlign::Center: return "CENTER";
    case doc::StrokeAlign::Outside: return "OUTSIDE";
  }
  return "CENTER";
}

std::string_view join_name(doc::StrokeJoin join) {
  switch (join) {
    case doc::StrokeJoin::Miter: return "MITER";
    case doc::StrokeJoin::Bevel: return "BEVEL";
    case doc::StrokeJoin::Round: return "ROUND";
  }
  return "MITER";
}

std::string_view cap_name(doc::StrokeCap cap) {
  switch (cap) {
    case doc::StrokeCap::None: return "NONE";
    case doc::StrokeCap::Round: return "ROUND";
    case doc::StrokeCap::Square: return "SQUARE";
    case doc::StrokeCap::LineArrow: return "ARROW_LINES";
    case doc::StrokeCap::TriangleArrow:
    case doc::StrokeCap::ReversedTriangle: return "ARROW_EQUILATERAL";
    case doc::StrokeCap::CircleFilled: return "CIRCLE_FILLED";
    case doc::StrokeCap::DiamondFilled: return "DIAMOND_FILLED";
  }
  return "NONE";
}

std::string_view mirror_name(doc::HandleMirror mirror) {
  switch (mirror) {
    case doc::HandleMirror::None: return "NONE";
    case doc::HandleMirror::Angle: return "ANGLE";
    case doc::HandleMirror::AngleAndLength: return "ANGLE_AND_LENGTH";
  }
  return "NONE";
}

std::string_view horizontal_name(doc::HConstraint c) {
  switch (c) {
    case doc::HConstraint::Left: return "MIN";
    case doc::HConstraint::Right: return "MAX";
    case doc::HConstraint::LeftRight: return "STRETCH";
    case doc::HConstraint::Center: return "CENTER";
    case doc::HConstraint::Scale: return "SCALE";
  }
  return "MIN";
}

std::string_view vertical_name(doc::VConstraint c) {
  switch (c) {
    case doc::VConstraint::Top: return "MIN";
    case doc::VConstraint::Bottom: return "MAX";
    case doc::VConstraint::TopBottom: return "STRETCH";
    case doc::VConstraint::Center: return "CENTER";
    case doc::VConstraint::Scale: return "SCALE";
  }
  return "MIN";
}

std::string_view boolean_name(doc::BoolOp op) {
  switch (op) {
    case doc::BoolOp::Union: return "UNION";
    case doc::BoolOp::Subtract: return "SUBTRACT";
    case doc::BoolOp::Intersect: return "INTERSECT";
    case doc::BoolOp::Exclude: return "XOR";
  }
  return "UNION";
}

void add(FigObject& fields, std::string_view name, FigValue value) {
  fields.push_back(FigEntry{name, std::move(value)});
}

bool any_of_kinds(NodeType type, std::initializer_list<NodeType> kinds) {
  return std::find(kinds.begin(), kinds.end(), type) != kinds.end();
}

void add_stroke_fields(FigExportState& state, const doc::Node& node, FigObject& fields) {
  const doc::StrokeProps& stroke = node.stroke.get();
  add(fields, "strokeWeight", FigValue::number(stroke.weight));
  add(fields, "strokeAlign", FigValue::enumeration(align_name(stroke.align)));
  add(fields, "strokeJoin", FigValue::enumeration(join_name(stroke.join)));
  add(fields, "strokeCap", FigValue::enumeration(cap_name(stroke.cap_start)));
  add(fields, "miterLimit", FigValue::number(stroke.miter_limit));
  if (!stroke.dashes.empty()) {
    FigArray dashes;
    for (double dash : stroke.dashes) dashes.push_back(FigValue::number(dash));
    add(fields, "dashPattern", FigValue::array(std::move(dashes)));
  }
  if (stroke.sides) {
    const auto& s = *stroke.sides;
    add(fields, "borderStrokeWeightsIndependent", FigValue::boolean(true));
    add(fields, "borderTopWeight", FigValue::number(s[0]));
    add(fields, "borderRightWeight", FigValue::number(s[1]));
    add(fields, "borderBottomWeight", FigValue::number(s[2]));
    add(fields, "borderLeftWeight", FigValue::number(s[3]));
  }
  if (stroke.width_profile && !stroke.width_profile->points.empty() && std::isfinite(stroke.weight) &&
      stroke.weight > 0) {
    std::vector<doc::WidthPoint> points;
    for (const doc::WidthPoint& p : stroke.width_profile->points) {
      if (points.size() == 64) break;
      if (!std::isfinite(p.t) || !std::isfinite(p.scale)) continue;
      points.push_back({std::clamp(p.t, 0.0, 1.0), std::clamp(p.scale, 0.0, 1000.0),
                        std::isfinite(p.bias) ? std::clamp(p.bias, -1.0, 1.0) : 0.0});
    }
    std::stable_sort(points.begin(), points.end(), [](const doc::WidthPoint& a, const doc::WidthPoint& b) {
      return std::strong_order(a.t, b.t) < 0;
    });
    FigArray out;
    for (const doc::WidthPoint& p : points) {
      if (std::abs(p.bias) > 1e-6) note_loss(state, kFigOneSidedWidthNote);
      FigValue v = FigValue::object();
      v.add("position", FigValue::number(p.t));
      v.add("ascent", FigValue::number(p.scale * 0.5));
      v.add("descent", FigValue::number(p.scale * 0.5));
      out.push_back(std::move(v));
    }
    add(fields, "variableWidthPoints", FigValue::array(std::move(out)));
  }
  if (stroke.brush) note_loss(state, kFigBrushNote);
  if (stroke.cap_start == doc::StrokeCap::ReversedTriangle || stroke.cap_end == doc::StrokeCap::ReversedTriangle)
    note_loss(state, kFigReversedTriangleNote);
  if (!node.is(NodeType::Vector) && stroke.cap_start != stroke.cap_end) note_loss(state, kFigMixedCapsNote);
}

void add_corner_fields(const doc::Node& node, FigObject& fields) {
  const NodeType type = node.kind.type();
  if (!any_of_kinds(type, {NodeType::Frame, NodeType::Section, NodeType::Rectangle, NodeType::Polygon, NodeType::Star,
                           NodeType::Vector, NodeType::Component, NodeType::ComponentSet, NodeType::Instance}))
    return;
  const doc::Corners& corners = node.cold().corners;
  const auto& r = corners.radii;
  add(fields, "cornerRadius", FigValue::number(r[0]));
  if (any_of_kinds(type, {NodeType::Frame, NodeType::Section, NodeType::Rectangle, NodeType::Component,
                          NodeType::ComponentSet, NodeType::Instance})) {
    // A NaN never equals, so it counts as differing.
    const bool independent = !(r[1] == r[0]) || !(r[2] == r[0]) || !(r[3] == r[0]);
    if (independent) add(fields, "rectangleCornerRadiiIndependent", FigValue::boolean(true));
    if (independent || r[0] > 0) {
      add(fields, "rectangleTopLeftCornerRadius", FigValue::number(r[0]));
      add(fields, "rectangleTopRightCornerRadius", FigValue::number(r[1]));
      add(fields, "rectangleBottomRightCornerRadius", FigValue::number(r[2]));
      add(fields, "rectangleBottomLeftCornerRadius", FigValue::number(r[3]));
    }
  }
  if (corners.smoothing > 0) add(fields, "cornerSmoothing", FigValue::number(corners.smoothing));
}

void add_style_links(FigExportState& state, const doc::Node& node, FigObject& fields) {
  const doc::StyleRefs& refs = node.rare().styles;
  const NodeType type = node.kind.type();
  const bool grid_kind =
      any_of_kinds(type, {NodeType::Frame, NodeType::Component, NodeType::ComponentSet, NodeType::Instance});
  const struct {
    std::string_view field;
    const std::optional<std::string>& link;
    bool applies;
  } links[] = {
      {"styleIdForFill", refs.fill, true},
      {"styleIdForStrokeFill", refs.stroke, true},
      {"styleIdForEffect", refs.effect, true},
      {"styleIdForGrid", refs.grid, grid_kind},
      {"styleIdForText", refs.text, type == NodeType::Text},
  };
  for (const auto& l : links) {
    if (!l.link) continue;
    const auto it = state.style_ids.find(*l.link);
    if (it == state.style_ids.end() || !l.applies) {
      note_loss(state, kFigStyleLinkNote);
      continue;
    }
    FigValue id = FigValue::object();
    id.add("guid", fig_guid({1, it->second}));
    add(fields, l.field, std::move(id));
  }
  if (const auto* text = node.as<doc::kinds::Text>(); text && !refs.text) {
    bool named = text->style.style_id.has_value();
    for (const doc::StyleRun& run : text->runs) named = named || run.style.style_id.has_value();
    if (named) note_loss(state, kFigPartTextStyleNote);
  }
}

// The layer's box grown by d on every side, placed at (-d, -d); none when
// it would have no area.
std::optional<geom::BezierPath> offset_shape_outline(const doc::Node& node, double d, bool full_ellipse) {
  const double w = node.width + 2 * d;
  const double h = node.height + 2 * d;
  if (!(w > 0) || !(h > 0)) return std::nullopt;
  geom::BezierPath path;
  if (full_ellipse) {
    path = geom::ellipse_path(w, h, 0, 2 * std::numbers::pi, 0);
  } else {
    const doc::Corners& corners = node.cold().corners;
    std::array<double, 4> radii{};
    for (std::size_t i = 0; i < 4; ++i) {
      const double r = corners.radii[i];
      radii[i] = r == 0 ? 0 : std::max(r + d, 0.0);
    }
    path = geom::rounded_rect_path(w, h, radii, corners.smoothing);
  }
  if (path.empty()) return std::nullopt;
  return geom::map_points(path, [d](geom::Point p) { return geom::Point{p.x - d, p.y - d}; });
}

bool is_full_ellipse(const doc::Node& node) {
  const auto* e = node.as<doc::kinds::Ellipse>();
  return e && e->inner == 0 && std::abs(e->sweep) >= 6.283185306179586;
}

void add_fill_geometry(FigExportState& state, const doc::Node& node, bool override_mode, FigObject& fields) {
  const NodeType type = node.kind.type();
  const bool outlined =
      any_of_kinds(type, {NodeType::Frame, NodeType::Section, NodeType::Rectangle, NodeType::Ellipse,
                          NodeType::Polygon, NodeType::Star, NodeType::ComponentSet, NodeType::Instance}) ||
      (type == NodeType::Component && override_mode);
  if (!outlined) return;
  if (const auto path = doc::shape_path(node)) fig_path_geometry(state, "fillGeometry", *path, false, fields);
}

doc::StrokeCap stroker_cap(doc::StrokeCap cap) {
  return cap == doc::StrokeCap::Round || cap == doc::StrokeCap::Square ? cap : doc::StrokeCap::None;
}

// Whether the layer's stroke gets an outline at all: a visible paint, one
// weight for every side, no dashes, width profile or brush, and a finite
// size and weight.
bool stroke_outlined(const doc::Node& node) {
  const doc::StrokeProps& stroke = node.stroke.get();
  const bool any_visible =
      std::any_of(node.strokes.begin(), node.strokes.end(), [](const doc::Paint& p) { return p.visible; });
  const bool plain = !stroke.sides && stroke.dashes.empty() &&
                     !(stroke.width_profile && !stroke.width_profile->points.empty()) && !stroke.brush;
  return any_visible && plain && stroke.weight > 0 && std::isfinite(stroke.weight) && std::isfinite(node.width) &&
         std::isfinite(node.height);
}

// Box-like layers and full ellipses get their stroke as a ring between two
// grown outlines; everything else goes through the stroker.
bool stroke_drawn_as_ring(const doc::Node& node, bool override_mode) {
  const NodeType type = node.kind.type();
  return any_of_kinds(type, {NodeType::Frame, NodeType::Section, NodeType::Rectangle, NodeType::ComponentSet,
                             NodeType::Instance}) ||
         (type == NodeType::Component && override_mode) || is_full_ellipse(node);
}

// The path the stroker outlines for a layer; none when there is nothing to
// outline.
std::optional<geom::BezierPath> stroker_path(const doc::Node& node) {
  const doc::StrokeProps& stroke = node.stroke.get();
  if (stroke.align != doc::StrokeAlign::Center || node.kind.type() == NodeType::Text) return std::nullopt;
  std::optional<geom::BezierPath> path;
  // A vector's stroke follows its filled areas' loops, or its segment
  // chains when it has none.
  if (const auto* vector = node.as<doc::kinds::Vector>())
    path = vector->network.regions.empty() ? doc::to_path(vector->network) : doc::fill_path(vector->network);
  else path = doc::shape_path(node);
  if (!path || path->empty()) return std::nullopt;
  return path;
}

// The stroker's outline of a centred stroke, encoded as commands blobs:
// no blob when there is nothing to outline. Depends on the layer alone, so it
// can be worked out ahead of the walk and on any thread. The outline is
// encoded ring by ring as the stroker makes it: a large one runs to a
// million path elements, six times its encoded bytes. One of more commands
// than a reader takes from a blob is made again in parts of at most so
// many (pathops::plain_stroke_parts_to), which draw as the whole does.
// The writer drops the outline's parts as `give_up`'s blobs allow, when
// given (an empty blob for each part dropped).
std::optional<std::vector<FigBlobBuffer>> stroker_blob(const doc::Node& node, const FigExportState* give_up = nullptr) {
  const std::optional<geom::BezierPath> path = stroker_path(node);
  if (!path) return std::vector<FigBlobBuffer>{};
  const doc::StrokeProps& stroke = node.stroke.get();
  const double w = stroke.weight;
  doc::StrokeProps centred;
  centred.weight = w;
  centred.align = doc::StrokeAlign::Center;
  centred.join = stroke.join;
  centred.cap_start = centred.cap_end = stroker_cap(stroke.cap_start);
  centred.miter_limit = !std::isfinite(stroke.miter_limit) ? 4.0 : stroke.miter_limit > 1 ? stroke.miter_limit : 1.0;
  std::vector<FigBlobBuffer> out;
  // Two sides of a point at least for each flattening step: a path of so
  // many steps is cut, and its whole outline would only be made in vain.
  // (Parts are the whole outline when it fits, so this decides nothing
  // but the time.)
  const bool cut = geom::flatten_step_count(*path, geom::kFlattenTolerance) > kFigBlobCommandLimit / 2;
  try {
    if (!cut) {
      CommandsBlobWriter whole = give_up ? CommandsBlobWriter(*give_up) : CommandsBlobWriter();
      pathops::plain_stroke_to(whole, *path, w, centred);
      FigBlobBuffer bytes = std::move(whole).take();
      // A blob holds a byte a command at least.
      if (bytes.size() <= kFigBlobCommandLimit || commands_blob_count(bytes, kFigBlobCommandLimit)) {
        if (!bytes.empty()) out.push_back(std::move(bytes));
        return out;
      }
    }
  } catch (const CommandsBlobWriter::GivenUp&) {
    // Given up at its start, held no further; its parts may still be blobs
    // written already, when the whole would have been cut, so each is
    // dropped or kept by its own start.
  }
  CommandsBlobParts parts = give_up ? CommandsBlobParts(*give_up) : CommandsBlobParts();
  pathops::plain_stroke_parts_to(parts, *path, w, centred, kFigBlobCommandLimit);
  return std::move(parts).take();
}

// How many layers' outlines are made side by side at a time: enough to
// keep every core busy, few enough that the outlines waiting for the walk
// stay a small part of the export's memory.
constexpr std::size_t kStrokeWindow = 1024;

// The flattening steps from which an outline is large: made on a few
// threads of their own rather than side by side on the pool. The stroker's
// working memory grows with the steps of an outline, a few hundred bytes
// each, and a path may take up to kPlainStrokeStepBudget steps: each of the
// pool's threads that made such outlines kept tens of megabytes of the
// allocator's memory to the end of the export, over a gigabyte in all.
// Made on their own threads, in buffers that go back to the system as
// they are freed, they do not.
constexpr std::size_t kLargeOutlineSteps = 50'000;

// The large outlines made and not yet taken by the walk, at most: each is
// megabytes, and the walk takes them in the order they are made.
constexpr std::size_t kLargeOutlinesAhead = 2;

// The threads that make them. With one, the walk of 10^5 layers waited for
// it for a third of its time.
constexpr std::size_t kLargeOutlineThreads = 2;

// The flattening steps of a layer's outline, as the stroker counts them.
std::size_t stroke_steps(const doc::Node& node) {
  const std::optional<geom::BezierPath> path = stroker_path(node);
  if (!path) return 0;
  const std::size_t most = std::max(pathops::kPlainStrokeStepBudget, path->elements.size());
  return std::min(geom::flatten_step_count(*path, geom::kFlattenTolerance), most);
}

using Made = FigExportState::StrokeAhead::Made;

// The outline with its digest when the export hands blobs over as made
// (`digest`) and the blob may yet be written.
Made made_outline(const FigExportState& state, std::optional<std::vector<FigBlobBuffer>> blobs, bool digest) {
  Made made;
  for (FigBlobBuffer& bytes : *blobs) {
    FigMadeBlob& part = made.parts.emplace_back(FigMadeBlob{std::move(bytes), std::nullopt});
    if (digest && !part.bytes.empty() && !fig_blob_unshared(state, part.bytes.size()))
      part.digest = fig_blob_digest(part.bytes);
  }
  return made;
}

// The layer's outline made ahead of the walk. When the export hands blobs
// over as made, a part that could only be dropped is dropped as soon as its
// start is written: past the blobs' limit the stroker went on to make
// hundreds of megabytes of outlines that no layer kept.
Made made_ahead(const FigExportState& state, const doc::Node& node, bool digest) {
  return made_outline(state, stroker_blob(node, digest ? &state : nullptr), digest);
}

}  // namespace

// The large outlines, made in the walk's order on threads of their own
// while the walk writes the layers before them: one after another on the
// walk, they were over half of a large export's time. A layer the walk
// reaches before its outline was begun is left to the walk.
class FigExportState::StrokeAhead::LargeOutlines {
 public:
  LargeOutlines(const FigExportState& state, std::vector<const doc::Node*> order, bool digest)
      : state_(state), queue_(order.begin(), order.end()), digest_(digest) {
    const std::size_t threads = std::min(kLargeOutlineThreads, queue_.size());
    for (std::size_t i = 0; i < threads; ++i)
      threads_.push_back(base::start_named_thread("fig-outlines", [this](std::stop_token stop) { run(stop); }));
  }
  LargeOutlines(const LargeOutlines&) = delete;
  LargeOutlines& operator=(const LargeOutlines&) = delete;
  ~LargeOutlines() {
    for (std::jthread& thread : threads_) thread.request_stop();
    woken_.notify_all();
  }

  // The layer's outline when a thread made it or is making it (waiting for
  // it then); none when it was not begun (it is then not made here).
  std::optional<std::optional<Made>> take(doc::NodeId id) {
    std::unique_lock lock(mutex_);
    woken_.wait(lock, [&] { return std::find(making_.begin(), making_.end(), id) == making_.end(); });
    for (auto it = done_.begin(); it != done_.end(); ++it)
      if (it->first == id) {
        std::optional<Made> made = std::move(it->second);
        done_.erase(it);
        woken_.notify_all();
        return made;
      }
    std::erase_if(queue_, [&](const doc::Node* node) { return node->id == id; });
    return std::nullopt;
  }

 private:
  void run(std::stop_token stop) {
    for (;;) {
      const doc::Node* node = nullptr;
      {
        std::unique_lock lock(mutex_);
        if (!woken_.wait(lock, stop, [&] { return queue_.empty() || done_.size() < kLargeOutlinesAhead; })) return;
        if (queue_.empty()) break;
        node = queue_.front();
        queue_.pop_front();
        making_.push_back(node->id);
      }
      std::optional<Made> made = made_ahead(state_, *node, digest_);
      {
        std::lock_guard lock(mutex_);
        done_.emplace_back(node->id, std::move(made));
        std::erase(making_, node->id);
      }
      woken_.notify_all();
    }
  }

  const FigExportState& state_;
  std::mutex mutex_;
  std::condition_variable_any woken_;
  std::deque<const doc::Node*> queue_;
  // The layers being made and those made.
  std::vector<doc::NodeId> making_;
  std::deque<std::pair<doc::NodeId, std::optional<Made>>> done_;
  const bool digest_;
  // Last, so that they stop before the rest goes.
  std::vector<std::jthread> threads_;
};

namespace {

void make_stroke_window(FigExportState& state, std::size_t through) {
  auto& ahead = state.stroke_ahead;
  const std::size_t begin = ahead.next;
  const std::size_t end = std::min(ahead.order.size(), std::max(through + 1, begin + kStrokeWindow));
  std::vector<std::size_t> small;
  for (std::size_t i = begin; i < end; ++i)
    if (!ahead.large[i]) small.push_back(i);
  std::vector<std::optional<Made>> made(end - begin);
  // Blobs handed over as made are found again by their digest: made here,
  // side by side, rather than one after another on the walk.
  const bool digest = static_cast<bool>(state.blob_sink);
  tbb::parallel_for(std::size_t{0}, small.size(), [&](std::size_t k) {
    const std::size_t i = small[k];
    made[i - begin] = made_ahead(state, *ahead.order[i], digest);
  });
  for (std::size_t i = begin; i < end; ++i)
    if (auto& one = made[i - begin]) ahead.blobs.emplace(ahead.order[i]->id, std::move(*one));
  ahead.next = end;
}

// The outline made ahead for a layer, taken out so that it never sits in
// memory twice; none for a layer that is not in the list (one inside an
// instance) or whose outline was taken already (a layer written again).
std::optional<Made> take_stroke_outline(FigExportState& state, doc::NodeId id) {
  auto& ahead = state.stroke_ahead;
  if (ahead.later.erase(id)) {
    if (ahead.large_outlines)
      if (auto made = ahead.large_outlines->take(id)) return std::move(*made);
    const doc::Node* node = state.document.node(id);
    if (!node) return std::nullopt;
    std::optional<std::vector<FigBlobBuffer>> blobs = stroker_blob(*node);
    if (!blobs) return std::nullopt;
    return made_outline(state, std::move(blobs), static_cast<bool>(state.blob_sink));
  }
  if (auto made = ahead.blobs.extract(id)) return std::move(made.mapped());
  const auto at = ahead.position.find(id);
  if (at == ahead.position.end() || at->second < ahead.next || ahead.large[at->second]) return std::nullopt;
  make_stroke_window(state, at->second);
  if (auto made = ahead.blobs.extract(id)) return std::move(made.mapped());
  return std::nullopt;
}

void add_stroke_geometry(FigExportState& state, const doc::Node& node, bool override_mode, FigObject& fields) {
  if (!stroke_outlined(node)) return;
  if (stroke_drawn_as_ring(node, override_mode)) {
    const double w = node.stroke.get().weight;
    const bool full_ellipse = is_full_ellipse(node);
    double outer = 0, inner = 0;
    switch (node.stroke.get().align) {
      case doc::StrokeAlign::Inside: inner = w; break;
      case doc::StrokeAlign::Center: outer = inner = w / 2; break;
      case doc::StrokeAlign::Outside: outer = w; break;
    }
    std::optional<geom::BezierPath> path = offset_shape_outline(node, outer, full_ellipse);
    if (!path) return;
    if (const auto hole = offset_shape_outline(node, -inner, full_ellipse))
      path->elements.insert(path->elements.end(), hole->elements.begin(), hole->elements.end());
    fig_path_geometry(state, "strokeGeometry", *path, true, fields);
    return;
  }
  if (auto ahead = take_stroke_outline(state, node.id)) {
    fig_blob_geometry(state, "strokeGeometry", ahead->parts, false, fields);
    return;
  }
  if (std::optional<std::vector<FigBlobBuffer>> blobs = stroker_blob(node))
    fig_blob_geometry(state, "strokeGeometry", made_outline(state, std::move(blobs), false).parts, false, fields);
}

bool instance_of_present_component(const FigExportState& state, const doc::Node& node) {
  const auto* instance = node.as<doc::kinds::Instance>();
  if (!instance) return false;
  const doc::Node* main = state.document.node(instance->component);
  return main && main->is(NodeType::Component) && state.layer_ids.contains(instance->component) &&
         !state.instances_as_frames.contains(node.id);
}

// What one vertex's style override entry is made of: the corner radius as
// written (by its bits, as entries compare), the handle mirroring, the cap
// and the join, each only when the entry has it.
struct VertexStyle {
  std::optional<std::uint32_t> radius;
  std::optional<doc::HandleMirror> mirror;
  std::optional<doc::StrokeCap> cap;
  std::optional<doc::StrokeJoin> join;

  bool empty() const { return !radius && !mirror && !cap && !join; }
  friend auto operator<=>(const VertexStyle&, const VertexStyle&) = default;
};

VertexStyle vertex_style(const doc::Vertex& v, std::optional<doc::StrokeCap> cap) {
  // Both triangles are written as the one arrow, so they make one entry.
  if (cap == doc::StrokeCap::ReversedTriangle) cap = doc::StrokeCap::TriangleArrow;
  VertexStyle out{.mirror = v.mirror, .cap = cap, .join = v.join};
  if (v.radius > 0) out.radius = std::bit_cast<std::uint32_t>(fig_float(std::isinf(v.radius) ? 0.0 : v.radius));
  return out;
}

// The entry's fields, in the table's order.
FigObject vertex_style_fields(const VertexStyle& style) {
  FigObject out;
  if (style.radius) out.push_back({"cornerRadius", FigValue::raw_float(std::bit_cast<float>(*style.radius))});
  if (style.mirror) out.push_back({"handleMirroring", FigValue::enumeration(mirror_name(*style.mirror))});
  if (style.cap) out.push_back({"strokeCap", FigValue::enumeration(cap_name(*style.cap))});
  if (style.join) out.push_back({"strokeJoin", FigValue::enumeration(join_name(*style.join))});
  return out;
}

double clamp_coordinate(double v) { return std::isfinite(v) ? std::clamp(v, -1e30, 1e30) : 0.0; }

geom::Point clamp_point(geom::Point p) { return {clamp_coordinate(p.x), clamp_coordinate(p.y)}; }

}  // namespace

void precompute_stroke_outlines(FigExportState& state) {
  // The stroker takes most of a large export's walk; its outlines depend on
  // each layer alone, so they are made side by side, a window at a time in
  // the order the walk meets the layers, and the walk only looks them up.
  auto& ahead = state.stroke_ahead;
  std::vector<std::pair<std::uint32_t, const doc::Node*>> numbered;
  for (const auto& [id, local_id] : state.layer_ids)
    if (const doc::Node* node = state.document.node(id);
        node && stroke_outlined(*node) && !stroke_drawn_as_ring(*node, false))
      numbered.emplace_back(local_id, node);
  std::sort(numbered.begin(), numbered.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  ahead.order.reserve(numbered.size());
  for (const auto& [local_id, node] : numbered) {
    ahead.position.emplace(node->id, ahead.order.size());
    ahead.order.push_back(node);
  }
  // The large ones are known from the start, so that their thread begins
  // on them while the walk writes the layers before them.
  std::vector<std::size_t> steps(ahead.order.size());
  tbb::parallel_for(std::size_t{0}, ahead.order.size(),
                    [&](std::size_t i) { steps[i] = stroke_steps(*ahead.order[i]); });
  ahead.large.assign(ahead.order.size(), false);
  std::vector<const doc::Node*> large;
  for (std::size_t i = 0; i < ahead.order.size(); ++i)
    if (steps[i] >= kLargeOutlineSteps) {
      ahead.large[i] = true;
      ahead.later.insert(ahead.order[i]->id);
      large.push_back(ahead.order[i]);
    }
  if (!large.empty())
    ahead.large_outlines =
        std::make_shared<FigExportState::StrokeAhead::LargeOutlines>(state, std::move(large),
                                                                     static_cast<bool>(state.blob_sink));
}

void fig_vector_fields(FigExportState& state, const doc::Node& node, const doc::VectorNetwork& net,
                       FigObject& fields) {
  std::size_t size = net.vertices.size() + net.segments.size();
  for (const doc::Region& region : net.regions)
    for (const auto& loop : region.loops) size += loop.size();
  if (size > kFigMaxNetworkSize) {
    note_loss(state, kFigLargeNetworkNote);
  } else {
    std::vector<std::size_t> degree(net.vertices.size(), 0);
    for (const doc::Segment& s : net.segments) {
      if (s.a < degree.size()) ++degree[s.a];
      if (s.b < degree.size()) ++degree[s.b];
    }
    std::optional<std::size_t> first_end, last_end;
    for (std::size_t i = 0; i < degree.size(); ++i) {
      if (degree[i] != 1) continue;
      if (!first_end) first_end = i;
      last_end = i;
    }
    const doc::StrokeProps& stroke = node.stroke.get();
    const bool point_caps =
        std::any_of(net.vertices.begin(), net.vertices.end(), [](const doc::Vertex& v) { return v.cap.has_value(); });
    const bool per_vertex_caps = stroke.cap_start != stroke.cap_end || point_caps;
    // Each point's cap is written as it is; a reader keeps the two ends'
    // ones, as the layer's.

    // Each distinct entry once, numbered from 1 in order of first use; a
    // network may hold 200,000 vertices, each with a radius of its own, so
    // an entry is found by what it is made of rather than by a search.
    std::vector<VertexStyle> table;
    std::map<VertexStyle, std::uint32_t> numbers;
    FigVectorNetwork out;
    out.vertices.reserve(net.vertices.size());
    for (std::size_t i = 0; i < net.vertices.size(); ++i) {
      const doc::Vertex& v = net.vertices[i];
      std::optional<doc::StrokeCap> cap = v.cap;
      if (!cap && per_vertex_caps) {
        if (first_end == i) cap = stroke.cap_start;
        else if (last_end == i) cap = stroke.cap_end;
      }
      const VertexStyle style = vertex_style(v, cap);
      std::uint32_t number = 0;
      if (!style.empty()) {
        const auto [found, fresh] = numbers.try_emplace(style, static_cast<std::uint32_t>(table.size() + 1));
        if (fresh) table.push_back(style);
        number = found->second;
      }
      out.vertices.push_back({clamp_coordinate(v.x), clamp_coordinate(v.y), number});
    }
    out.segments.reserve(net.segments.size());
    for (const doc::Segment& s : net.segments) out.segments.push_back({s.a, s.b, clamp_point(s.ta), clamp_point(s.tb)});
    for (const doc::Region& region : net.regions)
      out.regions.push_back({0, region.winding == doc::Winding::NonZero ? 1u : 0u, region.loops});

    if (const auto blob = fig_add_blob(state, encode_vector_network_blob(out))) {
      FigValue data = FigValue::object();
      data.add("vectorNetworkBlob", FigValue::unsigned_integer(*blob));
      data.add("normalizedSize", fig_vector(node.width, node.height));
      FigArray overrides;
      for (std::size_t i = 0; i < table.size(); ++i) {
        FigValue entry = FigValue::object();
        entry.add("styleID", FigValue::unsigned_integer(i + 1));
        for (FigEntry& field : vertex_style_fields(table[i])) entry.add(field.name, std::move(field.value));
        overrides.push_back(std::move(entry));
      }
      data.add("styleOverrideTable", FigValue::array(std::move(overrides)));
      add(fields, "vectorData", std::move(data));
    }
  }
  if (net.regions.empty()) return;
  const doc::Winding first = net.regions.front().winding;
  if (std::any_of(net.regions.begin(), net.regions.end(), [&](const doc::Region& r) { return r.winding != first; }))
    note_loss(state, kFigMixedWindingNote);
  fig_path_geometry(state, "fillGeometry", doc::to_path(net), first == doc::Winding::EvenOdd, fields);
}

void fig_export_node_fields(FigExportState& state, const doc::Node& node, const doc::Node* parent,
                            FigObject& fields) {
  add(fields, "visible", FigValue::boolean(node.visible));
  add(fields, "locked", FigValue::boolean(node.locked));
  add(fields, "opacity", FigValue::number(node.opacity));
  add(fields, "blendMode", FigValue::enumeration(fig_blend_mode_name(node.blend)));
  add(fields, "size", fig_vector(node.width, node.height));
  add(fields, "transform", fig_matrix(node.transform));
  if (node.is_mask) {
    add(fields, "mask", FigValue::boolean(true));
    const std::string_view type = node.mask_type == doc::MaskType::Alpha    ? "ALPHA"
                                  : node.mask_type == doc::MaskType::Vector ? "OUTLINE"
                                                                            : "LUMINANCE";
    add(fields, "maskType", FigValue::enumeration(type));
  }
  const FigBindings bound = fig_variable_bindings(state, node);
  const FigPaintBindings& bindings = bound.paints;
  const FigPaintBindings none;
  const auto* text = node.as<doc::kinds::Text>();
  // A text draws with its whole-text style's fills when that style has a
  // list of its own, even an empty one, and with the layer's otherwise.
  const bool style_fills = text && text->style.fills;
  if (style_fills) {
    add(fields, "fillPaints", fig_paint_list(state, *text->style.fills, FigPaintList::Fill, none));
  } else {
    add(fields, "fillPaints", fig_paint_list(state, node.fills.get(), FigPaintList::Fill, bindings));
  }
  add(fields, "strokePaints", fig_paint_list(state, node.strokes.get(), FigPaintList::Stroke, bindings));
  note_unwritten_paint_bindings(state, style_fills ? std::span<const doc::Paint>() : node.fills.get(),
                                node.strokes.get(), bindings);
  add_stroke_fields(state, node, fields);
  const std::vector<doc::Effect>& effects = node.cold().effects;
  if (!effects.empty()) {
    FigArray out;
    out.reserve(effects.size());
    for (std::size_t i = 0; i < effects.size(); ++i)
      out.push_back(fig_effect_message(state, effects[i], i, bound.effects));
    add(fields, "effects", FigValue::array(std::move(out)));
  }
  add_corner_fields(node, fields);
  add(fields, "horizontalConstraint", FigValue::enumeration(horizontal_name(node.constraints.horizontal)));
  add(fields, "verticalConstraint", FigValue::enumeration(vertical_name(node.constraints.vertical)));
  if (any_of_kinds(node.kind.type(),
                   {NodeType::Frame, NodeType::Section, NodeType::Component, NodeType::ComponentSet, NodeType::Instance}))
    add(fields, "frameMaskDisabled", FigValue::boolean(!node.clip));
  fig_layout_fields(state, node, parent, bound.grids, fields);
  fig_export_and_prototype_fields(state, node, fields);
  add_style_links(state, node, fields);
  if (!bound.entries.empty()) {
    FigValue map = FigValue::object();
    map.add("entries", FigValue::array(bound.entries));
    add(fields, "variableConsumptionMap", std::move(map));
  }
  const doc::NodeRare& rare = node.rare();
  fig_variable_modes(state, rare.var_modes, fields);
  if (!rare.guides.empty()) note_loss(state, kFigGuidesNote);
  if (!rare.annotations.empty() || !rare.dev_resources.empty() || !rare.code_links.empty() ||
      rare.dev_status != doc::DevStatus::None)
    note_loss(state, kFigDevModeNote);
  if (!rare.plugin_data.empty()) note_loss(state, kFigPluginDataNote);
}

bool fig_export_kind_fields(FigExportState& state, const doc::Node& node, const doc::Node* parent,
                            FigObject& fields, bool override_mode) {
  if (auto outlined = one_sided_stroke_outline(node)) {
    note_loss(state, kFigOneSidedOutlineNote);
    // The stroke's weights and the layer's own hidden fills have no place
    // on the outline: their values are kept with the stroke, their
    // variables are not.
    if (outlined->first.rare().bound.size() < node.rare().bound.size()) note_loss(state, kFigUnboundFieldNote);
    const bool children = fig_export_kind_fields(state, outlined->first, parent, fields, override_mode);
    FigValue plugin = FigValue::object();
    plugin.add("pluginID", FigValue::text(std::string(kFigStrokePluginId)));
    plugin.add("value", FigValue::text(std::move(outlined->second)));
    plugin.add("key", FigValue::text(std::string(kFigStrokePluginKey)));
    add(fields, "pluginData", FigValue::array({std::move(plugin)}));
    return children;
  }
  const NodeType type = node.kind.type();
  const bool as_instance = instance_of_present_component(state, node);
  if (type == NodeType::Instance && !as_instance && !override_mode) note_loss(state, kFigMissingComponentNote);
  if (!override_mode) add(fields, "type", FigValue::enumeration(as_instance ? "INSTANCE" : fig_type_name(type)));
  add(fields, "name", fig_str(fig_name(state, node.name)));
  fig_export_node_fields(state, node, parent, fields);

  if (type == NodeType::Group) {
    add(fields, "resizeToFit", FigValue::boolean(true));
  } else if (const auto* section = node.as<doc::kinds::Section>()) {
    add(fields, "sectionContentsHidden", FigValue::boolean(section->contents_hidden));
  } else if (const auto* ellipse = node.as<doc::kinds::Ellipse>()) {
    FigValue arc = FigValue::object();
    arc.add("startingAngle", FigValue::number(ellipse->start));
    arc.add("endingAngle", FigValue::number(ellipse->start + ellipse->sweep));
    arc.add("innerRadius", FigValue::number(ellipse->inner));
    add(fields, "arcData", std::move(arc));
  } else if (const auto* polygon = node.as<doc::kinds::Polygon>()) {
    add(fields, "count", FigValue::unsigned_integer(polygon->count));
  } else if (const auto* star = node.as<doc::kinds::Star>()) {
    add(fields, "count", FigValue::unsigned_integer(star->count));
    add(fields, "starInnerScale", FigValue::number(star->inner_ratio));
  } else if (const auto* vector = node.as<doc::kinds::Vector>()) {
    fig_vector_fields(state, node, vector->network, fields);
  } else if (const auto* boolean = node.as<doc::kinds::BooleanOp>()) {
    add(fields, "booleanOperation", FigValue::enumeration(boolean_name(boolean->op)));
    bool mixed = false;
    state.document.find_nodes(node.children, [&](std::size_t, const doc::Node* child) {
      mixed = mixed || (child && child->bool_op.has_value());
    });
    if (mixed) note_loss(state, kFigMixedBooleanNote);
  } else if (const auto* text = node.as<doc::kinds::Text>()) {
    const doc::TextAutoResize resize = fig_text_resize(text->auto_resize, node.child_layout.get());
    if (resize != text->auto_resize) note_loss(state, kFigFixedTextNote);
    fig_text_fields(state, *text, node.fills.get(), fields, resize);
  } else if (const auto* component = node.as<doc::kinds::Component>(); component && !override_mode) {
    FigArray defs;
    for (const auto& [name, def] : component->props)
      if (auto written = fig_component_prop_def(state, name, def)) defs.push_back(std::move(*written));
    if (!defs.empty()) add(fields, "componentPropDefs", FigValue::array(std::move(defs)));
    if (std::any_of(component->props.begin(), component->props.end(),
                    [](const auto& p) { return std::holds_alternative<doc::SlotProp>(p.second); }))
      note_loss(state, kFigSlotNote);
    if (!component->description.empty()) add(fields, "symbolDescription", fig_str(component->description));
  } else if (const auto* set = node.as<doc::kinds::ComponentSet>(); set && !override_mode) {
    add(fields, "isStateGroup", FigValue::boolean(true));
    if (!set->description.empty()) add(fields, "symbolDescription", fig_str(set->description));
  } else if (const auto* instance = node.as<doc::kinds::Instance>(); instance && as_instance && !override_mode) {
    fig_instance_overrides(state, node, instance->component, fields);
  }
  add_fill_geometry(state, node, override_mode, fields);
  add_stroke_geometry(state, node, override_mode, fields);
  return !as_instance;
}

}  // namespace sketvane::format
