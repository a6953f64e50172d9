/*
 * Builds a starter document for a phone app: reusable components on one page, four screens on
 * another, and the prototype links between the screens. template_mobile_app runs the steps in
 * order and hands the component ids to the screen builders, which place instances of them. Each
 * screen builder returns its frame together with the layers that links start from, and those ids
 * are joined only when all the screens exist. The first failing step ends the build and its error
 * is passed up; nothing here removes the layers made before it. The texts come from the constant
 * tables at the top, some of which have to agree with each other.
 */
#include "engine/templates/mobile.hpp"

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

// The tab bar's items, the same in both of its variants.
// Icons are named from the icon set.
struct TabItem {
  // Used three ways: as the name of the tab's frame, as the text shown, and as the key compared
  // with the variant's current tab. A changed label must be changed in kCurrentTabs too if it is
  // listed there, or that variant highlights no tab.
  std::string_view label;
  std::string_view icon;
};
constexpr TabItem kTabItems[] = {
    {"Explore", "Mountain"}, {"Saved", "Bookmark"}, {"Activity", "Chart"}, {"Profile", "User"}};
// The variants' current tabs, in order.
constexpr std::string_view kCurrentTabs[] = {"Explore", "Profile"};

// The two texts of one trail card. They fill the card component's Name and Details properties.
struct Trail {
  std::string_view name;
  std::string_view details;
};
// The first entry is also the trail that the Trail screen shows. Its name is that screen's
// heading, and its 8.4 km is repeated by hand in kTrailFigures, so change the two together.
constexpr Trail kTrails[] = {
    {"Cedar Hollow Loop", "8.4 km \u00B7 Moderate"},
    {"Lantern Ridge", "12.1 km \u00B7 Hard"},
    {"Mill Pond Walk", "3.2 km \u00B7 Easy"},
};
// The first filter is the one drawn as selected.
constexpr std::string_view kFilters[] = {"Nearby", "Easy", "Lakes", "Summits"};

// One number with its label. The heading holds the value, such as "310 m", and the caption says
// what it measures.
struct Figure {
  std::string_view heading;
  std::string_view caption;
};
constexpr Figure kTrailFigures[] = {{"8.4 km", "Distance"}, {"310 m", "Climb"}, {"2 h 40", "Time"}};
constexpr Figure kProfileFigures[] = {{"128 km", "This year"}, {"23", "Hikes"}, {"9", "Summits"}};

struct MenuRow {
  std::string_view label;
  std::string_view icon;
};
constexpr MenuRow kMenu[] = {
    {"Saved trails", "Bookmark"}, {"Offline maps", "Download"}, {"Notifications", "Bell"}, {"Settings", "Sliders"}};

// Sample texts: an invented brand and person, no real one.
constexpr std::string_view kBrandLine = "BRACKWEND TRAILS";
// The initials below are not worked out from this name, so a new name needs new initials as well.
constexpr std::string_view kPerson = "Esme Thornquil";
constexpr std::string_view kInitials = "ET";
constexpr std::string_view kAbout =
    "A shaded loop through old cedars that opens onto the ridge at the halfway point. Bring water: the spring near "
    "the trailhead dries up in late summer.";

// The order is top, right, bottom, left. It serves both for paddings and for strokeSides, where
// sides(1, 0, 0, 0) draws a line along the top only.
Value sides(double top, double right, double bottom, double left) {
  return Value(Array{number(top), number(right), number(bottom), number(left)});
}
// The screen builders return a MobileResult while the kit's calls return other result types, so
// only the error can be carried across. This wraps it for the return.
MobileResult failed(CommandError error) { return std::unexpected(std::move(error)); }

// Adds one block per figure to the parent, in table order. It stops at the first failure and
// leaves the blocks already added in place.
KitDone title_blocks(TemplateKit& kit, NodeId parent, std::span<const Figure> figures) {
  for (const Figure& f : figures) {
    if (auto block = kit_title_block(kit, parent, f.heading, f.caption); !block) return fail(std::move(block.error()));
  }
  return {};
}

}  // namespace

// Makes the button as a component, whose text each instance can replace. The returned id is what
// mobile_welcome and mobile_trail place.
KitResult mobile_button(TemplateKit& kit, NodeId page) {
  auto button = kit_stack(kit, "component", page, "Button", "horizontal", 8, sides(16, 24, 16, 24),
                          Value(Object{{"fill", "Brand/Primary"},
                                       {"cornerRadius", Value(16)},
                                       {"mainAlign", "center"},
                                       {"crossAlign", "center"}}));
  if (!button) return button;
  auto label = kit_text(kit, *button, "Button", "Label/M", "Text/On brand", empty());
  if (!label) return label;
  // This comes after the text because the property is tied to that layer's id. The name "Label" is
  // the key the screens set, as in {"Label", "Start hike"}, so renaming it here means renaming it
  // there.
  if (auto done = kit_component_property(kit, *button, "Label", "Button", *label); !done)
    return std::unexpected(std::move(done.error()));
  return button;
}

KitResult mobile_trail_card(TemplateKit& kit, NodeId page) {
  // 342 is the width of a screen's content column, 390 less 24 on either side, so the component
  // looks as its instances will. A y of 120 keeps the card above the tab bars, which start at 260.
  auto card = kit_stack(kit, "component", page, "Trail card", "horizontal", 14, Value(12),
                        Value(Object{{"fill", "Surface/Card"},
                                     {"cornerRadius", Value(20)},
                                     {"crossAlign", "center"},
                                     {"effects", kit_shadow()},
                                     {"sizingH", "fixed"},
                                     {"width", Value(342)},
                                     {"y", Value(120)}}));
  if (!card) return card;
  if (auto picture = kit_picture(kit, *card, "Picture", 72, 72, Value(Object{{"cornerRadius", Value(14)}})); !picture)
    return picture;
  // The words take the width that is left, which holds the chevron at the right end. Of the 342,
  // the padding takes 24, the picture 72, the two gaps 28 and the icon 20, leaving 198 for the
  // words.
  auto words = kit_stack(kit, "frame", *card, "Words", "vertical", 2, Value(0), fill_width());
  if (!words) return words;
  auto name = kit_text(kit, *words, "Trail name", "Heading/S", "Text/Primary", empty());
  if (!name) return name;
  auto details = kit_text(kit, *words, "Distance \u00B7 Difficulty", "Body/S", "Text/Secondary", empty());
  if (!details) return details;
  if (auto icon = kit_icon_frame(kit, *card, starter_icon("Chevron right"), 20, "Text/Secondary"); !icon) return icon;
  // Both properties start with the same text as their layers. Their names, Name and Details, are
  // the keys mobile_explore sets for each trail.
  if (auto done = kit_component_property(kit, *card, "Name", "Trail name", *name); !done)
    return std::unexpected(std::move(done.error()));
  if (auto done = kit_component_property(kit, *card, "Details", "Distance \u00B7 Difficulty", *details); !done)
    return std::unexpected(std::move(done.error()));
  return card;
}

// Makes one component for each entry of kCurrentTabs and joins them into a single set. The set's
// id is returned, and a screen picks its variant by setting Current to Explore or Profile.
KitResult mobile_tab_bar(TemplateKit& kit, NodeId page) {
  std::vector<NodeId> variants;
  for (std::size_t i = 0; i < std::size(kCurrentTabs); ++i) {
    const std::string_view current = kCurrentTabs[i];
    // The name has the form property=value, as in "Current=Explore", and the screens use the same
    // property and value to choose the variant. The variants sit one below the other, the first at
    // y = 260 and the second at 260 + 110 = 370.
    auto variant = kit_stack(kit, "component", page, "Current=" + std::string(current), "horizontal", 0,
                             sides(10, 12, 26, 12),
                             Value(Object{{"fill", "Surface/Card"},
                                          {"stroke", "Border/Default"},
                                          {"strokeSides", sides(1, 0, 0, 0)},
                                          {"sizingH", "fixed"},
                                          {"width", Value(390)},
                                          {"y", number(260 + 110 * static_cast<double>(i))}}));
    if (!variant) return variant;
    for (const TabItem& item : kTabItems) {
      // One colour serves both the icon and the label, so the two cannot disagree about which tab
      // is current.
      const std::string_view colour = item.label == current ? "Brand/Primary" : "Text/Secondary";
      // With sizingH set to fill, the four tabs share the width equally whatever the length of
      // their labels: (390 - 24) / 4 = 91.5 each.
      auto tab = kit_stack(kit, "frame", *variant, item.label, "vertical", 4, Value(0),
                           Value(Object{{"sizingH", "fill"}, {"crossAlign", "center"}}));
      if (!tab) return tab;
      if (auto icon = kit_icon(kit, "frame", *tab, starter_icon(item.icon), 0, 0, 24, colour); !icon)
        return std::unexpected(std::move(icon.error()));
      if (auto label = kit_text(kit, *tab, item.label, "Label/S", colour, empty()); !label) return label;
    }
    // A variant joins the list only after all its tabs are in place, and the list keeps the order
    // of kCurrentTabs.
    variants.push_back(*variant);
  }
  return kit_combine_variants(kit, "Tab bar", variants, empty());
}

// The index sets the place in the row: 470 is the screen's 390 plus a gap of 80, so index 3 starts
// at 1410. Two screens with the same index would lie on top of each other. Both sizes are fixed
// and clip is on, so content that is too tall is cut off and does not stretch the phone. The
// outside stroke takes nothing from the 390.
KitResult mobile_screen_frame(TemplateKit& kit, NodeId page, std::string_view name, int index) {
  return kit_stack(kit, "frame", page, name, "vertical", 0, Value(0),
                   Value(Object{{"fill", "Surface/Page"},
                                {"stroke", "Border/Default"},
                                {"strokeWeight", Value(1)},
                                {"strokeAlign", "outside"},
                                {"clip", Value(true)},
                                {"sizingH", "fixed"},
                                {"sizingV", "fixed"},
                                {"width", Value(390)},
                                {"height", Value(844)},
                                {"x", number(470.0 * static_cast<double>(index))}}));
}

// The column under a screen's picture, or the whole upper part where there is none. It fills the
// height its siblings leave, which pushes a tab bar added after it to the bottom edge and gives
// spaceBetween room to work with. The caller picks the gap and the top padding; the other three
// paddings are 24.
KitResult mobile_content(TemplateKit& kit, NodeId parent, double gap, double top) {
  return kit_stack(kit, "frame", parent, "Content", "vertical", gap, sides(top, 24, 24, 24),
                   Value(Object{{"sizingH", "fill"}, {"sizingV", "fill"}}));
}

// Returns the tile, not the text in it. The profile screen does not use this: it builds its own
// tile at twice these numbers, with a larger text style.
KitResult mobile_avatar(TemplateKit& kit, NodeId parent) {
  auto tile = kit_tile(kit, parent, 44, 22);
  if (!tile) return tile;
  if (auto t = kit_text(kit, *tile, kInitials, "Label/M", "Brand/Primary", empty()); !t) return t;
  return tile;
}

// Needs the button component to exist already. The picture takes 440 of the 844, which leaves 404
// for the content with its paddings.
MobileResult mobile_welcome(TemplateKit& kit, NodeId page, NodeId button) {
  auto screen = mobile_screen_frame(kit, page, "Welcome", 0);
  if (!screen) return failed(std::move(screen.error()));
  if (auto p = kit_picture(kit, *screen, "Picture", 390, 440, fill_width()); !p) return failed(std::move(p.error()));
  auto content = mobile_content(kit, *screen, 0, 32);
  if (!content) return failed(std::move(content.error()));
  // mobile_content has no argument for the alignment, so it is set afterwards. The column gets
  // exactly two children, so Words goes to the top and Actions to the bottom.
  if (auto done = kit_set(kit, *content, Value(Object{{"mainAlign", "spaceBetween"}})); !done)
    return failed(std::move(done.error()));
  auto words = kit_stack(kit, "frame", *content, "Words", "vertical", 12, Value(0), fill_width());
  if (!words) return failed(std::move(words.error()));
  if (auto t = kit_text(kit, *words, kBrandLine, "Label/S", "Brand/Primary", empty()); !t)
    return failed(std::move(t.error()));
  if (auto t = kit_paragraph(kit, *words, "Find your next trail", "Heading/L", "Text/Primary"); !t)
    return failed(std::move(t.error()));
  if (auto t = kit_paragraph(kit, *words,
                             "Maps, distances and notes for quiet walks and long climbs, saved for when there is no "
                             "signal.",
                             "Body/M", "Text/Secondary");
      !t)
    return failed(std::move(t.error()));
  auto actions = kit_stack(kit, "frame", *content, "Actions", "vertical", 16, Value(0),
                           Value(Object{{"sizingH", "fill"}, {"crossAlign", "center"}}));
  if (!actions) return failed(std::move(actions.error()));
  // The id of this instance is kept because the first prototype link starts from it.
  auto start = kit_instance(kit, button, *actions, Value(Object{{"Label", "Get started"}}), fill_width());
  if (!start) return failed(std::move(start.error()));
  if (auto t = kit_text(kit, *actions, "I already have an account", "Label/M", "Brand/Primary", empty()); !t)
    return failed(std::move(t.error()));
  // The second link source is 0 because only the button leads anywhere from this screen.
  return MobileScreen{*screen, *start, 0};
}

// Places instances of both the trail card and the tab bar, so both components must be built first.
// It is the only screen that returns two link sources.
MobileResult mobile_explore(TemplateKit& kit, NodeId page, NodeId trail_card, NodeId tab_bar) {
  auto screen = mobile_screen_frame(kit, page, "Explore", 1);
  if (!screen) return failed(std::move(screen.error()));
  auto content = mobile_content(kit, *screen, 20, 56);
  if (!content) return failed(std::move(content.error()));
  // With spaceBetween, the greeting keeps to the left edge and the avatar to the right, however
  // long the name is.
  auto header = kit_stack(kit, "frame", *content, "Header", "horizontal", 12, Value(0),
                          Value(Object{{"sizingH", "fill"}, {"mainAlign", "spaceBetween"}, {"crossAlign", "center"}}));
  if (!header) return failed(std::move(header.error()));
  auto greeting = kit_stack(kit, "frame", *header, "Greeting", "vertical", 2, Value(0), empty());
  if (!greeting) return failed(std::move(greeting.error()));
  if (auto t = kit_text(kit, *greeting, "Good morning", "Body/S", "Text/Secondary", empty()); !t)
    return failed(std::move(t.error()));
  if (auto t = kit_text(kit, *greeting, kPerson, "Heading/M", "Text/Primary", empty()); !t)
    return failed(std::move(t.error()));
  if (auto a = mobile_avatar(kit, *header); !a) return failed(std::move(a.error()));
  auto search = kit_stack(kit, "frame", *content, "Search", "horizontal", 10, sides(14, 16, 14, 16),
                          Value(Object{{"fill", "Surface/Card"},
                                       {"cornerRadius", Value(16)},
                                       {"stroke", "Border/Default"},
                                       {"strokeWeight", Value(1)},
                                       {"sizingH", "fill"},
                                       {"crossAlign", "center"}}));
  if (!search) return failed(std::move(search.error()));
  if (auto i = kit_icon_frame(kit, *search, starter_icon("Search"), 20, "Text/Secondary"); !i) return failed(std::move(i.error()));
  if (auto t = kit_text(kit, *search, "Search trails and places", "Body/M", "Text/Secondary", empty()); !t)
    return failed(std::move(t.error()));
  auto filters = kit_stack(kit, "frame", *content, "Filters", "horizontal", 8, Value(0), empty());
  if (!filters) return failed(std::move(filters.error()));
  for (std::string_view filter : kFilters) {
    // The comparison is by text, not by position, so a second filter with the same text as the
    // first would be drawn as selected too.
    const bool selected = filter == kFilters[0];
    if (auto chip = kit_chip(kit, *filters, filter, "Label/M", selected ? "Text/On brand" : "Text/Primary",
                             selected ? "Brand/Primary" : "Surface/Sunken", 8, 16, 999);
        !chip)
      return failed(std::move(chip.error()));
  }
  auto section = kit_stack(kit, "frame", *content, "Section title", "horizontal", 8, Value(0),
                           Value(Object{{"sizingH", "fill"}, {"mainAlign", "spaceBetween"}, {"crossAlign", "center"}}));
  if (!section) return failed(std::move(section.error()));
  if (auto t = kit_text(kit, *section, "Popular this week", "Heading/S", "Text/Primary", empty()); !t)
    return failed(std::move(t.error()));
  if (auto t = kit_text(kit, *section, "See all", "Label/M", "Brand/Primary", empty()); !t)
    return failed(std::move(t.error()));
  auto trails = kit_stack(kit, "frame", *content, "Trails", "vertical", 12, Value(0), fill_width());
  if (!trails) return failed(std::move(trails.error()));
  // 0 stands for no card yet, so that the loop keeps only the id of the first one. That card shows
  // kTrails[0], the same trail as the screen it links to.
  NodeId first = 0;
  for (const Trail& trail : kTrails) {
    // The keys must match the property names given in mobile_trail_card.
    auto card = kit_instance(kit, trail_card, *trails,
                             Value(Object{{"Name", Value(trail.name)}, {"Details", Value(trail.details)}}), fill_width());
    if (!card) return failed(std::move(card.error()));
    if (first == 0) first = *card;
  }
  // The bar belongs to the screen and not to the content column, so it spans the full 390 without
  // the column's side paddings. It has to be added after the content to end up below it.
  auto tabs = kit_instance(kit, tab_bar, *screen, Value(Object{{"Current", "Explore"}}), fill_width());
  if (!tabs) return failed(std::move(tabs.error()));
  // The order matters to the links: the card comes first and leads to the trail, the tab bar
  // second and leads to the profile.
  return MobileScreen{*screen, first, *tabs};
}

// Shows the first trail of kTrails in detail. It has no tab bar; the way out is the Back tile laid
// over the picture.
MobileResult mobile_trail(TemplateKit& kit, NodeId page, NodeId button) {
  auto screen = mobile_screen_frame(kit, page, "Trail", 2);
  if (!screen) return failed(std::move(screen.error()));
  if (auto p = kit_picture(kit, *screen, "Picture", 390, 300, fill_width()); !p) return failed(std::move(p.error()));
  auto back = kit_tile(kit, *screen, 44, 22);
  if (!back) return failed(std::move(back.error()));
  // The absolute setting takes the tile out of the vertical stack. Without it the tile would take
  // up a row of its own between the picture and the content. From y = 52 its 44 reach down to 96,
  // well inside the 300 of the picture. Adding it after the picture puts it in front.
  if (auto done = kit_set(kit, *back,
                          Value(Object{{"name", "Back"},
                                       {"fill", "Surface/Card"},
                                       {"absolute", Value(true)},
                                       {"x", Value(20)},
                                       {"y", Value(52)}}));
      !done)
    return failed(std::move(done.error()));
  if (auto i = kit_icon_frame(kit, *back, starter_icon("Arrow left"), 20, "Text/Primary"); !i) return failed(std::move(i.error()));
  auto content = mobile_content(kit, *screen, 20, 24);
  if (!content) return failed(std::move(content.error()));
  // The column has two children again, so the description stays at the top and the button at the
  // bottom.
  if (auto done = kit_set(kit, *content, Value(Object{{"mainAlign", "spaceBetween"}})); !done)
    return failed(std::move(done.error()));
  auto about = kit_stack(kit, "frame", *content, "About", "vertical", 16, Value(0), fill_width());
  if (!about) return failed(std::move(about.error()));
  auto heading = kit_stack(kit, "frame", *about, "Heading", "vertical", 6, Value(0), fill_width());
  if (!heading) return failed(std::move(heading.error()));
  // Read from the table, so the heading always matches the first card on the Explore screen.
  if (auto t = kit_paragraph(kit, *heading, kTrails[0].name, "Heading/L", "Text/Primary"); !t)
    return failed(std::move(t.error()));
  auto place = kit_stack(kit, "frame", *heading, "Place", "horizontal", 6, Value(0), Value(Object{{"crossAlign", "center"}}));
  if (!place) return failed(std::move(place.error()));
  if (auto i = kit_icon_frame(kit, *place, starter_icon("Pin"), 16, "Text/Secondary"); !i) return failed(std::move(i.error()));
  if (auto t = kit_text(kit, *place, "Northfork Valley", "Body/M", "Text/Secondary", empty()); !t)
    return failed(std::move(t.error()));
  auto figures = kit_stack(kit, "frame", *about, "Figures", "horizontal", 10, Value(0), fill_width());
  if (!figures) return failed(std::move(figures.error()));
  if (auto done = title_blocks(kit, *figures, kTrailFigures); !done) return failed(std::move(done.error()));
  if (auto t = kit_text(kit, *about, "About this trail", "Heading/S", "Text/Primary", empty()); !t)
    return failed(std::move(t.error()));
  if (auto t = kit_paragraph(kit, *about, kAbout, "Body/M", "Text/Secondary"); !t) return failed(std::move(t.error()));
  // A child of the content column and not of About, since the alignment set above spreads only the
  // column's own children.
  if (auto b = kit_instance(kit, button, *content, Value(Object{{"Label", "Start hike"}}), fill_width()); !b)
    return failed(std::move(b.error()));
  // The Back tile is the only link source here. The Start hike button is not returned and gets no
  // link.
  return MobileScreen{*screen, *back, 0};
}

// There is no picture, so the content starts at the top of the screen, with a padding of 72 above
// it.
MobileResult mobile_profile(TemplateKit& kit, NodeId page, NodeId tab_bar) {
  auto screen = mobile_screen_frame(kit, page, "Profile", 3);
  if (!screen) return failed(std::move(screen.error()));
  auto content = mobile_content(kit, *screen, 24, 72);
  if (!content) return failed(std::move(content.error()));
  auto who = kit_stack(kit, "frame", *content, "Who", "vertical", 6, Value(0),
                       Value(Object{{"sizingH", "fill"}, {"crossAlign", "center"}}));
  if (!who) return failed(std::move(who.error()));
  auto tile = kit_tile(kit, *who, 88, 44);
  if (!tile) return failed(std::move(tile.error()));
  if (auto t = kit_text(kit, *tile, kInitials, "Heading/M", "Brand/Primary", empty()); !t)
    return failed(std::move(t.error()));
  if (auto t = kit_text(kit, *who, kPerson, "Heading/M", "Text/Primary", empty()); !t)
    return failed(std::move(t.error()));
  if (auto t = kit_text(kit, *who, "Hiking since 2021 \u00B7 Northfork", "Body/M", "Text/Secondary", empty()); !t)
    return failed(std::move(t.error()));
  auto figures = kit_stack(kit, "frame", *content, "Figures", "horizontal", 10, Value(0), fill_width());
  if (!figures) return failed(std::move(figures.error()));
  if (auto done = title_blocks(kit, *figures, kProfileFigures); !done) return failed(std::move(done.error()));
  // The menu supplies the side padding of 16 and each row its own 14 above and below, so the gap
  // between rows can be 0.
  auto menu = kit_stack(kit, "frame", *content, "Menu", "vertical", 0, sides(4, 16, 4, 16),
                        Value(Object{{"fill", "Surface/Card"}, {"cornerRadius", Value(20)}, {"sizingH", "fill"}}));
  if (!menu) return failed(std::move(menu.error()));
  for (const MenuRow& row : kMenu) {
    auto line = kit_stack(kit, "frame", *menu, row.label, "horizontal", 12, sides(14, 0, 14, 0),
                          Value(Object{{"sizingH", "fill"}, {"crossAlign", "center"}}));
    if (!line) return failed(std::move(line.error()));
    if (auto i = kit_icon_frame(kit, *line, starter_icon(row.icon), 20, "Brand/Primary"); !i) return failed(std::move(i.error()));
    // The label fills the free width, so the chevrons line up at the right edge whatever the
    // length of the label.
    if (auto t = kit_text(kit, *line, row.label, "Body/M", "Text/Primary", fill_width()); !t)
      return failed(std::move(t.error()));
    if (auto i = kit_icon_frame(kit, *line, starter_icon("Chevron right"), 16, "Text/Secondary"); !i)
      return failed(std::move(i.error()));
  }
  // The value must be one of kCurrentTabs, since those are the only variants made.
  auto tabs = kit_instance(kit, tab_bar, *screen, Value(Object{{"Current", "Profile"}}), fill_width());
  if (!tabs) return failed(std::move(tabs.error()));
  // The tab bar is the first link source here, but the second on the Explore screen, where the
  // trail card comes first.
  return MobileScreen{*screen, *tabs, 0};
}

// The order of the steps matters. The theme goes in before the builders that name colours and text
// styles such as Brand/Primary and Heading/L, and the components come before the screens, which
// need their ids.
KitDone template_mobile_app(TemplateKit& kit) {
  if (auto done = kit_starter_theme(kit); !done) return done;
  if (auto done = kit_rename_page(kit, "Screens"); !done) return done;
  const OpenDoc* tab = kit.engine.active_tab();
  // There may be no open document, or one with no current page. Both are checked before the page
  // id is read.
  if (!tab || !tab->page) return fail(CommandError::no_open_document());
  // The id is copied before the second page is added, so the later steps still have the first page
  // even if the current page changes.
  const NodeId screens = *tab->page;
  auto components = kit_add_page(kit);
  if (!components) return fail(std::move(components.error()));
  auto button = mobile_button(kit, *components);
  if (!button) return fail(std::move(button.error()));
  auto trail_card = mobile_trail_card(kit, *components);
  if (!trail_card) return fail(std::move(trail_card.error()));
  auto tab_bar = mobile_tab_bar(kit, *components);
  if (!tab_bar) return fail(std::move(tab_bar.error()));
  // Makes the first page current again after the work on the components page, before the screens
  // are built.
  if (auto done = kit_select_page(kit, screens); !done) return done;
  auto welcome = mobile_welcome(kit, screens, *button);
  if (!welcome) return fail(std::move(welcome.error()));
  auto explore = mobile_explore(kit, screens, *trail_card, *tab_bar);
  if (!explore) return fail(std::move(explore.error()));
  auto trail = mobile_trail(kit, screens, *button);
  if (!trail) return fail(std::move(trail.error()));
  auto profile = mobile_profile(kit, screens, *tab_bar);
  if (!profile) return fail(std::move(profile.error()));
  // The prototype: from the button to the trails, a trail, the profile and
  // back.
  const std::pair<NodeId, NodeId> links[] = {
      {welcome->first, explore->screen}, {explore->first, trail->screen},   {trail->first, explore->screen},
      {explore->second, profile->screen}, {profile->first, explore->screen},
  };
  for (const auto& [from, to] : links) {
    if (auto done = kit_add_interaction(kit, from, to); !done) return done;
  }
  // The flow starts at Welcome. None of the links leads back there, so it is seen once per run.
  return kit_add_flow(kit, welcome->screen);
}

}  // namespace sketvane::engine
