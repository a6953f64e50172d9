/*
 * Checks the path of a code link from template text to finished snippet: parsing into segments,
 * validating a link, storing it on its owner, and filling the template with property values.
 * Parsing and filling are compared as exact text, so spacing, braces and the final line break all
 * count. Most tests share a small document with a Tag component, an instance of it and an Icon
 * that is connected for React, and those that need other layers add them to their own copy. The
 * error messages are matched word for word too, so rewording one in the code means changing it
 * here.
 */
#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "base/overloaded.hpp"
#include "doc/tree/document_json.hpp"
#include "engine/codegen/codegen.hpp"
#include "engine/codegen/codegen_test_support.hpp"

namespace sketvane::engine {
namespace {

using codegen_testing::add;
using doc::NodeType;

// Segments as "L(text)", "P(name|raw)" and "C(name|true|false)".
std::string segments_text(const std::vector<TemplateSegment>& segments) {
  // Flattening the segments into one string lets a row show the kind, the order and the exact
  // split of the pieces, and a mismatch prints readably.
  std::string out;
  for (const TemplateSegment& s : segments)
    out += std::visit(base::Overloaded{
                          [](const TemplateLiteral& l) { return "L(" + l.text + ")"; },
                          [](const TemplatePlaceholder& p) { return "P(" + p.name + "|" + p.raw + ")"; },
                          [](const TemplateChoice& c) { return "C(" + c.name + "|" + c.when_true + "|" + c.when_false + ")"; },
                      },
                      s);
  return out;
}

TEST(CodeConnect, TemplatesParseLeavingWhatIsNoPlaceholderAsWritten) {
  // Several rows pin down how stray braces split. In "{}" the empty name is refused, so "{"
  // becomes a literal of its own and the scan goes on with "}", which makes a second literal;
  // neighbouring literals are not merged.
  const char* const rows[][2] = {
      {"<Button size={size}>{label}</Button>", "L(<Button size=)P(size|size)L(>)P(label|label)L(</Button>)"},
      {"{}", "L({)L(})"},
      {"{ 1+1 }", "L({)L( 1+1 })"},
      {"{ label }", "P(label| label )"},
      {"{a {b}}", "L({)L(a )P(b|b)L(})"},
      {"x { y", "L(x )L({)L( y)"},
      {"{Show icon/left}", "P(Show icon/left|Show icon/left)"},
      {"{size ? a}", "L({)L(size ? a})"},
      {"{ on ? \"a b\" : \"\" }", "C(on|a b|)"},
      {"{on?\"x\":\"y\"}", "C(on|x|y)"},
  };
  for (const auto& [text, expected] : rows) {
    // None of these rows may give an error, not even the one with an unclosed brace: braces that
    // are no placeholder are plain text.
    const auto parsed = parse_code_template(text);
    ASSERT_TRUE(parsed) << text << ": " << parsed.error();
    EXPECT_EQ(segments_text(*parsed), expected) << text;
  }
  // Each text has a quote after the '?', which is what commits the parser to a choice. They then
  // fail in turn on the first text, the second text, the missing colon, the trailing x and the '!'
  // in the name.
  for (const char* bad : {"{size ? a : \"b\"}", "{size ? \"a\" : b}", "{size ? \"a\" \"b\"}", "{size ? \"a\" : \"b\" x}",
                          "{size! ? \"a\" : \"b\"}"}) {
    const auto parsed = parse_code_template(bad);
    ASSERT_FALSE(parsed) << bad;
  }
  // The message repeats the name the user wrote, here size, inside the form that is expected, and
  // it is the same wherever the choice stands in the template.
  EXPECT_EQ(parse_code_template("<X {size ? a : \"b\"} />").error(), "write {size ? \"a\" : \"b\"}");
}

TEST(CodeConnect, PlaceholderNames) {
  EXPECT_TRUE(is_placeholder_name("a"));
  // Letters outside ASCII are fine in a property name, unlike in the code name of a link.
  EXPECT_TRUE(is_placeholder_name("Größe 2/x-y.z_w"));
  EXPECT_TRUE(is_placeholder_name(std::string(100, 'a')));
  // One character over the limit of 100; the line above sits exactly on it.
  EXPECT_FALSE(is_placeholder_name(std::string(101, 'a')));
  EXPECT_FALSE(is_placeholder_name(""));
  EXPECT_FALSE(is_placeholder_name("a+b"));
  // A space is allowed but a tab is not, so white space in general does not pass.
  EXPECT_FALSE(is_placeholder_name("a\tb"));
}

// A component Tag with a Boolean, a text, an instance-swap and a slot
// property; an Icon component connected for React; an instance of Tag.
struct LinkFixture {
  doc::Document d{"Links"};
  NodeId icon = 0;
  NodeId tag = 0;
  NodeId instance = 0;
  LinkFixture() {
    // Created first because Tag's swap property below needs this id as its default value.
    icon = add(d, 1, NodeType::Component, "Icon", 0, 100, 10, 10).id;
    // Written straight into the record, without set_code_link, so the fixture does not depend on
    // the function that a later test checks. The link is for React alone, which lets tests see a
    // swap both with and without a connected name.
    codegen_testing::node(d, icon).rare_mut().code_links = {
        doc::CodeLink{.language = "react", .import_path = "", .name = "Icon", .template_text = "<Icon />"}};
    doc::Node& t = add(d, 1, NodeType::Component, "Tag", 0, 0, 40, 16);
    // Four kinds of property, to cover the ways a value is written: a boolean, a quoted string, a
    // component and a slot, which the default templates leave out.
    auto* props = &t.as<doc::NodeKind::Component>()->props;
    (*props)["Disabled"] = doc::BooleanProp{.default_value = false};
    (*props)["Label"] = doc::TextProp{.default_value = "Hi"};
    (*props)["Lead"] = doc::InstanceSwapProp{.default_value = icon};
    (*props)["Body"] = doc::SlotProp{};
    tag = t.id;
    doc::Node& i = add(d, 1, NodeType::Instance, "Tag", 0, 40, 40, 16);
    i.as<doc::NodeKind::Instance>()->component = tag;
    instance = i.id;
  }
  // Dereferenced without a test, which holds because `tag` is a component made by the constructor.
  ComponentCodeModel model() const { return *component_params(d, tag); }
  // The template filled in the language with Disabled given the value.
  std::string fill(std::string_view templ, CodeLanguage language, base::json::Value disabled,
                   base::json::Value label = base::json::Value("Hi")) const {
    const ComponentCodeModel m = model();
    // Starting from the defaults gives one value for each parameter in the model's order, the
    // pairing by position that fill_code_template expects; the loop then replaces values and
    // leaves the order alone.
    PropertyValues values = default_property_values(m.params);
    for (auto& [name, value] : values) {
      if (name == "Disabled") value = disabled;
      if (name == "Label") value = label;
    }
    const doc::CodeLink link{.language = std::string(code_language_key(language)), .import_path = "", .name = "Tag",
                             .template_text = std::string(templ)};
    // The prefix is empty, so the result is the filled text itself, with the line break that
    // reindent_lines puts at the end.
    return fill_code_template(d, m, values, link, language, "");
  }
};

TEST(CodeConnect, ChoicesFollowTheTruthOfTheValue) {
  const LinkFixture f;
  using base::json::Value;
  // Includes values whose truth is a matter of definition: an empty array, a negative fraction and
  // a word without special meaning all count as true.
  const Value truthy[] = {Value(true), Value(1), Value("TRUE"), Value("yes"), Value::f64_or_null(-0.5), Value(base::json::Array{}),
                          Value("x")};
  // Mixed case is deliberate in "No", "NONE" and "False", as the comparison ignores case. Null,
  // zero and the empty string are false as well.
  const Value falsy[] = {Value(false), Value(0), Value(), Value(""), Value("No"), Value("NONE"), Value("off"),
                         Value("0"), Value("False")};
  // The brackets make an empty result visible: a true value gives "[ x]" and a false one "[]". The
  // space inside the quoted text has to survive.
  for (const Value& v : truthy) EXPECT_EQ(f.fill("[{Disabled ? \" x\" : \"\"}]", CodeLanguage::React, v), "[ x]\n");
  for (const Value& v : falsy) EXPECT_EQ(f.fill("[{Disabled ? \" x\" : \"\"}]", CodeLanguage::React, v), "[]\n");
}

TEST(CodeConnect, PlaceholdersAreFilledWithLiteralsOfTheLanguage) {
  const LinkFixture f;
  using base::json::Value;
  struct Row {
    std::string_view templ;
    CodeLanguage language;
    Value label;
    std::string_view expected;
  };
  // Rows one and two show when braces stay: after '=' a plain string loses them, one with escapes
  // keeps them. In Compose the dollar sign is escaped, as Kotlin would start a string template
  // with it. Lead uses Icon's connected name in React but not in SwiftUI, where Icon has no link.
  // Unknown names come back as typed, and "\r\n" turns into "\n".
  const Row rows[] = {
      {"<T label={Label} />", CodeLanguage::React, Value("a \"b\""), "<T label={\"a \\\"b\\\"\"} />\n"},
      {"<T label={label} />", CodeLanguage::React, Value("plain"), "<T label=\"plain\" />\n"},
      {"<T>{Label}</T>", CodeLanguage::React, Value("x"), "<T>{\"x\"}</T>\n"},
      {"<T dis={Disabled} />", CodeLanguage::React, Value("x"), "<T dis={true} />\n"},
      {"T(label: {Label})", CodeLanguage::Swiftui, Value("$x \\ y"), "T(label: \"$x \\\\ y\")\n"},
      {"T(label = {Label})", CodeLanguage::Compose, Value("$x"), "T(label = \"\\$x\")\n"},
      {"<T label={Label} />", CodeLanguage::Leptos, Value("a\nb"), "<T label={\"a\\nb\"} />\n"},
      {"<T lead={Lead} />", CodeLanguage::React, Value(""), "<T lead={<Icon />} />\n"},
      {"T({Lead})", CodeLanguage::Swiftui, Value(""), "T(AnyView(Icon()))\n"},
      {"<T size={size} />\r\n\r\n  x", CodeLanguage::React, Value(""), "<T size={size} />\n\n  x\n"},
      {"{nope ? \"a\" : \"b\"}{nope}", CodeLanguage::React, Value(""), "{nope ? \"a\" : \"b\"}{nope}\n"},
  };
  // Disabled is true in each row, so only the row that uses it shows `{true}`; the label varies
  // from row to row.
  for (const Row& r : rows) EXPECT_EQ(f.fill(r.templ, r.language, Value(true), r.label), r.expected) << r.templ;
  // A template that does not parse, or of more than 16,000 bytes, is
  // written as it stands.
  EXPECT_EQ(f.fill("<T {Label ? a : \"b\"} />", CodeLanguage::React, Value(true)), "<T {Label ? a : \"b\"} />\n");
  // Seven bytes of placeholder and 16000 of filler make 16007, just over the limit, so {Label}
  // must come out unfilled.
  const std::string long_template = "{Label}" + std::string(16000, 'x');
  EXPECT_EQ(f.fill(long_template, CodeLanguage::React, Value(true)), long_template + "\n");
  // The empty line gets no prefix, and the break at the end does not start another line.
  EXPECT_EQ(reindent_lines("a\n\nb\n", "  "), "  a\n\n  b\n");
  EXPECT_EQ(reindent_lines("", "  "), "");
}

TEST(CodeConnect, OwnersLinksAndTheirOrder) {
  LinkFixture f;
  // A set with one variant and an instance of that variant, so that the owner can be looked up
  // from all three levels.
  const NodeId set = add(f.d, 1, NodeType::ComponentSet, "Set", 200, 0, 100, 100).id;
  const NodeId variant = add(f.d, set, NodeType::Component, "Size=S", 210, 10, 10, 10).id;
  doc::Node& vi = add(f.d, 1, NodeType::Instance, "S", 0, 300, 10, 10);
  vi.as<doc::NodeKind::Instance>()->component = variant;
  const NodeId variant_instance = vi.id;
  doc::Node& lost = add(f.d, 1, NodeType::Instance, "Lost", 0, 400, 10, 10);
  // An id that no layer in this document has, which stands for an instance whose component is
  // gone.
  lost.as<doc::NodeKind::Instance>()->component = 9999;
  const NodeId frame = add(f.d, 1, NodeType::Frame, "F", 0, 500, 10, 10).id;
  // All three lead to the set, not to the variant, so the links of a set are shared by its
  // variants and their instances.
  for (const NodeId id : {set, variant, variant_instance}) EXPECT_EQ(code_connect_owner(f.d, id), set) << id;
  EXPECT_EQ(code_connect_owner(f.d, f.instance), f.tag);
  EXPECT_EQ(code_connect_owner(f.d, lost.id), std::nullopt);
  // A frame is neither a component nor an instance of one, so nothing can be connected to it.
  EXPECT_EQ(code_connect_owner(f.d, frame), std::nullopt);

  const auto link = [](std::string language, std::string name) {
    return doc::CodeLink{.language = std::move(language), .import_path = "", .name = std::move(name), .template_text = "x"};
  };
  ASSERT_TRUE(set_code_link(f.d, set, link("react", "A")));
  ASSERT_TRUE(set_code_link(f.d, set, link("swiftui", "B")));
  // The second react link must replace A instead of joining the list, which is why four calls
  // leave three links.
  ASSERT_TRUE(set_code_link(f.d, set, link("react", "C")));
  ASSERT_TRUE(set_code_link(f.d, set, link("compose", "D")));
  const auto& links = f.d.node(set)->rare().code_links;
  ASSERT_EQ(links.size(), 3u);
  // C sits where A was: replacing keeps the position, and compose is appended last.
  EXPECT_EQ(links[0].name, "C");
  EXPECT_EQ(links[1].name, "B");
  EXPECT_EQ(links[2].name, "D");
  // Asked through an instance of the variant, so this also covers the way from the instance up to
  // the set.
  EXPECT_EQ(code_link_for(f.d, variant_instance, CodeLanguage::Swiftui)->name, "B");
  EXPECT_EQ(code_link_for(f.d, variant_instance, CodeLanguage::Leptos), std::nullopt);
  // No layer 777 exists, so the document's own error for a missing layer has to come through
  // unchanged.
  EXPECT_EQ(set_code_link(f.d, 777, link("react", "A")).error().to_string(), doc::CommandError::no_such_node(777).to_string());
}

// A record read as it stands (a file's tree is mended before anyone sees
// it, a fuzzer's need not be) whose own id is not its key: the owner is
// the key the component was found under, and no writer follows the stale
// id to nothing.
TEST(CodeConnect, ARecordWhoseIdIsNotItsKeyIsOwnedByItsKey) {
  // The record stands under key 1 but says its id is 3, and there is no layer 3. Code that trusted
  // the record's id would look up nothing.
  auto read = doc::deserialize_document(
      R"({"name":"D","pages":[1],"next_id":9,"styles":[],"variables":{"collections":[],"variables":[]},"current_page":1,"nodes":{"1":{"id":3,"name":"C","type":"component","description":"","children":[],"width":8.0,"height":8.0,)"
      R"("code_links":[{"language":"react","name":"Card","template":"<Card />"}]}}})");
  ASSERT_TRUE(read.has_value()) << read.error().message;
  EXPECT_EQ(code_connect_owner(*read, 1), NodeId{1});
  const auto link = code_link_for(*read, 1, CodeLanguage::React);
  ASSERT_TRUE(link.has_value());
  EXPECT_EQ(link->name, "Card");
  // Runs each generator over the same record, as any of them could follow the stale id; a result
  // that is not empty shows that the layer was found.
  for (const auto language : {CodeLanguage::Css, CodeLanguage::Html, CodeLanguage::React, CodeLanguage::Leptos,
                              CodeLanguage::Swiftui, CodeLanguage::Compose})
    EXPECT_FALSE(generate_code(*read, 1, language).empty());
}

TEST(CodeConnect, LinksAreValidatedRuleByRule) {
  const LinkFixture f;
  const ComponentCodeModel m = f.model();
  const std::string name_error = "name: the code component's name (letters, digits, _ $ and ., up to 100)";
  const std::string template_error = "template: the snippet, up to 4000 characters";
  struct Row {
    // `language` is passed to the check as an argument, while the link's own language text stays
    // empty below: validation goes by the argument.
    CodeLanguage language;
    std::string name;
    std::string import_path;
    std::string templ;
    std::string expected;  // the error, or the unknown names joined by ","
  };
  // Each row breaks at most one rule, so the expected message points to that rule alone. Limits
  // are tried on both sides: 100 and 101 characters for a name, 300 and 301 for an import path,
  // and 4001 for a template that is too long.
  const Row rows[] = {
      {CodeLanguage::React, "_x", "", "<X />", ""},
      {CodeLanguage::React, "$x", "", "<X />", ""},
      {CodeLanguage::React, "Button.Primary", "", "<X />", ""},
      {CodeLanguage::React, std::string(100, 'a'), "", "<X />", ""},
      {CodeLanguage::React, std::string(101, 'a'), "", "<X />", name_error},
      {CodeLanguage::React, "1x", "", "<X />", name_error},
      {CodeLanguage::React, "x-y", "", "<X />", name_error},
      {CodeLanguage::React, "Bütton", "", "<X />", name_error},
      {CodeLanguage::React, "X", std::string(300, 'a'), "<X />", ""},
      {CodeLanguage::React, "X", std::string(301, 'a'), "<X />",
       "importPath: a module path without quotes, up to 300 characters"},
      {CodeLanguage::React, "X", "a\"b", "<X />", "importPath: a module path without quotes, up to 300 characters"},
      {CodeLanguage::Leptos, "X", "a::b", "<X />", ""},
      {CodeLanguage::Leptos, "X", "a:b", "<X />", ""},
      {CodeLanguage::Leptos, "X", "a.b", "<X />",
       "importPath: a Rust module path (letters, digits, _ and ::), up to 300 characters"},
      {CodeLanguage::Swiftui, "X", "a.b", "X()", ""},
      {CodeLanguage::Compose, "X", "a/b", "X()",
       "importPath: a module or package name (letters, digits, _ and .), up to 300 characters"},
      {CodeLanguage::React, "X", "", " \n ", template_error},
      {CodeLanguage::React, "X", "", std::string(4001, 'x'), template_error},
      {CodeLanguage::React, "X", "", "a\x01", template_error},
      {CodeLanguage::React, "X", "", "a\tb\r\nc", ""},
      {CodeLanguage::React, "X", "", "<X {size ? \"a\" : b} />", "template: write {size ? \"a\" : \"b\"}"},
      {CodeLanguage::React, "X", "", "<X a={size} b={size} c={label} d={Label} e={on ? \"x\" : \"\"} />", "size,on"},
  };
  for (const Row& r : rows) {
    const auto result = validate_code_link(
        m, doc::CodeLink{.language = "", .import_path = r.import_path, .name = r.name, .template_text = r.templ},
        r.language);
    // One string holds either outcome, the error or the unknown names. In the last row `label` and
    // `Label` are both known, by parameter and by property name, and `size` is listed once though
    // used twice, which gives "size,on".
    std::string got;
    if (result) {
      for (const std::string& u : *result) got += (got.empty() ? "" : ",") + u;
    } else {
      got = result.error();
    }
    EXPECT_EQ(got, r.expected) << r.name << " / " << r.import_path << " / " << r.templ;
  }
}

TEST(CodeConnect, ImportLinesDefaultTemplatesAndSnippets) {
  const LinkFixture f;
  const doc::CodeLink tabs{.language = "react", .import_path = "ui/tabs", .name = "Tabs.Panel", .template_text = "x"};
  // Tabs alone is imported, since Panel is a member of it.
  EXPECT_EQ(code_import_line(tabs, CodeLanguage::React), "import { Tabs } from \"ui/tabs\";");
  doc::CodeLink rust = tabs;
  rust.import_path = "ui";
  EXPECT_EQ(code_import_line(rust, CodeLanguage::Leptos), "use ui::Tabs;");
  // The import names just the module, so the component's name does not appear in the line.
  EXPECT_EQ(code_import_line(rust, CodeLanguage::Compose), "import ui");
  rust.import_path = "";
  // Without a path there is no line at all, which is how a snippet comes to have no import.
  EXPECT_EQ(code_import_line(rust, CodeLanguage::React), "");

  const ComponentCodeModel m = f.model();
  // Body is missing from all three templates because it is a slot.
  EXPECT_EQ(default_code_template(m.params, CodeLanguage::React, "Tag"),
            "<Tag disabled={disabled} label={label} lead={lead} />");
  EXPECT_EQ(default_code_template(m.params, CodeLanguage::Swiftui, "Tag"),
            "Tag(disabled: {disabled}, label: {label}, lead: {lead})");
  EXPECT_EQ(default_code_template(m.params, CodeLanguage::Compose, "Tag"),
            "Tag(disabled = {disabled}, label = {label}, lead = {lead})");
  // With no parameters the call keeps its parentheses and has no separators inside.
  EXPECT_EQ(default_code_template({}, CodeLanguage::Compose, "Tag"), "Tag()");
  const std::vector<std::string> ps{"label", "isDisabled"};
  // The attribute name changes to snake case while the placeholder keeps isDisabled, the spelling
  // that can be looked up when the template is filled.
  EXPECT_EQ("<Button" + leptos_default_props(ps) + " />", "<Button label={label} is_disabled={isDisabled} />");

  // The snippet of a component is filled with its defaults, an instance's
  // with its values; the import comes first with a blank line.
  doc::CodeLink link{.language = "react", .import_path = "@ui/tag", .name = "Tag",
                     .template_text = default_code_template(m.params, CodeLanguage::React, "Tag")};
  // The three values come from the defaults: false is no string and keeps its braces, "Hi" loses
  // them after '=', and the swap is written by Icon's React link.
  EXPECT_EQ(code_connect_snippet(f.d, f.tag, CodeLanguage::React, link),
            "import { Tag } from \"@ui/tag\";\n\n<Tag disabled={false} label=\"Hi\" lead={<Icon />} />\n");
  // A copy, because the fixture is const here and the instance needs a value of its own.
  doc::Document d = f.d;
  d.get_node_mut(f.instance)->as<doc::NodeKind::Instance>()->props["Label"] = base::json::Value("Yo");
  link.import_path = "";
  // Only Label is overridden on the instance; the other two properties still show the component's
  // defaults. With the import path cleared, the snippet starts with the tag itself.
  EXPECT_EQ(code_connect_snippet(d, f.instance, CodeLanguage::React, link),
            "<Tag disabled={false} label=\"Yo\" lead={<Icon />} />\n");
  // Layer 1 is the page that the fixture's layers were added to; it leads to no component, so
  // there is no snippet.
  EXPECT_EQ(code_connect_snippet(d, 1, CodeLanguage::React, link), std::nullopt);
}

}  // namespace
}  // namespace sketvane::engine
