/*
 * Lays out and draws annotation cards on the canvas, rebuilding them on each call. The list of
 * annotated layers is cached in the state; layers are then visited in that order, and every card
 * is measured, pushed below cards already placed, drawn and recorded. Earlier layers therefore
 * keep their spot and later ones give way. The height is computed before drawing, so the measuring
 * and drawing steps must stay in agreement.
 */
#include "ui/overlays/annotation_cards.hpp"

#include <algorithm>
#include <cmath>

#include "doc/tree/geometry.hpp"
#include "doc/tree/tree.hpp"
#include "engine/devmode/annotations.hpp"
#include "ui/dev_mode/categories_editor.hpp"
#include "ui/overlays/frame_label.hpp"
#include "ui/overlays/selection_box.hpp"
#include "ui/translate.hpp"

namespace sketvane::ui {

namespace {

constexpr float kCardWidth = 220;
// Bounds the climb through parents, so a loop in the parent links can't hang a frame.
constexpr int kMaxWalk = 10'000;

// An empty string counts as blank too, since all_of holds for an empty range.
bool blank(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; });
}

// A node counts as inside itself. A missing node on the way up, or a chain longer than the limit,
// gives false.
bool inside(const doc::Document& document, NodeId id, NodeId ancestor) {
  std::optional<NodeId> at = id;
  for (int i = 0; at && i <= kMaxWalk; ++i) {
    if (*at == ancestor) return true;
    const doc::Node* n = document.node(*at);
    if (!n) return false;
    at = n->parent;
  }
  return false;
}

}  // namespace

std::vector<std::string> wrap_text(const TextMeasure& measure, std::string_view text, float size, FontFace face,
                                   float width, std::size_t max_lines) {
  // Without a measuring function everything fits, so only the text's own newlines break lines.
  auto fits = [&](std::string_view s) { return !measure || measure(s, size, face).x <= width; };
  std::vector<std::string> lines;
  std::size_t start = 0;
  // The "<=" lets an empty paragraph through: "" gives one empty line, and "a\n" gives "a" and an
  // empty line.
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view paragraph = text.substr(start, end - start);
    std::string current;
    std::size_t i = 0;
    while (i <= paragraph.size()) {
      std::size_t space = paragraph.find(' ', i);
      if (space == std::string_view::npos) space = paragraph.size();
      const std::string_view word = paragraph.substr(i, space - i);
      std::string candidate = current.empty() ? std::string(word) : current + " " + std::string(word);
      // Greedy filling: if "aa bb" fits but "aa bb cc" doesn't, the lines are "aa bb" and "cc". A
      // word that starts a line is taken without measuring, so one wider than the width stays
      // whole and sticks out.
      if (current.empty() || fits(candidate)) {
        current = std::move(candidate);
      } else {
        lines.push_back(std::move(current));
        current = std::string(word);
      }
      i = space + 1;
    }
    lines.push_back(std::move(current));
    start = end + 1;
  }
  if (lines.size() > max_lines) {
    // `max_lines` must be at least 1, because back() below needs a line to shorten.
    lines.resize(max_lines);
    std::string& last = lines.back();
    while (!last.empty() && !fits(last + "…")) {
      // Removes one whole UTF-8 character per round: for a final "é" (two bytes) the cut steps
      // back from the continuation byte to the lead byte. If nothing fits, the line ends up as "…"
      // alone.
      std::size_t cut = last.size() - 1;
      while (cut > 0 && (static_cast<unsigned char>(last[cut]) & 0xC0) == 0x80) --cut;
      last.resize(cut);
    }
    last += "…";
  }
  return lines;
}

void annotation_cards(const CanvasContext& ctx, ShapeList& out, AnnotationCardsState& state,
                      dev_mode::CanvasAnnotationFilter& filter, bool inspect_tab, bool presenting) {
  // Cleared before the early returns, so hidden cards aren't still reported from an earlier frame.
  state.shown.clear();
  if (!inspect_tab || presenting) return;
  const engine::OpenDoc* tab = ctx.tab();
  if (!tab) return;
  const doc::Document& document = *tab->document;
  const NodeId page = tab->page.value_or(0);
  // The layers are collected again only when the tab, its change counter or the page differs. The
  // filter isn't part of this key because it is applied to each annotation further down.
  if (state.tab_id != tab->id || state.change_counter != tab->change_counter || state.page != page) {
    state.annotated_layers = engine::collect_annotations(document, page);
    state.tab_id = tab->id;
    state.change_counter = tab->change_counter;
    state.page = page;
  }
  (void)dev_mode::reset_stale_filter(filter, doc::annotation_categories_or_default(document));
  std::optional<NodeId> focus = tab->edit.dev_focus;
  // A focus outside the current page is ignored; keeping it would hide every card here.
  if (focus && !inside(document, *focus, page)) focus.reset();
  const Rect& clip = ctx.canvas;
  std::vector<Rect> placed;
  for (NodeId id : state.annotated_layers) {
    const doc::Node* n = document.node(id);
    if (!n || !n->visible) continue;
    if (focus && !inside(document, id, *focus)) continue;
    const auto bounds = doc::world_bounds(document, id);
    if (!bounds) continue;
    const Vec2 a = ctx.to_screen(bounds->x0, bounds->y0), b = ctx.to_screen(bounds->x1, bounds->y1);
    // Taking the larger x and smaller y finds the top-right corner on screen whichever way the two
    // corners map.
    const float R = std::max(a.x, b.x), T = std::min(a.y, b.y);
    const float X = R + 24;
    // Skips layers whose cards would fall left, right or below the view. One starting above it is
    // kept, since its stack grows downwards and may reach into view.
    if (X > clip.max_x || X + kCardWidth < clip.min_x || T > clip.max_y) continue;
    const bool selected = std::find(tab->selection.begin(), tab->selection.end(), id) != tab->selection.end();
    float Y = T;
    bool first = true;
    // The layer's listing, made once for all its cards that pin something.
    std::optional<std::vector<engine::InspectSection>> listing;
    const auto& annotations = n->rare().annotations;
    for (std::size_t index = 0; index < annotations.size(); ++index) {
      const doc::Annotation& annotation = annotations[index];
      const std::optional<doc::AnnotationCategory> category = engine::annotation_category_of(document, annotation);
      if (!dev_mode::filter_shows(filter, category)) continue;
      // Y only grows within a layer, so later cards would start lower still.
      if (Y > clip.max_y) break;
      const Rgba c = category ? document_colour(category->color) : kAccent;
      if (!listing && !annotation.properties.empty()) listing = engine::annotation_listing(document, id);
      const std::vector<engine::AnnotationPropertyEntry> rows =
          listing ? engine::annotation_property_rows(*listing, annotation) : std::vector<engine::AnnotationPropertyEntry>{};
      // 198 is the card's 220 less 12 on the left and 10 on the right.
      const std::vector<std::string> text_lines =
          blank(annotation.label) ? std::vector<std::string>{}
                                  : wrap_text(ctx.measure, annotation.label, 11, FontFace::Proportional, 198, 6);
      float text_height = 0;
      for (const std::string& line : text_lines) {
        text_height += ctx.measure ? ctx.measure(line, 11, FontFace::Proportional).y : 11;
      }
      const float H = static_cast<float>(rows.size()) * 18 +
                      (text_lines.empty() ? 0 : text_height + (rows.empty() ? 0 : 6)) + (category ? 18 : 0) + 16;
      // Moves the card under the lowest card it meets, then checks again, as the new spot may meet
      // others. The jump of 6 exceeds the margin of 3, so each move clears the card it met and the
      // loop ends: a bottom at 100 gives Y = 106 and a widened top of 103.
      for (bool moved = true; moved;) {
        moved = false;
        const Rect widened{X - 3, Y - 3, X + kCardWidth + 3, Y + H + 3};
        float lowest = Y;
        for (const Rect& p : placed) {
          if (rects_meet(widened, p)) {
            lowest = std::max(lowest, p.max_y + 6);
            moved = true;
          }
        }
        if (moved) Y = lowest;
      }
      // Only the layer's first drawn card gets the line and dot; the rest stack beneath it.
      if (first) {
        out.add(LineShape{{R, T}, {X, Y + 14}, {1, c}});
        out.add(CircleShape{{R, T}, 3.5f, c});
      }
      out.add(RectShape{{X, Y + 2, X + kCardWidth, Y + 2 + H}, 6, ctx.tokens.shadow, {0, 0}, false, 0, 8});
      out.add(RectShape{{X, Y, X + kCardWidth, Y + H}, 6, ctx.tokens.bg_panel,
                        {1, selected ? kAccent : ctx.tokens.border_strong}, true});
      out.add(RectShape{{X, Y + 6, X + 3, Y + H - 6}, 2, c});
      const float C = X + 12;
      float y = Y + 8;
      if (category) {
        const std::string name = category->name;
        const Vec2 size = ctx.measure ? ctx.measure(name, 9, FontFace::Semibold) : Vec2{0, 9};
        // The cap makes the chip at most 200 wide, ending 8 short of the card's right edge.
        const float chip_w = std::min(size.x, 190.0f) + 10;
        out.add(RectShape{{C, y - 1, C + chip_w, y + 13}, 4, c});
        // Centred, so a name wider than the chip shows its middle.
        out.add(TextShape{.pos = {C + (chip_w - size.x) / 2, y + 6 - size.y / 2},
                          .text = name,
                          .size = 9,
                          .face = FontFace::Semibold,
                          .colour = kWhite,
                          .clip = Rect{C + 5, y - 1, C + chip_w - 5, y + 13}});
        y += 18;
      }
      for (const std::string& line : text_lines) {
        out.add(TextShape{{C, y}, line, 11, FontFace::Proportional, ctx.tokens.text});
        y += ctx.measure ? ctx.measure(line, 11, FontFace::Proportional).y : 11;
      }
      if (!text_lines.empty() && !rows.empty()) y += 6;
      // `index` is the position among all the layer's annotations, so filtered ones leave gaps.
      // The reference holds while the rows are drawn because nothing else is appended to `shown`
      // meanwhile.
      ShownCard& card = state.shown.emplace_back(
          ShownCard{.layer = id, .index = index, .category = category ? std::optional(category->id) : std::nullopt});
      for (const engine::AnnotationPropertyEntry& row : rows) {
        const std::string name(tr(row.label));
        const float name_h = ctx.measure ? ctx.measure(name, 10, FontFace::Proportional).y : 10;
        out.add(TextShape{{C, y + 9 - name_h / 2}, name, 10, FontFace::Proportional, ctx.tokens.text_secondary});
        float value_x = C + 84;
        if (row.value && row.value->color) {
          // A colour that can't be parsed gets no swatch, and its text keeps the normal start.
          if (auto colour = doc::Color::from_hex(*row.value->color)) {
            out.add(SwatchShape{{C + 84, y + 4, C + 94, y + 14}, *colour});
            value_x = C + 99;
          }
        }
        // A variable's or style's name stands for the value it gives.
        const std::string value = !row.value ? "—" : row.value->token ? *row.value->token : row.value->value;
        // Records the full text, even where drawing clips it at the card's edge.
        card.values.push_back(value);
        const float value_h = ctx.measure ? ctx.measure(value, 10, FontFace::Proportional).y : 10;
        out.add(TextShape{.pos = {value_x, y + 9 - value_h / 2},
                          .text = value,
                          .size = 10,
                          .face = FontFace::Proportional,
                          .colour = ctx.tokens.text,
                          .clip = Rect{value_x, y, X + 212, y + 18}});
        y += 18;
      }
      // Stored for the cards of later layers as well as this one's; the next card starts 6 lower,
      // which already clears the margin.
      placed.push_back({X, Y, X + kCardWidth, Y + H});
      Y = Y + H + 6;
      first = false;
    }
  }
}

}  // namespace sketvane::ui
