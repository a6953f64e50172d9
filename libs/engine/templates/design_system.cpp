/*
 * Builds a two-page design system: sheets of colours, text styles and sizes on the first page,
 * then a button set, an input set, a card and two sign-in screens on the second.
 * template_design_system runs the steps in order, and the builders share the kit and the node ids
 * they hand on. Layers are first drawn with literal values and then bound to variables by name, so
 * the two variable collections have to exist before the first panel. The sets come before the card
 * and the screens, which hold instances of them. The first error is returned up the chain at once,
 * and nothing here undoes the steps before it.
 */
#include "engine/templates/design_system.hpp"

#include <string>
#include <vector>

#include "engine/templates/kit_values_p.hpp"

namespace sketvane::engine {

namespace json = base::json;
using json::Array;
using json::Object;
using json::Value;
using namespace kit_values;

// ---- the template's tables, in the order the build uses them

constexpr std::string_view kThemeModes[] = {"Light", "Dark"};

// Each row is a variable's name with its light and its dark colour, in the order of kThemeModes.
// The bindings below refer to these names as plain text, so renaming a row means changing those
// strings as well. The row order is also the order of the swatches.
constexpr DesignThemeColor kTheme[] = {
    {"Surface", "#FFFFFF", "#121816"},       {"Surface raised", "#F5F7F6", "#1C2421"},
    {"Text", "#14201C", "#F2F5F4"},          {"Text muted", "#5C6B66", "#9FADA8"},
    {"Primary", "#1F6F5C", "#58C2A6"},       {"Primary hover", "#185848", "#7AD3BA"},
    {"On primary", "#FFFFFF", "#0C1A16"},    {"Border", "#D8DFDC", "#34403B"},
    {"Danger", "#B4472E", "#F08A72"},
};

// One mode, matching the single value that size_variables gives each variable.
constexpr std::string_view kSizesModes[] = {"Default"};

// The part before the slash matters: design_system_sizes_sheet draws names that start with
// "Radius" as corners and the others as bars. "Radius/M" and "Radius/L" are also bound by name in
// the components and panels.
constexpr DesignSize kSizes[] = {
    {"Radius/S", 6}, {"Radius/M", 12}, {"Radius/L", 24}, {"Space/S", 8},
    {"Space/M", 16}, {"Space/L", 24},  {"Space/XL", 40},
};

// Sample texts: they name the invented brand, no real person or company.
const std::string_view kDesignSpecimen = "Brackwend maps each path";
const std::string_view kDesignSampleEmail = "marianne@brackwend.app";

namespace {

// The Button set: per type, the fill variable of its Default and Disabled
// states (empty: no fill), of its Hover state, its label's variable and
// whether it has a border.
struct ButtonType {
  // Becomes the "Type=" part of the variant's name, which is also the word an instance uses to
  // choose it.
  std::string_view name;
  std::string_view fill;
  std::string_view hover_fill;
  std::string_view label;
  bool border = false;
};
// Ghost shows why the fills are separate: it has none in Default and Disabled but takes "Surface
// raised" in Hover. Its label uses "Primary", since "On primary" would be white on a white surface
// in Light mode.
constexpr ButtonType kButtonTypes[] = {
    {"Primary", "Primary", "Primary hover", "On primary", false},
    {"Secondary", "Surface", "Surface raised", "Text", true},
    {"Ghost", "", "Surface raised", "Primary", false},
};
// The position in this list sets a variant's column. design_system_button_set compares against the
// words "Hover" and "Disabled", so they must stay the same in both places.
constexpr std::string_view kButtonStates[] = {"Default", "Hover", "Disabled"};

// The Input set's states: the field's border variable and weight, the
// helper's text and variable.
struct InputState {
  std::string_view name;
  std::string_view border;
  // Stored as a literal, as no size variable covers it; this is how Focus gets a border twice as
  // thick as the other states.
  double stroke_weight = 1;
  std::string_view helper;
  std::string_view helper_fill;
};
// The sign-in screens ask for "Focus" by name. Error changes the border and the helper together,
// so the state is told by words as well as by colour.
constexpr InputState kInputStates[] = {
    {"Default", "Border", 1, "Helper text", "Text muted"},
    {"Focus", "Primary", 2, "Helper text", "Text muted"},
    {"Error", "Danger", 1, "This field is required", "Danger"},
};

// The sign-in screens: the mode and the screen's x.
struct ExampleScreen {
  std::string_view mode;
  double x = 0;
};
// The last input variant ends at 680 + 300 = 980, so the first screen at 1120 stands clear of the
// components. Screens are 400 wide, so Light ends at 1520 and leaves 80 before Dark.
constexpr ExampleScreen kExamples[] = {{"Light", 1120}, {"Dark", 1600}};

// Ten bullets (U+2022) stand for the password.
constexpr std::string_view kPasswordDots =
    "\u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022";

// Every literal colour the build stores before the bindings apply.
constexpr std::string_view kWhite = "#FFFFFF";
// Like the other literals here, this equals a Light value in kTheme: kInk is Text, kLine is
// Border, kGreen is Primary, kRaised is Surface raised and kWhite is Surface. Change them together
// with that table so the stored and the bound colours agree.
constexpr std::string_view kInk = "#14201C";
constexpr std::string_view kLine = "#D8DFDC";
constexpr std::string_view kGreen = "#1F6F5C";
constexpr std::string_view kRaised = "#F5F7F6";



// One binding of one field.
KitDone bind_one(TemplateKit& kit, NodeId layer, std::string_view field, std::string_view variable) {
  // kit_bind_variable takes a list of bindings, so the single pair is wrapped in an array of one.
  const KitBinding binding[] = {{field, variable}};
  return kit_bind_variable(kit, layer, binding);
}

// A text whose fill is bound to the variable.
KitResult bound_text(TemplateKit& kit, NodeId parent, std::string_view characters, std::string_view style,
                     std::string_view fill_variable, const Value& extra) {
  // The text is stored in kInk whatever variable it is about to get; the binding then decides the
  // colour, as with "Text muted".
  auto text = kit_text(kit, parent, characters, style, kInk, extra);
  if (!text) return text;
  // A failed binding makes the whole call fail, though the text layer has already been created.
  if (auto done = bind_one(kit, *text, "fill", fill_variable); !done) return std::unexpected(std::move(done.error()));
  return text;
}

// The values are matched to modes by position, light first and dark second, so this order must
// follow kThemeModes.
std::vector<KitVariable> theme_variables() {
  std::vector<KitVariable> out;
  for (const DesignThemeColor& c : kTheme) out.push_back({c.name, "color", {Value(c.light), Value(c.dark)}});
  return out;
}

// One value for each variable, for the single "Default" mode.
std::vector<KitVariable> size_variables() {
  std::vector<KitVariable> out;
  for (const DesignSize& s : kSizes) out.push_back({s.name, "number", {number(s.value)}});
  return out;
}

}  // namespace

// The spans view constant tables that last as long as the program, so callers may keep them.
std::span<const DesignThemeColor> design_system_theme() { return kTheme; }
std::span<const DesignSize> design_system_sizes() { return kSizes; }

// Shared frame of the sheets, the card and the sign-in screens. The caller picks the layer type
// and the fill variable, while the border and the large corner radius are the same throughout. The
// caller's extra properties are merged with the default fill and stroke before the layer is made.
KitResult design_system_panel(TemplateKit& kit, std::string_view type, NodeId parent, std::string_view name,
                              double gap, const Value& padding, std::string_view fill_variable, const Value& extra) {
  Value props = json_merge(
      Value(Object{{"fill", Value(kWhite)}, {"stroke", Value(kLine)}, {"strokeWeight", Value(1)}}), extra);
  auto panel = kit_stack(kit, type, parent, name, "vertical", gap, padding, props);
  if (!panel) return panel;
  const KitBinding bindings[] = {{"fill", fill_variable}, {"stroke", "Border"}, {"cornerRadius", "Radius/L"}};
  if (auto done = kit_bind_variable(kit, *panel, bindings); !done) return std::unexpected(std::move(done.error()));
  return panel;
}

// Adds the heading before returning, so whatever the caller appends to the returned sheet comes
// below it. The padding of 32 on both sides leaves width − 64 for the content: 456 of 520.
KitResult design_system_sheet(TemplateKit& kit, NodeId page, std::string_view title, std::string_view caption,
                              double x, double width) {
  auto sheet = design_system_panel(kit, "frame", page, title, 24, Value(32), "Surface",
                                   Value(Object{{"sizingH", "fixed"}, {"width", number(width)}, {"x", number(x)}}));
  if (!sheet) return sheet;
  auto heading = kit_stack(kit, "frame", *sheet, "Heading", "vertical", 4, Value(0), fill_width());
  if (!heading) return heading;
  if (auto t = bound_text(kit, *heading, title, "Heading/M", "Text", empty()); !t) return t;
  if (auto c = bound_text(kit, *heading, caption, "Body/S", "Text muted", empty()); !c) return c;
  return sheet;
}

KitDone design_system_colour_sheet(TemplateKit& kit, NodeId page, std::string_view mode, double x) {
  auto sheet = design_system_sheet(kit, page, "Colours \u00B7 " + std::string(mode),
                                   "The Theme collection's colour variables in this mode", x, 520);
  if (!sheet) return fail(std::move(sheet.error()));
  // The mode is set on the sheet itself, so the layers inside can bind the same variables on both
  // colour sheets and still show light values on one and dark values on the other.
  if (auto done = kit_set_mode(kit, *sheet, mode); !done) return done;
  // The row wraps within the sheet's 456: four swatches of 102 with three gaps of 16 make 408 + 48
  // = 456 exactly. The nine colours therefore fall into rows of 4, 4 and 1, and a wider swatch or
  // gap would leave three to a row.
  auto swatches = kit_stack(kit, "frame", *sheet, "Swatches", "horizontal", 16, Value(0),
                            Value(Object{{"sizingH", "fill"}, {"wrap", Value(true)}, {"crossGap", Value(20)}}));
  if (!swatches) return fail(std::move(swatches.error()));
  for (const DesignThemeColor& c : kTheme) {
    auto swatch = kit_stack(kit, "frame", *swatches, c.name, "vertical", 8, Value(0), empty());
    if (!swatch) return fail(std::move(swatch.error()));
    auto colour = kit_shape(kit, "rectangle", *swatch, "Colour", {0, 0, 102, 64},
                            Value(Object{{"fill", Value(kWhite)},
                                         {"stroke", Value(kLine)},
                                         {"strokeWeight", Value(1)},
                                         {"cornerRadius", Value(12)}}));
    if (!colour) return fail(std::move(colour.error()));
    // The swatch's own name is the variable its fill is bound to. The border keeps the Surface
    // swatch visible, because the sheet behind it has that same fill.
    const KitBinding bindings[] = {{"fill", c.name}, {"stroke", "Border"}, {"cornerRadius", "Radius/M"}};
    if (auto done = kit_bind_variable(kit, *colour, bindings); !done) return done;
    if (auto t = bound_text(kit, *swatch, c.name, "Label/S", "Text", empty()); !t) return fail(std::move(t.error()));
  }
  return {};
}

// Adds a row for each style of the starter scale, with a small description above a specimen set in
// that style. At x = 1200 and 520 wide it ends at 1720, 80 before the sizes sheet.
KitDone design_system_type_sheet(TemplateKit& kit, NodeId page) {
  auto sheet = design_system_sheet(kit, page, "Type", "The text styles, largest first", 1200, 520);
  if (!sheet) return fail(std::move(sheet.error()));
  for (const KitTextStyle& s : starter_type_scale()) {
    auto row = kit_stack(kit, "frame", *sheet, s.name, "vertical", 2, Value(0), fill_width());
    if (!row) return fail(std::move(row.error()));
    // Reads as the style's name, a middle dot, the font style, then the font size and line height
    // parted by a slash.
    const std::string description = std::string(s.name) + " \u00B7 " + std::string(s.font_style) + " " +
                                    kit_number_text(s.font_size) + " / " + kit_number_text(s.line_height);
    if (auto d = bound_text(kit, *row, description, "Label/S", "Text muted", empty()); !d)
      return fail(std::move(d.error()));
    // s.name serves here as the text style, so the specimen shows the style itself. It fills the
    // row and grows in height, so a large size wraps instead of running out of the sheet.
    if (auto t = bound_text(kit, *row, kDesignSpecimen, s.name, "Text",
                            Value(Object{{"sizingH", "fill"}, {"textAutoResize", "height"}}));
        !t)
      return fail(std::move(t.error()));
  }
  return {};
}

KitDone design_system_sizes_sheet(TemplateKit& kit, NodeId page) {
  auto sheet = design_system_sheet(kit, page, "Sizes", "Number variables for corner radius and spacing", 1800, 400);
  if (!sheet) return fail(std::move(sheet.error()));
  // Both groups are made before the loop so that each size can go to its own group whatever the
  // table's order. Corners stand side by side, while bars are stacked so that their lengths can be
  // compared.
  auto radius = kit_stack(kit, "frame", *sheet, "Radius", "horizontal", 16, Value(0), fill_width());
  if (!radius) return fail(std::move(radius.error()));
  auto space = kit_stack(kit, "frame", *sheet, "Space", "vertical", 12, Value(0), fill_width());
  if (!space) return fail(std::move(space.error()));
  for (const DesignSize& s : kSizes) {
    // Any name without this prefix counts as spacing, so a new kind of size would be drawn as a
    // bar.
    const bool is_radius = s.name.starts_with("Radius");
    KitResult entry = is_radius ? kit_stack(kit, "frame", *radius, s.name, "vertical", 8, Value(0), empty())
                                : kit_stack(kit, "frame", *space, s.name, "horizontal", 12, Value(0),
                                            Value(Object{{"crossAlign", "center"}}));
    if (!entry) return fail(std::move(entry.error()));
    if (is_radius) {
      auto corner = kit_shape(kit, "rectangle", *entry, "Corner", {0, 0, 72, 72},
                              Value(Object{{"fill", Value(kRaised)}, {"stroke", Value(kLine)}, {"strokeWeight", Value(1)}}));
      if (!corner) return fail(std::move(corner.error()));
      // The corner's radius is bound to the very size it shows, so editing the variable changes
      // the sample. The 72 square leaves room for the largest radius, 24, at both ends of a side.
      const KitBinding bindings[] = {{"fill", "Surface raised"}, {"stroke", "Border"}, {"cornerRadius", s.name}};
      if (auto done = kit_bind_variable(kit, *corner, bindings); !done) return done;
    } else {
      // The bar is as long as the size it stands for, 40 for "Space/XL". The literal width and the
      // variable bound next come from the same row, so they agree. The label further down is plain
      // text and keeps the number from the table.
      auto bar = kit_shape(kit, "rectangle", *entry, "Space", {0, 0, s.value, 16},
                           Value(Object{{"fill", Value(kGreen)}, {"cornerRadius", Value(3)}}));
      if (!bar) return fail(std::move(bar.error()));
      const KitBinding bindings[] = {{"fill", "Primary"}, {"width", s.name}};
      if (auto done = kit_bind_variable(kit, *bar, bindings); !done) return done;
    }
    const std::string label = std::string(s.name) + " \u00B7 " + kit_number_text(s.value);
    if (auto t = bound_text(kit, *entry, label, "Label/S", "Text", empty()); !t) return fail(std::move(t.error()));
  }
  return {};
}

// Makes a component for each pair of type and state, 3 × 3 = 9, and joins them into one set. Types
// run down the page 68 apart and states across it 150 apart, so the Ghost button in Hover sits at
// x = 150, y = 136.
KitResult design_system_button_set(TemplateKit& kit, NodeId page) {
  std::vector<NodeId> variants;
  std::vector<NodeId> labels;
  for (std::size_t t = 0; t < std::size(kButtonTypes); ++t) {
    const ButtonType& type = kButtonTypes[t];
    for (std::size_t s = 0; s < std::size(kButtonStates); ++s) {
      const std::string_view state = kButtonStates[s];
      // Disabled shares the fill of Default and differs through its opacity of 0.4 alone.
      const std::string_view fill = state == "Hover" ? type.hover_fill : type.fill;
      Value extra(Object{{"mainAlign", "center"},
                         {"crossAlign", "center"},
                         {"x", number(150.0 * static_cast<double>(s))},
                         {"y", number(68.0 * static_cast<double>(t))}});
      // An empty name means no fill at all, so neither the literal here nor the binding further
      // down is applied. The green is a placeholder that the binding replaces, also for types that
      // aren't green.
      if (!fill.empty()) extra = json_merge(std::move(extra), Value(Object{{"fill", Value(kGreen)}}));
      if (type.border)
        extra = json_merge(std::move(extra), Value(Object{{"stroke", Value(kLine)}, {"strokeWeight", Value(1)}}));
      if (state == "Disabled") extra = json_merge(std::move(extra), Value(Object{{"opacity", number(0.4)}}));
      // Gives names such as "Type=Ghost, State=Hover". The sign-in screen chooses its second
      // button with the same property and value, "Type" and "Ghost".
      const std::string name = "Type=" + std::string(type.name) + ", State=" + std::string(state);
      auto variant = kit_stack(kit, "component", page, name, "horizontal", 8,
                               Value(Array{Value(11), Value(20), Value(11), Value(20)}), extra);
      if (!variant) return variant;
      if (auto done = bind_one(kit, *variant, "cornerRadius", "Radius/M"); !done)
        return std::unexpected(std::move(done.error()));
      if (!fill.empty()) {
        if (auto done = bind_one(kit, *variant, "fill", fill); !done) return std::unexpected(std::move(done.error()));
      }
      if (type.border) {
        if (auto done = bind_one(kit, *variant, "stroke", "Border"); !done)
          return std::unexpected(std::move(done.error()));
      }
      auto label = bound_text(kit, *variant, "Button", "Label/M", type.label, empty());
      if (!label) return label;
      // Both lists grow together and after the last step that can fail, so labels[i] is the text
      // inside variants[i].
      variants.push_back(*variant);
      labels.push_back(*label);
    }
  }
  // Joins the variants under one "Label" property with the default "Button", the same word the
  // labels were drawn with. An instance can then set its wording without touching the layers
  // inside.
  return kit_variant_set(kit, "Button", variants, "Label", "Button", labels);
}

// Builds the three states with the same layers in the same order: label, field with its value,
// helper. They are 300 wide and 340 apart, which leaves gaps of 40, and y = 300 puts them below
// the last button row at 136.
KitResult design_system_input_set(TemplateKit& kit, NodeId page) {
  std::vector<NodeId> variants;
  std::vector<NodeId> labels;
  std::vector<NodeId> values;
  for (std::size_t i = 0; i < std::size(kInputStates); ++i) {
    const InputState& state = kInputStates[i];
    auto variant = kit_stack(kit, "component", page, "State=" + std::string(state.name), "vertical", 6, Value(0),
                             Value(Object{{"sizingH", "fixed"},
                                          {"width", Value(300)},
                                          {"x", number(340.0 * static_cast<double>(i))},
                                          {"y", Value(300)}}));
    if (!variant) return variant;
    auto label = bound_text(kit, *variant, "Label", "Label/S", "Text", empty());
    if (!label) return label;
    auto field = kit_stack(kit, "frame", *variant, "Field", "horizontal", 8,
                           Value(Array{Value(11), Value(14), Value(11), Value(14)}),
                           Value(Object{{"fill", Value(kWhite)},
                                        {"stroke", Value(kLine)},
                                        {"strokeWeight", number(state.stroke_weight)},
                                        {"sizingH", "fill"},
                                        {"crossAlign", "center"}}));
    if (!field) return field;
    // The border variable comes from the state, while fill and radius are shared. The weight isn't
    // bound and keeps the literal set above.
    const KitBinding bindings[] = {{"fill", "Surface"}, {"stroke", state.border}, {"cornerRadius", "Radius/M"}};
    if (auto done = kit_bind_variable(kit, *field, bindings); !done) return std::unexpected(std::move(done.error()));
    auto value = bound_text(kit, *field, "Value", "Body/M", "Text", fill_width());
    if (!value) return value;
    if (auto helper = bound_text(kit, *variant, state.helper, "Body/S", state.helper_fill, empty()); !helper)
      return helper;
    variants.push_back(*variant);
    labels.push_back(*label);
    values.push_back(*value);
  }
  auto set = kit_variant_set(kit, "Input", variants, "Label", "Label", labels);
  if (!set) return set;
  // kit_variant_set takes a single text property, so "Value" is added to the finished set in a
  // second call. The values list is in the same order as the variants.
  if (auto done = kit_component_property(kit, *set, "Value", "Value", values); !done)
    return std::unexpected(std::move(done.error()));
  return set;
}

// Makes a single component, not a set, so its text properties are added to the card itself. It
// needs button_set to exist already, since it holds an instance of it.
KitResult design_system_card(TemplateKit& kit, NodeId page, NodeId button_set) {
  constexpr std::string_view kBody = "A short line that says what this card is about.";
  auto card = design_system_panel(kit, "component", page, "Card", 16, Value(24), "Surface raised",
                                  Value(Object{{"sizingH", "fixed"}, {"width", Value(320)}, {"y", Value(480)}}));
  if (!card) return card;
  auto words = kit_stack(kit, "frame", *card, "Words", "vertical", 6, Value(0), fill_width());
  if (!words) return words;
  // Both texts keep to the card's inner width, 320 − 2 × 24 = 272, and grow downwards, so longer
  // wording wraps and makes the card taller.
  const Value grows(Object{{"sizingH", "fill"}, {"textAutoResize", "height"}});
  auto title = bound_text(kit, *words, "Card title", "Heading/S", "Text", grows);
  if (!title) return title;
  auto body = bound_text(kit, *words, kBody, "Body/M", "Text muted", grows);
  if (!body) return body;
  if (auto button = kit_instance(kit, button_set, *card, Value(Object{{"Label", "Open"}}), empty()); !button)
    return button;
  // The default must match the text the layer was drawn with. The title is written out in both
  // places, so change them together; the body shares kBody.
  if (auto done = kit_component_property(kit, *card, "Title", "Card title", *title); !done)
    return std::unexpected(std::move(done.error()));
  if (auto done = kit_component_property(kit, *card, "Body", kBody, *body); !done)
    return std::unexpected(std::move(done.error()));
  return card;
}

// Puts the components to use in a sign-in screen. It is called once for each mode with the same
// content, so the two screens differ in their colours, title and position.
KitDone design_system_example(TemplateKit& kit, NodeId page, std::string_view mode, double x, NodeId button_set,
                              NodeId input_set) {
  auto screen = design_system_panel(kit, "frame", page, "Example \u00B7 " + std::string(mode), 20, Value(40),
                                    "Surface",
                                    Value(Object{{"sizingH", "fixed"}, {"width", Value(400)}, {"x", number(x)}}));
  if (!screen) return fail(std::move(screen.error()));
  // Set on the screen, as on the colour sheets, so that the layers placed inside it take their
  // colours from this mode.
  if (auto done = kit_set_mode(kit, *screen, mode); !done) return done;
  auto words = kit_stack(kit, "frame", *screen, "Words", "vertical", 6, Value(0), fill_width());
  if (!words) return fail(std::move(words.error()));
  if (auto t = bound_text(kit, *words, "Welcome back", "Heading/M", "Text", empty()); !t)
    return fail(std::move(t.error()));
  if (auto t = bound_text(kit, *words, "Sign in to plan your next walk.", "Body/M", "Text muted", empty()); !t)
    return fail(std::move(t.error()));
  // Names no state, unlike the password field below, which asks for "Focus" to show the thicker
  // border in use.
  if (auto i = kit_instance(kit, input_set, *screen,
                            Value(Object{{"Label", "Email"}, {"Value", Value(kDesignSampleEmail)}}), fill_width());
      !i)
    return fail(std::move(i.error()));
  if (auto i = kit_instance(kit, input_set, *screen,
                            Value(Object{{"State", "Focus"}, {"Label", "Password"}, {"Value", Value(kPasswordDots)}}),
                            fill_width());
      !i)
    return fail(std::move(i.error()));
  // The top padding of 8 adds to the screen's gap of 20, so the buttons stand 28 below the
  // password field.
  auto actions = kit_stack(kit, "frame", *screen, "Actions", "vertical", 8,
                           Value(Array{Value(8), Value(0), Value(0), Value(0)}), fill_width());
  if (!actions) return fail(std::move(actions.error()));
  if (auto b = kit_instance(kit, button_set, *actions, Value(Object{{"Label", "Sign in"}}), fill_width()); !b)
    return fail(std::move(b.error()));
  if (auto b = kit_instance(kit, button_set, *actions,
                            Value(Object{{"Type", "Ghost"}, {"Label", "Create an account"}}), fill_width());
      !b)
    return fail(std::move(b.error()));
  return {};
}

// Runs the build in the order the pieces depend on each other: text styles and variables, then the
// sheets that show them, then the components and the screens made from them.
KitDone template_design_system(TemplateKit& kit) {
  if (auto done = kit_starter_theme(kit); !done) return done;
  if (auto done = kit_variables(kit, "Theme", kThemeModes, theme_variables()); !done) return done;
  if (auto done = kit_variables(kit, "Sizes", kSizesModes, size_variables()); !done) return done;
  if (auto done = kit_rename_page(kit, "Foundations"); !done) return done;
  const OpenDoc* tab = kit.engine.active_tab();
  if (!tab || !tab->page) return fail(CommandError::no_open_document());
  // The first page's id is kept before the second page is added, so the sheets are placed by id
  // and don't depend on which page is active.
  const NodeId foundations = *tab->page;
  // Sheets are 520 wide and 600 apart: Light starts at 0, Dark at 600, and the type sheet follows
  // at 1200.
  for (std::size_t i = 0; i < std::size(kThemeModes); ++i) {
    if (auto done = design_system_colour_sheet(kit, foundations, kThemeModes[i], 600.0 * static_cast<double>(i));
        !done)
      return done;
  }
  if (auto done = design_system_type_sheet(kit, foundations); !done) return done;
  if (auto done = design_system_sizes_sheet(kit, foundations); !done) return done;
  auto components = kit_add_page(kit);
  if (!components) return fail(std::move(components.error()));
  auto buttons = design_system_button_set(kit, *components);
  if (!buttons) return fail(std::move(buttons.error()));
  auto inputs = design_system_input_set(kit, *components);
  if (!inputs) return fail(std::move(inputs.error()));
  // The card's id isn't needed later, so its result is checked for an error and then dropped.
  if (auto card = design_system_card(kit, *components, *buttons); !card) return fail(std::move(card.error()));
  for (const ExampleScreen& screen : kExamples) {
    if (auto done = design_system_example(kit, *components, screen.mode, screen.x, *buttons, *inputs); !done)
      return done;
  }
  return {};
}

}  // namespace sketvane::engine
