/*
 * Checks the overlay a tool starts with and the report built from the engine's state. The tests
 * set the tool, zoom or edit session directly on the engine and read the report again, which works
 * because handles are computed per call and not kept in the overlay.
 */
#include "engine/canvas/tool_overlay.hpp"

#include <gtest/gtest.h>

#include "base/json/reader.hpp"
#include "base/json/writer.hpp"
#include "doc/tree/tree.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/engine.hpp"

namespace sketvane::engine {
namespace {

namespace json = base::json;

// Returns the entry as JSON text, so a string keeps its quotes and a null entry reads "null",
// distinct from "missing" for an absent key.
std::string report_key(const Engine& engine, std::string_view key) {
  const json::Value report = tool_overlay_json(engine);
  const json::Value* v = report.as_object().find(key);
  return v ? json::to_string(*v) : "missing";
}

TEST(ToolOverlay, EveryToolStartsWithItsCursor) {
  struct Case {
    Tool tool;
    const char* cursor;
  };
  const Case cases[] = {
      {Tool::Move, R"("Default")"},        {Tool::Scale, R"("Default")"},      {Tool::Hand, R"("Grab")"},
      {Tool::Frame, R"("Crosshair")"},     {Tool::Section, R"("Crosshair")"},  {Tool::Slice, R"("Crosshair")"},
      {Tool::Rectangle, R"("Crosshair")"}, {Tool::Line, R"("Crosshair")"},     {Tool::Arrow, R"("Crosshair")"},
      {Tool::Ellipse, R"("Crosshair")"},   {Tool::Polygon, R"("Crosshair")"},  {Tool::Star, R"("Crosshair")"},
      {Tool::Pen, R"({"Pen":"New"})"},     {Tool::Pencil, R"("Crosshair")"},   {Tool::Text, R"("Crosshair")"},
      {Tool::Comment, R"("Comment")"},     {Tool::Eyedropper, R"("Eyedropper")"},
      {Tool::ShapeBuilder, R"("Crosshair")"},
  };
  for (const Case& c : cases) {
    // Compared in JSON form, where the pen's cursor is an object carrying its variant and the
    // others are plain strings.
    EXPECT_EQ(json::to_string(cursor_to_value(default_cursor(c.tool))), c.cursor) << tool_name(c.tool);
  }
  EXPECT_TRUE(empty_tool_overlay(Tool::ShapeBuilder, true).builder_remove);
  // The same true is passed as above, so the difference can come only from the tool.
  EXPECT_FALSE(empty_tool_overlay(Tool::Rectangle, true).builder_remove);
}

TEST(ToolOverlay, ChoosingAToolEmptiesTheOverlay) {
  Engine engine = Engine::from_document(doc::Document("Doc"));
  // A marquee and a guide go in first, so the equality below fails if the command leaves either
  // behind.
  engine.overlay.marquee = Quad{0, 0, 10, 10};
  engine.overlay.guides.push_back({0, 0, 1, 1, "3", false});
  ASSERT_TRUE(execute_command(engine, "tool.set", json::parse(R"({"tool":"pen"})").value()));
  EXPECT_EQ(engine.overlay, empty_tool_overlay(Tool::Pen, false));
  const json::Value report = tool_overlay_json(engine);
  EXPECT_EQ(json::to_string(*report.as_object().find("overlay")->as_object().find("cursor")), R"({"Pen":"New"})");
  EXPECT_EQ(report_key(engine, "tool"), R"("pen")");
  EXPECT_EQ(report_key(engine, "busy"), "false");
}

TEST(ToolOverlay, ShapeHandlesOnlyForTheMoveTool) {
  // An engine made without a document already has the Move tool, so the empty handles here are not
  // due to the tool.
  Engine none;
  EXPECT_EQ(report_key(none, "arcHandles"), "null");
  EXPECT_EQ(report_key(none, "shapeHandles"), "[]");
  EXPECT_EQ(report_key(none, "tool"), R"("move")");
  EXPECT_EQ(report_key(none, "busy"), "false");

  doc::Document d("Doc");
  auto rect = doc::insert_new_node(d, d.pages.front(), doc::NodeKind::of_type(doc::NodeType::Rectangle), "R", 0, 0,
                                   100, 60);
  ASSERT_TRUE(rect);
  Engine engine = Engine::from_document(std::move(d));
  set_selection(engine, {*rect});
  // The text search pins the JSON form of one corner's handle; the size below checks that there
  // are four.
  const std::string handles = report_key(engine, "shapeHandles");
  EXPECT_NE(handles.find(R"("handle":{"corner":3,"kind":"radius"})"), std::string::npos) << handles;
  EXPECT_EQ(overlay_shape_handles(engine).size(), 4u);
  // Assigned without a reset, which is enough for the handles to vanish from the next report.
  engine.tool = Tool::Scale;
  EXPECT_EQ(report_key(engine, "shapeHandles"), "[]");
  EXPECT_EQ(report_key(engine, "arcHandles"), "null");
  engine.tool = Tool::Move;
  // The rectangle's shorter side, 60, times 0.25 gives the 15; tool and selection are as they were
  // when the handles showed.
  engine.active_tab()->view.zoom = 0.25;  // 15 screen points: too small
  EXPECT_EQ(report_key(engine, "shapeHandles"), "[]");
}

TEST(ToolOverlay, ArcHandlesOfTheOneSelectedEllipse) {
  doc::Document d("Doc");
  auto ellipse = doc::insert_new_node(d, d.pages.front(), doc::NodeKind::of_type(doc::NodeType::Ellipse), "E", 0, 0,
                                      100, 60);
  ASSERT_TRUE(ellipse);
  Engine engine = Engine::from_document(std::move(d));
  set_selection(engine, {*ellipse});
  const std::string arcs = report_key(engine, "arcHandles");
  // Only the sweep handle is present on a plain ellipse, with ratio and start null. The comparison
  // stops after the first sweep number, leaving the rest of the text open.
  EXPECT_TRUE(arcs.starts_with(R"({"id":2,"ratio":null,"start":null,"sweep":[90.0,)")) << arcs;
  ASSERT_TRUE(overlay_arc_handles(engine).has_value());
  engine.tool = Tool::Scale;
  EXPECT_EQ(report_key(engine, "arcHandles"), "null");
  engine.tool = Tool::Move;
  // The Move tool is restored before the session is set, so the null that follows comes from the
  // vector edit session alone.
  engine.active_tab()->edit.vector_edit = VectorEditSession{.id = *ellipse};
  EXPECT_EQ(report_key(engine, "arcHandles"), "null");
  EXPECT_FALSE(overlay_arc_handles(engine).has_value());
}

}  // namespace
}  // namespace sketvane::engine
