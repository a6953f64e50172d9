/*
 * Builds JSON text for import tests out of string literals: an array of layers, a whole-file
 * response that splices that array in as the children of its first page, and a nodes response that
 * stands by itself. The functions share no state and return a new string on each call, so a test
 * may edit its copy. The pieces are tied together by ids alone: the file's flow start names layer
 * "1:1" from the array, so changing that id means changing both places.
 */
#pragma once

// Writes the REST API file JSON that the tests open: a whole-file response
// and a nodes response with the keys the outside service sends, covering
// frames, groups, sections, auto-layout and grid frames, per-corner radii
// and dashes, arcs, stars, polygons, "vectorNetwork" and "fillGeometry"
// vectors, text with overrides, lists and truncation, image fills, every
// effect kind, layout grids, exports and scrolling. Made here, by code,
// never copied from anywhere.

#include <cmath>
#include <string>
#include <string_view>

#include <fmt/format.h>

namespace sketvane::format::testing {

// A box of the outside service's form.
inline std::string rest_box(double x, double y, double w, double h) {
  // Doubled braces in the format string print as single ones, so rest_box(0, 5, 10, 20.5) gives
  // {"x": 0, "y": 5, "width": 10, "height": 20.5}. Pass finite numbers: a NaN or an infinity would
  // be printed as a word that JSON does not allow.
  return fmt::format(R"({{"x": {}, "y": {}, "width": {}, "height": {}}})", x, y, w, h);
}

// The transform [[a, c, e], [b, d, f]].
inline std::string rest_matrix(double a, double b, double c, double d, double e, double f) {
  // The arguments come column by column but are printed row by row, which is why the order changes
  // to a, c, e, b, d, f. For example rest_matrix(1, 0, 0, 1, 10, 20) gives [[1, 0, 10], [0, 1,
  // 20]], a move by 10 and 20. Printing them in argument order would mix the offsets into the
  // rotation part.
  return fmt::format("[[{}, {}, {}], [{}, {}, {}]]", a, c, e, b, d, f);
}

// The layers of the fixture's first page, a frame "Screen" holding one
// layer of each kind.
inline std::string rest_fixture_layers() {
  // Boxes are in page space while matrices are relative, so the numbers must agree: "Chip" has its
  // box at 14, 14 and its matrix at 4, 4 because "Row" starts at 10, 10. "Tick" repeats 20, 80 in
  // both, since its matrix is relative to "Screen" and not to the group "Badge". The six zeros
  // before the five ones in the overrides cover "Hello " and put the style on "world". The point
  // count 5.7 tests truncation to 5, and "STICKY" is a type the importer skips with a warning.
  return R"([
  {"id": "1:1", "type": "FRAME", "name": "Screen", "absoluteBoundingBox": {"x": 0, "y": 0, "width": 400, "height": 300},
   "relativeTransform": [[1, 0, 0], [0, 1, 0]], "size": {"x": 400, "y": 300}, "clipsContent": true,
   "fills": [{"type": "SOLID", "color": {"r": 1, "g": 1, "b": 1, "a": 1}}],
   "layoutGrids": [{"pattern": "COLUMNS", "sectionSize": 40, "count": 4, "gutterSize": 10, "alignment": "STRETCH"},
                   {"pattern": "GRID", "sectionSize": 8}],
   "exportSettings": [{"suffix": "@2x", "format": "PNG", "constraint": {"type": "SCALE", "value": 2}},
                      {"suffix": "", "format": "SVG", "constraint": {"type": "SCALE", "value": 1}}],
   "overflowDirection": "VERTICAL_SCROLLING",
   "children": [
    {"id": "1:2", "type": "FRAME", "name": "Row", "layoutMode": "HORIZONTAL", "itemSpacing": 8, "paddingLeft": 4,
     "paddingRight": 4, "paddingTop": 4, "paddingBottom": 4, "primaryAxisSizingMode": "AUTO",
     "counterAxisAlignItems": "CENTER", "absoluteBoundingBox": {"x": 10, "y": 10, "width": 120, "height": 40},
     "relativeTransform": [[1, 0, 10], [0, 1, 10]], "size": {"x": 120, "y": 40}, "fills": [],
     "children": [
      {"id": "1:3", "type": "RECTANGLE", "name": "Chip", "layoutGrow": 1, "layoutAlign": "STRETCH",
       "absoluteBoundingBox": {"x": 14, "y": 14, "width": 50, "height": 32}, "relativeTransform": [[1, 0, 4], [0, 1, 4]],
       "size": {"x": 50, "y": 32}, "rectangleCornerRadii": [1, 2, 3, 4], "strokes": [{"type": "SOLID", "color": {"r": 0, "g": 0, "b": 0}}],
       "strokeWeight": 2, "strokeDashes": [4, 2], "strokeAlign": "CENTER",
       "fills": [{"type": "GRADIENT_LINEAR", "gradientHandlePositions": [{"x": 0, "y": 0}, {"x": 1, "y": 1}, {"x": 0, "y": 1}],
                  "gradientStops": [{"position": 0, "color": {"r": 1, "g": 0, "b": 0, "a": 1}}, {"position": 1, "color": {"r": 0, "g": 0, "b": 1, "a": 1}}]}]},
      {"id": "1:4", "type": "ELLIPSE", "name": "Arc", "arcData": {"startingAngle": 0, "endingAngle": 3.14159, "innerRadius": 0.5},
       "absoluteBoundingBox": {"x": 72, "y": 14, "width": 32, "height": 32}, "relativeTransform": [[1, 0, 62], [0, 1, 4]],
       "fills": [{"type": "SOLID", "color": {"r": 0, "g": 0.6, "b": 0.3, "a": 1}}]}
     ]},
    {"id": "1:5", "type": "FRAME", "name": "Grid", "layoutMode": "GRID", "gridColumnCount": 3, "gridRowCount": 2,
     "gridColumnGap": 4, "gridRowGap": 4, "absoluteBoundingBox": {"x": 150, "y": 10, "width": 100, "height": 60},
     "relativeTransform": [[1, 0, 150], [0, 1, 10]], "size": {"x": 100, "y": 60}, "fills": [], "children": [
      {"id": "1:6", "type": "STAR", "name": "Star", "pointCount": 5.7, "innerRadius": 0.4, "gridColumnAnchorIndex": 1,
       "gridRowAnchorIndex": 0, "absoluteBoundingBox": {"x": 150, "y": 10, "width": 30, "height": 28},
       "relativeTransform": [[1, 0, 0], [0, 1, 0]], "fills": [{"type": "SOLID", "color": {"r": 1, "g": 0.8, "b": 0}}]},
      {"id": "1:7", "type": "REGULAR_POLYGON", "name": "Hexagon", "pointCount": 6,
       "absoluteBoundingBox": {"x": 184, "y": 10, "width": 30, "height": 28}, "relativeTransform": [[1, 0, 34], [0, 1, 0]],
       "fills": [{"type": "SOLID", "color": {"r": 0.2, "g": 0.4, "b": 1}}]}
     ]},
    {"id": "1:8", "type": "GROUP", "name": "Badge", "absoluteBoundingBox": {"x": 20, "y": 80, "width": 60, "height": 60},
     "relativeTransform": [[1, 0, 20], [0, 1, 80]], "children": [
      {"id": "1:9", "type": "VECTOR", "name": "Tick", "absoluteBoundingBox": {"x": 20, "y": 80, "width": 60, "height": 60},
       "relativeTransform": [[1, 0, 20], [0, 1, 80]], "size": {"x": 60, "y": 60},
       "fills": [{"type": "SOLID", "color": {"r": 0.1, "g": 0.7, "b": 0.2}}],
       "fillGeometry": [{"path": "M0 30L20 60L60 0L50 0L20 45L10 30Z", "windingRule": "NONZERO"}]},
      {"id": "1:10", "type": "VECTOR", "name": "Net", "absoluteBoundingBox": {"x": 40, "y": 100, "width": 20, "height": 20},
       "relativeTransform": [[1, 0, 40], [0, 1, 100]], "size": {"x": 20, "y": 20},
       "strokes": [{"type": "SOLID", "color": {"r": 0, "g": 0, "b": 0}}], "strokeWeight": 1,
       "vectorNetwork": {"vertices": [{"x": 0, "y": 0}, {"x": 20, "y": 20}], "segments": [{"a": 0, "b": 1}], "regions": []}}
     ]},
    {"id": "1:11", "type": "TEXT", "name": "Title", "characters": "Hello world\nSecond line",
     "absoluteBoundingBox": {"x": 100, "y": 90, "width": 200, "height": 40}, "relativeTransform": [[1, 0, 100], [0, 1, 90]],
     "size": {"x": 200, "y": 40},
     "style": {"fontFamily": "Inter", "fontWeight": 700, "fontSize": 16, "textAutoResize": "HEIGHT", "textTruncation": "ENDING",
               "maxLines": 2, "lineHeightUnit": "PIXELS", "lineHeightPx": 20},
     "characterStyleOverrides": [0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1],
     "styleOverrideTable": {"1": {"fontWeight": 400, "italic": true}},
     "lineTypes": ["UNORDERED", "NONE"], "lineIndentations": [1, 0],
     "fills": [{"type": "SOLID", "color": {"r": 0.1, "g": 0.1, "b": 0.1}}]},
    {"id": "1:12", "type": "RECTANGLE", "name": "Photo", "absoluteBoundingBox": {"x": 300, "y": 150, "width": 80, "height": 80},
     "relativeTransform": [[1, 0, 300], [0, 1, 150]], "cornerRadius": 12,
     "fills": [{"type": "IMAGE", "imageRef": "photo", "scaleMode": "FILL"}],
     "effects": [{"type": "DROP_SHADOW", "radius": 4, "offset": {"x": 0, "y": 2}, "color": {"r": 0, "g": 0, "b": 0, "a": 0.3}},
                 {"type": "INNER_SHADOW", "radius": 2}, {"type": "LAYER_BLUR", "radius": 1, "visible": false},
                 {"type": "BACKGROUND_BLUR", "radius": 3, "visible": false}, {"type": "NOISE", "visible": false},
                 {"type": "TEXTURE", "visible": false}, {"type": "GLASS", "visible": false}]},
    {"id": "1:13", "type": "RECTANGLE", "name": "Missing", "absoluteBoundingBox": {"x": 300, "y": 240, "width": 40, "height": 40},
     "relativeTransform": [[1, 0, 300], [0, 1, 240]], "fills": [{"type": "IMAGE", "imageRef": "nowhere"}],
     "scrollBehavior": "FIXED"},
    {"id": "1:14", "type": "STICKY", "name": "Note"}
   ]},
  {"id": "2:1", "type": "SECTION", "name": "Area", "sectionContentsHidden": false,
   "absoluteBoundingBox": {"x": 500, "y": 0, "width": 300, "height": 200}, "relativeTransform": [[1, 0, 500], [0, 1, 0]],
   "fills": [{"type": "SOLID", "color": {"r": 0.9, "g": 0.9, "b": 0.9}}], "children": [
    {"id": "2:2", "type": "RECTANGLE", "name": "Inside", "absoluteBoundingBox": {"x": 520, "y": 20, "width": 50, "height": 50},
     "relativeTransform": [[1, 0, 20], [0, 1, 20]], "fills": [{"type": "SOLID", "color": {"r": 1, "g": 0, "b": 0}}]}
   ]}
 ])";
}

// The whole-file response: two pages, the first with the layers above.
inline std::string rest_fixture_file() {
  // This is a format string, so each literal brace is doubled, and the one single pair, after the
  // first page's "children", takes the layers. Inserted text is not scanned for braces again, so
  // the layer array can keep its single ones. The "Readme" text on the second page has a box but
  // no matrix, which makes the importer place it from the box alone.
  return fmt::format(R"({{"name": "Fixture", "lastModified": "2026-01-01T00:00:00Z", "version": "1", "schemaVersion": 0,
 "document": {{"id": "0:0", "name": "Document", "type": "DOCUMENT", "children": [
  {{"id": "0:1", "name": "Design", "type": "CANVAS", "backgroundColor": {{"r": 0.96, "g": 0.96, "b": 0.96, "a": 1}},
   "prototypeDevice": {{"type": "PRESET", "presetIdentifier": "APPLE_IPHONE_16", "rotation": "NONE"}},
   "flowStartingPoints": [{{"nodeId": "1:1", "name": "Start"}}], "children": {}}},
  {{"id": "0:2", "name": "Notes", "type": "CANVAS", "backgroundColor": {{"r": 1, "g": 1, "b": 1, "a": 1}}, "children": [
   {{"id": "3:1", "type": "TEXT", "name": "Readme", "characters": "Notes", "absoluteBoundingBox": {{"x": 0, "y": 0, "width": 60, "height": 20}}}}
  ]}}
 ]}},
 "components": {{}}, "componentSets": {{}}, "styles": {{}}}})",
                     rest_fixture_layers());
}

// A nodes response with two loose layers, listed out of key order.
inline std::string rest_fixture_nodes() {
  // This is a plain literal and not a format string, so its braces are single. Neither entry is a
  // page, so the importer puts both on one page that it makes for loose layers and asks for
  // placement by bounds. "Second" shows why that matters: its matrix says x 30, relative to a
  // parent that is not in the response, while its box says x 50, and 50 is the place to expect.
  // "First" has no matrix at all.
  return R"({"name": "Picked", "nodes": {
  "1:2": {"document": {"id": "1:2", "type": "FRAME", "name": "Second", "absoluteBoundingBox": {"x": 50, "y": 0, "width": 20, "height": 20},
          "relativeTransform": [[1, 0, 30], [0, 1, 0]], "fills": [{"type": "SOLID", "color": {"r": 0, "g": 0, "b": 1}}]},
          "components": {}, "styles": {}},
  "1:10": {"document": {"id": "1:10", "type": "RECTANGLE", "name": "First", "absoluteBoundingBox": {"x": 0, "y": 0, "width": 20, "height": 20},
          "fills": [{"type": "SOLID", "color": {"r": 1, "g": 0, "b": 0}}]}, "components": {}}
 }})";
}

}  // namespace sketvane::format::testing
