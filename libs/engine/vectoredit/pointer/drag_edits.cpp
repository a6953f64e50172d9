/*
 * Turns the current pointer state of a vector edit drag into a change of the layer's network or of
 * the selected points. A network edit is packed as a callback, run by `gesture_step` on the
 * working document that `live_edit` supplies, and usually wrapped by `refitting` so that the
 * layer's refit follows the change. Since a step starts again from the gesture's start document,
 * indices are those of that document and offsets run from the press, not from the previous step.
 * The selection functions bypass this path: they write straight into the tab's session and raise
 * its change counter.
 */
#include "engine/vectoredit/pointer/drag_edits.hpp"

#include <algorithm>
#include <cmath>

#include "doc/tree/geometry.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/live_edit.hpp"
#include "engine/core/vector_refit.hpp"
#include "engine/core/vector_session.hpp"
#include "engine/vectoredit/edit_commands_p.hpp"
#include "engine/vectoredit/network_commands.hpp"
#include "engine/vectoredit/network_ops_p.hpp"
#include "engine/vectoredit/pen_paths.hpp"
#include "engine/vectoredit/point_edits.hpp"
#include "engine/vectoredit/session.hpp"

namespace sketvane::engine::vectoredit {

namespace {

using geom::Point;

// Runs a network edit that ends with the refit of the layer.
NetworkEdit refitting(NodeId layer, std::function<void(doc::VectorNetwork&)> edit) {
  // The edit is moved into the returned function, but the lambdas given here capture their
  // caller's locals by reference, so the result has to be used up before that caller returns. The
  // refit runs even when the edit left the network alone, and its error becomes the error of the
  // step.
  return [layer, edit = std::move(edit)](doc::Document& d, doc::VectorNetwork& n) -> std::expected<void, CommandError> {
    edit(n);
    return refit_vector_layer(d, layer);
  };
}

// The selected points of the layer in the session: the active layer's, an
// other edited layer's, or none for a layer in neither.
std::vector<std::uint64_t>* selected_points_of(VectorEditSession& session, NodeId layer) {
  // The result points into the session itself, so writing through it changes the selection; it
  // stays valid only while `others` is not resized.
  if (layer == session.id) return &session.vertices;
  for (EditedLayer& other : session.others)
    if (other.id == layer) return &other.vertices;
  return nullptr;
}

// Replaces each base layer's selected points by its base points followed
// by the picked ones that are not among them yet.
template <class Pick>
std::expected<void, CommandError> select_points_over(Engine& engine, std::span<const EditedLayer> bases, Pick&& pick) {
  // Starting from the base points rather than the present selection lets points drop out again
  // when the marquee or lasso shrinks. With base {3}, a pick of {1, 3} gives {3, 1}, and a
  // following empty pick gives {3}.
  OpenDoc* tab = engine.active_tab();
  if (!tab) return std::unexpected(CommandError::no_open_document());
  if (tab->edit.vector_edit) {
    const doc::Document& d = *tab->document;
    VectorEditSession& session = *tab->edit.vector_edit;
    for (const EditedLayer& base : bases) {
      std::vector<std::uint64_t> points = base.vertices;
      // A layer without a network picks nothing, yet its selection is still put back to the base
      // points below.
      if (const doc::VectorNetwork* network = vector_network_of(d, base.id)) {
        for (std::uint64_t v : pick(d, *network, base.id))
          if (std::find(points.begin(), points.end(), v) == points.end()) points.push_back(v);
      }
      if (std::vector<std::uint64_t>* selected = selected_points_of(session, base.id)) *selected = std::move(points);
    }
  }
  ++tab->change_counter;
  return {};
}

}  // namespace

std::expected<void, CommandError> gesture_step(Engine& engine, NodeId layer, const NetworkEdit& edit) {
  return live_edit(engine, [&](doc::Document& d) -> std::expected<void, CommandError> {
    // The network is looked up inside the callback because it has to belong to the working
    // document; a pointer taken from the tab's document would edit the wrong copy.
    auto network = vector_network_mut(d, layer);
    if (!network) return std::unexpected(network.error());
    return edit(d, **network);
  });
}

std::expected<void, CommandError> apply_move_points(Engine& engine, NodeId layer,
                                                    std::optional<std::pair<std::uint64_t, double>> split,
                                                    std::span<const std::uint64_t> points,
                                                    std::span<const LayerPoints> others, Point local_delta,
                                                    Point page_delta) {
  return gesture_step(engine, layer, [&](doc::Document& d, doc::VectorNetwork& n) -> std::expected<void, CommandError> {
    // The split is repeated on every step, since the start document does not have the new point
    // yet. It comes before the move so that `points` can name that point; the index it returns is
    // not passed on, so the caller must already have listed it.
    if (split) (void)split_segment(n, split->first, split->second);
    // With a delta that is not finite, the split and the refit still take effect and only the move
    // is left out.
    if (geom::is_finite(local_delta)) {
      if (auto r = move_points(n, points, local_delta); !r) return r;
    }
    if (auto r = refit_vector_layer(d, layer); !r) return r;
    for (const LayerPoints& other : others) {
      // Each layer takes the page offset in its own units, as placed in
      // the edited document.
      const std::optional<Point> local = local_offset(doc::world_transform(d, other.layer), page_delta);
      // A missing layer fails the step even when there is no local offset to apply, and the moves
      // already made to the layers before it are dropped with it. A layer drawn at twice its size
      // takes a page delta of (10, 0) as (5, 0).
      auto network = vector_network_mut(d, other.layer);
      if (!network) return std::unexpected(network.error());
      if (local) {
        if (auto r = move_points(**network, other.points, *local); !r) return r;
      }
      if (auto r = refit_vector_layer(d, other.layer); !r) return r;
    }
    return {};
  });
}

std::expected<void, CommandError> apply_edit_handle(Engine& engine, NodeId layer, std::uint64_t segment,
                                                    bool at_start, Point local_pointer, Point grab_offset,
                                                    std::span<const HandleAtPress> others, bool independent) {
  return gesture_step(engine, layer, refitting(layer, [&](doc::VectorNetwork& n) {
                        // An index out of range ends the edit before any handle is set, the other
                        // handles included; the step itself still succeeds.
                        if (segment >= n.segments.size()) return;
                        const doc::Segment& s = n.segments[segment];
                        const std::uint64_t v = at_start ? s.a : s.b;
                        if (v >= n.vertices.size()) return;
                        // Handles are stored relative to their vertex. With the vertex at (10,
                        // 10), the pointer at (16, 10) and a grab offset of (4, 0), the handle
                        // becomes (6, 0) and the change is (2, 0), so another handle that was (0,
                        // 5) at the press becomes (2, 5).
                        const Point offset = local_pointer - Point{n.vertices[v].x, n.vertices[v].y};
                        set_handle(n, segment, at_start, offset, independent);
                        const Point change = offset - grab_offset;
                        for (const HandleAtPress& h : others)
                          set_handle(n, h.segment, h.at_start, h.offset + change, independent);
                      }));
}

std::expected<void, CommandError> apply_vertex_transform(Engine& engine, NodeId layer,
                                                         std::span<const std::uint64_t> points,
                                                         const geom::Transform& page_matrix) {
  // No `refitting` here, because `transform_touched_vertices` finds the layer by its id and refits
  // it itself. Its refusal of an out-of-range move fails the step.
  return gesture_step(engine, layer, [&](doc::Document& d, doc::VectorNetwork&) {
    return transform_touched_vertices(d, layer, points, page_matrix);
  });
}

std::expected<void, CommandError> apply_bend_segment(Engine& engine, NodeId layer, std::uint64_t segment, double t,
                                                     Point local_pointer) {
  return gesture_step(engine, layer,
                      refitting(layer, [&](doc::VectorNetwork& n) {
                        // A pointer too far out to bend through leaves the
                        // last good curve of the drag.
                        (void)bend_segment(n, segment, t, local_pointer);
                      }));
}

std::expected<void, CommandError> apply_bend_vertex(Engine& engine, NodeId layer, std::uint64_t vertex,
                                                    Point local_delta) {
  return gesture_step(engine, layer,
                      refitting(layer, [&](doc::VectorNetwork& n) { pull_handles(n, vertex, local_delta); }));
}

void sharpen_vertex(doc::VectorNetwork& network, std::uint64_t vertex) {
  for (doc::Segment& s : network.segments) {
    // Two separate tests, not an else, since a segment from the vertex to itself has to lose both
    // handles.
    if (s.a == vertex) s.ta = Point{};
    if (s.b == vertex) s.tb = Point{};
  }
  // The range check guards only this access; segments are matched by index alone.
  if (vertex < network.vertices.size()) network.vertices[vertex].mirror.reset();
}

std::expected<void, CommandError> apply_sharpen_vertex(Engine& engine, NodeId layer, std::uint64_t vertex) {
  return gesture_step(engine, layer, refitting(layer, [&](doc::VectorNetwork& n) { sharpen_vertex(n, vertex); }));
}

std::expected<std::optional<std::uint64_t>, CommandError> apply_pen_drag(
    Engine& engine, NodeId layer, const PenTarget& target, std::optional<std::pair<double, double>> pen_tangent,
    std::optional<std::pair<double, double>> handle) {
  std::optional<std::uint64_t> made;
  auto r = gesture_step(engine, layer, refitting(layer, [&](doc::VectorNetwork& n) {
                          // A click that makes nothing leaves `made` empty without an error, so
                          // the caller can tell it from a failed step.
                          const auto [ok, v] = pen_add_point(n, target, pen_tangent, handle);
                          if (ok) made = v;
                        }));
  // The error is returned before `made` is looked at, so an index from a step that was not
  // installed never gets out.
  if (!r) return std::unexpected(std::move(r.error()));
  return made;
}

std::expected<void, CommandError> apply_paint_bucket(Engine& engine, NodeId layer, std::span<const Point> points) {
  return gesture_step(engine, layer, [&](doc::Document& d, doc::VectorNetwork&) -> std::expected<void, CommandError> {
    auto filled = paint_faces(d, layer, points);
    if (!filled) return std::unexpected(std::move(filled.error()));
    return {};
  });
}

std::expected<void, CommandError> apply_eraser(Engine& engine, NodeId layer, std::span<const Point> points,
                                               double tolerance) {
  // Segments erased by an earlier step are back in the fresh copy, so `points` must hold the whole
  // trail since the press, not just its newest part. What `erase_segments` returns is ignored: a
  // stroke that meets nothing still succeeds.
  return gesture_step(engine, layer,
                      refitting(layer, [&](doc::VectorNetwork& n) { (void)erase_segments(n, points, tolerance); }));
}

std::expected<std::vector<std::uint64_t>, CommandError> apply_cut_click(Engine& engine, NodeId layer,
                                                                        const VectorHover& hit) {
  std::vector<std::uint64_t> made;
  auto r = gesture_step(engine, layer, refitting(layer, [&](doc::VectorNetwork& n) {
                          // A hit that is neither a vertex nor a segment cuts nothing and gives an
                          // empty list. Cutting inside a segment gives two points, one for each
                          // side of the cut.
                          if (const auto* v = std::get_if<VectorHover::Vertex>(&hit.value)) {
                            made = detach_vertex(n, v->index);
                          } else if (const auto* s = std::get_if<VectorHover::Segment>(&hit.value)) {
                            if (auto pair = cut_segment_at(n, s->seg, s->t)) made = {pair->first, pair->second};
                          }
                        }));
  if (!r) return std::unexpected(std::move(r.error()));
  return made;
}

std::expected<std::optional<std::uint64_t>, CommandError> apply_add_point(Engine& engine, NodeId layer,
                                                                          std::uint64_t segment, double t) {
  std::optional<std::uint64_t> added;
  auto r = gesture_step(engine, layer,
                        refitting(layer, [&](doc::VectorNetwork& n) { added = split_segment(n, segment, t); }));
  if (!r) return std::unexpected(std::move(r.error()));
  return added;
}

std::expected<void, CommandError> marquee_select_points(Engine& engine, std::span<const EditedLayer> bases,
                                                        const std::array<double, 4>& rect) {
  return select_points_over(engine, bases, [&](const doc::Document& d, const doc::VectorNetwork& n, NodeId id) {
    const geom::Transform w = doc::world_transform(d, id);
    std::vector<std::uint64_t> inside;
    for (std::uint64_t v = 0; v < n.vertices.size(); ++v) {
      // Points are taken to the page instead of the rectangle into the layer, so the test also
      // holds for a turned layer.
      const Point p = w.apply({n.vertices[v].x, n.vertices[v].y});
      // `rect` is min x, min y, max x, max y and must come in that order, as swapped corners match
      // nothing. From 0 to 10, a point at 0 is inside and one at 10 is not; a rectangle without
      // width or height selects nothing.
      if (rect[0] <= p.x && p.x < rect[2] && rect[1] <= p.y && p.y < rect[3]) inside.push_back(v);
    }
    return inside;
  });
}

std::expected<void, CommandError> lasso_select_points(Engine& engine, std::span<const EditedLayer> bases,
                                                      std::span<const Point> polygon) {
  return select_points_over(engine, bases, [&](const doc::Document& d, const doc::VectorNetwork&, NodeId id) {
    return lasso_hits(d, id, polygon);
  });
}

std::expected<void, CommandError> clear_point_selection(Engine& engine) {
  OpenDoc* tab = engine.active_tab();
  if (!tab) return std::unexpected(CommandError::no_open_document());
  // Points selected in the other edited layers stay, and the session remains open.
  if (tab->edit.vector_edit) {
    tab->edit.vector_edit->vertices.clear();
    tab->edit.vector_edit->segments.clear();
  }
  ++tab->change_counter;
  return {};
}

std::expected<void, CommandError> toggle_point_selection(Engine& engine, std::uint64_t vertex) {
  OpenDoc* tab = engine.active_tab();
  if (!tab) return std::unexpected(CommandError::no_open_document());
  if (tab->edit.vector_edit) {
    std::vector<std::uint64_t>& points = tab->edit.vector_edit->vertices;
    // The vertex is not checked against the network. Order is kept and a new point goes last:
    // toggling 4 in {4, 7} gives {7}, and toggling it again gives {7, 4}.
    if (auto it = std::find(points.begin(), points.end(), vertex); it != points.end())
      points.erase(it);
    else
      points.push_back(vertex);
  }
  ++tab->change_counter;
  return {};
}

}  // namespace sketvane::engine::vectoredit
