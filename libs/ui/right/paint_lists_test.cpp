/*
 * Checks the paint list helpers with small tables of cases, then drives the drawn sections with
 * clicks, drags and typed text. The fixture draws the Fill section and below it the Stroke section
 * for the layers in `ids`, so a test makes layers, sets `ids`, finds widgets by their label and
 * acts on them. Results are read back from the document, and the undo count tells whether a
 * gesture sent a command. Since labels such as "Color" and "Remove" repeat from row to row, tests
 * pick one by its zero-based occurrence, and the drawing order of the rows matters.
 */
#include "ui/right/paint_lists.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "doc/tree/document.hpp"
#include "doc/tree/tree.hpp"
#include "engine/cmd/text_session.hpp"
#include "ui/right/paint_row.hpp"
#include "ui/right/paint_frames_test_support.hpp"

namespace sketvane::ui {
namespace {

using base::json::Array;
using base::json::Object;
using base::json::Value;

// The colour's alpha stays 1, so `opacity` sets the paint's own opacity, a separate field.
doc::Paint solid(float r, float g, float b, float opacity = 1) {
  return doc::Paint{.kind = doc::SolidPaint{doc::Color{r, g, b, 1}}, .opacity = opacity};
}

TEST(CommonPaints, SharedMixedAndMissing) {
  doc::Document document{"Test"};
  // Replaces the new rectangle's whole fill list, so the cases don't depend on what fills a
  // rectangle starts with.
  auto add = [&](std::vector<doc::Paint> fills) {
    auto id = doc::insert_new_node(document, document.pages.front(), doc::NodeKind::of_type(doc::NodeType::Rectangle),
                                   "r", 0, 0, 10, 10);
    (*document.node_mut(*id))->fills = doc::SharedList<doc::Paint>(std::move(fills));
    return *id;
  };
  // `half_b` has the colour of `b` and differs in paint opacity alone, 0.5 against 1, so equal
  // colours are not enough for a shared list.
  const doc::Paint a = solid(1, 0, 0), b = solid(0, 1, 0), half_b = solid(0, 1, 0, 0.5f);
  const doc::NodeId one = add({a, b}), same = add({a, b}), differs = add({a, half_b}), shorter = add({a}),
                    none = add({});
  struct Case {
    const char* name;
    std::vector<doc::NodeId> ids;
    CommonPaints want;
  };
  // A mixed result is expected with an empty `paints`, as the comparison covers both fields. An
  // empty shared list differs from it by the flag alone.
  const Case cases[] = {
      {"equal lists", {one, same}, {false, {a, b}}},
      {"one opacity differs", {one, differs}, {true, {}}},
      {"lengths differ", {one, shorter}, {true, {}}},
      {"missing ids are skipped", {999, one, 998, same}, {false, {a, b}}},
      {"only missing ids", {999}, {true, {}}},
      {"no ids", {}, {true, {}}},
      {"empty lists are not mixed", {none}, {false, {}}},
  };
  for (const Case& c : cases) EXPECT_EQ(common_paints(document, c.ids, true), c.want) << c.name;
  // The same two layers are mixed when asked for fills, so this result shows that `false` reads
  // the strokes.
  EXPECT_EQ(common_paints(document, std::vector<doc::NodeId>{one, differs}, false), (CommonPaints{false, {}})) << "no strokes on either";
}

TEST(PaintLists, PickerIndexFollowsTheMovedPaint) {
  struct Case {
    // `to` is the paint's final index: moving 0 to 2 in a list of three leaves it at 2. Paints
    // between the two places shift by one towards the gap, so with 0 moved to 2 the paint at 1
    // ends at 0, while with 0 moved to 1 the paint at 2 stays.
    std::size_t index, from, to, want;
  };
  // A list of three: the picker on paint 0.
  for (const Case c : {Case{0, 2, 0, 1}, Case{0, 0, 2, 2}, Case{1, 0, 2, 0}, Case{2, 0, 1, 2}, Case{1, 2, 0, 2},
                       Case{2, 2, 2, 2}}) {
    EXPECT_EQ(index_after_move(c.index, c.from, c.to), c.want) << c.index << " " << c.from << "→" << c.to;
  }
}

TEST(PaintRow, HexAndOpacityRules) {
  struct Case {
    const char* typed;
    const char* shown;
    std::optional<std::string> sent;
  };
  // Three digits are doubled, so "abc" becomes "#AABBCC"; eight digits keep their alpha. Five
  // digits, blanks and letters that are no hex digits are dropped without a command.
  const Case cases[] = {
      {"D9D9D9", "D9D9D9", std::nullopt},  // unchanged text sends nothing
      {"abc", "D9D9D9", "#AABBCC"},
      {"#abc", "D9D9D9", "#AABBCC"},
      {"abcde", "D9D9D9", std::nullopt},
      {"   ", "D9D9D9", std::nullopt},
      {"xyz", "D9D9D9", std::nullopt},
      {"FF000080", "D9D9D9", "#FF000080"},
  };
  for (const Case& c : cases) EXPECT_EQ(committed_hex(c.typed, c.shown), c.sent) << c.typed;
  EXPECT_EQ(paint_opacity_from_percent(150), 1.0);
  EXPECT_EQ(paint_opacity_from_percent(-5), 0.0);
  // Exact comparison works here because 40 / 100.0 rounds to the same double as the literal 0.4.
  EXPECT_EQ(paint_opacity_from_percent(40), 0.4);
}

struct PaintFrames : testing::PaintSectionFrames {
  bool fills = true;
  // The lambda reads `ids` and the document each time it runs, so a test can change either and see
  // it in the next frame. Fills are drawn first, which makes the first match of a repeated label
  // the fill's whenever there is a fill row.
  void SetUp() override {
    PaintSectionFrames::SetUp();
    body = [this] {
      fill_stroke_section(*app, document(), ids, true, common_paints(document(), ids, true));
      fill_stroke_section(*app, document(), ids, false, common_paints(document(), ids, false));
    };
  }
  // Gives the colours in document order, bottommost paint first, the reverse of `shown_rows`.
  // Expects solid paints: `std::get` throws on another kind.
  std::vector<std::string> hexes(const std::vector<doc::Paint>& paints) {
    std::vector<std::string> out;
    for (const doc::Paint& p : paints) out.push_back(std::get<doc::SolidPaint>(p.kind).color.to_hex_rgb());
    return out;
  }
  void fill_with(doc::NodeId id, std::vector<std::string> colours) {
    Array list;
    for (const std::string& c : colours) list.emplace_back(c);
    set({id}, {{"fills", Value(std::move(list))}});
  }
  // The text input showing each row's colour, top row first.
  std::vector<std::string> shown_rows() {
    std::vector<std::string> out;
    // Swatch and hex text share the label "Color". The swatch senses a 16-point square grown by 2
    // on each side, 20 wide, so the limit of 24 leaves it out.
    for (const A11yNode& n : nodes()) {
      // The hex texts, not the swatches beside them.
      if (n.label == "Color" && !n.disabled && n.value && n.bounds.max_x - n.bounds.min_x > 24) out.push_back(*n.value);
    }
    return out;
  }
};

// Rows show the topmost paint first; dragging a row's grip onto another
// place moves the paint in one command, and a drop beside its own place
// sends nothing.
TEST_F(PaintFrames, RowsReorderByDragging) {
  const doc::NodeId rect = make("rectangle");
  fill_with(rect, {"#AA0000", "#00BB00", "#0000CC"});
  ids = {rect};
  ASSERT_EQ(shown_rows(), (std::vector<std::string>{"0000CC", "00BB00", "AA0000"}));
  // A solid row publishes its swatch and then its hex text, both as "Color". Occurrences 0 and 1
  // belong to the top row, 2 and 3 to the middle one, 4 and 5 to the bottom one.
  const A11yNode top = *find("Color", std::nullopt, 1);
  const A11yNode bottom = *find("Color", std::nullopt, 5);
  ASSERT_EQ(bottom.value, "AA0000");
  // The grip is the row's left inset: the colour text starts 28 points into
  // the row's content, which starts 16 points in.
  const float grip_x = top.bounds.min_x - 28 - 8;
  const std::size_t steps = undo_count();
  // Starts on the bottom row, which is index 0 in the document, and lets go 20 points higher,
  // still next to that row's own place.
  drag(grip_x, cy(bottom), {{grip_x, cy(bottom) - 10}, {grip_x, cy(bottom) - 20}, {grip_x, cy(bottom) - 20}});
  EXPECT_EQ(hexes(node(rect).fills.get()), (std::vector<std::string>{"AA0000", "00BB00", "0000CC"}))
      << "a drop next to its own place";
  EXPECT_EQ(undo_count(), steps);
  // The hex text's area starts 4 points below the row's top edge, so ending 6 points above the
  // text puts the pointer 2 points above the top row.
  drag(grip_x, cy(bottom), {{grip_x, cy(bottom) - 30}, {grip_x, top.bounds.min_y - 4}, {grip_x, top.bounds.min_y - 6}});
  EXPECT_EQ(hexes(node(rect).fills.get()), (std::vector<std::string>{"00BB00", "0000CC", "AA0000"}))
      << "A dragged above C: from 0 to 2";
  EXPECT_EQ(undo_count(), steps + 1);
}

// With the picker on a paint, a move keeps it on that paint.
TEST_F(PaintFrames, PickerTargetMovesWithItsPaint) {
  const doc::NodeId rect = make("rectangle");
  fill_with(rect, {"#AA0000", "#00BB00", "#0000CC"});
  ids = {rect};
  // Index 0 is AA0000, shown in the bottom row.
  app->ui.color_target = ColorTarget{ColorTarget::LayerPaint{.ids = {rect}, .index = 0, .fill = true}};
  const A11yNode top = *find("Color", std::nullopt, 1);
  const A11yNode bottom = *find("Color", std::nullopt, 5);
  const float grip_x = top.bounds.min_x - 36;
  // The top row, 0000CC at index 2, is dropped below the bottom row and so goes to index 0. That
  // pushes AA0000 from 0 to 1, and the picker's index has to follow.
  drag(grip_x, cy(top), {{grip_x, cy(top) + 30}, {grip_x, bottom.bounds.max_y + 4}, {grip_x, bottom.bounds.max_y + 6}});
  ASSERT_EQ(hexes(node(rect).fills.get()), (std::vector<std::string>{"0000CC", "AA0000", "00BB00"}));
  EXPECT_EQ(std::get<ColorTarget::LayerPaint>(app->ui.color_target->value).index, 1u) << "still on AA0000";
}

// The hex text, the opacity, the eye and the minus of a row, and the
// header's Plus.
TEST_F(PaintFrames, RowCommands) {
  const doc::NodeId rect = make("rectangle");
  ids = {rect};
  // With no stroke at the start, the count of 1 after the click comes from the button alone.
  ASSERT_TRUE(node(rect).strokes.get().empty());
  std::size_t steps = undo_count();
  click("Add stroke");
  ASSERT_EQ(node(rect).strokes.get().size(), 1u);
  EXPECT_EQ(undo_count(), steps + 1);

  // The fill has an alpha of 80 in hex, but the row shows six digits without it.
  fill_with(rect, {"#FF000080"});
  ASSERT_EQ(shown_rows().front(), "FF0000");
  type_into("Color", "00ff00", 1);
  const doc::Paint& fill = node(rect).fills.get().front();
  EXPECT_EQ(std::get<doc::SolidPaint>(fill.kind).color, (doc::Color{0, 1, 0, 1})) << "new digits send an opaque colour";

  // The comparison with the shown text is exact, so the capitals matter: the row shows "00FF00",
  // and "00ff00" would count as an edit.
  steps = undo_count();
  type_into("Color", "00FF00", 1);
  type_into("Color", "12345", 1);
  EXPECT_EQ(undo_count(), steps) << "unchanged text and five digits send nothing";

  // Values outside 0 to 100 percent are clamped rather than refused, so 150 gives 1 and -5 gives
  // 0.
  type_into("Opacity", "150");
  EXPECT_EQ(node(rect).fills.get().front().opacity, 1.0f);
  type_into("Opacity", "-5");
  EXPECT_EQ(node(rect).fills.get().front().opacity, 0.0f);

  click("Toggle visibility");
  EXPECT_FALSE(node(rect).fills.get().front().visible);
  click("Toggle visibility");
  EXPECT_TRUE(node(rect).fills.get().front().visible) << "the eye of a hidden paint sends visible: true";

  click("Remove", std::nullopt, 1);
  EXPECT_TRUE(node(rect).strokes.get().empty()) << "the second Remove is the stroke's";
  EXPECT_EQ(node(rect).fills.get().size(), 1u);
}

// A drag of a paint's opacity is one undo step titled "Opacity".
TEST_F(PaintFrames, OpacityDragIsOneStep) {
  const doc::NodeId rect = make("rectangle");
  set({rect}, {{"fills", Value(Array{Value(Object{{"type", Value("solid")}, {"color", Value("#336699")},
                                                  {"opacity", Value::f64_or_null(0.4)}})})}});
  ids = {rect};
  ASSERT_FLOAT_EQ(node(rect).fills.get().front().opacity, 0.4f);
  const A11yNode field = *find("Opacity");
  const std::size_t steps = undo_count();
  // Begins 3 points left of the number, on the field's lead, where a horizontal drag changes the
  // value. One point is one percent, so 30 points take 40 to 70.
  const float lead = field.bounds.min_x - 3, y = cy(field);
  drag(lead, y, {{lead + 10, y}, {lead + 20, y}, {lead + 30, y}});
  EXPECT_FLOAT_EQ(node(rect).fills.get().front().opacity, 0.7f);
  EXPECT_EQ(undo_count(), steps + 1);
  EXPECT_EQ(last_undo_title(), "Opacity");
}

// Layers whose lists differ get the hint and no rows; the Plus still adds
// to every layer.
TEST_F(PaintFrames, MixedListsShowTheHint) {
  const doc::NodeId a = make("rectangle"), b = make("rectangle");
  set({a}, {{"fills", Value(Array{Value(Object{{"type", Value("solid")}, {"color", Value("#336699")},
                                               {"opacity", Value::f64_or_null(0.5)}})})}});
  fill_with(b, {"#336699"});
  set({a, b}, {{"strokes", Value(Array{Value("#000000")})}});
  set({b}, {{"strokes", Value(Array{Value(Object{{"type", Value("solid")}, {"color", Value("#000000")},
                                                 {"opacity", Value::f64_or_null(0.5)}})})}});
  // Within each pair of lists the colours are equal and the opacity alone differs, 0.5 against 1,
  // which is enough to hide the rows.
  ids = {a, b};
  EXPECT_EQ(count("Click + to replace mixed content"), 2u) << "fills and strokes";
  EXPECT_FALSE(has("Remove"));
  // An id that names no layer leaves nothing to compare, which also counts as mixed.
  ids = {999};
  EXPECT_EQ(count("Click + to replace mixed content"), 2u) << "deleted layers";
  ids = {a, b};
  click("Add fill");
  // Each layer keeps its own paint and gets one more, so both go from one fill to two.
  EXPECT_EQ(node(a).fills.get().size(), 2u);
  EXPECT_EQ(node(b).fills.get().size(), 2u);
}

// A colour bound to the same variable on every layer shows the variable's
// chip, whose detach unbinds all of them; different variables show the
// hex field.
TEST_F(PaintFrames, BoundColourChip) {
  run("variable.createCollection", Value(Object{{"name", Value("Theme")}}));
  run("variable.create", Value(Object{{"collection", Value("Theme")}, {"name", Value("brand")},
                                      {"type", Value("color")}, {"value", Value("#FF0000")}}));
  run("variable.create", Value(Object{{"collection", Value("Theme")}, {"name", Value("accent")},
                                      {"type", Value("color")}, {"value", Value("#00FF00")}}));
  const doc::NodeId a = make("rectangle"), b = make("rectangle");
  // Binds the colour of the fill at index 0, so it relies on a new rectangle having a fill.
  auto bind = [&](doc::NodeId id, std::string_view variable) {
    run("variable.bind", Value(Object{{"ids", id_list({id})}, {"field", Value("fills/0/color")},
                                      {"variable", Value(variable)}}));
  };
  bind(a, "brand");
  bind(b, "accent");
  ids = {a, b};
  EXPECT_FALSE(has("Detach variable"));
  // Binding again replaces `accent` without a detach in between; both layers now name the same
  // variable.
  bind(b, "brand");
  ASSERT_TRUE(has("brand"));
  click("Detach variable");
  EXPECT_TRUE(node(a).rare().bound.empty());
  EXPECT_TRUE(node(b).rare().bound.empty());
}

// Characters selected in an edited text: the Fill section shows and sets
// their fill; a caret alone shows the layer's list.
TEST_F(PaintFrames, TextSelectionFill) {
  const auto made = app->run_command("node.create", Value(Object{{"type", Value("text")}, {"text", Value("Hello")}}));
  ASSERT_TRUE(made);
  const doc::NodeId text = made->find("id")->as_u64();
  fill_with(text, {"#000000"});
  // The range is half-open: 3 to 5 turns "lo" blue, and "Hel" keeps the layer's black.
  run("text.style", Value(Object{{"id", Value(text)}, {"start", Value(std::uint64_t{3})},
                                 {"end", Value(std::uint64_t{5})}, {"textFills", Value(Array{Value("#0000FF")})}}));
  ids = {text};
  ASSERT_TRUE(engine::begin_text_edit(app->engine, text, 1, false));
  // Equal start and end make a caret, which selects no characters.
  ASSERT_TRUE(engine::set_text_selection(app->engine, 1, 1));
  EXPECT_TRUE(has("Add fill")) << "a caret alone: the layer's list";

  // Covers the character at 2, still black, and the one at 3, already blue, so there is no single
  // fill to show.
  ASSERT_TRUE(engine::set_text_selection(app->engine, 2, 4));
  EXPECT_FALSE(has("Add fill"));
  EXPECT_TRUE(has("Mixed")) << "across two runs";
  click("Mixed");
  EXPECT_EQ(app->ui.color_target, (ColorTarget{ColorTarget::TextRange{text, 2, 4}})) << "the picker edits them";
  // Takes the picker off the range so that the steps below start without it.
  app->ui.color_target.reset();

  // "He" has no fill of its own, so the row shows the layer's black.
  ASSERT_TRUE(engine::set_text_selection(app->engine, 0, 2));
  ASSERT_EQ(shown_rows(), (std::vector<std::string>{"000000"}));
  type_into("Color", "ff0000", 1);
  const doc::TextData& data = *node(text).as<doc::NodeKind::Text>();
  const auto spans = doc::style_spans(data);
  ASSERT_FALSE(spans.empty());
  ASSERT_TRUE(spans.front().style && spans.front().style->fills);
  // The first span ends at 2, where the selection ended, so the red did not spread to the
  // character after it.
  EXPECT_EQ(spans.front().end, 2u);
  EXPECT_EQ(spans.front().style->fills->front(), (doc::Paint{.kind = doc::SolidPaint{doc::Color{1, 0, 0, 1}}}));

  click("Use the layer's fill");
  // The spans are read again after the command. A span without fills of its own takes the layer's,
  // so a missing style and a style without fills both pass.
  const auto after = doc::style_spans(*node(text).as<doc::NodeKind::Text>());
  EXPECT_FALSE(after.front().style && after.front().style->fills) << "textFills: null";
}

}  // namespace
}  // namespace sketvane::ui
