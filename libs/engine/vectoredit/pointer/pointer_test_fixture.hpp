#pragma once

// The vector edit pointer's tests: the vector edit document (Path, id 19:
// the square (0, 200)..(100, 300) with a curved first segment) in vector
// edit mode, fed pointer requests written as the control protocol writes
// them. Snapping is off unless a test turns it on.

#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "base/json/reader.hpp"
#include "doc/tree/geometry.hpp"
#include "engine/cmd/pointer_tools.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/pointer_event.hpp"
#include "engine/core/vector_session.hpp"
#include "engine/vectoredit/session.hpp"
#include "engine/vectoredit/vector_test_fixture.hpp"

namespace sketvane::engine::testing {

struct VectorCanvas {
  Engine engine = vector_edit_engine();

  explicit VectorCanvas(std::string_view ids = "[19]") {
    EXPECT_EQ(vector_answer(engine, "vector.edit.begin", "{\"ids\":" + std::string(ids) + "}").substr(0, 6),
              R"({"id":)");
    tab().view.snap_objects = false;
    tab().view.snap_pixel = false;
  }
  OpenDoc& tab() { return *engine.active_tab(); }
  const doc::Document& doc() { return *tab().document; }
  VectorEditSession& session() { return *tab().edit.vector_edit; }
  bool editing() { return tab().edit.vector_edit.has_value(); }

  // "" when every event was taken, else the first error's text.
  std::string send(std::string_view request) {
    auto params = base::json::parse(request);
    EXPECT_TRUE(params.has_value()) << request;
    if (!params) return "bad json";
    auto events = pointer_events_for(*params, tab().view.zoom, {});
    if (!events) return events.error();
    for (const PointerEvent& e : *events)
      if (auto done = handle_pointer(engine, e); !done) return done.error().to_string();
    return "";
  }
  std::string run(std::string_view command, std::string_view args = "{}") {
    return vector_answer(engine, command, args);
  }
  // A point of a layer on the page.
  geom::Point page(std::uint64_t v, NodeId layer = 19) {
    const doc::VectorNetwork* n = vector_network_of(doc(), layer);
    if (!n || v >= n->vertices.size()) return {NAN, NAN};
    return doc::world_transform(doc(), layer).apply({n->vertices[v].x, n->vertices[v].y});
  }
  std::size_t points(NodeId layer = 19) {
    const doc::VectorNetwork* n = vector_network_of(doc(), layer);
    return n ? n->vertices.size() : 0;
  }
  const doc::Segment& segment(std::uint64_t s, NodeId layer = 19) {
    return vector_network_of(doc(), layer)->segments.at(s);
  }
  std::size_t undo_count() { return tab().undo.size(); }
  std::string last_undo_title() { return tab().undo.empty() ? "" : tab().undo.back().title; }
};

#define EXPECT_AT(point, px, py)          \
  do {                                    \
    const geom::Point at_ = (point);      \
    EXPECT_NEAR(at_.x, (px), 1e-6) << #point; \
    EXPECT_NEAR(at_.y, (py), 1e-6) << #point; \
  } while (false)

}  // namespace sketvane::engine::testing
