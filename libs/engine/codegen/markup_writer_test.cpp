/*
 * Builds small documents in memory, runs the markup writer or its text helpers over them and
 * compares the resulting strings, so indentation, line ends and declaration order are part of what
 * is checked. Most tests go through run(), which starts a new writer for each call, and then read
 * the writer's markup, css, element records or used class names. Component tests also pass a model
 * whose parameters are matched to layers by property name. Near the end, the text helpers are
 * called directly and html_code() is checked as one joined string.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/codegen/codegen.hpp"
#include "engine/codegen/codegen_test_support.hpp"

namespace sketvane::engine {
namespace {

using codegen_testing::add;
using codegen_testing::node;
using doc::NodeType;

// Writes the layer at depth 0 and returns the whole writer, so a test can read the stylesheet and
// the records as well as the markup. The returned writer still holds the addresses of the document
// and the model, so both have to outlive it. Without a model there are no properties to bind.
MarkupWriter run(const doc::Document& d, NodeId root, CodeLanguage language, const ComponentCodeModel* model = nullptr) {
  MarkupWriter w;
  w.context = MarkupContext{.document = &d, .root = root, .model = model, .base_depth = 0};
  w.language = language;
  write_element(w, root, nullptr, 0, "");
  return w;
}

// The name is the property name that a layer's prop_refs hold, such as "Show icon"; the id is the
// identifier written into code, such as showIcon. The type name, the options and the default stay
// empty because these tests print no declarations.
CodeParam param(std::string name, std::string id, CodeParamKind kind) {
  return CodeParam{.name = std::move(name), .param = std::move(id), .type_name = "", .kind = kind, .options = {},
                   .default_value = {}};
}

TEST(MarkupWriter, EmptyFrameIsOneLine) {
  doc::Document d("M");
  const NodeId f = add(d, 1, NodeType::Frame, "x", 0, 0, 10, 10).id;
  // With an invisible child as its sole content, the frame has to count as empty: the closing tag
  // stays on the same line and no rule is written for the child.
  add(d, f, NodeType::Rectangle, "hidden", 0, 0, 1, 1).visible = false;
  const MarkupWriter w = run(d, f, CodeLanguage::Html);
  EXPECT_EQ(w.markup, "<div class=\"x\"></div>\n");
  EXPECT_EQ(w.css, ".x {\n  position: relative;\n  width: 10px;\n  height: 10px;\n}\n");
}

TEST(MarkupWriter, TextContentPerLanguage) {
  struct Case {
    std::string_view text;
    CodeLanguage language;
    std::string_view want;
  };
  // A line break becomes each language's own break element. Leptos puts every line in a string
  // literal, so its ampersand stays as it is, and an empty text still gives an empty literal. In
  // React a bare brace would open an expression, so each brace is written as a string inside one.
  // In the Html control case the carriage return stays and the characters after it vanish, while
  // Leptos keeps the control character as an escape.
  const Case cases[] = {
      {"A & B\nC", CodeLanguage::Html, "<p class=\"t\">A &amp; B<br>C</p>\n"},
      {"A & B\nC", CodeLanguage::React, "<p className=\"t\">A &amp; B<br />C</p>\n"},
      {"A & B\nC", CodeLanguage::Leptos, "<p class=\"t\">\"A & B\"<br/>\"C\"</p>\n"},
      {"{x}", CodeLanguage::React, "<p className=\"t\">{\"{\"}x{\"}\"}</p>\n"},
      {"", CodeLanguage::Leptos, "<p class=\"t\">\"\"</p>\n"},
      {"<script>\r\x01\xef\xbf\xbe", CodeLanguage::Html, "<p class=\"t\">&lt;script&gt;\r</p>\n"},
      {"q\"\\\t\r\x01", CodeLanguage::Leptos, "<p class=\"t\">\"q\\\"\\\\\\t\\r\\u{1}\"</p>\n"},
  };
  for (const Case& c : cases) {
    doc::Document d("M");
    doc::Node& t = add(d, 1, NodeType::Text, "T", 0, 0, 10, 10);
    t.as<doc::NodeKind::Text>()->characters = c.text;
    // All cases share this one expectation, so the text and the language key are printed to tell
    // which case failed.
    EXPECT_EQ(run(d, t.id, c.language).markup, c.want) << c.text << " " << code_language_key(c.language);
  }
}

TEST(MarkupWriter, RootTextIsRelativeFirst) {
  doc::Document d("M");
  doc::Node& t = add(d, 1, NodeType::Text, "Label", 0, 0, 10, 10);
  t.child_layout = doc::ChildLayout{.sizing_h = doc::Sizing::Hug, .sizing_v = doc::Sizing::Hug};
  const MarkupWriter w = run(d, t.id, CodeLanguage::Html);
  // The opening ".label {" is 8 characters, which puts the first line break at index 8. Searching
  // from 10 finds the end of the second line, so the comparison covers the selector and the first
  // declaration.
  EXPECT_EQ(w.css.substr(0, w.css.find('\n', 10)), ".label {\n  position: relative;");
  // Hugging sizes are left to the content.
  EXPECT_EQ(w.css.find("width"), std::string::npos);
}

// The two children named Row check that equal names stay apart: the second class becomes row-2,
// and the paths differ in the number after the '#'. Paths use layer names, not class names.
TEST(MarkupWriter, ChildrenPathsClassesAndPositions) {
  doc::Document d("M");
  doc::Node& f = add(d, 1, NodeType::Frame, "Card", 0, 0, 100, 100);
  f.layout = codegen_testing::auto_layout(doc::LayoutMode::Vertical, 0, 0);
  const NodeId root = f.id;
  doc::Node& a = add(d, root, NodeType::Frame, "Row", 0, 0, 10, 10);
  // Fill on both axes gives one flex declaration for the direction of the stack and one align-self
  // for the direction across it. The parent is vertical, so height is the flex axis here.
  a.child_layout = doc::ChildLayout{.sizing_h = doc::Sizing::Fill, .sizing_v = doc::Sizing::Fill};
  add(d, a.id, NodeType::Rectangle, "Dot", 2, 3, 1, 1);
  doc::Node& b = add(d, root, NodeType::Rectangle, "Row", 0, 0, 10, 10);
  b.child_layout = doc::ChildLayout{.absolute = true};
  // A matrix with a and d at -1 is a half turn. Only e is moved from its default, which gives
  // left: 5px and top: 0px.
  b.transform.a = -1;
  b.transform.d = -1;
  b.transform.e = 5;
  const MarkupWriter w = run(d, root, CodeLanguage::Html);
  EXPECT_EQ(w.markup,
            "<div class=\"card\">\n"
            "    <div class=\"row\">\n"
            "        <div class=\"dot\"></div>\n"
            "    </div>\n"
            "    <div class=\"row-2\"></div>\n"
            "</div>\n");
  // The records run parent first, in document order: Card, Row, Dot, then the second Row. This one
  // is an ASSERT because the lines below index into the list.
  ASSERT_EQ(w.element_records.size(), 4u);
  EXPECT_EQ(w.element_records[1].path, "/Row#0");
  EXPECT_EQ(w.element_records[2].path, "/Row#0/Dot#0");
  EXPECT_EQ(w.element_records[3].path, "/Row#1");
  // Row's parent lays it out, yet it needs position: relative, because Dot inside it is placed
  // absolutely and would otherwise measure left and top from an element further out.
  EXPECT_EQ(w.element_records[1].css,
            "flex: 1 1 0;\nalign-self: stretch;\nwidth: 10px;\nheight: 10px;\nposition: relative;\n");
  EXPECT_EQ(w.element_records[2].css, "position: absolute;\nleft: 2px;\ntop: 3px;\nwidth: 1px;\nheight: 1px;\n");
  EXPECT_EQ(w.element_records[3].css,
            "position: absolute;\nleft: 5px;\ntop: 0px;\ntransform: rotate(-180deg);\ntransform-origin: 0 0;\n"
            "width: 10px;\nheight: 10px;\ntransform: rotate(-180deg);\ntransform-origin: top left;\n");
}

TEST(MarkupWriter, PropertiesDriveLayersInComponentLanguages) {
  doc::Document d("M");
  doc::Node& f = add(d, 1, NodeType::Frame, "Card", 0, 0, 100, 100);
  f.layout = codegen_testing::auto_layout(doc::LayoutMode::Horizontal, 0, 0);
  const NodeId root = f.id;
  doc::Node& icon = add(d, root, NodeType::Rectangle, "Icon", 0, 0, 10, 10);
  // Hidden in the document but bound to a property, so the component languages have to write it
  // behind a condition. The layer named Hidden below has no binding and has to stay out.
  icon.visible = false;
  icon.rare_mut().prop_refs["visible"] = "Show icon";
  doc::Node& label = add(d, root, NodeType::Text, "Label", 0, 0, 10, 10);
  label.rare_mut().prop_refs["characters"] = "Label";
  doc::Node& swap = add(d, root, NodeType::Instance, "Badge", 0, 0, 10, 10);
  swap.rare_mut().prop_refs["mainComponent"] = "Badge";
  doc::Node& slot = add(d, root, NodeType::Frame, "Body", 0, 0, 10, 10);
  slot.rare_mut().prop_refs["slot"] = "Content";
  add(d, root, NodeType::Rectangle, "Hidden", 0, 0, 1, 1).visible = false;
  ComponentCodeModel model;
  model.name = "Card";
  model.params = {param("Show icon", "showIcon", CodeParamKind::Boolean), param("Label", "label", CodeParamKind::Text),
                  param("Badge", "badge", CodeParamKind::InstanceSwap),
                  param("Content", "content", CodeParamKind::Slot)};
  // The slot frame has no children here, so the parameter stands alone inside its element with no
  // fallback.
  EXPECT_EQ(run(d, root, CodeLanguage::React, &model).markup,
            "<div className=\"card\">\n"
            "  {showIcon && (\n"
            "    <div className=\"icon\"></div>\n"
            "  )}\n"
            "  <p className=\"label\">{label}</p>\n"
            "  {badge}\n"
            "  <div className=\"body\">{content}</div>\n"
            "</div>\n");
  // The same parameter ids come out in snake case, showIcon as show_icon, and each kind of
  // parameter is read in its own way: a condition, a clone or a call.
  EXPECT_EQ(run(d, root, CodeLanguage::Leptos, &model).markup,
            "<div class=\"card\">\n"
            "    {show_icon.then(|| view! {\n"
            "        <div class=\"icon\"></div>\n"
            "    })}\n"
            "    <p class=\"label\">{label.clone()}</p>\n"
            "    {badge.run()}\n"
            "    <div class=\"body\">{content.as_ref().map(|c| c.run())}</div>\n"
            "</div>\n");
  // Html ignores the bindings: hidden layers stay out, texts are their own.
  const std::string html = run(d, root, CodeLanguage::Html, &model).markup;
  EXPECT_EQ(html.find("icon"), std::string::npos) << html;
  EXPECT_NE(html.find("<p class=\"label\"></p>"), std::string::npos) << html;
}

TEST(MarkupWriter, SlotDefaultsAndLimits) {
  doc::Document d("M");
  const NodeId root = add(d, 1, NodeType::Frame, "Card", 0, 0, 100, 100).id;
  doc::Node& slot = add(d, root, NodeType::Frame, "Body", 0, 0, 10, 10);
  slot.rare_mut().prop_refs["slot"] = "Content";
  const NodeId slot_id = slot.id;
  add(d, slot_id, NodeType::Rectangle, "Default", 0, 0, 1, 1);
  ComponentCodeModel model;
  model.params = {param("Content", "content", CodeParamKind::Slot)};
  EXPECT_EQ(run(d, root, CodeLanguage::React, &model).markup,
            "<div className=\"card\">\n"
            "  <div className=\"body\">\n"
            "    {content ?? (\n"
            "      <>\n"
            "        <div className=\"default\"></div>\n"
            "      </>\n"
            "    )}\n"
            "  </div>\n"
            "</div>\n");
  EXPECT_EQ(run(d, root, CodeLanguage::Leptos, &model).markup,
            "<div class=\"card\">\n"
            "    <div class=\"body\">\n"
            "        {match &content { Some(c) => c.run(), None => view! {\n"
            "            <div class=\"default\"></div>\n"
            "        }.into_any() }}\n"
            "    </div>\n"
            "</div>\n");

  // 201 children write 200; 14 nested frames stop below the 13th.
  doc::Document wide("W");
  const NodeId top = add(wide, 1, NodeType::Frame, "Top", 0, 0, 1, 1).id;
  for (int i = 0; i < 201; ++i) add(wide, top, NodeType::Rectangle, "R", 0, 0, 1, 1);
  // The count is the root's own record plus 200 children. Without the limit it would be 202.
  EXPECT_EQ(run(wide, top, CodeLanguage::Html).element_records.size(), 201u);
  doc::Document deep("D");
  NodeId parent = 1;
  NodeId first = 0;
  // Sixteen levels go two past the 14 that get a record, so the test reaches the limit instead of
  // just running out of frames.
  for (int i = 0; i < 16; ++i) {
    parent = add(deep, parent, NodeType::Frame, "F", 0, 0, 1, 1).id;
    if (!first) first = parent;
  }
  EXPECT_EQ(run(deep, first, CodeLanguage::Html).element_records.size(), 14u);
}

TEST(MarkupWriter, TextFunctions) {
  // The list is shared by the class_name calls below and grows with each of them, so their order
  // matters: the second "Primary Button" gets -2 because the first took the plain name.
  std::vector<std::string> used;
  EXPECT_EQ(class_name("Primary Button", used), "primary-button");
  EXPECT_EQ(class_name("Primary Button", used), "primary-button-2");
  // A CSS class selector can't begin with a bare digit, hence the "layer-" prefix.
  EXPECT_EQ(class_name("2 Col", used), "layer-2-col");
  EXPECT_EQ(class_name("Über", used), "ber");
  // Nothing usable is left of this name, so the prefix stands alone. The empty name on the next
  // line ends up at the same text and is numbered layer--2.
  EXPECT_EQ(class_name("\xF0\x9F\x98\x80\xF0\x9F\x98\x80", used), "layer-");
  EXPECT_EQ(class_name("", used), "layer--2");
  EXPECT_EQ(class_name(std::string(50, 'a') + "!", used), std::string(40, 'a'));
  EXPECT_EQ(data_attribute_name("Size"), "data-size");
  EXPECT_EQ(data_attribute_name("2x"), "data-layer-2x");
  // The ampersand has to be replaced first. The other way round, the one in "&lt;" would be
  // escaped again and give "&amp;lt;".
  EXPECT_EQ(replace_char(replace_char("a&<b", '&', "&amp;"), '<', "&lt;"), "a&amp;&lt;b");
  EXPECT_EQ(replace_char("plain", '&', "&amp;"), "plain");
  EXPECT_EQ(snake_case_ident("showIcon"), "show_icon");
  EXPECT_EQ(snake_case_ident("URL"), "u_r_l");
  // A Rust keyword can't be a plain identifier, so it takes a trailing underscore. matchValue
  // below merely starts with one and needs none.
  EXPECT_EQ(snake_case_ident("type"), "type_");
  EXPECT_EQ(snake_case_ident("children"), "children_");
  EXPECT_EQ(snake_case_ident("matchValue"), "match_value");
}

// The writer numbers class names through an index; the plain list search
// of class_name is its reference.
TEST(MarkupWriter, IndexedClassNamesMatchTheListSearch) {
  doc::Document d("M");
  const NodeId root = add(d, 1, NodeType::Frame, "Row", 0, 0, 1, 1).id;
  // Chosen to collide. The root takes row and the first child row-2, which is just what "Row 2"
  // asks for next; the empty names and "2" meet in the same way around the layer prefix.
  const std::vector<std::string> names{"Row", "Row 2", "Row", "row-3", "Row", "", "2", "Layer 2", "", "ROW", "Row 3"};
  for (const std::string& name : names) add(d, root, NodeType::Rectangle, name, 0, 0, 1, 1);
  std::vector<std::string> want;
  // The writer names the root before its children, so the reference list has to claim the root's
  // name first.
  class_name("Row", want);
  for (const std::string& name : names) class_name(name, want);
  EXPECT_EQ(run(d, root, CodeLanguage::Html).used_class_names, want);
}

TEST(MarkupWriter, HtmlCodeHasOneStyleElement) {
  doc::Document d("M");
  d.variables.variables.push_back(codegen_testing::variable("V:w", "Size/W"));
  doc::Node& t = add(d, 1, NodeType::Text, "T", 0, 0, 10, 10);
  // A raw "<" here could close the style element early, so each one has to come out as the CSS
  // escape \3c, whose trailing space ends the escape.
  t.as<doc::NodeKind::Text>()->style.font_family = "</style><script>alert(1)</script>";
  // The bound width is written as a reference to the variable with the layer's own 10px as the
  // fallback, and the variable itself is declared once under :root.
  t.rare_mut().bound["width"] = "V:w";
  const std::string code = html_code(d, t.id);
  EXPECT_EQ(code,
            "<p class=\"t\"></p>\n\n<style>\n:root {\n  --size-w: 10px;\n}\n.t {\n  position: relative;\n"
            "  width: var(--size-w, 10px);\n  height: 10px;\n"
            "  font-family: \"\\3c /style>\\3c script>alert(1)\\3c /script>\";\n  font-size: 12px;\n"
            "  font-weight: 400;\n}\n</style>\n");
}

}  // namespace
}  // namespace sketvane::engine
