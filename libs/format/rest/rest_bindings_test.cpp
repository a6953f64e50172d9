/*
 * Builds small REST design files, runs them through the whole import and compares the variable
 * bindings, explicit modes and notes that come out; the last test calls style_binding_key
 * directly. An import case writes a layer's JSON, wraps it into a file, imports it, finds the
 * layer by name and compares its `bound` or `var_modes` map as text. The notes are compared as a
 * whole list, so an extra, missing or reordered one fails the case too. The tests share only
 * constant strings and the alias helper, so they can run in any order.
 */
#include "format/rest/rest_bindings.hpp"

#include <gtest/gtest.h>

#include "format/rest/rest_design_test_support.hpp"

namespace sketvane::format {
namespace {

using testing::entries_text;
using testing::import_design;
using testing::layer_named;
using testing::rest_design_file;
using testing::rest_layer;

// Goes into the cases as an argument of fmt::format, which doesn't parse inserted text again, so
// its braces stay single while those of the format strings are doubled.
constexpr std::string_view kSolid = R"({"type": "SOLID", "color": {"r": 0, "g": 1, "b": 0, "a": 1}})";
// Only the second stop is bound, so the expected path `fills/0/stops/1/color` shows that the
// number is the stop's place in the list; counting bound stops alone would give 0.
constexpr std::string_view kGradient = R"({"type": "GRADIENT_LINEAR",
  "gradientHandlePositions": [{"x": 0, "y": 0}, {"x": 1, "y": 0}, {"x": 0, "y": 1}],
  "gradientStops": [{"position": 0, "color": {"r": 1, "g": 0, "b": 0, "a": 1}},
                    {"position": 1, "color": {"r": 0, "g": 0, "b": 1, "a": 1},
                     "boundVariables": {"color": {"type": "VARIABLE_ALIAS", "id": "VC2"}}}]})";

// Gives a complete JSON object, so it fits as a list element or as a member's value. The id is
// inserted unescaped and must hold no quotes or backslashes.
std::string alias(std::string_view id) {
  return fmt::format(R"({{"type": "VARIABLE_ALIAS", "id": "{}"}})", id);
}

// The notes are matched word for word, so a change of wording in the import has to be made here
// too. A note met more than once carries its count: the rectangle with `fontSize` and `characters`
// bound expects this text followed by "(×2)".
constexpr std::string_view kMissingProperty =
    "variable bindings to properties the layer doesn't have were skipped";
constexpr std::string_view kWrongType =
    "variable bindings whose variable type doesn't fit the property were skipped";

TEST(RestBoundVariables, LayerPaintAndListBindingsAreCheckedAgainstTheLayer) {
  // `keys` holds members of the layer's object without the braces around them. An empty `bound`
  // means that no binding may be kept, and `what` names the row when a check fails.
  struct Case {
    std::string what;
    std::string type;
    std::string keys;
    std::string bound;
    std::vector<std::string> warnings;
  };
  // Ends in a comma because it is put in front of the layer's other members. The row "gap needs
  // auto layout" leaves it out, and the same `itemSpacing` binding then ends as a note.
  const std::string auto_layout = R"("layoutMode": "HORIZONTAL", )";
  // Expected bindings stand in key order, not in the order of the JSON. Merging needs equal
  // variables on the whole group: left and right padding both on VN become `paddingHorizontal`,
  // while `paddingTop` has no bound partner and stays; three corners on VN and one on VN2 stay
  // four entries. In the FOO row one of two effects is dropped, so the lists differ in length and
  // even the blur's radius stays unbound.
  const Case cases[] = {
      {"one solid fill binds fill",
       "RECTANGLE",
       fmt::format(R"("fills": [{}], "boundVariables": {{"fills": [{}]}})", kSolid, alias("VC")),
       "fill=VC",
       {}},
      {"two fills can't bind fill",
       "RECTANGLE",
       fmt::format(R"("fills": [{0}, {0}], "boundVariables": {{"fills": [{1}]}})", kSolid, alias("VC")),
       "",
       {"variables bound to `fills` are not supported and were skipped"}},
      {"the paint's own colour binding wins",
       "RECTANGLE",
       fmt::format(R"("fills": [{{"type": "SOLID", "color": {{"r": 0, "g": 1, "b": 0}},
                                 "boundVariables": {{"color": {}}}}}], "boundVariables": {{"fills": [{}]}})",
                   alias("VC2"), alias("VC")),
       "fill=VC2",
       {}},
      {"gradient stops bind by index",
       "RECTANGLE",
       fmt::format(R"("fills": [{}])", kGradient),
       "fills/0/stops/1/color=VC2",
       {}},
      {"four equal corners merge",
       "RECTANGLE",
       fmt::format(
           R"("boundVariables": {{"topLeftRadius": {0}, "topRightRadius": {0}, "bottomLeftRadius": {0},
                                          "bottomRightRadius": {0}}})",
           alias("VN")),
       "cornerRadius=VN",
       {}},
      {"corners bound apart stay apart",
       "RECTANGLE",
       fmt::format(R"("boundVariables": {{"rectangleCornerRadii": {{"RECTANGLE_TOP_LEFT_CORNER_RADIUS": {0},
         "RECTANGLE_TOP_RIGHT_CORNER_RADIUS": {0}, "RECTANGLE_BOTTOM_LEFT_CORNER_RADIUS": {0},
         "RECTANGLE_BOTTOM_RIGHT_CORNER_RADIUS": {1}}}}})",
                   alias("VN"), alias("VN2")),
       "bottomLeftRadius=VN, bottomRightRadius=VN2, topLeftRadius=VN, topRightRadius=VN",
       {}},
      {"padding pairs merge with auto layout",
       "FRAME",
       auto_layout +
           fmt::format(R"("boundVariables": {{"paddingLeft": {0}, "paddingRight": {0}, "paddingTop": {0},
                                                       "itemSpacing": {1}}})",
                       alias("VN"), alias("VN2")),
       "gap=VN2, paddingHorizontal=VN, paddingTop=VN",
       {}},
      {"gap needs auto layout",
       "FRAME",
       fmt::format(R"("boundVariables": {{"itemSpacing": {}}})", alias("VN")),
       "",
       {std::string(kMissingProperty)}},
      {"types must fit",
       "RECTANGLE",
       fmt::format(R"("boundVariables": {{"opacity": {}, "visible": {}, "size": {{"x": {}}}}})", alias("VC"),
                   alias("VB"), alias("VN")),
       "visible=VB, width=VN",
       {std::string(kWrongType)}},
      {"library variables",
       "RECTANGLE",
       fmt::format(R"("boundVariables": {{"opacity": {}}})", alias("LIB")),
       "",
       {"variable bindings to variables that aren't in the variables JSON (library variables) were skipped"}},
      {"effects that don't line up are passed over",
       "RECTANGLE",
       fmt::format(R"("effects": [{{"type": "LAYER_BLUR", "radius": 2, "boundVariables": {{"radius": {0}}}}},
                                   {{"type": "FOO", "boundVariables": {{"radius": {0}}}}}])",
                   alias("VN")),
       "",
       {"FOO effects are not supported and were skipped"}},
      {"effect and grid fields",
       "FRAME",
       fmt::format(R"("effects": [{{"type": "DROP_SHADOW", "radius": 2, "offset": {{"x": 1, "y": 1}},
                                    "color": {{"r": 0, "g": 0, "b": 0, "a": 1}},
                                    "boundVariables": {{"radius": {0}, "color": {1}, "blend": {0}}}}}],
                      "layoutGrids": [{{"pattern": "COLUMNS", "count": 3, "boundVariables": {{"gutterSize": {0}}}}}])",
                   alias("VN"), alias("VC")),
       "effects/0/color=VC, effects/0/radius=VN, layoutGrids/0/gutter=VN",
       {"variables bound to `effects` are not supported and were skipped"}},
      {"the layer's font size beats its style's",
       "TEXT",
       fmt::format(R"("characters": "Hi", "boundVariables": {{"fontSize": [{0}, {0}], "characters": {1}}},
                      "style": {{"fontSize": 12, "boundVariables": {{"fontSize": {2}, "fontFamily": {1}, "x": {1}}}}})",
                   alias("VN"), alias("VS"), alias("VN2")),
       "characters=VS, fontFamily=VS, fontSize=VN",
       {"variables bound to `x` are not supported and were skipped"}},
      {"text fields on a rectangle",
       "RECTANGLE",
       fmt::format(R"("boundVariables": {{"fontSize": {}, "characters": {}, "fontWeight": 3}})", alias("VN"),
                   alias("VS")),
       "",
       {"variables bound to `fontWeight` are not supported and were skipped",
        std::string(kMissingProperty) + " (\u00d72)"}},
  };
  // Each row gets an import of its own, so no note or count carries over to the next.
  for (const Case& c : cases) {
    const RestImport imported = import_design(rest_design_file(rest_layer("L", c.type, c.keys)));
    const doc::Node* node = layer_named(imported.document, "L");
    // Ends the whole test when the layer is missing, as the next check dereferences it; the checks
    // after it let the remaining rows run.
    ASSERT_NE(node, nullptr) << c.what;
    EXPECT_EQ(entries_text(node->rare().bound), c.bound) << c.what;
    EXPECT_EQ(imported.warnings, c.warnings) << c.what;
  }
}

TEST(RestBoundVariables, WithoutVariablesEveryBindingIsCountedOnce) {
  // The `false` leaves the variable definitions out of the file, so no binding can be checked.
  const RestImport imported = import_design(rest_design_file(
      rest_layer("L", "RECTANGLE",
                 fmt::format(R"("boundVariables": {{"opacity": {0}, "visible": {0}}})", alias("VB"))),
      false));
  EXPECT_TRUE(layer_named(imported.document, "L")->rare().bound.empty());
  // Both bindings, `opacity` and `visible`, fall under one note with the count 2, with no further
  // note about types or properties.
  EXPECT_EQ(imported.warnings,
            (std::vector<std::string>{
                "variable bindings were skipped: the file JSON has no variable definitions (pass the local "
                "variables "
                "JSON as `variables`, or embed its `meta` next to the file JSON) (\u00d72)"}));
}

// An entry is kept only when both its collection and its mode are known, and a bad entry doesn't
// take its neighbours along: L keeps C=D though X is dropped.
TEST(RestBoundVariables, ExplicitModesOfLayersAndPages) {
  const std::string layers = rest_layer("L", "FRAME", R"("explicitVariableModes": {"C": "D", "X": "D"})") +
                             ", " + rest_layer("M", "FRAME", R"("explicitVariableModes": {"C": "M9"})");
  std::string file = rest_design_file(layers);
  // The page picks Dark too.
  const std::string canvas = R"("type": "CANVAS",)";
  // Puts the modes right after the page's type, with a comma at the end to keep the JSON valid.
  // The searched text must match the support file's spelling exactly, since replace throws when
  // find returns npos.
  file.replace(file.find(canvas), canvas.size(), canvas + R"( "explicitVariableModes": {"C": "D"},)");
  const RestImport imported = import_design(file);
  EXPECT_EQ(entries_text(layer_named(imported.document, "L")->rare().var_modes), "C=D");
  EXPECT_TRUE(layer_named(imported.document, "M")->rare().var_modes.empty());
  EXPECT_EQ(entries_text(imported.document.node(imported.document.pages.front())->rare().var_modes), "C=D");
  // The unknown collection X on L and the unknown mode M9 on M share this note, hence 2; the
  // page's valid pick adds nothing.
  EXPECT_EQ(imported.warnings,
            (std::vector<std::string>{
                "variable modes of collections that aren't in the variables JSON were skipped (\u00d72)"}));
}

// A paint style keeps its paints under `fills` whichever field links it, so `strokes/1/color` on a
// layer becomes `fills/1/color` on its stroke style.
TEST(RestStyleBindings, KeysOfEachStyleField) {
  struct Case {
    std::string_view field;
    std::string_view key;
    std::optional<std::string> want;
  };
  // Short forms such as `fill` or `fills/0` widen to the first paint's colour, while a longer path
  // keeps its index and tail. Matching is case-sensitive, and a key of another field gives
  // nullopt.
  const Case cases[] = {
      {"fill", "fill", "fills/0/color"},
      {"fill", "fills", "fills/0/color"},
      {"fill", "fills/0", "fills/0/color"},
      {"fill", "fills/", "fills/"},
      {"fill", "fills/2/stops/1/color", "fills/2/stops/1/color"},
      {"fill", "Fills/0/color", std::nullopt},
      {"stroke", "stroke", "fills/0/color"},
      {"stroke", "strokes/1/color", "fills/1/color"},
      {"stroke", "fill", std::nullopt},
      {"effect", "effects/0/radius", "effects/0/radius"},
      {"effect", "effects", std::nullopt},
      {"grid", "layoutGrids/0/count", "layoutGrids/0/count"},
      {"text", "fontSize", "fontSize"},
      {"text", "fontWeight", std::nullopt},
      {"text", "fills/0/color", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(style_binding_key(c.field, c.key), c.want) << c.field << " " << c.key;
}

}  // namespace
}  // namespace sketvane::format
