// Every named scene goes through every code writer; the code must equal
// the golden text under tests/data/codegen/<scene>.<extension>, and all of
// it is then read back by independent parsers (check_code.py). Setting
// SKETVANE_UPDATE_GOLDEN=1 rewrites the golden texts instead of comparing.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "base/temp_dir_test_support.hpp"
#include "base/test_paths.hpp"
#include "base/tool_run_test_support.hpp"
#include "base/utf8.hpp"
#include "engine/codegen/codegen.hpp"
#include "engine/codegen/codegen_test_support.hpp"
#include "render/golden_support.hpp"
#include "render/node_render.hpp"

namespace sketvane::engine {
namespace {

using codegen_testing::add;
using codegen_testing::node;
using codegen_testing::solid;
using doc::NodeType;

// A scene is a recipe, not a document: callers run `build` on a fresh document whenever they need
// one, so no test sees changes made by another. The name doubles as document title and as the stem
// of the golden and temporary file names, so it must be usable in a file name.
struct Scene {
  // A view, so the characters must outlive the scene. The table below uses literals;
  // `component_check_files` points it at strings held in a local vector that lives longer than the
  // scene.
  std::string_view name;
  // Builds the document and returns the layer the code is written for.
  std::function<NodeId(doc::Document&)> build;
};

// Adds a black, bold 16-unit text layer in a fixed 80 by 20 box. The box is not measured from the
// characters. The reference is returned so that a scene can go on to bind or restyle the layer.
doc::Node& text(doc::Document& d, NodeId parent, std::string_view name, std::string_view characters, double x,
                double y) {
  doc::Node& n = add(d, parent, NodeType::Text, name, x, y, 80, 20);
  // Not checked for null, because the node was created as a Text node one line earlier.
  auto* t = n.as<doc::NodeKind::Text>();
  t->characters = characters;
  t->style.font_family = "Inter";
  t->style.font_style = "Bold";
  // Size and weight are also part of the exact CSS that `NoDocumentTextEndsTheStyleElement` looks
  // for (16px, 700), so changing either here breaks that test as well as the golden texts.
  t->style.font_size = 16;
  n.fills = {solid(0, 0, 0)};
  return n;
}

// The children's positions agree with the layout numbers: the title starts at 16 and is 20 high,
// and a gap of 8 puts the bar at 16 + 20 + 8 = 44; the bar's width is 200 - 2 * 16 = 168. Keep
// them in step when changing one, so that stored geometry and layout describe the same picture.
NodeId auto_layout_frame(doc::Document& d) {
  doc::Node& f = add(d, 1, NodeType::Frame, "Card", 0, 0, 200, 100);
  f.layout = codegen_testing::auto_layout(doc::LayoutMode::Vertical, 8, 16);
  f.fills = {solid(1, 1, 1)};
  f.cold_mut().corners.radii = {12, 12, 12, 12};
  // The id is copied before the next node is added, and later steps go through the id. The other
  // scenes follow the same pattern, so none of them relies on a node reference staying valid while
  // the document grows.
  const NodeId id = f.id;
  text(d, id, "Title", "Hi", 16, 16);
  doc::Node& r = add(d, id, NodeType::Rectangle, "Bar", 16, 44, 168, 4);
  r.fills = {solid(0.2f, 0.4f, 0.8f)};
  // Only the horizontal sizing is named; the vertical one keeps the default of `ChildLayout`.
  r.child_layout = doc::ChildLayout{.sizing_h = doc::Sizing::Fill};
  return id;
}

// Puts wrapping and the three alignment settings on one frame and a grid layout on a frame inside
// it, so that one golden text shows both layout kinds and how they nest.
NodeId wrap_and_grid(doc::Document& d) {
  doc::Node& outer = add(d, 1, NodeType::Frame, "Gallery", 0, 0, 300, 200);
  doc::AutoLayout wrap = codegen_testing::auto_layout(doc::LayoutMode::Horizontal, 4, 2);
  wrap.wrap = true;
  wrap.main_align = doc::MainAlign::SpaceBetween;
  wrap.cross_align = doc::CrossAlign::Center;
  wrap.content_align = doc::ContentAlign::SpaceBetween;
  outer.layout = wrap;
  const NodeId id = outer.id;
  doc::Node& grid = add(d, id, NodeType::Frame, "Grid", 0, 0, 100, 100);
  grid.layout = codegen_testing::auto_layout(doc::LayoutMode::Grid, 6, 0);
  const NodeId grid_id = grid.id;
  // Both cells have the same name, size and fill, which gives the writers two siblings that cannot
  // be told apart by name.
  for (int i = 0; i < 2; ++i) add(d, grid_id, NodeType::Rectangle, "Cell", 0, 0, 20, 20).fills = {solid(0, 1, 0)};
  add(d, id, NodeType::Ellipse, "Dot", 0, 0, 10, 10).fills = {solid(1, 0, 0)};
  return id;
}

// The four corners differ within each layer, so a writer cannot get by with a single radius value.
// The pill's last corner is 4 rather than 8, which also makes a mixed-up corner order visible.
NodeId radii(doc::Document& d) {
  doc::Node& f = add(d, 1, NodeType::Frame, "Corners", 0, 0, 120, 60);
  f.cold_mut().corners.radii = {8, 0, 8, 0};
  f.fills = {solid(0.9f, 0.9f, 0.9f)};
  const NodeId id = f.id;
  doc::Node& r = add(d, id, NodeType::Rectangle, "Pill", 10, 10, 40, 20);
  r.cold_mut().corners.radii = {0, 8, 0, 4};
  r.fills = {solid(0, 0, 0, 1, 0.5f)};
  r.strokes = {solid(0, 0, 0, 1, 0.5f)};
  r.stroke.mut().weight = 1;
  return id;
}

// Starts from the plain text layer and overrides its style. The line break inside the characters
// makes the writers deal with a hard break in front of the styled run.
NodeId text_runs(doc::Document& d) {
  doc::Node& n = text(d, 1, "Headline", "Hello\nbig world", 0, 0);
  auto* t = n.as<doc::NodeKind::Text>();
  t->style.font_style = "Bold Italic";
  t->style.line_height.value = doc::LineHeight::Pixels{24};
  t->style.letter_spacing.value = doc::LetterSpacing::Percent{-2};
  t->style.decoration = doc::TextDecoration::Underline;
  t->align_h = doc::TextAlignH::Center;
  // The run copies the layer's style, so this has to come after the style is complete; otherwise
  // the run would lose the italics, underline and spacing set above. With the line break at index
  // 5, the range from 6 up to but not including 9 is the word "big", and it differs from its
  // surroundings in size alone.
  doc::StyleRun run{.start = 6, .end = 9, .style = t->style};
  run.style.font_size = 24;
  t->runs = {run};
  return n.id;
}

// The gradient runs level from the left edge to the right at half height, from an opaque blue to a
// white at half alpha. The translucent end is why a comparison of pictures needs an agreed
// background behind the layer.
NodeId gradient_fill(doc::Document& d) {
  doc::Node& r = add(d, 1, NodeType::Rectangle, "Sky", 0, 0, 200, 100);
  doc::Gradient g;
  g.from = {0, 0.5};
  g.to = {1, 0.5};
  g.width = {0, 1};
  g.stops = {{0, {0.1f, 0.2f, 0.9f, 1}}, {1, {1, 1, 1, 0.5f}}};
  r.fills = {doc::Paint{.kind = g}};
  return r.id;
}

// The two shadows differ in offset, radius and spread, and the second has a negative spread, so
// swapped or merged entries show up in the golden text. The first keeps the default colour of
// `DropShadow`, which makes this golden text depend on that default.
NodeId two_shadows(doc::Document& d) {
  doc::Node& r = add(d, 1, NodeType::Rectangle, "Raised", 0, 0, 80, 80);
  r.fills = {solid(1, 1, 1)};
  r.cold_mut().corners.radii = {6, 6, 6, 6};
  doc::DropShadow near;
  near.offset = {0, 1};
  near.radius = 2;
  doc::DropShadow far;
  far.offset = {0, 8};
  far.radius = 24;
  far.spread = -4;
  far.color = {0, 0, 0, 0.15f};
  r.cold_mut().effects = {doc::Effect{near}, doc::Effect{far}};
  return r.id;
}

NodeId rotated(doc::Document& d) {
  doc::Node& f = add(d, 1, NodeType::Frame, "Board", 0, 0, 200, 200);
  const NodeId id = f.id;
  doc::Node& r = add(d, id, NodeType::Rectangle, "Tilted", 50, 40, 60, 30);
  // 30 degrees in radians. The four factors come to about 0.866, 0.5, -0.5 and 0.866: a rotation
  // without scaling or skew. The remaining parts of the transform stay as `add` set them.
  const double a = 30 * std::numbers::pi / 180;
  r.transform.a = std::cos(a);
  r.transform.b = std::sin(a);
  r.transform.c = -std::sin(a);
  r.transform.d = std::cos(a);
  r.fills = {solid(1, 0.5f, 0)};
  r.opacity = 0.8f;
  return id;
}

// Binds one variable to the gap of two different frames and another to a colour. The names hold a
// slash, a space and digits, so they cannot be copied unchanged into an identifier of the
// generated languages.
NodeId bound_variable(doc::Document& d) {
  d.variables.variables.push_back(codegen_testing::variable("V:gap", "Spacing/M"));
  d.variables.variables.push_back(codegen_testing::variable("V:brand", "Color/Primary 500"));
  doc::Node& f = add(d, 1, NodeType::Frame, "Toolbar", 0, 0, 240, 48);
  f.layout = codegen_testing::auto_layout(doc::LayoutMode::Horizontal, 16, 8);
  f.fills = {solid(0.1f, 0.3f, 0.9f)};
  // The key names the bound field and the value is the variable's id, not its name. The literal
  // gap of 16 set above stays on the node beside the binding. In the next key, `0` picks the first
  // entry of the fills.
  f.rare_mut().bound["gap"] = "V:gap";
  f.rare_mut().bound["fills/0/color"] = "V:brand";
  const NodeId id = f.id;
  doc::Node& chip = add(d, id, NodeType::Frame, "Chip", 0, 0, 40, 32);
  chip.layout = codegen_testing::auto_layout(doc::LayoutMode::Horizontal, 16, 4);
  chip.rare_mut().bound["gap"] = "V:gap";
  chip.child_layout = doc::ChildLayout{.sizing_h = doc::Sizing::Hug, .sizing_v = doc::Sizing::Hug};
  return id;
}

// The two variants differ in structure as well as in values: the small one has a layout and a
// label, the large one has neither. The name of a variant carries its property values as
// comma-separated pairs.
NodeId component_set(doc::Document& d) {
  doc::Node& set = add(d, 1, NodeType::ComponentSet, "Button", 0, 0, 300, 100);
  const NodeId set_id = set.id;
  doc::Node& small = add(d, set_id, NodeType::Component, "Size=Small, State=Default", 20, 20, 80, 32);
  small.fills = {solid(0, 0.4f, 1)};
  small.layout = codegen_testing::auto_layout(doc::LayoutMode::Horizontal, 4, 8);
  const NodeId small_id = small.id;
  text(d, small_id, "Label", "Buy", 8, 8);
  doc::Node& large = add(d, set_id, NodeType::Component, "Size=Large, State=Hover", 120, 20, 120, 48);
  large.fills = {solid(0, 0.3f, 0.9f)};
  return set_id;
}

// The main component declares two properties and the instance sets just one of them, so "Show dot"
// has to come from its default. The keys in the two maps must match exactly, including the space.
NodeId instance_changed(doc::Document& d) {
  doc::Node& main = add(d, 1, NodeType::Component, "Badge", 0, 0, 60, 24);
  auto* c = main.as<doc::NodeKind::Component>();
  c->props["Label"] = doc::TextProp{.default_value = "New"};
  c->props["Show dot"] = doc::BooleanProp{.default_value = true};
  const NodeId main_id = main.id;
  doc::Node& inst = add(d, 1, NodeType::Instance, "Badge", 100, 0, 60, 24);
  auto* i = inst.as<doc::NodeKind::Instance>();
  i->component = main_id;
  i->props["Label"] = base::json::Value("Sale");
  inst.fills = {solid(1, 0.8f, 0)};
  const NodeId inst_id = inst.id;
  // The scene adds the instance's label by hand, with the text the property value asks for. The
  // main component has no child layers here, so nothing else supplies it.
  text(d, inst_id, "Label", "Sale", 4, 2);
  return inst_id;
}

// A set of three variants whose fills, opacity and label colour differ.
NodeId variant_set(doc::Document& d) {
  doc::Node& set = add(d, 1, NodeType::ComponentSet, "Chip", 0, 0, 400, 80);
  const NodeId set_id = set.id;
  const char* names[] = {"State=Default", "State=Hover", "State=Disabled"};
  // Default and Disabled share the fill 0.2, so Disabled differs from Default by its opacity
  // alone, while Hover differs by its fill and its label colour. Each kind of difference can thus
  // be seen on its own.
  const float shades[] = {0.2f, 0.3f, 0.2f};
  // The variants stand at x = 20, 140 and 260; being 100 wide, they leave 20 between neighbours.
  for (int i = 0; i < 3; ++i) {
    doc::Node& v = add(d, set_id, NodeType::Component, names[i], 20 + 120 * i, 20, 100, 32);
    v.fills = {solid(0, shades[i], 1)};
    v.layout = codegen_testing::auto_layout(doc::LayoutMode::Horizontal, 4, 8);
    if (i == 2) v.opacity = 0.5f;
    const NodeId v_id = v.id;
    doc::Node& label = text(d, v_id, "Label", "Chip", 8, 8);
    if (i == 1) label.fills = {solid(1, 1, 1)};
  }
  return set_id;
}

// 67 variants: rules for the first 64 other than the default one.
NodeId variant_cap(doc::Document& d) {
  doc::Node& set = add(d, 1, NodeType::ComponentSet, "Swatch", 0, 0, 3000, 60);
  const NodeId set_id = set.id;
  // One variant is the default, which leaves 66 others; with a limit of 64, two lie beyond it. The
  // width grows with the index, from 30 to 96, so no two variants are equal and none can do
  // without a rule for lack of a difference. The last one ends at 20 + 40 * 66 + 96 = 2756, inside
  // the 3000 of the set.
  for (int i = 0; i < 67; ++i)
    add(d, set_id, NodeType::Component, fmt::format("Tone=T{}", i), 20 + 40 * i, 20, 30 + i, 30).fills = {
        solid(0, 0, 0)};
  return set_id;
}

// A Button set (Size Small, Large) with a Boolean, a text, an
// instance-swap and a slot property; an instance of the Large variant that
// changes each of them and fills the slot.
NodeId instance_values_scene(doc::Document& d) {
  doc::Node& icon = add(d, 1, NodeType::Component, "Icon", 0, 200, 16, 16);
  const NodeId icon_id = icon.id;
  const NodeId star_id = add(d, 1, NodeType::Component, "Star", 40, 200, 16, 16).id;
  doc::Node& set = add(d, 1, NodeType::ComponentSet, "Button", 0, 0, 300, 100);
  const NodeId set_id = set.id;
  // Both ids are filled in during the loop's pass for the Large variant and read after the loop,
  // when the instance is built. 0 is merely the starting value.
  NodeId slot_frame = 0;
  NodeId large_id = 0;
  for (const char* name : {"Size=Small", "Size=Large"}) {
    // Index 5 is the first character after "Size=", so it is `S` or `L`. This and the test further
    // down depend on both names keeping that prefix.
    doc::Node& v = add(d, set_id, NodeType::Component, name, name[5] == 'S' ? 20 : 150, 20, 120, 40);
    v.layout = codegen_testing::auto_layout(doc::LayoutMode::Horizontal, 8, 8);
    v.fills = {solid(0, 0.4f, 1)};
    // Both variants declare the same four properties with the same defaults. The pointer is used
    // up before the child layers are added.
    auto* props = &v.as<doc::NodeKind::Component>()->props;
    (*props)["Disabled"] = doc::BooleanProp{.default_value = false};
    (*props)["Label"] = doc::TextProp{.default_value = "Click"};
    (*props)["Icon"] = doc::InstanceSwapProp{.default_value = icon_id};
    (*props)["Content"] = doc::SlotProp{};
    const NodeId v_id = v.id;
    // In `prop_refs` the key is the field of the layer that is driven and the value is the name of
    // the component property that drives it. Here layer and property happen to share the name
    // "Label"; the binding goes by the property name.
    text(d, v_id, "Label", "Click", 8, 8).rare_mut().prop_refs["characters"] = "Label";
    doc::Node& frame = add(d, v_id, NodeType::Frame, "Content", 60, 8, 40, 24);
    frame.rare_mut().prop_refs["slot"] = "Content";
    // Remembers the slot frame of the Large variant in particular, because the instance below is
    // made from that variant and its slot copy must refer to the matching frame.
    if (name[5] == 'L') {
      slot_frame = frame.id;
      large_id = v_id;
    }
  }
  doc::Node& inst = add(d, 1, NodeType::Instance, "Button", 0, 120, 120, 40);
  auto* i = inst.as<doc::NodeKind::Instance>();
  i->component = large_id;
  i->props["Disabled"] = base::json::Value(true);
  i->props["Label"] = base::json::Value("Buy \"now\" \\ {x}");
  // The instance stores the swapped component as a string with a "0:" prefix, whereas the
  // property's default above is given as a plain node id.
  i->props["Icon"] = base::json::Value(fmt::format("0:{}", star_id));
  const NodeId inst_id = inst.id;
  // Three things together make this frame the filled slot of the instance: it is a child of the
  // instance, its source is the slot frame of the main component, and its overrides list "slot".
  // The two layers added below are then the slot's content.
  doc::Node& copy = add(d, inst_id, NodeType::Frame, "Content", 60, 8, 40, 24);
  copy.cold_mut().source = slot_frame;
  copy.rare_mut().overrides.insert("slot");
  const NodeId copy_id = copy.id;
  text(d, copy_id, "Extra", "Sale", 0, 0);
  add(d, copy_id, NodeType::Rectangle, "Dot", 20, 0, 8, 8).fills = {solid(1, 0, 0)};
  return inst_id;
}

// A Card whose slot holds an instance of a Badge with a changed text.
NodeId nested_in_slot(doc::Document& d) {
  // The Badge is built first because its id is needed for the instance that goes into the Card's
  // slot.
  doc::Node& badge = add(d, 1, NodeType::Component, "Badge", 0, 300, 60, 24);
  badge.as<doc::NodeKind::Component>()->props["Text"] = doc::TextProp{.default_value = "New"};
  const NodeId badge_id = badge.id;
  text(d, badge_id, "Text", "New", 4, 2).rare_mut().prop_refs["characters"] = "Text";
  doc::Node& card = add(d, 1, NodeType::Component, "Card", 0, 0, 200, 120);
  card.as<doc::NodeKind::Component>()->props["Body"] = doc::SlotProp{};
  card.layout = codegen_testing::auto_layout(doc::LayoutMode::Vertical, 8, 12);
  const NodeId card_id = card.id;
  doc::Node& body = add(d, card_id, NodeType::Frame, "Body", 12, 12, 176, 60);
  body.rare_mut().prop_refs["slot"] = "Body";
  const NodeId body_id = body.id;
  // This is the slot's content in the main component. The instance's copy of the frame does not
  // get it, so text from here appearing in the code of the use would mean the wrong frame was
  // read.
  text(d, body_id, "Placeholder", "Nothing yet", 0, 0);
  doc::Node& inst = add(d, 1, NodeType::Instance, "Card", 300, 0, 200, 120);
  inst.as<doc::NodeKind::Instance>()->component = card_id;
  const NodeId inst_id = inst.id;
  doc::Node& copy = add(d, inst_id, NodeType::Frame, "Body", 12, 12, 176, 60);
  // Ties the copy to the slot frame of the Card, in the same way as in `instance_values_scene`;
  // the override in the next line marks the slot as changed.
  copy.cold_mut().source = body_id;
  copy.rare_mut().overrides.insert("slot");
  const NodeId copy_id = copy.id;
  doc::Node& nested = add(d, copy_id, NodeType::Instance, "Badge", 0, 0, 60, 24);
  nested.as<doc::NodeKind::Instance>()->component = badge_id;
  // The value differs from the Badge's default "New", so the code for the nested use has to carry
  // it.
  nested.as<doc::NodeKind::Instance>()->props["Text"] = base::json::Value("Hot");
  return inst_id;
}

// A Banner connected for React with a template of both placeholder forms;
// an instance of it with a quoted title.
NodeId connected_instance(doc::Document& d) {
  doc::Node& banner = add(d, 1, NodeType::Component, "Banner", 0, 0, 300, 60);
  auto* props = &banner.as<doc::NodeKind::Component>()->props;
  (*props)["Title"] = doc::TextProp{.default_value = "Welcome"};
  (*props)["Dismissible"] = doc::BooleanProp{.default_value = false};
  // There is a link for React and for no other language, so this scene shows both linked and
  // generated code. The template uses one property as a plain placeholder and the other in a
  // condition with two texts.
  banner.rare_mut().code_links = {
      doc::CodeLink{.language = "react",
                    .import_path = "@acme/ui",
                    .name = "Banner",
                    .template_text = "<Banner\n  title={Title}\n  {Dismissible ? \"dismissible\" : \"\"}\n/>"}};
  const NodeId banner_id = banner.id;
  text(d, banner_id, "Title", "Welcome", 8, 8).rare_mut().prop_refs["characters"] = "Title";
  doc::Node& inst = add(d, 1, NodeType::Instance, "Banner", 0, 100, 300, 60);
  auto* i = inst.as<doc::NodeKind::Instance>();
  i->component = banner_id;
  // The quotes inside the value matter because the template puts the title where an attribute
  // value stands.
  i->props["Title"] = base::json::Value("Say \"hi\"");
  i->props["Dismissible"] = base::json::Value(true);
  return inst.id;
}

// An instance whose main component was deleted is plain layers.
NodeId orphan_instance(doc::Document& d) {
  doc::Node& inst = add(d, 1, NodeType::Instance, "Lost", 0, 0, 80, 40);
  // The id is not that of any node the scene adds. The fill and the label below belong to the
  // instance itself, so there is still something to draw and write.
  inst.as<doc::NodeKind::Instance>()->component = 9999;
  inst.fills = {solid(0.5f, 0.5f, 0.5f)};
  const NodeId id = inst.id;
  text(d, id, "Label", "Gone", 4, 4);
  return id;
}

// Names that collide after the identifier rules or are reserved words.
NodeId colliding_names(doc::Document& d) {
  doc::Node& c = add(d, 1, NodeType::Component, "Self", 0, 0, 120, 60);
  // "isDisabled" and "is_disabled" become the same identifier once a language's letter-case
  // convention is applied, and "type", "match", "fn" and "Self" are Rust keywords. The defaults
  // are all different (true, false, a, b, c, fn), so a binding to the wrong one of two renamed
  // properties shows in the golden text.
  auto* props = &c.as<doc::NodeKind::Component>()->props;
  (*props)["isDisabled"] = doc::BooleanProp{.default_value = true};
  (*props)["is_disabled"] = doc::BooleanProp{.default_value = false};
  (*props)["type"] = doc::TextProp{.default_value = "a"};
  (*props)["match"] = doc::TextProp{.default_value = "b"};
  (*props)["fn"] = doc::TextProp{.default_value = "c"};
  (*props)["Self"] = doc::VariantProp{.options = {"Self", "type", "fn"}, .default_value = "fn"};
  const NodeId id = c.id;
  // The layer names are capitalised while the references use the lower-case property names: a
  // reference has to match the property's key exactly.
  text(d, id, "Type", "x", 0, 0).rare_mut().prop_refs["characters"] = "type";
  text(d, id, "Match", "y", 0, 20).rare_mut().prop_refs["characters"] = "match";
  return id;
}

// The order counts: the first ten entries also go through the plain writers, as set by
// `kFirstComponentScene`. Inserting an entry among them pushes another scene over that border and
// changes which golden files are expected. The names are used as file stems and for the lookup in
// `HtmlDrawsLikeTheRenderer`, so a rename touches both.
const Scene kScenes[] = {
    {"auto_layout_padding", auto_layout_frame},
    {"wrap_and_grid", wrap_and_grid},
    {"radii", radii},
    {"text_runs", text_runs},
    {"gradient_fill", gradient_fill},
    {"two_shadows", two_shadows},
    {"rotated", rotated},
    {"bound_variable", bound_variable},
    {"component_set", component_set},
    {"instance_changed", instance_changed},
    {"variant_set", variant_set},
    {"variant_cap", variant_cap},
    {"instance_values", instance_values_scene},
    {"nested_in_slot", nested_in_slot},
    {"connected_instance", connected_instance},
    {"orphan_instance", orphan_instance},
    {"colliding_names", colliding_names},
};

// The scenes of component code: every scene from here on goes through the
// markup writers only by way of `generate_code`.
constexpr std::size_t kFirstComponentScene = 10;

// Pairs a way of writing code with a file ending. All writers share one signature, so `all_code`
// can loop over them without knowing the language.
struct Writer {
  // Goes after the scene name and a dot. The later stages choose files by this ending:
  // `check_files` looks for ".code." in the name, and the parsers are picked by the last part.
  std::string_view extension;
  std::function<std::string(const doc::Document&, NodeId)> write;
};

// Writes the CSS of one layer. The writer needs somewhere to record the variables it uses; that
// record is dropped here, as the callers want just the text.
std::string css_of(const doc::Document& d, NodeId id) {
  UsedCssVariables used;
  return codegen_css(d, *d.node(id), used, false, false);
}

// Writes React or Leptos markup for a layer without component parameters, which is what the null
// model stands for. `hostile_code` makes the same call with a model.
std::string markup_of(const doc::Document& d, NodeId id, CodeLanguage language) {
  MarkupWriter w;
  w.context = MarkupContext{.document = &d, .root = id, .model = nullptr, .base_depth = 0};
  w.language = language;
  write_element(w, id, nullptr, 0, "");
  return w.markup;
}

// `generate_code` in every language: the way the commands and the panel
// write code.
const Writer kCodeWriters[] = {
    {"code.css", [](const doc::Document& d, NodeId id) { return generate_code(d, id, CodeLanguage::Css); }},
    {"code.html", [](const doc::Document& d, NodeId id) { return generate_code(d, id, CodeLanguage::Html); }},
    {"code.tsx", [](const doc::Document& d, NodeId id) { return generate_code(d, id, CodeLanguage::React); }},
    {"code.rs", [](const doc::Document& d, NodeId id) { return generate_code(d, id, CodeLanguage::Leptos); }},
    {"code.swift", [](const doc::Document& d, NodeId id) { return generate_code(d, id, CodeLanguage::Swiftui); }},
    {"code.kt", [](const doc::Document& d, NodeId id) { return generate_code(d, id, CodeLanguage::Compose); }},
};

// These call the writers of the single languages directly, without `generate_code`. The endings
// differ from those in `kCodeWriters`, so both sets of files can lie in one folder.
const Writer kWriters[] = {
    {"css", css_of},
    {"html", html_code},
    {"react.jsx", [](const doc::Document& d, NodeId id) { return markup_of(d, id, CodeLanguage::React); }},
    {"leptos.rs", [](const doc::Document& d, NodeId id) { return markup_of(d, id, CodeLanguage::Leptos); }},
    {"swift",
     [](const doc::Document& d, NodeId id) {
       std::string out;
       swiftui_layer(MarkupContext{.document = &d, .root = id, .model = nullptr, .base_depth = 0}, id, 0, out);
       return out;
     }},
    {"kt",
     [](const doc::Document& d, NodeId id) {
       std::string out;
       compose_layer(MarkupContext{.document = &d, .root = id, .model = nullptr, .base_depth = 0}, id, 0, out);
       return out;
     }},
};

// Names and texts a document may hold that mean something in some
// language of the generated code.
const std::string_view kHostileTexts[] = {
    "class", "fun", "struct", "Self", "match", "default", "*/", "/* x", "</style><script>alert(1)</script>",
    "<!-- x", "<script>", "%%", "2 columns", "Size", "size", "one two three four five six seven eight nine ten eleven "
    "twelve thirteen", "say \"hi\" 'x' \\ \\(x)", "line\nbreak\r\n\u2028end", "\x01\x07\x1f\x7f\u0085",
    "$x ${x} \\(x) {x} {{x}}", "\u05e9\u05dc\u05d5\u05dd \u0627\u0644\u0639\u0631\u0628\u064a\u0629",
    "e\u0301 a\u0308\u0323", "&amp; &lt; < > &", "\xF0\x9F\x98\x80", "",
    // Characters that would reorder or hide how the code reads.
    "a\u202eb\u2066c\u2069\u200bd\u2029e\x1b\ufeff\U000E0041",
};

// A component named by the text, with properties named by it (twice, in
// other letter case), holding a text layer whose name, characters and font
// family are the text, a rectangle, a star and a hidden frame of that name;
// the layers are bound to the properties.
NodeId hostile_scene(doc::Document& d, std::string_view hostile) {
  // The same text is used as the name of the component and its layers, as characters and font
  // family, and as the stem of the property names, so it reaches identifiers, strings, comments
  // and style rules in a single run.
  doc::Node& c = add(d, 1, NodeType::Component, hostile, 0, 0, 100, 100);
  c.layout = codegen_testing::auto_layout(doc::LayoutMode::Vertical, 4, 4);
  const std::string name(hostile);
  const std::string upper = base::utf8::to_upper(hostile);
  auto* props = &c.as<doc::NodeKind::Component>()->props;
  (*props)[name] = doc::BooleanProp{.default_value = true};
  (*props)[upper] = doc::TextProp{.default_value = name};
  (*props)[name + " slot"] = doc::SlotProp{};
  (*props)[name + " swap"] = doc::InstanceSwapProp{};
  const NodeId id = c.id;
  // This must remain the first child added, because `hostile_code` takes the component's first
  // child as the text layer.
  doc::Node& t = text(d, id, hostile, hostile, 0, 0);
  t.as<doc::NodeKind::Text>()->style.font_family = hostile;
  t.rare_mut().prop_refs["characters"] = upper;
  add(d, id, NodeType::Rectangle, hostile, 0, 0, 10, 10);
  add(d, id, NodeType::Star, hostile, 0, 0, 10, 10);
  // Hidden by its own flag, yet its visibility is bound to a property and it is a slot too. The
  // writers must therefore deal with a layer that is not shown now but can be switched on, along
  // with the child below it.
  doc::Node& hidden = add(d, id, NodeType::Frame, hostile, 0, 0, 10, 10);
  hidden.visible = false;
  hidden.rare_mut().prop_refs["visible"] = name;
  hidden.rare_mut().prop_refs["slot"] = name + " slot";
  const NodeId hidden_id = hidden.id;
  add(d, hidden_id, NodeType::Ellipse, hostile, 0, 0, 1, 1);
  // No component is set on this instance; its one link to a component is the swap property, which
  // has no default here.
  add(d, id, NodeType::Instance, hostile, 0, 0, 10, 10).rare_mut().prop_refs["mainComponent"] = name + " swap";
  return id;
}

// Runs each hostile text through the plain writers and returns the results as pairs of file name
// and code. The names use the index of the text, since the texts themselves hold slashes, line
// breaks and control characters.
std::vector<std::pair<std::string, std::string>> hostile_code() {
  std::vector<std::pair<std::string, std::string>> out;
  for (std::size_t i = 0; i < std::size(kHostileTexts); ++i) {
    doc::Document d("Hostile");
    const NodeId id = hostile_scene(d, kHostileTexts[i]);
    // Relies on `hostile_scene` adding the text layer before any other child.
    const NodeId text_id = d.node(id)->children[0];
    const auto model = component_params(d, id);
    // A non-fatal check, because a fatal one cannot be used in a function that returns a value.
    // The next line therefore handles a missing model by passing null.
    EXPECT_TRUE(model);
    const MarkupContext context{.document = &d, .root = id, .model = model ? &*model : nullptr, .base_depth = 0};
    for (const CodeLanguage language : {CodeLanguage::React, CodeLanguage::Leptos}) {
      MarkupWriter w;
      w.context = context;
      w.language = language;
      write_element(w, id, nullptr, 0, "");
      out.emplace_back(fmt::format("hostile_{}.{}", i, language == CodeLanguage::React ? "react.jsx" : "leptos.rs"),
                       w.markup);
    }
    std::string swift;
    swiftui_layer(context, id, 0, swift);
    out.emplace_back(fmt::format("hostile_{}.swift", i), swift);
    std::string kotlin;
    compose_layer(context, id, 0, kotlin);
    out.emplace_back(fmt::format("hostile_{}.kt", i), kotlin);
    out.emplace_back(fmt::format("hostile_{}.html", i), html_code(d, id));
    out.emplace_back(fmt::format("hostile_{}.css", i), css_of(d, id));
    // The text layer gets a stylesheet of its own, since it is the layer whose font family is the
    // hostile text.
    out.emplace_back(fmt::format("hostile_text_{}.css", i), css_of(d, text_id));
  }
  return out;
}

// Reads in binary mode so that line ends are compared byte for byte. A file that cannot be opened
// gives an empty string, so a golden file that does not exist yet shows up as a difference in the
// comparison.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Replaces a file that is already there, byte for byte as given. The stream does not create
// folders, so the target folder has to exist.
void write_file(const std::string& path, std::string_view text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

// Only the exact value "1" switches rewriting on; unset, "0" or "true" leave the comparison in
// force.
bool updating() {
  const char* v = std::getenv("SKETVANE_UPDATE_GOLDEN");
  return v && std::string_view(v) == "1";
}

// The code of every scene in every language, by file name.
std::vector<std::pair<std::string, std::string>> all_code() {
  std::vector<std::pair<std::string, std::string>> out;
  for (std::size_t i = 0; i < std::size(kScenes); ++i) {
    const Scene& scene = kScenes[i];
    doc::Document d(std::string(scene.name));
    const NodeId id = scene.build(d);
    // The first ten scenes get six plain files and four from `generate_code`, without its CSS and
    // HTML; the other seven get the six from `generate_code`. That makes 10 * 10 + 7 * 6 = 142
    // golden files.
    if (i < kFirstComponentScene)
      for (const Writer& w : kWriters)
        out.emplace_back(fmt::format("{}.{}", scene.name, w.extension), w.write(d, id));
    for (const Writer& w : kCodeWriters)
      if (i < kFirstComponentScene ? w.extension != "code.css" && w.extension != "code.html" : true)
        out.emplace_back(fmt::format("{}.{}", scene.name, w.extension), w.write(d, id));
  }
  return out;
}

// The TSX or Rust part of a React or Leptos file and its stylesheet: the
// file is cut at its first "/* name.css */" line, which no document text
// can write earlier.
std::pair<std::string, std::string> split_stylesheet(const std::string& code) {
  std::size_t at = 0;
  while (at < code.size()) {
    // The last line may have no line break; then the line reaches to the end of the code and the
    // loop stops below.
    const std::size_t end = code.find('\n', at);
    const std::string_view line(code.data() + at, (end == std::string::npos ? code.size() : end) - at);
    if (line.starts_with("/* ") && line.ends_with(".css */") &&
        std::ranges::all_of(line.substr(3, line.size() - 10),
                            [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'; }))
      return {code.substr(0, at), end == std::string::npos ? std::string() : code.substr(end + 1)};
    if (end == std::string::npos) break;
    at = end + 1;
  }
  // Without a header line the whole text counts as code and the sheet is empty, which the caller
  // takes as "no stylesheet file".
  return {code, std::string()};
}

// The component code of every scene as the outside checks read it: a use
// (or plain view code) apart from a definition, the stylesheet of a React
// or Leptos file apart from its code, and per scene one TSX file for the
// type check that holds the use, the definition and the definitions of the
// document's other components, so that every element it writes is
// declared.
std::vector<std::pair<std::string, std::string>> component_check_files(bool with_hostile = true) {
  struct Language {
    CodeLanguage language;
    std::string_view extension;
  };
  const Language languages[] = {{CodeLanguage::React, "tsx"},
                                {CodeLanguage::Leptos, "rs"},
                                {CodeLanguage::Swiftui, "swift"},
                                {CodeLanguage::Compose, "kt"}};
  std::vector<std::pair<std::string, std::string>> out;
  std::vector<std::pair<std::string, std::function<NodeId(doc::Document&)>>> scenes;
  for (const Scene& scene : kScenes) scenes.emplace_back(std::string(scene.name), scene.build);
  if (with_hostile)
    for (std::size_t i = 0; i < std::size(kHostileTexts); ++i)
      scenes.emplace_back(fmt::format("hostile_component_{}", i),
                          [i](doc::Document& d) { return hostile_scene(d, kHostileTexts[i]); });
  for (const auto& [name, build] : scenes) {
    // Wraps the pair as a `Scene` again; its name views the string in `scenes`, which stays alive
    // through the loop.
    const Scene scene{name, build};
    doc::Document d(name);
    const NodeId id = build(d);
    for (const Language& l : languages) {
      std::string code = generate_code(d, id, l.language);
      std::string use;
      // When the generated text opens with the use of the component, that part is cut off together
      // with its line break: a use of 20 characters leaves the code from index 21 on. If the text
      // does not start that way, it stays whole and counts as the definition.
      if (const auto usage = component_usage(d, id, l.language, 0); usage && code.starts_with(*usage + "\n")) {
        use = *usage;
        code = code.substr(usage->size() + 1);
      }
      const bool component = component_of(d, id).has_value();
      // For a layer that belongs to no component, the Swift and Kotlin output is a view expression
      // rather than a declaration, so it is filed as a use.
      const bool view_code = !component && (l.language == CodeLanguage::Swiftui || l.language == CodeLanguage::Compose);
      if (view_code) {
        use = std::move(code);
        // A moved-from string has no defined content, and `code.empty()` decides below whether a
        // definition is written, so it is emptied explicitly.
        code.clear();
      }
      if (!use.empty()) out.emplace_back(fmt::format("{}.use.{}", scene.name, l.extension), use);
      if (code.empty()) continue;
      // These two languages have no stylesheet part, so there is nothing to split and no type
      // check to prepare.
      if (l.language == CodeLanguage::Swiftui || l.language == CodeLanguage::Compose) {
        out.emplace_back(fmt::format("{}.def.{}", scene.name, l.extension), code);
        continue;
      }
      auto [program, sheet] = split_stylesheet(code);
      if (!sheet.empty()) out.emplace_back(fmt::format("{}.{}.sheet.css", scene.name, l.extension), sheet);
      out.emplace_back(fmt::format("{}.def.{}", scene.name, l.extension), program);
      // A React scene with a code link is left out of the type check, because its code uses a
      // component imported from elsewhere, for which no definition is generated here.
      if (l.language != CodeLanguage::React || code_link_for(d, id, l.language)) continue;
      std::string check = use + "\n" + program;
      const auto defined = component_of(d, id);
      for (const auto& [other_id, ref] : d.nodes()) {
        const doc::Node& n = ref.get();
        const doc::Node* parent = n.parent ? d.node(*n.parent) : nullptr;
        // A variant is covered by the definition of its set, so the loop below takes sets and
        // stand-alone components and passes over components whose parent is a set.
        const bool variant = parent && parent->is(NodeType::ComponentSet);
        if (!(n.is(NodeType::ComponentSet) || (n.is(NodeType::Component) && !variant))) continue;
        const auto c = component_of(d, other_id);
        // Also passes over the component already defined in `program`; adding it again would
        // declare the same names twice in one file.
        if (!c || (defined && component_of(d, *defined) == c)) continue;
        // Takes the code half alone, since a stylesheet in the middle would not be TSX.
        if (const auto model = component_params(d, *c)) check += "\n" + split_stylesheet(codegen_react(d, *model)).first;
      }
      out.emplace_back(fmt::format("{}.check.tsx", scene.name), check);
    }
  }
  return out;
}

// The golden files the outside parsers read as they stand, then the
// component code cut up for them.
std::vector<std::pair<std::string, std::string>> check_files() {
  std::vector<std::pair<std::string, std::string>> out;
  // Drops the `generate_code` files for TSX, Rust, Swift and Kotlin, since these may hold a use, a
  // definition and a stylesheet in one text. `component_check_files` supplies the same code in
  // separate pieces.
  for (auto& f : all_code())
    if (f.first.find(".code.") == std::string::npos || f.first.ends_with(".css") || f.first.ends_with(".html"))
      out.push_back(std::move(f));
  for (auto& f : component_check_files()) out.push_back(std::move(f));
  return out;
}

// Differences are non-fatal, so one run lists all files that differ.
TEST(CodegenGolden, EverySceneInEveryLanguage) {
  const std::string folder = std::string(SKETVANE_TEST_DATA_DIR) + "/codegen/";
  for (const auto& [file, code] : all_code()) {
    // When rewriting, nothing is compared and the test passes whatever the writers produce, so the
    // changed golden texts have to be read in the diff.
    if (updating()) {
      write_file(folder + file, code);
      continue;
    }
    EXPECT_EQ(code, read_file(folder + file)) << file << " (SKETVANE_UPDATE_GOLDEN=1 rewrites it)";
  }
}

// Writes the files into a fresh folder and has the independent parsers read
// them; fails with their report.
void expect_parsers_accept(const std::vector<std::pair<std::string, std::string>>& files) {
  base::testing::TempDir dir;
  for (const auto& [file, code] : files) write_file(dir.at(file), code);
  // Passes the folder rather than the file names, so the script finds its work by listing the
  // folder; adding a file to the vector is enough to have it offered for checking.
  const base::testing::ToolRun run = base::testing::run_tool(
      fmt::format("/usr/bin/python3 '{}/codegen/check_code.py' '{}'", SKETVANE_TEST_DATA_DIR, dir.path().string()));
  EXPECT_EQ(run.status, 0) << "check_code.py needs python3-tinycss2 and python3-html5lib (scripts/setup.sh):\n"
                           << run.output;
}

TEST(CodegenGolden, OutsideParsersReadEveryScene) { expect_parsers_accept(check_files()); }

// Covers the plain writers run on the hostile texts; the component code for the same texts is
// already among the files of the test above.
TEST(CodegenGolden, OutsideParsersReadCodeOfHostileNames) { expect_parsers_accept(hostile_code()); }

// SwiftUI, Compose, React and Leptos code through tree-sitter grammars, in
// one node process, from the folder where scripts/setup.sh installs them.
TEST(CodegenSyntax, TreeSitterReadsEverySceneAndHostileNames) {
  const char* parsers = sketvane::test_paths::codegen_parsers_dir();
  base::testing::TempDir dir;
  auto files = check_files();
  // Both lists go into one folder without clashing: these files are called hostile_N or
  // hostile_text_N, the component ones hostile_component_N.
  for (auto& f : hostile_code()) files.push_back(std::move(f));
  for (const auto& [file, code] : files) write_file(dir.at(file), code);
  // The swift grammar keeps node alive; the script ends itself, and the
  // time limit only guards against a hang.
  const base::testing::ToolRun run = base::testing::run_tool(fmt::format(
      "cd '{}' && timeout 240 node parse_code.mjs '{}'", parsers, dir.path().string()));
  // Counts the files the script should have read. The combined .check.tsx files are left out;
  // their uses and definitions are already there as separate files.
  const auto parsed = std::ranges::count_if(files, [](const auto& f) {
    return f.first.ends_with(".swift") || f.first.ends_with(".kt") || f.first.ends_with(".jsx") ||
           f.first.ends_with(".rs") || (f.first.ends_with(".tsx") && !f.first.ends_with(".check.tsx"));
  });
  // Compares the number as well as the status, so a script that passes over files does not count
  // as a success.
  EXPECT_NE(run.output.find(fmt::format("{} files parsed", parsed)), std::string::npos) << run.output;
  EXPECT_EQ(run.status, 0) << "parse_code.mjs needs web-tree-sitter and tree-sitter-wasms (scripts/setup.sh):\n"
                           << run.output;
}

// React files through Debian's TypeScript: each parses as TSX, and each
// scene's use and definitions type-check strictly against the JSX stub
// under tests/data/codegen/tsx_stub (a default of the wrong type, an
// undeclared prop or an element that is not declared fails).
TEST(CodegenSyntax, TypeScriptReadsAndChecksReactFiles) {
  if (!std::filesystem::exists("/usr/share/nodejs/typescript"))
    GTEST_SKIP() << "no /usr/share/nodejs/typescript (node-typescript; scripts/setup.sh installs it)";
  base::testing::TempDir dir;
  std::size_t checked = 0;
  for (const auto& [file, code] : component_check_files())
    if (file.ends_with(".tsx")) {
      write_file(dir.at(file), code);
      // Adds 1 for a .check.tsx file and 0 for the others, which are parsed but not type-checked
      // on their own.
      checked += file.ends_with(".check.tsx");
    }
  const base::testing::ToolRun run = base::testing::run_tool(fmt::format(
      "timeout 240 node '{}/codegen/check_tsx.cjs' '{}'", SKETVANE_TEST_DATA_DIR, dir.path().string()));
  EXPECT_EQ(run.status, 0) << run.output;
  // The comma before the number fixes where it starts: looking for ", 7 type-checked" does not
  // match a report of 17.
  EXPECT_NE(run.output.find(fmt::format(", {} type-checked", checked)), std::string::npos) << run.output;
}

// The type check is not a formality: a default outside the union, an
// attribute no element takes, a prop the component lacks and an element
// nobody declares are each reported.
TEST(CodegenSyntax, TypeScriptCheckRefusesWrongReactCode) {
  if (!std::filesystem::exists("/usr/share/nodejs/typescript"))
    GTEST_SKIP() << "no /usr/share/nodejs/typescript (node-typescript; scripts/setup.sh installs it)";
  base::testing::TempDir dir;
  // One file with four separate mistakes: the default "M" is not in the union, the div has a
  // `title`, `B` is not declared, and the use passes a `tone` that `AProps` lacks. A small change
  // to the JSX stub can make one of them legal, which then fails this test.
  write_file(dir.at("wrong.check.tsx"),
             "import \"./a.css\";\n\nexport interface AProps {\n  size?: \"S\" | \"L\";\n}\n\n"
             "export function A({\n  size = \"M\",\n}: AProps) {\n  return (\n"
             "    <div className=\"a\" data-size={size} title=\"x\"><B /></div>\n  );\n}\n\n<A size=\"L\" tone=\"x\" />\n");
  const base::testing::ToolRun run = base::testing::run_tool(fmt::format(
      "timeout 240 node '{}/codegen/check_tsx.cjs' '{}'", SKETVANE_TEST_DATA_DIR, dir.path().string()));
  // Asks for exactly 1, so a run ended by the time limit or by a missing program, which give other
  // codes, does not pass for a refusal.
  EXPECT_EQ(run.status, 1) << run.output;
  for (const char* code : {"TS2322 Type '\"M\"'", "Property 'title' does not exist", "Property 'tone' does not exist",
                           "TS2304 Cannot find name 'B'"})
    EXPECT_NE(run.output.find(code), std::string::npos) << code << "\n" << run.output;
}

// The Rust part of every Leptos file formats with Debian's rustfmt: it is
// Rust, and the view! bodies are token trees with balanced delimiters.
TEST(CodegenSyntax, RustfmtFormatsLeptosFiles) {
  if (!std::filesystem::exists("/usr/bin/rustfmt")) GTEST_SKIP() << "no /usr/bin/rustfmt (scripts/setup.sh installs it)";
  base::testing::TempDir dir;
  for (const auto& [file, code] : component_check_files()) {
    // Takes definitions alone: a use is a piece of view markup and no Rust item that could stand
    // in a file by itself.
    if (!file.ends_with(".def.rs")) continue;
    write_file(dir.at(file), code);
    // Formatted text goes to standard output, leaving the file untouched, and only the status is
    // judged. One process per file lets the failure message name the scene.
    const base::testing::ToolRun run = base::testing::run_tool(
        fmt::format("/usr/bin/rustfmt --edition 2021 --emit stdout '{}'", dir.at(file)));
    EXPECT_EQ(run.status, 0) << file << ":\n" << run.output;
  }
}

// Text-free scenes as a browser draws their HTML beside the renderer's
// picture of the same layer, both over white at one pixel per unit.
TEST(CodegenChromium, HtmlDrawsLikeTheRenderer) {
  if (!std::filesystem::exists("/usr/bin/chromium")) GTEST_SKIP() << "no /usr/bin/chromium (scripts/setup.sh installs it)";
  struct Case {
    std::string_view scene;
    // The share of pixels whose channels may differ by more than 40.
    double tolerance;
  };
  // Edges are anti-aliased differently: a row of pixels along each curve
  // and slanted side, a few hundredths of a small scene.
  const Case cases[] = {{"radii", 0.03}, {"two_shadows", 0.03}, {"rotated", 0.03}, {"wrap_and_grid", 0.03},
                        {"gradient_fill", 0.03}};
  for (const Case& c : cases) {
    const Scene* scene = nullptr;
    // Finds the scene by name, so a renamed scene stops the test at the assertion instead of being
    // left out quietly.
    for (const Scene& s : kScenes)
      if (s.name == c.scene) scene = &s;
    ASSERT_TRUE(scene) << c.scene;
    doc::Document d(std::string(c.scene));
    const NodeId id = scene->build(d);
    const doc::Node& root = *d.node(id);
    // The layer's own size sets the picture's size, with fractions cut off. What a layer draws
    // outside its box, such as the outer part of a shadow, is not compared.
    const auto w = static_cast<std::uint32_t>(root.width);
    const auto h = static_cast<std::uint32_t>(root.height);
    const auto drawn = render::rasterize_node(
        d, id, render::CanvasViewport{.x = 0, .y = 0, .zoom = 1, .width = w, .height = h}, false);
    ASSERT_TRUE(drawn) << c.scene;
    base::testing::TempDir dir;
    // Zero margins put the layer at the window's top-left corner, where the crop below starts, and
    // the white background matches what the renderer's picture is laid over.
    write_file(dir.at("page.html"), "<!DOCTYPE html><html><head><style>html, body { margin: 0; padding: 0; "
                                    "background: #FFFFFF; }</style></head><body>" +
                                        html_code(d, id) + "</body></html>");
    // The window is at least 400 each way, so the 120 by 60 scene is shot at 400 by 400 and
    // cropped. A scale factor of 1 keeps one unit to one pixel, and the profile inside the
    // temporary folder keeps runs apart.
    const base::testing::ToolRun run = base::testing::run_tool(fmt::format(
        "cd '{0}' && timeout 120 /usr/bin/chromium --headless=new --no-sandbox --disable-gpu --hide-scrollbars "
        "--force-device-scale-factor=1 --user-data-dir='{0}/profile' --window-size={1},{2} "
        "--screenshot='{0}/shot.png' 'file://{0}/page.html'",
        dir.path().string(), std::max(w, 400u), std::max(h, 400u)));
    const auto window = render::testing::read_png(dir.file("shot.png"));
    ASSERT_TRUE(window && window->width >= w && window->height >= h) << c.scene << ": " << run.output;
    // The browser keeps a window of some minimum size; the layer is its
    // top-left corner.
    auto shot = render::PixelBuffer::make(w, h);
    ASSERT_TRUE(shot);
    // Copies row by row because the rows of the window are longer than those of the crop: for a
    // width of 120, the first 480 bytes of each row, at 4 bytes a pixel.
    for (std::uint32_t y = 0; y < h; ++y) std::copy_n(window->row(y), std::size_t{w} * 4, shot->row(y));
    const double share = render::testing::mismatch(render::testing::over_white(*drawn), *shot, 40);
    // For the 120 by 60 scene a share of 0.03 allows 216 of 7200 pixels to be off. The share is
    // also printed on success, so a slow drift towards the limit can be noticed.
    EXPECT_LE(share, c.tolerance) << c.scene;
    std::printf("%s: %.4f of pixels differ by more than 40\n", std::string(c.scene).c_str(), share);
  }
}

// A font family that would end the style element and open a script, as a
// browser reads the HTML: no script element, and the style element holds
// the whole rule.
TEST(CodegenChromium, NoDocumentTextEndsTheStyleElement) {
  if (!std::filesystem::exists("/usr/bin/chromium")) GTEST_SKIP() << "no /usr/bin/chromium (scripts/setup.sh installs it)";
  doc::Document d("Script");
  // The characters try the same thing in the page body that the font family tries inside the style
  // element, so both places are covered by one page.
  doc::Node& t = text(d, 1, "Label", "<script>alert(2)</script>", 0, 0);
  t.as<doc::NodeKind::Text>()->style.font_family = "</style><script>document.title='ran'</script>";
  base::testing::TempDir dir;
  write_file(dir.at("page.html"), "<!DOCTYPE html><html><head><title>t</title></head><body>" + html_code(d, t.id) +
                                      "</body></html>");
  // The browser prints the document as it stands after parsing and running scripts, which is what
  // the checks below read. Its own messages are sent away so that they cannot mix with the markup.
  const base::testing::ToolRun run = base::testing::run_tool(
      fmt::format("cd '{0}' && timeout 120 /usr/bin/chromium --headless=new --no-sandbox --disable-gpu "
                  "--user-data-dir='{0}/profile' --dump-dom 'file://{0}/page.html' 2>/dev/null",
                  dir.path().string()));
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.output.find("<script"), std::string::npos) << run.output;
  // The script in the font family would set the title to "ran", so an unchanged title shows that
  // it did not run.
  EXPECT_NE(run.output.find("<title>t</title>"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("&lt;script&gt;alert(2)&lt;/script&gt;</p>"), std::string::npos) << run.output;
  // In CSS `\3c ` stands for the character `<`, and the space ends the escape. The rule is matched
  // on to its closing brace and the real end tag, which shows that the style element was not cut
  // short at the font family.
  EXPECT_NE(run.output.find(R"(  font-family: "\3c /style>\3c script>document.title='ran'\3c /script>";)"
                            "\n  font-size: 16px;\n  font-weight: 700;\n}\n</style>"),
            std::string::npos)
      << run.output;
}

}  // namespace
}  // namespace sketvane::engine
