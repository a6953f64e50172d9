/*
 * Checks the text mapping at two levels. The FigTextStyle cases call the style function directly
 * on a stack of nodes and compare the whole object as JSON text. Most FigTextLayers cases build a
 * small document with map_page, run the full import mapping and pick layers from its page with
 * top, so node lookup and layer order take part too; the limit test calls frame_text_child itself
 * with a context set up by hand. Objects print their keys in sorted order, so the expected texts
 * list them that way and not in the order of insertion.
 */
#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <string>
#include <vector>

#include "format/fig/fig_import_test_support.hpp"
#include "format/fig/map/fig_document.hpp"
#include "format/fig/map/fig_layers.hpp"
#include "format/fig/map/fig_map_test_support.hpp"
#include "format/fig/map/fig_text_layers.hpp"

namespace sketvane::format {
namespace {

namespace json = base::json;
using namespace testing;
using testing::guid;

// The {value, units} record that letterSpacing and lineHeight share. An unknown unit such as "RAW"
// makes the value a multiple of the font size.
FigValue measure(double value, std::string_view units) {
  return obj().add("value", num(value)).add("units", en(units));
}

// Takes the stack from outermost to innermost: the last node wins. The nodes must outlive the
// call, as only their addresses are passed.
std::string style_of(std::initializer_list<const FigValue*> stack, std::optional<double> base = std::nullopt) {
  std::vector<const FigValue*> fields(stack);
  return json_text(map_fig_text_style(fields, base));
}

TEST(FigTextStyle, FontsSpacingLineHeightAndLinks) {
  struct Case {
    const char* what;
    FigValue fields;
    std::optional<double> base;
    std::string_view expected;
  };
  const FigValue inter = obj().add("family", str("Inter")).add("style", str("SemiBold")).add("postscript", str("Inter-SemiBold"));
  // The odd digits in the RAW rows come from the number being held in single precision: 0.05
  // becomes 0.05000000074505806, and times 20 that is 1.0000000149011612. The 1.2000000000000002
  // is plain double rounding of 10 / 100 * 12. The empty line height has neither value nor unit,
  // so the fallback 100 is taken as a multiple and gives 10000 percent.
  const Case cases[] = {
      {"font names, the style canonical", obj().add("fontName", inter), {},
       R"({"fontFamily":"Inter","fontPostScriptName":"Inter-SemiBold","fontStyle":"Semi Bold"})"},
      {"an empty postscript and a numeric family are left out",
       obj().add("fontName", obj().add("family", num(3)).add("style", str("Bold")).add("postscript", str(""))), {},
       R"({"fontStyle":"Bold"})"},
      {"percent letter spacing scales by the size", obj().add("fontSize", num(16)).add("letterSpacing", measure(5, "PERCENT")), {},
       R"({"fontSize":16.0,"letterSpacing":0.8})"},
      {"pixels stay", obj().add("letterSpacing", measure(2, "PIXELS")), {}, R"({"letterSpacing":2.0})"},
      {"raw is a multiple of the size", obj().add("fontSize", num(20)).add("letterSpacing", measure(0.05, "RAW")), {},
       R"({"fontSize":20.0,"letterSpacing":1.0000000149011612})"},
      {"without a size, 12", obj().add("letterSpacing", measure(0.05, "RAW")), {}, R"({"letterSpacing":0.6000000089406967})"},
      {"or the base size", obj().add("letterSpacing", measure(10, "PERCENT")), 20.0, R"({"letterSpacing":2.0})"},
      {"percent base without a size", obj().add("letterSpacing", measure(10, "PERCENT")), {}, R"({"letterSpacing":1.2000000000000002})"},
      {"100 percent line height is intrinsic", obj().add("lineHeight", measure(100, "PERCENT")), {},
       R"({"lineHeightUnit":"INTRINSIC_%"})"},
      {"120 percent", obj().add("lineHeight", measure(120, "PERCENT")), {},
       R"({"lineHeightPercentFontSize":120.0,"lineHeightUnit":"FONT_SIZE_%"})"},
      {"pixels", obj().add("lineHeight", measure(24, "PIXELS")), {}, R"({"lineHeightPx":24.0,"lineHeightUnit":"PIXELS"})"},
      {"raw 1.5", obj().add("lineHeight", measure(1.5, "RAW")), {},
       R"({"lineHeightPercentFontSize":150.0,"lineHeightUnit":"FONT_SIZE_%"})"},
      {"an empty line height", obj().add("lineHeight", obj()), {},
       R"({"lineHeightPercentFontSize":10000.0,"lineHeightUnit":"FONT_SIZE_%"})"},
      {"a link", obj().add("hyperlink", obj().add("url", str("x"))), {}, R"({"hyperlink":{"type":"URL","url":"x"}})"},
      {"a link without a url", obj().add("hyperlink", obj().add("url", str(""))), {}, "{}"},
      {"case, decoration and spacing copied",
       obj().add("textCase", en("UPPER")).add("textDecoration", en("UNDERLINE")).add("paragraphSpacing", num(4)).add("paragraphIndent", num(2)),
       {}, R"({"paragraphIndent":2.0,"paragraphSpacing":4.0,"textCase":"UPPER","textDecoration":"UNDERLINE"})"},
      {"nothing", obj(), {}, "{}"},
  };
  for (const Case& c : cases) EXPECT_EQ(style_of({&c.fields}, c.base), c.expected) << c.what;

  // The innermost fontName decides even when it is no object.
  FigValue outer = obj().add("fontName", inter);
  // A number in the inner node hides the outer object: lookup stops at the innermost entry,
  // whatever its kind.
  FigValue inner = obj().add("fontName", num(1));
  EXPECT_EQ(style_of({&outer, &inner}), "{}");
  // The base size only scales letter spacing; it is never written as a fontSize of its own.
  EXPECT_EQ(map_fig_text_style({}, 3.0).size(), 0u);
}

TEST(FigTextStyle, EveryWeightNameComesBackCanonical) {
  struct Case {
    std::string_view written;
    std::string_view canonical;
  };
  // Case and the separators "-" and "_" do not matter, and joined words are split. Synonyms stay
  // apart: "DemiBold" becomes "Demi Bold", not "Semi Bold". "Regular" is dropped before "Italic"
  // but kept when it stands alone, and names such as "Heavy" and "Condensed Italic" come back as
  // they were.
  const Case cases[] = {{"semibold", "Semi Bold"},      {"Semi-Bold", "Semi Bold"},     {"DemiBold", "Demi Bold"},
                        {"ExtraLight", "Extra Light"},  {"BoldItalic", "Bold Italic"},  {"Bold Italic", "Bold Italic"},
                        {"Italic", "Italic"},           {"Regular Italic", "Italic"},   {"REGULAR", "Regular"},
                        {"Heavy", "Heavy"},             {"Condensed Italic", "Condensed Italic"},
                        {"thin", "Thin"},               {"ultra_light", "Ultra Light"}, {"Light", "Light"},
                        {"medium", "Medium"},           {"extra-bold", "Extra Bold"},   {"UltraBold", "Ultra Bold"},
                        {"BLACK ITALIC", "Black Italic"}};
  for (const Case& c : cases) {
    FigValue fields = obj().add("fontName", obj().add("style", str(std::string(c.written))));
    EXPECT_EQ(style_of({&fields}), R"({"fontStyle":")" + std::string(c.canonical) + R"("})") << c.written;
  }
}

// A page with the given layers, each already parented by the caller.
FigMapped map_page(FigArray layers) {
  FigValue doc = node_change(guid(0, 0), "DOCUMENT", "Document");
  FigValue page = node_change(guid(0, 1), "CANVAS", "Page");
  child_of(page, guid(0, 0), "a");
  // The given nodes follow the page in the message. One without a parent, such as a style node,
  // can still be found by id but does not become a layer of the page.
  FigArray all{doc, page};
  for (FigValue& l : layers) all.push_back(std::move(l));
  return map_fig_document(message_of(std::move(all)), "Doc");
}
// Uses session 1 for the ids, so a layer cannot collide with the document and page in session 0.
// The position text orders the layers on the page, which fixes the index for top.
FigValue on_page(std::uint64_t local, std::string_view type, std::string position = "a") {
  FigValue n = node_change(guid(1, local), type, "L" + std::to_string(local));
  child_of(n, guid(0, 1), std::move(position));
  return n;
}
// Walks from the document to its first page and that page's i-th layer. Returns a copy, so the
// result can be used after the mapped document is gone, but a pointer found in it lasts only as
// long as the copy.
json::Object top(const FigMapped& m, std::size_t i) {
  return m.tree.find("document")->find("children")->as_array()[0].find("children")->as_array()[i].as_object();
}
FigValue ids(std::initializer_list<FigValue> values) { return arr(FigArray(values)); }
// The characters are always "abc", whatever the number of ids: the mapping does not compare the
// two lengths.
FigValue text_data(FigValue style_ids, FigArray overrides = {}) {
  return obj().add("characters", str("abc")).add("characterStyleIDs", std::move(style_ids)).add("styleOverrideTable", arr(std::move(overrides)));
}

TEST(FigTextLayers, RunsAndTheirOverrideTable) {
  struct Case {
    const char* what;
    FigValue data;
    std::string_view runs;
    std::string_view table;
  };
  const FigValue styled_2 = obj().add("styleID", num(2)).add("fontSize", num(20)).add("lineHeight", measure(150, "PERCENT"));
  const FigValue first_4 = obj().add("styleID", num(4)).add("textCase", en("UPPER"));
  // 10 percent of the layer's size 20 gives 2.0; the fallback 12 would give 1.2. The entry
  // replaces first_4 as a whole, so the textCase of that one must not show up in the result.
  const FigValue second_4 = obj().add("styleID", num(4)).add("letterSpacing", measure(10, "PERCENT"));
  const FigValue no_id = obj().add("fontSize", num(9));
  // A fillPaints that is no list gives an empty "fills" in the override, whereas the empty list of
  // the next entry gives no "fills" at all.
  const FigValue painted = obj().add("styleID", num(1)).add("fillPaints", FigValue::integer(3));
  const FigValue unpainted = obj().add("styleID", num(1)).add("fillPaints", FigValue::array({}));
  // In the lenient rows the text "x" is dropped from the runs, -3 becomes 0 and 2.9 becomes 2. A
  // nonzero id without a table entry still writes the runs, next to an empty table.
  const Case cases[] = {
      {"all zero writes no runs", text_data(ids({num(0), num(0), num(0)})), "-", "-"},
      {"no list writes no runs", obj().add("characters", str("abc")), "-", "-"},
      {"runs with an override", text_data(ids({num(0), num(2), num(2)}), {styled_2}), "[0,2,2]",
       R"({"2":{"fontSize":20.0,"lineHeightPercentFontSize":150.0,"lineHeightUnit":"FONT_SIZE_%"}})"},
      {"runs without one", text_data(ids({num(0), num(2), num(2)})), "[0,2,2]", "{}"},
      {"ids are read leniently", text_data(ids({num(1), str("x"), num(1)})), "[1,1]", "{}"},
      {"negative and fractional ids", text_data(ids({FigValue::integer(-3), num(2.9)})), "[0,2]", "{}"},
      {"the later entry of one id wins, one without an id is left out, the base size scales",
       text_data(ids({num(4)}), {first_4, no_id, second_4}), "[4]", R"({"4":{"letterSpacing":2.0}})"},
      {"fills that are no list are empty", text_data(ids({num(1)}), {painted}), "[1]", R"({"1":{"fills":[]}})"},
      {"an empty fill list keeps the text's fills", text_data(ids({num(1)}), {unpainted}), "[1]", R"({"1":{}})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FigValue t = on_page(2, "TEXT");
    // This size is the base that the overrides scale by.
    t.add("fontSize", num(20)).add("textData", c.data);
    FigMapped m = map_page({t});
    EXPECT_EQ(key_text(top(m, 0), "characters"), R"("abc")");
    EXPECT_EQ(key_text(top(m, 0), "characterStyleOverrides"), c.runs);
    EXPECT_EQ(key_text(top(m, 0), "styleOverrideTable"), c.table);
    // Ids and entries that cannot be read are passed over without a warning.
    EXPECT_TRUE(m.warnings.empty());
  }
}

// A long override table is built in one go: every id once, in key order,
// the later of two entries of one id winning.
TEST(FigTextLayers, ALongOverrideTableKeepsEveryIdOnce) {
  constexpr std::uint64_t kCount = 4000;
  FigArray entries;
  // Ids go in from highest to lowest, so the sorted result cannot come from the order of the
  // input.
  for (std::uint64_t i = kCount; i >= 1; --i) entries.push_back(obj().add("styleID", num(double(i))).add("fontSize", num(10)));
  // The second entry for id 7 comes last, so its size 30 must replace the 10 from the loop.
  entries.push_back(obj().add("styleID", num(7)).add("fontSize", num(30)));
  FigValue t = on_page(2, "TEXT");
  t.add("fontSize", num(20)).add("textData", text_data(ids({num(7)}), std::move(entries)));
  FigMapped m = map_page({t});
  // Held in a variable because table and the key views below point into it.
  const json::Object layer = top(m, 0);
  const json::Value* table = layer.find("styleOverrideTable");
  ASSERT_NE(table, nullptr);
  // 4001 entries with one repeated id leave 4000 members.
  ASSERT_EQ(table->as_object().size(), kCount);
  std::string_view previous;
  for (const json::Member& member : table->as_object()) {
    // Strictly less, so a repeated key fails as well as a misplaced one. Keys compare as text:
    // "10" comes before "2". The first comparison is with an empty view, which is less than any
    // key.
    EXPECT_LT(previous, member.key.view());
    previous = member.key.view();
  }
  EXPECT_EQ(key_text(table->find("7")->as_object(), "fontSize"), "30.0");
}

TEST(FigTextLayers, TheLayersStyleLinesAndLinkedStyle) {
  FigValue bare = on_page(2, "TEXT", "a");
  FigValue lines = on_page(3, "TEXT", "b");
  FigValue list_line = obj().add("lineType", en("UNORDERED_LIST"));
  FigValue plain_line = obj().add("lineType", en("PLAIN"));
  // The third record is a number, not an object, and must still take its place in lineTypes as
  // "NONE".
  lines.add("textData", obj().add("characters", str("a\nb\nc")).add("lines", arr({plain_line, list_line, num(1)})))
      .add("textAlignHorizontal", en("RIGHT"))
      .add("textAutoResize", en("HEIGHT"))
      .add("maxLines", num(2));
  // Only plain lines, so no lineTypes key is expected, and a maxLines of 0.5 is below 1 and left
  // out.
  FigValue plain_lines = on_page(4, "TEXT", "c");
  plain_lines.add("textData", obj().add("lines", arr({plain_line}))).add("maxLines", num(0.5));
  // A linked TEXT style's size wins; a FILL style node is no text style; the
  // null link falls through to the inherited id.
  FigValue text_style = node_change(guid(5, 1), "TEXT", "Heading");
  text_style.add("styleType", en("TEXT")).add("fontSize", num(24));
  FigValue fill_style = node_change(guid(5, 2), "RECTANGLE", "Fill");
  fill_style.add("styleType", en("FILL")).add("fontSize", num(30));
  FigValue linked = on_page(6, "TEXT", "d");
  linked.add("fontSize", num(12)).add("styleIdForText", nested_id(5, 1));
  FigValue fill_linked = on_page(7, "TEXT", "e");
  fill_linked.add("fontSize", num(12)).add("styleIdForText", nested_id(5, 2));
  // Both id parts at their 32-bit maximum stand for "no link", so the size 24 can only come
  // through inheritTextStyleID.
  FigValue inherited = on_page(8, "TEXT", "f");
  inherited.add("fontSize", num(12))
      .add("styleIdForText", nested_id(4294967295u, 4294967295u))
      .add("inheritTextStyleID", guid(5, 1));
  // The positions "a" to "f" put the six layers at indexes 0 to 5. The two style nodes have no
  // parent and are reached only through the links.
  FigMapped m = map_page({bare, lines, plain_lines, linked, fill_linked, inherited, text_style, fill_style});
  EXPECT_EQ(key_text(top(m, 0), "characters"), R"("")");
  EXPECT_EQ(key_text(top(m, 0), "style"), "{}");
  EXPECT_EQ(key_text(top(m, 1), "lineTypes"), R"(["NONE","UNORDERED","NONE"])");
  EXPECT_EQ(key_text(top(m, 1), "style"), R"({"maxLines":2.0,"textAlignHorizontal":"RIGHT","textAutoResize":"HEIGHT"})");
  EXPECT_EQ(key_text(top(m, 2), "lineTypes"), "-");
  EXPECT_EQ(key_text(top(m, 2), "style"), "{}");
  EXPECT_EQ(key_text(top(m, 3), "style"), R"({"fontSize":24.0})");
  // The fill style's 30 must not get in: its styleType is not TEXT, so the layer keeps 12.
  EXPECT_EQ(key_text(top(m, 4), "style"), R"({"fontSize":12.0})");
  EXPECT_EQ(key_text(top(m, 5), "style"), R"({"fontSize":24.0})");
}

TEST(FigTextLayers, FramesOfDiagramKindsKeepTheirTextInAChild) {
  struct Case {
    const char* what;
    std::string_view type;
    double w, h;
    std::string text;
    std::string_view child;  // the child's id, size, transform and style
  };
  const std::string hundred(100, 'x');
  // The inset is a quarter of the shorter side, at most 16. For 200 by 100 that is 16, leaving 168
  // by 68; for 20 by 8 it is 2, leaving 16 by 4; for 2 by 2 it is 0.5, leaving 1 by 1. The inset
  // is also the offset in the transform. Stickies default to the top left, shapes to the center.
  const Case cases[] = {
      {"a sticky", "STICKY", 200, 100, "Todo",
       R"("1:2;text" {"x":168.0,"y":68.0} [[1.0,0.0,16.0],[0.0,1.0,16.0]] {"textAlignHorizontal":"LEFT","textAlignVertical":"TOP","textAutoResize":"NONE"})"},
      {"a small shape", "SHAPE_WITH_TEXT", 20, 8, "Hi",
       R"("1:2;text" {"x":16.0,"y":4.0} [[1.0,0.0,2.0],[0.0,1.0,2.0]] {"textAlignHorizontal":"CENTER","textAlignVertical":"CENTER","textAutoResize":"NONE"})"},
      {"a tiny shape", "SHAPE_WITH_TEXT", 2, 2, "Hi",
       R"("1:2;text" {"x":1.0,"y":1.0} [[1.0,0.0,0.5],[0.0,1.0,0.5]] {"textAlignHorizontal":"CENTER","textAlignVertical":"CENTER","textAutoResize":"NONE"})"},
      {"blank text gives no child", "STICKY", 200, 100, " \n\t ", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FigValue frame = on_page(2, c.type);
    // The frame asks for WIDTH_AND_HEIGHT, yet the child must come out as NONE: the inset box is
    // fixed.
    frame.add("size", obj().add("x", num(c.w)).add("y", num(c.h)))
        .add("textData", obj().add("characters", str(c.text)))
        .add("textAutoResize", en("WIDTH_AND_HEIGHT"));
    FigMapped m = map_page({frame});
    const json::Object frame_out = top(m, 0);
    const json::Value* children = frame_out.find("children");
    // The frame itself is still mapped; it just has no "children" key.
    if (c.child.empty()) {
      EXPECT_EQ(children, nullptr);
      continue;
    }
    ASSERT_NE(children, nullptr);
    const json::Object child(children->as_array()[0].as_object());
    EXPECT_EQ(key_text(child, "id") + " " + key_text(child, "size") + " " + key_text(child, "relativeTransform") + " " +
                  key_text(child, "style"),
              c.child);
    EXPECT_EQ(key_text(child, "characters"), json_text(json::Value(c.text)));
  }
  // A sticky keeps its own alignment; a long text names the child by its
  // first 40 characters.
  FigValue sticky = on_page(2, "STICKY");
  // Only the horizontal alignment is set, so the vertical one still falls back to the sticky's
  // TOP.
  sticky.add("textData", obj().add("characters", str(hundred))).add("textAlignHorizontal", en("RIGHT"));
  FigMapped m = map_page({sticky});
  const json::Object child(top(m, 0).find("children")->as_array()[0].as_object());
  // The text is ASCII, so its first 40 characters are also its first 40 bytes.
  EXPECT_EQ(key_text(child, "name"), json_text(json::Value(hundred.substr(0, 40))));
  EXPECT_EQ(key_text(child, "style"), R"({"textAlignHorizontal":"RIGHT","textAlignVertical":"TOP","textAutoResize":"NONE"})");
}

// Sets the counter by hand, so the limit is met without building that many layers.
TEST(FigTextLayers, TextChildrenCountTowardTheLayerLimit) {
  FigContext context;
  FigValue sticky = obj().add("textData", obj().add("characters", str("Todo")));
  const std::array<const FigValue*, 1> stack{&sticky};
  // Leaves room for exactly one more layer: the first call takes it, and the second, with the same
  // text, gets none.
  context.layer_count = kFigLayerLimit - 1;
  // The frame is an empty object, so this also shows that a frame without a size still gets its
  // child.
  EXPECT_TRUE(frame_text_child(context, json::Object(), stack, "1:2", true).has_value());
  EXPECT_EQ(context.layer_count, kFigLayerLimit);
  EXPECT_FALSE(frame_text_child(context, json::Object(), stack, "1:2", true).has_value());
  FigValue blank = obj().add("textData", obj().add("characters", str("   ")));
  const std::array<const FigValue*, 1> blank_stack{&blank};
  // Far from the limit, so only the blank text can be the reason for no child, and the count must
  // stay at 0.
  context.layer_count = 0;
  EXPECT_FALSE(frame_text_child(context, json::Object(), blank_stack, "1:2", true).has_value());
  EXPECT_EQ(context.layer_count, 0u);
}

}  // namespace
}  // namespace sketvane::format
