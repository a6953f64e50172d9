/*
 * Draws copyable property rows and handles the click that copies one. The section function lays
 * down a heading and then calls the row function for each entry; the row function reserves its
 * rectangle, asks copy_row_layout where the parts go, paints them and copies on a click.
 * copy_row_layout is plain arithmetic without toolkit calls, so its result depends on its
 * arguments alone. Nothing is kept here between frames.
 */
#include "ui/dev_mode/copy_values.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <string>

#include "doc/paint/paint.hpp"
#include "ui/a11y/a11y_state.hpp"
#include "ui/dev_mode/dev_mode_widgets_p.hpp"
#include "ui/editor_app.hpp"
#include "ui/translate.hpp"
#include "ui/widgets/buttons.hpp"
#include "ui/widgets/labels.hpp"

namespace sketvane::ui::dev_mode {

namespace {

constexpr float kLabelWidth = 74.0f;
constexpr float kValueLeft = 96.0f;
constexpr float kSwatchRoom = 18.0f;
constexpr float kPillFloor = 196.0f;

}  // namespace

CopyRowLayout copy_row_layout(const Rect& row, bool swatch, std::optional<float> token_width) {
  CopyRowLayout out;
  out.label_x = row.min_x + kSideInset;
  out.label_width = kLabelWidth;
  const float cy = (row.min_y + row.max_y) / 2;
  float limit = row.max_x - kSideInset;
  if (token_width) {
    // In a row from 0 to 300, a token 40 wide gives a pill from 232 to 284, with its text at 238
    // and the value stopping at 226. A token 100 wide would start the pill at 172; the floor moves
    // it to 196, and 76 points of its text show.
    const float left = std::max(row.max_x - 28.0f - *token_width, row.min_x + kPillFloor);
    out.pill = Rect{left, cy - 9.0f, row.max_x - kSideInset, cy + 9.0f};
    out.pill_text_x = left + 6.0f;
    limit = left - 6.0f;
  }
  out.value_x = row.min_x + kValueLeft;
  if (swatch) {
    out.swatch = Rect{out.value_x, cy - 6.0f, out.value_x + 12.0f, cy + 6.0f};
    out.value_x += kSwatchRoom;
  }
  // Leaves the value at least 10 points even when a narrow row or a wide pill would give it less.
  out.value_clip = std::max(limit, out.value_x + 10.0f);
  return out;
}

void copy_value_row(EditorApp& app, const engine::InspectRow& row) {
  const UiTokens tokens = ui_tokens(memory());
  const ImVec2 at = ImGui::GetCursorScreenPos();
  const float width = std::max(ImGui::GetContentRegionAvail().x, 0.0f);
  const Rect r{at.x, at.y, at.x + width, at.y + kCopyRowHeight};
  ImGui::Dummy({width, kCopyRowHeight});
  const std::string label(tr(row.label));
  // Made from the untranslated label, so the id stays the same when the language changes. Rows
  // with equal labels depend on the caller's ID scope to stay apart.
  const WidgetId id = ImGui::GetID(("copy_row" + row.label).c_str());
  const ItemResponse response = sense_area(r, id);
  const std::string hover = tr_fill("Copy {value}", {{"value", row.value}});
  A11yNode node = a11y_node_for(response, A11yRole::Button, label);
  node.value = row.value;
  node.description = hover;
  a11y_publish(memory(), std::move(node));
  if (response.hovered) show_tooltip(hover);

  ImDrawList* dl = ImGui::GetWindowDrawList();
  const float cy = (r.min_y + r.max_y) / 2;
  // Has to come before the texts, because the draw list paints in call order.
  if (response.hovered) dl->AddRectFilled({r.min_x + 8, r.min_y}, {r.max_x - 8, r.max_y}, tokens.bg_hover, 5.0f);

  // A hex text that gives no colour leaves the row without a swatch, and the value then starts 18
  // points further left.
  const std::optional<doc::Color> colour = row.color ? doc::Color::from_hex(*row.color) : std::nullopt;
  const KitFont body = ui_font(11.0f);
  const KitFont small = ui_font(10.0f);
  std::optional<float> token_width;
  if (row.token) token_width = text_width(*row.token, small);
  const CopyRowLayout layout = copy_row_layout(r, colour.has_value(), token_width);

  const std::string cut = fit_label(label, layout.label_width, body);
  paint_text_left(dl, cut, body, tokens.text_secondary, layout.label_x, cy, layout.label_x + layout.label_width);
  if (layout.pill) {
    const Rect& p = *layout.pill;
    dl->AddRectFilled({p.min_x, p.min_y}, {p.max_x, p.max_y}, tokens.bg_field, 4.0f);
    paint_text_left(dl, *row.token, small, tokens.text_secondary, layout.pill_text_x, cy, p.max_x - 6.0f);
  }
  if (layout.swatch && colour) {
    doc::Paint paint;
    paint.kind = doc::SolidPaint{*colour};
    paint_swatch(dl, *layout.swatch, paint);
  }
  paint_text_left(dl, row.value, body, tokens.text, layout.value_x, cy, layout.value_clip);

  // Copies the whole value even where the row shows it cut; the notice names the label instead of
  // the value.
  if (response.clicked) app.copy_text(row.value, tr_fill("Copied {value}", {{"value", label}}));
}

void inspect_section_view(EditorApp& app, const engine::InspectSection& section) {
  const UiTokens tokens = ui_tokens(memory());
  separator();
  const ImVec2 at = ImGui::GetCursorScreenPos();
  const float width = std::max(ImGui::GetContentRegionAvail().x, 0.0f);
  ImGui::Dummy({width, 32.0f});
  const std::string title(tr(section.title));
  paint_text_left(ImGui::GetWindowDrawList(), title, semibold_font(11.0f), tokens.text, at.x + kSideInset,
                  at.y + 16.0f, at.x + width);
  A11yNode heading;
  heading.id = widget_id("inspect_section", section.title);
  heading.role = A11yRole::Heading;
  heading.bounds = {at.x, at.y, at.x + width, at.y + 32.0f};
  heading.label = title;
  a11y_publish(memory(), std::move(heading));
  ImGui::PushID(section.title.c_str());
  for (std::size_t i = 0; i < section.rows.size(); ++i) {
    // The index keeps rows with the same label apart within a section, as the title pushed above
    // does between sections.
    ImGui::PushID(static_cast<int>(i));
    copy_value_row(app, section.rows[i]);
    ImGui::PopID();
  }
  ImGui::PopID();
  ImGui::Dummy({width, 4.0f});
}

}  // namespace sketvane::ui::dev_mode
