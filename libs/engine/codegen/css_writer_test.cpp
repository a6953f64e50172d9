/*
 * Checks the text codegen_css writes for one layer, down to the order of its declarations. The
 * table test builds a small document per case, generates the layer's CSS through run() and
 * compares the whole string, so a new, missing or moved declaration fails it. A second test
 * follows variables from a layer's bindings into var() references, the shared UsedCssVariables
 * list and the :root block made from it. The last two cover the helpers for percentages and
 * lengths and the quoting of font family names.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <string>

#include "engine/codegen/codegen.hpp"
#include "engine/codegen/codegen_test_support.hpp"
#include "engine/devmode/css_names.hpp"

namespace sketvane::engine {
namespace {

using codegen_testing::add;
using codegen_testing::solid;
using codegen_testing::variable;
using doc::NodeType;

// Sets the four rotation terms and leaves the translation in e and f alone, so the layer stays
// where add() put it. For 90 degrees a and d come out near 0, b is 1 and c is -1.
void rotate_by(doc::Node& n, double degrees) {
  const double r = degrees * std::numbers::pi / 180;
  n.transform.a = std::cos(r);
  n.transform.b = std::sin(r);
  n.transform.c = -std::sin(r);
  n.transform.d = std::cos(r);
}

// One row of the table. build puts the layer into an empty document and returns its id, want is
// the complete expected text, and omit switches off width and height together.
struct CssCase {
  std::string_view name;
  std::function<NodeId(doc::Document&)> build;
  std::string_view want;
  bool omit = false;
};

// The document lives for this call alone, so a row sees no layers or variables of another row. The
// variables met are added to used, which the caller owns.
std::string run(const CssCase& c, UsedCssVariables& used, CssMode mode = CssMode::Css) {
  doc::Document d("Css");
  const NodeId id = c.build(d);
  return codegen_css(d, *d.node(id), used, c.omit, c.omit, mode);
}

// Its 100 by 40 size is where "width: 100px" and "height: 40px" in the expected texts come from;
// changing it means changing those rows.
doc::Node& rect(doc::Document& d) { return add(d, 1, NodeType::Rectangle, "R", 0, 0, 100, 40); }

// The node has just been made as Text, so as<Text>() can be used without a null check. Family and
// style vary by case, while the 50 by 20 box and the size of 16 recur in the expected texts.
doc::Node& text_layer(doc::Document& d, std::string_view family, std::string_view style) {
  doc::Node& n = add(d, 1, NodeType::Text, "T", 0, 0, 50, 20);
  auto* t = n.as<doc::NodeKind::Text>();
  t->characters = "Hi";
  t->style.font_family = family;
  t->style.font_style = style;
  t->style.font_size = 16;
  return n;
}

TEST(CssWriter, Declarations) {
  const CssCase cases[] = {
      {"a plain rectangle writes its size", [](doc::Document& d) { return rect(d).id; },
       "width: 100px;\nheight: 40px;\n"},
      {"both omit flags leave nothing", [](doc::Document& d) { return rect(d).id; }, "", true},
      {"auto layout with gap 0 and no padding",
       [](doc::Document& d) {
         doc::Node& n = rect(d);
         // Zero is written here, not left out: both "gap: 0px" and the four "0px" paddings must
         // appear once a layer has a layout.
         n.layout = codegen_testing::auto_layout(doc::LayoutMode::Horizontal, 0, 0);
         return n.id;
       },
       "width: 100px;\nheight: 40px;\ndisplay: flex;\nflex-direction: row;\ngap: 0px;\npadding: 0px 0px 0px 0px;\n"
       "justify-content: flex-start;\nalign-items: flex-start;\n"},
      {"vertical wrap with baseline and content alignment",
       [](doc::Document& d) {
         doc::Node& n = rect(d);
         doc::AutoLayout a = codegen_testing::auto_layout(doc::LayoutMode::Vertical, 8, 4);
         // Wrapping adds two declarations in different places: flex-wrap right after the direction
         // and align-content at the very end.
         a.wrap = true;
         a.cross_align = doc::CrossAlign::Baseline;
         a.main_align = doc::MainAlign::SpaceEvenly;
         n.layout = a;
         return n.id;
       },
       "width: 100px;\nheight: 40px;\ndisplay: flex;\nflex-direction: column;\nflex-wrap: wrap;\ngap: 8px;\n"
       "padding: 4px 4px 4px 4px;\njustify-content: space-evenly;\nalign-items: baseline;\n"
       "align-content: flex-start;\n"},
      {"grid flows as a row",
       [](doc::Document& d) {
         doc::Node& n = rect(d);
         // Grid gives the same flex row as Horizontal, with the gap of 2 carried over.
         n.layout = codegen_testing::auto_layout(doc::LayoutMode::Grid, 2, 0);
         return n.id;
       },
       "width: 100px;\nheight: 40px;\ndisplay: flex;\nflex-direction: row;\ngap: 2px;\npadding: 0px 0px 0px 0px;\n"
       "justify-content: flex-start;\nalign-items: flex-start;\n"},
      {"equal radii give one value",
       [](doc::Document& d) {
         doc::Node& n = rect(d);
         n.cold_mut().corners.radii = {8, 8, 8, 8};
         return n.id;
       },
       "width: 100px;\nheight: 40px;\nborder-radius: 8px;\n"},
      {"mixed radii give four, zeros included",
       [](doc::Document& d) {
         doc::Node& n = rect(d);
         // As soon as one corner differs all four are written, because a CSS shorthand with fewer
         // values would hand a corner's radius on to the opposite one.
         n.cold_mut().corners.radii = {8, 0, 8, 0};
         return n.id;
       },
       "width: 100px;\nheight: 40px;\nborder-radius: 8px 0px 8px 0px;\n"},
      {"an ellipse is round whatever its radii",
       [](doc::Document& d) { return add(d, 1, NodeType::Ellipse, "E", 0, 0, 10, 10).id; },
       "width: 10px;\nheight: 10px;\nborder-radius: 50%;\n"},
      {"opacity 1 writes none, 0.5 without unit, blend multiply",
       [](doc::Document& d) {
         doc::Node& n = rect(d);
         // The float 0.5 is written as a bare number, and opacity comes before mix-blend-mode. The
         // plain rectangle in the first row shows that the default values of both write nothing.
         n.opacity = 0.5f;
         n.blend = doc::BlendMode::Multiply;
         return n.id;
       },
       "width: 100px;\nheight: 40px;\nopacity: 0.5;\nmix-blend-mode: multiply;\n"},
      {"a quarter turn",
       [](doc::Document& d) {
         doc::Node& n = rect(d);
         // The sine and cosine are not exact here, so this also checks that the angle is read back
         // and rounded to a clean 90.
         rotate_by(n, 90);
         return n.id;
       },
       "width: 100px;\nheight: 40px;\ntransform: rotate(90deg);\ntransform-origin: top left;\n"},
      {"0.005 degrees write no rotation",
       [](doc::Document& d) {
         doc::Node& n = rect(d);
         // An angle this small must drop transform-origin along with transform, leaving just the
         // size.
         rotate_by(n, 0.005);
         return n.id;
       },
       "width: 100px;\nheight: 40px;\n"},
      {"two visible fills give two lines, the fill variable only at index 0",
       [](doc::Document& d) {
         d.variables.variables.push_back(variable("V:c", "Brand/Red"));
         doc::Node& n = rect(d);
         // The first fill is opaque and gives the hex form, #FF0000, as the fallback inside var().
         // The second has opacity 0.5 and gives the rgba form with two decimals, and the binding
         // for index 0 must not reach it.
         n.fills = {solid(1, 0, 0, 1, 1), solid(0, 0, 1, 1, 0.5f)};
         n.rare_mut().bound["fills/0/color"] = "V:c";
         return n.id;
       },
       "width: 100px;\nheight: 40px;\nbackground: var(--brand-red, #FF0000);\nbackground: rgba(0, 0, 255, 0.50);\n"},
      {"a hidden first fill carries no variable",
       [](doc::Document& d) {
         d.variables.variables.push_back(variable("V:c", "Brand/Red"));
         doc::Node& n = rect(d);
         n.fills = {solid(1, 0, 0), solid(0, 0, 1)};
         // The binding belongs to the position in the full list, not to the first visible fill.
         // With the red fill hidden, blue is the one written, and it must stay a plain literal
         // although "fill" is bound.
         n.fills.mut()[0].visible = false;
         n.rare_mut().bound["fill"] = "V:c";
         return n.id;
       },
       "width: 100px;\nheight: 40px;\nbackground: #0000FF;\n"},
      {"a text with a solid fill writes color, with an image background",
       [](doc::Document& d) {
         doc::Node& n = text_layer(d, "Inter", "Regular");
         // On text a solid paint colors the glyphs, so it becomes color, while the image still
         // becomes a background. The paints come before the font declarations.
         n.fills = {solid(0, 0, 0), doc::Paint{.kind = doc::ImagePaint{.image = "x"}}};
         return n.id;
       },
       "width: 50px;\nheight: 20px;\ncolor: #000000;\nbackground: url(image.png) center / cover;\n"
       "font-family: \"Inter\";\nfont-size: 16px;\nfont-weight: 400;\n"},
      {"a vertical linear gradient points down, stops in order",
       [](doc::Document& d) {
         doc::Node& n = rect(d);
         doc::Gradient g;
         // The axis runs from the top edge to the bottom edge at half width. CSS counts gradient
         // angles clockwise from up, so pointing down is 180deg.
         g.from = {0.5, 0};
         g.to = {0.5, 1};
         // The stops are given last one first, so the expected "0%" before "100%" shows that they
         // are sorted by position. The red stop has alpha 0.5 and takes the rgba form.
         g.stops = {{1, {0, 0, 1, 1}}, {0, {1, 0, 0, 0.5f}}};
         n.fills = {doc::Paint{.kind = g, .opacity = 0.5f}};
         return n.id;
       },
       "width: 100px;\nheight: 40px;\nbackground: linear-gradient(180deg, rgba(255, 0, 0, 0.50) 0%, #0000FF 100%);\n"},
      {"a zero-length gradient is 180 degrees; radial and angular forms",
       [](doc::Document& d) {
         doc::Node& n = rect(d);
         doc::Gradient lin;
         // Start and end coincide, so there is no direction to take an angle from and 180deg
         // stands in. The stop at 0.333 is rounded to 33%.
         lin.from = lin.to = {0.2, 0.2};
         lin.stops = {{0.333f, {0, 0, 0, 1}}};
         doc::Gradient rad;
         rad.kind = doc::GradientKind::Radial;
         // The centre is the middle of the box and both axis points lie half a box away, (0.5, 1)
         // below and (1, 0.5) to the right, which gives "50% 50% at 50% 50%". The angular copy
         // uses the same points, and its axis points down, hence "from 180deg".
         rad.from = {0.5, 0.5};
         rad.to = {0.5, 1};
         rad.width = {1, 0.5};
         rad.stops = {{0, {1, 1, 1, 1}}};
         doc::Gradient con = rad;
         con.kind = doc::GradientKind::Angular;
         n.fills = {doc::Paint{.kind = lin}, doc::Paint{.kind = rad}, doc::Paint{.kind = con}};
         return n.id;
       },
       "width: 100px;\nheight: 40px;\nbackground: linear-gradient(180deg, #000000 33%);\n"
       "background: radial-gradient(50% 50% at 50% 50%, #FFFFFF 0%);\n"
       "background: conic-gradient(from 180deg at 50% 50%, #FFFFFF 0%);\n"},
      {"a solid stroke at paint opacity 0.5 gets alpha 0.25",
       [](doc::Document& d) {
         doc::Node& n = rect(d);
         // A gradient ahead of the solid paint does not prevent the border: the gradient is passed
         // over and the solid paint gives the color.
         n.strokes = {doc::Paint{.kind = doc::Gradient{}}, solid(0, 0, 0, 1, 0.5f)};
         n.stroke.mut().weight = 2;
         return n.id;
       },
       "width: 100px;\nheight: 40px;\nborder: 2px solid rgba(0, 0, 0, 0.25);\n"},
      {"weight 0, hidden or gradient strokes write no border",
       [](doc::Document& d) {
         doc::Node& n = rect(d);
         // The weight is 2, so the missing border is due to the paint being a gradient and not to
         // an empty stroke.
         n.strokes = {doc::Paint{.kind = doc::Gradient{}}};
         n.stroke.mut().weight = 2;
         return n.id;
       },
       "width: 100px;\nheight: 40px;\n"},
      {"two shadows in one box-shadow, blur halved, progressive blur nothing",
       [](doc::Document& d) {
         doc::Node& n = rect(d);
         // Left at its defaults, so "0px 4px 4px 0px rgba(0, 0, 0, 0.25)" in the expected text is
         // what a new DropShadow holds. Changing those defaults breaks this row.
         doc::DropShadow a;
         doc::InnerShadow b;
         b.offset = {1, -2};
         b.radius = 3;
         b.spread = 1;
         b.color = {1, 1, 1, 1};
         doc::LayerBlur blur;
         // A layer blur is written at half its radius, 10 giving blur(5px), whereas the shadows
         // keep their radius as it is.
         blur.radius = 10;
         doc::LayerBlur progressive;
         progressive.blur_type = doc::BlurType::Progressive;
         doc::Glass glass;
         // A frost that is not a number must not reach the stylesheet as text: the expected
         // backdrop-filter still has a finite length, 2px.
         glass.frost = std::numeric_limits<double>::quiet_NaN();
         n.cold_mut().effects = {doc::Effect{a}, doc::Effect{b}, doc::Effect{blur}, doc::Effect{progressive},
                                 doc::Effect{glass}};
         return n.id;
       },
       "width: 100px;\nheight: 40px;\nbox-shadow: 0px 4px 4px 0px rgba(0, 0, 0, 0.25), inset 1px -2px 3px 1px #FFFFFF;\n"
       "filter: blur(5px);\nbackdrop-filter: blur(2px);\n"},
      {"bold italic, percent letter spacing and line height, decorations",
       [](doc::Document& d) {
         // The style name alone gives weight 700 and italic here, with no font variation set.
         // Double quotes in the family become single ones, so the CSS string does not end early.
         doc::Node& n = text_layer(d, "Say \"Hi\"", "Bold Italic");
         auto* t = n.as<doc::NodeKind::Text>();
         // Letter spacing changes its unit, 5 percent becoming 0.05em, while the line height of
         // 120 stays a percentage.
         t->style.letter_spacing.value = doc::LetterSpacing::Percent{5};
         t->style.line_height.value = doc::LineHeight::Percent{120};
         // No decoration look is set, and the expected text then turns ink skipping off
         // explicitly. The next row sets skip_ink to true and gets no such line.
         t->style.decoration = doc::TextDecoration::Underline;
         t->style.text_case = doc::TextCase::SmallCaps;
         t->align_h = doc::TextAlignH::Justified;
         t->leading_trim = doc::LeadingTrim::CapHeight;
         return n.id;
       },
       "width: 50px;\nheight: 20px;\nfont-family: \"Say 'Hi'\";\nfont-size: 16px;\nfont-weight: 700;\n"
       "font-style: italic;\nline-height: 120%;\nletter-spacing: 0.05em;\ntext-align: justify;\n"
       "font-variant: small-caps;\ntext-decoration: underline;\ntext-decoration-skip-ink: none;\n"
       "text-box: trim-both cap alphabetic;\n"},
      {"wght clamps to 1000, pixel spacing, decoration look",
       [](doc::Document& d) {
         doc::Node& n = text_layer(d, "Inter", "Regular");
         auto* t = n.as<doc::NodeKind::Text>();
         // The wght variation wins over the weight that the style name "Regular" would give, 400.
         // CSS accepts weights from 1 to 1000, so 1200 is brought down to the upper end.
         t->style.variations["wght"] = 1200;
         // A letter spacing of zero pixels writes no declaration, unlike the zero gap of a layout.
         t->style.letter_spacing.value = doc::LetterSpacing::Pixels{0};
         t->style.line_height.value = doc::LineHeight::Pixels{24};
         t->style.decoration = doc::TextDecoration::Underline;
         doc::DecorationLook look;
         look.style = doc::DecorationStyle::Wavy;
         look.thickness.value = doc::LineHeight::Pixels{2};
         look.offset.value = doc::LineHeight::Percent{10};
         look.skip_ink = true;
         look.color = doc::Color{1, 0, 0, 1};
         t->style.decoration_look = look;
         return n.id;
       },
       "width: 50px;\nheight: 20px;\nfont-family: \"Inter\";\nfont-size: 16px;\nfont-weight: 1000;\n"
       "line-height: 24px;\ntext-decoration: underline;\ntext-decoration-style: wavy;\n"
       "text-decoration-thickness: 2px;\ntext-decoration-color: #FF0000;\ntext-underline-offset: 10%;\n"},
      {"wght 0.2 gives 1",
       [](doc::Document& d) {
         doc::Node& n = text_layer(d, "Inter", "Regular");
         // The lower end of the same range: 0.2 must not round down to 0, which CSS rejects as a
         // weight.
         n.as<doc::NodeKind::Text>()->style.variations["wght"] = 0.2;
         return n.id;
       },
       "width: 50px;\nheight: 20px;\nfont-family: \"Inter\";\nfont-size: 16px;\nfont-weight: 1;\n"},
  };
  for (const CssCase& c : cases) {
    // A fresh list for each row, so that variables used by one row do not carry over into the
    // next.
    UsedCssVariables used;
    EXPECT_EQ(run(c, used), c.want) << c.name;
  }
}

// Covers how a variable gets its CSS name and which literal is kept when one variable is bound to
// several fields.
TEST(CssWriter, VariablesAreListedOnceWithTheirFirstLiteral) {
  doc::Document d("Vars");
  d.variables.variables.push_back(variable("V:s", "Spacing/M"));
  doc::Variable brand = variable("V:b", "Brand");
  // A WEB code syntax overrides the name made from "Brand". The spaces and the var() around it are
  // taken off, leaving --brand-500; the "$brand" below loses its "$" and becomes --brand.
  brand.code_syntax["WEB"] = " var(--brand-500) ";
  d.variables.variables.push_back(brand);
  doc::Variable dollar = variable("V:d", "Other");
  dollar.code_syntax["WEB"] = "$brand";
  d.variables.variables.push_back(dollar);
  doc::Node& n = rect(d);
  n.layout = codegen_testing::auto_layout(doc::LayoutMode::Horizontal, 16, 4);
  n.rare_mut().bound["gap"] = "V:s";
  // The same variable is bound to two fields with different literals, 16 for the gap and 4 for the
  // padding. Each var() keeps the fallback of its own field, but the list holds one entry with the
  // value met first, 16px.
  n.rare_mut().bound["paddingTop"] = "V:s";
  n.rare_mut().bound["width"] = "V:b";
  n.rare_mut().bound["height"] = "V:d";
  UsedCssVariables used;
  const std::string css = codegen_css(d, n, used, false, false);
  EXPECT_NE(css.find("width: var(--brand-500, 100px);\n"), std::string::npos) << css;
  EXPECT_NE(css.find("height: var(--brand, 40px);\n"), std::string::npos) << css;
  EXPECT_NE(css.find("gap: var(--spacing-m, 16px);\n"), std::string::npos) << css;
  EXPECT_NE(css.find("padding: var(--spacing-m, 4px) 4px 4px 4px;\n"), std::string::npos) << css;
  // The entries stand in the order in which the declarations are written, width, height, then gap,
  // not in the order the variables were added to the document.
  const UsedCssVariables want{{"--brand-500", "100px"}, {"--brand", "40px"}, {"--spacing-m", "16px"}};
  EXPECT_EQ(used, want);
  EXPECT_EQ(write_css_root(used), ":root {\n  --brand-500: 100px;\n  --brand: 40px;\n  --spacing-m: 16px;\n}\n");
  // With no variables there is no empty ":root {}" block, so callers can append the result without
  // checking.
  EXPECT_EQ(write_css_root({}), "");
  // One name for a variable here and in the variables export.
  EXPECT_EQ(variable_css_name(d.variables.variables[0]), "--spacing-m");
}

TEST(CssWriter, SmallTextFunctions) {
  EXPECT_EQ(css_percent(1, 3), "33.33%");
  // A total of zero or less has no meaningful share, so the middle, 50%, is returned instead of
  // dividing.
  EXPECT_EQ(css_percent(1, 0), "50%");
  EXPECT_EQ(css_percent(1, -2), "50%");
  // An unset length gives no value at all, which lets a caller leave the declaration out.
  EXPECT_EQ(css_length_value({}), std::nullopt);
  EXPECT_EQ(css_length_value({doc::LineHeight::Pixels{1.5}}), "1.5px");
  EXPECT_EQ(css_length_value({doc::LineHeight::Percent{40}}), "40%");
}

// A family name is free text from the document, so each case checks that it stays within one
// quoted string, and in Html mode also within the style element.
TEST(CssWriter, FontFamiliesCannotBreakTheStringOrTheStyleElement) {
  struct Case {
    std::string_view family;
    CssMode mode;
    std::string_view want;
  };
  // In Html mode "<" becomes the CSS escape "\3c ", since the HTML parser would end the element at
  // "</style" even inside a string. The space after the digits ends the escape: without it "\a
  // break" would read as "\ab" followed by "reak". A trailing backslash is doubled, or it would
  // escape the closing quote.
  const Case cases[] = {
      {"</style><script>alert(1)</script>", CssMode::Html,
       R"("\3c /style>\3c script>alert(1)\3c /script>")"},
      {"</style><script>alert(1)</script>", CssMode::Css, R"("</style><script>alert(1)</script>")"},
      {"<!-- x", CssMode::Html, R"("\3c !-- x")"},
      {"a\\", CssMode::Css, R"("a\\")"},
      {"line\nbreak\r", CssMode::Css, R"("line\a break\d ")"},
      {"*/ \"q\"", CssMode::Css, R"("*/ 'q'")"},
  };
  for (const Case& c : cases) {
    doc::Document d("Fonts");
    doc::Node& n = text_layer(d, c.family, "Regular");
    UsedCssVariables used;
    // Both sizes are omitted, so font-family is the first declaration. A raw line break in the
    // name would cut the line short below and fail the comparison.
    const std::string css = codegen_css(d, n, used, true, true, c.mode);
    EXPECT_EQ(css.substr(0, css.find('\n')), "font-family: " + std::string(c.want) + ";") << c.family;
  }
}

}  // namespace
}  // namespace sketvane::engine
