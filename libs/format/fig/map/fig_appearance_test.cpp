/*
 * Maps hand-built layers with map_fig_appearance and map_fig_layout_grid and compares the
 * resulting keys with expected JSON text. Linked styles are found through the context's nodes, and
 * the style table that the calls fill in the same context is checked once they have all run. One
 * test maps a single layer under two contexts that differ in value form and reads both results
 * through the REST paint reader, which has to give equal paints. An expected "-" is no JSON list
 * and so differs from "[]", an empty one.
 */
#include "format/fig/map/fig_appearance.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <optional>

#include "format/fig/map/fig_map_test_support.hpp"
#include "format/rest/rest_readers.hpp"

namespace sketvane::format {
namespace {

using namespace testing;
namespace json = base::json;

// The first half of the guid is always 9, so style_node(1, ...) is the node that the tests enter
// as "9:1"; those map keys are written by hand and have to match.
FigValue style_node(std::uint64_t local, std::string_view type) {
  return obj().add("guid", id_of(9, local)).add("styleType", en(type));
}

TEST(FigAppearance, ListsComeFromTheLinkedStyleOrTheLayer) {
  // Only the red channel is given; the expected texts show the others filled in, with g and b as 0
  // and a as 1.
  FigValue solid = obj().add("type", en("SOLID")).add("color", obj().add("r", num(1)));
  // The same paint twice, so that a list taken from this style has two entries and cannot be
  // mistaken for a layer's own list of one.
  FigValue red_style = style_node(1, "FILL").add("name", str("Red")).add("fillPaints", arr({solid, solid}));
  FigValue bare_style = style_node(2, "FILL");  // no "fillPaints"
  FigValue not_style = obj().add("name", str("plain layer"));
  FigValue shadow_style = style_node(3, "EFFECT").add("effects", arr({obj().add("type", en("DROP_SHADOW"))}));
  FigContext context;
  // The map holds pointers to the locals above, which therefore have to outlive every mapping
  // call. "9:4" is a node that exists but has no "styleType".
  context.nodes = {{"9:1", &red_style}, {"9:2", &bare_style}, {"9:4", &not_style}, {"9:3", &shadow_style}};

  struct Case {
    FigValue layer;
    std::string fills, strokes, effects, styles;
  };
  // No expected text contains GRADIENT_LINEAR, so a layer's own paints used in place of the
  // style's would show at once.
  const FigValue own_fill = arr({obj().add("type", en("GRADIENT_LINEAR"))});
  // The last two cases differ only subtly for effects: a list whose entries all drop gives "[]",
  // while a list that was empty from the start gives "-".
  Case cases[] = {
      // A style without paints gives no fills, even when the layer has its own.
      {obj().add("styleIdForFill", nested_id(9, 2)).add("fillPaints", own_fill), "[]", "[]", "-", R"({"fill":"9:2"})"},
      // A stroke link takes the style's fills; the layer's strokes are ignored.
      {obj().add("styleIdForStrokeFill", nested_id(9, 1)).add("strokePaints", own_fill), "[]",
       R"([{"color":{"a":1.0,"b":0.0,"g":0.0,"r":1.0},"type":"SOLID"},{"color":{"a":1.0,"b":0.0,"g":0.0,"r":1.0},"type":"SOLID"}])",
       "-", R"({"stroke":"9:1"})"},
      // A link to something that is not a style: the layer's own list.
      {obj().add("styleIdForFill", nested_id(9, 4)).add("fillPaints", arr({solid})), R"([{"color":{"a":1.0,"b":0.0,"g":0.0,"r":1.0},"type":"SOLID"}])",
       "[]", "-", "-"},
      // An unreadable link falls back to the inherited id; the all-ones id links nothing.
      {obj().add("styleIdForEffect", obj()).add("inheritEffectStyleID", id_of(9, 3)), "[]", "[]",
       R"([{"type":"DROP_SHADOW"}])", R"({"effect":"9:3"})"},
      {obj().add("inheritFillStyleID", id_of(4294967295u, 4294967295u)), "[]", "[]", "-", "-"},
      // Paints that are a number, paints without a type, effects that all drop.
      {obj().add("fillPaints", num(3)).add("strokePaints", arr({obj(), obj().add("type", en("SOLID")), num(1)}))
           .add("effects", arr({obj(), num(2)})),
       "[]", R"([{"type":"SOLID"}])", "[]", "-"},
      {obj().add("effects", arr()), "[]", "[]", "-", "-"},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    // The layer starts empty for each case, but the context is shared, so the style table adds up
    // over the loop.
    json::Object layer;
    const FigValue* stack[] = {&cases[i].layer};
    map_fig_appearance(context, layer, stack, "RECTANGLE");
    EXPECT_EQ(key_text(layer, "fills"), cases[i].fills) << "case " << i;
    EXPECT_EQ(key_text(layer, "strokes"), cases[i].strokes) << "case " << i;
    EXPECT_EQ(key_text(layer, "effects"), cases[i].effects) << "case " << i;
    EXPECT_EQ(key_text(layer, "styles"), cases[i].styles) << "case " << i;
  }
  // Two links to one style: one table entry, named "Red".
  EXPECT_EQ(json_text(json::Object::from_members(context.styles)),
            R"({"9:1":{"description":"","name":"Red"},"9:2":{"description":"","name":"Style"},"9:3":{"description":"","name":"Style"}})");
}

// Where the importer asks for given paints, a solid or gradient paint with
// no variable bound to it or to its stops is the paint itself, kept in the
// context and named by its place; the REST reader, given the kept paints,
// reads each list as it reads the REST objects, the plain reference. Bound,
// image and unknown paints stay REST objects, since the readers of bindings
// and images need the object; a REST file's entry naming a paint is no
// paint where no paints are given.
TEST(FigAppearance, GivenPaintsReadAsTheirRestObjects) {
  // All six entries differ, so a swapped or transposed pair would change the paint that is read.
  const FigValue matrix = obj().add("m00", num(2)).add("m01", num(0.5)).add("m02", num(10)).add("m10", num(-0.25))
                              .add("m11", num(1.5)).add("m12", num(-3));
  // The colors lack some channels and the second position, 2, lies outside 0 to 1, so both forms
  // also have to agree on defaults and on out-of-range values.
  const FigValue stops = arr({obj().add("color", obj().add("r", num(1)).add("a", num(0.5))).add("position", num(0.25)),
                              obj().add("color", obj().add("b", num(0.125))).add("position", num(2))});
  struct Case {
    FigValue paint;
    // Whether the entry in "fills" is expected to name a kept paint by "paintIndex" instead of
    // being a REST object.
    bool given;
  };
  const Case cases[] = {
      {obj().add("type", en("SOLID")).add("color", obj().add("r", num(0.2)).add("g", num(0.4)).add("a", num(0.6)))
           .add("opacity", num(0.7)).add("blendMode", en("MULTIPLY")).add("visible", yes(false)), true},
      {obj().add("type", en("SOLID")), true},
      {obj().add("type", en("GRADIENT_LINEAR")).add("transform", matrix).add("stops", stops), true},
      {obj().add("type", en("GRADIENT_DIAMOND")).add("stops", stops).add("opacity", num(3)), true},
      {obj().add("type", en("SOLID")).add("color", obj().add("g", num(1))).add("colorVar", alias_data(1, 7)), false},
      {obj().add("type", en("GRADIENT_RADIAL")).add("stops", stops).add("stopsVar", arr({obj(), obj().add("colorVar", alias_data(1, 3))})),
       false},
      {obj().add("type", en("IMAGE")).add("image", obj().add("hash", FigValue::bytes({0x0A, 0xFF}))), false},
      {obj().add("type", en("EMOJI")), false},
  };
  FigArray paints;
  for (const Case& c : cases) paints.push_back(c.paint);
  // The fills follow the order of the cases, so fill i belongs to case i. The strokes take one
  // paint that is kept and one that is bound to a variable.
  const FigValue layer = obj().add("fillPaints", arr(paints)).add("strokePaints", arr({cases[2].paint, cases[4].paint}));
  const FigValue* stack[] = {&layer};
  FigContext plain;
  json::Object plain_layer;
  map_fig_appearance(plain, plain_layer, stack, "RECTANGLE");
  FigContext given;
  given.value_form = FigValueForm::Given;
  json::Object given_layer;
  map_fig_appearance(given, given_layer, stack, "RECTANGLE");
  // Four of the fills are kept, and the gradient stroke is kept once more although it equals fill
  // 2: 4 + 1 = 5.
  ASSERT_EQ(given.paints.size(), 5u);

  RestImportContext reference;
  // No image bytes are ever found, so both readers have to report the same missing images.
  reference.image_source.image_bytes = [](std::string_view) { return std::nullopt; };
  RestImportContext state;
  state.image_source = reference.image_source;
  // The index counts across both lists, since fills and strokes are kept in one array; at() throws
  // on an index past it.
  state.paint_source.paint = [&given](const json::Value& entry) -> std::optional<doc::Paint> {
    return given.paints.at(entry.find("paintIndex")->as_u64());
  };
  for (std::string_view key : {"fills", "strokes"}) {
    SCOPED_TRACE(key);
    const auto want = plain_layer.find(key)->as_array();
    const auto got = given_layer.find(key)->as_array();
    // Stops the test here on a mismatch, since the loop below uses one index for both lists.
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
      const bool named = got[i].find("paintIndex") != nullptr;
      // Only the fills line up with the cases; stroke 0 is case 2 and stroke 1 is case 4.
      if (key == "fills") {
        EXPECT_EQ(named, cases[i].given) << "paint " << i;
      }
      if (!named) {
        EXPECT_TRUE(got[i] == want[i]) << "paint " << i;
      }
    }
    const auto read = read_rest_paint_list(got, state);
    EXPECT_TRUE(read == read_rest_paint_list(want, reference));
    // One of the eight fills reads as no paint, which leaves seven; both strokes read.
    EXPECT_EQ(read.size(), want.size() - (key == "fills" ? 1 : 0));
  }
  EXPECT_EQ(state.warnings.texts(), reference.warnings.texts());
  EXPECT_EQ(state.missing_images, reference.missing_images);

  RestImportContext rest_file;
  // The context has no paint source set, so the entry has to be passed over without a warning.
  const json::Value entry(json::Object{{"paintIndex", json::Value(0)}});
  EXPECT_FALSE(rest_paint(rest_file, entry).has_value());
  EXPECT_TRUE(rest_file.warnings.texts().empty());
}

TEST(FigAppearance, StyleTableEntriesAndTheTextLink) {
  FigValue described = style_node(1, "TEXT").add("styleDescription", str("from style")).add("description", str("no"));
  // A "styleDescription" that is not text still hides "description": the table entry for "9:2"
  // gets an empty description, not "no".
  FigValue odd = style_node(2, "TEXT").add("styleDescription", num(1)).add("description", str("no"));
  FigValue plain = style_node(3, "TEXT").add("description", str("yes"));
  // The "styleType" is a number rather than text, so "9:5" is no style and must not appear in the
  // table.
  FigValue no_type = obj().add("styleType", num(1));
  FigContext context;
  context.nodes = {{"9:1", &described}, {"9:2", &odd}, {"9:3", &plain}, {"9:5", &no_type}};
  // Both links lead to a style, so the result shows which goes first: "styleIdForText" wins with
  // "9:1".
  FigValue links = obj().add("styleIdForText", nested_id(9, 1)).add("inheritTextStyleID", id_of(9, 2));
  const FigValue* stack[] = {&links};
  json::Object frame;
  // The same links on a FRAME give no "styles" key, as the text link counts only for a text layer
  // here.
  map_fig_appearance(context, frame, stack, "FRAME");
  EXPECT_EQ(key_text(frame, "styles"), "-");
  json::Object text;
  map_fig_appearance(context, text, stack, "TEXT");
  EXPECT_EQ(key_text(text, "styles"), R"({"text":"9:1"})");
  // Only the style table matters in this loop, so each mapped layer is thrown away.
  for (std::uint64_t local : {2u, 3u, 5u}) {
    FigValue other = obj().add("inheritTextStyleID", id_of(9, local));
    const FigValue* s[] = {&other};
    json::Object l;
    map_fig_appearance(context, l, s, "TEXT");
  }
  EXPECT_EQ(json_text(json::Object::from_members(context.styles)), R"({"9:1":{"description":"from style","name":"Style"},)"
                                       R"("9:2":{"description":"","name":"Style"},"9:3":{"description":"yes","name":"Style"}})");
}

TEST(FigAppearance, LayoutGrids) {
  struct Case {
    FigValue grid;
    std::string_view want;
  };
  // A GRID pattern ignores the axis; otherwise Y gives ROWS, and X, an unknown axis or none gives
  // COLUMNS. Unusable values drop their key, such as an infinite gutter or a numeric "visible",
  // but a true "sectionSize" becomes 1.0 and an empty "type" is kept as the alignment. An empty
  // variable record adds no binding.
  const Case cases[] = {
      {obj().add("pattern", en("GRID")).add("axis", en("Y")), R"({"alignment":"STRETCH","pattern":"GRID"})"},
      {obj().add("axis", en("X")), R"({"alignment":"STRETCH","pattern":"COLUMNS"})"},
      {obj().add("axis", en("Y")).add("type", en("CENTER")), R"({"alignment":"CENTER","pattern":"ROWS"})"},
      {obj().add("axis", str("YY")), R"({"alignment":"STRETCH","pattern":"COLUMNS"})"},
      {obj().add("numSections", FigValue::integer(0)).add("gutterSize", num(std::numeric_limits<double>::infinity()))
           .add("type", str("")).add("visible", num(1)).add("sectionSize", yes()),
       R"({"alignment":"","count":0.0,"pattern":"COLUMNS","sectionSize":1.0})"},
      {obj().add("offset", num(4)).add("color", obj().add("g", num(1))).add("visible", yes(false))
           .add("offsetVar", alias_data(1, 2)).add("gutterSizeVar", obj()),
       R"({"alignment":"STRETCH","boundVariables":{"offset":{"id":"1:2","type":"VARIABLE_ALIAS"}},)"
       R"("color":{"a":1.0,"b":0.0,"g":1.0,"r":0.0},"offset":4.0,"pattern":"COLUMNS","visible":false})"},
      {obj(), R"({"alignment":"STRETCH","pattern":"COLUMNS"})"},
      {num(5), R"({"alignment":"STRETCH","pattern":"COLUMNS"})"},
  };
  // The last grid is a bare number, which still has to give the smallest record.
  for (const Case& c : cases) EXPECT_EQ(json_text(map_fig_layout_grid(c.grid)), c.want);
}

}  // namespace
}  // namespace sketvane::format
