/*
 * Checks the annotation commands of an engine, the lookup of pinned properties and the walk that
 * collects annotated layers. The command tests send JSON arguments through answer(), compare the
 * reply or the error as exact text, and in several cases then read the document to see what was
 * really stored. The property tests need no engine: they pass a hand-made inspect listing straight
 * to the lookup functions. The walk tests build documents large enough to reach its limits. Every
 * test makes its own engine or document, so none depends on the order in which they run.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "base/utf8.hpp"
#include "doc/tree/tree.hpp"
#include "engine/cmd/structure_test_fixture.hpp"
#include "engine/cmd/view_cmd_test_support.hpp"
#include "engine/core/command_table_test_support.hpp"
#include "engine/devmode/annotations.hpp"

namespace sketvane::engine {
namespace {

using testing::answer;

TEST(AnnotationCommands, Table) {
  // The cases come from a data file. Without the check for an empty list the loop would run zero
  // times and the test would pass having tested nothing. Each case gets a newly made engine, so
  // edits by one case can't leak into the next.
  const auto cases = testing::load_command_cases("engine/annotations.cases");
  ASSERT_FALSE(cases.empty());
  for (const auto& c : cases) testing::run_command_case(c, testing::structure_engine());
}

// The result is a reference into the engine's document, not a copy, so it must not outlive the
// engine. Tests call this again after a further command instead of keeping an earlier reference.
const std::vector<doc::Annotation>& annotations_of(const Engine& e, NodeId id) {
  return testing::node(e, id).rare().annotations;
}

// A layer holds 64 annotations; the 65th is refused and changes nothing.
TEST(AnnotationCommands, SixtyFourPerLayer) {
  Engine e = testing::structure_engine();
  // Also pins the reply: a new annotation goes to the end, so the i-th call answers index i, from
  // 0 to 63.
  for (int i = 0; i < 64; ++i)
    ASSERT_EQ(answer(e, "annotation.add", fmt::format(R"({{"id": 3, "label": "n{}"}})", i)),
              fmt::format(R"({{"id":3,"index":{}}})", i));
  EXPECT_EQ(answer(e, "annotation.add", R"({"id": 3, "label": "one more"})"),
            "invalid parameters for `annotation.add`: a layer has at most 64 annotations");
  EXPECT_EQ(annotations_of(e, 3).size(), 64u);
  // The last label is still "n63", so the refused call neither appended nor overwrote an entry.
  EXPECT_EQ(annotations_of(e, 3).back().label, "n63");
}

// Notes are cut by characters, never inside one: 6,000 two-byte
// characters keep their first 5,000.
TEST(AnnotationCommands, NoteCutToFiveThousandCharacters) {
  Engine e = testing::structure_engine();
  std::string long_note;
  for (int i = 0; i < 6000; ++i) long_note += "é";
  // The note is spliced into the JSON as it is, which works because "é" needs no escaping there.
  const std::string args = R"({"id": 3, "label": ")" + long_note + R"("})";
  ASSERT_EQ(answer(e, "annotation.add", args), R"({"id":3,"index":0})");
  const std::string& stored = annotations_of(e, 3).front().label;
  EXPECT_EQ(base::utf8::char_count(stored), 5000u);
  // 5,000 characters of two bytes each are 10,000 bytes, and substr counts bytes.
  EXPECT_EQ(stored, long_note.substr(0, 10000));
  // Editing has to cut in the same way as adding. The note now has 6,001 characters, and the final
  // "x" lies beyond the cut, so the stored text equals the earlier one.
  ASSERT_EQ(answer(e, "annotation.edit", R"({"id": 3, "index": 0, "label": ")" + long_note + "x\"}"),
            R"({"id":3,"index":0})");
  EXPECT_EQ(annotations_of(e, 3).front().label, long_note.substr(0, 10000));
}

// 64 categories at most; once the eight palette colours are all taken, a
// new category takes the colour at its count's place in the palette.
TEST(AnnotationCommands, CategoryLimitAndPaletteWrap) {
  Engine e = testing::structure_engine();
  const auto palette = annotation_category_palette();
  std::vector<std::string> colours;
  // Four built-in categories and 60 new ones fill the limit of 64 exactly. The ids count from 1,
  // so "C0" becomes custom-1 and "C59" becomes custom-60.
  for (int i = 0; i < 60; ++i) {
    ASSERT_EQ(answer(e, "annotation.addCategory", fmt::format(R"({{"name": "C{}"}})", i)),
              fmt::format(R"({{"id":"custom-{}"}})", i + 1));
    // Read after every call, while the newest category is still the last in the list.
    colours.push_back(e.active_tab()->document->annotation_categories->back().color.to_hex());
  }
  // The four built-in colours are used, so the first four new ones take the
  // other palette colours; after that every colour is used.
  EXPECT_EQ(colours[0], palette[4].to_hex());
  EXPECT_EQ(colours[3], palette[7].to_hex());
  // Four built-in and four new categories exist when the fifth is added, so the place is 8 % 8 =
  // 0. The sixth finds nine and takes place 1.
  EXPECT_EQ(colours[4], palette[8 % 8].to_hex());  // 8 categories then
  EXPECT_EQ(colours[5], palette[9 % 8].to_hex());
  EXPECT_EQ(answer(e, "annotation.addCategory", R"({"name": "too many"})"),
            "invalid parameters for `annotation.addCategory`: a file has at most 64 categories");
  // The limit is checked before the name.
  EXPECT_EQ(answer(e, "annotation.addCategory", R"({"name": 5})"),
            "invalid parameters for `annotation.addCategory`: a file has at most 64 categories");
  EXPECT_EQ(e.active_tab()->document->annotation_categories->size(), 64u);
}

// Every reader treats an annotation whose category is gone as having none.
TEST(AnnotationCommands, VanishedCategoryCountsAsNone) {
  doc::Document d = testing::structure_document();
  // Written straight into the document, so that an annotation can hold the category id "gone",
  // which no category has. The second one points to the existing "content" as a contrast.
  d.get_node_mut(3)->rare_mut().annotations = {{"lost", {}, "gone"}, {"kept", {}, "content"}};
  d.changed.clear();
  Engine e = testing::engine_with(std::move(d));
  // The reply leaves out the category key for the lost annotation instead of showing the dead id.
  EXPECT_EQ(answer(e, "annotation.list", R"({"category": "none"})"),
            R"({"annotations":[{"id":3,"index":0,"label":"lost","name":"Title","properties":[]}]})");
  // The filter is given the category's name, "Content", while the annotation stores the id
  // "content". The index stays 1: it is the place in the layer's own list, not in the filtered
  // result.
  EXPECT_EQ(answer(e, "annotation.list", R"({"category": "Content"})"),
            R"({"annotations":[{"category":{"color":"#D97A06","id":"content","name":"Content"},"id":3,"index":1,)"
            R"("label":"kept","name":"Title","properties":[]}]})");
}

// Without a document: a missing target is named first, then the document.
TEST(AnnotationCommands, NoOpenDocument) {
  Engine e;
  struct Case {
    std::string_view id, args, want;
  };
  const Case cases[] = {
      {"annotation.add", R"({"label": "x"})", "invalid parameters for `annotation.add`: select a layer or pass `id`"},
      {"annotation.add", R"({"id": 3, "label": "x"})", "no open document"},
      {"annotation.edit", R"({"id": 3, "index": 0})", "no open document"},
      {"annotation.remove", R"({"id": 3})", "no open document"},
      {"annotation.list", "{}", "no open document"},
      {"annotation.categories", "{}", "no open document"},
      {"annotation.addCategory", R"({"name": "A"})", "no open document"},
      {"annotation.editCategory", R"({"id": "content", "name": "A"})", "no open document"},
      {"annotation.removeCategory", R"({"id": "content"})", "no open document"},
  };
  // All rows share this one expectation, so the command and its arguments are printed to tell
  // which row failed.
  for (const Case& c : cases) EXPECT_EQ(answer(e, c.id, c.args), c.want) << c.id << " " << c.args;
}

TEST(AnnotationProperties, FindByIdOrLabel) {
  struct Case {
    std::string_view text;
    std::string_view id;  // empty: none
  };
  // Spaces around the text and letter case don't matter, but the whole id or label must match:
  // "Corner Radius" is found and "radius" alone is not. "Font" matches a label, "fontstyle" an id.
  const Case cases[] = {
      {" Corner Radius ", "cornerRadius"}, {"radius", ""},        {"WIDTH", "width"}, {"Font", "fontFamily"},
      {"fontstyle", "fontStyle"},          {"Stroke weight", "strokeWeight"}, {"", ""},   {"x", ""},
  };
  for (const Case& c : cases) {
    // No match is a null pointer. It is turned into an empty view here, so that a row with an
    // empty id expects no match.
    const AnnotationProperty* p = find_property(c.text);
    EXPECT_EQ(p ? p->id : std::string_view(), c.id) << c.text;
  }
  EXPECT_EQ(annotation_properties().size(), 21u);
}

InspectSection section(std::string title, std::vector<InspectRow> rows) { return {std::move(title), std::move(rows)}; }

// Values from a hand-made listing: rows by section and label, whole
// sections joined, "Weight" left to the stroke weight.
TEST(AnnotationProperties, PinnedValuesFromTheListing) {
  // A row holds label, value, colour and variable name in this order. The expected
  // AnnotationPropertyValue below has the name before the colour, so the last two swap places.
  const std::vector<InspectSection> listing{
      section("Layout", {{"Width", "120", std::nullopt, "size/w"}, {"Height", "40", {}, {}}}),
      section("Fills", {{"Solid", "#FF0000", "#FF0000", "brand"}, {"Linear", "#000000 0%, #FFFFFF 100%", {}, {}}}),
      section("Strokes", {{"Solid", "#00FF00", "#00FF00", {}}, {"Weight", "2 inside", {}, "stroke/w"}}),
  };
  const auto value = [&](std::string_view id) {
    return pinned_property_rows(listing, *find_property(id));
  };
  EXPECT_EQ(value("width"), (AnnotationPropertyValue{"120", "size/w", std::nullopt}));
  // A solid fill adds only its value, other kinds put their label in front, and a comma joins the
  // rows. The name and the colour come from the solid row, as the gradient has neither.
  EXPECT_EQ(value("fill"), (AnnotationPropertyValue{"#FF0000, Linear #000000 0%, #FFFFFF 100%", "brand", "#FF0000"}));
  EXPECT_EQ(value("stroke"), (AnnotationPropertyValue{"#00FF00", std::nullopt, "#00FF00"}));
  EXPECT_EQ(value("strokeWeight"), (AnnotationPropertyValue{"2 inside", "stroke/w", std::nullopt}));
  EXPECT_EQ(value("gap"), std::nullopt);     // no "Auto layout" section
  EXPECT_EQ(value("top"), std::nullopt);     // no such row
  EXPECT_EQ(value("effects"), std::nullopt);
  EXPECT_EQ(pinned_property_rows({}, *find_property("width")), std::nullopt);
  // A section whose only row another property names gives no value.
  const std::vector<InspectSection> weight_only{section("Strokes", {{"Weight", "1 center", {}, {}}})};
  // The weight belongs to strokeWeight, which leaves nothing to join for the stroke: the result is
  // no value, not an empty text.
  EXPECT_EQ(pinned_property_rows(weight_only, *find_property("stroke")), std::nullopt);

  // Four pins give three rows in pin order. "gap" is a known property and keeps its row without a
  // value, "nonsense" is dropped, and "Fill" is resolved by label to the id "fill".
  const doc::Annotation pins{"", {"gap", "nonsense", "width", "Fill"}, std::nullopt};
  const std::vector<AnnotationPropertyEntry> rows = annotation_property_rows(listing, pins);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0], (AnnotationPropertyEntry{"gap", "Gap", std::nullopt}));
  EXPECT_EQ(rows[1].property, "width");
  EXPECT_EQ(rows[2].property, "fill");
  EXPECT_EQ(rows[2].label, "Fill");
  EXPECT_TRUE(annotation_property_rows(listing, doc::Annotation{"", {"x", "y"}, std::nullopt}).empty());
}

// Pre-order, the root included, missing layers passed over; the walk stops
// at 2,000 annotated layers.
TEST(CollectAnnotations, OrderAndCaps) {
  doc::Document d = testing::structure_document();
  // Layer 5 is annotated before layer 4, yet the results list 4 first: the order comes from the
  // tree, not from the edits.
  for (NodeId id : {2, 5, 4, 12}) d.get_node_mut(id)->rare_mut().annotations = {{"n", {}, std::nullopt}};
  d.get_node_mut(2)->children.push_back(999);  // no such record
  EXPECT_EQ(collect_annotations(d, 1), (std::vector<NodeId>{2, 4, 5}));
  EXPECT_EQ(collect_annotations(d, 4), (std::vector<NodeId>{4, 5}));
  EXPECT_EQ(collect_annotations(d, 11), (std::vector<NodeId>{12}));
  EXPECT_TRUE(collect_annotations(d, 999).empty());

  doc::Document many("Many");
  for (int i = 0; i < 2100; ++i) {
    auto id = doc::insert_new_node(many, 1, doc::NodeKind::of_type(doc::NodeType::Rectangle), "R", i, 0, 1, 1);
    ASSERT_TRUE(id.has_value());
    many.get_node_mut(*id)->rare_mut().annotations = {{"n", {}, std::nullopt}};
  }
  // The root has id 1 and the rectangles follow from 2, so the first 2,000 of the 2,100 end at id
  // 2001.
  const std::vector<NodeId> found = collect_annotations(many, 1);
  ASSERT_EQ(found.size(), kMaxAnnotatedLayers);
  EXPECT_EQ(found.front(), 2u);
  EXPECT_EQ(found.back(), 2001u);
}

// The walk visits at most 200,000 layers: annotated layers past them are
// not found.
TEST(CollectAnnotations, VisitLimit) {
  doc::Document d("Wide");
  std::vector<NodeId> children;
  for (std::size_t i = 0; i < kMaxAnnotationWalk + 10; ++i) {
    auto id = doc::insert_new_node(d, 1, doc::NodeKind::of_type(doc::NodeType::Rectangle), "R", 0, 0, 1, 1);
    ASSERT_TRUE(id.has_value());
    children.push_back(*id);
  }
  // Just two layers are annotated, far below the cap on results, so only the visit limit can keep
  // the last one out.
  d.get_node_mut(children[10])->rare_mut().annotations = {{"early", {}, std::nullopt}};
  d.get_node_mut(children.back())->rare_mut().annotations = {{"late", {}, std::nullopt}};
  EXPECT_EQ(collect_annotations(d, 1), (std::vector<NodeId>{children[10]}));
}

}  // namespace
}  // namespace sketvane::engine
