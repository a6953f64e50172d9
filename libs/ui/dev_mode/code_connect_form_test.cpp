// The code connect form: which layers get it and for which languages, the
// owner it edits, connecting, the fields, the template's notice about
// unknown placeholders, disconnecting and two languages kept apart.

#include <gtest/gtest.h>
#include <imgui.h>

#include "engine/codegen/codegen.hpp"
#include "ui/dev_mode/code_connect_form.hpp"
#include "ui/dev_mode/code_section.hpp"
#include "ui/dev_mode/dev_mode_test_support.hpp"

namespace sketvane::ui::dev_mode {
namespace {

using testing::InspectFixture;

// Builds one document with a layer of each sort the form tells apart: a plain frame, a text, a
// component with an instance, and a set combined from two components. The tests pick a layer by
// its id and a language by setting `language` before drawing.
struct CodeConnect : InspectFixture {
  // An index in the order of `kCodeLanguageTexts`: 2 is React, 5 is Compose.
  std::uint8_t language = 2;
  NodeId frame = 0, text = 0, component = 0, instance = 0, set = 0, variant = 0;
  void SetUp() override {
    InspectFixture::SetUp();
    frame = make("frame", 0, 0, 100, 100, "Plain");
    text = exec_id("node.create", R"({"type":"text","text":"Hi","x":0,"y":200})");
    component = exec_id("component.create", "{\"ids\":[" + std::to_string(make("frame", 300, 0, 80, 40, "Button")) + "]}");
    instance = exec_id("instance.create", "{\"component\":" + std::to_string(component) + ",\"x\":600}");
    const NodeId a = exec_id("component.create", "{\"ids\":[" + std::to_string(make("frame", 0, 400, 40, 40, "A")) + "]}");
    const NodeId b = exec_id("component.create", "{\"ids\":[" + std::to_string(make("frame", 100, 400, 40, 40, "B")) + "]}");
    set = exec_id("component.combineVariants", "{\"ids\":[" + std::to_string(a) + "," + std::to_string(b) + "]}");
    // Combining keeps the components' own ids, so `a` now names a variant inside the set.
    variant = a;
  }
  void show_form(NodeId id) {
    show([this, id] {
      // Rows reserve their own heights, so the vertical spacing is set to zero around the form.
      ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {8.0f, 0.0f});
      code_connect_form(*app, document(), id, language);
      ImGui::PopStyleVar();
    });
  }
  std::string link_name(NodeId id, engine::CodeLanguage lang) {
    // Goes through the same lookup as the form, so an instance's id may be passed as well as its
    // component's.
    const auto link = engine::code_link_for(document(), id, lang);
    return link ? link->name : "(none)";
  }
};

// The heading and the header's button have the same label, so the checks tell them apart by role.
// CSS and HTML get the heading without the button.
TEST_F(CodeConnect, WhoGetsTheFormAndWhichAction) {
  struct Case {
    const char* what;
    NodeId* id;
    std::uint8_t language;
    bool form;
    // No value means that the button must be absent, whereas a missing hint is simply not checked.
    std::optional<std::string_view> action;
    std::optional<std::string_view> hint;
  };
  const std::string_view connect_hint =
      "Link this component to its code component: instances then show your real snippet with their values.";
  const std::string_view choose_hint = "Choose React, Leptos, SwiftUI or Compose above to connect this component to its code.";
  const Case cases[] = {
      {"a plain frame", &frame, 2, false, std::nullopt, std::nullopt},
      {"a text layer", &text, 2, false, std::nullopt, std::nullopt},
      {"a component in React", &component, 2, true, "Connect to code", connect_hint},
      {"a component in Compose", &component, 5, true, "Connect to code", connect_hint},
      {"a component in CSS", &component, 0, true, std::nullopt, choose_hint},
      {"a component in HTML", &component, 1, true, std::nullopt, choose_hint},
  };
  for (const Case& c : cases) {
    // Has to be set before the form is drawn, since `show_form` reads the member while drawing.
    language = c.language;
    show_form(*c.id);
    const std::vector<A11yNode> all = nodes();
    EXPECT_EQ(find(all, A11yRole::Heading, "Connect to code") != nullptr, c.form) << c.what;
    EXPECT_EQ(find(all, A11yRole::Button, "Connect to code") != nullptr, c.action.has_value()) << c.what;
    // Without an owner the form returns before its first widget, so the frame must publish no
    // node.
    if (!c.form) { EXPECT_TRUE(all.empty()) << c.what << ": not even the separator"; }
    if (c.hint) { EXPECT_TRUE(find(all, A11yRole::Status, *c.hint)) << c.what; }
  }
}

// The selected layer and the owner in the command differ for an instance and a variant; for a set
// they are the same.
TEST_F(CodeConnect, AnInstanceEditsItsMainComponentAndAVariantItsSet) {
  const std::pair<NodeId*, NodeId*> cases[] = {{&instance, &component}, {&variant, &set}, {&set, &set}};
  for (const auto& [selected, owner] : cases) {
    show_form(*selected);
    ASSERT_TRUE(click("Connect to code", 1)) << "the header's action, after its title";
    ASSERT_FALSE(sent().empty());
    EXPECT_EQ(sent().front(), (std::pair<std::string, std::string>{
                                  "codeConnect.set", "{\"id\":" + std::to_string(*owner) + ",\"language\":\"react\"}"}));
    // The last two cases share the set. A link left over from one would give the next a disconnect
    // action in place of the one it clicks.
    exec("codeConnect.remove", "{\"id\":" + std::to_string(*owner) + "}");
  }
}

// Follows one link through its life: made from the header, edited twice, then removed. Each step
// starts from the state the one before it left.
TEST_F(CodeConnect, ConnectEditTheFieldsAndDisconnect) {
  show_form(component);
  ASSERT_TRUE(click("Connect to code", 1)) << "the header's action, after its title";
  // The form looked up the link before the click's command ran, so only a second drawing shows the
  // connected state.
  show_form(component);
  std::vector<A11yNode> all = nodes();
  // Points into `all`, so it must not be used once `all` is filled again further down.
  const A11yNode* status = find(all, A11yRole::Status, "Connected");
  ASSERT_TRUE(status);
  // Connecting sends no name, yet the link has one. It is read back here instead of being spelled
  // out, and the later description is built from it.
  const std::string generated = link_name(component, engine::CodeLanguage::React);
  EXPECT_EQ(status->description, "Connected to code: " + generated) << "no import path: the name alone";

  type_into("Import path", "@/ui/button");
  // `importPath` is added to the arguments last but is logged between `id` and `language`: the
  // expected text has its keys in sorted order.
  EXPECT_EQ(sent().back(), (std::pair<std::string, std::string>{
                               "codeConnect.set", "{\"id\":" + std::to_string(component) +
                                                      ",\"importPath\":\"@/ui/button\",\"language\":\"react\"}"}));
  show_form(component);
  all = nodes();
  EXPECT_EQ(find(all, A11yRole::Status, "Connected")->description,
            "Connected to code: " + generated + " from @/ui/button");
  EXPECT_EQ(notice(), "") << "no unknown placeholders";

  // A template naming something that is not a property: kept, and said so.
  type_in_area("<Button size={size}>{label}</Button>", "<Button tone={tone} />");
  // The area was found by the example template that the form passes to `text_area`, since the link
  // had no template of its own to show.
  const auto log = sent();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back().first, "codeConnect.set");
  // Looks for the template alone, so the check does not depend on the other arguments or their
  // order.
  EXPECT_NE(log.back().second.find("\"template\":\"<Button tone={tone} />\""), std::string::npos) << log.back().second;
  // The component has no property called tone, so the command reports the name as unknown and the
  // form turns it into a notice.
  EXPECT_EQ(notice(), "Not properties, kept as written: tone");
  // The unknown placeholder doesn't stop the change: the link holds the template exactly as typed.
  EXPECT_EQ(engine::code_link_for(document(), component, engine::CodeLanguage::React)->template_text,
            "<Button tone={tone} />");

  show_form(component);
  ASSERT_TRUE(click("Disconnect from code"));
  EXPECT_EQ(sent().front(), (std::pair<std::string, std::string>{
                                "codeConnect.remove", "{\"id\":" + std::to_string(component) + ",\"language\":\"react\"}"}));
  // Asks the document and not the form, which shows that the command took effect and was not
  // merely sent.
  EXPECT_EQ(link_name(component, engine::CodeLanguage::React), "(none)");
}

// One component holds a React and a Compose link at once. Renaming through the form in Compose
// must leave the React name alone, both in the document and in the form.
TEST_F(CodeConnect, LinksOfTwoLanguagesStayApart) {
  exec("codeConnect.set", "{\"id\":" + std::to_string(component) + R"(,"language":"react","name":"WebButton"})");
  exec("codeConnect.set", "{\"id\":" + std::to_string(component) + R"(,"language":"compose","name":"AppButton"})");
  language = 5;
  show_form(component);
  type_into("Component name", "MobileButton");
  EXPECT_EQ(link_name(component, engine::CodeLanguage::Compose), "MobileButton");
  EXPECT_EQ(link_name(component, engine::CodeLanguage::React), "WebButton");
  language = 2;
  show_form(component);
  // The status row fills its label and description but no value, so the name is read from the
  // description below.
  EXPECT_EQ(value_of(A11yRole::Status, "Connected"), std::nullopt);
  const std::vector<A11yNode> all = nodes();
  EXPECT_EQ(find(all, A11yRole::Status, "Connected")->description, "Connected to code: WebButton");
}

}  // namespace
}  // namespace sketvane::ui::dev_mode

namespace sketvane::ui::dev_mode {
namespace {

// While a template is typed the Code section previews every unfinished
// state of it: an open brace, a quote, a placeholder cut short.
TEST_F(CodeConnect, EveryUnfinishedTemplatePreviews) {
  // The link has to exist: `inspect_code_text` uses a held template only when there is a link, and
  // would otherwise return generated code.
  exec("codeConnect.set", "{\"id\":" + std::to_string(component) + R"(,"language":"react","name":"Button"})");
  const std::string typed = "<Button tone={tone ? \"a\" : \"b\"} label={label} />";
  // Both ends are included, so the 48 characters give 49 templates, from the empty one to the
  // whole. At 14 the text ends in the open brace of `tone={`, at 22 in the opening quote before a.
  for (std::size_t n = 0; n <= typed.size(); ++n) {
    // Stands in for typing: the text is put where the form's text area holds it, without any
    // command, so the document keeps its old template.
    kit->memory().store<std::string>(code_connect_template_id(component, "react"), typed.substr(0, n));
    std::string code;
    show([&] { code = inspect_code_text(*app, component, 2); });
    // What counts is that each call returns; the previews themselves are not compared with
    // anything.
    SUCCEED() << code;
  }
}

}  // namespace
}  // namespace sketvane::ui::dev_mode
