/*
 * Exports small documents through the whole node export and checks the records and loss notes that
 * come out for shared styles, variable collections and variables. Each test builds a document,
 * passes it to a helper that runs one export, and then picks records by position, so the expected
 * list of record types also guards the indexes used after it. Most expectations compare complete
 * ordered lists, so an added, dropped or reordered field, record or note fails a test. The last
 * test calls the scope name lookup directly, without a document.
 */
#include "format/fig/export/fig_internal_canvas.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "doc/variables/style.hpp"
#include "format/fig/export/fig_export_test_support.hpp"
#include "format/fig/export/fig_walk.hpp"

namespace sketvane::format {
namespace {

using doc::NodeType;
using namespace testing;

// Holds copies, because the export state and the message they come from end with the helper that
// fills it.
struct Exported {
  std::vector<FigValue> records;
  std::vector<std::string> notes;
};

// Each call makes a new state, so numbering and notes start afresh and one document can be
// exported again after a change. The nodeChanges field must be there and be an array, as it is
// dereferenced unchecked.
Exported export_records(const doc::Document& d) {
  FigExportState state(d);
  FigValue message = fig_export_nodes(state);
  Exported out;
  out.records = *field(message, "nodeChanges")->as_array();
  out.notes = state.notes;
  return out;
}

std::vector<std::string> types(const Exported& e) {
  std::vector<std::string> out;
  for (const FigValue& r : e.records) out.push_back(enum_of(field(r, "type")));
  return out;
}

doc::Style paint_style(std::string id) {
  doc::Style s;
  s.id = std::move(id);
  s.name = "Brand";
  s.kind.value = doc::StyleKind::Paint{{doc::Paint{doc::SolidPaint{{1, 0, 0, 1}}}}};
  return s;
}

// Two modes and no parent collection. The last member is the id of the collection this one
// extends.
doc::Collection theme() { return {"c1", "Theme", {{"light", "Light"}, {"dark", "Dark"}}, std::nullopt}; }

TEST(FigInternalCanvas, OnlyWithStylesOrCollectionsAndAfterTheLastPage) {
  doc::Document d("Doc");
  add_layer(d, 1, NodeType::Rectangle);
  doc::Variable orphan;
  orphan.id = "v1";
  orphan.collection = "nowhere";
  d.variables.variables.push_back(orphan);
  Exported none = export_records(d);
  EXPECT_EQ(types(none), (std::vector<std::string>{"DOCUMENT", "CANVAS", "ROUNDED_RECTANGLE"}));
  // The orphan variable is already in the document here, yet it is not noted: with no style or
  // collection there is no internal canvas, and variables are not reported on.
  EXPECT_TRUE(none.notes.empty());

  // One style is enough to bring in the canvas, and with it the note about the orphan, which still
  // gets no record.
  d.styles.mut().push_back(paint_style("S:1"));
  const Exported with = export_records(d);
  EXPECT_EQ(types(with), (std::vector<std::string>{"DOCUMENT", "CANVAS", "ROUNDED_RECTANGLE", "CANVAS",
                                                   "ROUNDED_RECTANGLE"}));
  EXPECT_EQ(with.notes, (std::vector<std::string>{std::string(kFigOrphanVariableNote)}));
  const FigValue& canvas = with.records[3];
  EXPECT_EQ(field_names(*canvas.as_object()),
            (std::vector<std::string>{"guid", "phase", "parentIndex", "type", "name", "visible", "opacity",
                                      "transform", "strokeWeight", "strokeAlign", "strokeJoin", "internalOnly"}));
  // The parent is the document record, 0:0, and the position is the one after the page's, so the
  // canvas sorts last.
  EXPECT_EQ(fig_debug_text(*field(canvas, "parentIndex")),
            "Object((guid, Object((sessionID, Uint(0)), (localID, Uint(0)))), (position, Str(\"!!!\"\")))");
  EXPECT_EQ(*field(canvas, "visible"), FigValue::boolean(false));
  EXPECT_EQ(*field(canvas, "internalOnly"), FigValue::boolean(true));
  // The canvas takes the number after the layers (page 1, rectangle 2).
  EXPECT_EQ(*field(canvas, "guid"), fig_guid({1, 3}));
  const FigValue& style = with.records[4];
  EXPECT_EQ(field_names(*style.as_object()),
            (std::vector<std::string>{"guid", "phase", "parentIndex", "type", "name", "sortPosition", "styleType",
                                      "visible", "opacity", "size", "transform", "strokeWeight", "strokeAlign",
                                      "strokeJoin", "fillPaints"}));
  // Numbering runs on from the canvas: canvas 3, its first record 4.
  EXPECT_EQ(*field(style, "guid"), fig_guid({1, 4}));
  EXPECT_EQ(*field(*field(style, "parentIndex"), "position"), FigValue::text("!!!\""));
  // A style repeats its position under the canvas as its sortPosition.
  EXPECT_EQ(*field(style, "sortPosition"), FigValue::text("!!!\""));
  EXPECT_EQ(enum_of(field(style, "styleType")), "FILL");
}

TEST(FigInternalCanvas, StyleKindsAndTheirFields) {
  doc::Document d("Doc");
  doc::Style text;
  text.id = "S:t";
  text.name = "Body";
  text.description = "Running text";
  text.kind.value = doc::StyleKind::Text{doc::TextStyle{}};
  doc::Style effect;
  effect.id = "S:e";
  effect.kind.value = doc::StyleKind::Effect{{doc::Effect{doc::DropShadow{}}}};
  doc::Style grid;
  grid.id = "S:g";
  grid.kind.value = doc::StyleKind::Grid{{doc::LayoutGrid{}}};
  // The repeated id sits on a style of another kind, which shows that the id alone decides what
  // counts as a duplicate.
  d.styles.mut() = {text, effect, grid, paint_style("S:t")};
  const Exported e = export_records(d);
  // The second style with the id S:t shares the first one's number and is not written again.
  EXPECT_EQ(types(e), (std::vector<std::string>{"DOCUMENT", "CANVAS", "CANVAS", "TEXT", "ROUNDED_RECTANGLE",
                                                "FRAME"}));
  const FigValue& t = e.records[3];
  EXPECT_EQ(enum_of(field(t, "styleType")), "TEXT");
  EXPECT_EQ(*field(t, "description"), FigValue::text("Running text"));
  // A default text style still gets one visible, opaque black fill.
  EXPECT_EQ(fig_debug_text(*field(t, "fillPaints")),
            "Array([Object((visible, Bool(true)), (blendMode, Enum(NORMAL)), (type, Enum(SOLID)), (color, Object((r, "
            "Float(0)), (g, Float(0)), (b, Float(0)), (a, Float(1)))), (opacity, Float(1)))])");
  // The document holds no such text: the export supplies these sample characters for a text style.
  EXPECT_EQ(std::get<std::string>(field(*field(t, "textData"), "characters")->kind), "Ag");
  EXPECT_EQ(enum_of(field(e.records[4], "styleType")), "EFFECT");
  EXPECT_EQ(field(e.records[4], "effects")->as_array()->size(), 1u);
  // The list is written even when it is empty, so the field itself must be present.
  EXPECT_TRUE(field(e.records[4], "fillPaints")->as_array()->empty());
  EXPECT_EQ(enum_of(field(e.records[5], "styleType")), "GRID");
  EXPECT_EQ(field(e.records[5], "layoutGrids")->as_array()->size(), 1u);
}

TEST(FigInternalCanvas, CollectionsAndVariables) {
  doc::Document d("Doc");
  auto& collections = d.variables.collections.mut();
  collections.push_back(theme());
  // This one extends c1 and has no modes of its own. It should come out as an ordinary set with an
  // empty mode list, plus a note.
  doc::Collection empty{"c2", "Empty", {}, std::string("c1")};
  collections.push_back(empty);
  doc::Variable colour;
  colour.id = "v1";
  colour.name = "bg";
  colour.collection = "c1";
  colour.resolved_type = doc::VariableType::Number;
  // Neither value can be written as it is: 1e40 is beyond the range of a 32-bit float, and the
  // other is not a number. They should become 1e30 and 0, with both entries kept.
  colour.values = {{"light", {doc::VariableValue::Number{1e40}}}, {"dark", {doc::VariableValue::Number{std::nan("")}}}};
  // Only the first scope has a name in the format. The other two are dropped but give a single
  // note between them.
  colour.scopes = std::vector<std::string>{"STROKE_COLOR", "FONT_WEIGHT", "gap"};
  colour.description = "Background";
  doc::Variable alias;
  alias.id = "v2";
  alias.name = "fg";
  alias.collection = "c1";
  alias.resolved_type = doc::VariableType::String;
  // The alias target does not exist, so the light entry is left out and only dark remains. The
  // explicit length 3 keeps the zero byte in the string, which the export then removes, giving
  // "ab".
  alias.values = {{"light", {doc::VariableValue::Alias{"deleted"}}},
                  {"dark", {doc::VariableValue::String{std::string("a\0b", 3)}}}};
  alias.code_syntax["WEB"] = "--fg";
  d.variables.variables.push_back(colour);
  d.variables.variables.push_back(alias);
  const Exported e = export_records(d);
  EXPECT_EQ(types(e), (std::vector<std::string>{"DOCUMENT", "CANVAS", "CANVAS", "VARIABLE_SET", "VARIABLE_SET",
                                                "VARIABLE", "VARIABLE"}));
  const FigValue& set = e.records[3];
  const auto& modes = *field(set, "variableSetModes")->as_array();
  ASSERT_EQ(modes.size(), 2u);
  EXPECT_EQ(*field(modes[0], "name"), FigValue::text("Light"));
  // Positions compare as text: index 0 gives four exclamation marks, and index 1 ends in a double
  // quote, the next character.
  EXPECT_EQ(*field(modes[0], "sortPosition"), FigValue::text("!!!!"));
  EXPECT_EQ(*field(modes[1], "sortPosition"), FigValue::text("!!!\""));
  EXPECT_TRUE(field(e.records[4], "variableSetModes")->as_array()->empty());

  const FigValue& number = e.records[5];
  EXPECT_EQ(field_names(*number.as_object()),
            (std::vector<std::string>{"guid", "phase", "parentIndex", "type", "name", "sortPosition", "variableSetID",
                                      "variableResolvedType", "variableDataValues", "description",
                                      "variableScopes"}));
  EXPECT_EQ(fig_debug_text(*field(number, "variableScopes")), "Array([Enum(STROKE)])");
  const auto& values = *field(*field(number, "variableDataValues"), "entries")->as_array();
  ASSERT_EQ(values.size(), 2u);
  EXPECT_EQ(float_of(field(*field(*field(values[0], "variableData"), "value"), "floatValue")), 1e30f);
  EXPECT_EQ(float_of(field(*field(*field(values[1], "variableData"), "value"), "floatValue")), 0.0f);

  const auto& aliased = *field(*field(e.records[6], "variableDataValues"), "entries")->as_array();
  ASSERT_EQ(aliased.size(), 1u);
  EXPECT_EQ(fig_debug_text(*field(aliased[0], "variableData")),
            "Object((value, Object((textValue, Str(\"ab\")))), (dataType, Enum(STRING)), (resolvedDataType, "
            "Enum(STRING)))");
  // Notes come in the order the losses are met: the second collection first, then the first
  // variable's scopes, then the second variable's alias and its code syntax.
  EXPECT_EQ(e.notes, (std::vector<std::string>{std::string(kFigExtendedCollectionNote),
                                               std::string(kFigUnknownScopeNote), std::string(kFigMissingAliasNote),
                                               std::string(kFigPublishingNote)}));
}

// A blank name is written as it is, and noted: the reader gives it one.
TEST(FigInternalCanvas, BlankNamesAreNoted) {
  struct Case {
    std::string_view what;
    std::string collection, mode, variable;
    bool noted;
  };
  // Each noted case blanks a single name. Spaces around a name do not make it blank, but a name of
  // only spaces and tabs is.
  const Case cases[] = {
      {"all named", "Theme", " Light ", "bg", false},
      {"empty mode", "Theme", "", "bg", true},
      {"white mode", "Theme", " \t", "bg", true},
      {"blank collection", "  ", "Light", "bg", true},
      {"blank variable", "Theme", "Light", "", true},
  };
  for (const Case& c : cases) {
    doc::Document d("Doc");
    d.variables.collections.mut().push_back(doc::Collection{"c1", c.collection, {{"m1", c.mode}}, std::nullopt});
    doc::Variable v;
    v.id = "v1";
    v.name = c.variable;
    v.collection = "c1";
    d.variables.variables.push_back(v);
    const Exported e = export_records(d);
    // Document, page, internal canvas, collection and variable. A failure here ends the whole
    // test, not just this case, since the lines below index into the records.
    ASSERT_EQ(types(e).size(), 5u) << c.what;
    EXPECT_EQ(*field(field(e.records[3], "variableSetModes")->as_array()->at(0), "name"), FigValue::text(c.mode))
        << c.what;
    // Counts this one note only, so other notes would not disturb the case.
    EXPECT_EQ(std::ranges::count(e.notes, std::string(kFigUnnamedVariablesNote)), c.noted ? 1 : 0) << c.what;
  }
}

TEST(FigInternalCanvas, ScopeNames) {
  EXPECT_EQ(fig_variable_scope_name("STROKE_COLOR"), "STROKE");
  EXPECT_EQ(fig_variable_scope_name("PARAGRAPH_INDENT"), "PARAGRAPH_INDENT");
  // The lookup goes one way: STROKE is a result for STROKE_COLOR, but is not itself accepted as a
  // scope.
  EXPECT_EQ(fig_variable_scope_name("STROKE"), std::nullopt);
  EXPECT_EQ(fig_variable_scope_name("gap"), std::nullopt);
}

}  // namespace
}  // namespace sketvane::format
