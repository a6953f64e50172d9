/*
 * Checks the component model from naming to literals on small documents built in memory.
 * SetFixture supplies a set, two variants and an instance for the tests of model building and of
 * literals; the other tests use plain strings or documents of their own. Models and values are
 * compared as single lines of text, so a change in order, naming or defaults shows up in one
 * failed comparison.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/json/writer.hpp"
#include "engine/codegen/codegen.hpp"
#include "engine/codegen/codegen_test_support.hpp"

namespace sketvane::engine {
namespace {

using codegen_testing::add;
using doc::NodeType;

// Strings come out in quotes, which keeps the text "3" apart from the number 3 in expected values.
std::string json(const base::json::Value& v) { return base::json::to_string(v); }

// name/param/type/kind=default per parameter.
std::string model_text(const ComponentCodeModel& m) {
  // The type name is left out when empty, as it is for kinds other than Variant, and the options
  // follow the default, each after a bar.
  std::string out = m.name + (m.set ? " (set)" : "") + ":";
  for (const CodeParam& p : m.params) {
    out += " " + p.name + "/" + p.param;
    if (!p.type_name.empty()) out += "/" + p.type_name;
    out += "/" + std::string(code_param_kind_name(p.kind)) + "=" + json(p.default_value);
    for (const std::string& o : p.options) out += "|" + o;
  }
  return out;
}

// The two variants differ in what their names state: small gives only Size, while large gives Size
// and State. This makes the model of small take its State default from the set's values.
struct SetFixture {
  doc::Document d{"Model"};
  NodeId set = 0;
  NodeId small = 0;
  NodeId large = 0;
  NodeId instance = 0;
  SetFixture() {
    set = add(d, 1, NodeType::ComponentSet, "Button", 0, 0, 300, 100).id;
    small = add(d, set, NodeType::Component, "Size=Small", 0, 0, 50, 20).id;
    large = add(d, set, NodeType::Component, "Size=Large, State=Hover", 100, 0, 50, 20).id;
    auto* c = codegen_testing::node(d, small).as<doc::NodeKind::Component>();
    c->props["Default"] = doc::TextProp{.default_value = "Go"};
    // Must not appear in the model, because the set already has a variant property called Size.
    c->props["Size"] = doc::TextProp{.default_value = "ignored: a variant property of that name"};
    c->props["content"] = doc::SlotProp{};
    // Points at a variant and not at the set, so the literals have to climb to the set to find the
    // name Button.
    c->props["Icon"] = doc::InstanceSwapProp{.default_value = large};
    doc::Node& inst = add(d, 1, NodeType::Instance, "Button", 0, 200, 50, 20);
    // Uses large while the model is built from small, so variant values must come from the
    // instance's component. Only "Default" is set; the other props have to fall back.
    inst.as<doc::NodeKind::Instance>()->component = large;
    inst.as<doc::NodeKind::Instance>()->props["Default"] = base::json::Value("Stop");
    instance = inst.id;
  }
};

TEST(CodeModel, SetVariantsAndInstancesShareOneModel) {
  SetFixture f;
  // Both variants, the set and the instance must lead to small, the default variant.
  for (const NodeId id : {f.set, f.small, f.large, f.instance}) EXPECT_EQ(component_of(f.d, id), f.small) << id;
  const auto model = component_params(f.d, f.small);
  ASSERT_TRUE(model);
  EXPECT_EQ(model->set, f.set);
  // Variant properties come first. "Default" turns into defaultValue since it is a keyword, and
  // State is "Hover" although small does not mention it.
  EXPECT_EQ(model_text(*model),
            "Button (set): Size/size/Size/variant=\"Small\"|Small|Large State/state/State/variant=\"Hover\"|Hover "
            "Default/defaultValue/text=\"Go\" Icon/icon/instanceSwap=" +
                std::to_string(f.large) + " content/content/slot=null");
  const auto values = instance_values(f.d, f.instance, *model);
  ASSERT_TRUE(values);
  std::string text;
  for (const auto& [name, value] : *values) text += name + "=" + json(value) + " ";
  // Size and State are read from the name of large, Default from the instance and Icon from the
  // model. content is false because the instance has no frame with replaced slot content.
  EXPECT_EQ(text, "Size=\"Large\" State=\"Hover\" Default=\"Stop\" Icon=" + std::to_string(f.large) +
                      " content=false ");
  // Each function refuses the wrong kind of node: small is no instance, and a set is not itself a
  // component.
  EXPECT_FALSE(instance_values(f.d, f.small, *model));
  EXPECT_FALSE(component_params(f.d, f.set));
  // An instance whose main component is gone has no model.
  f.d.get_node_mut(f.instance)->as<doc::NodeKind::Instance>()->component = 9999;
  EXPECT_FALSE(component_of(f.d, f.instance));
}

TEST(CodeModel, Identifiers) {
  std::vector<std::string> used;
  struct Case {
    std::string_view text;
    std::string_view param;
    std::string_view pascal;
    std::string_view component;
  };
  // "Über straße" shows that letters outside ASCII separate words: it splits into ber, stra and e.
  // The last row has 13 words, of which the twelfth, l, is the last one kept.
  const Case cases[] = {
      {"Has Icon", "hasIcon", "HasIcon", "HasIcon"},
      {"URL path", "urlPath", "URLPath", "URLPath"},
      {"Default", "defaultValue", "Default", "Default"},
      {"class", "classValue", "Class", "Class"},
      {"fun", "funValue", "Fun", "Fun"},
      {"Self", "selfValue", "Self", "Self"},
      {"%%", "prop", "Component", "Component"},
      {"2 columns", "p2Columns", "Component2Columns", "Component2Columns"},
      {"text", "text", "Text", "TextComponent"},
      {"inout", "inoutValue", "Inout", "Inout"},
      {"instanceof", "instanceofValue", "Instanceof", "Instanceof"},
      {"Über straße", "berStraE", "BerStraE", "BerStraE"},
      {"a b c d e f g h i j k l m", "aBCDEFGHIJKL", "ABCDEFGHIJKL", "ABCDEFGHIJKL"},
  };
  for (const Case& c : cases) {
    // A new list per row, so that no name gets a number because of an earlier row.
    std::vector<std::string> fresh;
    EXPECT_EQ(param_identifier(c.text, fresh), c.param) << c.text;
    EXPECT_EQ(pascal_identifier(c.text), c.pascal) << c.text;
    EXPECT_EQ(component_identifier(c.text), c.component) << c.text;
  }
  // These calls share one list. All three texts lower to "size", so the second and third are
  // numbered.
  EXPECT_EQ(param_identifier("Size", used), "size");
  EXPECT_EQ(param_identifier("size", used), "size2");
  EXPECT_EQ(param_identifier("SIZE", used), "size3");
  // One long word reaches the length limits without touching the word limit: 40 characters for a
  // parameter, 60 for a type.
  EXPECT_EQ(param_identifier(std::string(200, 'x'), used), std::string(40, 'x'));
  EXPECT_EQ(pascal_identifier(std::string(200, 'x')), "X" + std::string(59, 'x'));
}

TEST(CodeModel, TypeNamesAndCaseNames) {
  doc::Document d("Types");
  const NodeId set = add(d, 1, NodeType::ComponentSet, "Button", 0, 0, 300, 100).id;
  // Three property names that cannot be types as they stand: one equals the component's name, one
  // is a reserved type name and one has no usable character.
  add(d, set, NodeType::Component, "Button=A, Text=B, %%=C", 0, 0, 10, 10);
  const auto model = component_params(d, *component_of(d, set));
  ASSERT_TRUE(model);
  ASSERT_EQ(model->params.size(), 3u);
  EXPECT_EQ(model->params[0].type_name, "Button2");
  EXPECT_EQ(model->params[1].type_name, "TextVariant");
  EXPECT_EQ(model->params[2].type_name, "ComponentVariant");

  // Mixes keywords, symbols, an empty text and pairs that differ only in case, so that the
  // fallbacks and the numbering meet in one list.
  const std::vector<std::string> options{"Default", "%%", "", "self", "Self", "default"};
  // "self" takes selfValue and is shown in backticks; "Self" then finds selfValue taken, becomes
  // selfValue2 and keeps its suffix. "%%" and the empty option both fall back to prop, so the
  // second is numbered.
  EXPECT_EQ(enum_case_names(options, EnumCaseStyle::Swift),
            (std::vector<std::string>{"`default`", "prop", "prop2", "`self`", "selfValue2", "defaultValue2"}));
  EXPECT_EQ(enum_case_names(options, EnumCaseStyle::Pascal),
            (std::vector<std::string>{"Default", "Value", "Component", "Self", "Self2", "Default2"}));
  // Same as the Pascal names but for the exact name Self; Self2 is no keyword and stays.
  EXPECT_EQ(leptos_variant_names(options),
            (std::vector<std::string>{"Default", "Value", "Component", "SelfValue", "Self2", "Default2"}));
  EXPECT_EQ(leptos_component_name("Self"), "SelfComponent");
  ComponentCodeModel props_model{.set = std::nullopt, .name = "Card", .params = {}, .component = 0};
  CodeParam p{.name = "Props", .param = "props", .type_name = "Props", .kind = CodeParamKind::Variant,
              .options = {}, .default_value = {}};
  // Without the extra suffix the enum would be called CardProps, the name of the struct that
  // Leptos generates for Card.
  EXPECT_EQ(leptos_enum_name(props_model, p), "CardPropsVariant");
}

TEST(CodeModel, ValuesAsLiterals) {
  SetFixture f;
  const auto model = component_params(f.d, f.small);
  ASSERT_TRUE(model);
  // The indexes follow the order checked in the first test: Size, State, Default, Icon, content. A
  // change to the fixture's props can shift them.
  const CodeParam& size = model->params[0];
  const CodeParam& text = model->params[2];
  const CodeParam& icon = model->params[3];
  const CodeParam& slot = model->params[4];
  // Built by hand, as the fixture has no boolean prop.
  CodeParam boolean{.name = "On", .param = "on", .type_name = "", .kind = CodeParamKind::Boolean, .options = {},
                    .default_value = {}};
  using L = CodeLanguage;
  struct Case {
    const CodeParam* param;
    base::json::Value value;
    L language;
    std::string_view want;
  };
  const std::string large_id = std::to_string(f.large);
  // Several rows give a value of the wrong kind or an id that leads to no component, and expect a
  // fallback instead of a failure. "Huge" is not an option: React keeps the string, while Leptos
  // takes the first case.
  const Case cases[] = {
      {&boolean, base::json::Value(true), L::Swiftui, "true"},
      {&boolean, base::json::Value("true"), L::React, "false"},
      {&text, base::json::Value("a\"b\\c\n$x ${x} \\(x) {x}\x01"), L::React, R"("a\"b\\c\n$x ${x} \\(x) {x}\u0001")"},
      {&text, base::json::Value("a\"b\\c\n$x ${x} \\(x) {x}\x01"), L::Leptos, R"("a\"b\\c\n$x ${x} \\(x) {x}\u{1}")"},
      {&text, base::json::Value("a\"b\\c\n$x ${x} \\(x) {x}\x01"), L::Swiftui, R"("a\"b\\c\n$x ${x} \\(x) {x}")"},
      {&text, base::json::Value("a\"b\\c\n$x ${x} \\(x) {x}\x01"), L::Compose, R"("a\"b\\c\n\$x \${x} \\(x) {x}")"},
      {&text, base::json::Value("e\u0301"), L::Leptos, R"("e\u{301}")"},
      {&text, base::json::Value(3), L::React, R"("")"},
      {&icon, base::json::Value(static_cast<std::uint64_t>(f.large)), L::React, "<Button />"},
      {&icon, base::json::Value("1:9999"), L::Leptos, "|| ()"},
      {&icon, base::json::Value(static_cast<std::uint64_t>(f.large)), L::Leptos, "|| view! { <Button /> }"},
      {&icon, base::json::Value(static_cast<std::uint64_t>(f.large)), L::Swiftui, "AnyView(Button())"},
      {&icon, base::json::Value(static_cast<std::uint64_t>(1)), L::Swiftui, "AnyView(EmptyView())"},
      {&icon, base::json::Value(static_cast<std::uint64_t>(f.large)), L::Compose, "{ Button() }"},
      {&icon, base::json::Value(), L::Compose, "{}"},
      {&slot, base::json::Value(true), L::Compose, "null"},
      {&size, base::json::Value("Large"), L::React, R"("Large")"},
      {&size, base::json::Value("Huge"), L::React, R"("Huge")"},
      {&size, base::json::Value("Huge"), L::Leptos, "ButtonSize::Small"},
      {&size, base::json::Value("Large"), L::Swiftui, ".large"},
      {&size, base::json::Value("Large"), L::Compose, "ButtonSize.Large"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(code_value(f.d, *model, *c.param, c.value, c.language), c.want)
        << c.param->name << " " << json(c.value) << " " << code_language_key(c.language);
}

// Follows one slot through an instance: the value changes only when the instance's frame is marked
// as overridden.
TEST(CodeModel, SlotValuesFollowReplacedContent) {
  doc::Document d("Slots");
  doc::Node& main = add(d, 1, NodeType::Component, "Card", 0, 0, 100, 100);
  main.as<doc::NodeKind::Component>()->props["Body"] = doc::SlotProp{};
  const NodeId main_id = main.id;
  doc::Node& main_frame = add(d, main_id, NodeType::Frame, "Body", 0, 0, 100, 100);
  // Ties the frame in the main component to the "Body" prop, which makes it the place of that
  // slot.
  main_frame.rare_mut().prop_refs["slot"] = "Body";
  const NodeId main_frame_id = main_frame.id;
  doc::Node& inst = add(d, 1, NodeType::Instance, "Card", 200, 0, 100, 100);
  inst.as<doc::NodeKind::Instance>()->component = main_id;
  const NodeId inst_id = inst.id;
  doc::Node& frame = add(d, inst_id, NodeType::Frame, "Body", 0, 0, 100, 100);
  // Links the instance's frame to the main one, where the slot reference is set; the frame itself
  // carries none.
  frame.cold_mut().source = main_frame_id;
  const NodeId frame_id = frame.id;
  const auto model = component_params(d, main_id);
  ASSERT_TRUE(model);
  // Having the frame is not enough: without the "slot" override the content still counts as the
  // component's own.
  EXPECT_EQ(json(instance_values(d, inst_id, *model)->at(0).second), "false");
  d.get_node_mut(frame_id)->rare_mut().overrides.insert("slot");
  EXPECT_EQ(json(instance_values(d, inst_id, *model)->at(0).second), "true");
}

}  // namespace
}  // namespace sketvane::engine
