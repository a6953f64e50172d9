/*
 * Checks the spoken selection sentence, from whole sentences down to single numbers. `describe`
 * does the work for most cases: it builds a throwaway document from a list of layers, selects them
 * all and returns the sentence. The interface language is shared by the whole process, so the test
 * that changes it has to put English back.
 */
#include "ui/shortcuts/selection_description.hpp"

#include <gtest/gtest.h>

#include "doc/tree/tree.hpp"
#include "ui/translate.hpp"

namespace sketvane::ui {
namespace {

struct Layer {
  doc::NodeKind kind;
  std::string name;
  double w = 0, h = 0;
};

doc::NodeKind kind_of(doc::NodeType type) { return doc::NodeKind::of_type(type); }
// A fresh boolean kind has its operation overwritten in place; `std::get` would throw if the kind
// held another alternative.
doc::NodeKind boolean(doc::BoolOp op) {
  doc::NodeKind kind = kind_of(doc::NodeType::BooleanOp);
  std::get<doc::NodeKind::BooleanOp>(kind.value).op = op;
  return kind;
}

// A one-page document with the layers, all of them selected.
std::string describe(const std::vector<Layer>& layers, std::string page_name = "Page 1") {
  doc::Document d("Plan");
  doc::NodeId page = d.pages.front();
  d.get_node_mut(page)->name = std::move(page_name);
  std::vector<doc::NodeId> ids;
  for (const Layer& layer : layers) {
    // Layers go in at 10 by 10 and get their real size written to the node afterwards, so
    // fractions such as 0.125 reach the sentence exactly as listed.
    auto id = doc::insert_new_node(d, page, layer.kind, layer.name, 0, 0, 10, 10);
    if (!id) ADD_FAILURE() << "insert";
    doc::Node* node = d.get_node_mut(*id);
    node->width = layer.w;
    node->height = layer.h;
    ids.push_back(*id);
  }
  engine::Engine engine = engine::Engine::from_document(std::move(d));
  engine::set_selection(engine, ids);
  return selection_description(engine);
}

TEST(SelectionDescription, SentencesForOneManyOrNoLayer) {
  struct Case {
    std::vector<Layer> layers;
    std::string want;
  };
  // The sizes cover the rounding as well: 100.004 loses its decimals, 2.999999 becomes 3 and 0.125
  // goes up to 0.13.
  const Case cases[] = {
      {{{kind_of(doc::NodeType::Rectangle), "Card", 320, 200}}, "Card, Rectangle, 320 by 200, selected"},
      {{{kind_of(doc::NodeType::Frame), "", 100.004, 33.333}}, "Frame, Frame, 100 by 33.33, selected"},
      {{{kind_of(doc::NodeType::Ellipse), "Dot", 0.125, 2.999999}}, "Dot, Ellipse, 0.13 by 3, selected"},
      {{{boolean(doc::BoolOp::Subtract), "Cut", 5, 5}}, "Cut, Subtract, 5 by 5, selected"},
      {{{kind_of(doc::NodeType::ComponentSet), "", 1.5, 2.25}},
       "Component set, Component set, 1.5 by 2.25, selected"},
      // A name that looks like a placeholder is not filled again.
      {{{kind_of(doc::NodeType::Text), "{kind} {w}", 1, 1}}, "{kind} {w}, Text, 1 by 1, selected"},
      {{{kind_of(doc::NodeType::Star), "a", 1, 1},
        {kind_of(doc::NodeType::Line), "b", 1, 1},
        {kind_of(doc::NodeType::Group), "c", 1, 1}},
       "3 layers selected"},
      {{}, "Page 1, nothing selected"},
  };
  for (const Case& c : cases) EXPECT_EQ(describe(c.layers), c.want);
  EXPECT_EQ(describe({}, ""), ", nothing selected");
}

TEST(SelectionDescription, MissingLayerOrTabGivesNothing) {
  engine::Engine engine = engine::Engine::from_document(doc::Document("Plan"));
  engine::set_selection(engine, {987654});
  // Written straight into the tab so that the unknown id is surely selected, whatever
  // `set_selection` did with it. The lookup then finds no node and the sentence is empty.
  engine.active_tab()->selection = {987654};
  EXPECT_EQ(selection_description(engine), "");
  // An engine built without a document has no active tab.
  EXPECT_EQ(selection_description(engine::Engine()), "");
}

TEST(SelectionDescription, SizeFormat) {
  // Values beyond the 64-bit integer range stop at its ends, NaN and infinity give nothing, and
  // 0.1 + 0.2, slightly above 0.3 in binary, loses its tail to the rounding.
  const std::pair<double, std::string_view> cases[] = {
      {0.125, "0.13"},
      {2.999999, "3"},
      {-0.125, "-0.13"},
      {1e300, "9223372036854775807"},
      {-1e308, "-9223372036854775808"},
      {std::numeric_limits<double>::quiet_NaN(), ""},
      {std::numeric_limits<double>::infinity(), ""},
      {1e30, "9223372036854775807"},
      {12.3456, "12.35"},
      {0.1 + 0.2, "0.3"},
  };
  for (const auto& [value, want] : cases) EXPECT_EQ(format_size(value), want) << value;
}

TEST(SelectionDescription, SpeaksTheInterfaceLanguage) {
  parse_language_pref("de", std::nullopt);
  std::string one = describe({{kind_of(doc::NodeType::Rectangle), "", 4, 4}});
  std::string many = describe(
      {{kind_of(doc::NodeType::Rectangle), "a", 1, 1}, {kind_of(doc::NodeType::Rectangle), "b", 1, 1}});
  // English is restored before the checks, with both sentences already built, so the tests that
  // follow are not left with German.
  parse_language_pref("en", std::nullopt);
  EXPECT_NE(one.find("Rechteck"), std::string::npos) << one;
  EXPECT_EQ(many, "2 Ebenen ausgewählt");
}

}  // namespace
}  // namespace sketvane::ui
