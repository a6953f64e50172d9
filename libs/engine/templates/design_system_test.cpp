// The design-system starter as its users find it: the variables and their
// modes, what each sheet shows, the components' variants and properties,
// and the two sign-in screens that differ only in their Theme mode.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/utf8.hpp"
#include "doc/variables/style.hpp"
#include "doc/variables/variable.hpp"
#include "engine/components/variants.hpp"
#include "engine/templates/catalogue.hpp"
#include "engine/templates/design_system.hpp"
#include "engine/templates/template_test_support.hpp"

namespace sketvane::engine {
namespace {

namespace json = base::json;
using json::Array;
using json::Object;
using json::Value;
using testing::BuiltTemplate;

// Builds the whole starter again for each test, since GoogleTest constructs a fresh fixture every
// time, so a test may change variables or add instances without touching the next one. The tests
// read two things: the finished document through t.doc(), which gives what a layer shows, and the
// commands recorded in t.kit.sent, which give what the template asked for. Layers are found by
// name from a page downwards, so renaming a layer in the template breaks lookups here as well as
// the name checks.
struct DesignSystem : ::testing::Test {
  BuiltTemplate t{template_design_system, "Design system starter"};

  // The two pages are taken by position. The sheet-layout test checks that page 0 is "Foundations"
  // and page 1 "Components", so swapping them fails there by name.
  NodeId foundations() { return t.page(0); }
  NodeId components() { return t.page(1); }
  NodeId sheet(std::string_view name) { return t.child(foundations(), name); }
  NodeId on_components(std::string_view name) { return t.child(components(), name); }
  // The Theme mode set on the layer itself, or "" for none.
  std::string own_mode(NodeId id) {
    const doc::Collection* theme = doc::collection_by_id_or_name(t.doc().variables.collections, "Theme");
    // The map is keyed by collection id, not by name, so the Theme collection is looked up first.
    // A mode that comes from a parent frame has no entry here and reads as "".
    const auto& modes = t.node(id).rare().var_modes;
    auto it = modes.find(theme->id);
    if (it == modes.end()) return "";
    const doc::Mode* mode = doc::mode_by_name(*theme, it->second);
    // "?" keeps an entry whose mode no longer exists apart from having no entry at all. It equals
    // neither "" nor a real mode name, so an expectation on either one fails.
    return mode ? mode->name : "?";
  }
  // The variable name bound to the layer's field, or "" for none.
  std::string bound(NodeId id, std::string_view field) {
    // The map goes from field name to variable. It is resolved to the variable's name so that
    // tests can be written in names, with "?" for a binding whose variable is gone.
    const auto& b = t.node(id).rare().bound;
    auto it = b.find(field);
    if (it == b.end()) return "";
    const doc::Variable* v = doc::variable_by_id(t.doc().variables, it->second);
    return v ? v->name : "?";
  }
};

TEST_F(DesignSystem, ThemeAndSizesCollectionsWithTheirModesAndValues) {
  const doc::Variables& vars = t.doc().variables;
  // An ASSERT and not an EXPECT, because the next lines index both collections and would read past
  // the end if one were missing.
  ASSERT_EQ(vars.collections.size(), 2u);
  const doc::Collection& theme = vars.collections[0];
  const doc::Collection& sizes = vars.collections[1];
  EXPECT_EQ(theme.name, "Theme");
  // The order of the modes matters as well as their number: layers with no mode of their own show
  // the first one, so Light has to stand at index 0.
  ASSERT_EQ(theme.modes.size(), 2u);
  EXPECT_EQ(theme.modes[0].name, "Light");
  EXPECT_EQ(theme.modes[1].name, "Dark");
  EXPECT_EQ(sizes.name, "Sizes");
  ASSERT_EQ(sizes.modes.size(), 1u);
  EXPECT_EQ(sizes.modes[0].name, "Default");

  std::vector<std::string> names;
  for (const doc::Variable& v : vars.variables) names.push_back(v.name);
  // Compares order as well as content: nine colours in table order, then three radii, then four
  // spaces, 16 in all. Adding a variable to either table means adding it here at the same place.
  EXPECT_EQ(names, (std::vector<std::string>{"Surface", "Surface raised", "Text", "Text muted", "Primary",
                                             "Primary hover", "On primary", "Border", "Danger", "Radius/S",
                                             "Radius/M", "Radius/L", "Space/S", "Space/M", "Space/L", "Space/XL"}));
  // Each colour's first value is its Light one.
  for (const DesignThemeColor& c : design_system_theme()) {
    const doc::Variable* v = doc::variable_by_id(vars, c.name);
    ASSERT_NE(v, nullptr) << c.name;
    EXPECT_EQ(v->collection, theme.id);
    // get_if gives null when the value is held as another kind, so the ASSERT below proves that
    // both modes hold plain colours before either is read.
    const auto* light = std::get_if<doc::VariableValue::Color>(&v->values.at(theme.modes[0].id).value);
    const auto* dark = std::get_if<doc::VariableValue::Color>(&v->values.at(theme.modes[1].id).value);
    ASSERT_TRUE(light && dark) << c.name;
    EXPECT_EQ(light->value.to_hex(), c.light) << c.name;
    EXPECT_EQ(dark->value.to_hex(), c.dark) << c.name;
  }
  for (const DesignSize& s : design_system_sizes()) {
    const doc::Variable* v = doc::variable_by_id(vars, s.name);
    ASSERT_NE(v, nullptr) << s.name;
    // "Sizes" has a single mode, so each size has one number to check, read under that mode's id.
    const auto* n = std::get_if<doc::VariableValue::Number>(&v->values.at(sizes.modes[0].id).value);
    ASSERT_NE(n, nullptr) << s.name;
    EXPECT_EQ(n->value, s.value) << s.name;
  }
}

// The starter palette and type scale and nothing else; no layer names a
// paint style, since every colour is a literal bound to a variable.
TEST_F(DesignSystem, TheStarterThemeIsTheOnlyStylesAndNoLayerUsesAPaintStyle) {
  EXPECT_EQ(t.style_names(), testing::starter_theme_names());
  // Walks the document's nodes, not just the top-level sheets, so a style used deep inside a
  // variant is found too. Text styles are left out of the check because the Type sheet's specimens
  // link to them.
  for (const auto& [id, record] : t.doc().nodes()) {
    EXPECT_FALSE(record.get().rare().styles.fill) << id;
    EXPECT_FALSE(record.get().rare().styles.stroke) << id;
  }
}

TEST_F(DesignSystem, FoundationsHoldsFourSheetsSideBySideAlongTheTop) {
  ASSERT_EQ(t.doc().pages.size(), 2u);
  EXPECT_EQ(t.node(foundations()).name, "Foundations");
  EXPECT_EQ(t.node(components()).name, "Components");
  EXPECT_EQ(t.child_names(foundations()),
            (std::vector<std::string>{"Colours \u00B7 Light", "Colours \u00B7 Dark", "Type", "Sizes"}));
  struct Row {
    std::string_view name;
    double x, width;
    std::string_view mode;
  };
  // The sheets stand 80 apart: 0 + 520 + 80 = 600, 600 + 520 + 80 = 1200 and 1200 + 520 + 80 =
  // 1800. Widening one sheet means moving those to its right. An empty mode means that the sheet
  // sets none of its own.
  const Row rows[] = {{"Colours \u00B7 Light", 0, 520, "Light"},
                      {"Colours \u00B7 Dark", 600, 520, "Dark"},
                      {"Type", 1200, 520, ""},
                      {"Sizes", 1800, 400, ""}};
  for (const Row& row : rows) {
    const NodeId s = sheet(row.name);
    EXPECT_EQ(t.number(s, "x"), row.x) << row.name;
    EXPECT_EQ(t.number(s, "y"), 0) << row.name;
    EXPECT_EQ(t.number(s, "width"), row.width) << row.name;
    EXPECT_EQ(t.number(s, "cornerRadius"), 24) << row.name;
    EXPECT_EQ(own_mode(s), row.mode) << row.name;
    EXPECT_EQ(bound(s, "fill"), "Surface") << row.name;
    EXPECT_EQ(bound(s, "stroke"), "Border") << row.name;
    EXPECT_EQ(bound(s, "cornerRadius"), "Radius/L") << row.name;
    // The heading's first child is the title text, and its layer name has to equal the sheet's
    // name, which is also how later tests find it.
    EXPECT_EQ(t.child_names(t.child(s, "Heading")).front(), row.name);
  }
}

// Both colour sheets store the same literal colours; the Dark one shows the
// Dark values through its mode.
TEST_F(DesignSystem, TheDarkSheetShowsDarkValuesFromTheLiteralsOfTheLightOne) {
  const NodeId light = sheet("Colours \u00B7 Light");
  const NodeId dark = sheet("Colours \u00B7 Dark");
  std::vector<Value> light_sent, dark_sent;
  bool in_dark = false;
  // Commands are recorded in build order, so each layer created after a colour sheet belongs to
  // that sheet until the next one starts. The flag therefore changes only at a name that starts
  // with "Colours". A title text with such a name does no harm, as it ends in the same mode as its
  // sheet.
  for (const auto& [id, args] : t.kit.sent) {
    if (id != "node.create") continue;
    const Value* name = args.find("name");
    if (name && name->is_string() && name->as_string().starts_with("Colours")) in_dark = name->as_string().ends_with("Dark");
    // The Type sheet is built after the colour sheets, so its first command ends the part to
    // compare.
    if (name && name->is_string() && name->as_string() == "Type") break;
    // Copied before "x" is erased, so the recorded command stays as it was sent. Only the props
    // are compared; the layer name travels beside them and may differ between the sheets.
    Value props = *args.find("props");
    props.mut_object().erase("x");  // the sheets stand side by side
    (in_dark ? dark_sent : light_sent).push_back(std::move(props));
  }
  // One sheet, one heading, two heading texts, one "Swatches" frame, then three layers for each of
  // the nine colours (the entry, its "Colour" shape and its name text): 5 + 27 = 32. The count
  // also stops two empty lists from passing as equal.
  EXPECT_EQ(light_sent.size(), 1u + 1 + 2 + 1 + 9 * 3);
  EXPECT_EQ(light_sent, dark_sent);

  // From here on the checks read the colour shown, after binding and mode are applied. The
  // literals sent were equal, so a difference such as #FFFFFF against #121816 can come only from
  // the mode.
  EXPECT_EQ(t.fill(light), "#FFFFFF");
  EXPECT_EQ(t.fill(dark), "#121816");
  EXPECT_EQ(t.stroke(dark), "#34403B");
  EXPECT_EQ(t.fill(t.at(dark, {"Heading", "Colours \u00B7 Dark"})), "#F2F5F4");
  EXPECT_EQ(t.fill(t.at(dark, {"Heading", "The Theme collection's colour variables in this mode"})), "#9FADA8");
  EXPECT_EQ(t.fill(t.at(light, {"Heading", "The Theme collection's colour variables in this mode"})), "#5C6B66");
  for (const DesignThemeColor& c : design_system_theme()) {
    EXPECT_EQ(t.fill(t.at(light, {"Swatches", c.name, "Colour"})), c.light) << c.name;
    EXPECT_EQ(t.fill(t.at(dark, {"Swatches", c.name, "Colour"})), c.dark) << c.name;
    EXPECT_EQ(t.number(t.at(dark, {"Swatches", c.name, "Colour"}), "cornerRadius"), 12) << c.name;
    EXPECT_EQ(t.fill(t.at(dark, {"Swatches", c.name, c.name})), "#F2F5F4") << c.name;
  }
  // The Type and Sizes sheets set no mode, so they show the Light values of "Surface" and "Text".
  EXPECT_EQ(t.fill(sheet("Type")), "#FFFFFF");
  EXPECT_EQ(t.fill(t.at(sheet("Sizes"), {"Heading", "Sizes"})), "#14201C");
}

TEST_F(DesignSystem, TheTypeSheetDescribesEachStyleInWholeNumbers) {
  const std::string_view descriptions[] = {
      "Display \u00B7 Bold 48 / 56",         "Heading/L \u00B7 Bold 30 / 38",  "Heading/M \u00B7 Semi Bold 22 / 30",
      "Heading/S \u00B7 Semi Bold 17 / 24", "Body/L \u00B7 Regular 18 / 28", "Body/M \u00B7 Regular 15 / 22",
      "Body/S \u00B7 Regular 13 / 18",      "Label/M \u00B7 Medium 14 / 20", "Label/S \u00B7 Medium 12 / 16"};
  // Counts characters and not bytes, so the figure holds even if the line contains characters that
  // take several bytes in UTF-8.
  EXPECT_EQ(base::utf8::char_count(kDesignSpecimen), 24u);
  const NodeId type = sheet("Type");
  const std::vector<NodeId> rows = t.children(type);
  // The extra one is the "Heading", which comes first. That is why the row for style i is read at
  // i + 1 below.
  ASSERT_EQ(rows.size(), 1u + std::size(descriptions));
  const std::span<const doc::Style> styles(t.doc().styles.data(), t.doc().styles.size());
  for (std::size_t i = 0; i < std::size(descriptions); ++i) {
    // The descriptions are matched to the type scale by index, so both lists must keep the same
    // order and length.
    const KitTextStyle& style = starter_type_scale()[i];
    const NodeId row = rows[i + 1];
    EXPECT_EQ(t.node(row).name, style.name);
    const std::vector<NodeId> texts = t.children(row);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(t.node(texts[0]).as<doc::NodeKind::Text>()->characters, descriptions[i]);
    EXPECT_EQ(bound(texts[0], "fill"), "Text muted");
    EXPECT_EQ(t.node(texts[1]).as<doc::NodeKind::Text>()->characters, kDesignSpecimen);
    // The layer holds a reference to its style, so it is resolved against the document's styles
    // and compared by name. This shows that the specimen is linked to the style and does not
    // merely look like it.
    const doc::Style* linked = doc::style_by_name(styles, *t.node(texts[1]).rare().styles.text);
    ASSERT_NE(linked, nullptr);
    EXPECT_EQ(linked->name, style.name);
    EXPECT_EQ(bound(texts[1], "fill"), "Text");
  }
}

// Radius entries go to the row and the rest to the column, each in table
// order; a changed Space or Radius value reaches its bar or corner.
TEST_F(DesignSystem, TheSizesSheetFollowsItsVariables) {
  const NodeId sizes = sheet("Sizes");
  EXPECT_EQ(t.child_names(t.child(sizes, "Radius")), (std::vector<std::string>{"Radius/S", "Radius/M", "Radius/L"}));
  EXPECT_EQ(t.child_names(t.child(sizes, "Space")),
            (std::vector<std::string>{"Space/S", "Space/M", "Space/L", "Space/XL"}));
  for (const DesignSize& s : design_system_sizes()) {
    // The name's prefix decides both the group and the field to read: a "Radius" entry shows its
    // value as the corner of a "Corner" shape, any other entry as the width of a "Space" bar.
    const bool radius = s.name.starts_with("Radius");
    const NodeId entry = t.at(sizes, {radius ? "Radius" : "Space", s.name});
    const NodeId shape = t.child(entry, radius ? "Corner" : "Space");
    EXPECT_EQ(t.number(shape, radius ? "cornerRadius" : "width"), s.value) << s.name;
    // The caption is taken as the last child, after the shape, and its number goes through the
    // template kit's own formatter so that both sides write it alike.
    EXPECT_EQ(t.node(t.children(entry).back()).as<doc::NodeKind::Text>()->characters,
              std::string(s.name) + " \u00B7 " + kit_number_text(s.value));
  }
  EXPECT_EQ(t.fill(t.at(sizes, {"Space", "Space/L", "Space"})), "#1F6F5C");
  EXPECT_EQ(t.number(t.at(sizes, {"Space", "Space/L", "Space"}), "cornerRadius"), 3);

  // Space/L is read as well to show that each bar follows its own variable: Space/M becomes 30
  // while Space/L stays 24.
  t.run("variable.set", Value(Object{{"variable", "Space/M"}, {"value", Value(30)}}));
  EXPECT_EQ(t.number(t.at(sizes, {"Space", "Space/M", "Space"}), "width"), 30);
  EXPECT_EQ(t.number(t.at(sizes, {"Space", "Space/L", "Space"}), "width"), 24);

  // Every panel takes its corners from Radius/L: the sheets, the Card and
  // the two screens (and the Card's instances would follow it).
  t.run("variable.set", Value(Object{{"variable", "Radius/L"}, {"value", Value(4)}}));
  for (NodeId panel : {sheet("Colours \u00B7 Light"), sheet("Colours \u00B7 Dark"), sheet("Type"), sizes,
                       on_components("Card"), on_components("Example \u00B7 Light"),
                       on_components("Example \u00B7 Dark")})
    EXPECT_EQ(t.number(panel, "cornerRadius"), 4) << t.node(panel).name;
  EXPECT_EQ(t.number(t.at(sizes, {"Radius", "Radius/L", "Corner"}), "cornerRadius"), 4);
  // Radius/M keeps its 12, so the corner samples are bound one by one and not all to Radius/L.
  EXPECT_EQ(t.number(t.at(sizes, {"Radius", "Radius/M", "Corner"}), "cornerRadius"), 12);
}

// The Button set's nine variants, as the Light mode shows them.
TEST_F(DesignSystem, TheButtonSetHasNineVariantsOfTypeAndState) {
  struct Row {
    std::string_view name;
    double x, y;
    std::string_view fill, stroke, label;
    double opacity;
  };
  // The grid steps 150 to the right per State and 68 down per Type, so Secondary (row 1) and
  // Disabled (column 2) give x = 2 * 150 = 300 and y = 1 * 68 = 68. Disabled keeps the Default
  // colours and differs by its 0.4 opacity alone. "none" means that no paint is shown, as for
  // Ghost, which gets a fill only on Hover.
  const Row rows[] = {
      {"Type=Primary, State=Default", 0, 0, "#1F6F5C", "none", "#FFFFFF", 1},
      {"Type=Primary, State=Hover", 150, 0, "#185848", "none", "#FFFFFF", 1},
      {"Type=Primary, State=Disabled", 300, 0, "#1F6F5C", "none", "#FFFFFF", 0.4},
      {"Type=Secondary, State=Default", 0, 68, "#FFFFFF", "#D8DFDC", "#14201C", 1},
      {"Type=Secondary, State=Hover", 150, 68, "#F5F7F6", "#D8DFDC", "#14201C", 1},
      {"Type=Secondary, State=Disabled", 300, 68, "#FFFFFF", "#D8DFDC", "#14201C", 0.4},
      {"Type=Ghost, State=Default", 0, 136, "none", "none", "#1F6F5C", 1},
      {"Type=Ghost, State=Hover", 150, 136, "#F5F7F6", "none", "#1F6F5C", 1},
      {"Type=Ghost, State=Disabled", 300, 136, "none", "none", "#1F6F5C", 0.4},
  };
  const NodeId set = on_components("Button");
  EXPECT_EQ(t.node(set).type(), doc::NodeType::ComponentSet);
  const std::vector<NodeId> variants = t.children(set);
  ASSERT_EQ(variants.size(), std::size(rows));
  // The properties are read back from the finished set. Two entries with three values each show
  // that the "Type=..., State=..." names were spelled alike in all nine variants; one misspelled
  // value would appear as a fourth.
  EXPECT_EQ(variant_properties(t.doc(), set),
            (std::vector<VariantProperty>{{"Type", {"Primary", "Secondary", "Ghost"}},
                                          {"State", {"Default", "Hover", "Disabled"}}}));
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    const Row& row = rows[i];
    const NodeId v = variants[i];
    EXPECT_EQ(t.node(v).name, row.name);
    // x and y are read from the create command, which was sent before the variants were combined,
    // so this checks where each one was first placed. The ASSERT below also shows that no variant
    // was created twice.
    const std::vector<Value> made = t.sent_named("node.create", row.name);
    ASSERT_EQ(made.size(), 1u) << row.name;
    EXPECT_EQ(made[0].find("props")->find("x")->as_f64(), row.x) << row.name;
    EXPECT_EQ(made[0].find("props")->find("y")->as_f64(), row.y) << row.name;
    EXPECT_EQ(t.fill(v), row.fill) << row.name;
    EXPECT_EQ(t.stroke(v), row.stroke) << row.name;
    // Opacity is stored as a float, and 0.4 has no exact binary form: as a float it is off from
    // the double by about 6e-9. An exact comparison would fail.
    EXPECT_NEAR(t.node(v).opacity, row.opacity, 1e-6) << row.name;
    EXPECT_EQ(t.number(v, "cornerRadius"), 12) << row.name;
    EXPECT_EQ(bound(v, "cornerRadius"), "Radius/M") << row.name;
    const std::vector<NodeId> label = t.children(v);
    ASSERT_EQ(label.size(), 1u);
    EXPECT_EQ(t.node(label[0]).as<doc::NodeKind::Text>()->characters, "Button");
    EXPECT_EQ(t.fill(label[0]), row.label) << row.name;
  }
}

// "Label" set on an instance stays when the instance switches variant; the
// Dark mode reaches into instances.
TEST_F(DesignSystem, AButtonInstanceKeepsItsLabelAcrossVariantsAndFollowsItsFrameMode) {
  const NodeId dark = on_components("Example \u00B7 Dark");
  // The instance is placed inside the Dark screen and gets no mode itself, so the Dark colours
  // below must be inherited from the frame.
  const NodeId button = t.instance_of(on_components("Button"), dark);
  t.set_properties(button, Value(Object{{"Label", "Go"}}));
  // Looks the text layer up again on each call, so the check still holds if switching the variant
  // replaces the instance's layers.
  const auto label = [&] { return t.node(t.children(button)[0]).as<doc::NodeKind::Text>()->characters; };
  EXPECT_EQ(label(), "Go");
  EXPECT_EQ(t.fill(button), "#58C2A6");
  EXPECT_EQ(t.fill(t.children(button)[0]), "#0C1A16");
  // "Label" is left out of this call on purpose: the text set earlier has to survive a variant
  // change that does not mention it.
  t.set_properties(button, Value(Object{{"Type", "Secondary"}, {"State", "Hover"}}));
  EXPECT_EQ(label(), "Go");
  EXPECT_EQ(t.get(button).find("mainComponentName")->as_string(), "Type=Secondary, State=Hover");
  EXPECT_EQ(t.fill(button), "#1C2421");
  EXPECT_EQ(t.stroke(button), "#34403B");
  t.set_properties(button, Value(Object{{"Type", "Ghost"}, {"State", "Disabled"}}));
  EXPECT_EQ(label(), "Go");
  // Ghost has no fill outside Hover, in Dark as in Light, and the 0.4 opacity comes from the
  // Disabled variant.
  EXPECT_EQ(t.fill(button), "none");
  EXPECT_NEAR(t.node(button).opacity, 0.4, 1e-6);
}

TEST_F(DesignSystem, TheInputSetsFieldAndHelperFollowTheirState) {
  struct Row {
    std::string_view name;
    double x;
    std::string_view border_variable, border;
    double weight;
    std::string_view helper, helper_variable, helper_fill;
  };
  // The variants are 300 wide and stand 40 apart, so x goes 0, 340, 680. Focus changes the
  // stroke's colour and weight, while Error changes the colour and the helper text but keeps the
  // weight at 1.
  const Row rows[] = {
      {"State=Default", 0, "Border", "#D8DFDC", 1, "Helper text", "Text muted", "#5C6B66"},
      {"State=Focus", 340, "Primary", "#1F6F5C", 2, "Helper text", "Text muted", "#5C6B66"},
      {"State=Error", 680, "Danger", "#B4472E", 1, "This field is required", "Danger", "#B4472E"},
  };
  const NodeId set = on_components("Input");
  const std::vector<NodeId> variants = t.children(set);
  ASSERT_EQ(variants.size(), std::size(rows));
  EXPECT_EQ(variant_properties(t.doc(), set),
            (std::vector<VariantProperty>{{"State", {"Default", "Focus", "Error"}}}));
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    const Row& row = rows[i];
    const NodeId v = variants[i];
    EXPECT_EQ(t.node(v).name, row.name);
    EXPECT_EQ(t.sent_named("node.create", row.name).at(0).find("props")->find("x")->as_f64(), row.x);
    EXPECT_EQ(t.number(v, "width"), 300);
    // The helper layer is named after its own text, so its name varies with the state. That is why
    // it is fetched by position below, as the last child.
    EXPECT_EQ(t.child_names(v), (std::vector<std::string>{"Label", "Field", std::string(row.helper)}));
    const NodeId field = t.child(v, "Field");
    EXPECT_EQ(bound(field, "stroke"), row.border_variable) << row.name;
    EXPECT_EQ(t.stroke(field), row.border) << row.name;
    EXPECT_EQ(t.number(field, "strokeWeight"), row.weight) << row.name;
    EXPECT_EQ(t.fill(field), "#FFFFFF");
    EXPECT_EQ(t.number(field, "cornerRadius"), 12);
    const NodeId helper = t.children(v).back();
    EXPECT_EQ(bound(helper, "fill"), row.helper_variable) << row.name;
    EXPECT_EQ(t.fill(helper), row.helper_fill) << row.name;
  }
}

TEST_F(DesignSystem, TheCardHoldsAPrimaryButtonThatReadsOpenAndTwoTextProperties) {
  const NodeId card = on_components("Card");
  EXPECT_EQ(t.node(card).type(), doc::NodeType::Component);
  EXPECT_EQ(t.number(card, "width"), 320);
  EXPECT_EQ(t.number(card, "y"), 480);
  EXPECT_EQ(t.fill(card), "#F5F7F6");
  EXPECT_EQ(bound(card, "fill"), "Surface raised");
  const std::vector<NodeId> inside = t.children(card);
  // The first child holds the two texts and the second is the button; the instance checks below
  // rely on that order.
  ASSERT_EQ(inside.size(), 2u);
  const NodeId button = inside[1];
  ASSERT_EQ(t.node(button).type(), doc::NodeType::Instance);
  EXPECT_EQ(t.get(button).find("mainComponentName")->as_string(), "Type=Primary, State=Default");
  // The Button variants themselves read "Button", so "Open" shows that the Card set the label on
  // its nested instance.
  EXPECT_EQ(t.node(t.children(button)[0]).as<doc::NodeKind::Text>()->characters, "Open");

  // An instance of the Card: its Title and Body change its two texts.
  const NodeId copy = t.instance_of(card, components());
  t.set_properties(copy, Value(Object{{"Title", "Trail notes"}, {"Body", "Two lines."}}));
  const std::vector<NodeId> words = t.children(t.children(copy)[0]);
  ASSERT_EQ(words.size(), 2u);
  EXPECT_EQ(t.node(words[0]).as<doc::NodeKind::Text>()->characters, "Trail notes");
  EXPECT_EQ(t.node(words[1]).as<doc::NodeKind::Text>()->characters, "Two lines.");
  // The nested button in the copy still reads "Open": the label set inside the Card carries
  // through to instances of the Card, and setting Title and Body leaves it alone.
  EXPECT_EQ(t.node(t.children(t.children(copy)[1])[0]).as<doc::NodeKind::Text>()->characters, "Open");
}

// The two screens come from the same steps: layer by layer only the
// screen's name, x and Theme mode differ, and every literal sent is the
// same; what they show differs by the mode.
TEST_F(DesignSystem, TheTwoScreensDifferOnlyInNameXAndMode) {
  const NodeId light = on_components("Example \u00B7 Light");
  const NodeId dark = on_components("Example \u00B7 Dark");
  EXPECT_EQ(t.number(light, "x"), 1120);
  EXPECT_EQ(t.number(dark, "x"), 1600);
  // The Light screen ends at 1120 + 400 = 1520, which leaves 80 before the Dark one at 1600.
  EXPECT_EQ(t.number(light, "x") + t.number(light, "width"), 1520);
  EXPECT_EQ(own_mode(light), "Light");
  EXPECT_EQ(own_mode(dark), "Dark");

  // Layer by layer, in the same order, with the same kinds, names, places,
  // bindings and instance links.
  std::vector<NodeId> a{light}, b{dark};
  std::size_t compared = 0;
  // Walks both trees in step, with one stack each. Children are pushed in the same order on both
  // sides, so the two popped layers are counterparts as long as the trees match, and the ASSERT
  // stops the walk if the Dark side runs out first.
  while (!a.empty()) {
    ASSERT_FALSE(b.empty());
    const doc::Node& x = t.node(a.back());
    const doc::Node& y = t.node(b.back());
    a.pop_back();
    b.pop_back();
    ++compared;
    EXPECT_EQ(x.type(), y.type());
    // The root is the one layer allowed to differ in name, position and mode. Below it the mode
    // maps must match too, so no inner layer may set a mode for one screen alone.
    if (x.id != light) {
      EXPECT_EQ(x.name, y.name);
      EXPECT_EQ(x.transform, y.transform) << x.name;
      EXPECT_EQ(x.rare().var_modes, y.rare().var_modes) << x.name;
    }
    EXPECT_EQ(x.width, y.width) << x.name;
    EXPECT_EQ(x.height, y.height) << x.name;
    EXPECT_EQ(x.rare().bound, y.rare().bound) << x.name;
    EXPECT_EQ(x.rare().overrides, y.rare().overrides) << x.name;
    if (x.type() == doc::NodeType::Instance) {
      // Both screens must use the very same main component, so the ids are compared directly here,
      // unlike the layers' own ids.
      EXPECT_EQ(x.as<doc::NodeKind::Instance>()->component, y.as<doc::NodeKind::Instance>()->component) << x.name;
    }
    for (NodeId c : x.children) a.push_back(c);
    for (NodeId c : y.children) b.push_back(c);
  }
  // Layers left over here would be extra ones in the Dark screen, which the loop cannot see
  // because it ends with the Light side.
  EXPECT_TRUE(b.empty());
  EXPECT_GT(compared, 15u);

  // What was sent for the two differs in the name and x of the screen and
  // the mode alone.
  std::vector<std::pair<std::string, Value>> first, second;
  bool in_second = false, started = false;
  for (const auto& [id, args] : t.kit.sent) {
    const Value* name = args.find("name");
    if (id == "node.create" && name && name->is_string() && name->as_string().starts_with("Example")) {
      // Commands before the first screen, which built the sheets and components, are skipped.
      // After that each command counts for the screen created last, so a step sent once the Dark
      // screen is done would make the two lists unequal in size.
      started = true;
      in_second = name->as_string().ends_with("Dark");
    }
    if (started) (in_second ? second : first).emplace_back(id, args);
  }
  ASSERT_EQ(first.size(), second.size());
  ASSERT_GT(first.size(), 10u);
  // Ids differ between the two by construction; every other member of
  // every command is the same but for two.
  const auto without_ids = [](Value args) {
    // Takes its argument by value, so the erasing works on a copy and the recorded commands stay
    // whole.
    for (std::string_view key : {"ids", "id", "parent", "layer", "component"}) args.mut_object().erase(key);
    return args;
  };
  std::size_t differing = 0;
  for (std::size_t i = 0; i < first.size(); ++i) {
    EXPECT_EQ(first[i].first, second[i].first);
    if (!(without_ids(first[i].second) == without_ids(second[i].second))) ++differing;
  }
  EXPECT_EQ(differing, 2u);  // the screen's node.create (name, x) and its variable.setMode

  struct Shown {
    std::vector<std::string_view> path;
    bool stroke;
    std::string_view light, dark;
  };
  // An empty path stands for the screen itself. The texts need no mode of their own: they take the
  // screen's through the frame between.
  const Shown shown[] = {
      {{}, false, "#FFFFFF", "#121816"},
      {{}, true, "#D8DFDC", "#34403B"},
      {{"Words", "Welcome back"}, false, "#14201C", "#F2F5F4"},
      {{"Words", "Sign in to plan your next walk."}, false, "#5C6B66", "#9FADA8"},
  };
  for (const Shown& s : shown) {
    NodeId l = light, d = dark;
    for (std::string_view n : s.path) {
      l = t.child(l, n);
      d = t.child(d, n);
    }
    EXPECT_EQ(s.stroke ? t.stroke(l) : t.fill(l), s.light);
    EXPECT_EQ(s.stroke ? t.stroke(d) : t.fill(d), s.dark);
  }
  const NodeId sign_in_light = t.children(t.child(light, "Actions"))[0];
  const NodeId sign_in_dark = t.children(t.child(dark, "Actions"))[0];
  // These colours belong to layers inside instances, so they show that the screen's mode reaches
  // through the instance to the button's fill and its label.
  EXPECT_EQ(t.fill(sign_in_light), "#1F6F5C");
  EXPECT_EQ(t.fill(sign_in_dark), "#58C2A6");
  EXPECT_EQ(t.fill(t.children(sign_in_light)[0]), "#FFFFFF");
  EXPECT_EQ(t.fill(t.children(sign_in_dark)[0]), "#0C1A16");
}

TEST_F(DesignSystem, TheScreensInputsAndButtonsStretchAndTheSecondButtonIsGhost) {
  const NodeId screen = on_components("Example \u00B7 Light");
  const std::vector<NodeId> inside = t.children(screen);
  ASSERT_EQ(inside.size(), 4u);
  EXPECT_EQ(t.node(inside[0]).name, "Words");
  EXPECT_EQ(t.node(inside[3]).name, "Actions");
  const std::vector<NodeId> buttons = t.children(inside[3]);
  ASSERT_EQ(buttons.size(), 2u);
  struct Row {
    NodeId id;
    std::string_view variant;
    std::vector<std::string> texts;
  };
  const Row rows[] = {
      {inside[1], "State=Default", {"Email", std::string(kDesignSampleEmail)}},
      {inside[2], "State=Focus", {"Password", "\u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022"}},
      {buttons[0], "Type=Primary, State=Default", {"Sign in"}},
      {buttons[1], "Type=Ghost, State=Default", {"Create an account"}},
  };
  EXPECT_EQ(base::utf8::char_count(kDesignSampleEmail), 22u);
  // The content width: 400 less the padding on both sides, and less the
  // panel's 1-wide inside stroke, which takes room in auto layout.
  const double content = t.number(screen, "width") - 2 * 40 - 2 * t.number(screen, "strokeWeight");
  // 400 - 2 * 40 - 2 * 1 = 318. The inputs and buttons are expected to fill exactly this width.
  EXPECT_EQ(content, 318);
  for (const Row& row : rows) {
    EXPECT_EQ(t.number(row.id, "width"), content) << row.variant;
    EXPECT_EQ(t.get(row.id).find("mainComponentName")->as_string(), row.variant);
    std::vector<std::string> texts;
    std::vector<NodeId> todo{row.id};
    // Goes level by level: the front id is taken and its children join the end. An input's label,
    // a direct child, therefore comes before the value nested in its field, giving "Email" and
    // then the address.
    while (!todo.empty()) {
      const doc::Node& n = t.node(todo.front());
      todo.erase(todo.begin());
      // Helper texts are passed over by layer name. That is enough here because both inputs use
      // states whose helper is "Helper text".
      if (const auto* text = n.as<doc::NodeKind::Text>(); text && n.name != "Helper text") texts.push_back(text->characters);
      for (NodeId c : n.children) todo.push_back(c);
    }
    EXPECT_EQ(texts, row.texts) << row.variant;
  }
  // The Focus input's field has the 2-wide Primary stroke; the labels of
  // the stretched buttons stay centred.
  EXPECT_EQ(t.number(t.child(inside[2], "Field"), "strokeWeight"), 2);
  for (NodeId button : buttons) {
    const NodeId label = t.children(button)[0];
    // With equal margins, twice the left margin plus the label's width makes up the whole button:
    // a label 60 wide would sit at x = 129, and 2 * 129 + 60 = 318. The tolerance of 1 allows x to
    // be half a unit off.
    EXPECT_NEAR(t.number(label, "x") * 2 + t.number(label, "width"), content, 1) << t.node(label).as<doc::NodeKind::Text>()->characters;
  }
  // Only the Type property changed the second button's variant.
  bool found = false;
  for (const auto& [id, args] : t.kit.sent) {
    if (id != "instance.setProperties") continue;
    const Value* p = args.find("properties");
    if (!p->find("Type")) continue;
    found = true;
    // State has to be absent and not merely "Default", so the instance keeps the state it was made
    // with. The flag set above makes the test fail if no command with a Type was sent at all.
    EXPECT_EQ(p->find("State"), nullptr);
    EXPECT_EQ(p->find("Type")->as_string(), "Ghost");
  }
  EXPECT_TRUE(found);
}

// A Dark value changed by a user reaches the Dark screen and the Dark sheet
// and nothing else.
TEST_F(DesignSystem, ChangingADarkValueChangesOnlyTheDarkScreenAndSheet) {
  // A full copy taken before the change, so that each node can be compared with its earlier self
  // afterwards.
  const doc::Document before = t.doc();
  t.run("variable.set", Value(Object{{"variable", "Surface"}, {"mode", "Dark"}, {"value", "#000000"}}));
  const NodeId dark_sheet = sheet("Colours \u00B7 Dark");
  const NodeId dark_screen = on_components("Example \u00B7 Dark");
  std::size_t changed = 0;
  for (const auto& [id, record] : t.doc().nodes()) {
    const doc::Node* was = before.node(id);
    // A node that the copy does not have counts as changed too, so a layer added by the command
    // would also have to lie within the Dark sheet or screen.
    if (was && record.get() == *was) continue;
    ++changed;
    EXPECT_TRUE(t.within(id, dark_sheet) || t.within(id, dark_screen)) << id << " \"" << record.get().name << "\"";
  }
  EXPECT_GE(changed, 4u);  // the sheet, its Surface swatch, the screen and its fields
  EXPECT_EQ(t.fill(dark_sheet), "#000000");
  EXPECT_EQ(t.fill(dark_screen), "#000000");
  EXPECT_EQ(t.fill(t.at(dark_sheet, {"Swatches", "Surface", "Colour"})), "#000000");
  EXPECT_EQ(t.fill(sheet("Colours \u00B7 Light")), "#FFFFFF");
}

TEST_F(DesignSystem, TheBuiltTreeIsSoundAndEveryInstanceIsInSync) {
  testing::expect_sound_and_in_sync(t);
  // One button in the Card, then two inputs and two buttons on each of the two screens: 1 + 2 * 4
  // = 9.
  EXPECT_EQ(t.of_type(doc::NodeType::Instance).size(), 1u + 2 * 4);
}

// The check above would see an instance its main component left behind.
TEST_F(DesignSystem, TheSyncCheckSeesAStaleInstance) {
  doc::Document stale = t.doc();
  const NodeId primary = t.children(on_components("Button"))[0];
  // Writes to the node directly in a copy of the document, without a command, so nothing brings
  // the instances up to date and they fall behind their main component.
  stale.get_node_mut(primary)->opacity = 0.5f;
  std::vector<NodeId> expected;
  // The lists are compared as vectors, so the order counts as well: the ids are gathered in the
  // order in which the document's instances are listed. The Ghost buttons point to another variant
  // and are not among them.
  for (NodeId id : t.of_type(doc::NodeType::Instance))
    if (t.node(id).as<doc::NodeKind::Instance>()->component == primary) expected.push_back(id);
  EXPECT_EQ(expected.size(), 3u);  // the Card's button and the two Sign in buttons
  EXPECT_EQ(testing::stale_instances(stale, t.kit.engine.services().commit), expected);
}

// A command refused in the middle ends the build with that command's own
// error: variants made before stay uncombined and no screen is built.

TEST(DesignSystemBuild, AFailingCommandEndsTheBuildWithItsOwnError) {
  const CommandRegistry table = testing::table_without("component.combineVariants");
  TemplateKit kit = make_template_kit("Design system starter");
  // The engine keeps a pointer to the table, so the table has to outlive each use of the kit, and
  // it has to be set before the template runs.
  kit.engine.commands = &table;
  auto done = template_design_system(kit);
  ASSERT_FALSE(done);
  // The same command is run directly to get the expected text. Its arguments differ from the
  // template's, so equal errors show that the refusal does not depend on them and that the
  // template passes it on without adding words of its own.
  auto direct = execute_command(kit.engine, "component.combineVariants", Value(Object{{"ids", Value(Array{})}}));
  ASSERT_FALSE(direct);
  EXPECT_EQ(done.error().to_string(), direct.error().to_string());
  const doc::Document& d = *kit.engine.tabs.front().document;
  const std::vector<NodeId> left = d.node(d.pages.at(1))->children.to_vector();
  // The nine are the Button variants, still plain components on the page. The Button set is the
  // first to be combined, so the build stops before any Input variant, the Card or a screen is
  // added.
  EXPECT_EQ(left.size(), 9u);
  for (NodeId id : left) EXPECT_EQ(d.node(id)->type(), doc::NodeType::Component);
}

}  // namespace
}  // namespace sketvane::engine
