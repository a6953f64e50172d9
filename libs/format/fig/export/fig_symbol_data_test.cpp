/*
 * Builds small documents, exports one instance and reads the written fields back. The fixture
 * holds a component with one rectangle and an instance copied from it; the tests change a few
 * nodes and then look at the overrides, derived values, property assignments and notes. Changes
 * have to be made before instance_fields is called, since each call numbers the records and writes
 * the fields anew from the document as it is then.
 */
#include "format/fig/export/fig_symbol_data.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "doc/tree/tree.hpp"
#include "format/fig/export/fig_export_test_support.hpp"
#include "format/fig/export/fig_layer.hpp"

namespace sketvane::format {
namespace {

using doc::NodeId;
using doc::NodeType;
using namespace testing;

// A copy of `from` (and of its subtree) under `parent`, each copy naming
// its source; the top one becomes an instance of `component` when given.
NodeId copy_tree(doc::Document& d, NodeId from, NodeId parent, std::optional<NodeId> component) {
  doc::Node record = *d.node(from);
  // The id, children and parent belong to the source and are replaced. Otherwise the copy would
  // list the source's children as its own, next to the ones copied below.
  record.id = d.next_id;
  record.children = {};
  record.parent = std::nullopt;
  // The top copy is tied to its main component through the instance's component, the layers below
  // it through their source. These are the two links that the export follows.
  if (component) record.kind = doc::NodeKind{doc::kinds::Instance{*component, {}}};
  else record.cold_mut().source = from;
  const NodeId id = doc::insert_node(d, std::move(record), parent).value();
  for (NodeId child : d.node(from)->children) copy_tree(d, child, id, std::nullopt);
  return id;
}

// A component of 100 x 50 with a rectangle of 10 x 10 in it, both under node 1, and an instance of
// that component. `copy` is the rectangle's counterpart inside the instance.
struct Fixture {
  doc::Document d{"Doc"};
  NodeId component = 0, rect = 0, instance = 0, copy = 0;
  Fixture() {
    component = add_layer(d, 1, NodeType::Component, 100, 50);
    rect = add_layer(d, component, NodeType::Rectangle, 10, 10);
    // Set before the tree is copied, so both rectangles agree and an unchanged instance shows no
    // differences.
    mut(d, rect).transform.e = 5;
    instance = copy_tree(d, component, 1, component);
    copy = d.node(instance)->children.front();
  }
  // The records have to be numbered before the fields are written: without a number the main
  // component has no guid, and no symbolData would appear. The caller's notes are replaced, not
  // added to.
  FigObject instance_fields(std::vector<std::string>* notes = nullptr) {
    FigExportState state(d);
    number_fig_records(state);
    FigObject fields;
    fig_export_kind_fields(state, *d.node(instance), d.node(1), fields, false);
    if (notes) *notes = state.notes;
    return fields;
  }
};

// For records known to hold symbolData, as the result of the lookup is used unchecked. The
// reference points into `fields`, which has to outlive it.
const FigValue& symbol(const FigObject& fields) { return *field(fields, "symbolData"); }

// A missing list and one that is too short both read as no fields, so a test can expect {} where
// there should be no entry.
std::vector<std::string> entry_fields(const FigValue* list, std::size_t i) {
  if (!list || list->as_array()->size() <= i) return {};
  return field_names(*(*list->as_array())[i].as_object());
}

TEST(FigSymbolData, AnInstanceEqualToItsComponent) {
  Fixture f;
  const FigObject fields = f.instance_fields();
  EXPECT_EQ(enum_of(field(fields, "type")), "INSTANCE");
  // The component is guid 1:2. With no difference to report, the override list is written empty,
  // while the derived values and the assignments are left out altogether.
  EXPECT_EQ(fig_debug_text(symbol(fields)),
            "Object((symbolID, Object((sessionID, Uint(1)), (localID, Uint(2)))), (symbolOverrides, Array([])), "
            "(uniformScaleFactor, Float(1)))");
  EXPECT_EQ(field(fields, "derivedSymbolData"), nullptr);
  EXPECT_EQ(field(fields, "componentPropAssignments"), nullptr);
}

TEST(FigSymbolData, OverridesAndDerivedValuesOfInnerLayers) {
  // The lists name the fields expected in the first two overrides and in the first derived entry,
  // in order; an empty list expects no entry. An instance without differences of its own writes no
  // entry, so the inner rectangle's then comes first.
  struct Row {
    const char* what;
    std::function<void(Fixture&)> change;
    std::vector<std::string> override0, override1, derived0;
  } rows[] = {
      {"a fill colour", [](Fixture& f) { mut(f.d, f.copy).fills = {doc::Paint{doc::SolidPaint{{0, 1, 0, 1}}}}; },
       {"guidPath", "fillPaints"}, {}, {}},
      {"a colour under the same binding",
       [](Fixture& f) {
         // Both rectangles bind their colour to the same variable, so a different paint in the
         // copy is written as a derived value and not as an override, even without a scale.
         doc::Collection c{"c", "C", {{"m", "M"}}, std::nullopt};
         f.d.variables.collections.mut().push_back(c);
         doc::Variable v;
         v.id = "v";
         v.collection = "c";
         f.d.variables.variables.push_back(v);
         mut(f.d, f.rect).rare_mut().bound["fills/0/color"] = "v";
         mut(f.d, f.copy).rare_mut().bound["fills/0/color"] = "v";
         mut(f.d, f.copy).fills = {doc::Paint{doc::SolidPaint{{0, 1, 0, 1}}}};
       },
       {}, {}, {"guidPath", "fillPaints"}},
      {"a mask taken away",
       [](Fixture& f) { mut(f.d, f.rect).is_mask = true; }, {"guidPath", "mask"}, {}, {}},
      {"a width 2 x 3", [](Fixture& f) {
         // 200 against 100 is 2 and 150 against 50 is 3. No single scale fits, so the factor stays
         // 1 and the size is a plain override.
         mut(f.d, f.instance).width = 200;
         mut(f.d, f.instance).height = 150;
       },
       {"guidPath", "size"}, {}, {}},
  };
  for (const Row& r : rows) {
    // A new fixture for each row keeps the change of one row out of the next.
    Fixture f;
    r.change(f);
    const FigObject fields = f.instance_fields();
    const FigValue* overrides = field(symbol(fields), "symbolOverrides");
    // entry_fields gives the same {} for no entry and for an entry without fields, so the empty
    // list is checked directly.
    if (r.override0.empty()) { EXPECT_TRUE(overrides->as_array()->empty()) << r.what; }
    EXPECT_EQ(entry_fields(overrides, 0), r.override0) << r.what << fig_debug_text(*overrides);
    EXPECT_EQ(entry_fields(overrides, 1), r.override1) << r.what;
    EXPECT_EQ(entry_fields(field(fields, "derivedSymbolData"), 0), r.derived0) << r.what;
    EXPECT_EQ(float_of(field(symbol(fields), "uniformScaleFactor")), 1.0f) << r.what;
  }
}

// The instance, the rectangle, its offset and its corner radii are all twice those of the
// component, for example 4 and 8 for the radii.
TEST(FigSymbolData, AUniformScaleDerivesTheInnerSizes) {
  Fixture f;
  mut(f.d, f.instance).width = 200;
  mut(f.d, f.instance).height = 100;
  mut(f.d, f.copy).width = 20;
  mut(f.d, f.copy).height = 20;
  mut(f.d, f.copy).transform.e = 10;
  // Stroke weights scale with the rest.
  mut(f.d, f.instance).stroke.mut().weight = 2;
  mut(f.d, f.copy).stroke.mut().weight = 2;
  mut(f.d, f.rect).cold_mut().corners.radii = {4, 4, 4, 4};
  mut(f.d, f.copy).cold_mut().corners.radii = {8, 8, 8, 8};
  const FigObject fields = f.instance_fields();
  EXPECT_EQ(float_of(field(symbol(fields), "uniformScaleFactor")), 2.0f);
  const FigValue* overrides = field(symbol(fields), "symbolOverrides");
  // The size stays an override under a scale. The instance's stroke weight follows from the factor
  // and does not appear.
  EXPECT_EQ(entry_fields(overrides, 0), (std::vector<std::string>{"guidPath", "size"}));
  EXPECT_EQ(entry_fields(overrides, 1), std::vector<std::string>{});
  const auto derived = entry_fields(field(fields, "derivedSymbolData"), 0);
  EXPECT_NE(std::find(derived.begin(), derived.end(), "size"), derived.end());
  EXPECT_NE(std::find(derived.begin(), derived.end(), "cornerRadius"), derived.end());
  // 8.5 against 4 under scale 2 is no scaled value.
  mut(f.d, f.copy).cold_mut().corners.radii = {8.5, 8.5, 8.5, 8.5};
  // Twice 4 is 8, so 8.5 has to be kept as an override. The one radius that doesn't fit leaves the
  // factor of 2 in place.
  const FigObject off = f.instance_fields();
  EXPECT_EQ(float_of(field(symbol(off), "uniformScaleFactor")), 2.0f);
  const auto kept = entry_fields(field(symbol(off), "symbolOverrides"), 1);
  EXPECT_NE(std::find(kept.begin(), kept.end(), "cornerRadius"), kept.end());
}

TEST(FigSymbolData, ASwappedNestedInstanceEndsWithItsNewComponent) {
  Fixture f;
  const NodeId other = add_layer(f.d, 1, NodeType::Component, 10, 10);
  const NodeId inner = add_layer(f.d, 1, NodeType::Component, 10, 10);
  // The component holds an instance of `inner`; the instance's copy of it
  // is swapped to `other` and made wider.
  const NodeId nested = copy_tree(f.d, inner, f.component, inner);
  // Copied without a component, so the copy names `nested` as its source and can be traced through
  // it.
  const NodeId copy = copy_tree(f.d, nested, f.instance, std::nullopt);
  // Replaces the kind and leaves the source alone. The layer is still traced to `nested`, while
  // its component now differs from the one there.
  mut(f.d, copy).kind = doc::NodeKind{doc::kinds::Instance{other, {}}};
  mut(f.d, copy).width = 30;
  const FigObject fields = f.instance_fields();
  const FigValue* overrides = field(symbol(fields), "symbolOverrides");
  // The instance itself and its rectangle are unchanged, so the entry of the swapped layer is the
  // only one.
  ASSERT_EQ(overrides->as_array()->size(), 1u) << fig_debug_text(*overrides);
  const FigObject& entry = *overrides->as_array()->front().as_object();
  EXPECT_EQ(entry.back().name, "overriddenSymbolID");
  // The width of 30 against 10 shows up twice, here and in the derived values checked below,
  // because a nested instance writes its size to both.
  EXPECT_EQ(field(entry, "size") != nullptr, true);
  const FigValue* derived = field(fields, "derivedSymbolData");
  ASSERT_NE(derived, nullptr);
  EXPECT_NE(field(derived->as_array()->front(), "size"), nullptr);
}

TEST(FigSymbolData, UntracedLayersVariantNamesAndProperties) {
  Fixture f;
  add_layer(f.d, f.instance, NodeType::Ellipse);  // added in the instance: no source
  std::vector<std::string> notes;
  FigObject fields = f.instance_fields(&notes);
  EXPECT_TRUE(field(symbol(fields), "symbolOverrides")->as_array()->empty());
  // The ellipse is reported by the walk over the layers and again by the loop over the instance's
  // children, yet the note is listed once.
  EXPECT_EQ(notes, (std::vector<std::string>{std::string(kFigUntracedLayerNote)}));

  // An instance named like the set of its variant overrides no name.
  Fixture v;
  const NodeId set = add_layer(v.d, 1, NodeType::ComponentSet, 300, 300);
  mut(v.d, set).name = "Button";
  mut(v.d, v.instance).name = "Button";
  // Moves the component from the page into the set by hand. The page's children, the set's
  // children and the parent link all have to change, because the export finds the set through the
  // parent.
  mut(v.d, 1).children.erase(std::find(v.d.node(1)->children.begin(), v.d.node(1)->children.end(), v.component));
  mut(v.d, set).children.push_back(v.component);
  mut(v.d, v.component).parent = set;
  const FigObject variant = v.instance_fields();
  const FigValue* overrides = field(symbol(variant), "symbolOverrides");
  EXPECT_TRUE(overrides->as_array()->empty()) << fig_debug_text(*overrides);

  // Property values with a definition are assigned; the others are left
  // out with a note, as is a swap to a layer the file holds no record of.
  Fixture p;
  mut(p.d, p.component).as<doc::kinds::Component>()->props["Show"] = doc::BooleanProp{true};
  auto* data = mut(p.d, p.instance).as<doc::kinds::Instance>();
  // Show has a boolean definition. Hidden and Label have none, and the two values left out share a
  // single note.
  data->props["Show"] = base::json::Value(false);
  data->props["Hidden"] = base::json::Value(true);
  data->props["Label"] = base::json::Value("no definition either");
  std::vector<std::string> said;
  const FigObject with = p.instance_fields(&said);
  EXPECT_EQ(said, (std::vector<std::string>{std::string(kFigUndefinedPropValueNote)}));
  const FigValue* assigned = field(with, "componentPropAssignments");
  ASSERT_NE(assigned, nullptr);
  // Session 2 marks a property definition, here with the number 1.
  EXPECT_EQ(fig_debug_text(*assigned),
            "Array([Object((defID, Object((sessionID, Uint(2)), (localID, Uint(1)))), (value, Object((boolValue, "
            "Bool(false)))))])");

  Fixture swap;
  mut(swap.d, swap.component).as<doc::kinds::Component>()->props["Icon"] = doc::InstanceSwapProp{swap.component, {}};
  // The property is defined here, so the note comes from the value: no layer has the id 999.
  mut(swap.d, swap.instance).as<doc::kinds::Instance>()->props["Icon"] = base::json::Value(std::uint64_t{999});
  said.clear();
  // The record is a temporary, so the pointer found in it may be compared with null but not
  // followed later.
  EXPECT_EQ(field(swap.instance_fields(&said), "componentPropAssignments"), nullptr);
  EXPECT_EQ(said, (std::vector<std::string>{std::string(kFigUndefinedPropValueNote)}));

  Fixture defined;
  mut(defined.d, defined.component).as<doc::kinds::Component>()->props["Show"] = doc::BooleanProp{true};
  mut(defined.d, defined.instance).as<doc::kinds::Instance>()->props["Show"] = base::json::Value(true);
  said.clear();
  EXPECT_NE(field(defined.instance_fields(&said), "componentPropAssignments"), nullptr);
  // The message is built only when the check fails, and then there is a first note to show.
  EXPECT_TRUE(said.empty()) << said.front();
}

// A layer that marks as its own the visibility its main layer takes from a
// property loses the mark, and the value, to the property wherever the
// instance sets it: that alone is noted.
TEST(FigSymbolData, AnOverrideOfWhatASetPropertyGivesIsNoted) {
  // The first row meets all three conditions and each later row drops one of them, which shows
  // that none can be spared.
  const struct {
    const char* what;
    bool bound, overridden, set;
  } rows[] = {
      {"bound, overridden and set", true, true, true},
      {"not set by the instance", true, true, false},
      {"not overridden", true, false, true},
      {"overridden but not bound", false, true, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    Fixture f;
    mut(f.d, f.component).as<doc::kinds::Component>()->props["Show"] = doc::BooleanProp{true};
    // The reference sits on the main layer and the mark on its copy, the two places that the
    // export compares.
    if (row.bound) mut(f.d, f.rect).rare_mut().prop_refs["visible"] = "Show";
    if (row.overridden) {
      // The note depends on the mark in `overrides`; the hidden layer gives that mark a value
      // which the property would replace.
      mut(f.d, f.copy).visible = false;
      mut(f.d, f.copy).rare_mut().overrides.emplace("visible");
    }
    if (row.set) mut(f.d, f.instance).as<doc::kinds::Instance>()->props["Show"] = base::json::Value(true);
    std::vector<std::string> said;
    f.instance_fields(&said);
    // Looks for this one note, so other notes in the list would not disturb the result.
    const bool noted = std::find(said.begin(), said.end(), kFigPropertyOverrideNote) != said.end();
    EXPECT_EQ(noted, row.bound && row.overridden && row.set);
  }
}

}  // namespace
}  // namespace sketvane::format
