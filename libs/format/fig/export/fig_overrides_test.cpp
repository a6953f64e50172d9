/*
 * Checks the override comparison on small hand-made field lists and the path functions on a
 * document with nested instances. The list tests are tables that pair an input with the expected
 * text or verdict, with field values built by the short helpers at the top. The path test needs
 * both node kinds and source links, since the functions move between an instance and its component
 * through them.
 */
#include "format/fig/export/fig_overrides.hpp"

#include <gtest/gtest.h>

#include "format/fig/export/fig_export_state.hpp"
#include "format/fig/export/fig_export_test_support.hpp"

namespace sketvane::format {
namespace {

using doc::NodeId;
using doc::NodeType;
using namespace testing;

FigValue f(double v) { return FigValue::number(v); }

// An object with x and y, compared component by component, so one coordinate off scale is enough
// to fail.
FigValue size(double x, double y) {
  FigValue v = FigValue::object();
  v.add("x", f(x));
  v.add("y", f(y));
  return v;
}

// A one-paint array whose red channel is r. With bound set it also carries a colour variable,
// which decides whether a difference in r counts.
FigValue paint(float r, bool bound) {
  FigValue p = FigValue::object();
  p.add("type", FigValue::enumeration("SOLID"));
  FigValue c = FigValue::object();
  c.add("r", FigValue::number(r));
  p.add("color", std::move(c));
  if (bound) p.add("colorVar", FigValue::text("v1"));
  return FigValue::array({std::move(p)});
}

// Writes the fields in list order as name=value followed by a space, so one string comparison
// checks names, values, kinds and order together. The trailing space is part of the expected
// texts.
std::string names_and_values(const FigObject& fields) {
  std::string out;
  for (const FigEntry& e : fields) out += std::string(e.name) + "=" + fig_debug_text(e.value) + " ";
  return out;
}

// The rows go from equal lists, which give nothing, to fields present only in the reference. In
// the third row name comes before opacity because a's order is kept, the resets follow in b's
// order, and count vanishes because it has no reset value. The last two rows cover the resets that
// are objects, integers and enumerations.
TEST(FigOverrideDiff, DifferingFieldsInOrderThenResets) {
  struct Row {
    FigObject a, b;
    std::string want;
  } rows[] = {
      {{{"opacity", f(1)}, {"name", FigValue::text("A")}}, {{"opacity", f(1)}, {"name", FigValue::text("A")}}, ""},
      {{{"visible", FigValue::boolean(true)}}, {{"mask", FigValue::boolean(true)}, {"visible", FigValue::boolean(true)}},
       "mask=Bool(false) "},
      {{{"name", FigValue::text("B")}, {"opacity", f(0.5)}},
       {{"opacity", f(1)}, {"effects", FigValue::array({FigValue::object()})}, {"stackMode", FigValue::enumeration("HORIZONTAL")},
        {"name", FigValue::text("A")}, {"count", FigValue::unsigned_integer(3)}},
       "name=Str(\"B\") opacity=Float(0.5) effects=Array([]) stackMode=Enum(NONE) "},
      {{}, {{"styleIdForFill", FigValue::object()}, {"maxLines", FigValue::integer(3)}, {"minSize", FigValue::object()}},
       "styleIdForFill=Object((guid, Object((sessionID, Uint(4294967295)), (localID, Uint(4294967295))))) "
       "maxLines=Int(0) minSize=Object((value, Object((x, Float(0)), (y, Float(0))))) "},
      {{}, {{"hyperlink", FigValue::object()}, {"parameterConsumptionMap", FigValue::object()},
            {"textTruncation", FigValue::enumeration("ENDING")}, {"scrollBehavior", FigValue::enumeration("FIXED")}},
       "hyperlink=Object((url, Str(\"\"))) parameterConsumptionMap=Object((entries, Array([]))) "
       "textTruncation=Enum(DISABLED) scrollBehavior=Enum(SCROLLS) "},
  };
  for (const Row& r : rows) EXPECT_EQ(names_and_values(override_diff(r.a, r.b)), r.want);
}

TEST(FigOverrideDiff, DerivedFieldsByGeometryBindingAndScale) {
  // The default scale is not uniform, so the comparison by scale is never reached with it.
  const FigScale none;
  const FigScale twice{true, 2};
  // The fill paint is bound to a variable and the stroke paint is not, so the same change of red
  // from 1 to 0.5 is derived for the first and a real override for the second. There is no
  // transform here on purpose: that row passes by its name alone.
  const FigObject reference = {{"cornerRadius", f(4)}, {"fillPaints", paint(1, true)}, {"strokePaints", paint(1, false)},
                               {"opacity", f(1)}};
  struct Row {
    const FigScale* scale;
    std::string_view name;
    FigValue value;
    bool derived;
  } rows[] = {
      {&none, "transform", f(3), true},
      {&none, "size", size(1, 1), true},
      {&none, "vectorData", FigValue::object(), true},
      {&none, "fillPaints", paint(0.5f, true), true},
      {&none, "strokePaints", paint(0.5f, false), false},
      {&none, "cornerRadius", f(8), false},
      {&twice, "cornerRadius", f(8), true},
      {&twice, "cornerRadius", f(8.5), false},
      {&twice, "cornerRadius", f(8.008), true},
      {&twice, "opacity", f(0.5), false},
      {&twice, "name", FigValue::text("x"), false},
  };
  // Under twice, a corner radius of 4 is expected to become 8, so 8.008 falls within the relative
  // tolerance and 8.5 does not. An opacity of 0.5 against 1 matches neither the reference nor its
  // double, and name is absent from the reference.
  for (const Row& r : rows)
    EXPECT_EQ(is_derived_field(*r.scale, r.name, r.value, reference), r.derived)
        << r.name << " " << fig_debug_text(r.value);
}

TEST(FigOverrideDiff, ScaleConsistency) {
  // Doubling gives a size of 20 by 40 and a weight of 2. The weight has no absolute slack, so 2.5
  // fails although a size may be off by 0.5.
  const FigObject reference = {{"size", size(10, 20)}, {"strokeWeight", f(1)}};
  struct Row {
    FigObject diff;
    bool consistent;
  } rows[] = {
      {{{"size", size(20, 40)}, {"strokeWeight", f(2)}}, true},
      {{{"size", size(20.5, 40)}, {"strokeWeight", f(2)}}, true},  // slack 1 for sizes
      {{{"size", size(20, 40)}}, false},                           // the weight did not scale
      {{{"strokeWeight", f(2)}}, false},                           // no size
      {{{"size", size(20, 40)}, {"strokeWeight", f(2.5)}}, false},
  };
  for (const Row& r : rows) EXPECT_EQ(scale_consistent(2, r.diff, reference), r.consistent) << names_and_values(r.diff);
  // A reference without a stroke weight (or a zero one) asks none.
  EXPECT_TRUE(scale_consistent(2, {{"size", size(20, 40)}}, {{"size", size(10, 20)}, {"strokeWeight", f(0)}}));
}

TEST(FigComponentPath, ThroughNestedInstances) {
  doc::Document d("Doc");
  // Inner component K with a rectangle; main component M with a text and an
  // instance J of K (whose rectangle copies K's); instance I of M with
  // copies of both.
  const NodeId k = add_layer(d, 1, NodeType::Component);
  const NodeId k_rect = add_layer(d, k, NodeType::Rectangle);
  const NodeId m = add_layer(d, 1, NodeType::Component);
  const NodeId m_text = add_layer(d, m, NodeType::Text);
  const NodeId j = add_layer(d, m, NodeType::Instance);
  d.get_node_mut(j)->kind = doc::NodeKind{doc::kinds::Instance{k, {}}};
  const NodeId j_rect = add_layer(d, j, NodeType::Rectangle);
  // This link leads component_path from the copy in J back to K's own rectangle.
  d.get_node_mut(j_rect)->cold_mut().source = k_rect;
  const NodeId i = add_layer(d, 1, NodeType::Instance);
  d.get_node_mut(i)->kind = doc::NodeKind{doc::kinds::Instance{m, {}}};
  const NodeId i_text = add_layer(d, i, NodeType::Text);
  d.get_node_mut(i_text)->cold_mut().source = m_text;
  const NodeId i_j = add_layer(d, i, NodeType::Instance);
  d.get_node_mut(i_j)->kind = doc::NodeKind{doc::kinds::Instance{k, {}}};
  d.get_node_mut(i_j)->cold_mut().source = j;
  const NodeId i_rect = add_layer(d, i_j, NodeType::Rectangle);
  // The source is the rectangle in J, one level up, and not K's original, so tracing passes
  // through M before it reaches K.
  d.get_node_mut(i_rect)->cold_mut().source = j_rect;
  // Added straight into the instance without a source, so there is nothing in M for it to copy.
  const NodeId added = add_layer(d, i, NodeType::Rectangle);

  using Path = std::optional<std::vector<NodeId>>;
  EXPECT_EQ(component_path(d, m_text, m), Path(std::vector<NodeId>{m_text}));
  // J is the instance on the way, and the last id is the rectangle in K, not J's copy of it.
  EXPECT_EQ(component_path(d, j_rect, m), Path(std::vector<NodeId>{j, k_rect}));
  // K stands beside M in the tree; being used by an instance in M does not put its layers inside
  // M.
  EXPECT_EQ(component_path(d, k_rect, m), std::nullopt);
  // The layer is a direct child and would be found at once, but a starting depth of 33 is past the
  // limit of 32.
  EXPECT_EQ(component_path(d, m_text, m, 33), std::nullopt);
  EXPECT_EQ(override_source_path(d, i_text, i, m), Path(std::vector<NodeId>{m_text}));
  EXPECT_EQ(override_source_path(d, i_j, i, m), Path(std::vector<NodeId>{j}));
  // The source already lies in M, so its component path is returned directly, without joining a
  // prefix and a suffix.
  EXPECT_EQ(override_source_path(d, i_rect, i, m), Path(std::vector<NodeId>{j, k_rect}));
  EXPECT_EQ(override_source_path(d, added, i, m), std::nullopt);
}

}  // namespace
}  // namespace sketvane::format
