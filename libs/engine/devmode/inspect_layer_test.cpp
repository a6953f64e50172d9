/*
 * Pins, word for word, the rows that layers, paints, effects and colours turn into, and also
 * checks the variable lookup behind row tokens, the vector icon test and the list of layers by dev
 * status. Tests that need a layer build a small document in memory through add(), edit the node it
 * hands back and keep its id for the call under test. For a whole layer the path runs from
 * inspect_layer through section_of, which picks one section by title, to section_text, which
 * flattens it into a line, so one string comparison covers row order, labels, values, colours and
 * tokens. Node 1 is the page most layers are placed on. Documents are local to a test or a table
 * case, so neither order nor leftovers matter between them.
 */
#include "engine/devmode/inspect_layer.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "doc/tree/tree.hpp"
#include "engine/devmode/dev_status.hpp"
#include "engine/export/export_names.hpp"

namespace sketvane::engine {
namespace {

using doc::NodeKind;
using doc::NodeType;

constexpr double kInf = std::numeric_limits<double>::infinity();

// One section as a line: "Title: Label value {#color} [token] | …".
std::string section_text(const InspectSection& s) {
  std::string out = s.title + ":";
  for (std::size_t i = 0; i < s.rows.size(); ++i) {
    const InspectRow& r = s.rows[i];
    // The first row follows the colon after one space and later rows follow " | ", so a section
    // without rows would read as just "Title:".
    out += (i ? " | " : " ") + r.label + " " + r.value;
    // Colour and token print nothing when unset. An expected line without braces or brackets
    // therefore also asserts that the row carries neither.
    if (r.color) out += " {" + *r.color + "}";
    if (r.token) out += " [" + *r.token + "]";
  }
  return out;
}

// The line of one section, or "(none)" when the listing lacks it.
std::string section_of(const doc::Document& d, NodeId id, std::string_view title,
                       ColorFormat format = ColorFormat::Hex) {
  // The listing is a temporary that lives until the loop ends, so the section is turned into its
  // own string before returning. Asking for an unknown layer also ends in "(none)", because its
  // listing is empty.
  for (const InspectSection& s : inspect_layer(d, id, format))
    if (s.title == title) return section_text(s);
  return "(none)";
}

// Inserts a layer and empties its fills and strokes, so a Fills or Strokes section can only come
// from paints the test sets itself. The default 10 by 10 size is where "Width 10 | Height 10" in
// the expected lines comes from. Cases that nest layers carry ids, not references, from one insert
// to the next.
doc::Node& add(doc::Document& d, NodeId parent, NodeType type, double x, double y, double w = 10, double h = 10) {
  auto id = doc::insert_new_node(d, parent, NodeKind::of_type(type), "L", x, y, w, h);
  EXPECT_TRUE(id.has_value());
  doc::Node* n = d.get_node_mut(id.value_or(0));
  n->fills = {};
  n->strokes = {};
  return *n;
}

// Id and name are all these tests need: a binding may hold either one, and the token shown is the
// name.
doc::Variable variable(std::string id, std::string name) {
  doc::Variable v;
  v.id = std::move(id);
  v.name = std::move(name);
  return v;
}

// There are two separate alphas here: `a` belongs to the colour and `opacity` to the paint. The
// row shows their product, so a = 1 with opacity = 0.5 reads "· 50%" and ends the hex colour in
// 80.
doc::Paint solid(float r, float g, float b, float a = 1, float opacity = 1) {
  return doc::Paint{.kind = doc::SolidPaint{{r, g, b, a}}, .opacity = opacity};
}

// Sets only the turning part of the matrix and leaves the translation e and f alone, so callers
// set those afterwards to put the turned box where they want it.
void rotate_by(doc::Node& n, double degrees) {
  // The layer turned clockwise on screen by `degrees` shows that angle
  // with the sign the listing uses: −atan2(b, a).
  const double r = -degrees * std::numbers::pi / 180;
  n.transform.a = std::cos(r);
  n.transform.b = std::sin(r);
  n.transform.c = -std::sin(r);
  n.transform.d = std::cos(r);
}

// One row of the table: `make` fills an empty document and returns the id of the layer to list,
// `section` picks the section by title, `expected` is its whole line, and `what` is printed on
// failure.
struct ListingCase {
  const char* what;
  std::function<NodeId(doc::Document&)> make;
  std::string_view section;
  std::string expected;
};

// The listing's forms, one small layer each.
TEST(InspectLayer, FormsTable) {
  namespace L = inspect_labels;
  const std::vector<ListingCase> cases = {
      {"top-level layer measured from the page", [](doc::Document& d) { return add(d, 1, NodeType::Rectangle, 30, 40).id; },
       L::kLayout, "Layout: Width 10 | Height 10 | Top 40 | Left 30"},
      {"through a group to the frame around it",
       [](doc::Document& d) {
         // The group adds its own offset but is not what the position is measured from: Top is 20
         // + 6 = 26 and Left is 10 + 5 = 15. The frame's own 100, 200 must not appear in the
         // result.
         NodeId frame = add(d, 1, NodeType::Frame, 100, 200, 300, 300).id;
         NodeId group = add(d, frame, NodeType::Group, 10, 20).id;
         return add(d, group, NodeType::Rectangle, 5, 6).id;
       },
       L::kLayout, "Layout: Width 10 | Height 10 | Top 26 | Left 15"},
      {"180 degrees is never negative",
       [](doc::Document& d) {
         doc::Node& n = add(d, 1, NodeType::Rectangle, 0, 0);
         // atan2(0, -1) is 180°, which the sign change would turn into -180°. The half turn maps
         // the box to -10..0 on both axes and the translation of 10 brings it back to 0..10, hence
         // Top 0 and Left 0: the position is that of the turned box, not of the translation.
         n.transform = {-1, 0, 0, -1, 10, 10};
         return n.id;
       },
       L::kLayout, "Layout: Width 10 | Height 10 | Top 0 | Left 0 | Rotation 180°"},
      {"180 degrees with a float hair below zero",
       [](doc::Document& d) {
         doc::Node& n = add(d, 1, NodeType::Rectangle, 0, 0);
         // The tiny negative b flips atan2 from 180° to -180°, so the angle arrives with the
         // opposite sign to the case above. Both have to read 180°, or rounding noise in a matrix
         // would change the listing.
         n.transform = {-1, -1e-17, 1e-17, -1, 10, 10};
         return n.id;
       },
       L::kLayout, "Layout: Width 10 | Height 10 | Top 0 | Left 0 | Rotation 180°"},
      {"a quarter turn",
       [](doc::Document& d) {
         doc::Node& n = add(d, 1, NodeType::Rectangle, 0, 0);
         rotate_by(n, 90);
         n.transform.e = 0;
         // With a = 0, b = -1 the box's y range becomes -10..0, and f = 10 moves it back to 0..10,
         // so Top reads 0.
         n.transform.f = 10;
         return n.id;
       },
       L::kLayout, "Layout: Width 10 | Height 10 | Top 0 | Left 0 | Rotation 90°"},
      {"0.005 degrees shows no rotation",
       [](doc::Document& d) {
         doc::Node& n = add(d, 1, NodeType::Ellipse, 0, 0);
         // So small a turn counts as none, and the row is left out instead of showing a rounded
         // angle. It still shifts a corner by about 0.0009 (10 × sin 0.005°), which must round to
         // a plain 0 in Top and Left.
         rotate_by(n, 0.005);
         n.transform.e = 0;
         n.transform.f = 0;
         return n.id;
       },
       L::kLayout, "Layout: Width 10 | Height 10 | Top 0 | Left 0"},
      {"opacity 0.9995 shows no row, blend multiply does",
       [](doc::Document& d) {
         doc::Node& n = add(d, 1, NodeType::Ellipse, 0, 0);
         // This close to 1 the layer counts as opaque; rounded to a percentage it would only give
         // a pointless "Opacity 100%". The blend row does not depend on the opacity row being
         // there.
         n.opacity = 0.9995f;
         n.blend = doc::BlendMode::Multiply;
         return n.id;
       },
       L::kLayout, "Layout: Width 10 | Height 10 | Top 0 | Left 0 | Blend Multiply"},
      {"opacity 0.5 in percent with its variable",
       [](doc::Document& d) {
         d.variables.variables.push_back(variable("V:1", "alpha/half"));
         doc::Node& n = add(d, 1, NodeType::Ellipse, 0, 0);
         n.opacity = 0.5f;
         n.rare_mut().bound["opacity"] = "alpha/half";  // bound by name
         return n.id;
       },
       L::kLayout, "Layout: Width 10 | Height 10 | Top 0 | Left 0 | Opacity 50% [alpha/half]"},
      {"radii all 0 give no radius row",
       [](doc::Document& d) { return add(d, 1, NodeType::Rectangle, 0, 0).id; },
       L::kLayout, "Layout: Width 10 | Height 10 | Top 0 | Left 0"},
      {"radii 4 4 0 0 give all four, with the variable",
       [](doc::Document& d) {
         d.variables.variables.push_back(variable("V:r", "radius/m"));
         doc::Node& n = add(d, 1, NodeType::Rectangle, 0, 0);
         n.cold_mut().corners.radii = {4, 4, 0, 0};
         // The binding holds the variable's id while the token shows its name.
         n.rare_mut().bound["cornerRadius"] = "V:r";
         return n.id;
       },
       L::kLayout, "Layout: Width 10 | Height 10 | Top 0 | Left 0 | Radius 4 4 0 0 [radius/m]"},
      {"equal radii give one number",
       [](doc::Document& d) {
         doc::Node& n = add(d, 1, NodeType::Frame, 0, 0);
         // 8.125 is exact in binary, so it is a true tie at two decimals. The expected 8.13 pins
         // rounding halves away from zero; printf-style rounding to even would give 8.12.
         n.cold_mut().corners.radii = {8.125, 8.125, 8.125, 8.125};
         return n.id;
       },
       L::kLayout, "Layout: Width 10 | Height 10 | Top 0 | Left 0 | Radius 8.13"},
      {"an ellipse never has a radius row",
       [](doc::Document& d) {
         doc::Node& n = add(d, 1, NodeType::Ellipse, 0, 0);
         // The radii are set on purpose, so the missing row is due to the kind of layer and not to
         // zero values.
         n.cold_mut().corners.radii = {8, 8, 8, 8};
         return n.id;
       },
       L::kLayout, "Layout: Width 10 | Height 10 | Top 0 | Left 0"},
      {"padding 8 16 8 16 shortens to two, gap spaced between keeps its variable",
       [](doc::Document& d) {
         d.variables.variables.push_back(variable("V:g", "space/gap"));
         doc::Node& n = add(d, 1, NodeType::Frame, 0, 0);
         doc::AutoLayout a;
         // First equals third and second equals fourth, so two numbers are enough: "8 16". With
         // all four equal one is printed, and with 1 2 3 4 all of them are.
         a.padding = {8, 16, 8, 16};
         // Spacing between replaces the gap's number with "Auto (space between)", yet the variable
         // bound to "gap" still shows as the row's token.
         a.main_align = doc::MainAlign::SpaceBetween;
         a.cross_align = doc::CrossAlign::Center;
         n.layout = a;
         n.rare_mut().bound["gap"] = "V:g";
         // Padding is a single row, so a variable bound to the vertical sides alone is enough to
         // give the whole row its token.
         n.rare_mut().bound["paddingVertical"] = "V:g";
         return n.id;
       },
       L::kAutoLayout,
       "Auto layout: Direction Horizontal | Gap Auto (space between) [space/gap] | Padding 8 16 [space/gap] | Align "
       "space between, center"},
      {"padding all equal gives one",
       [](doc::Document& d) {
         doc::Node& n = add(d, 1, NodeType::Frame, 0, 0);
         doc::AutoLayout a;
         a.mode = doc::LayoutMode::Vertical;
         a.padding = {8, 8, 8, 8};
         a.gap = 12.5;
         // Max is written "end". Cases that set neither alignment read "start, start".
         a.main_align = doc::MainAlign::Max;
         a.cross_align = doc::CrossAlign::Baseline;
         n.layout = a;
         return n.id;
       },
       L::kAutoLayout, "Auto layout: Direction Vertical | Gap 12.5 | Padding 8 | Align end, baseline"},
      {"padding 1 2 3 4 gives all four; wrapped vertical spaced between",
       [](doc::Document& d) {
         doc::Node& n = add(d, 1, NodeType::Frame, 0, 0);
         doc::AutoLayout a;
         a.mode = doc::LayoutMode::Vertical;
         a.wrap = true;
         // Spacing the wrapped lines apart replaces the number of the cross gap, just as
         // SpaceBetween on the main axis does for the gap. In a vertical layout the lines are
         // columns, so the row is called "Column gap"; in a horizontal one it is "Row gap".
         a.content_align = doc::ContentAlign::SpaceBetween;
         a.padding = {1, 2, 3, 4};
         n.layout = a;
         // The binding names a variable the document lacks, so the Column gap row simply has no
         // token.
         n.rare_mut().bound["crossGap"] = "V:none";
         return n.id;
       },
       L::kAutoLayout,
       "Auto layout: Direction Vertical, wrap | Gap 10 | Column gap Auto (space between) | Padding 1 2 3 4 | Align "
       "start, start"},
      {"wrapped horizontal: the row gap with its variable",
       [](doc::Document& d) {
         d.variables.variables.push_back(variable("V:c", "space/row"));
         doc::Node& n = add(d, 1, NodeType::Frame, 0, 0);
         // Gap 10 and Padding 10 in the expected line are the defaults of AutoLayout, so changing
         // those defaults breaks this case and others in the table.
         doc::AutoLayout a;
         a.wrap = true;
         a.cross_gap = 6;
         n.layout = a;
         n.rare_mut().bound["crossGap"] = "V:c";
         return n.id;
       },
       L::kAutoLayout,
       "Auto layout: Direction Horizontal, wrap | Gap 10 | Row gap 6 [space/row] | Padding 10 | Align start, start"},
      {"a grid of 3 columns and 2 rows, wrap ignored",
       [](doc::Document& d) {
         doc::Node& n = add(d, 1, NodeType::Frame, 0, 0);
         doc::AutoLayout a;
         a.mode = doc::LayoutMode::Grid;
         // Wrap is set to show that a grid ignores it: Direction has no ", wrap" and no separate
         // row or column gap appears.
         a.wrap = true;
         a.grid_columns = 3;
         a.grid_rows = 2;
         // A grid writes both gaps in one row, gap first and cross gap second, giving "4 8".
         a.gap = 4;
         a.cross_gap = 8;
         n.layout = a;
         return n.id;
       },
       L::kAutoLayout,
       "Auto layout: Direction Grid | Grid 3 × 2 | Gap 4 8 | Padding 10 | Align start, start"},
      {"hidden fills drop the section",
       [](doc::Document& d) {
         doc::Node& n = add(d, 1, NodeType::Rectangle, 0, 0);
         // The paint exists but is hidden. The section has to disappear altogether, not stay
         // behind as a title without rows.
         n.fills = {doc::Paint{.kind = doc::SolidPaint{{1, 0, 0, 1}}, .visible = false}};
         return n.id;
       },
       L::kFills, "(none)"},
      {"a fill style's name on the first row, over its variable",
       [](doc::Document& d) {
         d.variables.variables.push_back(variable("V:b", "brand/blue"));
         doc::Style style;
         style.id = "S:1";
         style.name = "Brand / Primary";
         d.styles.mut().push_back(style);
         doc::Node& n = add(d, 1, NodeType::Rectangle, 0, 0);
         // The hidden green paint comes first, so the style name has to land on the first row
         // shown, the red one. The bindings below use stored positions, where red is 1 and blue is
         // 2. Blue's opacity of 0.5 gives 0.5 × 255 = 127.5, rounded to 128, hence the 80 at the
         // end of its hex colour.
         n.fills = {doc::Paint{.kind = doc::SolidPaint{{0, 1, 0, 1}}, .visible = false}, solid(1, 0, 0),
                    solid(0, 0, 1, 1, 0.5f)};
         n.rare_mut().bound["fills/1/color"] = "V:b";
         n.rare_mut().bound["fills/2/color"] = "brand/blue";
         // The style takes the first row's token ahead of a variable; the second row keeps its own
         // variable's name.
         n.rare_mut().styles.fill = "S:1";
         return n.id;
       },
       L::kFills, "Fills: Solid #FF0000 {#FF0000} [Brand / Primary] | Solid #0000FF · 50% {#0000FF80} [brand/blue]"},
      {"a style reference that matches nothing leaves the variable",
       [](doc::Document& d) {
         d.variables.variables.push_back(variable("V:b", "brand/blue"));
         doc::Node& n = add(d, 1, NodeType::Rectangle, 0, 0);
         n.fills = {solid(1, 0, 0)};
         n.rare_mut().bound["fill"] = "V:b";
         // A reference to a style the document does not hold counts as no style, so the token
         // falls back to the variable bound to "fill".
         n.rare_mut().styles.fill = "S:missing";
         return n.id;
       },
       L::kFills, "Fills: Solid #FF0000 {#FF0000} [brand/blue]"},
      {"hidden strokes: no section and no weight row",
       [](doc::Document& d) {
         doc::Node& n = add(d, 1, NodeType::Rectangle, 0, 0);
         // The weight row depends on a visible stroke paint. Without that rule a layer with only
         // hidden strokes would still show a Strokes section holding nothing but a weight.
         n.strokes = {doc::Paint{.kind = doc::SolidPaint{{0, 0, 0, 1}}, .visible = false}};
         return n.id;
       },
       L::kStrokes, "(none)"},
      {"strokes end with the weight and its variable",
       [](doc::Document& d) {
         d.variables.variables.push_back(variable("V:w", "stroke/thin"));
         doc::Node& n = add(d, 1, NodeType::Rectangle, 0, 0);
         n.strokes = {solid(0, 0, 0)};
         n.stroke = doc::StrokeProps{.weight = 1.5, .align = doc::StrokeAlign::Center};
         // The weight row and the paint row are looked up under different keys, "strokeWeight" and
         // "stroke", so both bindings are needed for both tokens to appear.
         n.rare_mut().bound["strokeWeight"] = "V:w";
         n.rare_mut().bound["stroke"] = "V:w";
         return n.id;
       },
       L::kStrokes, "Strokes: Solid #000000 {#000000} [stroke/thin] | Weight 1.5 center [stroke/thin]"},
      {"an image and a pattern fill",
       [](doc::Document& d) {
         doc::Node& n = add(d, 1, NodeType::Rectangle, 0, 0);
         // Neither kind has one colour to show, so there are no braces. The pattern leaves its
         // opacity at the default of 1, which reads 100%.
         n.fills = {doc::Paint{.kind = doc::ImagePaint{}, .opacity = 0.25f}, doc::Paint{.kind = doc::PatternPaint{}}};
         return n.id;
       },
       L::kFills, "Fills: Image 25% | Pattern 100%"},
      {"effects: hidden ones left out, the effect style on the first",
       [](doc::Document& d) {
         doc::Style style;
         style.id = "S:e";
         style.name = "Elevation 1";
         d.styles.mut().push_back(style);
         doc::Node& n = add(d, 1, NodeType::Rectangle, 0, 0);
         doc::DropShadow shadow;
         // Only the colour is set. The "0 4 4 0" (offset x and y, radius, spread) and the blur's 4
         // in the expected line are the defaults of the two effect types.
         shadow.color = {0, 0, 0, 1};
         doc::LayerBlur blur;
         // The hidden inner shadow is stored first, so this also checks that the style's name goes
         // to the first effect shown and not to the first one stored.
         n.cold_mut().effects = {doc::Effect{.kind = doc::InnerShadow{}, .visible = false}, doc::Effect{shadow},
                                 doc::Effect{blur}};
         n.rare_mut().styles.effect = "Elevation 1";  // by name
         return n.id;
       },
       L::kEffects, "Effects: Drop shadow 0 4 4 0 #000000 {#000000} [Elevation 1] | Layer blur 4"},
  };
  for (const ListingCase& c : cases) {
    // A new document for each case keeps ids, variables and styles of one case from reaching the
    // next.
    doc::Document d("Inspect");
    const NodeId id = c.make(d);
    EXPECT_EQ(section_of(d, id, c.section), c.expected) << c.what;
  }
}

// Builds a document with one 80 by 20 text layer. `edit` gets the node for bindings and style
// references, and the text data for the typography. The id leaves through the parameter because
// the document is the return value; unlike a node reference, an id stays usable however the
// document is handed over.
doc::Document text_document(NodeId& id, const std::function<void(doc::Node&, doc::TextData&)>& edit) {
  doc::Document d("Text");
  doc::Node& n = add(d, 1, NodeType::Text, 0, 0, 80, 20);
  id = n.id;
  edit(n, *n.as<NodeKind::Text>());
  return d;
}

TEST(InspectLayer, Typography) {
  NodeId id = 0;
  // These six rows are present even for untouched defaults, while spacing, trim and decoration
  // rows wait for a value. The text "Hi" is not listed, since a Content row also needs
  // "characters" bound to a variable that exists.
  doc::Document plain = text_document(id, [](doc::Node&, doc::TextData& t) { t.characters = "Hi"; });
  EXPECT_EQ(section_of(plain, id, "Typography"),
            "Typography: Font Inter | Style Regular | Size 12 | Line height Auto | Letter spacing 0% | Align left");

  doc::Document full = text_document(id, [](doc::Node& n, doc::TextData& t) {
    // Content is cut to 80 characters, not bytes: "é" is the 80th and stays whole, "z" is dropped.
    // A cut at 80 bytes would split "é" and leave invalid UTF-8.
    t.characters = std::string(79, 'a') + "éz";  // 81 characters, one of two bytes
    t.style.font_family = "Roboto";
    t.style.font_style = "Bold Italic";
    t.style.font_size = 15.5;
    // The unit decides the text: a percentage is written "150%", while the pixel spacing below is
    // a bare number, "-0.25".
    t.style.line_height = doc::LineHeight{doc::LineHeight::Percent{150}};
    t.style.letter_spacing = doc::LetterSpacing{doc::LetterSpacing::Pixels{-0.25}};
    t.style.decoration = doc::TextDecoration::Underline;
    t.style.decoration_look = doc::DecorationLook{.style = doc::DecorationStyle::Dotted};
    t.paragraph_spacing = 4;
    t.leading_trim = doc::LeadingTrim::CapHeight;
    t.align_h = doc::TextAlignH::Justified;
    t.list_spacing = 2;
    n.rare_mut().styles.text = "S:t";
    n.rare_mut().bound["fontSize"] = "V:s";
    n.rare_mut().bound["characters"] = "V:c";
  });
  doc::Style heading;
  heading.id = "S:t";
  heading.name = "Heading";
  // The style and variables are added after the layer already refers to them. That works because
  // references are resolved when the listing is built, not when they are set.
  full.styles.mut().push_back(heading);
  full.variables.variables.push_back(variable("V:s", "size/m"));
  full.variables.variables.push_back(variable("V:c", "copy/title"));
  EXPECT_EQ(section_of(full, id, "Typography"),
            "Typography: Font Roboto [Heading] | Style Bold Italic | Size 15.5 [size/m] | Line height 150% | Letter "
            "spacing -0.25 | Paragraph spacing 4 | Vertical trim cap height to baseline | Align justified | "
            "Decoration underline, dotted | List spacing 2 | Content " +
                std::string(79, 'a') + "é [copy/title]");

  doc::Document looks = text_document(id, [](doc::Node&, doc::TextData& t) {
    t.style.decoration = doc::TextDecoration::Strikethrough;
    t.style.decoration_look = doc::DecorationLook{.style = doc::DecorationStyle::Wavy};
  });
  EXPECT_NE(section_of(looks, id, "Typography").find("Decoration strikethrough, wavy"), std::string::npos);
  doc::Document bare = text_document(id, [](doc::Node&, doc::TextData& t) {
    t.style.decoration = doc::TextDecoration::Underline;
  });
  EXPECT_NE(section_of(bare, id, "Typography").find("| Align left | Decoration underline"), std::string::npos)
      << section_of(bare, id, "Typography");
  // A bound "characters" key that names no variable shows no content row.
  doc::Document unbound = text_document(id, [](doc::Node& n, doc::TextData&) {
    n.rare_mut().bound["characters"] = "V:gone";
  });
  EXPECT_EQ(section_of(unbound, id, "Typography").find("Content"), std::string::npos);
}

TEST(InspectLayer, SectionOrderAndMissingLayer) {
  doc::Document d("Order");
  // Typography needs a text layer, so a text given a layout, paints and an effect is what brings
  // all six sections into one listing.
  doc::Node& n = add(d, 1, NodeType::Text, 0, 0);
  n.layout = doc::AutoLayout{};
  n.fills = {solid(0, 0, 0)};
  n.strokes = {solid(0, 0, 0)};
  n.cold_mut().effects = {doc::Effect{doc::LayerBlur{}}};
  std::vector<std::string> titles;
  for (const InspectSection& s : inspect_layer(d, n.id, ColorFormat::Hex)) titles.push_back(s.title);
  EXPECT_EQ(titles, (std::vector<std::string>{"Layout", "Auto layout", "Typography", "Fills", "Strokes", "Effects"}));
  EXPECT_TRUE(inspect_layer(d, 999, ColorFormat::Hex).empty());
}

TEST(VariableForKey, TheFirstBoundCandidateDecides) {
  doc::Document d("Vars");
  d.variables.variables.push_back(variable("V:1", "one"));
  d.variables.variables.push_back(variable("one", "shadowed"));  // an id equal to the first's name
  doc::Node& n = add(d, 1, NodeType::Rectangle, 0, 0);
  n.rare_mut().bound = {{"fills", "nothing"}, {"fills/0/color", "V:1"}, {"strokes/0/color", "one"}, {"width", "V:1"}};
  EXPECT_EQ(variable_for_key(d, n, "fill"), nullptr);  // "fills" is bound and leads nowhere
  // The binding's value "one" is the first variable's name and the second's id. A search through
  // all ids before the names would return the second; a single pass that checks both for each
  // variable returns V:1.
  const doc::Variable* stroke = variable_for_key(d, n, "stroke");
  ASSERT_NE(stroke, nullptr);
  EXPECT_EQ(stroke->id, "V:1");  // the first variable whose id or name matches
  ASSERT_NE(variable_for_key(d, n, "width"), nullptr);
  EXPECT_EQ(variable_for_key(d, n, "height"), nullptr);
  // Asked for directly, this key is looked up alone, so the variable that "fill" could not reach
  // is found.
  EXPECT_EQ(variable_for_key(d, n, "fills/0/color")->name, "one");
}

TEST(InspectLayer, SplitWeightRows) {
  auto row = [](std::string_view label, std::string_view value) {
    return InspectRow{std::string(label), std::string(value)};
  };
  // "weight" and "Weight " differ from the label only by case and by a trailing space. Both must
  // land among the others, because the comparison is exact.
  auto [weights, others] = split_weight_rows({row("Color", "a"), row("Weight", "1"), row("Opacity", "b"),
                                              row("Weight", "2"), row("weight", "c"), row("Weight ", "d")});
  EXPECT_EQ(weights, (std::vector<InspectRow>{row("Weight", "1"), row("Weight", "2")}));
  EXPECT_EQ(others, (std::vector<InspectRow>{row("Color", "a"), row("Opacity", "b"), row("weight", "c"),
                                             row("Weight ", "d")}));
  auto [none, empty] = split_weight_rows({});
  EXPECT_TRUE(none.empty());
  EXPECT_TRUE(empty.empty());
}

TEST(PaintRows, SolidGradientImage) {
  // The value follows the requested format, while the row's colour stays hex: 0.5 × 255 = 127.5
  // rounds to 128, which is 80.
  const InspectRow red = paint_inspect_row(solid(1, 0, 0, 1, 0.5f), ColorFormat::Rgb);
  EXPECT_EQ(red, (InspectRow{"Solid", "255, 0, 0 · 50%", "#FF000080", std::nullopt}));
  EXPECT_EQ(paint_inspect_row(solid(1, 0, 0, 1, 0.5f), ColorFormat::Css).value, "rgba(255, 0, 0, 0.5)");
  // The product is clamped, and a product that is not finite is 0.
  EXPECT_EQ(paint_inspect_row(solid(1, 0, 0, 2, 1), ColorFormat::Hex).color, "#FF0000");
  // Infinity times 0 is NaN, which here serves as the paint's opacity.
  EXPECT_EQ(paint_inspect_row(solid(1, 0, 0, 1, std::numeric_limits<float>::infinity() * 0), ColorFormat::Hex).value,
            "#FF0000 · 0%");

  // The kind is left at its default, which the row below names "Linear".
  doc::Gradient g;
  g.stops = {{0, {0, 0, 0, 1}}, {1, {1, 1, 1, 1}}};
  EXPECT_EQ(paint_inspect_row(doc::Paint{.kind = g}, ColorFormat::Hex),
            (InspectRow{"Linear", "#000000 0%, #FFFFFF 100%", "#000000", std::nullopt}));
  EXPECT_EQ(gradient_stop_texts(g.stops, ColorFormat::Hsl), (std::vector<std::string>{"0, 0%, 0% 0%", "0, 0%, 100% 100%"}));
  g.kind = doc::GradientKind::Diamond;
  // Without stops the value is empty and the row has no colour, as there is no first stop to take
  // it from.
  g.stops = {};
  EXPECT_EQ(paint_inspect_row(doc::Paint{.kind = g}, ColorFormat::Hex), (InspectRow{"Diamond", "", std::nullopt, std::nullopt}));
  g.kind = doc::GradientKind::Angular;
  // Two percentages follow the colour: 50% is the stop's own alpha, and 38% its position, 37.5
  // rounded up.
  g.stops = {{0.375f, {1, 0, 0, 0.5f}}};
  EXPECT_EQ(paint_inspect_row(doc::Paint{.kind = g}, ColorFormat::Hex).value, "#FF0000 · 50% 38%");
  EXPECT_EQ(paint_inspect_row(doc::Paint{.kind = doc::ImagePaint{}, .opacity = 0.5f}, ColorFormat::Hex),
            (InspectRow{"Image", "50%", std::nullopt, std::nullopt}));
}

// Every effect kind in all five formats: colours follow the format, all
// else reads the same.
TEST(EffectRows, EveryKindInEveryFormat) {
  doc::DropShadow drop;
  drop.offset = {0, 4};
  drop.radius = 8;
  drop.color = {0, 0, 0, 1};
  doc::InnerShadow inner;
  inner.offset = {-1.5, 2};
  inner.radius = 3;
  inner.spread = 1;
  inner.color = {1, 0, 0, 0.5f};
  doc::LayerBlur uniform;
  uniform.radius = 4;
  doc::BackgroundBlur progressive;
  // A progressive blur lists its start and end radius and then its two points as percentages of
  // the unit square, so the end {0, 1} reads "0% 100%".
  progressive.blur_type = doc::BlurType::Progressive;
  progressive.start_radius = 0;
  progressive.radius = 8;
  progressive.start = {0, 0};
  progressive.end = {0, 1};
  doc::Noise mono;
  mono.size = 2;
  mono.density = 0.5;
  mono.color = {0, 0, 0, 0.25f};
  // Copies the mono settings, so size, density and first colour are shared. Setting size_y turns
  // "2" into "2×3"; mono leaves it unset and prints one number. The second colour appears in the
  // text only, and the row's colour stays the first one's.
  doc::Noise duo = mono;
  duo.mode = doc::NoiseMode::Duo;
  duo.size_y = 3;
  duo.secondary = {1, 1, 1, 1};
  // Multi still holds the colour copied from mono, but neither the value nor the row's colour may
  // show it. Its last number is the noise's own opacity, 25%.
  doc::Noise multi = mono;
  multi.mode = doc::NoiseMode::Multi;
  multi.opacity = 0.25f;
  doc::Texture texture;
  texture.size = 4;
  texture.radius = 2;
  texture.clip_to_shape = true;
  doc::Glass glass;

  using F = ColorFormat;
  struct Row {
    doc::EffectKind kind;
    const char* label;
    std::vector<std::string> values;  // hex, rgb, css, hsl, hsb; one when all agree
    std::optional<std::string> color;
  };
  const std::vector<Row> rows = {
      {drop, "Drop shadow", {"0 4 8 0 #000000", "0 4 8 0 0, 0, 0", "0 4 8 0 rgb(0, 0, 0)", "0 4 8 0 0, 0%, 0%", "0 4 8 0 0, 0%, 0%"}, "#000000"},
      {inner, "Inner shadow",
       {"-1.5 2 3 1 #FF0000 · 50%", "-1.5 2 3 1 255, 0, 0 · 50%", "-1.5 2 3 1 rgba(255, 0, 0, 0.5)",
        "-1.5 2 3 1 0, 100%, 50% · 50%", "-1.5 2 3 1 0, 100%, 100% · 50%"},
       "#FF000080"},
      {uniform, "Layer blur", {"4"}, std::nullopt},
      {progressive, "Background blur", {"Progressive 0 → 8 from 0% 0% to 0% 100%"}, std::nullopt},
      {mono, "Noise", {"Mono 2 50% #000000 · 25%", "Mono 2 50% 0, 0, 0 · 25%", "Mono 2 50% rgba(0, 0, 0, 0.25)",
                       "Mono 2 50% 0, 0%, 0% · 25%", "Mono 2 50% 0, 0%, 0% · 25%"}, "#00000040"},
      {duo, "Noise", {"Duo 2×3 50% #000000 · 25% #FFFFFF", "Duo 2×3 50% 0, 0, 0 · 25% 255, 255, 255",
                      "Duo 2×3 50% rgba(0, 0, 0, 0.25) rgb(255, 255, 255)", "Duo 2×3 50% 0, 0%, 0% · 25% 0, 0%, 100%",
                      "Duo 2×3 50% 0, 0%, 0% · 25% 0, 0%, 100%"}, "#00000040"},
      {multi, "Noise", {"Multi 2 50% 25%"}, std::nullopt},
      {texture, "Texture", {"4 2 clipped"}, std::nullopt},
      {glass, "Glass", {"-45° 80% refraction 80% depth 20 dispersion 50% frost 4 splay 0%"}, std::nullopt},
  };
  // This order must match the order of the texts in `values`, since one index walks both.
  const F formats[] = {F::Hex, F::Rgb, F::Css, F::Hsl, F::Hsb};
  for (const Row& r : rows) {
    for (std::size_t f = 0; f < 5; ++f) {
      const InspectRow got = inspect_effect_row(doc::Effect{r.kind}, formats[f]);
      // One text stands for all the formats. Otherwise the format's index picks the text, so a row
      // needs exactly one entry or five; with two to four the index would run past the end.
      const std::string& want = r.values.size() == 1 ? r.values[0] : r.values[f];
      EXPECT_EQ(got, (InspectRow{r.label, want, r.color, std::nullopt})) << r.label << " " << color_format_name(formats[f]);
    }
  }
}

TEST(EffectRows, SizeText) {
  EXPECT_EQ(effect_size_text(0, 0), "0.01");
  // Infinity is not clamped to 1000: the check for finite values comes first and replaces it with
  // 0.5.
  EXPECT_EQ(effect_size_text(kInf, kInf), "0.5");
  // NaN becomes 0.5 before the sides are compared, so they count as equal and one number is
  // printed.
  EXPECT_EQ(effect_size_text(std::nan(""), 0.5), "0.5");
  EXPECT_EQ(effect_size_text(4, 4), "4");
  EXPECT_EQ(effect_size_text(4, 2), "4×2");
  EXPECT_EQ(effect_size_text(5000, -1), "1000×0.01");
  doc::Texture t;
  // A radius of 0 is still written, while an unset clip adds no word, which gives "4 0".
  t.size = 4;
  t.radius = 0;
  EXPECT_EQ(inspect_effect_row(doc::Effect{t}, ColorFormat::Hex).value, "4 0");
}

// The asset collector's icon test, on the listing's cases.
TEST(IsVectorIcon, NeedsAVectorShapeWithinSixteenLevels) {
  doc::Document d("Icons");
  NodeId rect_frame = add(d, 1, NodeType::Frame, 0, 0).id;
  add(d, rect_frame, NodeType::Rectangle, 0, 0);
  EXPECT_FALSE(is_vector_icon(d, rect_frame));  // true, but no vector shape found

  NodeId mixed = add(d, 1, NodeType::Frame, 0, 0).id;
  add(d, mixed, NodeType::Vector, 0, 0);
  // One visible text beside the vector is enough to rule the frame out.
  add(d, mixed, NodeType::Text, 0, 0);
  EXPECT_FALSE(is_vector_icon(d, mixed));

  NodeId with_hidden_text = add(d, 1, NodeType::Frame, 0, 0).id;
  add(d, with_hidden_text, NodeType::Star, 0, 0);
  // The same mix passes once the text is hidden, so hidden layers do not count against an icon.
  add(d, with_hidden_text, NodeType::Text, 0, 0).visible = false;
  EXPECT_TRUE(is_vector_icon(d, with_hidden_text));

  // Builds a chain of `levels` groups, the top one included, with a vector inside the innermost.
  // The loop starts at 1 because the top group is already the first level.
  auto nested = [&](int levels) {
    NodeId top = add(d, 1, NodeType::Group, 0, 0).id;
    NodeId at = top;
    for (int i = 1; i < levels; ++i) at = add(d, at, NodeType::Group, 0, 0).id;
    add(d, at, NodeType::Vector, 0, 0);
    return top;
  };
  // With 16 groups the vector is still found; one more group puts it out of reach, and the answer
  // becomes false.
  EXPECT_TRUE(is_vector_icon(d, nested(16)));
  EXPECT_FALSE(is_vector_icon(d, nested(17)));

  NodeId imaged = add(d, 1, NodeType::Frame, 0, 0).id;
  add(d, imaged, NodeType::Vector, 0, 0).strokes = {
      doc::Paint{.kind = doc::ImagePaint{}, .visible = false}};  // hidden image paints count too
  EXPECT_FALSE(is_vector_icon(d, imaged));
  EXPECT_FALSE(is_vector_icon(d, 999));
}

TEST(DevStatusList, ByStatusPageAndLimit) {
  doc::Document d("Dev");
  const NodeId page2 = doc::add_page(d, "Page 2").value_or(0);
  auto frame = [&](NodeId parent, NodeType type, std::string_view name, doc::DevStatus status) {
    doc::Node& n = add(d, parent, type, 0, 0);
    n.name = std::string(name);
    n.rare_mut().dev_status = status;
    return n.id;
  };
  // A hidden layer and the layers inside it are listed all the same. The inner frame below reports
  // page 1, the page it lies on, and not the frame that directly holds it.
  const NodeId hidden_id = frame(1, NodeType::Frame, "Hidden", doc::DevStatus::ReadyForDev);
  d.get_node_mut(hidden_id)->visible = false;
  const NodeId inner_id = frame(hidden_id, NodeType::Frame, "Inner", doc::DevStatus::Completed);
  // A layer without a status is left out even under the filter Any, as the expected lists below
  // show.
  frame(1, NodeType::Rectangle, "Plain", doc::DevStatus::None);
  const NodeId other_id = frame(page2, NodeType::Frame, "Other", doc::DevStatus::ReadyForDev);

  using S = doc::DevStatus;
  EXPECT_EQ(nodes_by_dev_status(d, DevStatusFilter::ReadyForDev),
            (std::vector<DevStatusItem>{{hidden_id, "Hidden", 1, S::ReadyForDev}, {other_id, "Other", page2, S::ReadyForDev}}));
  EXPECT_EQ(nodes_by_dev_status(d, DevStatusFilter::Any, NodeId{1}),
            (std::vector<DevStatusItem>{{hidden_id, "Hidden", 1, S::ReadyForDev}, {inner_id, "Inner", 1, S::Completed}}));
  EXPECT_EQ(nodes_by_dev_status(d, DevStatusFilter::Completed).size(), 1u);
  EXPECT_TRUE(nodes_by_dev_status(d, DevStatusFilter::Any, hidden_id).empty());  // not a page

  // With the three frames above this makes 603 layers with a status, more than the limit. If
  // kDevStatusItemLimit is ever raised above 603, this count has to grow too, or the size check
  // below fails.
  for (int i = 0; i < 600; ++i) add(d, page2, NodeType::Frame, 0, 0).rare_mut().dev_status = S::Completed;
  const auto capped = nodes_by_dev_status(d, DevStatusFilter::Any);
  EXPECT_EQ(capped.size(), kDevStatusItemLimit);
  // The cut is made at the end of the list, so the first layer found stays first.
  EXPECT_EQ(capped.front().id, hidden_id);
}

}  // namespace
}  // namespace sketvane::engine

namespace sketvane::engine {
namespace {

// One colour per row: its text in each format and the colour the row takes.
TEST(InspectRowWithColor, FormatsAndRowColourAsOneTable) {
  // Used for the red and blue channels of the last row, where the hex text shows each of them as
  // 00.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The two blue rows mark where opaque begins. Alpha 0.999 counts as opaque and shows no
  // percentage. Alpha 0.998 does not: it reads "· 100%" because 99.8 rounds up, yet its hex ends
  // in FE, since 0.998 × 255 = 254.49 rounds to 254.
  const struct {
    doc::Color color;
    const char* texts[5];  // hex, rgb, css, hsl, hsb
    const char* row_color;
  } rows[] = {
      {{1, 0, 0, 1}, {"#FF0000", "255, 0, 0", "rgb(255, 0, 0)", "0, 100%, 50%", "0, 100%, 100%"}, "#FF0000"},
      {{1, 0, 0, 0.5f},
       {"#FF0000 · 50%", "255, 0, 0 · 50%", "rgba(255, 0, 0, 0.5)", "0, 100%, 50% · 50%", "0, 100%, 100% · 50%"},
       "#FF000080"},
      {{0, 0, 1, 0.999f}, {"#0000FF", "0, 0, 255", "rgb(0, 0, 255)", "240, 100%, 50%", "240, 100%, 100%"}, "#0000FF"},
      {{0, 0, 1, 0.998f},
       {"#0000FF · 100%", "0, 0, 255 · 100%", "rgba(0, 0, 255, 1)", "240, 100%, 50% · 100%", "240, 100%, 100% · 100%"},
       "#0000FFFE"},
      {{nan, 1, nan, 1}, {"#00FF00", "0, 255, 0", "rgb(0, 255, 0)", "0, 0%, 0%", "0, 0%, 0%"}, "#00FF00"},
  };
  const ColorFormat formats[] = {ColorFormat::Hex, ColorFormat::Rgb, ColorFormat::Css, ColorFormat::Hsl,
                                 ColorFormat::Hsb};
  for (const auto& r : rows) {
    for (std::size_t f = 0; f < 5; ++f)
      EXPECT_EQ(format_color(formats[f], r.color), r.texts[f]) << r.texts[0] << " " << color_format_name(formats[f]);
    // Starts without a colour but with a token, so the comparison shows that the colour is added
    // and the label, value and token come through unchanged.
    const InspectRow plain{"Fill", "x", std::nullopt, "token"};
    EXPECT_EQ(inspect_row_with_color(plain, r.color), (InspectRow{"Fill", "x", std::string(r.row_color), "token"}));
    // A colour the row held before is replaced.
    const InspectRow held{"Fill", "x", std::string("#123456"), std::nullopt};
    EXPECT_EQ(inspect_row_with_color(held, r.color).color, r.row_color);
  }
}

}  // namespace
}  // namespace sketvane::engine
