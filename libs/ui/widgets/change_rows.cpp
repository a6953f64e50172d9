#include "ui/widgets/change_rows.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include <fmt/format.h>

#include "ui/translate.hpp"
#include "ui/widgets/buttons.hpp"
#include "ui/widgets/kit_draw_p.hpp"
#include "ui/widgets/labels.hpp"

namespace sketvane::ui {

using namespace kit;

namespace {

constexpr std::array<std::string_view, 3> kKindWords{"Added", "Removed", "Changed"};
constexpr Rgba kChangedColour = hex(0xD97A06);
constexpr float kBadgeTextSize = 9.0f;
constexpr float kMessageSize = 12.0f;

}  // namespace

std::string_view change_kind_word(ChangeKind kind) { return kKindWords[static_cast<std::size_t>(kind)]; }

Rgba change_kind_colour(const UiTokens& tokens, ChangeKind kind) {
  switch (kind) {
    case ChangeKind::Added:
      return token_colour(tokens, 22);
    case ChangeKind::Removed:
      return token_colour(tokens, 21);
    case ChangeKind::Changed:
      break;
  }
  return kChangedColour;
}

Rgba change_badge_fill(Rgba colour) {
  auto ch = [&](int shift) {
    const float v = std::round(static_cast<float>((colour >> shift) & 0xFF) * 0.15f);
    return static_cast<std::uint8_t>(std::min(v, 255.0f));
  };
  return rgba(ch(0), ch(8), ch(16), ch(24));
}

ChangeRowLayout change_row_layout(const Rect& row, std::uint64_t depth, float badge_text_width) {
  ChangeRowLayout out;
  out.indent = 16.0f + 10.0f * static_cast<float>(std::min<std::uint64_t>(depth, 6));
  out.background = {row.min_x + 8.0f, row.min_y + 1.0f, row.max_x - 8.0f, row.max_y - 1.0f};
  const float cy = centre_y(row);
  const float badge_right = row.max_x - 16.0f;
  out.badge = {badge_right - (badge_text_width + 10.0f), cy - 8.0f, badge_right, cy + 8.0f};
  out.dot = {row.min_x + out.indent + 3.0f, cy};
  out.label_x = row.min_x + out.indent + 12.0f;
  out.label_width = std::max(20.0f, out.badge.min_x - row.min_x - out.indent - 20.0f);
  return out;
}

std::string change_row_label(std::string_view name, std::uint64_t layers) {
  if (layers <= 1) return std::string(name);
  return tr_fill("{name} ({layers} layers)", {{"name", std::string(name)}, {"layers", fmt::format("{}", layers)}});
}

ItemResponse change_row(ChangeKind kind, std::string_view name, std::uint64_t depth, std::uint64_t layers,
                        bool selected, std::string_view tooltip_text) {
  const UiTokens tokens = ui_tokens(memory());
  const std::string_view word = tr(change_kind_word(kind));
  const Rect row = allocate(std::max(ImGui::GetContentRegionAvail().x, 1.0f), kChangeRowHeight);
  const ItemResponse response =
      sense_area(row, WidgetId{region_part_id("change_row", name, static_cast<std::uint64_t>(kind))});

  A11yNode node = kit_node(response.id, A11yRole::ListItem, row, fmt::format("{} {}", word, name));
  node.selected = selected;
  node.disabled = !response.enabled;
  if (response.has_focus) a11y_set_label(memory(), node.label);
  a11y_publish(memory(), std::move(node));
  if (response.hovered && !tooltip_text.empty()) tooltip(tooltip_text);

  const KitFont badge_font = semibold_font(kBadgeTextSize);
  const ChangeRowLayout layout = change_row_layout(row, depth, text_size(word, kBadgeTextSize, badge_font).x);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  if (selected) {
    fill(dl, layout.background, token_colour(tokens, 17));
  } else if (response.hovered) {
    fill(dl, layout.background, token_colour(tokens, 10));
  }
  const Rgba colour = change_kind_colour(tokens, kind);
  fill(dl, layout.badge, change_badge_fill(colour), 4.0f);
  draw_text(dl, centre_x(layout.badge), centre_y(layout.badge), Anchor::Centre, colour, word, kBadgeTextSize,
            badge_font);
  dl->AddCircleFilled(ImVec2(layout.dot.x, layout.dot.y), 3.0f, colour, 12);

  const bool removed = kind == ChangeKind::Removed;
  const Rgba label_colour = token_colour(tokens, removed ? 6 : 5);
  const std::string label = fit_label(change_row_label(name, layers), layout.label_width, KitFont{nullptr, kTextSize});
  draw_text(dl, layout.label_x, centre_y(row), Anchor::LeftCentre, label_colour, label);
  if (removed) {
    const float y = IM_FLOOR(centre_y(row)) + 0.5f;
    dl->AddLine(ImVec2(layout.label_x, y), ImVec2(layout.label_x + text_size(label).x, y), label_colour, 1.0f);
  }
  return response;
}

void message_panel(const Rect& rect, std::string_view text) {
  const UiTokens tokens = ui_tokens(memory());
  ImDrawList* dl = ImGui::GetWindowDrawList();
  dl->AddRectFilled(min_of(rect), max_of(rect), token_colour(tokens, 2));
  const float wrap = std::max(120.0f, rect.max_x - rect.min_x - 120.0f);
  ImFont* font = face_for_size(ImGui::GetFont(), kMessageSize);
  const ImVec2 size = font->CalcTextSizeA(kMessageSize, FLT_MAX, wrap, text.data(), text.data() + text.size());
  const ImVec2 at(IM_FLOOR(centre_x(rect) - size.x * 0.5f + 0.5f), IM_FLOOR(centre_y(rect) - size.y * 0.5f + 0.5f));
  dl->AddText(font, kMessageSize, at, token_colour(tokens, 6), text.data(), text.data() + text.size(), wrap);
}

void compare_mode_bar(std::string_view title, std::string_view name, bool& overlay, bool& open) {
  const UiTokens tokens = ui_tokens(memory());
  const Rect bar = allocate(std::max(ImGui::GetContentRegionAvail().x, 1.0f), kCompareBarHeight);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const float v = centre_y(bar);
  const KitFont title_font = semibold_font(13.0f);
  draw_text(dl, bar.min_x + 16.0f, v, Anchor::LeftCentre, token_colour(tokens, 5), title, 13.0f, title_font);
  const float title_width = text_size(title, 13.0f, title_font).x;
  draw_text(dl, bar.min_x + title_width + 28.0f, v, Anchor::LeftCentre, token_colour(tokens, 6),
            fit_label(name, 320.0f, KitFont{nullptr, kTextSize}));

  // Right to left from 48 points inside the right edge: Overlay, then Side by side.
  float right = bar.max_x - 48.0f;
  for (const bool mode : {true, false}) {
    const std::string_view text = tr(mode ? "Overlay" : "Side by side");
    const float width = text_size(text).x + 20.0f;
    const Rect r{right - width, v - 12.0f, right, v + 12.0f};
    right = r.min_x - 4.0f;
    const ItemResponse response = sense_area(r, widget_id("compare_mode", mode ? 1 : 0));
    const bool current = overlay == mode;
    describe_toggle(memory(), response, text, current);
    if (current) {
      fill(dl, r, token_colour(tokens, 12));
      outline(dl, r, token_colour(tokens, 3));
    } else if (response.hovered) {
      fill(dl, r, token_colour(tokens, 10));
    }
    draw_text(dl, centre_x(r), v, Anchor::Centre, token_colour(tokens, current ? 5 : 6), text);
    if (response.clicked) overlay = mode;
  }
  const Rect close = square_at(bar.max_x - 24.0f, v, 24.0f);
  if (icon_button_at(close, widget_id("compare_close"), Icon::Close, tr("Close"))) open = false;
  dl->AddLine(ImVec2(bar.min_x, bar.max_y - 0.5f), ImVec2(bar.max_x, bar.max_y - 0.5f), token_colour(tokens, 3), 1.0f);
}

}  // namespace sketvane::ui
