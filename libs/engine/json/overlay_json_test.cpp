/*
 * Pins the JSON text of overlays, cursors, hovers and handles. Each row pairs a name with a
 * function that builds a value and the text expected for it. An empty overlay shows that no key is
 * dropped, a busy one shows how filled fields look, and the smaller rows take one cursor, hover,
 * handle or line at a time. NaN serves as the non-finite number throughout.
 */
#include "engine/core/overlay_json.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "engine/json/golden_test_support.hpp"

namespace sketvane::engine {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Fills 18 of the 23 fields. `rubber`, `insert_line`, `drop_cell`, `lasso` and `measure_box` stay
// unset, so null and [] also appear between filled keys.
ToolOverlay busy_overlay() {
  ToolOverlay o;
  // One NaN among the four numbers must blank only its own place, not the whole quad.
  o.marquee = Quad{0, 0, 10, kNaN};
  o.guides = {MeasureLine{.x0 = 0, .y0 = 1, .x1 = 2, .y1 = 3, .label = "12", .dashed = true}};
  o.cursor.value = Cursor::Crosshair{};
  o.pen = {{1, 2}};
  o.drop_target = 5;
  // 2^64 - 1, which neither a signed 64-bit integer nor a double can hold exactly. Its digits,
  // 18446744073709551615, survive only if the number stays unsigned all the way.
  o.swap_target = std::numeric_limits<std::uint64_t>::max();
  o.vector_hover = VectorHover{VectorHover::Vertex{3}};
  o.vector_hover_on = 9;
  o.width_hover = WidthHover{WidthHover::Path{.t = 0.25, .side = HandleSide::Right}};
  o.brush = std::array<double, 3>{4, 5, 6};
  // The second, empty list must stay in the output as [] and not be skipped.
  o.face = {{{0, 0}, {1, 0}, {1, 1}}, {}};
  // Given out of numeric order to show that the list is written as it stands, [2,0], and not
  // sorted.
  o.builder_regions = {2, 0};
  o.builder_remove = true;
  o.scale = ScaleHint{.factor = 2, .pivot = {0, 0}};
  o.arc_hover = ArcHandle::Ratio;
  o.arc = ArcDragHint{.handle = ArcHandle::Start, .label = "90°", .at = {1, 1}};
  o.shape_hover = ShapeHandle{ShapeHandle::Ratio{}};
  // Together with the line above, this covers both alternatives of ShapeHandle, once as a field of
  // the overlay and once nested in a hint.
  o.shape = ShapeDragHint{.handle = ShapeHandle{ShapeHandle::Radius{1}}, .value = 8, .at = {2, 2}};
  return o;
}

TEST(OverlayJson, Goldens) {
  // Whole floats keep their ".0" and integers have none, so the texts also fix the kind of number
  // behind a key: "value":8.0 but "drop_target":5.
  golden::expect_all({
      {"an overlay with nothing to show has all 23 keys", [] { return tool_overlay_to_value(ToolOverlay{}); },
       R"({"arc":null,"arc_hover":null,"brush":null,"builder_regions":[],"builder_remove":false,)"
       R"("cursor":"Default","drop_cell":null,"drop_target":null,"face":[],"guides":[],"insert_line":null,)"
       R"("lasso":[],"marquee":null,"measure_box":null,"pen":[],"rubber":null,"scale":null,"shape":null,)"
       R"("shape_hover":null,"swap_target":null,"vector_hover":null,"vector_hover_on":null,"width_hover":null})"},
      {"a busy overlay", [] { return tool_overlay_to_value(busy_overlay()); },
       R"({"arc":{"at":[1.0,1.0],"handle":"start","label":"90°"},"arc_hover":"ratio","brush":[4.0,5.0,6.0],)"
       R"("builder_regions":[2,0],"builder_remove":true,"cursor":"Crosshair","drop_cell":null,"drop_target":5,)"
       R"("face":[[[0.0,0.0],[1.0,0.0],[1.0,1.0]],[]],)"
       R"("guides":[{"dashed":true,"label":"12","x0":0.0,"x1":2.0,"y0":1.0,"y1":3.0}],"insert_line":null,)"
       R"("lasso":[],"marquee":[0.0,0.0,10.0,null],"measure_box":null,"pen":[[1.0,2.0]],"rubber":null,)"
       R"("scale":{"factor":2.0,"pivot":[0.0,0.0]},)"
       R"("shape":{"at":[2.0,2.0],"handle":{"corner":1,"kind":"radius"},"value":8.0},)"
       R"("shape_hover":{"kind":"ratio"},"swap_target":18446744073709551615,)"
       R"("vector_hover":{"index":3,"kind":"vertex"},"vector_hover_on":9,)"
       R"("width_hover":{"kind":"path","side":"right","t":0.25}})"},
      {"measurement line without text", [] { return measure_line_to_value(MeasureLine{.x1 = kNaN}); },
       R"({"dashed":false,"label":null,"x0":0.0,"x1":null,"y0":0.0,"y1":0.0})"},
      {"resize cursor with a NaN angle", [] { return cursor_to_value(Cursor{Cursor::Resize{kNaN}}); },
       R"({"Resize":null})"},
      {"rotate cursor", [] { return cursor_to_value(Cursor{Cursor::Rotate{45}}); }, R"({"Rotate":45.0})"},
      {"pen cursor closing the path", [] { return cursor_to_value(Cursor{Cursor::Pen{PenCursor::Close}}); },
       R"({"Pen":"Close"})"},
      {"not-allowed cursor", [] { return cursor_to_value(Cursor{Cursor::NotAllowed{}}); }, R"("NotAllowed")"},
      {"hovered segment",
       [] {
         return vector_hover_to_value(VectorHover{VectorHover::Segment{2, 0.5}});
       },
       R"({"kind":"segment","seg":2,"t":0.5})"},
      {"hovered handle",
       [] {
         // `start` is false here and must still be written, since leaving it out would not tell
         // which end is meant.
         return vector_hover_to_value(VectorHover{VectorHover::Handle{1, false}});
       },
       R"({"kind":"handle","seg":1,"start":false})"},
      {"hovered segment at NaN",
       [] {
         // Only "t" turns to null; the segment is still named, even though its number is 0.
         return vector_hover_to_value(VectorHover{VectorHover::Segment{0, kNaN}});
       },
       R"({"kind":"segment","seg":0,"t":null})"},
      {"hovered width handle",
       [] {
         return width_hover_to_value(WidthHover{WidthHover::Handle{1, HandleSide::Left}});
       },
       R"({"index":1,"kind":"handle","side":"left"})"},
      {"hovered width point", [] { return width_hover_to_value(WidthHover{WidthHover::Point{0}}); },
       R"({"index":0,"kind":"point"})"},
      {"corner radius handle of corner 0",
       [] { return shape_handle_to_value(ShapeHandle{ShapeHandle::Radius{0}}); },
       R"({"corner":0,"kind":"radius"})"},
      {"ratio handle", [] { return shape_handle_to_value(ShapeHandle{ShapeHandle::Ratio{}}); },
       R"({"kind":"ratio"})"},
      {"arc handles with hidden start and ratio",
       [] {
         // `start` and `ratio` are left unset and the sweep point has a NaN y, so both forms of
         // null appear in one result.
         return arc_handles_to_value(ArcHandles{.id = 4, .sweep = {1, kNaN}});
       },
       R"({"id":4,"ratio":null,"start":null,"sweep":[1.0,null]})"},
      {"arc handles all shown",
       [] {
         // The outer braces fill the optional, the inner ones the point.
         return arc_handles_to_value(
             ArcHandles{.id = 4, .sweep = {1, 2}, .start = {{3, 4}}, .ratio = {{5, 6}}});
       },
       R"({"id":4,"ratio":[5.0,6.0],"start":[3.0,4.0],"sweep":[1.0,2.0]})"},
  });
}

}  // namespace
}  // namespace sketvane::engine
