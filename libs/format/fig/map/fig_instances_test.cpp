/*
 * Checks how instances take on their component's layers, overrides and properties, and how
 * component definitions are written. Most tests build a small document from node changes, map it
 * as a whole and compare the resulting JSON, so they exercise the layer walk along with the
 * instance code. One test calls map_fig_instance directly to look inside the scopes, and others
 * drive the copy budget and the layer limit. Component and layer ids are in session 1 and property
 * definitions in session 9, which makes the two easy to tell apart in the expected text. Page
 * layers are found by index, so the position strings given to the nodes decide what an index
 * means.
 */
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <array>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "format/fig/fig_import_test_support.hpp"
#include "format/fig/map/fig_document.hpp"
#include "format/fig/map/fig_instance_fixture_test_support.hpp"
#include "format/fig/map/fig_instances.hpp"
#include "format/fig/map/fig_layers.hpp"
#include "format/fig/map/fig_map_test_support.hpp"

namespace sketvane::format {
namespace {

namespace json = base::json;
using namespace testing;
using testing::guid;

// Node changes under one page 0:1; each layer's parent is a local id of
// session 1, or 1 for the page.
struct Nodes {
  FigArray all;
  // The document and its page come first, so each test adds just the layers it is about.
  Nodes() {
    FigValue doc = node_change(guid(0, 0), "DOCUMENT", "Document");
    FigValue page = node_change(guid(0, 1), "CANVAS", "Page");
    child_of(page, guid(0, 0), "a");
    all = {doc, page};
  }
  // Returns the stored node so that a test can chain more fields onto it. The reference points
  // into `all`, so the tests finish with it before they add the next node.
  FigValue& add(std::uint64_t local, std::string_view type, std::uint64_t parent, std::string position = "a") {
    // Names follow the id: layer 1:5 is called "L5". An instance therefore differs in name from
    // its component, which is why "name" shows up in so many expected override lists.
    FigValue n = node_change(guid(1, local), type, "L" + std::to_string(local));
    // Since 1 means the page, no layer can be given the local id 1 and have children.
    child_of(n, parent == 1 ? guid(0, 1) : guid(1, parent), std::move(position));
    all.push_back(std::move(n));
    return all.back();
  }
  FigMapped map() const { return map_fig_document(message_of(all), "Doc"); }
};

// path_of({21, 3}) gives the guids 1:21 and 1:3, outermost instance first.
FigValue path_of(std::initializer_list<std::uint64_t> locals) {
  FigArray guids;
  for (std::uint64_t l : locals) guids.push_back(guid(1, l));
  return obj().add("guids", arr(std::move(guids)));
}
// An empty path is allowed and yields a record that names no layer.
FigValue override_of(std::initializer_list<std::uint64_t> path, std::string_view field, FigValue value) {
  return obj().add("guidPath", path_of(path)).add(field, std::move(value));
}
FigValue symbol_data(std::uint64_t main, FigArray overrides = {}) {
  return obj().add("symbolID", guid(1, main)).add("symbolOverrides", arr(std::move(overrides)));
}
// A consumption entry binding the layer property to definition 9:def (the
// program's writer spells the id field "defId").
FigValue consumes(std::string_view field, std::uint64_t def, std::string_view id_field = "defID") {
  return obj().add("variableField", en(field)).add(
      "variableData", obj().add("value", obj().add("propRefValue", obj().add(id_field, id_of(9, def)))));
}
FigValue consumption(FigArray entries) { return obj().add("entries", arr(std::move(entries))); }
// The value is taken as it is, so tests can also assign something of the wrong shape, such as a
// bare integer.
FigValue assign(std::uint64_t def, FigValue value) { return obj().add("defID", id_of(9, def)).add("value", std::move(value)); }
FigValue prop_def(std::uint64_t def, std::string name, std::string_view type, FigValue initial = FigValue()) {
  FigValue d = obj().add("id", id_of(9, def)).add("name", str(std::move(name))).add("type", en(type));
  // The default argument isn't an object, so a definition made without an initial value has no
  // "initialValue" entry at all.
  if (initial.as_object()) d.add("initialValue", std::move(initial));
  return d;
}

// Takes the i-th layer of the first page. The index counts in position order: a node at "a" comes
// before one at "b".
const json::Value& top(const FigMapped& m, std::size_t i) {
  return m.tree.find("document")->find("children")->as_array()[0].find("children")->as_array()[i];
}
// Keeps a layer without a "children" key apart from one with an empty list; an instance that shows
// nothing has no key.
std::optional<json::ArrayView> kids(const json::Value& layer) {
  const json::Value* c = layer.find("children");
  if (c == nullptr) return std::nullopt;
  return c->as_array();
}

// An instance's own record counts as overriding its main component where
// the program would: its name only when it isn't the name an instance gets
// (the component set's, for a variant), and, outside any other instance,
// never its interactions or export settings, which such an instance owns.
TEST(FigInstances, AnInstancesOwnChangesAreThoseTheProgramCountsAsOverrides) {
  Nodes n;
  // Like Nodes::add but with a chosen name, because the names are what decides here.
  const auto layer = [&](std::uint64_t local, std::string_view type, std::string_view name, std::uint64_t parent,
                         std::string position) -> FigValue& {
    FigValue v = node_change(guid(1, local), type, std::string(name));
    child_of(v, parent == 1 ? guid(0, 1) : guid(1, parent), std::move(position));
    n.all.push_back(std::move(v));
    return n.all.back();
  };
  // The state group flag makes the frame a component set, so an instance of the variant below is
  // expected to be called "Button" and not "State=On".
  layer(2, "FRAME", "Button", 1, "a").add("isStateGroup", yes());
  layer(3, "SYMBOL", "State=On", 2, "a");
  layer(4, "SYMBOL", "Card", 1, "b");
  // These values are named variables because the cases keep pointers to them.
  const FigValue interactions = arr({obj().add("interactionType", en("ON_CLICK"))});
  const FigValue exports = arr({obj().add("suffix", str("@2x"))});
  const FigValue fills = arr({obj().add("type", en("SOLID"))});
  const struct {
    std::string_view name;
    std::uint64_t main;
    std::string_view field;
    const FigValue* value;
    std::string_view overrides;  // "-" for none
  } cases[] = {
      {"Button", 3, "", nullptr, "-"},
      {"State=On", 3, "", nullptr, R"([{"id":"1:11","overriddenFields":["name"]}])"},
      {"Card", 4, "prototypeInteractions", &interactions, "-"},
      {"Card", 4, "exportSettings", &exports, "-"},
      {"Card", 4, "fillPaints", &fills, R"([{"id":"1:14","overriddenFields":["fills"]}])"},
  };
  // The cases become instances 1:10 to 1:14, which is where the ids 1:11 and 1:14 in the expected
  // lists come from.
  std::uint64_t local = 10;
  for (const auto& c : cases) {
    // The positions "c10" to "c14" sort after the set at "a" and the card at "b", so case i is
    // page layer 2 + i.
    FigValue& instance = layer(local, "INSTANCE", c.name, 1, "c" + std::to_string(local));
    instance.add("symbolData", symbol_data(c.main));
    if (c.value) instance.add(c.field, *c.value);
    ++local;
  }
  FigMapped m = n.map();
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const json::Value& instance = top(m, 2 + i);
    const json::Value* overrides = instance.find("overrides");
    // A missing "overrides" key reads as "-", so the cases without changes also check that no
    // empty list is written.
    EXPECT_EQ(overrides ? json::to_string(*overrides) : "-", cases[i].overrides) << i;
  }
}

TEST(FigInstances, OverridesStackOnTheComponentsLayersInTheirOrder) {
  Nodes n;
  n.add(2, "SYMBOL", 1, "a");  // component A
  // The component hides this layer, so a visible one inside the instance can only be the
  // override's doing.
  n.add(3, "RECTANGLE", 2, "a").add("visible", yes(false));
  n.add(4, "ELLIPSE", 2, "b");
  // Two overrides for 1:3, the later wins; one for the main component
  // alone is ignored.
  n.add(5, "INSTANCE", 1, "b")
      .add("symbolData", symbol_data(2, {override_of({3}, "visible", yes(false)), override_of({3}, "visible", yes(true)),
                                         override_of({2}, "name", str("ignored")), override_of({}, "name", str("no path"))}))
      .add("derivedSymbolData", arr({override_of({4}, "name", str("derived"))}));
  FigMapped m = n.map();
  const json::Value& instance = top(m, 1);
  EXPECT_EQ(key_text(instance.as_object(), "componentId"), R"("1:2")");
  // The instance keeps its own name: the record with the path {2}, which names the main component,
  // must not rename it.
  EXPECT_EQ(key_text(instance.as_object(), "name"), R"("L5")");
  // What the user changed is listed for the import to keep, the instance's
  // own name (not its main component's) among it; derived values are not.
  EXPECT_EQ(key_text(instance.as_object(), "overrides"),
            R"([{"id":"1:5","overriddenFields":["name"]},{"id":"I1:5;1:3","overriddenFields":["visible"]}])");
  auto inside = kids(instance);
  ASSERT_TRUE(inside.has_value());
  ASSERT_EQ(inside->size(), 2u);
  // The id is "I", the instance's id, ";" and the layer's id in the component.
  EXPECT_EQ(key_text((*inside)[0].as_object(), "id"), R"("I1:5;1:3")");
  EXPECT_EQ(key_text((*inside)[0].as_object(), "visible"), "true");
  // The derived name does reach the layer, although the override list above leaves it out.
  EXPECT_EQ(key_text((*inside)[1].as_object(), "name"), R"("derived")");
  // The component itself keeps its own values.
  EXPECT_EQ(key_text((*kids(top(m, 0)))[0].as_object(), "visible"), "false");
  // The two ignored records, one for the main component and one with an empty path, are dropped
  // without a warning.
  EXPECT_TRUE(m.warnings.empty());
}

TEST(FigInstances, AnEnclosingInstancesOverrideBeatsTheInnerOnesOwn) {
  struct Case {
    const char* what;
    bool inner_derived;
    bool outer_derived;
    // What the deepest layer 1:3 is expected to show after both levels are stacked.
    std::string_view visible;
  };
  // Derived values follow from an instance's geometry, which the outermost
  // instance decides: its derived values win over the inner instance's,
  // which it has in its own main component.
  const Case cases[] = {{"the enclosing override wins over the inner symbolOverrides", false, false, "true"},
                        {"the inner derivedSymbolData wins over both", true, false, "false"},
                        {"the enclosing derivedSymbolData wins over the inner one", true, true, "true"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Nodes n;
    n.add(2, "SYMBOL", 1, "a");
    n.add(3, "RECTANGLE", 2, "a");
    n.add(20, "SYMBOL", 1, "b");  // component B holds an instance of A
    FigValue& inner = n.add(21, "INSTANCE", 20, "a");
    // The inner instance names the layer as {3}. Its scope adds the prefix 1:21, so this record
    // and the outer one with the path {21, 3} meet under one key.
    inner.add("symbolData", symbol_data(2, {override_of({3}, "visible", yes(false))}));
    // The inner derived value repeats false, so in the second case it is what turns the outer
    // instance's true back.
    if (c.inner_derived) inner.add("derivedSymbolData", arr({override_of({3}, "visible", yes(false))}));
    FigValue& outer = n.add(30, "INSTANCE", 1, "c");
    outer.add("symbolData", symbol_data(20, {override_of({21, 3}, "visible", yes(true))}));
    if (c.outer_derived) outer.add("derivedSymbolData", arr({override_of({21, 3}, "visible", yes(true))}));
    FigMapped m = n.map();
    // Page layer 2 is the outer instance, after the two components, and its single child is the
    // nested instance.
    const json::Value& nested = (*kids(top(m, 2)))[0];
    EXPECT_EQ(key_text(nested.as_object(), "id"), R"("I1:30;1:21")");
    const json::Value& deepest = (*kids(nested))[0];
    EXPECT_EQ(key_text(deepest.as_object(), "id"), R"("I1:30;1:21;1:3")");
    EXPECT_EQ(key_text(deepest.as_object(), "visible"), c.visible);
    // The outermost instance lists the changes at every level.
    EXPECT_EQ(key_text(top(m, 2).as_object(), "overrides"),
              R"([{"id":"1:30","overriddenFields":["name"]},{"id":"I1:30;1:21","overriddenFields":["name"]},)"
              R"({"id":"I1:30;1:21;1:3","overriddenFields":["visible"]}])");
  }
}

TEST(FigInstances, WhichComponentAnInstanceShows) {
  // Components A (1:2), B (1:6) and C (1:8), each with one child; B holds
  // a nested instance 1:11 of A that consumes the swap property 9:1.
  struct Case {
    const char* what;
    FigValue outer_overrides;
    bool outer_assigns;
    bool inner_assigns;
    std::string_view shown;
  };
  // The outer instance changes the component id of the nested instance 1:11 itself, so the path
  // has one step.
  const FigValue swap_to_b = override_of({11}, "overriddenSymbolID", guid(1, 6));
  // A string stands where a guid belongs, so the id can't be read.
  const FigValue unreadable = override_of({11}, "overriddenSymbolID", str("6"));
  const Case cases[] = {
      {"overriddenSymbolID from the enclosing instance wins over symbolData", arr({swap_to_b}), false, false, "1:6"},
      {"an unreadable overriddenSymbolID falls back to symbolData", arr({unreadable}), false, false, "1:2"},
      {"a property the enclosing instance assigns swaps", arr(), true, false, "1:8"},
      {"the same property assigned on the nested instance alone doesn't", arr(), false, true, "1:2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Nodes n;
    n.add(2, "SYMBOL", 1, "a");
    n.add(3, "RECTANGLE", 2);
    n.add(6, "SYMBOL", 1, "b");
    n.add(7, "ELLIPSE", 6);
    n.add(8, "SYMBOL", 1, "c");
    n.add(9, "STAR", 8);
    FigValue& b = n.add(10, "SYMBOL", 1, "d");
    // The definition's default is 1:2. The result in the last case would be the same id, but there
    // it comes from the nested instance's symbol data, since defaults play no part in choosing the
    // component.
    b.add("componentPropDefs", arr({prop_def(1, "Icon", "INSTANCE_SWAP", obj().add("guidValue", guid(1, 2)))}));
    FigValue& nested = n.add(11, "INSTANCE", 10);
    // The VISIBLE entry comes first to show that the search goes on past bindings of other fields.
    nested.add("symbolData", symbol_data(2)).add("parameterConsumptionMap",
                                                consumption({consumes("VISIBLE", 5), consumes("OVERRIDDEN_SYMBOL_ID", 1)}));
    // The nested instance's own assignment is for its layers. Its component is looked up from the
    // enclosing scope, where this one isn't found, so nothing swaps.
    if (c.inner_assigns) nested.add("componentPropAssignments", arr({assign(1, obj().add("guidValue", guid(1, 8)))}));
    FigValue& outer = n.add(12, "INSTANCE", 1, "e");
    outer.add("symbolData", obj().add("symbolID", guid(1, 10)).add("symbolOverrides", c.outer_overrides));
    if (c.outer_assigns) outer.add("componentPropAssignments", arr({assign(1, obj().add("guidValue", guid(1, 8)))}));
    FigMapped m = n.map();
    // Four components stand before the outer instance on the page, so it is layer 4.
    const json::Value& shown = (*kids(top(m, 4)))[0];
    EXPECT_EQ(key_text(shown.as_object(), "componentId"), "\"" + std::string(c.shown) + "\"");
    ASSERT_TRUE(kids(shown).has_value());
    // Each component that can be shown has one child, so a count of 1 confirms that the chosen one
    // was expanded.
    EXPECT_EQ(kids(shown)->size(), 1u);
    EXPECT_TRUE(m.warnings.empty()) << m.warnings[0];
  }
}

TEST(FigInstances, AComponentThatContainsItselfShowsItsLayersOnce) {
  Nodes n;
  n.add(2, "SYMBOL", 1, "a");
  n.add(3, "RECTANGLE", 2, "a");
  // This instance sits inside the component it shows, which makes the component contain itself.
  n.add(4, "INSTANCE", 2, "b").add("symbolData", symbol_data(2));
  // Expanding this instance puts 1:2 on the chain. The nested copy of 1:4 then finds 1:2 there and
  // stops, leaving the rectangle and one empty instance.
  n.add(5, "INSTANCE", 1, "b").add("symbolData", symbol_data(2));
  FigMapped m = n.map();
  auto inside = kids(top(m, 1));
  ASSERT_TRUE(inside.has_value());
  ASSERT_EQ(inside->size(), 2u);
  // The id is written before the recursion test, so the instance that stops still names its
  // component.
  EXPECT_EQ(key_text((*inside)[1].as_object(), "componentId"), R"("1:2")");
  EXPECT_FALSE(kids((*inside)[1]).has_value());
  // Containing itself is not reported, unlike a missing component.
  EXPECT_TRUE(m.warnings.empty());
}

TEST(FigInstances, InstancesWithoutTheirComponentAreEmpty) {
  Nodes n;
  // Three ways to have no layers: no symbol data, a symbol id that can't be read, and an id that
  // no node in the file has.
  n.add(2, "INSTANCE", 1, "a");
  n.add(3, "INSTANCE", 1, "b").add("symbolData", obj().add("symbolID", str("x")));
  n.add(4, "INSTANCE", 1, "c").add("symbolData", symbol_data(99));
  FigMapped m = n.map();
  EXPECT_FALSE(top(m, 0).as_object().contains("componentId"));
  // The id of a missing component is kept in the layer. The first instance has no id to keep.
  EXPECT_EQ(key_text(top(m, 2).as_object(), "componentId"), R"("1:99")");
  for (std::size_t i = 0; i < 3; ++i) EXPECT_FALSE(kids(top(m, i)).has_value());
  // Two instances lack a main component but the warning appears once, in the order the kinds were
  // first met.
  EXPECT_EQ(m.warnings, (std::vector<std::string>{std::string(kFigInstanceWithoutMain),
                                                  std::string(kFigInstanceOfMissingMain)}));
}

TEST(FigInstances, PropertyValuesAssignedAndConsumed) {
  Nodes n;
  FigValue& main = n.add(2, "SYMBOL", 1, "a");
  main.add("componentPropDefs", arr({prop_def(1, "Shown", "BOOL"), prop_def(2, "Label", "TEXT"),
                                     prop_def(3, "Icon", "INSTANCE_SWAP"), prop_def(4, "Size", "VARIANT"),
                                     prop_def(5, "Flag", "BOOL")}));
  // Uses the "defId" spelling, so this layer also covers the second lookup in prop_ref_definition.
  n.add(3, "RECTANGLE", 2).add("parameterConsumptionMap", consumption({consumes("VISIBLE", 1, "defId")}));
  n.add(5, "TEXT", 2, "b")
      .add("textData", obj().add("characters", str("Label")))
      .add("parameterConsumptionMap", consumption({consumes("TEXT_DATA", 2)}));
  // The label's override sets the property's text and a fill; only the
  // fill is the layer's own change.
  n.add(4, "INSTANCE", 1, "b")
      .add("symbolData", symbol_data(2, {override_of({5}, "textData", obj().add("characters", str("Hello")))
                                             .add("fillPaints", arr())
                                             .add("parameterConsumptionMap", consumption({}))}))
      .add("componentPropAssignments",
           arr({assign(1, obj().add("boolValue", yes(false))),
                assign(2, obj().add("textValue", obj().add("characters", str("Hello")))),
                assign(3, obj().add("guidValue", guid(1, 2))), assign(4, obj().add("textValue", str("Big"))),
                assign(5, obj().add("boolValue", FigValue::integer(1))), assign(77, obj().add("boolValue", yes())),
                assign(2, FigValue::integer(3))}));
  // Of the seven assignments three end up in the properties. 9:4 is a VARIANT, 9:5 holds an
  // integer where a boolean belongs, 9:77 has no definition, and the second one for 9:2 isn't an
  // object.
  FigMapped m = n.map();
  const json::Value& instance = top(m, 1);
  EXPECT_EQ(key_text(instance.as_object(), "componentProperties"),
            R"({"Icon#9:3":{"type":"INSTANCE_SWAP","value":"1:2"},"Label#9:2":{"type":"TEXT","value":"Hello"},)"
            R"("Shown#9:1":{"type":"BOOLEAN","value":false}})");
  const json::Value& consumer = (*kids(instance))[0];
  // The component's rectangle sets no visibility, so this false comes from the value assigned to
  // 9:1.
  EXPECT_EQ(key_text(consumer.as_object(), "visible"), "false");
  EXPECT_EQ(key_text(consumer.as_object(), "componentPropertyReferences"), R"({"visible":"Shown#9:1"})");
  const json::Value& label = (*kids(instance))[1];
  // The text is the same whether the override or the property supplies it; the override list
  // further down tells the two apart.
  EXPECT_EQ(key_text(label.as_object(), "characters"), R"("Hello")");
  // The override's empty consumption list is the innermost and decides.
  EXPECT_EQ(key_text(label.as_object(), "componentPropertyReferences"), "-");
  // The component's own text layer is unaffected by what the instance assigns.
  EXPECT_EQ(key_text((*kids(top(m, 0)))[1].as_object(), "characters"), R"("Label")");
  EXPECT_EQ(key_text(instance.as_object(), "overrides"),
            R"([{"id":"1:4","overriddenFields":["name"]},{"id":"I1:4;1:5","overriddenFields":["fills"]}])");
  // Outside the instance the component's layer keeps its own visibility.
  EXPECT_EQ(key_text((*kids(top(m, 0)))[0].as_object(), "visible"), "-");

  // A BOOL without a boolean value, alone, writes no key.
  Nodes lone;
  lone.add(2, "SYMBOL", 1, "a").add("componentPropDefs", arr({prop_def(1, "Shown", "BOOL")}));
  lone.add(4, "INSTANCE", 1, "b")
      .add("symbolData", symbol_data(2))
      .add("componentPropAssignments", arr({assign(1, obj())}));
  EXPECT_FALSE(top(lone.map(), 1).as_object().contains("componentProperties"));
}

TEST(FigComponents, DefinitionsAndDescriptions) {
  Nodes n;
  // One definition per outcome: BOOL without and with a default, an empty TEXT, a VARIANT, a swap
  // without an id, an unsupported type, a deleted one, one whose deletion flag is an integer, and
  // an element that isn't an object.
  FigValue& main = n.add(2, "SYMBOL", 1, "a");
  main.add("componentPropDefs",
           arr({prop_def(1, "On", "BOOL"), prop_def(2, "Off", "BOOL", obj().add("boolValue", yes(false))),
                prop_def(3, "Label", "TEXT", obj().add("textValue", obj())), prop_def(4, "Size", "VARIANT"),
                prop_def(5, "Icon", "INSTANCE_SWAP"), prop_def(6, "Slot", "SLOT"),
                prop_def(7, "Gone", "BOOL").add("isDeleted", yes()), prop_def(8, "Kept", "BOOL").add("isDeleted", FigValue::integer(1)),
                FigValue::integer(4)}))
      .add("symbolDescription", str("A button"));
  // The state group flag turns the frame into a component set. Its symbol description is a number
  // and can't be read as text, so "Sizes" is used.
  FigValue& set = n.add(3, "FRAME", 1, "b");
  set.add("isStateGroup", yes()).add("symbolDescription", num(3)).add("description", str("Sizes"));
  // The empty symbol description is readable and ends the lookup, so "hidden" is not used and 1:4
  // is missing from the table below.
  n.add(4, "SYMBOL", 1, "c").add("symbolDescription", str("")).add("description", str("hidden"));
  n.add(5, "SYMBOL", 1, "d");
  FigMapped m = n.map();
  // "Icon" is absent because a swap needs a readable default, "Gone" because it is deleted, and
  // "Slot" because of its type. "Kept" stays, since an integer 1 is not a true flag.
  EXPECT_EQ(key_text(top(m, 0).as_object(), "componentPropertyDefinitions"),
            R"({"Kept#9:8":{"defaultValue":true,"type":"BOOLEAN"},"Label#9:3":{"defaultValue":"","type":"TEXT"},)"
            R"("Off#9:2":{"defaultValue":false,"type":"BOOLEAN"},"On#9:1":{"defaultValue":true,"type":"BOOLEAN"},)"
            R"("Size#9:4":{"type":"VARIANT"}})");
  EXPECT_FALSE(top(m, 3).as_object().contains("componentPropertyDefinitions"));
  EXPECT_EQ(key_text(m.tree.as_object(), "components"), R"({"1:2":{"description":"A button"}})");
  EXPECT_EQ(key_text(m.tree.as_object(), "componentSets"), R"({"1:3":{"description":"Sizes"}})");
  // The type SLOT is put in lower case for the message.
  EXPECT_EQ(m.warnings, (std::vector<std::string>{"slot component properties are not supported and were skipped"}));
}

// A nested scope holds only what its own instance adds and finds the rest
// along the chain, so a long chain under an instance with many overrides
// keeps one copy of them, not one per level.
TEST(FigInstances, NestedScopesHoldOnlyTheirOwnAdditions) {
  // One outer instance with 100 nested ones below it, and enough unrelated records that a copy per
  // level would show in the table sizes.
  constexpr std::uint64_t kDepth = 100;
  constexpr std::uint64_t kFillers = 1000;
  FigContext context;
  // A deque doesn't move its elements when one is added at the end. The context and the scopes
  // hold pointers to these values, so a vector that grows would leave them dangling.
  std::deque<FigValue> kept;
  // Makes 101 components, 1:2 to 1:102, one for each instance in the chain. They must differ, or
  // the recursion test would end the chain early.
  for (std::uint64_t level = 0; level <= kDepth; ++level) {
    kept.push_back(node_change(guid(1, 2 + level), "SYMBOL", "C"));
    context.nodes.emplace(fmt::format("1:{}", 2 + level), &kept.back());
  }
  // The outer instance overrides the deepest layer and many others, and
  // assigns definition 9:1; the first nested instance assigns 9:1 and 9:2.
  FigArray deepest_path;
  // The nested instances are 1:201 to 1:300, and 1:999 is a layer in the innermost one, so this
  // path has 101 steps.
  for (std::uint64_t level = 1; level <= kDepth; ++level) deepest_path.push_back(guid(1, 200 + level));
  deepest_path.push_back(guid(1, 999));
  FigArray records{obj().add("guidPath", obj().add("guids", arr(std::move(deepest_path)))).add("visible", yes(false))};
  // Each filler has a path of its own, so they add 1000 separate keys to the outer scope's table.
  for (std::uint64_t i = 0; i < kFillers; ++i) records.push_back(override_of({5000 + i}, "opacity", num(0.5)));
  kept.push_back(obj().add("symbolData", symbol_data(2, std::move(records)))
                     .add("componentPropAssignments", arr({assign(1, obj().add("boolValue", yes(true)))})));
  std::vector<std::optional<FigInstanceScope>> scopes;
  // Each scope points at the one before it inside this vector, so it must not reallocate while the
  // chain grows.
  scopes.reserve(kDepth + 1);
  // One layer object takes the fields of all the instances; this test looks just at the scopes.
  json::Object layer;
  std::array<const FigValue*, 1> stack{&kept.back()};
  scopes.push_back(map_fig_instance(context, layer, stack, "1:200", nullptr, "1:200"));
  ASSERT_TRUE(scopes.back().has_value());
  // The outermost instance files its records behind: the 1000 fillers and the one for the deepest
  // layer.
  EXPECT_EQ(scopes.back()->back_overrides.size(), kFillers + 1);
  for (std::uint64_t level = 1; level <= kDepth; ++level) {
    FigValue& inner = kept.emplace_back(obj().add("symbolData", symbol_data(2 + level)));
    if (level == 1)
      inner.add("componentPropAssignments", arr({assign(1, obj().add("boolValue", yes(false))),
                                                 assign(2, obj().add("boolValue", yes(false)))}));
    stack = {&inner};
    // The layer id passed here is "ignored" because a nested scope takes its id from the enclosing
    // one.
    scopes.push_back(map_fig_instance(context, layer, stack, fmt::format("1:{}", 200 + level), &*scopes.back(),
                                      "ignored"));
    ASSERT_TRUE(scopes.back().has_value()) << level;
    // Empty tables at each nested level are the point of the test: nothing of the outer instance's
    // 1001 records is copied down.
    EXPECT_TRUE(scopes.back()->front_overrides.empty());
    EXPECT_TRUE(scopes.back()->back_overrides.empty());
    EXPECT_EQ(scopes.back()->own_assignments.size(), level == 1 ? 2u : 0u);
  }
  const FigInstanceScope& deepest = *scopes.back();
  // The scope's path holds 1:201 to 1:300. Adding 1:999 gives the key under which the outer
  // instance filed its record.
  FigGuidPath path = deepest.path;
  path.emplace_back("1:999");
  const std::vector<FigOverrideRecord> found = fig_path_overrides(deepest, path);
  // The record is found a hundred scopes further out, and once, since no scope in between repeats
  // it.
  ASSERT_EQ(found.size(), 1u);
  // Gives nullopt for a missing value as well as for one that isn't a boolean, so a failed lookup
  // can't pass for false.
  auto flag = [](const FigValue* value) {
    const FigValue* b = first_entry(value, "boolValue");
    const bool* f = b ? std::get_if<bool>(&b->kind) : nullptr;
    return f ? std::optional<bool>(*f) : std::nullopt;
  };
  const FigValue* visible = first_entry(*found[0].record, "visible");
  const bool* shown = visible ? std::get_if<bool>(&visible->kind) : nullptr;
  ASSERT_NE(shown, nullptr);
  EXPECT_FALSE(*shown);
  // The outer assignment of 9:1 wins; 9:2 comes from the first nested one.
  EXPECT_EQ(flag(fig_assigned_value(deepest, "9:1")), std::optional<bool>(true));
  EXPECT_EQ(flag(fig_assigned_value(deepest, "9:2")), std::optional<bool>(false));
  // No scope assigns 9:3, so the walk reaches the end of the chain and gives null.
  EXPECT_EQ(fig_assigned_value(deepest, "9:3"), nullptr);
}

// Each instance copies its component's text; once the copies pass the
// budget, the later instances keep their own node without layers, with one
// warning.
TEST(FigInstances, TheCopyBudgetStopsExpandingInstances) {
  Nodes n;
  n.add(2, "SYMBOL", 1, "a");
  // A thousand characters per copy make the text outweigh the rest, so a budget of 10000 bytes is
  // used up after ten copies.
  n.add(3, "TEXT", 2, "a").add("textData", obj().add("characters", str(std::string(1000, 'x'))));
  constexpr std::uint64_t kInstances = 30;
  // Counting positions from 100 gives each one three digits, so their text order matches the order
  // of the instances.
  for (std::uint64_t i = 0; i < kInstances; ++i)
    n.add(10 + i, "INSTANCE", 1, "b" + std::to_string(100 + i)).add("symbolData", symbol_data(2));
  struct Case {
    const char* what;
    std::uint64_t budget;
    // How many of the 30 instances should still show layers under this budget.
    std::uint64_t expanded;
    std::vector<std::string> warnings;
  };
  const Case cases[] = {
      {"the default budget", kFigInstanceCopyBudget, kInstances, {}},
      {"ten copies' worth", 10'000, 10,
       {"the file's instances copy more than 10000 bytes of layer data; the rest show no layers"}},
      {"a budget in MiB", std::uint64_t{1} << 20, kInstances, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FigMapped m = map_fig_document(message_of(n.all), "Doc", c.budget);
    const auto& page = m.tree.find("document")->find("children")->as_array()[0].find("children")->as_array();
    // The component itself comes first on the page, hence one more layer than there are instances
    // and a loop that starts at 1.
    ASSERT_EQ(page.size(), kInstances + 1);
    std::uint64_t expanded = 0;
    for (std::size_t i = 1; i < page.size(); ++i) {
      // Holds for the instances past the budget too: they lose their layers, not the link to their
      // component.
      EXPECT_EQ(key_text(page[i].as_object(), "componentId"), R"("1:2")");
      // An instance that wasn't expanded has no "children" key, so the key's presence is what is
      // counted.
      if (page[i].find("children") != nullptr) ++expanded;
    }
    EXPECT_EQ(expanded, c.expanded);
    EXPECT_EQ(m.warnings, c.warnings);
  }
}

// The tables are built once at the end, in key order whatever the order
// the components were met in.
TEST(FigComponents, ManyDescriptionsMakeOneSortedTable) {
  Nodes n;
  constexpr std::uint64_t kCount = 3000;
  // Ids run down from 1:3001 to 1:2 as i goes up, so the components are added in an order unlike
  // that of the keys.
  for (std::uint64_t i = 0; i < kCount; ++i)
    n.add(kCount + 1 - i, "SYMBOL", 1, "a" + std::to_string(i)).add("symbolDescription", str("d" + std::to_string(i)));
  FigMapped m = n.map();
  const base::json::Value* table = m.tree.find("components");
  ASSERT_NE(table, nullptr);
  ASSERT_EQ(table->as_object().size(), kCount);
  std::string_view previous;
  // A strict comparison also rules out duplicate keys. The order is that of text, so "1:10" comes
  // before "1:2", and the empty starting view sorts before any real key.
  for (const base::json::Member& member : table->as_object()) {
    EXPECT_LT(previous, member.key.view());
    previous = member.key.view();
  }
  // 1:2 is the node added last, with i = 2999. Finding its description checks that keys and values
  // stayed together.
  EXPECT_EQ(key_text(table->find("1:2")->as_object(), "description"), "\"d2999\"");
}

}  // namespace
}  // namespace sketvane::format

namespace sketvane::format {
namespace {

// Counts the layer itself and all that lies below it.
std::uint64_t layers_in(const base::json::Value& layer) {
  std::uint64_t count = 1;
  if (const base::json::Value* c = layer.find("children"))
    for (const base::json::Value& child : c->as_array()) count += layers_in(child);
  return count;
}

TEST(FigInstances, TheLayerLimitBoundsNestedInstances) {
  // Each component holds two instances of the next one, 20 levels deep.
  FigMapped m = map_fig_document(testing::doubling_instances_message(20), "Doc");
  std::uint64_t mapped = 0;
  // The page itself is not a layer, so it is taken off its own count.
  for (const base::json::Value& page : m.tree.find("document")->find("children")->as_array())
    mapped += layers_in(page) - 1;
  // The walk fills the limit exactly: it stops neither early nor after a few layers too many.
  EXPECT_EQ(mapped, kFigLayerLimit);
  EXPECT_EQ(m.warnings, (std::vector<std::string>{"the file has more than 200000 layers; the rest were skipped"}));
}

TEST(FigInstances, ManyOverriddenInstancesEachShowTheirOwnOverrides) {
  FigMapped m = map_fig_document(testing::many_instances_message(20, 30), "Doc");
  const auto& page = m.tree.find("document")->find("children")->as_array()[0].find("children")->as_array();
  // One component followed by its 20 instances.
  ASSERT_EQ(page.size(), 21u);
  for (std::size_t n = 0; n < 20; ++n) {
    const auto& parts = page[n + 1].find("children")->as_array();
    ASSERT_EQ(parts.size(), 30u);
    for (std::size_t i = 0; i < 30; ++i) {
      // Instance 3 overrides parts 3, 13 and 23, and instance 13 overrides the same three. They
      // share the component's layers, so a record leaking from one to the other would show as the
      // wrong number in the name.
      const bool overridden = i % 10 == n % 10;
      EXPECT_EQ(parts[i].find("name")->as_string(),
                overridden ? "Override " + std::to_string(n) : "Part " + std::to_string(i));
      // The component's parts set no visibility, so the key appears where an override brought it
      // and nowhere else.
      EXPECT_EQ(parts[i].find("visible") != nullptr, overridden);
    }
  }
  EXPECT_TRUE(m.warnings.empty());
}

}  // namespace
}  // namespace sketvane::format
