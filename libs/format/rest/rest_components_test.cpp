/*
 * Builds small REST files as JSON text, imports each one whole, and compares the resulting
 * document and its list of notes with what is expected. The string helpers assemble layers from
 * the inside out, so the first argument given to rest_layer serves both as the id other layers
 * refer to and as the name layer_named finds it by. Nodes, properties and styles are flattened
 * into short strings, so one comparison covers content and order together. The tests go from
 * instances and their properties, through nested copies and name shortening, to styles and their
 * variable bindings. One test builds its document by hand to call the binding move directly, and
 * the last runs a larger fixture that joins all these areas.
 */
#include "format/rest/rest_components.hpp"

#include <gtest/gtest.h>

#include "base/json/writer.hpp"
#include "doc/prototype/prototype.hpp"
#include "doc/tree/tree.hpp"
#include "format/rest/rest_bindings.hpp"
#include "format/rest/rest_design_system_test_support.hpp"
#include "format/rest/rest_design_test_support.hpp"

namespace sketvane::format {
namespace {

using base::json::Value;
using doc::NodeType;
using testing::entries_text;
using testing::import_design;
using testing::layer_named;
using testing::rest_design_file;
using testing::rest_layer;

// The text carries no count. A note raised twice gets " (×2)" at its end, which the cases below
// append where they expect it.
constexpr std::string_view kMissingComponent =
    "instances of components that aren't in the file were imported as frames";

// Both arguments are pasted in raw: `children` must already be joined with commas, and `rest` must
// start without one. The separator is written just when `rest` has text, because JSON allows no
// trailing comma.
std::string with_children(std::string_view children, std::string_view rest = "") {
  return fmt::format(R"("children": [{}]{}{})", children, rest.empty() ? "" : ", ", rest);
}

// The id in `component` is written as given and may name nothing in the file, which is how the
// unresolved cases are made. `rest` follows the rule of with_children: further members without a
// leading comma.
std::string instance_of(std::string_view id, std::string_view component, std::string_view rest = "") {
  return rest_layer(id, "INSTANCE",
                    fmt::format(R"("componentId": "{}"{}{})", component, rest.empty() ? "" : ", ", rest));
}

// An instance prints name=value pairs, a component prints just its property names, and a node of
// another type gives an empty string. Values are written as JSON, so an empty text shows as
// Title="" and can be told from a property that is absent.
std::string props_text(const doc::Node& node) {
  std::string out;
  if (const auto* instance = node.as<doc::NodeKind::Instance>()) {
    for (const auto& [name, value] : instance->props)
      out += (out.empty() ? "" : ", ") + name + "=" + base::json::to_string(value);
  }
  if (const auto* component = node.as<doc::NodeKind::Component>()) {
    for (const auto& [name, definition] : component->props) out += (out.empty() ? "" : ", ") + name;
  }
  return out;
}

// Each case gives a different reason why an instance can't point at its component. The layer must
// then turn into a frame instead of vanishing, and the reason must show up once in the notes, with
// a count when several layers share it.
TEST(RestComponents, InstancesThatCantBeMadeStayFramesWithTheirNotes) {
  // `frames` and `instances` name the layers to look up after the import, `warnings` is the
  // complete expected list in order, and `what` is printed on failure to tell which row broke.
  struct Case {
    std::string what;
    std::string layers;
    std::vector<std::string> frames;
    std::vector<std::string> warnings;
    // Layers that stay instances beside those that become frames.
    std::vector<std::string> instances = {};
  };
  // The second case puts a group between the component and its instance, so checking the direct
  // parent would not be enough. In the loops every instance on the loop becomes a frame, not just
  // one that would break it: A holds B and B holds A gives two frames and a count of 2. ID stays
  // an instance because going from D to A and on through B and C leads back to A but not to D.
  const Case cases[] = {
      {"an instance of a component set",
       rest_layer("S", "COMPONENT_SET", with_children(rest_layer("V", "COMPONENT"))) + ", " +
           instance_of("I", "S"),
       {"I"},
       {std::string(kMissingComponent)}},
      {"an instance inside its own main",
       rest_layer("A", "COMPONENT",
                  with_children(rest_layer("G", "GROUP", with_children(instance_of("I", "A"))))),
       {"I"},
       {"instances inside their own main component were imported as frames"}},
      {"two components holding each other",
       rest_layer("A", "COMPONENT", with_children(instance_of("IB", "B"))) + ", " +
           rest_layer("B", "COMPONENT", with_children(instance_of("IA", "A"))),
       {"IB", "IA"},
       {"instances that would nest a component inside itself were imported as frames (\u00d72)"}},
      // D leads into the loop of A, B and C but nothing leads back to it.
      {"a loop of three components and one outside it holding one of them",
       rest_layer("A", "COMPONENT", with_children(instance_of("IB", "B"))) + ", " +
           rest_layer("B", "COMPONENT", with_children(instance_of("IC", "C"))) + ", " +
           rest_layer("C", "COMPONENT", with_children(instance_of("IA", "A"))) + ", " +
           rest_layer("D", "COMPONENT", with_children(instance_of("ID", "A"))),
       {"IB", "IC", "IA"},
       {"instances that would nest a component inside itself were imported as frames (\u00d73)"},
       {"ID"}},
      {"an unknown or missing component id",
       instance_of("I", "nowhere") + ", " + rest_layer("J", "INSTANCE"),
       {"I", "J"},
       {std::string(kMissingComponent) + " (\u00d72)"}},
  };
  for (const Case& c : cases) {
    const RestImport imported = import_design(rest_design_file(c.layers));
    for (const std::string& name : c.frames) {
      const doc::Node* node = layer_named(imported.document, name);
      // ASSERT ends the test here, since the next line dereferences the node; the type checks use
      // EXPECT so that the remaining layers are still reported.
      ASSERT_NE(node, nullptr) << c.what;
      EXPECT_EQ(node->type(), NodeType::Frame) << c.what << " " << name;
    }
    for (const std::string& name : c.instances) {
      const doc::Node* node = layer_named(imported.document, name);
      ASSERT_NE(node, nullptr) << c.what;
      EXPECT_EQ(node->type(), NodeType::Instance) << c.what << " " << name;
    }
    // The whole list is compared, so a surplus note fails the case just as an absent one does.
    EXPECT_EQ(imported.warnings, c.warnings) << c.what;
  }
  // A frame that was an instance keeps the children it was given.
  const RestImport inside = import_design(rest_design_file(rest_layer(
      "A", "COMPONENT", with_children(instance_of("I", "A", with_children(rest_layer("K", "RECTANGLE")))))));
  EXPECT_EQ(layer_named(inside.document, "I")->children.size(), 1u);
}

// One instance carries a value of every kind the import has to keep, convert or drop, so the
// expected strings below are best read against the JSON entry by entry.
TEST(RestComponents, PropertyValuesOverridesAndNames) {
  // "False" and "false" are both here because the boolean is read from the exact lower-case text:
  // Show ends up true and Off false. Size is a VARIANT and yields no property and no note, while
  // the type of Odd is unknown and yields the one note of this test. In the references of BT, the
  // key "slot" and the number under "mainComponent" are dropped without a note.
  const std::string button = rest_layer(
      "B", "COMPONENT",
      R"("componentPropertyDefinitions": {
           "Show#1:0": {"type": "BOOLEAN", "defaultValue": "False"},
           "Title#2:0": {"type": "TEXT", "defaultValue": "Go"},
           "Off": {"type": "BOOLEAN", "defaultValue": "false"},
           "Size": {"type": "VARIANT", "defaultValue": "L"},
           "Odd": {"type": "SLOT"}},
         "children": [)" +
          rest_layer("BT", "TEXT",
                     R"("characters": "Go", "componentPropertyReferences": {"characters": "Title#2:0",
                                      "visible": "Show#1:0", "slot": "x", "mainComponent": 3})") +
          "]");
  const std::string icon = rest_layer("IC", "COMPONENT");
  // Icon names a component and is kept, whereas the value of Frame names a plain frame and is
  // dropped. Of the overridden fields, "fontSize" is recorded under the wider name "textStyle",
  // and "mystery" and the number 4 are passed over.
  const std::string instance = instance_of("I", "B",
                                           R"("componentProperties": {
           "Show#1:0": {"type": "BOOLEAN", "value": "false"},
           "Title#2:0": {"type": "TEXT", "value": ""},
           "Size": {"type": "VARIANT", "value": "S"},
           "Icon#9:9": {"type": "INSTANCE_SWAP", "value": "IC"},
           "Frame#9:8": {"type": "INSTANCE_SWAP", "value": "F"}},
         "overrides": [{"id": "I5:6;7:8", "overriddenFields": ["fills", "fontSize", "mystery", 4]},
                       {"id": "OUT", "overriddenFields": ["fills"]}],
         "children": [)" + rest_layer("I5:6;7:8", "TEXT", R"("characters": "Go")") +
                                               "]");
  // OUT is a real layer beside the instance, so its override entry can be looked up but must still
  // be refused for lying outside I.
  const std::string outside = rest_layer("OUT", "RECTANGLE") + ", " + rest_layer("F", "FRAME");
  const RestImport imported =
      import_design(rest_design_file(button + ", " + icon + ", " + instance + ", " + outside));
  const doc::Document& d = imported.document;
  const doc::Node* made = layer_named(d, "I");
  ASSERT_TRUE(made->is(NodeType::Instance));
  EXPECT_EQ(made->as<doc::NodeKind::Instance>()->component, layer_named(d, "B")->id);
  // The swap value is the id of the node in the document, not the "IC" of the file. Title keeps
  // its empty text as a value of its own instead of falling back to the default "Go".
  EXPECT_EQ(props_text(*made), fmt::format("Icon={}, Show=false, Title=\"\"", layer_named(d, "IC")->id));
  // The definitions are shortened with the values and references.
  EXPECT_EQ(props_text(*layer_named(d, "B")), "Off, Show, Title");
  const auto& defs = layer_named(d, "B")->as<doc::NodeKind::Component>()->props;
  EXPECT_EQ(std::get<doc::BooleanProp>(defs.at("Show")).default_value, true);
  EXPECT_EQ(std::get<doc::BooleanProp>(defs.at("Off")).default_value, false);
  EXPECT_EQ(std::get<doc::TextProp>(defs.at("Title")).default_value, "Go");
  // A reference must be shortened to the same name as the definition it points to, here
  // "Title#2:0" to Title, or the layer would lose its link to the property.
  EXPECT_EQ(entries_text(layer_named(d, "BT")->rare().prop_refs), "characters=Title, visible=Show");
  // The override id is looked up whole and must lie inside the instance.
  EXPECT_EQ(layer_named(d, "I5:6;7:8")->rare().overrides,
            (std::set<std::string, std::less<>>{"fills", "textStyle"}));
  // The entry for OUT is refused without a note, as the exact list of warnings below confirms.
  EXPECT_TRUE(layer_named(d, "OUT")->rare().overrides.empty());
  EXPECT_EQ(imported.warnings, (std::vector<std::string>{"unknown component property types were skipped"}));
}

// Layers inside several instances, each holding a nested instance, link
// to the layers they copy: a nested instance's layers copy through the
// link the walk of its outermost instance has just made, whichever
// instance's walk is done first; a nested instance that shows another
// component than the one it copies is marked swapped.
TEST(RestComponents, CopiesInNestedInstancesLinkToTheLayersTheyCopy) {
  // The id of a copied layer is "I", the id of the instance, ";" and the id of the layer copied.
  // A:r and C:r are the plain layers at the bottom of these chains.
  const std::string a = rest_layer("A", "COMPONENT", with_children(rest_layer("A:r", "RECTANGLE")));
  const std::string c = rest_layer("C", "COMPONENT", with_children(rest_layer("C:r", "RECTANGLE")));
  // B holds an instance of A, so its rectangle IB:i;A:r is itself a copy of A:r. This middle step
  // is what the outer instances copy from.
  const std::string b =
      rest_layer("B", "COMPONENT",
                 with_children(instance_of("B:i", "A", with_children(rest_layer("IB:i;A:r", "RECTANGLE")))));
  // outer("O1", "A") gives the instance O1 of B, in it IO1;B:i as an instance of A, and in that
  // the rectangle IO1;B:i;A:r. The second argument changes just the component the nested instance
  // shows; the ids stay the same, which is how a swap is made.
  const auto outer = [](std::string_view id, std::string_view nested_component) {
    const std::string nested = fmt::format("I{};B:i", id);
    return instance_of(id, "B",
                       with_children(instance_of(nested, nested_component,
                                                 with_children(rest_layer(nested + ";A:r", "RECTANGLE")))));
  };
  const RestImport imported = import_design(rest_design_file(
      a + ", " + c + ", " + b + ", " + outer("O1", "A") + ", " + outer("O2", "C") + ", " + outer("O3", "A")));
  const doc::Document& d = imported.document;
  struct Case {
    std::string layer;
    std::string source;
    bool swapped;
  };
  // IO1;B:i;A:r links to IB:i;A:r and not straight to A:r: its parent copies B:i, and the layer
  // under B:i that stands for A:r is IB:i;A:r. A chain is thus followed one level at a time. O2
  // shows C in its nested instance, yet the rectangle there keeps its link because its id still
  // names A:r.
  const Case cases[] = {
      {"IB:i;A:r", "A:r", false},         {"IO1;B:i", "B:i", false},
      {"IO1;B:i;A:r", "IB:i;A:r", false}, {"IO2;B:i", "B:i", true},
      {"IO2;B:i;A:r", "IB:i;A:r", false}, {"IO3;B:i", "B:i", false},
      {"IO3;B:i;A:r", "IB:i;A:r", false},
  };
  for (const Case& test : cases) {
    const doc::Node* layer = layer_named(d, test.layer);
    const doc::Node* source = layer_named(d, test.source);
    ASSERT_NE(layer, nullptr) << test.layer;
    ASSERT_NE(source, nullptr) << test.source;
    EXPECT_EQ(layer->cold().source, source->id) << test.layer;
    // A swap is recorded as the entry "component" in the overrides of the nested instance, so the
    // rectangle inside it must not carry the entry.
    EXPECT_EQ(layer->rare().overrides.contains("component"), test.swapped) << test.layer;
  }
  // A swapped instance must not be turned into a frame; C is in the file and can be pointed at.
  EXPECT_TRUE(layer_named(d, "IO2;B:i")->is(NodeType::Instance));
}

// Definitions on a set have to arrive on each variant, and a swap default given as a file id has
// to become a node id on the way.
TEST(RestComponents, SetDefinitionsAndSwapDefaultsReachTheVariants) {
  // Label is defined on the set and again on V1, so the two variants show which one wins. The
  // default of Gone names no component, which removes the whole property from both variants
  // instead of leaving it without a default. IC comes after the set in the file, so its id can't
  // be resolved while the set is being read.
  const std::string set = rest_layer(
      "S", "COMPONENT_SET",
      R"("componentPropertyDefinitions": {"Icon#3:1": {"type": "INSTANCE_SWAP", "defaultValue": "IC"},
                                          "Gone#3:2": {"type": "INSTANCE_SWAP", "defaultValue": "nowhere"},
                                          "Label#4:1": {"type": "TEXT", "defaultValue": "Set"}},
         "children": [)" +
          rest_layer(
              "V1", "COMPONENT",
              R"("componentPropertyDefinitions": {"Label#4:1": {"type": "TEXT", "defaultValue": "Own"}})") +
          ", " + rest_layer("V2", "COMPONENT") + "]");
  const RestImport imported = import_design(rest_design_file(set + ", " + rest_layer("IC", "COMPONENT")));
  const doc::Document& d = imported.document;
  const doc::NodeId icon = layer_named(d, "IC")->id;
  for (const std::string_view variant : {"V1", "V2"}) {
    const auto& props = layer_named(d, variant)->as<doc::NodeKind::Component>()->props;
    // ASSERT guards the calls to at() below, which throw when a name is absent.
    ASSERT_EQ(props_text(*layer_named(d, variant)), "Icon, Label") << variant;
    EXPECT_EQ(std::get<doc::InstanceSwapProp>(props.at("Icon")).default_value, icon);
    // The variant's own definition wins: V1 keeps "Own", and V2, having none, takes "Set" from the
    // set.
    EXPECT_EQ(std::get<doc::TextProp>(props.at("Label")).default_value, variant == "V1" ? "Own" : "Set");
  }
  // Gone is noted once without a count, although the set has two variants.
  EXPECT_EQ(imported.warnings,
            (std::vector<std::string>{
                "instance swap properties whose default component isn't in the file were skipped"}));
}

// Shortening is decided across the components of the file, not within each one: A and B are
// separate components, and still a clash between their names keeps the long form.
TEST(RestComponents, SuffixesAreDroppedOnlyWhereThatStaysUnambiguous) {
  // A suffix is cut when there is text before the "#" and digits or colons after it, and just the
  // last one goes, so "A#1#2" becomes "A#1".
  const std::pair<std::string_view, std::string_view> bases[] = {
      {"Label#1:2", "Label"}, {"#1:2", "#1:2"}, {"Label#", "Label#"}, {"Go#Now", "Go#Now"}, {"A#1#2", "A#1"}};
  for (const auto& [name, base] : bases) EXPECT_EQ(base_property_name(name), base) << name;
  // Doubled braces stand for single ones in a format string; the definition has no "defaultValue",
  // as just the name matters here.
  const auto component = [](std::string_view id, std::string_view prop) {
    return rest_layer(id, "COMPONENT",
                      fmt::format(R"("componentPropertyDefinitions": {{"{}": {{"type": "TEXT"}}}})", prop));
  };
  // Label#1:2 would become Label, which B already uses for a property of its own, so it stays
  // long.
  const RestImport plain =
      import_design(rest_design_file(component("A", "Label#1:2") + ", " + component("B", "Label")));
  EXPECT_EQ(props_text(*layer_named(plain.document, "A")), "Label#1:2");
  // Here neither name is taken as it stands, but both would shorten to Label, so the suffix has to
  // stay.
  const RestImport two =
      import_design(rest_design_file(component("A", "Label#1:2") + ", " + component("B", "Label#3:4")));
  EXPECT_EQ(props_text(*layer_named(two.document, "A")), "Label#1:2");
}

// Members without outer braces, ready to be pasted into a layer. Two paints make the source
// visible: a style that prints "paints 2" took its values from the layer that has these fills.
constexpr std::string_view kTwoSolids = R"("fills": [{"type": "SOLID", "color": {"r": 1, "g": 0, "b": 0}},
                                                     {"type": "SOLID", "color": {"r": 0, "g": 1, "b": 0}}])";

// Gives "id name [bindings]" and then the kind with its number of paints or effects. The kind is a
// variant, so at most one of the three endings applies; a grid style matches none and ends after
// the brackets.
std::string style_text(const doc::Style& style) {
  std::string out = style.id + " " + style.name + " [" + entries_text(style.bound) + "]";
  if (const auto* paint = std::get_if<doc::StyleKind::Paint>(&style.kind.value))
    out += fmt::format(" paints {}", paint->paints.size());
  if (std::holds_alternative<doc::StyleKind::Text>(style.kind.value)) out += " text";
  if (const auto* effect = std::get_if<doc::StyleKind::Effect>(&style.kind.value))
    out += fmt::format(" effects {}", effect->effects.size());
  return out;
}

// Keeps the order of the document, so the comparisons also pin the order in which styles were
// made.
std::vector<std::string> styles_text(const doc::Document& d) {
  std::vector<std::string> out;
  for (const doc::Style& s : d.styles) out.push_back(style_text(s));
  return out;
}

// S:1 is made from L1, the first layer to link it, and L2 with its empty fills merely links the
// style that exists by then. The key may be "fill" or "fills". The text link on the rectangle L1
// is ignored, so S:2 is made later from T with its font size of 20. Names come from the "styles"
// table of the file, and an id the table doesn't list is called "Style" and its id.
TEST(RestStyles, LayersMakeTheStylesTheyNameFirst) {
  const std::string layers =
      rest_layer("L1", "RECTANGLE",
                 std::string(kTwoSolids) + R"(, "styles": {"fill": "S:1", "text": "S:2"})") +
      ", " + rest_layer("L2", "RECTANGLE", R"("fills": [], "styles": {"fills": "S:1"})") + ", " +
      rest_layer(
          "T", "TEXT",
          R"("characters": "Hi", "style": {"fontSize": 20}, "styles": {"text": "S:2", "effect": "S:3"})");
  const RestImport imported = import_design(rest_design_file(
      layers, true,
      R"("styles": {"S:1": {"name": "Brand/Fill", "description": "Two reds"}, "S:9": {"name": "Unused"},
                    "S:8": {"name": "Unused too"}})"));
  const doc::Document& d = imported.document;
  // A layer's style keys are visited in key order: "effect" before "text".
  EXPECT_EQ(styles_text(d),
            (std::vector<std::string>{"S:1 Brand/Fill [] paints 2", "S:3 Style S:3 [] effects 0",
                                      "S:2 Style S:2 [] text"}));
  EXPECT_EQ(d.styles.front().description, "Two reds");
  EXPECT_EQ(layer_named(d, "L1")->rare().styles.fill, "S:1");
  // Had the rectangle made S:2, the style would lack the font size checked below.
  EXPECT_FALSE(layer_named(d, "L1")->rare().styles.text.has_value());
  EXPECT_EQ(layer_named(d, "L2")->rare().styles.fill, "S:1");
  EXPECT_EQ(std::get<doc::StyleKind::Text>(d.styles[2].kind.value).style.font_size, 20);
  EXPECT_EQ(
      imported.warnings,
      (std::vector<std::string>{
          "2 styles that no layer uses were skipped (the file JSON carries style values only on layers)"}));
  // A single unused style needs its own wording, "1 style ... was", and an entry without a name
  // still counts.
  const RestImport one =
      import_design(rest_design_file(rest_layer("L", "RECTANGLE"), true, R"("styles": {"S:9": {}})"));
  EXPECT_EQ(
      one.warnings,
      (std::vector<std::string>{
          "1 style that no layer uses was skipped (the file JSON carries style values only on layers)"}));
}

// Styles can also come with full definitions. Those are made first and in their own order, and a
// link to an id without one falls back to the values of the layer.
TEST(RestStyles, DefinitionsAndTheBindingsTheyTakeOver) {
  // Ids are cut to 200 characters, so one of 300 shows that a definition and the link to it are
  // cut alike and still meet.
  const std::string long_id(300, 'x');
  // The second F loses to the first, and the entries with an empty id, without a node or with the
  // type STROKE make no style; none of these is noted. E has a node without fills and still makes
  // a style with zero paints. T keeps the binding of its font size but not that of the fill in its
  // node, since a text style holds no paint. {0} is filled with the long id.
  const std::string definitions = fmt::format(
      R"("styleDefinitions": [
    {{"id": "F", "name": "Fill", "styleType": "FILL", "node": {{"fills": [
       {{"type": "SOLID", "color": {{"r": 1, "g": 0, "b": 0}}, "boundVariables": {{"color": {{"type": "VARIABLE_ALIAS", "id": "VC"}}}}}},
       {{"type": "SOLID", "color": {{"r": 0, "g": 0, "b": 1}}, "boundVariables": {{"color": {{"type": "VARIABLE_ALIAS", "id": "VC2"}}}}}}]}}}},
    {{"id": "F", "name": "Second", "styleType": "FILL", "node": {{}}}},
    {{"id": "", "styleType": "FILL", "node": {{}}}},
    {{"id": "NoNode", "styleType": "FILL"}},
    {{"id": "K", "styleType": "STROKE", "node": {{}}}},
    {{"id": "E", "styleType": "FILL", "node": {{}}}},
    {{"id": "T", "name": "Body", "styleType": "TEXT", "node": {{"characters": "a", "style": {{"fontSize": 14,
       "boundVariables": {{"fontSize": {{"type": "VARIABLE_ALIAS", "id": "VN"}}}}}},
       "fills": [{{"type": "SOLID", "color": {{"r": 0, "g": 0, "b": 0}}, "boundVariables": {{"color": {{"type": "VARIABLE_ALIAS", "id": "VC"}}}}}}]}}}},
    {{"id": "{0}", "styleType": "EFFECT", "node": {{"effects": [{{"type": "LAYER_BLUR", "radius": 3}}]}}}},
    {{"id": "P", "name": "Plain", "styleType": "FILL", "node": {{"fills": [{{"type": "SOLID", "color": {{"r": 0, "g": 0, "b": 0}}}}]}}}}])",
      long_id);
  // Makes a rectangle with one plain fill, a link to a fill style and a variable bound under
  // `key`, so the calls below differ in just the style and the variable.
  const auto bound_layer = [](std::string_view id, std::string_view style, std::string_view key,
                              std::string_view var) {
    return rest_layer(id, "RECTANGLE",
                      fmt::format(R"("fills": [{{"type": "SOLID", "color": {{"r": 0, "g": 0, "b": 0}}}}],
                                     "styles": {{"fill": "{}"}}, "strokes": [{{"type": "SOLID", "color": {{"r": 0, "g": 0, "b": 0}}}}],
                                     "boundVariables": {{"{}": [{{"type": "VARIABLE_ALIAS", "id": "{}"}}]}})",
                                  style, key, var));
  };
  // P is defined without bindings. L1 and L2 bind their fill to VC, which moves to P, so neither
  // needs it any longer; L3 binds VC2, which disagrees with P, and must keep it or its colour
  // would change. L4 links an undefined style, and L5 links the long id.
  const std::string layers =
      bound_layer("L1", "P", "fills", "VC") + ", " + bound_layer("L2", "P", "fills", "VC") + ", " +
      bound_layer("L3", "P", "fills", "VC2") + ", " + bound_layer("L4", "nothing", "fills", "VC") + ", " +
      rest_layer("L5", "RECTANGLE", fmt::format(R"("styles": {{"effect": "{}"}})", long_id));
  const RestImport imported = import_design(rest_design_file(layers, true, definitions));
  const doc::Document& d = imported.document;
  EXPECT_EQ(styles_text(d),
            (std::vector<std::string>{
                "F Fill [fills/0/color=VC, fills/1/color=VC2] paints 2", "E Style E [] paints 0",
                "T Body [fontSize=VN] text",
                std::string(200, 'x') + " Style " + std::string(200, 'x') + " [] effects 1",
                "P Plain [fills/0/color=VC] paints 1",
                // A link without a definition makes the style from the layer, bindings and all.
                "nothing Style nothing [fills/0/color=VC] paints 1"}));
  EXPECT_TRUE(layer_named(d, "L1")->rare().bound.empty());
  EXPECT_TRUE(layer_named(d, "L2")->rare().bound.empty());
  // The layer names the binding "fill", while a style names the paint it applies to, as in
  // fills/0/color.
  EXPECT_EQ(entries_text(layer_named(d, "L3")->rare().bound), "fill=VC2");
  EXPECT_TRUE(layer_named(d, "L4")->rare().bound.empty());
  EXPECT_EQ(layer_named(d, "L5")->rare().styles.effect, std::string(200, 'x'));
  // The message is evaluated just when the check fails, so front() is not reached on an empty
  // list.
  EXPECT_TRUE(imported.warnings.empty()) << imported.warnings.front();
}

// Works on a document made by hand, which allows a stroke binding and a link to an absent style
// without going through the JSON.
TEST(RestStyles, AStrokeBindingMovesToTheStrokeStyle) {
  doc::Document d{std::string("D")};
  d.styles.mut().push_back(doc::Style{.id = "S", .name = "S", .description = {}, .kind = {}, .bound = {}});
  auto node = doc::Node::make(*d.new_node_id(), doc::NodeKind{doc::NodeKind::Rectangle{}}, "R", 1, 1);
  node.rare_mut().styles.stroke = "S";
  // The style holds its paints as fills even when a layer uses it for a stroke, so strokes/0/color
  // has to arrive there as fills/0/color. The opacity is no part of a paint style and stays on the
  // layer.
  node.rare_mut().bound = {{"strokes/0/color", "V"}, {"opacity", "W"}};
  // The id is copied before the node is moved into the document, because the local node can't be
  // relied on afterwards.
  const doc::NodeId id = node.id;
  ASSERT_TRUE(doc::insert_node(d, std::move(node), d.pages.front()));
  // A layer linking a style that isn't there keeps its bindings.
  auto lost = doc::Node::make(*d.new_node_id(), doc::NodeKind{doc::NodeKind::Rectangle{}}, "L", 1, 1);
  // No style has the id "missing", so there is nothing to take over the binding.
  lost.rare_mut().styles.fill = "missing";
  lost.rare_mut().bound = {{"fill", "V"}};
  const doc::NodeId lost_id = lost.id;
  ASSERT_TRUE(doc::insert_node(d, std::move(lost), d.pages.front()));
  // Layers are listed for having both a style link and a binding the style could hold; whether the
  // style exists is settled later by the move, so the second layer is listed too.
  EXPECT_EQ(layers_with_style_bindings(d), (std::vector<doc::NodeId>{id, lost_id}));
  move_bindings_to_styles(d);
  // The binding is now on the style and gone from the layer. Leaving it in both places would give
  // two sources for one value.
  EXPECT_EQ(entries_text(d.styles.front().bound), "fills/0/color=V");
  EXPECT_EQ(entries_text(d.node(id)->rare().bound), "opacity=W");
  EXPECT_EQ(entries_text(d.node(lost_id)->rare().bound), "fill=V");
}

}  // namespace
}  // namespace sketvane::format

namespace sketvane::format {
namespace {

// Runs the parts tested above together on one file, where the order of the steps matters: styles
// must exist before bindings can move to them, and layers before instances and flows can refer to
// them.
TEST(RestDesignSystem, TheFixtureBringsItsComponentsStylesVariablesAndPrototype) {
  const RestImport imported = import_design(testing::rest_design_system_file());
  const doc::Document& d = imported.document;
  EXPECT_EQ(
      imported.warnings,
      (std::vector<std::string>{
          "key up triggers import as key presses", "video actions are not supported and were skipped",
          "video triggers are not supported and were skipped",
          "1 style that no layer uses was skipped (the file JSON carries style values only on layers)"}));
  // Bindings that agree with their style live on the style alone.
  EXPECT_EQ(styles_text(d),
            (std::vector<std::string>{"S:1:shadow Elevation/1 [effects/0/radius=VariableID:2:10] effects 1",
                                      "S:1:grid Grid/8 []",
                                      "S:1:fill Brand/Primary [fills/0/color=VariableID:1:10] paints 1",
                                      "S:1:text Type/Label [fontSize=VariableID:2:11] text"}));
  // The name with its commas is that of one layer. Its "Type" and "State" parts describe the
  // variant and do not appear among the component properties checked next.
  const doc::Node* variant = layer_named(d, "Type=Primary, State=Default");
  EXPECT_EQ(props_text(*variant), "Icon, Label, Show icon");
  EXPECT_EQ(entries_text(variant->rare().bound), "cornerRadius=VariableID:2:10, stroke=VariableID:1:12");
  const doc::Node* buy = layer_named(d, "Buy button");
  ASSERT_TRUE(buy->is(NodeType::Instance));
  EXPECT_EQ(props_text(*buy),
            fmt::format("Icon={}, Label=\"Buy\", Show icon=false", layer_named(d, "Icon/Heart")->id));
  EXPECT_EQ(buy->rare().interactions.size(), 1u);
  EXPECT_EQ(layer_named(d, "Cart")->rare().interactions.size(), 11u);
  EXPECT_EQ(entries_text(layer_named(d, "Cart")->rare().var_modes), "VariableCollectionId:1:1=1:1");
  EXPECT_EQ(entries_text(layer_named(d, "Banner")->rare().bound),
            "cornerRadius=VariableID:2:10, fill=VariableID:1:14, visible=VariableID:2:13");
  // The override inside the instance is kept; the one outside it is not.
  for (const auto& [id, ref] : d.nodes()) {
    // The parent is compared along with the name, so just a label directly under this button is
    // checked.
    if (ref->name == "Label" && ref->parent == buy->id) {
      EXPECT_EQ(ref->rare().overrides, (std::set<std::string, std::less<>>{"characters", "textStyle"}));
    }
  }
  EXPECT_TRUE(layer_named(d, "Banner")->rare().overrides.empty());
  std::vector<std::string> flows;
  // pages[1] is the second page, and the flows are compared in the order they are stored there.
  for (const doc::Flow& f : d.node(d.pages[1])->as<doc::NodeKind::Page>()->flows) flows.push_back(f.name);
  EXPECT_EQ(flows, (std::vector<std::string>{"Shopping", "Checkout"}));
  // Without its meta the file names variables it doesn't have; given them beside it, it binds the same.
  const RestImport bare = import_design(testing::rest_design_system_file(false));
  // A binding to a variable that isn't known is dropped, so the layer is left with its plain
  // values.
  EXPECT_TRUE(layer_named(bare.document, "Banner")->rare().bound.empty());
  const Value variables = base::json::parse(testing::rest_design_system_variables()).value();
  // The variables are handed over by pointer, so `variables` has to outlive this call.
  const RestImport beside = import_design(testing::rest_design_system_file(false), &variables);
  EXPECT_EQ(entries_text(layer_named(beside.document, "Banner")->rare().bound),
            entries_text(layer_named(d, "Banner")->rare().bound));
}

}  // namespace
}  // namespace sketvane::format
