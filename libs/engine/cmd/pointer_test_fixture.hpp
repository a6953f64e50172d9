#pragma once

// The canvas tools' tests: an engine on a test document fed pointer
// requests as the control protocol writes them.

#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "base/json/reader.hpp"
#include "base/json/writer.hpp"
#include "doc/tree/document_test_fixture.hpp"
#include "doc/tree/geometry.hpp"
#include "engine/cmd/pointer_tools.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/engine.hpp"

namespace sketvane::engine::testing {

// An engine on a test document at zoom 1, fed pointer requests written as
// the control protocol writes them.
struct Canvas {
  doc::testing::TestDoc t;
  Engine engine;

  void open() {
    engine = Engine::from_document(t.doc);
    OpenDoc& tab = *engine.active_tab();
    tab.view.zoom = 1;
    tab.view.center_x = 0;
    tab.view.center_y = 0;
  }
  OpenDoc& tab() { return *engine.active_tab(); }
  const doc::Document& doc() { return *tab().document; }
  const doc::Node& node(NodeId id) { return *doc().node(id); }

  // "" when every event was taken, else the first error's text.
  std::string send(std::string_view request) {
    auto params = base::json::parse(request);
    EXPECT_TRUE(params.has_value()) << request;
    if (!params) return "bad json";
    const double zoom = engine.active_tab() ? engine.active_tab()->view.zoom : 1;
    auto events = pointer_events_for(*params, zoom, {});
    if (!events) return events.error();
    for (const PointerEvent& e : *events) {
      if (auto done = handle_pointer(engine, e); !done) return done.error().to_string();
    }
    return "";
  }
  std::string run(std::string_view command, std::string_view args) {
    auto params = base::json::parse(args);
    auto r = execute_command(engine, command, *params);
    return r ? "" : r.error().to_string();
  }
  // The command's result as JSON text, or its error's text.
  std::string result(std::string_view command, std::string_view args) {
    auto params = base::json::parse(args);
    EXPECT_TRUE(params.has_value()) << args;
    if (!params) return "bad json";
    auto r = execute_command(engine, command, *params);
    return r ? base::json::to_string(*r) : r.error().to_string();
  }
  std::string node_json(NodeId id) { return result("node.get", "{\"id\":" + std::to_string(id) + "}"); }
  std::size_t undo_count() { return tab().undo.size(); }
  std::string last_undo_title() { return tab().undo.empty() ? "" : tab().undo.back().title; }
  geom::Point origin(NodeId id) {
    const geom::Transform w = doc::world_transform(doc(), id);
    return {w.e, w.f};
  }
};

}  // namespace sketvane::engine::testing
