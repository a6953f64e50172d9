/*
 * Builds small documents in memory, runs the SwiftUI and Compose layer writers over them and
 * checks the text that comes back. Two helpers start both writers at the same layer, so one
 * document serves for both outputs. Some tests compare the whole output, which also pins
 * indentation, modifier order and line ends; others search for a fragment where only one detail
 * matters. The last test calls the colour, radius and fill helpers directly, without a writer in
 * between.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/codegen/codegen.hpp"
#include "engine/codegen/codegen_test_support.hpp"

namespace sketvane::engine {
namespace {

using codegen_testing::add;
using codegen_testing::solid;
using doc::NodeType;

// The layer is both the context's root and the first layer written, at depth 0, so its text starts
// unindented and it carries no offset of its own. The writer appends to `out`, which therefore has
// to start empty. A null `model` means that no layer property is bound to a component parameter.
std::string swift(const doc::Document& d, NodeId root, const ComponentCodeModel* model = nullptr) {
  std::string out;
  swiftui_layer(MarkupContext{.document = &d, .root = root, .model = model, .base_depth = 0}, root, 0, out);
  return out;
}

std::string kotlin(const doc::Document& d, NodeId root, const ComponentCodeModel* model = nullptr) {
  std::string out;
  compose_layer(MarkupContext{.document = &d, .root = root, .model = model, .base_depth = 0}, root, 0, out);
  return out;
}

// The frame of the writers' documented example.
NodeId example(doc::Document& d) {
  // The id is copied out before the text is added, so nothing below depends on `f` still being a
  // valid reference once the document has grown.
  doc::Node& f = add(d, 1, NodeType::Frame, "Card", 0, 0, 200, 100);
  // The 8 comes back as the stack's spacing and the 16 as the padding on all four sides.
  f.layout = codegen_testing::auto_layout(doc::LayoutMode::Vertical, 8, 16);
  f.fills = {solid(1, 1, 1)};
  f.cold_mut().corners.radii = {12, 12, 12, 12};
  const NodeId id = f.id;
  doc::Node& t = add(d, id, NodeType::Text, "Hi", 0, 0, 20, 20);
  auto* text = t.as<doc::NodeKind::Text>();
  text->characters = "Hi";
  text->style.font_family = "Inter";
  text->style.font_size = 16;
  // The weight is read from the style name here, since no `wght` variation is set: "Bold" gives
  // .bold in SwiftUI and W700 in Compose.
  text->style.font_style = "Bold";
  t.fills = {solid(0, 0, 0)};
  return id;
}

TEST(SwiftuiCompose, DocumentedExamples) {
  doc::Document d("E");
  const NodeId id = example(d);
  // SwiftUI modifiers wrap what stands before them, so their order is part of the result: padding
  // inside the frame keeps the card at 200 by 100, and a background after the frame fills all of
  // it before the clip rounds the corners.
  EXPECT_EQ(swift(d, id),
            "VStack(alignment: .leading, spacing: 8) {\n"
            "    Text(\"Hi\")\n"
            "        .font(.custom(\"Inter\", size: 16).weight(.bold))\n"
            "        .foregroundColor(Color(red: 0, green: 0, blue: 0, opacity: 1))\n"
            "}\n"
            "    .padding(EdgeInsets(top: 16, leading: 16, bottom: 16, trailing: 16))\n"
            "    .frame(width: 200, height: 100, alignment: .topLeading)\n"
            "    .background(Color(red: 1, green: 1, blue: 1, opacity: 1))\n"
            "    .clipShape(RoundedRectangle(cornerRadius: 12))\n");
  // Compose applies modifiers from the outside in, hence the reverse order: size first, then the
  // background over the full size, then the padding that only moves the content.
  EXPECT_EQ(kotlin(d, id),
            "Column(\n"
            "    modifier = Modifier.size(200.dp, 100.dp).background(Color(0xFFFFFFFF), RoundedCornerShape(12.dp))"
            ".padding(start = 16.dp, top = 16.dp, end = 16.dp, bottom = 16.dp),\n"
            "    verticalArrangement = Arrangement.spacedBy(8.dp),\n"
            ") {\n"
            "    Text(\n"
            "        text = \"Hi\",\n"
            "        fontSize = 16.sp,\n"
            "        fontWeight = FontWeight.W700,\n"
            "        color = Color(0xFF000000),\n"
            "    )\n"
            "}\n");
}

// A frame without auto layout becomes a ZStack or Box that places its children by offset. SwiftUI
// puts the offset last on the child itself, while Compose wraps each child in a Box that carries
// it.
TEST(SwiftuiCompose, BoxChildrenOffsetsStrokesAndShapes) {
  doc::Document d("B");
  const NodeId root = add(d, 1, NodeType::Frame, "Board", 0, 0, 100, 100).id;
  doc::Node& r = add(d, root, NodeType::Rectangle, "R", 5, 6, 10, 10);
  // Unequal corners are written as one radius, the largest of the four, so 0, 8, 0, 4 gives 8 in
  // both outputs.
  r.cold_mut().corners.radii = {0, 8, 0, 4};
  // Compose colours hold eight bits per channel: an opacity of 0.5 is 127.5 of 255 and rounds up
  // to 0x80.
  r.fills = {solid(0, 0, 0, 1, 0.5f)};
  r.strokes = {solid(0, 0, 0, 1, 0.5f)};
  r.stroke.mut().weight = 2;
  r.opacity = 0.5f;
  doc::Node& e = add(d, root, NodeType::Ellipse, "E", 1, 2, 4, 4);
  doc::Gradient g;
  // A gradient left at its defaults still has to produce a fill; both writers fall back to one
  // solid colour, here opaque black.
  e.fills = {doc::Paint{.kind = g}};
  doc::DropShadow s;
  // The written shadow radius is half of this one, 3 for 6. Only the radius is set, so the 0.25
  // opacity and the y offset of 4 in the SwiftUI text come from the defaults of the effect.
  s.radius = 6;
  e.cold_mut().effects = {doc::Effect{s}};
  // A star has no matching shape in either output and becomes an image named after the layer. The
  // name tests escaping: both writers escape the line break, but only Kotlin escapes the dollar
  // sign, which would start a string template there.
  add(d, root, NodeType::Star, "$tar\nnext", 0, 0, 3, 3);
  EXPECT_EQ(swift(d, root),
            "ZStack(alignment: .topLeading) {\n"
            "    RoundedRectangle(cornerRadius: 8)\n"
            "        .fill(Color(red: 0, green: 0, blue: 0, opacity: 0.5))\n"
            "        .frame(width: 10, height: 10)\n"
            "        .overlay(RoundedRectangle(cornerRadius: 8).stroke(Color(red: 0, green: 0, blue: 0, opacity: "
            "0.25), lineWidth: 2))\n"
            "        .opacity(0.5)\n"
            "        .offset(x: 5, y: 6)\n"
            "    Ellipse()\n"
            "        .fill(Color(red: 0, green: 0, blue: 0, opacity: 1))\n"
            "        .frame(width: 4, height: 4)\n"
            "        .shadow(color: Color(red: 0, green: 0, blue: 0, opacity: 0.25), radius: 3, x: 0, y: 4)\n"
            "        .offset(x: 1, y: 2)\n"
            "    // Star: export as an image asset\n"
            "    Image(\"$tar\\nnext\")\n"
            "        .resizable()\n"
            "        .frame(width: 3, height: 3)\n"
            "        .offset(x: 0, y: 0)\n"
            "}\n"
            "    .frame(width: 100, height: 100, alignment: .topLeading)\n");
  EXPECT_EQ(kotlin(d, root),
            "Box(modifier = Modifier.size(100.dp, 100.dp)) {\n"
            "    Box(modifier = Modifier.offset(5.dp, 6.dp)) {\n"
            "        Box(modifier = Modifier.size(10.dp, 10.dp).background(Color(0x80000000), "
            "RoundedCornerShape(8.dp)).border(2.dp, Color(0x40000000), RoundedCornerShape(8.dp)).alpha(0.5f))\n"
            "    }\n"
            "    Box(modifier = Modifier.offset(1.dp, 2.dp)) {\n"
            "        Box(modifier = Modifier.size(4.dp, 4.dp).shadow(3.dp, CircleShape).background(Color(0xFF000000), "
            "CircleShape))\n"
            "    }\n"
            "    Box(modifier = Modifier.offset(0.dp, 0.dp)) {\n"
            "        // Star: export as an image asset\n"
            "        Image(painter = painterResource(R.drawable.asset), contentDescription = \"\\$tar\\nnext\", "
            "modifier = Modifier.size(3.dp, 3.dp))\n"
            "    }\n"
            "}\n");
}

TEST(SwiftuiCompose, Weights) {
  struct Case {
    double wght;
    std::string_view swift;
    std::string_view compose;
  };
  // The two columns round differently. SwiftUI takes the nearest hundred with midpoints going
  // down, so 150 stays .thin and 151 becomes .ultraLight. Compose drops to the hundred below, so
  // 851 is W800 and 999 is W900. Values outside 100 to 900 are held at the ends, as 1500 and 0.4
  // show.
  const Case cases[] = {{1500, ".black", "W900"},  {0.4, ".thin", "W100"},   {150, ".thin", "W100"},
                        {151, ".ultraLight", "W100"}, {850, ".heavy", "W800"}, {851, ".black", "W800"},
                        {50, ".thin", "W100"},    {450, ".regular", "W400"}, {999, ".black", "W900"}};
  for (const Case& c : cases) {
    doc::Document d("W");
    doc::Node& t = add(d, 1, NodeType::Text, "T", 0, 0, 1, 1);
    t.as<doc::NodeKind::Text>()->style.variations["wght"] = c.wght;
    // The closing parenthesis here and the comma in the Compose search make the match cover the
    // whole weight name, not just its beginning.
    EXPECT_NE(swift(d, t.id).find(std::string(".weight(") + std::string(c.swift) + ")"), std::string::npos) << c.wght;
    const std::string k = kotlin(d, t.id);
    EXPECT_NE(k.find("FontWeight." + std::string(c.compose) + ","), std::string::npos) << c.wght << k;
    // The text has no fill, yet Compose still gets a colour argument.
    EXPECT_NE(k.find("color = Color.Unspecified,"), std::string::npos);
  }
}

TEST(SwiftuiCompose, BindingsSlotsAndDepth) {
  doc::Document d("P");
  doc::Node& f = add(d, 1, NodeType::Frame, "Card", 0, 0, 100, 100);
  f.layout = codegen_testing::auto_layout(doc::LayoutMode::Horizontal, 0, 0);
  // A frame bound to a slot writes the parameter when the caller passes one and its own children
  // otherwise, which is why both outputs hold an if and an else.
  f.rare_mut().prop_refs["slot"] = "Content";
  const NodeId root = f.id;
  doc::Node& icon = add(d, root, NodeType::Ellipse, "Icon", 0, 0, 1, 1);
  // Hidden in the document but bound to a parameter, so it must still be written, inside a
  // condition. The rectangle "Hidden" below has no binding and leaves no trace in the output.
  icon.visible = false;
  icon.rare_mut().prop_refs["visible"] = "Show";
  // An instance whose main component is bound is replaced by the parameter itself; its own layer
  // is not written.
  add(d, root, NodeType::Instance, "Swap", 0, 0, 1, 1).rare_mut().prop_refs["mainComponent"] = "Badge";
  add(d, root, NodeType::Rectangle, "Hidden", 0, 0, 1, 1).visible = false;
  ComponentCodeModel model;
  // Layers refer to a parameter by `name`, and the generated code uses `param`: "Show" on the
  // layer becomes `show` in the text. All three share one kind, so the different forms in the
  // output follow from the property each is bound to.
  auto param = [](std::string name, std::string id) {
    return CodeParam{.name = std::move(name), .param = std::move(id), .type_name = "", .kind = CodeParamKind::Boolean,
                     .options = {}, .default_value = {}};
  };
  model.params = {param("Show", "show"), param("Badge", "badge"), param("Content", "content")};
  EXPECT_EQ(swift(d, root, &model),
            "HStack(alignment: .center, spacing: 0) {\n"
            "    if let content {\n"
            "        content\n"
            "    } else {\n"
            "        if show {\n"
            "            Ellipse()\n"
            "                .frame(width: 1, height: 1)\n"
            "        }\n"
            "        badge\n"
            "    }\n"
            "}\n"
            "    .frame(width: 100, height: 100, alignment: .topLeading)\n");
  EXPECT_EQ(kotlin(d, root, &model),
            "Row(\n"
            "    modifier = Modifier.size(100.dp, 100.dp),\n"
            "    horizontalArrangement = Arrangement.spacedBy(0.dp),\n"
            "    verticalAlignment = Alignment.CenterVertically,\n"
            ") {\n"
            "    if (content != null) {\n"
            "        content()\n"
            "    } else {\n"
            "        if (show) {\n"
            "            Box(modifier = Modifier.size(1.dp, 1.dp))\n"
            "        }\n"
            "        badge()\n"
            "    }\n"
            "}\n");

  // Depth 12 below the start is written in full, 13 as its comment alone;
  // a name with a line break stays inside the comment.
  doc::Document deep("D");
  NodeId parent = 1;
  // Zero stands for "not set yet", so the loop stores the id of the outermost frame only.
  NodeId first = 0;
  for (int i = 0; i < 14; ++i) {
    doc::Node& n = add(deep, parent, NodeType::Frame, i == 13 ? "Last\nline" : "F", 0, 0, 1, 1);
    n.layout = codegen_testing::auto_layout(doc::LayoutMode::Vertical, 0, 0);
    parent = n.id;
    if (!first) first = parent;
  }
  const std::string s = swift(deep, first);
  // Fourteen nested frames have depths 0 to 13 at four spaces each: 13 * 4 = 52 spaces before the
  // comment, and 12 * 4 = 48 before the last stack written in full.
  EXPECT_NE(s.find(std::string(52, ' ') + "// Last line \u2026\n"), std::string::npos) << s;
  EXPECT_NE(s.find(std::string(48, ' ') + "VStack("), std::string::npos);
  const std::string k = kotlin(deep, first);
  EXPECT_NE(k.find(std::string(52, ' ') + "// Last line \u2026\n"), std::string::npos) << k;

  // 201 children write 200.
  doc::Document wide("W");
  const NodeId top = add(wide, 1, NodeType::Frame, "Top", 0, 0, 1, 1).id;
  for (int i = 0; i < 201; ++i) add(wide, top, NodeType::Ellipse, "E", 0, 0, 1, 1);
  const std::string w = swift(wide, top);
  std::size_t count = 0;
  for (std::size_t at = w.find("Ellipse()"); at != std::string::npos; at = w.find("Ellipse()", at + 1)) ++count;
  EXPECT_EQ(count, 200u);
}

TEST(SwiftuiCompose, ColorsAndRadii) {
  EXPECT_EQ(compose_color({1, 1, 1, 1}), "Color(0xFFFFFFFF)");
  // NaN counts as 0, and the other channels are clamped to 0 through 1 before scaling. Alpha comes
  // first in the result: 80 for 0.5, then 00 for NaN, FF for 2 and 00 for -1.
  EXPECT_EQ(compose_color({std::numeric_limits<float>::quiet_NaN(), 2, -1, 0.5f}), "Color(0x8000FF00)");
  // SwiftUI components are rounded to two decimals, 0.125 to 0.13, and trailing zeros are dropped.
  EXPECT_EQ(swiftui_color({0.125f, 0.5f, 1, 1}), "Color(red: 0.13, green: 0.5, blue: 1, opacity: 1)");
  doc::Document d("R");
  doc::Node& r = add(d, 1, NodeType::Rectangle, "R", 0, 0, 1, 1);
  EXPECT_EQ(uniform_corner_radius(r), 0);
  // A NaN corner must not win or spoil the comparison; the largest of the remaining 8, 0 and 4 is
  // taken.
  r.cold_mut().corners.radii = {std::numeric_limits<double>::quiet_NaN(), 8, 0, 4};
  EXPECT_EQ(uniform_corner_radius(r), 8);
  // No paint gives no colour at all, which callers can tell apart from black.
  EXPECT_EQ(first_fill_color({}), std::nullopt);
}

}  // namespace
}  // namespace sketvane::engine
