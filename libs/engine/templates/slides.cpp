/*
 * Builds a five-slide deck on one page and its shared footer component on a second. Theme and text
 * styles come first, because the later steps refer to colours and styles by name, and the footer
 * comes before the slides that place instances of it. Each slide builder starts from one common
 * frame function, which positions the slide and hands back its inner content stack for the builder
 * to fill. Every step returns a result that is checked at once, so the first error ends the build
 * and travels up to the caller; nothing here undoes the steps already done.
 */
#include "engine/templates/slides.hpp"

#include <fmt/format.h>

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

constexpr KitTextStyle kSlideTypeScale[] = {
    {"Slide/Figure", "Bold", 260, 260}, {"Slide/Title", "Bold", 120, 128},  {"Slide/Heading", "Bold", 72, 84},
    {"Slide/Body", "Regular", 40, 58},  {"Slide/Label", "Medium", 26, 36},
};

// Each entry is used twice in slides_agenda, as the name of its row and as the text shown in it.
constexpr std::string_view kAgenda[] = {"The season in numbers", "What walkers asked for", "What we are building next",
                                        "Questions"};

// The copy in slides_chart describes these numbers: W8 is the highest at 0.95, and W9 and W10 stay
// near it at 0.84 and 0.77. Change the values and the text together.
constexpr ChartValue kWalksPerWeek[] = {
    {"W1", 0.30}, {"W2", 0.36}, {"W3", 0.44}, {"W4", 0.41}, {"W5", 0.55},
    {"W6", 0.63}, {"W7", 0.72}, {"W8", 0.95}, {"W9", 0.84}, {"W10", 0.77},
};

// Sample texts: the invented studio and its address name no real company.
constexpr std::string_view kStudioLine = "Brackwend Studio \u00B7 Season review 2026";
constexpr std::string_view kContactLine = "Questions and routes to routes@brackwend.studio";

// A literal colour, whereas the light slides take theirs by name from the theme, so a change to
// the theme's colours leaves the dark slides as they are.
constexpr std::string_view kDarkSlide = "#174F41";
// A slide is 1920 wide and 1080 high, so these steps leave a gap of 160 both between columns and
// between rows.
constexpr double kColumnStep = 2080;
constexpr double kRowStep = 1240;

// Serves paddings and stroke sides alike, in the order top, right, bottom, left: sides(0, 0, 1, 0)
// draws a line along the bottom only.
Value sides(int top, int right, int bottom, int left) {
  return Value(Array{Value(top), Value(right), Value(bottom), Value(left)});
}

}  // namespace

// The span views a table of static lifetime, so callers may keep it.
std::span<const KitTextStyle> slide_type_scale() { return kSlideTypeScale; }

// For text that may wrap: it takes its parent's width and grows in height with its lines. Callers
// that need more, such as an opacity or a maximum width, merge it in.
Value slides_paragraph_props() { return Value(Object{{"sizingH", "fill"}, {"textAutoResize", "height"}}); }

// Returns the id of the component itself, which slides_frame needs to make instances.
KitResult slides_footer(TemplateKit& kit, NodeId page) {
  // 1680 is the slide's 1920 less its side paddings of 120 each, so the component has the width
  // its instances take on a slide. With spaceBetween, the logo group goes to the left end and the
  // page number to the right.
  auto footer = kit_stack(kit, "component", page, "Footer", "horizontal", 16, sides(28, 0, 0, 0),
                          Value(Object{{"sizingH", "fixed"},
                                       {"width", Value(1680)},
                                       {"mainAlign", "spaceBetween"},
                                       {"crossAlign", "center"},
                                       {"stroke", "Border/Default"},
                                       {"strokeSides", sides(1, 0, 0, 0)}}));
  if (!footer) return footer;
  auto logo = kit_stack(kit, "frame", *footer, "Logo", "horizontal", 12, Value(0), Value(Object{{"crossAlign", "center"}}));
  if (!logo) return logo;
  if (auto icon = kit_icon(kit, "frame", *logo, starter_icon("Mountain"), 0, 0, 32, "Brand/Primary"); !icon)
    return std::unexpected(std::move(icon.error()));
  if (auto t = kit_text(kit, *logo, kStudioLine, "Slide/Label", "Text/Secondary", empty()); !t) return t;
  auto number_text = kit_text(kit, *footer, "1", "Slide/Label", "Text/Secondary", empty());
  if (!number_text) return number_text;
  // Binds the number's text to a property, so it has to follow the creation of that text. The name
  // "Page" must match the key that slides_frame sets on each instance.
  if (auto done = kit_component_property(kit, *footer, "Page", "1", *number_text); !done)
    return std::unexpected(std::move(done.error()));
  return footer;
}

// Returns the inner "Content" stack, not the slide, so whatever a builder adds lands above the
// footer. The index is zero-based and decides both the position and the printed page number.
KitResult slides_frame(TemplateKit& kit, NodeId page, std::string_view name, int index, bool dark,
                       std::optional<NodeId> footer) {
  // Three slides fill the first row and the rest go in the second: index 2 lands at (4160, 0),
  // index 3 at (0, 1240) and index 4 at (2080, 1240). There is no third row, so an index of 6
  // would extend the second one to a fourth column.
  const int column = index < 3 ? index : index - 3;
  const double y = index < 3 ? 0 : kRowStep;
  // Both sizes are fixed so that the content cannot stretch the slide, and clipping hides what
  // does not fit. The border lies outside, so it takes nothing from the 1920 × 1080 area.
  auto slide = kit_stack(kit, "frame", page, name, "vertical", 40, sides(120, 120, 72, 120),
                         Value(Object{{"fill", dark ? Value(kDarkSlide) : Value("Surface/Page")},
                                      {"stroke", "Border/Default"},
                                      {"strokeWeight", Value(1)},
                                      {"strokeAlign", "outside"},
                                      {"clip", Value(true)},
                                      {"sizingH", "fixed"},
                                      {"sizingV", "fixed"},
                                      {"width", Value(1920)},
                                      {"height", Value(1080)},
                                      {"x", number(column * kColumnStep)},
                                      {"y", number(y)}}));
  if (!slide) return slide;
  // Filling the height is what pushes the footer to the bottom edge. Without a footer the stack
  // takes the whole 888 between the paddings, 1080 − 120 − 72, and centres its children there.
  auto content = kit_stack(kit, "frame", *slide, "Content", "vertical", 48, Value(0),
                           Value(Object{{"sizingH", "fill"}, {"sizingV", "fill"}, {"mainAlign", "center"}}));
  if (!content) return content;
  // The page number is passed as a string, because the property stands for a text: index 1 shows
  // "2". The dark slides pass no footer and so show no number.
  if (footer) {
    if (auto i = kit_instance(kit, *footer, *slide, Value(Object{{"Page", Value(std::to_string(index + 1))}}),
                              Value(Object{{"sizingH", "fill"}}));
        !i)
      return i;
  }
  return content;
}

KitDone slides_title(TemplateKit& kit, NodeId page) {
  auto content = slides_frame(kit, page, "1 Title", 0, true, std::nullopt);
  if (!content) return fail(std::move(content.error()));
  // Content arrives as a vertical stack; this turns it into a row, with the words on the left and
  // the picture on the right. The words fill what the picture and the gap leave: 1680 − 640 − 96 =
  // 944.
  if (auto done = kit_set(kit, *content, Value(Object{{"layout", "horizontal"}, {"gap", Value(96)}, {"crossAlign", "center"}}));
      !done)
    return done;
  auto words = kit_stack(kit, "frame", *content, "Words", "vertical", 32, Value(0), Value(Object{{"sizingH", "fill"}}));
  if (!words) return fail(std::move(words.error()));
  if (auto t = kit_text(kit, *words, "SEASON REVIEW \u00B7 2026", "Slide/Label", "Brand/Accent", empty()); !t)
    return fail(std::move(t.error()));
  if (auto t = kit_text(kit, *words, "A summer on the ridge", "Slide/Title", "Text/On brand", slides_paragraph_props()); !t)
    return fail(std::move(t.error()));
  if (auto t = kit_text(kit, *words, "What 4,200 clubs walked, and what we learned from them", "Slide/Body",
                        "Text/On brand", json_merge(slides_paragraph_props(), Value(Object{{"opacity", number(0.8)}})));
      !t)
    return fail(std::move(t.error()));
  // The picture's id is not needed, so done_or reduces the result to success or the error.
  return done_or(kit_picture(kit, *content, "Picture", 640, 720, Value(Object{{"cornerRadius", Value(48)}})));
}

KitDone slides_agenda(TemplateKit& kit, NodeId page, NodeId footer) {
  auto content = slides_frame(kit, page, "2 Agenda", 1, false, footer);
  if (!content) return fail(std::move(content.error()));
  if (auto t = kit_text(kit, *content, "Today", "Slide/Heading", "Text/Primary", empty()); !t)
    return fail(std::move(t.error()));
  auto list = kit_stack(kit, "frame", *content, "List", "vertical", 0, Value(0), Value(Object{{"sizingH", "fill"}}));
  if (!list) return fail(std::move(list.error()));
  // The list has no gap of its own. Rows are spaced by their padding of 28 above and below, and
  // each one, the last included, draws a line along its bottom edge.
  for (std::size_t i = 0; i < std::size(kAgenda); ++i) {
    auto row = kit_stack(kit, "frame", *list, kAgenda[i], "horizontal", 48, sides(28, 0, 28, 0),
                         Value(Object{{"sizingH", "fill"},
                                      {"crossAlign", "center"},
                                      {"stroke", "Border/Default"},
                                      {"strokeSides", sides(0, 0, 1, 0)}}));
    if (!row) return fail(std::move(row.error()));
    // Counts from one and pads to two digits, so the first row reads "01".
    if (auto t = kit_text(kit, *row, fmt::format("{:02}", i + 1), "Slide/Body", "Brand/Primary", empty()); !t)
      return fail(std::move(t.error()));
    // The title fills the width left beside the number.
    if (auto t = kit_text(kit, *row, kAgenda[i], "Slide/Body", "Text/Primary", Value(Object{{"sizingH", "fill"}})); !t)
      return fail(std::move(t.error()));
  }
  return {};
}

KitDone slides_figure(TemplateKit& kit, NodeId page, NodeId footer) {
  auto content = slides_frame(kit, page, "3 Figure", 2, false, footer);
  if (!content) return fail(std::move(content.error()));
  // Replaces the default gap of 48, so that the figure and the line explaining it read as one
  // group.
  if (auto done = kit_set(kit, *content, Value(Object{{"gap", Value(8)}})); !done) return done;
  if (auto t = kit_text(kit, *content, "38,000", "Slide/Figure", "Brand/Primary", empty()); !t)
    return fail(std::move(t.error()));
  // The text would otherwise fill the full 1680; the maximum of 1100 makes it wrap into shorter
  // lines.
  return done_or(kit_text(kit, *content,
                          "routes shared between June and September: three times as many as last summer", "Slide/Body",
                          "Text/Secondary", json_merge(slides_paragraph_props(), Value(Object{{"maxWidth", Value(1100)}}))));
}

KitDone slides_chart(TemplateKit& kit, NodeId page, NodeId footer) {
  auto content = slides_frame(kit, page, "4 Chart", 3, false, footer);
  if (!content) return fail(std::move(content.error()));
  // The same switch to a row as on the title slide, but here the words have the fixed width and
  // the card fills the rest.
  if (auto done = kit_set(kit, *content, Value(Object{{"layout", "horizontal"}, {"gap", Value(96)}, {"crossAlign", "center"}}));
      !done)
    return done;
  auto words = kit_stack(kit, "frame", *content, "Words", "vertical", 32, Value(0),
                         Value(Object{{"sizingH", "fixed"}, {"width", Value(620)}}));
  if (!words) return fail(std::move(words.error()));
  if (auto t = kit_text(kit, *words, "Walks peaked in week eight", "Slide/Heading", "Text/Primary", slides_paragraph_props());
      !t)
    return fail(std::move(t.error()));
  if (auto t = kit_text(kit, *words, "The long weekend filled every guided walk. Weeks nine and ten held most of it.",
                        "Slide/Body", "Text/Secondary", slides_paragraph_props());
      !t)
    return fail(std::move(t.error()));
  auto card = kit_stack(kit, "frame", *content, "Walks per week", "vertical", 24, Value(48),
                        Value(Object{{"fill", "Surface/Page"},
                                     {"cornerRadius", Value(40)},
                                     {"sizingH", "fill"},
                                     {"sizingV", "fixed"},
                                     {"height", Value(640)}}));
  if (!card) return fail(std::move(card.error()));
  if (auto t = kit_text(kit, *card, "Walks per week", "Slide/Label", "Text/Primary", empty()); !t)
    return fail(std::move(t.error()));
  // Already returns a KitDone, so it needs no conversion, unlike the text and picture calls that
  // end other slides.
  return kit_chart(kit, *card, 900, 440, kWalksPerWeek, "Slide/Label");
}

// Index 4 makes this the second slide of the second row. Like the title it is dark and has no
// footer.
KitDone slides_closing(TemplateKit& kit, NodeId page) {
  auto content = slides_frame(kit, page, "5 Closing", 4, true, std::nullopt);
  if (!content) return fail(std::move(content.error()));
  if (auto done = kit_set(kit, *content, Value(Object{{"gap", Value(24)}})); !done) return done;
  // The mountain of the footer's logo again, at 96 instead of 32.
  if (auto icon = kit_icon(kit, "frame", *content, starter_icon("Mountain"), 0, 0, 96, "Brand/Accent"); !icon)
    return fail(std::move(icon.error()));
  if (auto t = kit_text(kit, *content, "Thank you", "Slide/Title", "Text/On brand", empty()); !t)
    return fail(std::move(t.error()));
  return done_or(kit_text(kit, *content, kContactLine, "Slide/Body", "Text/On brand",
                          Value(Object{{"opacity", number(0.8)}})));
}

// The order matters: styles before any text, and the footer before the slides that use its id.
KitDone template_slides(TemplateKit& kit) {
  if (auto done = kit_starter_theme(kit); !done) return done;
  if (auto done = kit_text_style(kit, slide_type_scale()); !done) return done;
  if (auto done = kit_rename_page(kit, "Slides"); !done) return done;
  // The page id is copied out before the second page is added, so the slides go to the first page
  // whichever page is active afterwards. With no open tab or no page the build ends here with an
  // error.
  const OpenDoc* tab = kit.engine.active_tab();
  if (!tab || !tab->page) return fail(CommandError::no_open_document());
  const NodeId slides = *tab->page;
  auto components = kit_add_page(kit);
  if (!components) return fail(std::move(components.error()));
  auto footer = slides_footer(kit, *components);
  if (!footer) return fail(std::move(footer.error()));
  // Built in reading order, with indexes 0 to 4 fixed inside the builders. Only the three middle
  // slides receive the footer, so the printed numbers are 2, 3 and 4.
  if (auto done = slides_title(kit, slides); !done) return done;
  if (auto done = slides_agenda(kit, slides, *footer); !done) return done;
  if (auto done = slides_figure(kit, slides, *footer); !done) return done;
  if (auto done = slides_chart(kit, slides, *footer); !done) return done;
  return slides_closing(kit, slides);
}

}  // namespace sketvane::engine
