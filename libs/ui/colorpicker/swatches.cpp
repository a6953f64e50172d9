/*
 * Lists the colours in use on a page and draws them, or the recently applied ones, as rows of
 * clickable swatches. The page's list is kept in the widget memory together with the snapshot and
 * page it was made from. Both kinds of row go through swatch_rows, which lays out the swatches by
 * hand and hands a click to apply_swatch_color along with the paint being edited.
 */
#include "ui/colorpicker/swatches.hpp"

#include <imgui.h>

#include <algorithm>
#include <string>

#include "doc/tree/document.hpp"
#include "engine/styles/document_colors.hpp"
#include "ui/a11y/a11y_state.hpp"
#include "ui/a11y/describe.hpp"
#include "ui/colorpicker/color_target.hpp"
#include "ui/editor_app.hpp"
#include "ui/right/paint_texts.hpp"
#include "ui/widget_memory.hpp"
#include "ui/widgets/labels.hpp"

namespace sketvane::ui {

namespace {

constexpr float kSwatch = 14.0f;
// A line is 4 points taller than a swatch, which leaves 2 above and 2 below it.
constexpr float kLine = 18.0f;
constexpr float kGap = 8.0f;
constexpr float kInset = 16.0f;

// Compares ownership instead of addresses: the weak pointer keeps its control block alive, so a
// new document at a freed one's address does not match. A null document never matches, as an empty
// weak pointer counts as expired.
bool same_snapshot(const std::weak_ptr<const doc::Document>& a, const std::shared_ptr<const doc::Document>& b) {
  return !a.owner_before(b) && !b.owner_before(a) && !a.expired();
}

// Swatches left to right from the row's inset, on as many lines as the
// width needs; each click applies its colour.
void swatch_rows(std::span<const doc::Color> colors, std::string_view id, bool hover_hex, EditorApp& app,
                 const ColorTarget& target, doc::Paint& paint) {
  if (colors.empty()) return;
  const ImVec2 origin = ImGui::GetCursorScreenPos();
  // The minimum of 46 keeps the next sum positive before it is converted to an unsigned count. One
  // gap is added because the last swatch needs none after it: a width of 240 gives (240 - 32 + 8)
  // / 22, so 9 per line.
  const float width = std::max(ImGui::GetContentRegionAvail().x, kInset * 2 + kSwatch);
  const std::size_t per_line =
      std::max<std::size_t>(1, static_cast<std::size_t>((width - 2 * kInset + kGap) / (kSwatch + kGap)));
  WidgetMemory& memory = widget_memory(ImGui::GetCurrentContext());
  for (std::size_t i = 0; i < colors.size(); ++i) {
    const float x = origin.x + kInset + static_cast<float>(i % per_line) * (kSwatch + kGap);
    const float y = origin.y + static_cast<float>(i / per_line) * kLine + (kLine - kSwatch) * 0.5f;
    ImGui::SetCursorScreenPos({x, y});
    const doc::Color& c = colors[i];
    const ItemResponse r = color_swatch(widget_id(id, i), solid_paint_of(c), kSwatch, true);
    if (hover_hex && r.hovered) show_tooltip(c.to_hex_rgb());
    if (r.clicked) apply_swatch_color(app, target, paint, c, widget_id("cp_stop"), memory);
  }
  // Rounded up: 21 swatches at 9 per line take 3 lines, 54 points. The cursor goes back to the
  // origin so that one item claims the whole block and what follows starts below it.
  const std::size_t lines = (colors.size() + per_line - 1) / per_line;
  ImGui::SetCursorScreenPos(origin);
  ImGui::Dummy({width, static_cast<float>(lines) * kLine});
}

}  // namespace

std::vector<doc::Color> picker_document_colors(WidgetMemory& memory, const std::shared_ptr<const doc::Document>& document,
                                               std::optional<doc::NodeId> page, bool editing) {
  const WidgetId id = widget_id("cp_doc_colors");
  std::optional<DocColorsCache> cache = memory.get<DocColorsCache>(id);
  // During an edit the cached list is returned even if the snapshot or page differs; with nothing
  // cached yet, the list is made all the same.
  if (cache && (editing || (same_snapshot(cache->document, document) && cache->page == page))) return cache->colors;
  DocColorsCache fresh{document, page, {}};
  if (document && page) {
    for (const engine::DocumentColorEntry& e : engine::document_colors(*document, *page)) {
      if (fresh.colors.size() == kDocumentSwatchCount) break;
      fresh.colors.push_back(e.color);
    }
  }
  memory.store(id, fresh);
  return fresh.colors;
}

void palette_caption(std::string_view text, Rgba colour) {
  // SameLine adds the item spacing, so with a spacing of 8 the caption starts at the swatches'
  // inset of 16.
  ImGui::Dummy({kInset - 8.0f, 0});
  ImGui::SameLine();
  const LabelResponse label = small_label(text, colour);
  // Heard as the heading of the swatches below it.
  A11yNode node;
  node.id = widget_id("cp_caption", text);
  node.role = A11yRole::Heading;
  node.bounds = label.rect;
  node.label = std::string(text);
  a11y_publish(widget_memory(ImGui::GetCurrentContext()), std::move(node));
}

void document_color_swatches(std::span<const doc::Color> colors, EditorApp& app, const ColorTarget& target,
                             doc::Paint& paint) {
  swatch_rows(colors, "cp_doc_swatch", true, app, target, paint);
}

void recent_color_swatches(std::span<const doc::Color> colors, EditorApp& app, const ColorTarget& target,
                           doc::Paint& paint) {
  // The minimum is required: taking more elements from a span than it holds is undefined.
  swatch_rows(colors.first(std::min(colors.size(), kRecentSwatchCount)), "cp_recent_swatch", false, app, target,
              paint);
}

}  // namespace sketvane::ui
