/*
 * Checks how bound keys turn into entries, tables and notes. The first two tests call
 * fig_variable_bindings and look at its result directly, while the last one exports a whole layer
 * and looks only for the unbound-field note. In each test the document is filled first, then the
 * export state is made from it and its records are numbered, because aliases are resolved through
 * those numbers.
 */
#include "format/fig/export/fig_bindings.hpp"

#include <gtest/gtest.h>

#include "format/fig/export/fig_export_test_support.hpp"
#include "format/fig/export/fig_layer.hpp"

namespace sketvane::format {
namespace {

using namespace testing;

struct Bound {
  FigBindings bindings;
  std::vector<std::string> notes;
  FigExportState* state = nullptr;
};

// Three variables in one collection. "space" is a Number, while "brand" and its copy keep the
// default type, which the paint test expects to come out as COLOR.
doc::Document with_variables() {
  doc::Document d("Doc");
  doc::Collection c;
  c.id = "C";
  c.name = "Tokens";
  d.variables.collections.mut().push_back(c);
  doc::Variable space;
  space.id = "V:space";
  space.name = "space";
  space.collection = "C";
  space.resolved_type = doc::VariableType::Number;
  doc::Variable brand;
  brand.id = "V:brand";
  brand.name = "brand";
  brand.collection = "C";
  // A later variable whose id is the first one's name: the first wins.
  doc::Variable shadow = brand;
  shadow.id = "space";
  shadow.name = "shadow";
  d.variables.variables.push_back(space);
  d.variables.variables.push_back(brand);
  d.variables.variables.push_back(shadow);
  return d;
}

// Flattens entries to text such as "WIDTH@11", the variable field and the node field number, so
// that order and content compare in one go. An entry without a number ends in "@-".
std::vector<std::string> fields_of(const FigArray& entries) {
  std::vector<std::string> out;
  for (const FigValue& e : entries) {
    const FigValue* number = field(e, "nodeField");
    out.push_back(enum_of(field(e, "variableField")) + "@" +
                  (number ? std::to_string(std::get<std::uint64_t>(number->kind)) : "-"));
  }
  return out;
}

TEST(FigBindings, WholeRecordKeysInKeyOrderWithTheirFieldNumbers) {
  doc::Document d = with_variables();
  const doc::NodeId frame = add_layer(d, 1, doc::NodeType::Frame);
  auto& bound = d.get_node_mut(frame)->rare_mut().bound;
  // Given out of order on purpose: the result follows the keys, so blur, cornerRadius, padding,
  // width. Blur has no field and "gone" is no variable, which leaves four padding entries and one
  // for width. "space" is matched by name and "V:space" by id, and both reach the same variable.
  bound = {{"width", "space"}, {"padding", "V:space"}, {"cornerRadius", "gone"}, {"blur", "space"}};
  FigExportState state(d);
  // Must come before the bindings are read, since it gives the variables the numbers that their
  // aliases use.
  number_fig_records(state);
  const FigBindings b = fig_variable_bindings(state, *d.node(frame));
  EXPECT_EQ(fields_of(b.entries),
            (std::vector<std::string>{"STACK_PADDING_LEFT@209", "STACK_PADDING_TOP@210", "STACK_PADDING_RIGHT@233",
                                      "STACK_PADDING_BOTTOM@234", "WIDTH@11"}));
  // The alias names the variable by its localID, with its resolved type.
  const FigValue& data = *field(b.entries.back(), "variableData");
  // The last entry is width, bound by the name "space". The guid shows that it reached V:space and
  // not the later variable whose id is "space".
  EXPECT_EQ(*field(*field(*field(data, "value"), "alias"), "guid"), fig_guid({1, state.variable_ids.at("V:space")}));
  EXPECT_EQ(enum_of(field(data, "dataType")), "ALIAS");
  EXPECT_EQ(enum_of(field(data, "resolvedDataType")), "FLOAT");
  // The notes follow key order too, blur before cornerRadius, and the five corner fields with the
  // missing variable leave one note between them.
  EXPECT_EQ(state.notes, (std::vector<std::string>{std::string(kFigUnboundFieldNote),
                                                   std::string(kFigMissingVariableNote)}));

  // Written on the record as its variableConsumptionMap.
  FigObject fields;
  fig_export_node_fields(state, *d.node(frame), nullptr, fields);
  const FigValue* map = field(fields, "variableConsumptionMap");
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(field(*map, "entries")->as_array()->size(), 5u);
}

TEST(FigBindings, PaintStopEffectAndGridTables) {
  doc::Document d = with_variables();
  const doc::NodeId rect = add_layer(d, 1, doc::NodeType::Rectangle);
  // Of these eight keys, three feed the two colour slots, one a stop, one an effect and one a
  // grid. "fills/+1/color" is dropped without a note because "+1" isn't plain digits, and
  // "effects/x/radius" is the one that leaves the note.
  d.get_node_mut(rect)->rare_mut().bound = {
      {"fills/0", "space"},         {"fills/0/color", "brand"},      {"strokes/2/stops/1/color", "brand"},
      {"fills/+1/color", "brand"},  {"effects/2/radius", "space"},   {"effects/x/radius", "space"},
      {"layoutGrids/0/count", "space"}, {"stroke", "brand"},
  };
  FigExportState state(d);
  number_fig_records(state);
  const FigBindings b = fig_variable_bindings(state, *d.node(rect));
  EXPECT_TRUE(b.entries.empty());
  ASSERT_EQ(b.paints.colors.size(), 2u);
  // fills/0/color comes after fills/0 in key order and replaces it.
  const FigValue& fill = b.paints.colors.at({FigPaintList::Fill, 0});
  // "space" would have given FLOAT, so COLOR proves that the later key's "brand" took the slot.
  EXPECT_EQ(enum_of(field(fill, "resolvedDataType")), "COLOR");
  EXPECT_TRUE(b.paints.colors.contains({FigPaintList::Stroke, 0}));
  EXPECT_TRUE(b.paints.stops.contains({FigPaintList::Stroke, 2, 1}));
  EXPECT_TRUE(b.effects.contains({2, "radius"}));
  EXPECT_TRUE(b.grids.contains({0, "count"}));
  EXPECT_EQ(b.effects.size() + b.grids.size(), 2u);
  EXPECT_EQ(state.notes, std::vector<std::string>{std::string(kFigUnboundFieldNote)});
}


// A colour binding reaches the file only on a solid paint of the list the
// record writes, or on a stop of a written gradient; any other is noted.
TEST(FigBindings, ColourBindingsWithoutTheirPaintAreNoted) {
  // One paint of each kind; the gradient has two stops, so stop 1 is its last and stop 2 the first
  // beyond it.
  const doc::Paint solid{doc::SolidPaint{{0.2f, 0.4f, 0.6f, 1}}};
  const doc::Paint gradient{doc::Gradient{.stops = {{0, {1, 0, 0, 1}}, {1, {0, 0, 1, 1}}}, .from = {0, 0.5}, .to = {1, 0.5}}};
  struct Case {
    std::string_view key;
    std::vector<doc::Paint> fills;
    std::vector<doc::Paint> strokes;
    bool text_fills = false;
    bool noted;
  };
  // The first four bindings find their paint and the rest miss it, through a wrong paint kind, an
  // empty list or an index past the end. "fills/1/color" over a gradient and a solid is fine
  // because the index picks the solid, while plain "fills" over a gradient means paint 0 and
  // fails.
  const Case cases[] = {
      {"fills", {solid}, {}, false, false},
      {"fills/1/color", {gradient, solid}, {}, false, false},
      {"fills/0/stops/1/color", {gradient}, {}, false, false},
      {"stroke", {}, {solid}, false, false},
      {"fills", {gradient}, {}, false, true},
      {"fill", {}, {}, false, true},
      {"fills/2/color", {solid, solid}, {}, false, true},
      {"fills/0/stops/2/color", {gradient}, {}, false, true},
      {"strokes/0/stops/0/color", {}, {solid}, false, true},
      {"stroke", {solid}, {}, false, true},
      // A text whose whole-text style holds its fills writes those.
      {"fills", {solid}, {}, true, true},
  };
  for (const Case& c : cases) {
    doc::Document d = with_variables();
    const doc::NodeId id = add_layer(d, 1, c.text_fills ? doc::NodeType::Text : doc::NodeType::Rectangle);
    doc::Node& n = mut(d, id);
    n.fills = c.fills;
    n.strokes = c.strokes;
    // The node's own fills hold a solid as well, so the expected note shows that the binding on
    // them isn't carried over to the fills of the text style.
    if (c.text_fills) n.as<doc::kinds::Text>()->style.fills = std::vector<doc::Paint>{solid};
    n.rare_mut().bound = {{std::string(c.key), "V:brand"}};
    FigExportState state(d);
    number_fig_records(state);
    FigObject fields;
    fig_export_node_fields(state, n, nullptr, fields);
    // Looks for this one note alone; other notes of the export don't affect the result.
    const bool noted = std::find(state.notes.begin(), state.notes.end(), kFigUnboundFieldNote) != state.notes.end();
    EXPECT_EQ(noted, c.noted) << c.key << " over " << c.fills.size() << " fills";
  }
}

}  // namespace
}  // namespace sketvane::format
