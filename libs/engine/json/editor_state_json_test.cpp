/*
 * The rows here call the writers for the canvas view, the text edit session, the vector edit
 * overlay and the width point, and compare the printed text with a literal. Because whole texts
 * are compared, a row fails on a missing key, a changed key order, an integer printed with a
 * fraction or a float printed without one. Each row builds its own input inside a lambda, so rows
 * share no state and can be moved or added freely.
 */
#include "engine/json/editor_state_json.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "engine/json/golden_test_support.hpp"

namespace sketvane::engine {
namespace {

// JSON has no number for NaN or the infinities, so wherever these two constants go in, the
// expected text holds null.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The three flags set here are the opposite of their defaults: rulers and ui_hidden start false,
// snap_pixel starts true. Comparing this row with the default row shows that each of them reaches
// its own key.
ViewState odd_view() {
  ViewState v;
  v.center_x = 10.5;
  v.center_y = -3;
  // Only "zoom" turns to null; the finite floats beside it still print as numbers, such as -3.0
  // for the whole number -3.
  v.zoom = kInf;
  v.view_width = 800;
  v.view_height = 600;
  v.pixel_scale = 255;
  v.rulers = true;
  v.snap_pixel = false;
  v.ui_hidden = true;
  return v;
}

TEST(EditorStateJson, Goldens) {
  // The expected texts are adjacent raw literals that the compiler joins without a separator, so
  // the comma between two keys must stand inside one of the pieces.
  golden::expect_all({
      {"default view: every key, floats with a fraction, the pixel scale an integer",
       [] { return view_state_to_value(ViewState{}); },
       R"({"comments":true,"cx":0.0,"cy":0.0,"frame_outlines":false,"layout_grids":true,"mask_outlines":false,)"
       R"("multiplayer_cursors":true,"outline_bounds":false,"outline_hidden":false,"outlines":false,)"
       R"("outlines_selection":false,"pixel_grid":true,"pixel_preview":false,"pixel_scale":1,"proof_srgb":false,)"
       R"("rulers":false,"show_slices":false,"snap_geometry":true,"snap_objects":true,"snap_pixel":true,)"
       R"("ui_hidden":false,"vh":800.0,"vw":1200.0,"zoom":1.0})"},
      {"zoom not finite is null, pixel scale 255", [] { return view_state_to_value(odd_view()); },
       R"({"comments":true,"cx":10.5,"cy":-3.0,"frame_outlines":false,"layout_grids":true,"mask_outlines":false,)"
       R"("multiplayer_cursors":true,"outline_bounds":false,"outline_hidden":false,"outlines":false,)"
       R"("outlines_selection":false,"pixel_grid":true,"pixel_preview":false,"pixel_scale":255,"proof_srgb":false,)"
       R"("rulers":true,"show_slices":false,"snap_geometry":true,"snap_objects":true,"snap_pixel":false,)"
       R"("ui_hidden":true,"vh":600.0,"vw":800.0,"zoom":null})"},
      {"pixel scale 0",
       [] {
         ViewState v;
         v.pixel_scale = 0;
         // The find must hit, since its result is dereferenced; the value is copied out before the
         // temporary object it points into is destroyed.
         return *view_state_to_value(v).as_object().find("pixel_scale");
       },
       "0"},
      {"text edit without a composition has four keys",
       [] { return text_edit_session_to_value(TextEditSession{.node = 7, .caret = 3, .anchor = 1}); },
       R"({"anchor":1,"caret":3,"created":false,"id":7})"},
      {"text edit with a composition of empty text",
       [] {
         // An engaged but empty Preedit still writes the "preedit" key: what counts is whether the
         // optional is set, not whether its text is empty.
         return text_edit_session_to_value(
             TextEditSession{.node = 7, .caret = 0, .anchor = 0, .created = true, .preedit = Preedit{}});
       },
       R"({"anchor":0,"caret":0,"created":true,"id":7,"preedit":{"cursor":0,"text":""}})"},
      {"text edit with a composition under way",
       [] {
         // The two characters take six bytes in UTF-8 and must print as they are, not as escapes;
         // the cursor is written as given.
         return text_edit_session_to_value(
             TextEditSession{.node = 7, .caret = 0, .anchor = 0, .preedit = Preedit{.text = "かな", .cursor = 2}});
       },
       R"({"anchor":0,"caret":0,"created":false,"id":7,"preedit":{"cursor":2,"text":"かな"}})"},
      {"overlay of a network without segments and without an anchor",
       [] {
         // Only the coordinate that is not finite becomes null, so the point stays a pair:
         // [null,2.0].
         return vector_edit_overlay_to_value(VectorEditOverlay{.vertices = {{kNaN, 2}}});
       },
       R"({"anchor":null,"handles":[],"segments":[],"selectedHandles":[],"selectedSegments":[],)"
       R"("selectedVertices":[],"vertices":[[null,2.0]]})"},
      {"overlay with a segment, a handle and selections",
       [] {
         VectorEditOverlay o;
         // The braces open, from the outside in, the vector, the std::array, the plain array
         // inside it and the first point.
         o.segments = {{{{0, 0}, {1, 0}, {2, 1}, {3, 1}}}};
         o.vertices = {{0, 0}, {3, 1}};
         o.handles = {VectorHandleView{.seg = 0, .start = true, .vertex = {0, 0}, .handle = {1, 0}}};
         o.selected_vertices = {1};
         o.selected_segments = {0};
         // Segment 3 comes before segment 0 and is not among the segments above: the writer keeps
         // the given order and does not check indices against the segment list.
         o.selected_handles = {{3, false}, {0, true}};
         o.anchor = 1;
         return vector_edit_overlay_to_value(o);
       },
       R"({"anchor":1,"handles":[{"handle":[1.0,0.0],"seg":0,"start":true,"vertex":[0.0,0.0]}],)"
       R"("segments":[[[0.0,0.0],[1.0,0.0],[2.0,1.0],[3.0,1.0]]],"selectedHandles":[[3,false],[0,true]],)"
       R"("selectedSegments":[0],"selectedVertices":[1],"vertices":[[0.0,0.0],[3.0,1.0]]})"},
      {"overlay with a handle whose coordinates are not finite",
       [] {
         return vector_edit_overlay_to_value(VectorEditOverlay{
             .handles = {VectorHandleView{.seg = 4, .start = false, .vertex = {1, -kInf}, .handle = {kNaN, 0.25}}}});
       },
       R"({"anchor":null,"handles":[{"handle":[null,0.25],"seg":4,"start":false,"vertex":[1.0,null]}],)"
       R"("segments":[],"selectedHandles":[],"selectedSegments":[],"selectedVertices":[],"vertices":[]})"},
      {"width point",
       [] {
         // Both sides are written even when one_sided is true.
         return width_point_view_to_value(WidthPointView{
             .index = 2, .at = {5, 5}, .sides = {{{5, 3}, {5, 7}}}, .width = 4, .one_sided = true});
       },
       R"({"at":[5.0,5.0],"index":2,"oneSided":true,"sides":[[5.0,3.0],[5.0,7.0]],"width":4.0})"},
      {"width point with a width not finite",
       [] { return width_point_view_to_value(WidthPointView{.width = kNaN}); },
       R"({"at":[0.0,0.0],"index":0,"oneSided":false,"sides":[[0.0,0.0],[0.0,0.0]],"width":null})"},
  });
}

}  // namespace
}  // namespace sketvane::engine
