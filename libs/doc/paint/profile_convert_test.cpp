/*
 * Checks which stored colours move when a document's profile changes, and which keep their
 * numbers. The first test covers the calls that leave colours alone; the second plants the same
 * red in many places, switches to Display P3, inspects each place by index, then switches back.
 * Both clear the document's change set after setup, so what it holds later comes from
 * set_color_profile. Since the planted colour is always kRed, a colour either still equals kRed or
 * matches expect_p3_red.
 */
#include "doc/paint/profile_convert.hpp"

#include <gtest/gtest.h>

#include "doc/prototype/prototype.hpp"
#include "doc/tree/document.hpp"
#include "doc/tree/document_test_fixture.hpp"

namespace sketvane::doc {
namespace {

using testing::TestDoc;

const Color kRed{1, 0, 0, 1};

// These are the Display P3 coordinates of pure sRGB red, hence the tolerance on three channels.
// Alpha is not part of the colour space and must stay exactly 1.
void expect_p3_red(const Color& c) {
  EXPECT_NEAR(c.r, 0.9175, 1e-3);
  EXPECT_NEAR(c.g, 0.2003, 1e-3);
  EXPECT_NEAR(c.b, 0.1386, 1e-3);
  EXPECT_EQ(c.a, 1);
}

TEST(ColorProfileSwitch, SameProfileAndReinterpretation) {
  TestDoc t;
  const NodeId r = t.add(NodeType::Rectangle, 1);
  t.edit(r).fills = {solid_paint(kRed)};
  // Drops the marks left by adding and editing the rectangle; otherwise the two changed.empty()
  // checks below would fail.
  t.doc.take_changed();
  // A new TestDoc is in sRGB, so this asks for the profile it already has. The result is false and
  // no node is marked, even though conversion was requested.
  EXPECT_FALSE(t.doc.set_color_profile(ColorProfile::Srgb, true));
  EXPECT_TRUE(t.doc.changed.empty());
  // Without conversion the call still succeeds and the profile changes, but the fill keeps 1, 0, 0
  // and no node is marked as changed.
  EXPECT_TRUE(t.doc.set_color_profile(ColorProfile::DisplayP3, false));
  EXPECT_EQ(t.doc.color_profile, ColorProfile::DisplayP3);
  EXPECT_EQ(std::get<SolidPaint>(t.get(r).fills[0].kind).color, kRed);
  EXPECT_TRUE(t.doc.changed.empty());
}

// The colours that move to the new space: paints, effects and grids of
// layers, page backgrounds, text fills, overlay backdrops (also inside
// conditional blocks), styles, variables and swatches. Text decorations,
// the colours in set-variable actions and conditions, and annotation
// categories keep their numbers.
TEST(ColorProfileSwitch, ConvertsTheListedColoursOnly) {
  TestDoc t;
  const NodeId r = t.add(NodeType::Rectangle, 1);
  const NodeId text = t.add(NodeType::Text, 1);
  Gradient gradient;
  gradient.stops = {{0, kRed}};
  t.edit(r).fills = {solid_paint(kRed), Paint{gradient}};
  DropShadow shadow;
  shadow.color = kRed;
  Noise noise;
  noise.color = kRed;
  noise.secondary = kRed;
  t.edit(r).cold_mut().effects = {Effect{shadow}, Effect{noise}};
  LayoutGrid grid;
  grid.color = kRed;
  t.edit(r).rare_mut().grids = {grid};

  Action::OpenOverlay overlay;
  overlay.background = kRed;
  Action::SetVariable set_value{"VariableID:1", VariableValue{VariableValue::Color{kRed}}, std::nullopt};
  // The colour sits one level down, as args[0] of the inner Add, which is args[1] of the outer
  // one. The check below follows the same path, so it shows that nested expressions are left alone
  // too.
  Action::SetVariable set_expr{"VariableID:1", std::nullopt,
                               Expr::op(ExprOp::Add, {Expr::number(1), Expr::op(ExprOp::Add, {Expr::color(kRed)})})};
  Action::Conditional cond;
  // One block carries both cases: a colour in its condition, which must stay, and an overlay among
  // its actions, whose backdrop must be converted.
  cond.blocks.push_back({Expr::op(ExprOp::Equals, {Expr::color(kRed), Expr::alias("VariableID:1")}),
                         {Action{overlay}}});
  Interaction interaction;
  // The checks below rely on this order: 0 is the plain value, 1 the expression, 2 the conditional
  // and 3 the top-level overlay.
  interaction.actions = {Action{set_value}, Action{set_expr}, Action{cond}, Action{overlay}};
  t.edit(r).rare_mut().interactions = {interaction};

  auto& data = *t.edit(text).as<NodeKind::Text>();
  data.style.fills = std::vector<Paint>{solid_paint(kRed)};
  data.style.decoration_look = DecorationLook{};
  data.style.decoration_look->color = kRed;
  StyleRun run;
  run.style.fills = std::vector<Paint>{solid_paint(kRed)};
  data.runs = {run};

  Style paint_style;
  paint_style.kind.value = StyleKind::Paint{{solid_paint(kRed)}};
  Style text_style;
  TextStyle ts;
  // The same style holds a decoration colour and a fill, so a conversion that went through all its
  // colours would be caught.
  ts.decoration_look = DecorationLook{};
  ts.decoration_look->color = kRed;
  ts.fills = std::vector<Paint>{solid_paint(kRed)};
  text_style.kind.value = StyleKind::Text{ts};
  t.doc.styles = {paint_style, text_style};
  Variable v;
  // Mode m2 holds an alias instead of a colour and must come out equal to what went in.
  v.values = {{"m1", VariableValue{VariableValue::Color{kRed}}}, {"m2", VariableValue{VariableValue::Alias{"x"}}}};
  t.doc.variables.variables = {v};
  t.doc.document_colors = {kRed};
  // Node 1 is the page that the two layers were added under. It has two separate backgrounds, its
  // own and the one for prototypes.
  t.edit(1).as<NodeKind::Page>()->background = kRed;
  t.edit(1).as<NodeKind::Page>()->prototype.background = kRed;
  t.doc.annotation_categories = std::vector<AnnotationCategory>{{"a", "A", kRed}};
  t.doc.take_changed();

  ASSERT_TRUE(t.doc.set_color_profile(ColorProfile::DisplayP3, true));
  // Converting marks each node as changed, whether or not it stores a colour.
  EXPECT_EQ(t.doc.changed.size(), t.doc.nodes().size());
  const Node& rect = t.get(r);
  expect_p3_red(std::get<SolidPaint>(rect.fills[0].kind).color);
  expect_p3_red(std::get<Gradient>(rect.fills[1].kind).stops[0].color);
  expect_p3_red(std::get<DropShadow>(rect.cold().effects[0].kind).color);
  expect_p3_red(std::get<Noise>(rect.cold().effects[1].kind).secondary);
  expect_p3_red(rect.rare().grids[0].color);
  const auto& actions = rect.rare().interactions[0].actions;
  EXPECT_EQ(std::get<VariableValue::Color>(std::get<Action::SetVariable>(actions[0].value).value->value).value,
            kRed);
  const Expr& sum = *std::get<Action::SetVariable>(actions[1].value).expr;
  const Expr& nested = std::get<Expr::Op>(sum.value).args[1];
  EXPECT_EQ(std::get<VariableValue::Color>(
                std::get<Expr::Value>(std::get<Expr::Op>(nested.value).args[0].value).value.value)
                .value,
            kRed);
  const auto& block = std::get<Action::Conditional>(actions[2].value).blocks[0];
  EXPECT_EQ(std::get<VariableValue::Color>(
                std::get<Expr::Value>(std::get<Expr::Op>(block.condition->value).args[0].value).value.value)
                .value,
            kRed);
  // The overlay was copied into the block and into the action list, so the two backdrops are
  // separate values and each needs its own conversion.
  expect_p3_red(*std::get<Action::OpenOverlay>(block.actions[0].value).background);
  expect_p3_red(*std::get<Action::OpenOverlay>(actions[3].value).background);

  const auto& converted_text = *t.get(text).as<NodeKind::Text>();
  expect_p3_red(std::get<SolidPaint>((*converted_text.style.fills)[0].kind).color);
  EXPECT_EQ(*converted_text.style.decoration_look->color, kRed);
  expect_p3_red(std::get<SolidPaint>((*converted_text.runs[0].style.fills)[0].kind).color);
  const auto& page = *t.get(1).as<NodeKind::Page>();
  expect_p3_red(page.background);
  expect_p3_red(page.prototype.background);

  expect_p3_red(std::get<SolidPaint>(std::get<StyleKind::Paint>(t.doc.styles[0].kind.value).paints[0].kind).color);
  EXPECT_EQ(*std::get<StyleKind::Text>(t.doc.styles[1].kind.value).style.decoration_look->color, kRed);
  expect_p3_red(std::get<SolidPaint>((*std::get<StyleKind::Text>(t.doc.styles[1].kind.value).style.fills)[0].kind).color);
  expect_p3_red(std::get<VariableValue::Color>(t.doc.variables.variables[0].values.at("m1").value).value);
  EXPECT_EQ(t.doc.variables.variables[0].values.at("m2"), VariableValue{VariableValue::Alias{"x"}});
  expect_p3_red(t.doc.document_colors[0]);
  EXPECT_EQ((*t.doc.annotation_categories)[0].color, kRed);

  // The way back goes through a second conversion of already rounded numbers, so red is compared
  // within 1e-4 instead of exactly.
  ASSERT_TRUE(t.doc.set_color_profile(ColorProfile::Srgb, true));
  const Color back = std::get<SolidPaint>(t.get(r).fills[0].kind).color;
  EXPECT_NEAR(back.r, 1, 1e-4);
  EXPECT_NEAR(back.g, 0, 1e-4);
}

}  // namespace
}  // namespace sketvane::doc
