/*
 * Changes the vector edit selection held in the active tab's session, and points a segment's
 * handle in a working document. The selection functions all pass a small lambda to one shared
 * helper, which finds the tab, runs the lambda on the session and counts the change. The handle
 * edit takes its document from the caller instead, touches neither session nor counter, and ends
 * by refitting the layer.
 */
#include "engine/vectoredit/pointer/session_updates.hpp"

#include <algorithm>
#include <string>
#include <utility>

#include "engine/core/engine.hpp"
#include "engine/core/vector_refit.hpp"
#include "engine/vectoredit/edit_commands_p.hpp"
#include "engine/vectoredit/network_commands.hpp"
#include "engine/vectoredit/network_ops_p.hpp"
#include "engine/vectoredit/point_edits.hpp"
#include "engine/vectoredit/session.hpp"

namespace sketvane::engine::vectoredit {

namespace {

// The frame every update shares: the change on the live session when
// there is one, and the counter bumped either way.
template <class Change>
std::expected<void, CommandError> update_session(Engine& engine, Change&& change) {
  OpenDoc* tab = engine.active_tab();
  if (!tab) return std::unexpected(CommandError::no_open_document());
  // The lambda runs here, before the caller returns, so callers can capture their arguments by
  // reference.
  if (tab->edit.vector_edit) change(*tab->edit.vector_edit);
  ++tab->change_counter;
  return {};
}

}  // namespace

std::expected<void, CommandError> select_only_vertex(Engine& engine, std::uint64_t vertex) {
  return update_session(engine, [&](VectorEditSession& s) {
    // The clear has to come first, since it would also empty the point set on the next line.
    clear_vector_selection(s, false);
    s.vertices = {vertex};
  });
}

std::expected<void, CommandError> select_only_segment(Engine& engine, std::uint64_t segment) {
  return update_session(engine, [&](VectorEditSession& s) {
    clear_vector_selection(s, false);
    s.segments = {segment};
  });
}

std::expected<void, CommandError> clear_vector_selection(Engine& engine) {
  // The two-argument call picks the overload that works on a session, so this function does not
  // call itself.
  return update_session(engine, [](VectorEditSession& s) { clear_vector_selection(s, false); });
}

std::expected<void, CommandError> toggle_segment_selection(Engine& engine, std::uint64_t segment) {
  return update_session(engine, [&](VectorEditSession& s) {
    // Erasing keeps the order of the rest: toggling 4 in {4, 7, 4} leaves {7, 4}, with 4 still
    // selected through its second entry.
    if (auto it = std::find(s.segments.begin(), s.segments.end(), segment); it != s.segments.end())
      s.segments.erase(it);
    else
      s.segments.push_back(segment);
  });
}

std::expected<void, CommandError> set_handle_selection(Engine& engine, std::vector<HandleRef> handles) {
  return update_session(engine, [&](VectorEditSession& s) { s.handles = std::move(handles); });
}

std::expected<void, CommandError> set_point_selection(Engine& engine, bool keep, std::vector<std::uint64_t> vertices,
                                                      std::uint64_t pressed, bool additive) {
  return update_session(engine, [&](VectorEditSession& s) {
    if (!keep) clear_vector_selection(s, false);
    s.vertices = std::move(vertices);
    // Matters only with keep set, because otherwise the clear has already emptied the region
    // points. The same goes for additive below.
    std::erase(s.region_vertices, pressed);
    s.handles.clear();
    if (!additive) s.segments.clear();
  });
}

std::expected<void, CommandError> start_pen_from_vertex(Engine& engine, std::uint64_t vertex) {
  return update_session(engine, [&](VectorEditSession& s) {
    s.anchor = vertex;
    s.vertices = {vertex};
  });
}

std::expected<void, CommandError> set_width_point_selection(Engine& engine, std::optional<std::uint64_t> index) {
  return update_session(engine, [&](VectorEditSession& s) { s.width_point = index; });
}

std::expected<void, CommandError> select_added_vertex(Engine& engine, std::uint64_t vertex) {
  return update_session(engine, [&](VectorEditSession& s) {
    s.vertices = {vertex};
    s.segments.clear();
  });
}

std::expected<void, CommandError> select_cut_points(Engine& engine, const std::vector<std::uint64_t>& vertices) {
  return update_session(engine, [&](VectorEditSession& s) {
    s.vertices = vertices;
    s.segments.clear();
  });
}

std::expected<void, CommandError> clear_segment_selection(Engine& engine) {
  return update_session(engine, [](VectorEditSession& s) { s.segments.clear(); });
}

std::expected<void, CommandError> apply_set_handle(doc::Document& document, NodeId layer, std::uint64_t segment,
                                                   bool start, double x, double y, bool independent) {
  auto network = vector_network_mut(document, layer);
  if (!network) return std::unexpected(network.error());
  doc::VectorNetwork& n = **network;
  if (segment < n.segments.size()) {
    const doc::Segment& s = n.segments[segment];
    const std::uint64_t v = start ? s.a : s.b;
    if (v < n.vertices.size()) {
      // Handles are stored relative to their point: with the point at (10, 20), a target of (13,
      // 16) gives (3, -4).
      const geom::Point handle{x - n.vertices[v].x, y - n.vertices[v].y};
      // Tested before the write, so a refused target never reaches the segment.
      if (!geom::is_finite(handle)) return std::unexpected(CommandError::failed(std::string(kPointsOutOfRange)));
      set_handle(n, segment, start, handle, independent);
    }
  }
  return refit_vector_layer(document, layer);
}

}  // namespace sketvane::engine::vectoredit
