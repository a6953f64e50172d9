#pragma once

// The editor state of a tab as callers see it: the canvas view (the whole
// answer of view.get and view.set), the text being edited ("textEdit" of
// document.inspect) and the vector edit state ("overlay", "network",
// "mirroring" and each of "widthPoints" of vector.edit.state). Written only. Every object keeps its
// keys in byte order; ids, indices and counts are integers; floats that are
// not finite are null; a point is [x, y].

#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "base/json/value.hpp"
#include "doc/vector/vector_network.hpp"
#include "engine/core/tab_state.hpp"
#include "geom/point.hpp"

namespace sketvane::engine {

// One Bézier handle shown in vector edit mode: the handle of segment `seg`
// at its start vertex (start) or at its end vertex.
struct VectorHandleView {
  std::uint64_t seg = 0;
  bool start = false;
  geom::Point vertex;
  geom::Point handle;
  friend bool operator==(const VectorHandleView&, const VectorHandleView&) = default;
};

// What vector edit mode draws on the canvas. Each segment is taken as a
// cubic: [start, first control point, second control point, end].
struct VectorEditOverlay {
  std::vector<std::array<geom::Point, 4>> segments;
  std::vector<geom::Point> vertices;
  std::vector<VectorHandleView> handles;
  std::vector<std::uint64_t> selected_vertices;
  std::vector<std::uint64_t> selected_segments;
  // (segment index, the handle at the segment's start).
  std::vector<std::pair<std::uint64_t, bool>> selected_handles;
  std::optional<std::uint64_t> anchor;
  friend bool operator==(const VectorEditOverlay&, const VectorEditOverlay&) = default;
};

// One width point of a variable-width stroke as the width tool shows it.
struct WidthPointView {
  std::uint64_t index = 0;
  geom::Point at;
  std::array<geom::Point, 2> sides{};
  double width = 0;
  bool one_sided = false;
  friend bool operator==(const WidthPointView&, const WidthPointView&) = default;
};

// The 24 keys of the view, all written: "cx", "cy", "zoom", "vw", "vh" as
// floats, "pixel_scale" as an integer, the rest as flags.
base::json::Value view_state_to_value(const ViewState& view);
// {"id", "caret", "anchor", "created"}, and "preedit" {"text", "cursor"}
// while a composition is under way.
base::json::Value text_edit_session_to_value(const TextEditSession& edit);
// {"segments", "vertices", "handles", "selectedVertices", "selectedSegments",
// "selectedHandles", "anchor"}, all written; a handle is {"seg", "start",
// "vertex", "handle"}, a selected handle [segment, start]; no anchor is null.
base::json::Value vector_edit_overlay_to_value(const VectorEditOverlay& overlay);
// {"index", "at", "sides", "width", "oneSided"}.
base::json::Value width_point_view_to_value(const WidthPointView& point);
// {"vertices", "segments", "regions"} in the forms of the document file
// ("network" of vector.edit.state).
base::json::Value vector_network_to_value(const doc::VectorNetwork& network);
// "none", "angle" or "angleAndLength".
base::json::Value handle_mirror_to_value(doc::HandleMirror mirror);

}  // namespace sketvane::engine
