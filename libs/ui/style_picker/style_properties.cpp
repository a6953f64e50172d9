/*
 * Draws the editable properties of one style for the current ImGui frame and turns clicks into
 * requests. style_properties_list branches on the kind the style holds: paints, effects and grids
 * become rows, with a badge laid over the same rectangle, while a text style goes to
 * text_style_card. Document and style are only read. Edits leave through StylePickerOutput, where
 * a later request replaces an earlier one, so the order of calls within a frame matters. The
 * "Apply variable" button is the exception: it opens its picker directly through widget memory,
 * which also keeps the panel height between frames.
 */
#include "ui/style_picker/style_properties.hpp"

#include <fmt/format.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "ui/a11y/a11y_state.hpp"
#include "ui/a11y/describe.hpp"
#include "ui/font_preview/font_preview.hpp"
#include "ui/right/effect_edits.hpp"
#include "ui/right/layout_grid_section.hpp"
#include "ui/right/paint_texts.hpp"
#include "ui/style_picker/style_draw_p.hpp"
#include "ui/style_picker/style_lists.hpp"
#include "ui/text_faces.hpp"
#include "ui/translate.hpp"
#include "ui/typography/font_menus.hpp"
#include "ui/typography/text_style_fields.hpp"
#include "ui/widget_memory.hpp"
#include "ui/widgets/buttons.hpp"
#include "ui/widgets/labels.hpp"
#include "ui/widgets/popup.hpp"

namespace sketvane::ui {

using namespace style_draw;

namespace {

constexpr float kLabelSize = 11.0f;

// Looked up on each call, so the state follows whichever ImGui context is current.
WidgetMemory& memory() { return widget_memory(ImGui::GetCurrentContext()); }

// Reads the layout cursor without moving it, so it must be called before the row is submitted;
// afterwards it would give the next row's place.
Rect row_rect() {
  const ImVec2 at = ImGui::GetCursorScreenPos();
  return {at.x, at.y, at.x + kStylePropertyRowWidth, at.y + kStylePropertyRowHeight};
}

// The row's badge, when its element has a key: true while the pointer is
// over it.
bool badge(const doc::Document& document, const doc::Style& style, const std::optional<StylePropertyKey>& key,
           const Rect& row, StylePickerOutput& out) {
  // Without a key nothing is drawn and the answer is false, which leaves the whole row to the
  // row's own click.
  return key && style_field_binding(document, style, key->field, key->type, row, out);
}

}  // namespace

// The percentage is rounded, not cut: an opacity of 0.996 gives 99.6 and prints as "100%". A NaN
// or infinite opacity prints as "0%".
std::string style_paint_row_text(const doc::Paint& paint) {
  const double percent = static_cast<double>(paint.opacity) * 100.0;
  return fmt::format("{}  {:.0f}%", paint_label(paint), std::isfinite(percent) ? percent : 0.0);
}

// `index` is the place in the style's list, not on screen: in a solid-then-gradient list the solid
// is drawn second yet keyed "fills/0/color".
std::optional<StylePropertyKey> style_paint_key(const doc::Paint& paint, std::size_t index) {
  if (!std::holds_alternative<doc::SolidPaint>(paint.kind)) return std::nullopt;
  return StylePropertyKey{fmt::format("fills/{}/color", index), PickerType::Color};
}

std::optional<StylePropertyKey> style_effect_key(const doc::Effect& effect, std::size_t index) {
  // A shadow is driven through its color and a blur through its radius, so the picker type changes
  // with the field.
  if (std::holds_alternative<doc::DropShadow>(effect.kind) || std::holds_alternative<doc::InnerShadow>(effect.kind))
    return StylePropertyKey{fmt::format("effects/{}/color", index), PickerType::Color};
  if (std::holds_alternative<doc::LayerBlur>(effect.kind) || std::holds_alternative<doc::BackgroundBlur>(effect.kind))
    return StylePropertyKey{fmt::format("effects/{}/radius", index), PickerType::Float};
  return std::nullopt;
}

// A grid gets a key whatever its kind, hence no optional here.
StylePropertyKey style_grid_key(std::size_t index) {
  return {fmt::format("layoutGrids/{}/size", index), PickerType::Float};
}

// The id is hashed from a fixed string on top of ImGui's ID stack, so the caller must push
// something unique per row; otherwise rows would share hover and click. A null `paint` turns off
// the highlight, the value and the click result together.
bool style_property_row(std::string_view label, const doc::Paint* paint, StyleSlot slot) {
  const UiTokens tokens = ui_tokens(memory());
  const Rect r = row_rect();
  // Only a paint's row is a control; the others sense the pointer only.
  const ItemResponse resp = sense_area(r, static_cast<WidgetId>(ImGui::GetID("style_property")), paint != nullptr);
  // The badge drawn over the row's right end takes the pointer there.
  ImGui::SetItemAllowOverlap();
  // Must follow SetItemAllowOverlap, which acts on the last submitted item. The Dummy advances the
  // layout by one row; the drawing below uses absolute positions and moves nothing.
  ImGui::Dummy({kStylePropertyRowWidth, kStylePropertyRowHeight});
  ImDrawList* dl = ImGui::GetWindowDrawList();
  // Painted before the swatch and the label, because a draw list paints in the order of its calls.
  if (paint && resp.hovered) dl->AddRectFilled({r.min_x, r.min_y}, {r.max_x, r.max_y}, tokens.menu_hover, 5.0f);
  const float cy = r.min_y + kStylePropertyRowHeight / 2;
  // A 14-unit square centred 12 from the left edge: with the row at x = 10 it spans 15 to 29, and
  // the label starts at 36.
  const Rect square{r.min_x + 12 - 7, cy - 7, r.min_x + 12 + 7, cy + 7};
  if (paint) {
    paint_swatch(dl, square, *paint);
  } else {
    const Icon icon = slot == StyleSlot::Grid ? Icon::Grid : slot == StyleSlot::Text ? Icon::Text : Icon::Effects;
    icon_in(dl, square, icon, tokens.menu_text);
  }
  text_at(dl, r.min_x + 26, cy, tokens.menu_text, label, kLabelSize);
  A11yNode node = a11y_node_for(resp, paint ? A11yRole::Button : A11yRole::ListItem, label);
  if (paint) node.value = paint_a11y_value(*paint);
  a11y_publish(memory(), std::move(node));
  return paint && resp.clicked;
}

bool style_field_binding(const doc::Document& document, const doc::Style& style, std::string_view field,
                         PickerType type, const Rect& row, StylePickerOutput& out) {
  const UiTokens tokens = ui_tokens(memory());
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const float R = row.max_x, B = row.max_y;
  // A binding for the field selects the chip, and that branch returns, so chip and button are
  // never both drawn for one call.
  const auto bound = style.bound.find(field);
  if (bound != style.bound.end()) {
    const doc::Variable* variable = nullptr;
    for (const doc::Variable& v : document.variables.variables) {
      // A binding may hold a variable's id or its name, and the first variable matching either
      // wins. With no match the bound text itself is shown, so "V:1" in a document without
      // variables still gets a chip that can be detached.
      if (v.id == bound->second || v.name == bound->second) {
        variable = &v;
        break;
      }
    }
    const std::string short_name = variable ? style_display_name(variable->name) : bound->second;
    const std::string label = elide(short_name, 90, 10.0f);
    // The extra 22 is 18 for the icon on the left and 4 after the text. A label 50 wide gives a
    // chip of 72, which in a row ending at x = 250 spans 174 to 246.
    const float w = text_width(label, 10.0f) + 22;
    const Rect chip{R - 4 - w, B - 22, R - 4, B - 4};
    const ItemResponse r = sense_area(chip, child_id(widget_id("style_binding", style.id), field));
    dl->AddRectFilled({chip.min_x, chip.min_y}, {chip.max_x, chip.max_y}, r.hovered ? tokens.menu_hover : tokens.menu_bg,
                      4.0f);
    const Rgba m = tokens.menu_text_secondary;
    // Takes 40% of one 8-bit channel and puts it back in its place: 255 becomes 102. Alpha is
    // scaled like the colours.
    auto scale = [](Rgba c, int shift) { return static_cast<Rgba>(std::lround(((c >> shift) & 0xFF) * 0.4)) << shift; };
    dl->AddRect({chip.min_x, chip.min_y}, {chip.max_x, chip.max_y}, scale(m, 0) | scale(m, 8) | scale(m, 16) | scale(m, 24),
                4.0f, 0, 1.0f);
    const float cy = (chip.min_y + chip.max_y) / 2;
    icon_in(dl, {chip.min_x + 9 - 5.5f, cy - 5.5f, chip.min_x + 9 + 5.5f, cy + 5.5f}, Icon::Variable, m);
    text_at(dl, chip.min_x + 18, cy, m, label, 10.0f);
    const std::string hover =
        tr_fill("Bound to {name}. Click to detach the variable.", {{"name", variable ? variable->name : bound->second}});
    hover_text_with_shortcut(memory(), r, hover);
    // The field is copied into a string because the view may point into a key that lives only for
    // the caller's expression, while the action is read after drawing.
    if (r.clicked) out.request({StylePickerAction::Unbind{style.id, std::string(field)}});
    return r.hovered;
  }
  // A 20 × 20 square centred 13 from the right and bottom edges, which is mid-height in a 26-high
  // row. For a row ending at (250, 36) it spans 227 to 247 and 13 to 33.
  const Rect square{R - 13 - 10, B - 13 - 10, R - 13 + 10, B - 13 + 10};
  // Each field's button has an id of its own: two rows' buttons never share
  // their hover, click or description.
  const ItemResponse r = sense_area(square, child_id(widget_id("style_apply_variable", style.id), field));
  if (r.hovered) dl->AddRectFilled({square.min_x, square.min_y}, {square.max_x, square.max_y}, tokens.menu_hover, 5.0f);
  icon_in(dl, {square.min_x + 5, square.min_y + 5, square.max_x - 5, square.max_y - 5}, Icon::Variable,
          tokens.menu_text);
  hover_text_with_shortcut(memory(), r, tr("Apply variable"));
  // Given the row's lower left corner as its position. No action is requested here, so the caller
  // needs the returned hover state to hold back the row's own request.
  if (r.clicked) open_style_field_picker(memory(), style.id, field, type, {row.min_x, row.max_y});
  return r.hovered;
}

// Draws the card, then the panel, and only then makes a request: the fields write to `pending` and
// the popups to `font_change`, and both are folded into at most one SetText at the end.
void text_style_card(const doc::Style& style, const doc::TextStyle& text, const FamilyPreview& preview,
                     EditorApp* app, StylePickerOutput& out) {
  const UiTokens tokens = ui_tokens(memory());
  {
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const Rect card{at.x, at.y, at.x + kStylePropertyRowWidth, at.y + 40.0f};
    (void)sense_area(card, widget_id("text_style_card", style.id), false);
    ImGui::Dummy({kStylePropertyRowWidth, 40.0f});
    ImDrawList* dl = ImGui::GetWindowDrawList();
    dl->AddRectFilled({card.min_x, card.min_y}, {card.max_x, card.max_y}, IM_COL32(14, 14, 14, 14), 5.0f);
    const float cy = card.min_y + 20.0f;
    bool drawn = false;
    if (app) {
      // Only this copy is clamped, to keep the sample within the card: 24 stays 24 and 96 becomes
      // 28. The size label below still reads the real size from `text`.
      doc::TextStyle sized = text;
      sized.font_size = std::clamp(sized.font_size, 6.0, 28.0);
      std::size_t budget = kFontPreviewBudget;
      if (const std::optional<PreviewTexture> texture = font_preview(*app, sized, "Ag", budget)) {
        image_at_native_size(dl, *texture, card.min_x + 10, cy, 60, 36, tokens.menu_text,
                             ImGui::GetIO().DisplayFramebufferScale.x);
        drawn = true;
      }
    }
    // Also reached when there is an app but no preview texture, so the card is never without a
    // sample.
    if (!drawn) text_at(dl, card.min_x + 10, cy, tokens.menu_text, elide("Ag", 60, kLabelSize), kLabelSize);
    const std::string about = text.font_family + " " + text.font_style + "\n" + text_style_size_label(text);
    // Measured with the same 160 wrap width as the drawing, so that the height used for centring
    // is right even when a long family name wraps.
    ImFont* face = face_for_size(ImGui::GetFont(), 10.5f);
    const ImVec2 size = face->CalcTextSizeA(10.5f, FLT_MAX, 160.0f, about.data(), about.data() + about.size());
    dl->AddText(face, 10.5f, {card.min_x + 72, IM_FLOOR(cy - size.y / 2 + 0.5f)}, tokens.menu_text_secondary,
                about.data(), about.data() + about.size(), 160.0f);
  }
  // The list sets vertical item spacing to zero, so the gap has to be an item of its own.
  ImGui::Dummy({0, 6});
  std::optional<PendingStyleEdit> pending;
  std::optional<PendingStyleChange> font_change;
  // Holds pointers to `text` and `pending`, which must outlive the body call. Each width is (240 -
  // 8) / 2 = 116.
  const TextStyleRows rows{
      .style = &text, .id = style.id, .width = (kStylePropertyRowWidth - 8) / 2, .pending = &pending};
  // The type settings are a dark panel whatever the theme, with the font
  // picker under the family and the faces under the font style.
  with_dark_tokens(memory(), [&] {
    // Fetched again inside the callback: `tokens` above was read outside it and holds the look
    // from before the switch.
    const UiTokens dark = ui_tokens(memory());
    // The panel is painted first, as tall as its body was last frame.
    const WidgetId height_id = widget_id("ts_panel_height", style.id);
    const ImVec2 top = ImGui::GetCursorScreenPos();
    // On a style's first frame nothing is stored, so the height is 0 and the background is left
    // out until the next frame.
    const float height = memory().get<float>(height_id).value_or(0.0f);
    if (height > 0)
      ImGui::GetWindowDrawList()->AddRectFilled({top.x - 4, top.y - 4},
                                                {top.x + kStylePropertyRowWidth + 4, top.y + height + 4},
                                                dark.bg_panel, 6.0f);
    const TypeSettingsResponse r = type_settings_body(dark, rows);
    // Must come straight after the body: it reads the last submitted item, and the popups below
    // could submit others.
    memory().store<float>(height_id, ImGui::GetItemRectMax().y - top.y);
    // The popups under the panel take its look too.
    const ScopedTokenLook look(dark);
    PopupSettings family = popup_below(r.font_response);
    family.min_width = 260.0f;
    // Worked out before show_popup, so it is true only for a click that finds the popup closed.
    const bool opening = r.font_response.clicked && !is_popup_open(r.font_response);
    show_popup(family, [&] { style_family_popup(text, style.id, opening, font_change, preview); });
    if (r.style_response) {
      PopupSettings faces = popup_below(*r.style_response);
      faces.min_width = 200.0f;
      show_popup(faces, [&] { style_font_style_menu(text, style.id, font_change); });
    }
  });
  // A choice from the family or face popup takes precedence over a field edit made in the same
  // frame.
  if (font_change) pending = PendingStyleEdit{std::move(font_change->style), style.id};
  if (pending) out.request({StylePickerAction::SetText{std::move(pending->style), std::move(pending->id)}});
}

// The spacing pushed here is popped at the very end, so a branch must not return early.
void style_properties_list(const doc::Document& document, const doc::Style& style, StyleSlot slot,
                           const FamilyPreview& preview, EditorApp* app, StylePickerOutput& out) {
  // Rows touch.
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {ImGui::GetStyle().ItemSpacing.x, 0.0f});
  if (const auto* paints = std::get_if<doc::StyleKind::Paint>(&style.kind.value)) {
    if (paints->paints.empty()) style_section_label(tr("No paints"));
    // The top row is the last paint, the one drawn on top.
    for (std::size_t i = paints->paints.size(); i-- > 0;) {
      const doc::Paint& paint = paints->paints[i];
      // The index sets apart the otherwise equal ids that the rows hash.
      ImGui::PushID(static_cast<int>(i));
      const Rect row = row_rect();
      const bool clicked = style_property_row(style_paint_row_text(paint), &paint, slot);
      // A click on the badge is the badge's, not the row's.
      const bool over_badge = badge(document, style, style_paint_key(paint, i), row, out);
      // Requested after the badge has run, so without the guard it would replace the badge's
      // Unbind.
      if (clicked && !over_badge) out.request({StylePickerAction::EditPaint{style.id, i}});
      ImGui::PopID();
    }
  } else if (const auto* text = std::get_if<doc::StyleKind::Text>(&style.kind.value)) {
    text_style_card(style, text->style, preview, app, out);
  } else if (const auto* effects = std::get_if<doc::StyleKind::Effect>(&style.kind.value)) {
    for (std::size_t i = effects->effects.size(); i-- > 0;) {
      // The label is looked up by variant index, so the label table must keep the order of the
      // effect kinds. As with paints, the last element is on top.
      const doc::Effect& effect = effects->effects[i];
      ImGui::PushID(static_cast<int>(i));
      const Rect row = row_rect();
      (void)style_property_row(tr(kEffectKindLabels[effect.kind.index()]), nullptr, slot);
      (void)badge(document, style, style_effect_key(effect, i), row, out);
      ImGui::PopID();
    }
  } else if (const auto* grids = std::get_if<doc::StyleKind::Grid>(&style.kind.value)) {
    // Grids run in list order, unlike paints and effects.
    for (std::size_t i = 0; i < grids->grids.size(); ++i) {
      ImGui::PushID(static_cast<int>(i));
      const Rect row = row_rect();
      (void)style_property_row(grid_style_summary(grids->grids[i]), nullptr, slot);
      (void)badge(document, style, style_grid_key(i), row, out);
      ImGui::PopID();
    }
  }
  ImGui::PopStyleVar();
}

}  // namespace sketvane::ui
