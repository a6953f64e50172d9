/*
 * Builds a landing page twice on one canvas page, as a wide frame and a phone frame side by side.
 * The entry point registers the styles, then makes one frame per build and runs the section
 * functions in page order, each appending its layers to that frame. Sections share a helper that
 * wraps a width-limited container in a full-width band, and they fill the container it returns. A
 * phone flag passed down the calls picks directions, sizes and what is left out. The first error
 * stops the work and travels up unchanged.
 */
#include "engine/templates/landing.hpp"

#include <string>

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

constexpr KitTextStyle kDisplayXL[] = {{"Display/XL", "Bold", 64, 72}};

// The two builds of the page.
struct LandingBuild {
  // Becomes the name of the build's frame.
  std::string_view name;
  double x = 0;
  double width = 0;
  // Chosen by hand and not worked out from the width, so the two have to be kept in agreement.
  bool phone = false;
};
// The phone frame starts at 1540, which leaves 100 between it and the right edge of the 1440 wide
// desktop frame. Widening the desktop build means moving the phone build too.
constexpr LandingBuild kBuilds[] = {{"Desktop", 0, 1440, false}, {"Phone", 1540, 390, true}};

// Shown on the desktop build; the phone's navigation has a menu icon in their place.
constexpr std::string_view kLinks[] = {"Product", "Pricing", "Stories", "Help"};

// The cards' icons are the icon set's.
struct FeatureCard {
  // Used twice, as the card's heading and as the name of its layer.
  std::string_view title;
  // A name to look up with starter_icon, not path data, so it has to match an icon of that set.
  std::string_view icon;
  std::string_view description;
};
constexpr FeatureCard kCards[] = {
    {"Routes everyone can edit",
     "Layers",
     "Draw a route once and let the whole club adjust it. Every change is kept, so nothing is lost."},
    {"Ready without signal",
     "Download",
     "Maps, notes and meeting points are saved to each phone before you leave the car park."},
    {"Plans that fit the day",
     "Clock",
     "Sunrise, daylight and pace are worked out for you, with a turnaround time you can trust."},
};

struct KeyFigure {
  std::string_view value;
  // Also the name of the figure's layer.
  std::string_view label;
};
constexpr KeyFigure kFigures[] = {
    {"4,200", "Clubs planning together"}, {"38k", "Routes shared"}, {"96%", "Walks finished on time"}, {"12", "Languages"}};

constexpr std::string_view kQuote =
    "\u201CWe used to plan in three group chats and a spreadsheet. Now the route is simply there, and everyone has "
    "it.\u201D";

// Sample texts: an invented studio, person and club, no real ones.
constexpr std::string_view kStudio = "Brackwend Studio";
constexpr std::string_view kPerson = "Tova Brenik";
// Written by hand, so it has to change together with kPerson.
constexpr std::string_view kInitials = "TB";
constexpr std::string_view kRole = "Walk leader, Northfork Ridge Club";
// Spells out the studio's name again instead of using kStudio, so renaming the studio takes an
// edit in both places.
constexpr std::string_view kSmallPrint = "\u00A9 2026 Brackwend Studio, an invented company";



KitDone navigation(TemplateKit& kit, NodeId frame, bool phone) {
  // The extra given here styles the outer band, so the border spans the whole frame and not just
  // the container. Weight is set on the third side alone, where the footer sets only the first.
  auto container = landing_section(kit, frame, "Navigation", phone, "horizontal", {20, 20, 24},
                                   Value(Object{{"stroke", "Border/Default"},
                                                {"strokeSides", Value(Array{Value(0), Value(0), Value(1), Value(0)})}}));
  if (!container) return fail(std::move(container.error()));
  // Alignment is set in a second step because landing_section applies its extra to the outer band
  // and returns the inner container, which is the layer that holds the logo and the links.
  if (auto done = kit_set(kit, *container, Value(Object{{"mainAlign", "spaceBetween"}, {"crossAlign", "center"}})); !done)
    return done;
  if (auto logo = landing_logo(kit, *container); !logo) return fail(std::move(logo.error()));
  // The phone build ends here. The links and the actions below are made for the desktop build
  // only.
  if (phone) return done_or(kit_icon(kit, "frame", *container, starter_icon("Menu"), 0, 0, 24, "Text/Primary"));
  auto links = kit_stack(kit, "frame", *container, "Links", "horizontal", 36, Value(0), empty());
  if (!links) return fail(std::move(links.error()));
  for (std::string_view link : kLinks) {
    if (auto t = kit_text(kit, *links, link, "Label/M", "Text/Secondary", empty()); !t) return fail(std::move(t.error()));
  }
  auto actions = kit_stack(kit, "frame", *container, "Actions", "horizontal", 20, Value(0),
                           Value(Object{{"crossAlign", "center"}}));
  if (!actions) return fail(std::move(actions.error()));
  if (auto t = kit_text(kit, *actions, "Sign in", "Label/M", "Text/Primary", empty()); !t)
    return fail(std::move(t.error()));
  return done_or(kit_chip(kit, *actions, "Start free", "Label/M", "Text/On brand", "Brand/Primary", 10, 18, 12));
}

KitDone hero(TemplateKit& kit, NodeId frame, bool phone) {
  // The gap is written as 32.0 and 72.0 because braces forbid turning a run-time int into a
  // double.
  auto container = landing_section(kit, frame, "Hero", phone, phone ? "vertical" : "horizontal",
                                   {88, 88, phone ? 32.0 : 72.0}, empty());
  if (!container) return fail(std::move(container.error()));
  if (auto done = kit_set(kit, *container, Value(Object{{"crossAlign", "center"}})); !done) return done;
  // On the desktop the words take what the picture leaves: 1120 less 520 for the picture and 72
  // for the gap is 528.
  auto words = kit_stack(kit, "frame", *container, "Words", "vertical", 24, Value(0), fill_width());
  if (!words) return fail(std::move(words.error()));
  if (auto badge = kit_chip(kit, *words, "New \u00B7 Shared trail maps", "Label/S", "Brand/Primary", "Brand/Soft", 6, 12,
                            999);
      !badge)
    return fail(std::move(badge.error()));
  auto headline = kit_stack(kit, "frame", *words, "Headline", "vertical", 16, Value(0), fill_width());
  if (!headline) return fail(std::move(headline.error()));
  // "Display/XL" is not part of the starter theme. template_landing_page registers it first;
  // without that, the kit would pass the bare name on in place of a style id.
  if (auto t = kit_paragraph(kit, *headline, "Plan every walk together", phone ? "Display" : "Display/XL", "Text/Primary");
      !t)
    return fail(std::move(t.error()));
  // A string_view cannot be joined with +, so the sentence is built in a string that lives until
  // the paragraph has been made.
  const std::string pitch = std::string(kStudio) +
                            " keeps your club's routes, maps and meeting points in one place, so the only thing left "
                            "to decide is who brings the flask.";
  if (auto t = kit_paragraph(kit, *headline, pitch, "Body/L", "Text/Secondary"); !t) return fail(std::move(t.error()));
  auto actions = kit_stack(kit, "frame", *words, "Actions", "horizontal", 12, Value(0), empty());
  if (!actions) return fail(std::move(actions.error()));
  if (auto b = landing_button(kit, *actions, "Start free", true); !b) return fail(std::move(b.error()));
  if (auto b = landing_button(kit, *actions, "Watch the tour", false); !b) return fail(std::move(b.error()));
  if (auto t = kit_text(kit, *words, "Free for clubs of up to ten people", "Body/S", "Text/Secondary", empty()); !t)
    return fail(std::move(t.error()));
  // 350 is the phone's 390 less a side padding of 20 on each side, and the fill sizing keeps the
  // picture at the container's width. The desktop picture keeps its fixed size.
  if (phone)
    return done_or(kit_picture(kit, *container, "Picture", 350, 260,
                               Value(Object{{"cornerRadius", Value(24)}, {"sizingH", "fill"}})));
  return done_or(kit_picture(kit, *container, "Picture", 520, 420, Value(Object{{"cornerRadius", Value(32)}})));
}

KitDone features(TemplateKit& kit, NodeId frame, bool phone) {
  auto container =
      landing_section(kit, frame, "Features", phone, "vertical", {88, 88, 48}, Value(Object{{"fill", "Surface/Page"}}));
  if (!container) return fail(std::move(container.error()));
  if (auto done = kit_set(kit, *container, Value(Object{{"crossAlign", "center"}})); !done) return done;
  // Fills the container up to 640, so on the desktop it is narrower than the row of cards and is
  // centred by the alignment set just above.
  auto heading = kit_stack(kit, "frame", *container, "Heading", "vertical", 12, Value(0),
                           Value(Object{{"sizingH", "fill"}, {"maxWidth", Value(640)}, {"crossAlign", "center"}}));
  if (!heading) return fail(std::move(heading.error()));
  // Shared by both heading texts. The width comes from the parent and the height from the wrapped
  // lines, and centring shows only because the text box is as wide as its parent.
  const Value centred(Object{{"sizingH", "fill"}, {"textAutoResize", "height"}, {"textAlign", "center"}});
  if (auto t = kit_text(kit, *heading, "Everything the day needs", "Heading/L", "Text/Primary", centred); !t)
    return fail(std::move(t.error()));
  if (auto t = kit_text(kit, *heading, "Three things walking clubs told us they were tired of doing by hand.", "Body/L",
                        "Text/Secondary", centred);
      !t)
    return fail(std::move(t.error()));
  // The cards fill along the row, so on the desktop three of them share 1120 less two gaps of 24,
  // about 357 each. On the phone they are stacked at full width.
  auto cards = kit_stack(kit, "frame", *container, "Cards", phone ? "vertical" : "horizontal", 24, Value(0), fill_width());
  if (!cards) return fail(std::move(cards.error()));
  for (const FeatureCard& c : kCards) {
    auto card = kit_stack(kit, "frame", *cards, c.title, "vertical", 16, Value(28),
                          Value(Object{{"fill", "Surface/Card"},
                                       {"cornerRadius", Value(24)},
                                       {"sizingH", "fill"},
                                       {"effects", kit_shadow()}}));
    if (!card) return fail(std::move(card.error()));
    auto tile = kit_tile(kit, *card, 48, 14);
    if (!tile) return fail(std::move(tile.error()));
    // The icon goes inside the tile, not beside it, so the tile's id is needed first.
    if (auto icon = kit_icon(kit, "frame", *tile, starter_icon(c.icon), 0, 0, 24, "Brand/Primary"); !icon)
      return fail(std::move(icon.error()));
    auto words = kit_stack(kit, "frame", *card, "Words", "vertical", 8, Value(0), fill_width());
    if (!words) return fail(std::move(words.error()));
    if (auto t = kit_paragraph(kit, *words, c.title, "Heading/S", "Text/Primary"); !t) return fail(std::move(t.error()));
    if (auto t = kit_paragraph(kit, *words, c.description, "Body/M", "Text/Secondary"); !t)
      return fail(std::move(t.error()));
  }
  return {};
}

}  // namespace

// Makes two nested stacks and returns the inner one. The outer band spans the parent and carries
// the padding and whatever is in extra, such as a background. The inner container holds the
// content, with the direction and the gap. A caller that wants to align the content must therefore
// set it on the returned id.
KitResult landing_section(TemplateKit& kit, NodeId parent, std::string_view name, bool phone,
                          std::string_view direction, LandingSpacing spacing, const Value& extra) {
  const double side = phone ? 20 : 40;
  // The phone halves the vertical padding, so 88 becomes 44, but not the gap, which callers vary
  // themselves where they need to.
  const double top = phone ? spacing.top / 2 : spacing.top;
  const double bottom = phone ? spacing.bottom / 2 : spacing.bottom;
  // Extra is laid over the defaults and wins where both name a property. Centring matters on the
  // wide build: 1440 less twice 40 leaves 1360, and the container stops at 1120.
  auto outer = kit_stack(kit, "frame", parent, name, "vertical", 0,
                         Value(Array{number(top), number(side), number(bottom), number(side)}),
                         json_merge(Value(Object{{"sizingH", "fill"}, {"crossAlign", "center"}}), extra));
  if (!outer) return outer;
  return kit_stack(kit, "frame", *outer, "Container", direction, spacing.gap, Value(0),
                   Value(Object{{"sizingH", "fill"}, {"maxWidth", Value(1120)}}));
}

// Text and background are chosen as a pair by the one flag, so the label keeps its contrast in
// both forms.
KitResult landing_button(TemplateKit& kit, NodeId parent, std::string_view label, bool primary) {
  return kit_chip(kit, parent, label, "Label/M", primary ? "Text/On brand" : "Text/Primary",
                  primary ? "Brand/Primary" : "Surface/Sunken", 14, 22, 14);
}

KitResult landing_logo(TemplateKit& kit, NodeId parent) {
  auto logo = kit_stack(kit, "frame", parent, "Logo", "horizontal", 8, Value(0), Value(Object{{"crossAlign", "center"}}));
  if (!logo) return logo;
  // An icon's result has another type than this function's, so its error is moved over by hand. A
  // failed text can be returned as it is.
  if (auto icon = kit_icon(kit, "frame", *logo, starter_icon("Mountain"), 0, 0, 24, "Brand/Primary"); !icon)
    return std::unexpected(std::move(icon.error()));
  if (auto t = kit_text(kit, *logo, kStudio, "Heading/S", "Text/Primary", empty()); !t) return t;
  // The id of the whole logo, not of the text made last.
  return logo;
}

KitDone landing_figures(TemplateKit& kit, NodeId frame, bool phone) {
  auto container = landing_section(kit, frame, "Figures", phone, phone ? "vertical" : "horizontal", {64, 64, 32},
                                   Value(Object{{"fill", "Brand/Primary"}}));
  if (!container) return fail(std::move(container.error()));
  for (const KeyFigure& f : kFigures) {
    // On the desktop the four figures share 1120 less three gaps of 32, which gives 256 each.
    auto figure = kit_stack(kit, "frame", *container, f.label, "vertical", 4, Value(0),
                            Value(Object{{"sizingH", "fill"}, {"crossAlign", "center"}}));
    if (!figure) return fail(std::move(figure.error()));
    if (auto t = kit_text(kit, *figure, f.value, "Display", "Text/On brand", empty()); !t)
      return fail(std::move(t.error()));
    // The label uses the same text style colour as the figure above it and is set back by opacity
    // alone.
    if (auto t = kit_text(kit, *figure, f.label, "Body/M", "Text/On brand", Value(Object{{"opacity", number(0.8)}})); !t)
      return fail(std::move(t.error()));
  }
  return {};
}

KitDone landing_quote(TemplateKit& kit, NodeId frame, bool phone) {
  auto container = landing_section(kit, frame, "Quote", phone, "vertical", {88, 88, 28}, empty());
  if (!container) return fail(std::move(container.error()));
  if (auto done = kit_set(kit, *container, Value(Object{{"crossAlign", "center"}})); !done) return done;
  // The quote wraps at 760, or at the container's width if that is smaller, and grows in height
  // with its lines.
  if (auto t = kit_text(kit, *container, kQuote, "Heading/M", "Text/Primary",
                        Value(Object{{"sizingH", "fill"},
                                     {"maxWidth", Value(760)},
                                     {"textAutoResize", "height"},
                                     {"textAlign", "center"}}));
      !t)
    return fail(std::move(t.error()));
  auto person = kit_stack(kit, "frame", *container, "Person", "horizontal", 12, Value(0),
                          Value(Object{{"crossAlign", "center"}}));
  if (!person) return fail(std::move(person.error()));
  auto tile = kit_tile(kit, *person, 44, 22);
  if (!tile) return fail(std::move(tile.error()));
  // The initials are a child of the tile, which serves as the portrait.
  if (auto t = kit_text(kit, *tile, kInitials, "Label/M", "Brand/Primary", empty()); !t)
    return fail(std::move(t.error()));
  auto who = kit_stack(kit, "frame", *person, "Who", "vertical", 0, Value(0), empty());
  if (!who) return fail(std::move(who.error()));
  if (auto t = kit_text(kit, *who, kPerson, "Label/M", "Text/Primary", empty()); !t) return fail(std::move(t.error()));
  return done_or(kit_text(kit, *who, kRole, "Body/S", "Text/Secondary", empty()));
}

KitDone landing_call_to_action(TemplateKit& kit, NodeId frame, bool phone) {
  // No top padding, because the quote section before it already ends with 88, or 44 on the phone.
  // If the sections are reordered, this spacing has to be looked at again.
  auto container = landing_section(kit, frame, "Call to action", phone, "vertical", {0, 88, 0}, empty());
  if (!container) return fail(std::move(container.error()));
  // The phone stacks the words over the button, with half the padding, and aligns both to the
  // start. The desktop sets them in a row, centred on each other.
  auto card = kit_stack(kit, "frame", *container, "Card", phone ? "vertical" : "horizontal", 24, Value(phone ? 28 : 56),
                        Value(Object{{"fill", "Brand/Soft"},
                                     {"cornerRadius", Value(28)},
                                     {"sizingH", "fill"},
                                     {"mainAlign", "spaceBetween"},
                                     {"crossAlign", phone ? "min" : "center"}}));
  if (!card) return fail(std::move(card.error()));
  auto words = kit_stack(kit, "frame", *card, "Words", "vertical", 8, Value(0), fill_width());
  if (!words) return fail(std::move(words.error()));
  if (auto t = kit_paragraph(kit, *words, "Take the next walk off the group chat", "Heading/L", "Text/Primary"); !t)
    return fail(std::move(t.error()));
  if (auto t = kit_paragraph(kit, *words, "Set up your club in a couple of minutes. No card needed.", "Body/L",
                             "Text/Secondary");
      !t)
    return fail(std::move(t.error()));
  return done_or(landing_button(kit, *card, "Start free", true));
}

// On success the id is that of the small print, not of the footer, so it serves to tell that the
// footer was made.
KitResult landing_footer(TemplateKit& kit, NodeId frame, bool phone) {
  auto container = landing_section(kit, frame, "Footer", phone, phone ? "vertical" : "horizontal", {32, 32, 12},
                                   Value(Object{{"stroke", "Border/Default"},
                                                {"strokeSides", Value(Array{Value(1), Value(0), Value(0), Value(0)})}}));
  if (!container) return container;
  // The same second step as in the navigation: these alignments belong to the container, while the
  // border above belongs to the outer band.
  if (auto done = kit_set(kit, *container,
                          Value(Object{{"mainAlign", "spaceBetween"}, {"crossAlign", phone ? "min" : "center"}}));
      !done)
    return std::unexpected(std::move(done.error()));
  if (auto logo = landing_logo(kit, *container); !logo) return logo;
  return kit_text(kit, *container, kSmallPrint, "Body/S", "Text/Secondary", empty());
}

// Builds one frame with its sections from top to bottom. The returned id comes from the footer's
// last text, so the frame cannot be reached through it.
KitResult landing_build_page(TemplateKit& kit, NodeId page, std::string_view name, double x, double width,
                             bool phone) {
  // The fixed width is what the sections' fill sizing resolves against. The height is not given,
  // so it stays at the stack's default of hugging its content, and the frame grows with each
  // section.
  auto frame = kit_stack(kit, "frame", page, name, "vertical", 0, Value(0),
                         Value(Object{{"fill", "Surface/Card"},
                                      {"stroke", "Border/Default"},
                                      {"strokeWeight", Value(1)},
                                      {"strokeAlign", "outside"},
                                      {"clip", Value(true)},
                                      {"sizingH", "fixed"},
                                      {"width", number(width)},
                                      {"x", number(x)}}));
  if (!frame) return frame;
  using Section = KitDone (*)(TemplateKit&, NodeId, bool);
  // The order here is the order on the page, since each section is appended to a vertical stack.
  // The footer is called apart because it returns an id and so has a different type.
  for (Section section : {Section{navigation}, Section{hero}, Section{features}, Section{landing_figures},
                          Section{landing_quote}, Section{landing_call_to_action}}) {
    // Stops at the first failure. Nothing here removes the layers that were already made.
    if (auto done = section(kit, *frame, phone); !done) return std::unexpected(std::move(done.error()));
  }
  return landing_footer(kit, *frame, phone);
}

KitDone template_landing_page(TemplateKit& kit) {
  // The styles have to come first, because the sections refer to them by name and the kit swaps
  // those names for ids as each layer is sent.
  if (auto done = kit_starter_theme(kit); !done) return done;
  if (auto done = kit_text_style(kit, kDisplayXL); !done) return done;
  if (auto done = kit_rename_page(kit, "Landing page"); !done) return done;
  const OpenDoc* tab = kit.engine.active_tab();
  // Covers both a missing tab and a tab without a page, before either is dereferenced.
  if (!tab || !tab->page) return fail(CommandError::no_open_document());
  // The id is copied out, so the loop does not have to go through the tab again while commands are
  // changing the document.
  const NodeId page = *tab->page;
  for (const LandingBuild& build : kBuilds) {
    if (auto made = landing_build_page(kit, page, build.name, build.x, build.width, build.phone); !made)
      return fail(std::move(made.error()));
  }
  return {};
}

}  // namespace sketvane::engine
