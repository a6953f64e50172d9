/*
 * Builds the icon starter document through a chain of kit calls fed by one constant table of icon
 * paths. The template function sets up the theme, the stroke style and the page name first, then
 * adds an anatomy card and a library column beside it. The components step hands back the id of
 * its first component, which the sizes step then instances, so those two cannot be swapped. The
 * first call that fails ends the chain, and its error goes back to the caller. The lookup
 * functions read the same table without touching a document.
 */
#include "engine/templates/icon_set.hpp"

#include <string>

#include "engine/templates/kit_values_p.hpp"

namespace sketvane::engine {

namespace json = base::json;
using json::Array;
using json::Object;
using json::Value;
using namespace kit_values;

namespace {

// Position matters as well as content: entry 0 is both the icon the anatomy card enlarges and the
// one the sizes card instances. Names become cell names, captions and component names, and lookup
// stops at the first match, so they need to be unique. A circle is written as two half arcs: in
// Search, M5 11 with two arcs of radius 6 runs from x 5 to 17 and back, around (11, 11).
constexpr KitIcon kIcons[] = {
    {"Home", "M4 11 L12 4 L20 11 V20 H4 Z M10 20 V14 H14 V20"},
    {"Search", "M5 11 a6 6 0 1 0 12 0 a6 6 0 1 0 -12 0 M15.5 15.5 L20 20"},
    {"User", "M8 8 a4 4 0 1 0 8 0 a4 4 0 1 0 -8 0 M4 20 C4 16.5 7.5 14.5 12 14.5 C16.5 14.5 20 16.5 20 20"},
    {"Bell", "M6 17 V11 C6 7.5 8.5 5 12 5 C15.5 5 18 7.5 18 11 V17 M4 17 H20 M10.5 20 H13.5"},
    {"Heart",
     "M12 20 L4.5 12.5 C2.5 10.5 2.5 7.5 4.5 5.8 C6.5 4 9.5 4.5 12 7.5 C14.5 4.5 17.5 4 19.5 5.8 C21.5 7.5 21.5 10.5 "
     "19.5 12.5 Z"},
    {"Star", "M12 3.5 L14.6 9 L20.5 9.8 L16.2 14 L17.3 20 L12 17.1 L6.7 20 L7.8 14 L3.5 9.8 L9.4 9 Z"},
    {"Pin",
     "M12 21 C9 18 5 14 5 10 C5 6 8 3 12 3 C16 3 19 6 19 10 C19 14 15 18 12 21 Z M9.5 10 a2.5 2.5 0 1 0 5 0 a2.5 2.5 "
     "0 1 0 -5 0"},
    {"Mountain", "M3 19 L9 7 L13 14 L16 10 L21 19 Z"},
    {"Clock", "M4 12 a8 8 0 1 0 16 0 a8 8 0 1 0 -16 0 M12 7.5 V12 L15 14"},
    {"Calendar", "M4 6 H20 V20 H4 Z M4 10.5 H20 M8 4 V8 M16 4 V8"},
    {"Mail", "M3 6 H21 V18 H3 Z M3 7 L12 13.5 L21 7"},
    {"Chart", "M4 20 H20 M7 20 V12 M12 20 V6 M17 20 V10"},
    {"Layers", "M12 4 L20 8.5 L12 13 L4 8.5 Z M4 12.5 L12 17 L20 12.5 M4 16.5 L12 21 L20 16.5"},
    {"Sliders",
     "M4 7 H10 M14 7 H20 M10 7 a2 2 0 1 0 4 0 a2 2 0 1 0 -4 0 M4 17 H8 M12 17 H20 M8 17 a2 2 0 1 0 4 0 a2 2 0 1 0 -4 "
     "0"},
    {"Bookmark", "M7 4 H17 V20 L12 16 L7 20 Z"},
    {"Download", "M12 4 V15 M7 10.5 L12 15.5 L17 10.5 M5 20 H19"},
    {"Plus", "M12 5 V19 M5 12 H19"},
    {"Check", "M5 12.5 L10 17.5 L19 7"},
    {"Close", "M6 6 L18 18 M18 6 L6 18"},
    {"Menu", "M4 7 H20 M4 12 H20 M4 17 H20"},
    {"Arrow left", "M19 12 H5 M11 6 L5 12 L11 18"},
    {"Arrow right", "M5 12 H19 M13 6 L19 12 L13 18"},
    {"Chevron right", "M9 6 L15 12 L9 18"},
    {"Chevron down", "M6 9 L12 15 L18 9"},
};

// Glyphs refer to this style by name, so it has to be added before a section draws one.
constexpr KitPaintStyle kIconStroke[] = {{"Icon/Stroke", "#14201C"}};


}  // namespace

std::span<const KitIcon> icon_set_icons() { return kIcons; }

// Scans from the front and compares names exactly, case included.
KitIcon starter_icon(std::string_view name) {
  for (const KitIcon& icon : kIcons)
    if (icon.name == name) return icon;
  // This name still views the caller's characters, not the table's, so they must outlive the
  // result.
  return {name, ""};
}

KitResult icon_section(TemplateKit& kit, NodeId parent, std::string_view title, std::string_view caption,
                       double width) {
  // The width is the outer one: with 32 of padding on each side, 680 leaves 616 for content and
  // 544 leaves 480.
  Value extra(Object{{"fill", "Surface/Card"},
                     {"stroke", "Border/Default"},
                     {"strokeWeight", Value(1)},
                     {"cornerRadius", Value(24)},
                     {"sizingH", "fixed"},
                     {"width", Value::f64_or_null(width)}});
  auto card = kit_stack(kit, "frame", parent, title, "vertical", 24, Value(32), extra);
  if (!card) return card;
  auto heading = kit_stack(kit, "frame", *card, "Heading", "vertical", 4, Value(0), Value(Object{{"sizingH", "fill"}}));
  if (!heading) return heading;
  if (auto t = kit_text(kit, *heading, title, "Heading/M", "Text/Primary", empty()); !t) return t;
  if (auto p = kit_paragraph(kit, *heading, caption, "Body/S", "Text/Secondary"); !p) return p;
  return card;
}

KitDone icon_anatomy_section(TemplateKit& kit, NodeId page) {
  auto card = icon_section(kit, page, "Anatomy",
                           "24 px grid · 2 px margin · circle and square keylines · 2 px round strokes", 544);
  // KitResult and KitDone hold different values, so the error is moved over explicitly.
  if (!card) return std::unexpected(std::move(card.error()));
  // One icon unit is 480 / 24 = 20 here. The margin at 40 is therefore 2 units in, the circle
  // spans 20 units, and the square spans 18, from 60 to 420.
  auto grid = kit_shape(kit, "frame", *card, "Grid", {0, 0, 480, 480},
                        Value(Object{{"fill", "Surface/Page"}, {"clip", Value(true)}}));
  if (!grid) return std::unexpected(std::move(grid.error()));
  // The trailing space is cut before sending; the emptiness check must come first, as back() on an
  // empty string is undefined.
  std::string units = grid_lines_path(480, 1, 24);
  while (!units.empty() && units.back() == ' ') units.pop_back();
  if (auto v = kit_vector(kit, *grid, "Units", units, "Border/Default", 1); !v)
    return std::unexpected(std::move(v.error()));
  // Shared by the three keylines; the empty fills list leaves the unit lines visible inside them.
  const Value keyline(Object{{"fills", Value(Array{})},
                             {"stroke", "#E2574C"},
                             {"strokeWeight", Value::f64_or_null(1.5)},
                             {"dashes", Value(Array{Value(6), Value(6)})}});
  if (auto m = kit_shape(kit, "rectangle", *grid, "Margin", {40, 40, 400, 400}, keyline); !m)
    return std::unexpected(std::move(m.error()));
  if (auto c = kit_shape(kit, "ellipse", *grid, "Circle keyline", {40, 40, 400, 400}, keyline); !c)
    return std::unexpected(std::move(c.error()));
  if (auto s = kit_shape(kit, "rectangle", *grid, "Square keyline", {60, 60, 360, 360},
                         json_merge(keyline, Value(Object{{"cornerRadius", Value(20)}})));
      !s)
    return std::unexpected(std::move(s.error()));
  // Added after the lines and keylines so that the icon is the grid's last child and lies on top.
  auto home = kit_icon(kit, "frame", *grid, kIcons[0], 0, 0, 480, "Icon/Stroke");
  if (!home) return std::unexpected(std::move(home.error()));
  // The 2 px stroke of the 24 px icon becomes 2 * 20 = 40 at this scale.
  return kit_set(kit, home->glyph, Value(Object{{"strokeWeight", Value(40)}, {"opacity", Value::f64_or_null(0.9)}}));
}

KitResult icon_components_section(TemplateKit& kit, NodeId parent) {
  auto card = icon_section(kit, parent, "Icons",
                           "Components: drag one from the Assets panel, or copy one and redraw it on the grid", 680);
  if (!card) return card;
  // Six cells fit a row: 6 * 88 + 5 * 16 = 608 of the 616 available, while a seventh would need
  // 712. The 24 icons thus wrap into four rows.
  auto set = kit_stack(kit, "frame", *card, "Set", "horizontal", 16, Value(0),
                       Value(Object{{"sizingH", "fill"}, {"wrap", Value(true)}, {"crossGap", Value(24)}}));
  if (!set) return set;
  // Zero means that no component has been made yet; the loop sets it once, on the first icon.
  NodeId first = 0;
  for (const KitIcon& icon : kIcons) {
    auto cell = kit_stack(kit, "frame", *set, icon.name, "vertical", 10, Value(0),
                          Value(Object{{"sizingH", "fixed"}, {"width", Value(88)}, {"crossAlign", "center"}}));
    if (!cell) return cell;
    auto ids = kit_icon(kit, "component", *cell, icon, 0, 0, 24, "Icon/Stroke");
    if (!ids) return std::unexpected(std::move(ids.error()));
    // The container starts out with the icon's plain name, so the "Icon/" prefix is put on
    // afterwards.
    if (auto done = kit_set(kit, ids->container, Value(Object{{"name", "Icon/" + std::string(icon.name)}})); !done)
      return std::unexpected(std::move(done.error()));
    if (auto t = kit_text(kit, *cell, icon.name, "Label/S", "Text/Secondary", empty()); !t) return t;
    if (first == 0) first = ids->container;
  }
  return first;
}

KitDone icon_sizes_section(TemplateKit& kit, NodeId parent, NodeId component) {
  auto card = icon_section(kit, parent, "Sizes", "Instances at 16, 24, 32 and 48 px", 680);
  if (!card) return std::unexpected(std::move(card.error()));
  // Aligning to the far cross edge puts the cells on a common bottom line although their heights
  // differ.
  auto row = kit_stack(kit, "frame", *card, "Row", "horizontal", 40, Value(0), Value(Object{{"crossAlign", "max"}}));
  if (!row) return std::unexpected(std::move(row.error()));
  for (double size : {16.0, 24.0, 32.0, 48.0}) {
    const std::string label = kit_number_text(size);
    auto cell = kit_stack(kit, "frame", *row, label + " px", "vertical", 10, Value(0),
                          Value(Object{{"crossAlign", "center"}}));
    if (!cell) return std::unexpected(std::move(cell.error()));
    const Value size_value = Value::f64_or_null(size);
    // Only the instance's size is set; its glyph follows through its scale constraints.
    if (auto i = kit_instance(kit, component, *cell, empty(), Value(Object{{"width", size_value}, {"height", size_value}}));
        !i)
      return std::unexpected(std::move(i.error()));
    if (auto t = kit_text(kit, *cell, label, "Label/S", "Text/Secondary", empty()); !t)
      return std::unexpected(std::move(t.error()));
  }
  return {};
}

KitDone template_icon_set(TemplateKit& kit) {
  if (auto done = kit_starter_theme(kit); !done) return done;
  if (auto done = kit_paint_style(kit, kIconStroke); !done) return done;
  if (auto done = kit_rename_page(kit, "Icons"); !done) return done;
  const OpenDoc* tab = kit.engine.active_tab();
  // Without an open tab and page there is no parent for the cards, so the build stops before
  // drawing.
  if (!tab || !tab->page) return std::unexpected(CommandError::no_open_document());
  const NodeId page = *tab->page;
  if (auto done = icon_anatomy_section(kit, page); !done) return done;
  // The x of 624 is the anatomy card's width of 544 plus a gap of 80; widening that card means
  // moving this column.
  auto library = kit_stack(kit, "frame", page, "Library", "vertical", 32, Value(0), Value(Object{{"x", Value(624)}}));
  if (!library) return std::unexpected(std::move(library.error()));
  auto home = icon_components_section(kit, *library);
  if (!home) return std::unexpected(std::move(home.error()));
  return icon_sizes_section(kit, *library, *home);
}

}  // namespace sketvane::engine
