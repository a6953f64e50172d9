/*
 * Builds the wireframe starter in an open document by sending creation steps through a
 * TemplateKit. The entry point registers paint and text styles, makes the components on a second
 * page, then assembles two screens on the first page from instances of them. Builders hand back
 * the id of what they made, and later builders take those ids, so a component has to exist before
 * anything that places an instance of it. Corners on the component page come from one table keyed
 * by layer name. The first failing step ends the build and passes its error up; nothing made
 * before it is undone.
 */
#include "engine/templates/wireframe.hpp"

#include <cmath>
#include <string>
#include <vector>

#include "engine/templates/icon_set.hpp"
#include "engine/templates/kit_values_p.hpp"

namespace sketvane::engine {

namespace json = base::json;
using json::Array;
using json::Object;
using json::Value;
using namespace kit_values;

namespace {

// ---- the template's tables

constexpr KitPaintStyle kWirePalette[] = {
    {"Wire/Ink", "#2B2B2B"},  {"Wire/Mid", "#8A8A8A"},   {"Wire/Line", "#C4C4C4"},
    {"Wire/Fill", "#EBEBEB"}, {"Wire/Paper", "#FFFFFF"},
};

// The map of the "Components" page: each component's top-left corner.
struct WirePlace {
  // The lookup key, matched character for character against the layer name. The two button
  // variants appear under their variant names, since they are placed before being combined into
  // the set.
  std::string_view component;
  double x = 0;
  double y = 0;
};
// Renaming a component or adding a button kind means changing this table as well. The corners are
// plain numbers, not computed from sizes: Paragraph at x 300 clears the 260 wide Input by 40, and
// a wider Input would eat into that.
constexpr WirePlace kPlaces[] = {
    {"Kind=Primary", 0, 0}, {"Kind=Secondary", 140, 0}, {"Avatar", 300, 0},  {"Input", 0, 120},
    {"Paragraph", 300, 120}, {"Image", 0, 220},          {"Card", 400, 220},  {"List item", 0, 420},
    {"Tab bar", 0, 510},     {"Navigation bar", 0, 620},
};

// The Button set's variants: the kind, the frame's fill and the label's.
struct WireButtonKind {
  std::string_view kind;
  std::string_view fill;
  std::string_view label;
};
// Order matters: the first kind becomes the first variant of the set, and that is the one an
// instance shows until its "Kind" is set. The colours are swapped between the two rows, so the
// label contrasts with its frame in both.
constexpr WireButtonKind kButtonKinds[] = {
    {"Primary", "Wire/Ink", "Wire/Paper"},
    {"Secondary", "Wire/Paper", "Wire/Ink"},
};

// The Image's two diagonals, corner to corner of its 240 × 160 box.
constexpr std::string_view kCross[] = {"M0 0 L240 160", "M240 0 L0 160"};


// The phone's list gets one row per entry, in this order.
constexpr std::string_view kListTitles[] = {"First item", "Second item", "Third item"};
// The desktop's card row gets one card per entry. The cards share a fixed width, so another entry
// makes them all narrower.
constexpr std::string_view kCardTitles[] = {"First card", "Second card", "Third card", "Fourth card"};

// Linear search by exact name. A name missing from the table is not reported: it gets the first
// entry's corner, (0, 0), and so lands on top of "Kind=Primary".
const WirePlace& place(std::string_view component) {
  for (const WirePlace& p : kPlaces)
    if (p.component == component) return p;
  return kPlaces[0];
}

// Order is top, right, bottom, left. For example padding4(10, 12, 26, 12) gives 10 above, 26 below
// and 12 at either side.
Value padding4(double top, double right, double bottom, double left) {
  return Value(Array{number(top), number(right), number(bottom), number(left)});
}
// For children of components without auto layout. When an instance is resized, a child with these
// constraints is stretched in proportion on both axes instead of keeping its size.
Value scale_constraints() { return Value(Object{{"horizontal", "scale"}, {"vertical", "scale"}}); }


// The name does double duty here: it becomes the layer's name and picks the corner from the page
// map, so callers pass no coordinates.
KitResult component_stack(TemplateKit& kit, NodeId page, std::string_view name, std::string_view direction,
                          double gap, const Value& padding, const Value& extra) {
  const WirePlace& at = place(name);
  return wire_component_stack(kit, page, name, direction, gap, at.x, at.y, padding, extra);
}

}  // namespace

// The span points at a constant with static storage, so callers may keep it for the life of the
// program.
std::span<const KitPaintStyle> wire_palette() { return kWirePalette; }

Value wire_fill_width_props() { return Value(Object{{"sizingH", "fill"}}); }

KitResult wire_component_stack(TemplateKit& kit, NodeId parent, std::string_view name, std::string_view direction,
                               double gap, double x, double y, const Value& padding, const Value& extra) {
  // Starts as an empty object, not a null value, because the inserts below and the merge need an
  // object even when both coordinates are left out.
  Value at(Object{});
  // JSON has no way to write NaN or infinity, so such a coordinate is dropped and its key is
  // absent. With x NaN and y 20, just "y" is sent.
  if (std::isfinite(x)) at.mut_object().insert("x", number(x));
  if (std::isfinite(y)) at.mut_object().insert("y", number(y));
  // The extra properties are merged over the position, so an "x" or "y" given there replaces the
  // one from the arguments.
  return kit_stack(kit, "component", parent, name, direction, gap, padding, json_merge(std::move(at), extra));
}

KitResult wire_line(TemplateKit& kit, NodeId parent, const Value& extra) {
  // The defaults come first and the caller's properties are merged over them: {"width": 150} gives
  // a 150 × 8 bar that keeps its fill and corner radius.
  return kit_shape(kit, "rectangle", parent, "Line", {0, 0, 120, 8},
                   json_merge(Value(Object{{"fill", "Wire/Line"}, {"cornerRadius", Value(4)}}), extra));
}

KitResult wire_button_set(TemplateKit& kit, NodeId page) {
  // The two lists run in parallel: labels[i] is the text inside variants[i]. The set needs that
  // pairing to tie one "Label" property to the text of both variants.
  std::vector<NodeId> variants;
  std::vector<NodeId> labels;
  for (const WireButtonKind& k : kButtonKinds) {
    // The "Kind=Primary" form carries the variant property and its value. Instances later choose a
    // variant with {"Kind": "Secondary"}, and the page map uses the same spelling.
    const std::string name = "Kind=" + std::string(k.kind);
    auto variant = component_stack(kit, page, name, "horizontal", 8, padding4(10, 18, 10, 18),
                                   Value(Object{{"fill", Value(k.fill)},
                                                {"stroke", "Wire/Ink"},
                                                {"strokeWeight", Value(1)},
                                                {"cornerRadius", Value(6)},
                                                {"mainAlign", "center"},
                                                {"crossAlign", "center"}}));
    if (!variant) return variant;
    auto label = kit_text(kit, *variant, "Button", "Label/M", k.label, empty());
    if (!label) return label;
    // Both ids are stored after both steps have succeeded, so the lists stay the same length.
    variants.push_back(*variant);
    labels.push_back(*label);
  }
  // Combining comes last, once the variants exist with their labels. The id returned is the set's,
  // which is what lets an instance switch between kinds.
  return kit_variant_set(kit, "Button", variants, "Label", "Button", labels);
}

KitResult wire_input(TemplateKit& kit, NodeId page) {
  // The width is fixed at 260 so that the field below, which fills its parent, has a definite
  // width to fill.
  auto input = component_stack(kit, page, "Input", "vertical", 6, Value(0),
                               Value(Object{{"sizingH", "fixed"}, {"width", Value(260)}}));
  if (!input) return input;
  auto label = kit_text(kit, *input, "Label", "Label/S", "Wire/Ink", empty());
  if (!label) return label;
  auto field = kit_stack(kit, "frame", *input, "Field", "horizontal", 8, padding4(10, 12, 10, 12),
                         Value(Object{{"fill", "Wire/Paper"},
                                      {"stroke", "Wire/Mid"},
                                      {"strokeWeight", Value(1)},
                                      {"cornerRadius", Value(6)},
                                      {"sizingH", "fill"}}));
  if (!field) return field;
  auto placeholder = kit_text(kit, *field, "Placeholder", "Body/M", "Wire/Mid", empty());
  if (!placeholder) return placeholder;
  // Properties are attached after the texts exist, since they refer to them by id. The string
  // after the property name repeats the text's own characters, so an untouched instance still
  // reads "Label" and "Placeholder".
  if (auto done = kit_component_property(kit, *input, "Label", "Label", *label); !done)
    return std::unexpected(std::move(done.error()));
  if (auto done = kit_component_property(kit, *input, "Placeholder", "Placeholder", *placeholder); !done)
    return std::unexpected(std::move(done.error()));
  return input;
}

KitResult wire_image(TemplateKit& kit, NodeId page) {
  // Made as a plain shape and not a stack: auto layout would line the two diagonals up one after
  // the other, while here they have to lie over each other. That is why the corner is looked up
  // directly.
  const WirePlace& at = place("Image");
  auto image = kit_shape(kit, "component", page, "Image", {at.x, at.y, 240, 160},
                         Value(Object{{"fill", "Wire/Fill"},
                                      {"stroke", "Wire/Line"},
                                      {"strokeWeight", Value(1)},
                                      {"clip", Value(true)}}));
  if (!image) return image;
  for (std::string_view path : kCross) {
    // The paths are drawn in the component's own 240 × 160 box, so changing the size above means
    // changing the paths too.
    auto cross = kit_vector(kit, *image, "Cross", path, "Wire/Line", 1);
    if (!cross) return cross;
    // Without scaling on both axes the cross would keep its 240 × 160 size in a resized instance.
    // With it, an instance of 520 × 300 has diagonals that still run corner to corner.
    if (auto done = kit_set(kit, *cross, Value(Object{{"constraints", scale_constraints()}})); !done)
      return std::unexpected(std::move(done.error()));
  }
  return image;
}

KitResult wire_paragraph(TemplateKit& kit, NodeId page) {
  auto paragraph = component_stack(kit, page, "Paragraph", "vertical", 8, Value(0),
                                   Value(Object{{"sizingH", "fixed"}, {"width", Value(240)}}));
  if (!paragraph) return paragraph;
  // These two bars stretch with the paragraph. The last one keeps a width of 150, so the block
  // looks like text with a short final line at whatever width it is given.
  for (int i = 0; i < 2; ++i) {
    if (auto line = wire_line(kit, *paragraph, Value(Object{{"sizingH", "fill"}})); !line) return line;
  }
  if (auto line = wire_line(kit, *paragraph, Value(Object{{"width", Value(150)}})); !line) return line;
  return paragraph;
}

KitResult wire_avatar(TemplateKit& kit, NodeId page) {
  const WirePlace& at = place("Avatar");
  // The component itself paints nothing, so just the circle shows. Clipping is off so that any
  // part of the circle's outline falling outside the 40 × 40 box is not cut away.
  auto avatar = kit_shape(kit, "component", page, "Avatar", {at.x, at.y, 40, 40},
                          Value(Object{{"fills", Value(Array{})}, {"clip", Value(false)}}));
  if (!avatar) return avatar;
  if (auto circle = kit_shape(kit, "ellipse", *avatar, "Circle", {0, 0, 40, 40},
                              Value(Object{{"fill", "Wire/Fill"},
                                           {"stroke", "Wire/Mid"},
                                           {"strokeWeight", Value(1)},
                                           {"constraints", scale_constraints()}}));
      !circle)
    return circle;
  return avatar;
}

KitResult wire_list_item(TemplateKit& kit, NodeId page, NodeId avatar) {
  // 342 is the phone's 390 less two side paddings of 24, so the component is shown at the width it
  // has in the list. The single non-zero entry in the stroke sides draws a rule along one edge
  // instead of a full border.
  auto item = component_stack(kit, page, "List item", "horizontal", 12, padding4(12, 0, 12, 0),
                              Value(Object{{"sizingH", "fixed"},
                                           {"width", Value(342)},
                                           {"crossAlign", "center"},
                                           {"stroke", "Wire/Line"},
                                           {"strokeSides", Value(Array{Value(0), Value(0), Value(1), Value(0)})}}));
  if (!item) return item;
  if (auto a = kit_instance(kit, avatar, *item, empty(), empty()); !a) return a;
  // The words fill what the row has left, which pushes the icon to the far end: 342 − 40 (avatar)
  // − 20 (icon) − 2 × 12 (gaps) = 258.
  auto words = kit_stack(kit, "frame", *item, "Words", "vertical", 8, Value(0), wire_fill_width_props());
  if (!words) return words;
  auto title = kit_text(kit, *words, "List item", "Label/M", "Wire/Ink", empty());
  if (!title) return title;
  if (auto line = wire_line(kit, *words, Value(Object{{"width", Value(160)}})); !line) return line;
  if (auto icon = kit_icon_frame(kit, *item, starter_icon("Chevron right"), 20, "Wire/Mid"); !icon) return icon;
  // Exposed as "Title" although the text reads "List item"; the phone screen sets its rows through
  // this name.
  if (auto done = kit_component_property(kit, *item, "Title", "List item", *title); !done)
    return std::unexpected(std::move(done.error()));
  return item;
}

KitResult wire_card(TemplateKit& kit, NodeId page, NodeId image, NodeId paragraph, NodeId button) {
  auto card = component_stack(kit, page, "Card", "vertical", 14, Value(14),
                              Value(Object{{"fill", "Wire/Paper"},
                                           {"stroke", "Wire/Line"},
                                           {"strokeWeight", Value(1)},
                                           {"cornerRadius", Value(8)},
                                           {"sizingH", "fixed"},
                                           {"width", Value(280)}}));
  if (!card) return card;
  // Overrides the Image's own 240 × 160. The width left inside the card is 280 − 2 × 14 − 2 for
  // the stroke = 250, and the height becomes 132; the cross scales to match.
  if (auto i = kit_instance(kit, image, *card, empty(), Value(Object{{"sizingH", "fill"}, {"height", Value(132)}})); !i)
    return i;
  auto title = kit_text(kit, *card, "Card title", "Heading/S", "Wire/Ink", empty());
  if (!title) return title;
  if (auto p = kit_instance(kit, paragraph, *card, empty(), wire_fill_width_props()); !p) return p;
  // The id passed in is the button set's, so "Kind" is available here and picks the second
  // variant. The label is set in the same step.
  if (auto b = kit_instance(kit, button, *card, Value(Object{{"Kind", "Secondary"}, {"Label", "Action"}}), empty()); !b)
    return b;
  if (auto done = kit_component_property(kit, *card, "Title", "Card title", *title); !done)
    return std::unexpected(std::move(done.error()));
  return card;
}

KitResult wire_navigation_bar(TemplateKit& kit, NodeId page, NodeId button) {
  // With "spaceBetween" the three children are spread out: the logo starts at the left padding, x
  // 40, the button ends at 1280 − 40 = 1240, and the links float between them.
  auto bar = component_stack(kit, page, "Navigation bar", "horizontal", 24, padding4(16, 40, 16, 40),
                             Value(Object{{"fill", "Wire/Paper"},
                                          {"sizingH", "fixed"},
                                          {"width", Value(1280)},
                                          {"mainAlign", "spaceBetween"},
                                          {"crossAlign", "center"},
                                          {"stroke", "Wire/Line"},
                                          {"strokeSides", Value(Array{Value(0), Value(0), Value(1), Value(0)})}}));
  if (!bar) return bar;
  if (auto logo = kit_shape(kit, "rectangle", *bar, "Logo", {0, 0, 36, 36},
                            Value(Object{{"fill", "Wire/Ink"}, {"cornerRadius", Value(8)}}));
      !logo)
    return logo;
  auto links = kit_stack(kit, "frame", *bar, "Links", "horizontal", 36, Value(0), empty());
  if (!links) return links;
  for (int i = 0; i < 4; ++i) {
    if (auto link = kit_text(kit, *links, "Link", "Label/M", "Wire/Mid", empty()); !link) return link;
  }
  // Gives no "Kind", so the instance keeps the set's first variant, Primary.
  if (auto b = kit_instance(kit, button, *bar, Value(Object{{"Label", "Action"}}), empty()); !b) return b;
  return bar;
}

KitResult wire_tab_bar(TemplateKit& kit, NodeId page) {
  auto bar = component_stack(kit, page, "Tab bar", "horizontal", 0, padding4(10, 12, 26, 12),
                             Value(Object{{"fill", "Wire/Paper"},
                                          {"sizingH", "fixed"},
                                          {"width", Value(390)},
                                          {"stroke", "Wire/Line"},
                                          {"strokeSides", Value(Array{Value(1), Value(0), Value(0), Value(0)})}}));
  if (!bar) return bar;
  for (int i = 0; i < 4; ++i) {
    // The first tab stands for the selected one. It differs from the rest in the fill of its icon
    // and of its label, nothing else.
    const bool active = i == 0;
    // With a gap of 0 and side paddings of 12, four filling tabs share 390 − 24 = 366, which is
    // 91.5 for each.
    auto tab = kit_stack(kit, "frame", *bar, "Tab", "vertical", 6, Value(0),
                         Value(Object{{"sizingH", "fill"}, {"crossAlign", "center"}}));
    if (!tab) return tab;
    if (auto icon = kit_shape(kit, "rectangle", *tab, "Icon", {0, 0, 24, 24},
                              Value(Object{{"fill", active ? "Wire/Ink" : "Wire/Line"}, {"cornerRadius", Value(6)}}));
        !icon)
      return icon;
    if (auto label = kit_text(kit, *tab, "Tab", "Label/S", active ? "Wire/Ink" : "Wire/Mid", empty()); !label)
      return label;
  }
  return bar;
}

KitResult wire_screen_frame(TemplateKit& kit, NodeId page, std::string_view name, double x, double width,
                            double height) {
  // Both sizes are fixed so the frame keeps the device's dimensions whatever it holds. The stroke
  // lies outside, so it takes nothing from the inner width and a child that fills a 390 wide
  // screen really is 390 wide. No "y" is sent, which leaves it to the engine's default.
  return kit_stack(kit, "frame", page, name, "vertical", 0, Value(0),
                   Value(Object{{"fill", "Wire/Paper"},
                                {"stroke", "Wire/Line"},
                                {"strokeWeight", Value(1)},
                                {"strokeAlign", "outside"},
                                {"clip", Value(true)},
                                {"sizingH", "fixed"},
                                {"sizingV", "fixed"},
                                {"width", number(width)},
                                {"height", number(height)},
                                {"x", number(x)}}));
}

KitDone wire_phone_screen(TemplateKit& kit, NodeId page, const WireComponents& c) {
  auto screen = wire_screen_frame(kit, page, "Phone \u00B7 List", 0, 390, 844);
  // The builders return an id or an error, while this function returns just success or an error,
  // so the error is moved into the other result type at each exit.
  if (!screen) return fail(std::move(screen.error()));
  // Filling vertically makes this frame take the height the tab bar leaves, which holds the tab
  // bar against the bottom edge of the 844 high screen.
  auto content = kit_stack(kit, "frame", *screen, "Content", "vertical", 20, padding4(56, 24, 24, 24),
                           Value(Object{{"sizingH", "fill"}, {"sizingV", "fill"}}));
  if (!content) return fail(std::move(content.error()));
  auto header = kit_stack(kit, "frame", *content, "Header", "horizontal", 12, Value(0),
                          Value(Object{{"sizingH", "fill"}, {"mainAlign", "spaceBetween"}, {"crossAlign", "center"}}));
  if (!header) return fail(std::move(header.error()));
  if (auto t = kit_text(kit, *header, "Screen title", "Heading/M", "Wire/Ink", empty()); !t)
    return fail(std::move(t.error()));
  if (auto a = kit_instance(kit, c.avatar, *header, empty(), empty()); !a) return fail(std::move(a.error()));
  if (auto i = kit_instance(kit, c.input, *content,
                            Value(Object{{"Label", "Search"}, {"Placeholder", "Type to search"}}),
                            wire_fill_width_props());
      !i)
    return fail(std::move(i.error()));
  auto list = kit_stack(kit, "frame", *content, "List", "vertical", 0, Value(0), wire_fill_width_props());
  if (!list) return fail(std::move(list.error()));
  for (std::string_view title : kListTitles) {
    if (auto item = kit_instance(kit, c.list_item, *list, Value(Object{{"Title", Value(title)}}),
                                 wire_fill_width_props());
        !item)
      return fail(std::move(item.error()));
  }
  if (auto card = kit_instance(kit, c.card, *content, Value(Object{{"Title", "Featured"}}), wire_fill_width_props());
      !card)
    return fail(std::move(card.error()));
  // Added to the screen, not to the content, and after it: the screen stacks its children in
  // creation order, and the content's padding must not narrow the bar.
  if (auto tabs = kit_instance(kit, c.tab_bar, *screen, empty(), wire_fill_width_props()); !tabs)
    return fail(std::move(tabs.error()));
  return {};
}

KitDone wire_desktop_screen(TemplateKit& kit, NodeId page, const WireComponents& c) {
  // Starts at 470, which leaves 80 free to the right of the 390 wide phone.
  auto screen = wire_screen_frame(kit, page, "Desktop \u00B7 Home", 470, 1280, 900);
  if (!screen) return fail(std::move(screen.error()));
  // Created before the content so that it comes first in the vertical stack, at the top.
  if (auto nav = kit_instance(kit, c.navigation_bar, *screen, empty(), wire_fill_width_props()); !nav)
    return fail(std::move(nav.error()));
  auto content = kit_stack(kit, "frame", *screen, "Content", "vertical", 48, padding4(56, 80, 56, 80),
                           Value(Object{{"sizingH", "fill"}, {"sizingV", "fill"}}));
  if (!content) return fail(std::move(content.error()));
  auto hero = kit_stack(kit, "frame", *content, "Hero", "horizontal", 64, Value(0),
                        Value(Object{{"sizingH", "fill"}, {"crossAlign", "center"}}));
  if (!hero) return fail(std::move(hero.error()));
  // Takes the rest of the hero row: 1280 − 2 × 80 − 520 (image) − 64 (gap) = 536.
  auto words = kit_stack(kit, "frame", *hero, "Words", "vertical", 24, Value(0), wire_fill_width_props());
  if (!words) return fail(std::move(words.error()));
  // The width follows the parent and the height follows the text, so a longer headline wraps
  // within the column instead of running into the image.
  if (auto t = kit_text(kit, *words, "Headline goes here", "Display", "Wire/Ink",
                        Value(Object{{"sizingH", "fill"}, {"textAutoResize", "height"}}));
      !t)
    return fail(std::move(t.error()));
  if (auto p = kit_instance(kit, c.paragraph, *words, empty(), wire_fill_width_props()); !p)
    return fail(std::move(p.error()));
  auto actions = kit_stack(kit, "frame", *words, "Actions", "horizontal", 12, Value(0), empty());
  if (!actions) return fail(std::move(actions.error()));
  if (auto b = kit_instance(kit, c.button, *actions, Value(Object{{"Label", "Primary action"}}), empty()); !b)
    return fail(std::move(b.error()));
  if (auto b = kit_instance(kit, c.button, *actions, Value(Object{{"Kind", "Secondary"}, {"Label", "Secondary"}}),
                            empty());
      !b)
    return fail(std::move(b.error()));
  if (auto i = kit_instance(kit, c.image, *hero, empty(), Value(Object{{"width", Value(520)}, {"height", Value(300)}}));
      !i)
    return fail(std::move(i.error()));
  auto cards = kit_stack(kit, "frame", *content, "Cards", "horizontal", 24, Value(0), wire_fill_width_props());
  if (!cards) return fail(std::move(cards.error()));
  for (std::string_view title : kCardTitles) {
    // The cards fill their row: 1120 − 3 × 24 = 1048, or 262 for each of the four, in place of the
    // component's own 280.
    if (auto card = kit_instance(kit, c.card, *cards, Value(Object{{"Title", Value(title)}}), wire_fill_width_props());
        !card)
      return fail(std::move(card.error()));
  }
  return {};
}

KitDone template_wireframes(TemplateKit& kit) {
  // Styles go in first, because the builders below refer to them by name, such as "Wire/Ink" or
  // "Label/M".
  if (auto done = kit_paint_style(kit, kWirePalette); !done) return done;
  if (auto done = kit_text_style(kit, starter_type_scale()); !done) return done;
  if (auto done = kit_rename_page(kit, "Wireframes"); !done) return done;
  const OpenDoc* tab = kit.engine.active_tab();
  if (!tab || !tab->page) return fail(CommandError::no_open_document());
  // The first page's id is copied now because adding a page makes the new one current; asking for
  // the active page later would give the component page.
  const NodeId wireframes = *tab->page;
  auto page = kit_add_page(kit);
  if (!page) return fail(std::move(page.error()));
  WireComponents c;
  // Stores the id of a successful build in its slot and turns the builder's result into a plain
  // success or error. On failure the slot is left as it was.
  const auto keep = [](KitResult made, NodeId& into) -> KitDone {
    if (!made) return std::unexpected(std::move(made.error()));
    into = *made;
    return {};
  };
  // The order below follows the dependencies: the list item needs the avatar; the card needs the
  // image, the paragraph and the button; the navigation bar needs the button. It is also the order
  // of the layers on the page.
  if (auto d = keep(wire_button_set(kit, *page), c.button); !d) return d;
  if (auto d = keep(wire_input(kit, *page), c.input); !d) return d;
  if (auto d = keep(wire_image(kit, *page), c.image); !d) return d;
  if (auto d = keep(wire_paragraph(kit, *page), c.paragraph); !d) return d;
  if (auto d = keep(wire_avatar(kit, *page), c.avatar); !d) return d;
  if (auto d = keep(wire_list_item(kit, *page, c.avatar), c.list_item); !d) return d;
  if (auto d = keep(wire_card(kit, *page, c.image, c.paragraph, c.button), c.card); !d) return d;
  if (auto d = keep(wire_navigation_bar(kit, *page, c.button), c.navigation_bar); !d) return d;
  if (auto d = keep(wire_tab_bar(kit, *page), c.tab_bar); !d) return d;
  // The screens come after the last component, so a failure among the components leaves the first
  // page empty.
  if (auto done = wire_phone_screen(kit, wireframes, c); !done) return done;
  return wire_desktop_screen(kit, wireframes, c);
}

}  // namespace sketvane::engine
