/*
 * Turns plain texts, rectangles and paints into the kit's passive pieces, drawn at the layout
 * cursor or into a rectangle the caller gives. The geometry and cutting rules sit in functions
 * that take their input as arguments and return values, while the drawing functions call them with
 * the current window's draw list and theme tokens. A row shortens its texts through a search over
 * character ends, and a swatch lays a computed picture over a checkerboard. The drawing functions
 * take their tokens from the widget memory of the current toolkit context, so they must run inside
 * a frame with a window open.
 */
#include "ui/widgets/labels.hpp"

#include <algorithm>
#include <cmath>
#include <variant>

#include "base/utf8.hpp"
#include "ui/a11y/describe.hpp"
#include "ui/widgets/kit_draw_p.hpp"
#include "ui/widgets/screen_color.hpp"

namespace sketvane::ui {

namespace utf8 = base::utf8;
using namespace kit;

namespace {

// The UTF-8 bytes of "…", one character to the measuring function but three bytes in the string.
constexpr std::string_view kEllipsis = "\xE2\x80\xA6";

// Byte offsets of the ends of the first 1, 2, ... characters.
std::vector<std::size_t> char_ends(std::string_view text) {
  // For "Grüße" the result is 1, 2, 4, 6, 7, so a cut at one of these offsets never splits a
  // character.
  std::vector<std::size_t> ends;
  std::size_t at = 0;
  while (at < text.size()) {
    const utf8::Decoded d = utf8::decode(text, at);
    // A decode that consumes nothing still moves on by one byte, otherwise the loop would not end.
    at += d.length == 0 ? 1 : d.length;
    ends.push_back(std::min(at, text.size()));
  }
  return ends;
}

std::string_view trim_end_space(std::string_view s) {
  while (!s.empty()) {
    // Stepping back to a character start lets white space of several bytes be recognised and
    // removed whole. A text of white space alone ends up empty.
    const std::size_t start = utf8::floor_char_boundary(s, s.size() - 1);
    const utf8::Decoded d = utf8::decode(s, start);
    if (!utf8::is_white_space(d.code_point)) break;
    s = s.substr(0, start);
  }
  return s;
}

WidthOf measure_in(KitFont font) {
  // The font is captured by value, so the function returned does not depend on the argument's
  // lifetime.
  return [font](std::string_view text) { return text_size(text, font.size, font.font).x; };
}

}  // namespace

std::string fit_label(std::string_view text, float width, const WidthOf& measure) {
  if (measure(text) <= width) return std::string(text);
  // Reached only when the whole text is too wide, which is why the search below can take the full
  // character count as a length known not to fit.
  const std::vector<std::size_t> ends = char_ends(text);
  // The first k characters, white space before the cut dropped, and "…".
  const auto cut = [&](std::size_t k) {
    // k counts from 1, since ends[0] is the end of the first character. The search keeps to this
    // because mid is at least 1.
    std::string candidate(trim_end_space(text.substr(0, ends[k - 1])));
    candidate += kEllipsis;
    return candidate;
  };
  // A longer prefix is never narrower, so the longest that fits is found by
  // halving: a name of a hundred thousand characters takes a few dozen
  // measures a frame, where trying every prefix from the longest took
  // seconds and held up the window.
  std::size_t fits = 0, over = ends.size();
  // `fits` characters are known to fit, with 0 standing for the bare ellipsis, and `over` are
  // known not to. For "Rectangle" at width 8 and one point per character, mid runs 4, 6, 7, 8: the
  // first three fit, 8 gives 9 points, and the answer is "Rectang…".
  while (over - fits > 1) {
    const std::size_t mid = fits + (over - fits) / 2;
    if (measure(cut(mid)) <= width) {
      fits = mid;
    } else {
      over = mid;
    }
  }
  // The bare ellipsis is returned without being measured, so the result can be wider than a very
  // small `width`.
  return fits == 0 ? std::string(kEllipsis) : cut(fits);
}

std::string fit_label(std::string_view text, float width, KitFont font) {
  return fit_label(text, width, measure_in(font));
}

LabelResponse small_label(std::string_view text, Rgba colour) {
  ScopedFontSize size(kTextSize);
  ImGui::PushStyleColor(ImGuiCol_Text, colour);
  ImGui::TextUnformatted(text.data(), text.data() + text.size());
  ImGui::PopStyleColor();
  // These read the toolkit's last item, so no other item may be submitted between the text and
  // this line.
  return {rect_of(ImGui::GetCurrentContext()->LastItemData.Rect), ImGui::IsItemHovered(),
          ImGui::IsItemClicked()};
}

Rect section_action_rect(const Rect& header, std::size_t index, std::size_t count) {
  // `index` must be below `count`, as the subtraction is unsigned and would wrap. In a header
  // ending at x = 300, action 1 of 3 has its right edge at 300 - 8 - 24 = 268 and its left at 244.
  const float cy = centre_y(header);
  const float right = header.max_x - 8.0f - 24.0f * static_cast<float>(count - 1 - index);
  return {right - 24.0f, cy - 12.0f, right, cy + 12.0f};
}

std::optional<std::size_t> section_header(std::string_view title, bool dimmed,
                                          const std::vector<SectionAction>& actions) {
  const UiTokens tokens = ui_tokens(memory());
  const Rect r = allocate(ImGui::GetContentRegionAvail().x, 40.0f);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  draw_text(dl, r.min_x + 16.0f, centre_y(r), Anchor::LeftCentre,
            dimmed ? tokens.text_secondary : tokens.text, title, kTextSize, semibold_font());
  // Headers name the sections for assistive technology, in panel order.
  a11y_publish(memory(), kit_node(region_part_id("hdr", title, ~std::uint64_t{0}), A11yRole::Heading, r,
                                  std::string(title)));
  // Ids are hashed from the title and the action's index, so sections in one region need different
  // titles. The heading uses the largest index to stay apart from its actions.
  std::optional<std::size_t> clicked;
  for (std::size_t i = actions.size(); i-- > 0;) {
    const Rect square = section_action_rect(r, i, actions.size());
    const ImGuiID id = region_part_id("hdr", title, i);
    const ImRect bb = im_rect(square);
    if (!actions[i].unavailable.empty()) {
      // The flag marks this item alone as disabled. An item clipped out of view is skipped
      // entirely, without a node or an icon.
      if (!ImGui::ItemAdd(bb, id, nullptr, ImGuiItemFlags_Disabled)) continue;
      A11yNode node = kit_node(id, A11yRole::Button, square, actions[i].tooltip);
      // kit_node sees only an enclosing disabled area, not the flag given to this one item, so the
      // state is set by hand.
      node.disabled = true;
      node.description = actions[i].unavailable;
      a11y_publish(memory(), std::move(node));
      if (ImGui::ItemHoverable(bb, id)) tooltip(actions[i].tooltip + "\n" + actions[i].unavailable);
      // The same 40 % strength as a disabled button.
      paint_icon(dl, shrink(square, 5.0f), actions[i].icon, kit::dimmed(tokens.icon),
                 ImGui::GetIO().DisplayFramebufferScale.x);
      continue;
    }
    if (!ImGui::ItemAdd(bb, id)) continue;
    note_focusable_item();
    bool hovered = false, held = false;
    if (behave(bb, id, &hovered, &held)) clicked = i;
    // Enter on the focused action counts as a click, and has to be checked before the description
    // below reports `clicked`.
    if (ImGui::IsItemFocused() && enter_pressed()) clicked = i;
    // The action is named by its tooltip (label and shortcut).
    describe_button(memory(), ItemResponse{.id = id, .rect = square, .hovered = hovered, .clicked = clicked == i,
                                           .has_focus = ImGui::IsItemFocused()},
                    actions[i].tooltip);
    // The hover background goes down before the icon, which would otherwise be covered.
    if (hovered) {
      fill(dl, square, tokens.bg_hover);
      tooltip(actions[i].tooltip);
    }
    paint_icon(dl, shrink(square, 5.0f), actions[i].icon, tokens.icon,
               ImGui::GetIO().DisplayFramebufferScale.x);
  }
  return clicked;
}

ListRowColumns list_row_columns(float left, float width, bool has_value) {
  if (!has_value) return {left + 16.0f, width - 32.0f, 0.0f, 0.0f};
  // The fixed 72 points are shared out so that the value column ends 16 points before the row's
  // right edge. A 200-point row gives a label of 64 and a value of 96 starting at 88.
  const float label = std::max((width - 72.0f) / 2.0f, 40.0f);
  return {left + 16.0f, label, left + label + 24.0f, width - label - 40.0f};
}

void list_row(std::string_view label, std::optional<std::string_view> value) {
  const UiTokens tokens = ui_tokens(memory());
  const Rect r = allocate(ImGui::GetContentRegionAvail().x, 18.0f);
  const ListRowColumns c = list_row_columns(r.min_x, r.max_x - r.min_x, value.has_value());
  ImDrawList* dl = ImGui::GetWindowDrawList();
  auto column = [&](std::string_view text, float x, float width, std::uint64_t i) {
    const std::string shown = fit_label(text, width, KitFont{nullptr, 10.0f});
    draw_text(dl, x, r.max_y - 2.0f, Anchor::LeftBottom, tokens.text_secondary, shown, 10.0f);
    // An unchanged text was not shortened, so it needs no hover area or tooltip.
    if (shown == text) return;
    const ImVec2 s = text_size(shown, 10.0f);
    const ImRect bb(x, r.max_y - 2.0f - s.y, x + s.x, r.max_y - 2.0f);
    const ImGuiID id = region_part_id("sublabel", i);
    // The item exists only to show the full text on hover, so keyboard navigation passes over it.
    if (ImGui::ItemAdd(bb, id, nullptr, ImGuiItemFlags_NoNav) && ImGui::ItemHoverable(bb, id)) tooltip(text);
  };
  column(label, c.label_x, c.label_width, 0);
  if (value) column(*value, c.value_x, c.value_width, 1);
}

void separator() {
  const UiTokens tokens = ui_tokens(memory());
  const Rect r = allocate(ImGui::GetContentRegionAvail().x, 1.0f);
  const float y = centre_y(r);
  ImGui::GetWindowDrawList()->AddLine(v2(r.min_x, y), v2(r.max_x, y), tokens.border, 1.0f);
}

std::vector<Rect> checkerboard_cells(const Rect& rect, float cell) {
  std::vector<Rect> cells;
  // Written as a negated comparison so that a NaN cell size is refused along with zero and
  // negative ones, before the divisions.
  if (!(cell > 0.0f) || !std::isfinite(cell)) return cells;
  const double columns = std::ceil((rect.max_x - rect.min_x) / cell);
  const double rows = std::ceil((rect.max_y - rect.min_y) / cell);
  // A rectangle this many cells across is no swatch: nothing is painted
  // rather than millions of squares.
  constexpr double kMostCells = 1 << 16;
  // This also refuses empty and NaN extents. Past it both counts are at least 1 and their product
  // at most 65536, so the casts to int cannot overflow.
  if (!(columns > 0) || !(rows > 0) || columns * rows > kMostCells) return cells;
  const int nc = static_cast<int>(columns), nr = static_cast<int>(rows);
  for (int r = 0; r < nr; ++r) {
    // Even rows start at column 1 and odd rows at column 0, which keeps row plus column odd.
    for (int c = (r + 1) % 2; c < nc; c += 2) {
      const float x = rect.min_x + static_cast<float>(c) * cell, y = rect.min_y + static_cast<float>(r) * cell;
      cells.push_back({x, y, std::min(x + cell, rect.max_x), std::min(y + cell, rect.max_y)});
    }
  }
  return cells;
}

void paint_checkerboard(ImDrawList* dl, const Rect& rect, float cell) {
  dl->AddRectFilled(v2(rect.min_x, rect.min_y), v2(rect.max_x, rect.max_y), kWhite);
  const Rgba grey = rgba(230, 230, 230);
  for (const Rect& r : checkerboard_cells(rect, cell)) dl->AddRectFilled(v2(r.min_x, r.min_y), v2(r.max_x, r.max_y), grey);
}

SwatchPicture swatch_picture(const WidgetMemory& memory, const Rect& rect, const doc::Paint& paint) {
  SwatchPicture picture;
  const float width = rect.max_x - rect.min_x;
  if (const auto* solid = std::get_if<doc::SolidPaint>(&paint.kind)) {
    const doc::Color c = solid->color;
    const float alpha = doc::clamp_unit(c.a * paint.opacity);
    const Rgba opaque = to_screen_color(memory, doc::Color{c.r, c.g, c.b, 1.0f});
    // The colour's alpha and the paint's opacity must each be practically 1 for a single fill. A
    // NaN fails the comparison and takes the two-part path.
    if (c.a >= 0.999f && paint.opacity >= 0.999f) {
      picture.fills.push_back({rect, opaque});
      return picture;
    }
    // The left half shows the colour without transparency, the right half the same colour with its
    // effective alpha over the checkerboard.
    const float mid = rect.min_x + width * 0.5f;
    picture.fills.push_back({{rect.min_x, rect.min_y, mid, rect.max_y}, opaque});
    picture.fills.push_back({{mid, rect.min_y, rect.max_x, rect.max_y},
                             to_screen_color(memory, doc::Color{c.r, c.g, c.b, alpha})});
    return picture;
  }
  if (const auto* gradient = std::get_if<doc::Gradient>(&paint.kind)) {
    const float stripe = width / 16.0f;
    for (int i = 0; i < 16; ++i) {
      const float x0 = rect.min_x + stripe * static_cast<float>(i);
      // The last stripe takes the rectangle's own edge, so rounding in the stripe width leaves no
      // gap.
      const float x1 = i == 15 ? rect.max_x : x0 + stripe;
      // Dividing by 15 rather than 16 makes the first stripe sample the gradient at exactly 0 and
      // the last at exactly 1.
      picture.fills.push_back({{x0, rect.min_y, x1, rect.max_y},
                               to_screen_color(memory, gradient->color_at(static_cast<float>(i) / 15.0f))});
    }
    return picture;
  }
  picture.fills.push_back({rect, hex(0xB3B3B3)});
  picture.icon = std::holds_alternative<doc::ImagePaint>(paint.kind) ? Icon::Image : Icon::ViewGrid;
  return picture;
}

void paint_swatch(ImDrawList* dl, const Rect& rect, const doc::Paint& paint) {
  const WidgetMemory& mem = memory();
  const UiTokens tokens = ui_tokens(mem);
  // Everything up to the matching pop is confined to the swatch, and to the clip already in force.
  dl->PushClipRect(min_of(rect), max_of(rect), true);
  // A quarter of the width as cell size gives four columns whatever the swatch's size.
  paint_checkerboard(dl, rect, (rect.max_x - rect.min_x) / 4.0f);
  const SwatchPicture picture = swatch_picture(mem, rect, paint);
  for (const SwatchFill& f : picture.fills) dl->AddRectFilled(min_of(f.rect), max_of(f.rect), f.colour);
  if (picture.icon)
    paint_icon(dl, shrink(rect, 2.0f), *picture.icon, kWhite, ImGui::GetIO().DisplayFramebufferScale.x);
  // Drawn after the fills and icon so that the border stays visible over them.
  outline(dl, rect, tokens.border, 2.0f);
  dl->PopClipRect();
}

}  // namespace sketvane::ui
