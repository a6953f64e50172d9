/*
 * Checks the finished code as text, either whole or by a telling prefix or fragment, so a change
 * in spacing, order or escaping shows up as a failure. Documents are built in memory with the
 * support helpers; a shared Button fixture serves the tests of definitions, usages and the choice
 * between them. Definitions are tested from a component model, usages from an instance whose
 * values are set step by step, and component_code and generate_code from a layer id. Where the
 * languages differ, the same document goes through several writers to set their forms side by
 * side.
 */
#include <gtest/gtest.h>

#include <string>

#include <fmt/format.h>

#include "engine/codegen/codegen.hpp"
#include "engine/codegen/codegen_test_support.hpp"

namespace sketvane::engine {
namespace {

using codegen_testing::add;
using doc::NodeType;

// The root is 16, so 24 gives 1.5, -4 gives -0.25 and 0.5 gives 0.03125, which is written as 0.03.
// The rows left unchanged have a letter, underscore or hyphen touching the length, or a number
// that does not parse: 1.2.3 has two points, 1-2 an inner minus and -px no digit. The é rows show
// that neighbours are read as whole characters: é blocks the change on either side, while a
// no-break space does not.
TEST(CodeOptions, PixelLengthsThatStandAloneBecomeRem) {
  const char* const rows[][2] = {
      {"width: 24px;", "width: 1.5rem;"},
      {"margin: -4px 0.5px;", "margin: -0.25rem 0.03rem;"},
      // The first "px" is followed by a digit; the second length's number
      // starts its segment, and nothing before that is looked at.
      {"1px2px", "1px0.13rem"},
      {"1px 2px", "0.06rem 0.13rem"},
      {"5.px .5px", "0.31rem 0.03rem"},
      {"layer-2px", "layer-2px"},
      {"a_2px _3px", "a_2px _3px"},
      {"2px-x 2px_ 2pxa", "2px-x 2px_ 2pxa"},
      {"1.2.3px 1-2px -px px", "1.2.3px 1-2px -px px"},
      {"\u00e92px \u00e9 2px", "\u00e92px \u00e9 0.13rem"},
      {"2px\u00e9 2px\u00a0", "2px\u00e9 0.13rem\u00a0"},
      {"no lengths px here", "no lengths px here"},
      {"", ""},
  };
  // The input is printed on failure, as it alone tells which row broke.
  for (const auto& [in, want] : rows) EXPECT_EQ(code_options(in, 16), want) << in;
  // 8 / 1000 is 0.008, which rounds up to 0.01.
  EXPECT_EQ(code_options("gap: 8px;", 1000), "gap: 0.01rem;");
}

TEST(GenerateCode, CssIsTheLayerAloneUnderItsName) {
  doc::Document d("Css");
  // The name holds the comment's closing mark twice, once in the middle and once at the end, with
  // a line break that has to survive.
  doc::Node& f = add(d, 1, NodeType::Frame, "a*/b\n*/", 0, 0, 10, 20);
  const NodeId id = f.id;
  add(d, id, NodeType::Rectangle, "Child", 0, 0, 5, 5);
  // The child rectangle must leave no trace, since the CSS describes the one layer.
  EXPECT_EQ(generate_code(d, id, CodeLanguage::Css), "/* a* /b\n* / */\nwidth: 10px;\nheight: 20px;\n");
  EXPECT_EQ(generate_code(d, 999, CodeLanguage::Css), "");
  // The rem option reaches the four languages that take it, and only them.
  EXPECT_EQ(generate_code(d, id, CodeLanguage::Css, 8), "/* a* /b\n* / */\nwidth: 1.25rem;\nheight: 2.5rem;\n");
  // An empty root means the option is off, so both overloads must agree.
  EXPECT_EQ(generate_code(d, id, CodeLanguage::Css, std::nullopt), generate_code(d, id, CodeLanguage::Css));
  // Looks for "px;" rather than a full text: one declaration left in pixels is enough to fail.
  for (const CodeLanguage language : {CodeLanguage::Html, CodeLanguage::React, CodeLanguage::Leptos})
    EXPECT_EQ(generate_code(d, id, language, 10).find("px;"), std::string::npos) << code_language_key(language);
  // A root of 10 must change nothing here, as these two languages do not take the option.
  for (const CodeLanguage language : {CodeLanguage::Swiftui, CodeLanguage::Compose})
    EXPECT_EQ(generate_code(d, id, language, 10), generate_code(d, id, language)) << code_language_key(language);
  // An id without a layer gives empty code rather than an empty component.
  EXPECT_EQ(generate_code(d, 999, CodeLanguage::React), "");
  EXPECT_TRUE(generate_code(d, id, CodeLanguage::Html).starts_with("<div class=\"a-b\">\n"));
  EXPECT_NE(generate_code(d, id, CodeLanguage::Html).find("\n<style>\n.a-b {\n"), std::string::npos);
}

// A Button with a Boolean, a text and a variant property (Size, options
// Small and Large, the default variant Large) and an Icon default.
struct ButtonFixture {
  doc::Document d{"Button"};
  NodeId icon = 0;
  NodeId set = 0;
  NodeId large = 0;
  // The icon is added first because its id becomes the default of the Icon property.
  ButtonFixture() {
    icon = add(d, 1, NodeType::Component, "Icon", 0, 300, 10, 10).id;
    set = add(d, 1, NodeType::ComponentSet, "Button", 0, 0, 300, 100).id;
    // The variant values are spelled in the layer's name, and the properties below are set on this
    // variant, not on the set.
    large = add(d, set, NodeType::Component, "Size=Large", 0, 0, 50, 20).id;
    add(d, set, NodeType::Component, "Size=Small", 100, 0, 50, 20);
    // Taken after the last layer is added, so no insertion happens while the pointer is held. The
    // property Missing names a layer that does not exist, to show how each language writes a swap
    // without a target.
    auto* props = &codegen_testing::node(d, large).as<doc::NodeKind::Component>()->props;
    (*props)["Disabled"] = doc::BooleanProp{.default_value = false};
    (*props)["Label"] = doc::TextProp{.default_value = "Click \"me\""};
    (*props)["Icon"] = doc::InstanceSwapProp{.default_value = icon};
    (*props)["Missing"] = doc::InstanceSwapProp{.default_value = 4242};
  }
  // Asks for a variant's id, yet the model is named Button after the set and has the variant
  // property size among its parameters. The result is built anew on each call.
  ComponentCodeModel model() const { return *component_params(d, large); }
};

// The variant comes first and the other props follow by name, not in the order the fixture inserts
// them. The quotes in the Label default are escaped, and the swap without a target defaults to
// null.
TEST(ComponentCode, ReactDefinitionTypesAndDefaultsItsProps) {
  const ButtonFixture f;
  const std::string code = codegen_react(f.d, f.model());
  EXPECT_TRUE(code.starts_with("import \"./button.css\";\n\nexport interface ButtonProps {\n"
                               "  size?: \"Large\" | \"Small\";\n  disabled?: boolean;\n  icon?: React.ReactNode;\n"
                               "  label?: string;\n  missing?: React.ReactNode;\n}\n\nexport function Button({\n"
                               "  size = \"Large\",\n  disabled = false,\n  icon = <Icon />,\n"
                               "  label = \"Click \\\"me\\\"\",\n  missing = null,\n}: ButtonProps) {\n  return (\n"
                               "    <div className=\"button\" data-size={size}></div>\n  );\n}\n\n/* button.css */\n"))
      << code;
  // The other variant differs in its left edge only.
  EXPECT_TRUE(code.ends_with(".button[data-size=\"Small\"] {\n  left: 100px;\n}\n") ||
              code.find("[data-size=\"Small\"]") == std::string::npos)
      << code;

  // A component without properties gets no props interface and an empty parameter list.
  doc::Document plain("Plain");
  const NodeId c = add(plain, 1, NodeType::Component, "Plain", 0, 0, 4, 4).id;
  EXPECT_TRUE(codegen_react(plain, *component_params(plain, c))
                  .starts_with("import \"./plain.css\";\n\nexport function Plain() {\n  return (\n"));
}

// The variant prop can be plain optional because the enum derives Default and marks Large. The
// swap without a target falls back to a view function that returns nothing.
TEST(ComponentCode, LeptosDefinitionDeclaresEnumsAndProps) {
  const ButtonFixture f;
  const std::string code = codegen_leptos(f.d, f.model());
  EXPECT_TRUE(code.starts_with("use leptos::prelude::*;\n\n#[derive(Clone, Copy, Debug, Default, PartialEq, Eq)]\n"
                               "pub enum ButtonSize {\n    #[default]\n    Large,\n    Small,\n}\n"))
      << code;
  EXPECT_NE(code.find("#[component]\npub fn Button(\n    #[prop(optional)] size: ButtonSize,\n"
                      "    #[prop(default = false)] disabled: bool,\n"
                      "    #[prop(into, default = (|| view! { <Icon /> }).into())] icon: ViewFn,\n"
                      "    #[prop(into, default = \"Click \\\"me\\\"\".to_string())] label: String,\n"
                      "    #[prop(into, default = (|| ()).into())] missing: ViewFn,\n) -> impl IntoView {\n"
                      "    view! {\n        <div class=\"button\" data-size={size.as_str()}></div>\n    }\n}\n"),
            std::string::npos)
      << code;

  // Self is a reserved word in Rust, so the names derived from it must come out as SelfComponent.
  doc::Document d("Self");
  doc::Node& c = add(d, 1, NodeType::Component, "Self", 0, 0, 4, 4);
  auto* props = &c.as<doc::NodeKind::Component>()->props;
  (*props)["Mode"] = doc::VariantProp{.options = {}, .default_value = "x"};
  (*props)["Kind"] = doc::VariantProp{.options = {"A", "B"}, .default_value = "none"};
  (*props)["Content"] = doc::SlotProp{};
  (*props)["isDisabled"] = doc::BooleanProp{};
  const NodeId id = c.id;
  const std::string self = codegen_leptos(d, *component_params(d, id));
  // A variant without options still yields an enum, with no cases here and no arms in the match
  // below.
  EXPECT_NE(self.find("pub enum SelfComponentMode {\n}\n"), std::string::npos) << self;
  EXPECT_NE(self.find("        match self {\n        }\n"), std::string::npos) << self;
  // The stored default "none" is not among the options, so the first option, A, carries the
  // default mark.
  EXPECT_NE(self.find("pub enum SelfComponentKind {\n    #[default]\n    A,\n    B,\n}"), std::string::npos) << self;
  EXPECT_NE(self.find("pub fn SelfComponent(\n"), std::string::npos) << self;
  EXPECT_NE(self.find("    #[prop(optional, into)] content: Option<ViewFn>,\n"), std::string::npos) << self;
  // The property isDisabled is declared as isdisabled, and a usage has to write the same name.
  EXPECT_NE(self.find("    #[prop(default = false)] isdisabled: bool,\n"), std::string::npos) << self;
}

// Swift nests the enum as Size and writes .large, while Compose puts ButtonSize in front of the
// function and writes ButtonSize.Large.
TEST(ComponentCode, SwiftUIAndComposeDefinitions) {
  const ButtonFixture f;
  EXPECT_TRUE(component_definition(f.d, f.model(), CodeLanguage::Swiftui)
                  .starts_with("struct Button: View {\n    enum Size: String, CaseIterable {\n"
                               "        case large = \"Large\"\n        case small = \"Small\"\n    }\n"
                               "    var size: Size = .large\n    var disabled: Bool = false\n"
                               "    var icon: AnyView = AnyView(Icon())\n    var label: String = \"Click \\\"me\\\"\"\n"
                               "    var missing: AnyView = AnyView(EmptyView())\n\n    var body: some View {\n"));
  EXPECT_TRUE(component_definition(f.d, f.model(), CodeLanguage::Compose)
                  .starts_with("enum class ButtonSize { Large, Small }\n\n@Composable\nfun Button(\n"
                               "    size: ButtonSize = ButtonSize.Large,\n    disabled: Boolean = false,\n"
                               "    icon: @Composable () -> Unit = { Icon() },\n"));

  doc::Document d("Slots");
  doc::Node& c = add(d, 1, NodeType::Component, "Panel", 0, 0, 4, 4);
  // Body would collide with the body property that a SwiftUI View must have, which is why the
  // parameter is expected as bodyValue.
  c.as<doc::NodeKind::Component>()->props["Body"] = doc::SlotProp{};
  const auto model = component_params(d, c.id);
  EXPECT_NE(component_definition(d, *model, CodeLanguage::Swiftui).find("    var bodyValue: AnyView? = nil\n\n"),
            std::string::npos)
      << component_definition(d, *model, CodeLanguage::Swiftui);
  EXPECT_NE(component_definition(d, *model, CodeLanguage::Compose).find("(@Composable () -> Unit)? = null,\n"),
            std::string::npos);
  // Without parameters the Swift struct goes straight to body with no empty line, and the Kotlin
  // parentheses stay empty.
  doc::Document none("None");
  const NodeId bare = add(none, 1, NodeType::Component, "Bare", 0, 0, 4, 4).id;
  const auto bare_model = component_params(none, bare);
  EXPECT_TRUE(component_definition(none, *bare_model, CodeLanguage::Swiftui)
                  .starts_with("struct Bare: View {\n    var body: some View {\n"));
  EXPECT_TRUE(component_definition(none, *bare_model, CodeLanguage::Compose).starts_with("@Composable\nfun Bare() {\n"));
}

TEST(ComponentUsage, OnlyChangedValuesArePassed) {
  ButtonFixture f;
  doc::Node& inst = add(f.d, 1, NodeType::Instance, "Button", 0, 200, 50, 20);
  // The instance points at the default variant and has no values of its own yet, so the first
  // usages carry no arguments.
  inst.as<doc::NodeKind::Instance>()->component = f.large;
  const NodeId id = inst.id;
  // One level of depth is two spaces in React and four in Compose.
  EXPECT_EQ(component_usage(f.d, id, CodeLanguage::React, 1), "  <Button />\n");
  EXPECT_EQ(component_usage(f.d, id, CodeLanguage::Swiftui, 0), "Button()\n");
  EXPECT_EQ(component_usage(f.d, id, CodeLanguage::Compose, 1), "    Button()\n");
  // The reference stays in use for the rest of the steps on this instance, so each assignment
  // changes what the next usage shows.
  auto& props = codegen_testing::node(f.d, id).as<doc::NodeKind::Instance>()->props;
  props["Label"] = base::json::Value("Hi");
  props["Disabled"] = base::json::Value(true);
  // The default named by a number and the value by a text: one layer.
  props["Icon"] = base::json::Value(fmt::format("0:{}", f.icon));
  // Icon is set but not written, because its text form names the same layer as the default.
  EXPECT_EQ(component_usage(f.d, id, CodeLanguage::React, 0), "<Button disabled={true} label=\"Hi\" />\n");
  EXPECT_EQ(component_usage(f.d, id, CodeLanguage::Leptos, 0), "<Button disabled={true} label=\"Hi\" />\n");
  // A line break moves the React label from a quoted attribute into braces with an escaped string
  // literal.
  props["Label"] = base::json::Value("a\nb");
  props["Disabled"] = base::json::Value("true");
  // A text "true" is no JSON true: it differs from the default and is false.
  EXPECT_EQ(component_usage(f.d, id, CodeLanguage::React, 0), "<Button disabled={false} label={\"a\\nb\"} />\n");
  EXPECT_EQ(component_usage(f.d, id, CodeLanguage::Compose, 0), "Button(disabled = false, label = \"a\\nb\")\n");
  // The id of a component rather than an instance gives no usage at all.
  EXPECT_EQ(component_usage(f.d, f.large, CodeLanguage::React, 0), std::nullopt);

  doc::Document d("Self");
  doc::Node& c = add(d, 1, NodeType::Component, "Self", 0, 0, 4, 4);
  c.as<doc::NodeKind::Component>()->props["isDisabled"] = doc::BooleanProp{};
  const NodeId self = c.id;
  doc::Node& si = add(d, 1, NodeType::Instance, "Self", 0, 10, 4, 4);
  si.as<doc::NodeKind::Instance>()->component = self;
  si.as<doc::NodeKind::Instance>()->props["isDisabled"] = base::json::Value(true);
  EXPECT_EQ(component_usage(d, si.id, CodeLanguage::Leptos, 0), "<SelfComponent isdisabled={true} />\n");
  // Called alone, usage_prop turns isDisabled into is_disabled, whereas the whole usage above
  // writes isdisabled, the name the Leptos definition declares.
  EXPECT_EQ(usage_prop(UsageProp{.value = "true", .name = "isDisabled", .plain = false}, true), " is_disabled={true}");
}

TEST(ComponentUsage, VariantSelectorsAndDataAttributes) {
  // Only the property name and the parameter are filled in, which is enough for the attribute and
  // the selector.
  CodeParam size;
  size.name = "Size";
  size.param = "size";
  EXPECT_EQ(variant_data_attribute(size, CodeLanguage::React), " data-size={size}");
  EXPECT_EQ(variant_data_attribute(size, CodeLanguage::Leptos), " data-size={size.as_str()}");
  EXPECT_EQ(variant_selector(parse_variant_values("Size=Large"), size), "[data-size=\"Large\"]");
  // The quote and the backslash in the value are gone from the selector, so La"r\ge matches the
  // same attribute value as Large.
  EXPECT_EQ(variant_selector(parse_variant_values("Size=La\"r\\ge"), size), "[data-size=\"Large\"]");
  // A variant that gives no value for Size has no selector, which differs from an empty one.
  EXPECT_EQ(variant_selector(parse_variant_values("State=On"), size), std::nullopt);
  // Built directly instead of parsed, so the line break reaches the selector. The space after \a
  // ends the escape; without it the b would count as a further hex digit.
  VariantValues line_break{{"Size", "a\nb"}};
  EXPECT_EQ(variant_selector(line_break, size), "[data-size=\"a\\a b\"]");
}

// Each instance of a Box component fills the slot of the one around it, 40
// deep: one depth is carried through the markup, usage and slot writers,
// so the uses stop 12 levels below the outermost start instead of being
// written all the way down.
TEST(ComponentUsage, NestedSlotContentsEndAtTheCut) {
  doc::Document d("Nest");
  doc::Node& c = add(d, 1, NodeType::Component, "Box", 0, 0, 100, 100);
  c.as<doc::NodeKind::Component>()->props["Inner"] = doc::SlotProp{};
  const NodeId box = c.id;
  doc::Node& slot = add(d, box, NodeType::Frame, "Inner", 0, 0, 90, 90);
  // Binds the frame to the slot property, which makes it the place that an instance's own content
  // fills.
  slot.rare_mut().prop_refs["slot"] = "Inner";
  const NodeId slot_id = slot.id;
  NodeId parent = 1;
  NodeId outer = 0;
  for (int level = 0; level < 40; ++level) {
    doc::Node& inst = add(d, parent, NodeType::Instance, "Box", 0, 0, 100, 100);
    inst.as<doc::NodeKind::Instance>()->component = box;
    const NodeId inst_id = inst.id;
    // Keeps the first instance, the one that holds all the others and from which the usage is
    // written.
    if (!outer) outer = inst_id;
    // Stands for the slot frame inside the instance: source ties it to the component's frame, and
    // the "slot" override marks its content as the instance's own. The next instance goes into
    // this copy, which makes the chain.
    doc::Node& copy = add(d, inst_id, NodeType::Frame, "Inner", 0, 0, 90, 90);
    copy.cold_mut().source = slot_id;
    copy.rare_mut().overrides.insert("slot");
    parent = copy.id;
  }
  for (const CodeLanguage language :
       {CodeLanguage::React, CodeLanguage::Leptos, CodeLanguage::Swiftui, CodeLanguage::Compose}) {
    const std::string code = component_usage(d, outer, language, 0).value_or("");
    std::size_t uses = 0;
    for (std::size_t at = code.find("Box"); at != std::string::npos; at = code.find("Box", at + 1)) ++uses;
    // Bounds instead of an exact count let the languages differ in how many levels one nesting
    // takes up. At least 3 shows that nesting is written at all, and at most 12 that it stops far
    // short of 40.
    EXPECT_GE(uses, 3u) << code_language_key(language) << ":\n" << code;
    EXPECT_LE(uses, 12u) << code_language_key(language) << ":\n" << code;
  }
}

TEST(ComponentCode, WhatALayerIsWrittenAs) {
  ButtonFixture f;
  doc::Node& inst = add(f.d, 1, NodeType::Instance, "Button", 0, 200, 50, 20);
  inst.as<doc::NodeKind::Instance>()->component = f.large;
  const NodeId id = inst.id;
  // The instance's usage comes first, then an empty line and the definition.
  EXPECT_TRUE(component_code(f.d, id, CodeLanguage::Swiftui).starts_with("Button()\n\nstruct Button: View {\n"));
  // The set itself gives the definition alone, with no usage in front.
  EXPECT_TRUE(component_code(f.d, f.set, CodeLanguage::Compose).starts_with("enum class ButtonSize"));
  // A plain frame is wrapped as a component in React, under a name made from the layer's, but is
  // written as a bare view in SwiftUI.
  const NodeId frame = add(f.d, 1, NodeType::Frame, "Hero Card", 0, 400, 10, 10).id;
  EXPECT_TRUE(component_code(f.d, frame, CodeLanguage::React).find("export function HeroCard() {\n") !=
              std::string::npos);
  EXPECT_TRUE(component_code(f.d, frame, CodeLanguage::Swiftui).starts_with("ZStack(alignment: .topLeading) {\n"));
  // The link is stored on the set, while the code is requested for an instance of one of its
  // variants, so the lookup has to lead from the instance to the set.
  codegen_testing::node(f.d, f.set).rare_mut().code_links = {
      doc::CodeLink{.language = "compose", .import_path = "ui", .name = "Btn", .template_text = "Btn()"}};
  // The snippet replaces both usage and definition, with the import path as a line of its own
  // above the template.
  EXPECT_EQ(component_code(f.d, id, CodeLanguage::Compose), "import ui\n\nBtn()\n");
  EXPECT_EQ(generate_code(f.d, id, CodeLanguage::Compose), "import ui\n\nBtn()\n");
  // The link names compose only, so React still gets generated code.
  EXPECT_TRUE(component_code(f.d, id, CodeLanguage::React).starts_with("<Button />\n\nimport"));
}

}  // namespace
}  // namespace sketvane::engine
