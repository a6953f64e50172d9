/*
 * Draws one row of a paint list and turns what the user does in it into commands. The row is a
 * swatch, then a label, a variable chip or a hex field depending on the paint, then the opacity
 * field, the eye and the minus. Edits go out through `run_command` or `commit_field_command` with
 * the row's layer ids and paint index, so one edit reaches all the listed layers. The rules for
 * typed colours and percentages are plain functions that need no frame. The blend mode dropdown
 * sends no command itself and hands a changed copy of the paint to its caller.
 */
#include "ui/right/paint_row.hpp"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "base/json/value.hpp"
#include "engine/support/prop_paths.hpp"
#include "ui/a11y/a11y_state.hpp"
#include "ui/a11y/describe.hpp"
#include "ui/editor_app.hpp"
#include "ui/right/blend_mode_menu.hpp"
#include "ui/right/field_edit.hpp"
#include "ui/right/paint_texts.hpp"
#include "ui/right/panel_rows.hpp"
#include "ui/text_faces.hpp"
#include "ui/translate.hpp"
#include "ui/widgets/buttons.hpp"
#include "ui/widgets/common_bindings.hpp"
#include "ui/widgets/labels.hpp"
#include "ui/widgets/popup.hpp"
#include "ui/widgets/property_field.hpp"
#include "ui/widgets/scrub_field.hpp"
#include "ui/widgets/text_fields.hpp"

namespace sketvane::ui {

namespace json = base::json;

namespace {

constexpr float kTextSize = 11.0f;

WidgetMemory& memory() { return widget_memory(ImGui::GetCurrentContext()); }

// The arguments that name the paint: the layers and its index in their lists. Removal needs no
// more; the set commands add the one field that changes.
json::Value row_args(const PaintRow& row) {
  return json::Value(
      json::Object{{"ids", node_ids_value(*row.ids)}, {"index", json::Value(std::uint64_t{row.index})}});
}

// Takes `args` by value and gives it back with the key added, so calls can be nested. `args` must
// hold an object.
json::Value with(json::Value args, std::string_view key, json::Value value) {
  args.mut_object().insert(key, std::move(value));
  return args;
}

// `x` is the left edge and `cy` the vertical middle. The end of the text is always passed, since a
// `string_view` need not end in a zero byte, and both coordinates are floored to start the text on
// whole points.
void text_at(ImDrawList* dl, float x, float cy, Rgba colour, std::string_view text, const Rect& clip) {
  ImFont* font = ImGui::GetFont();
  const ImVec2 size = font->CalcTextSizeA(kTextSize, FLT_MAX, 0.0f, text.data(), text.data() + text.size());
  const ImVec4 clip_rect{clip.min_x, clip.min_y, clip.max_x, clip.max_y};
  dl->AddText(face_for_size(font, kTextSize), kTextSize, {std::floor(x), std::floor(cy - size.y / 2)}, colour,
              text.data(), text.data() + text.size(), 0.0f, &clip_rect);
}

// The swatch; a click opens the colour picker on this paint of the
// listed layers.
void picker_swatch(EditorApp& app, const PaintRow& row, const Rect& square) {
  const doc::Paint& paint = *row.paint;
  paint_swatch(ImGui::GetWindowDrawList(), square, paint);
  // The click area is 2 points larger than the swatch on each side.
  const Rect target{square.min_x - 2, square.min_y - 2, square.max_x + 2, square.max_y + 2};
  const ItemResponse response = sense_area(target, paint_row_id("swatch", row.is_fill, row.index));
  A11yNode node = a11y_node_for(response, A11yRole::ColorWell, tr("Color"));
  node.value = paint_label(paint);
  a11y_publish(memory(), std::move(node));
  // The picker finds its paint by layers, index and list, not by the paint itself, so the index
  // must be updated when the list is reordered.
  if (response.clicked) app.ui.color_target = ColorTarget{ColorTarget::LayerPaint{*row.ids, row.index, row.is_fill}};
}

// The chip of a bound colour variable; true when its detach button was
// clicked.
bool bound_chip(const PaintRow& row, const PaintBinding& binding, const Rect& r) {
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const float cy = (r.min_y + r.max_y) / 2;
  // For a row from 0 to 200 the chip spans 26 to 128 and the detach button 130 to 148, which keeps
  // both left of the opacity separator at 152.
  const Rect chip{r.min_x + 26, r.min_y + 3, r.max_x - 72, r.max_y - 3};
  dl->AddRectFilled({chip.min_x, chip.min_y}, {chip.max_x, chip.max_y}, row.colours.chip_fill, 4.0f);
  dl->AddRect({chip.min_x, chip.min_y}, {chip.max_x, chip.max_y}, row.colours.chip_outline, 4.0f);
  // The clip is 5 points inside the chip on both sides, so a long name is cut before the outline;
  // the tooltip below shows it in full.
  text_at(dl, r.min_x + 31, cy, row.colours.text, binding.name, {chip.min_x + 5, chip.min_y, chip.max_x - 5, chip.max_y});
  const ItemResponse hover = sense_area(chip, paint_row_id("bound_paint", row.is_fill, row.index));
  A11yNode node = a11y_node_for(hover, A11yRole::Button, binding.name);
  a11y_publish(memory(), std::move(node));
  if (hover.hovered) show_tooltip(binding.name);
  const Rect detach{r.max_x - 70, cy - 9, r.max_x - 52, cy + 9};
  const std::string_view tip = tr("Detach variable");
  const ItemResponse click = sense_area(detach, paint_row_id("detach_paint", row.is_fill, row.index));
  describe_button(memory(), click, tip);
  if (click.hovered) show_tooltip(tip);
  // Falls back to 1 when the framebuffer scale is zero or negative, so the icon never gets such a
  // scale.
  const float scale = ImGui::GetIO().DisplayFramebufferScale.x > 0 ? ImGui::GetIO().DisplayFramebufferScale.x : 1.0f;
  paint_icon(dl, {detach.min_x + 3, detach.min_y + 3, detach.max_x - 3, detach.max_y - 3}, Icon::Detach,
             row.colours.detach_icon, scale);
  return click.clicked;
}

}  // namespace

PaintRowColours paint_row_colours(const UiTokens& tokens) {
  return {.background = tokens.bg_field,
          .chip_fill = tokens.bg_selected_soft,
          .chip_outline = tokens.border,
          .text = tokens.text,
          .detach_icon = tokens.icon_secondary,
          .separator = tokens.bg_panel};
}

// The key comes from the first layer, and `property_binding` then looks for a name common to all
// the ids under that key. Empty when there are no ids, the first names no layer, the paint has no
// key or the layers share no name.
std::optional<PaintBinding> paint_binding(const doc::Document& document, const std::vector<doc::NodeId>& ids,
                                          bool is_fill, std::size_t index) {
  if (ids.empty()) return std::nullopt;
  const doc::Node* first = document.node(ids.front());
  if (!first) return std::nullopt;
  const std::optional<std::string_view> key = engine::paint_binding_key(*first, is_fill, index);
  if (!key) return std::nullopt;
  std::optional<std::string> name = property_binding(document, ids, *key);
  if (!name) return std::nullopt;
  return PaintBinding{std::string(*key), std::move(*name)};
}

namespace {

// `paint_binding` of the row, from the common bindings kept for the tab's
// snapshot and the row's layers when the row shows that snapshot.
std::optional<PaintBinding> row_binding(const EditorApp& app, const doc::Document& document, const PaintRow& row) {
  const engine::OpenDoc* tab = app.engine.active_tab();
  // Compares addresses, not contents: the kept bindings belong to the tab's own snapshot, so a row
  // showing another document is worked out afresh.
  if (!tab || &*tab->document != &document) return paint_binding(document, *row.ids, row.is_fill, row.index);
  const doc::Node* first = row.ids->empty() ? nullptr : document.node(row.ids->front());
  if (!first) return std::nullopt;
  const std::optional<std::string_view> key = engine::paint_binding_key(*first, row.is_fill, row.index);
  if (!key) return std::nullopt;
  std::optional<std::string> name = cached_property_binding(tab->document, *row.ids, *key);
  if (!name) return std::nullopt;
  return PaintBinding{std::string(*key), std::move(*name)};
}

}  // namespace

std::optional<std::string> committed_hex(std::string_view typed, std::string_view shown) {
  // This check comes first because the shown text has no alpha. For a colour FF000080 the row
  // shows "FF0000", and sending that back unchanged would make the colour opaque.
  if (typed == shown) return std::nullopt;
  if (typed.find_first_not_of(" \t\r\n") == std::string_view::npos) return std::nullopt;
  const std::optional<doc::Color> colour = doc::Color::from_hex(typed);
  if (!colour) return std::nullopt;
  return colour->to_hex();
}

double paint_opacity_from_percent(double percent) {
  // `std::clamp` would let NaN through, as its comparisons with NaN are false, so it is turned
  // into 0 here.
  if (std::isnan(percent)) return 0;
  return std::clamp(percent / 100.0, 0.0, 1.0);
}

// Doubling the index keeps fills and strokes apart: stroke 0 gets 0, fill 0 gets 1, stroke 1 gets
// 2, fill 1 gets 3. The id follows the place in the list, not the paint, so after a move it
// belongs to whichever paint is there.
WidgetId paint_row_id(std::string_view part, bool is_fill, std::size_t index) {
  return widget_id(part, std::uint64_t{index} * 2 + (is_fill ? 1 : 0));
}

// `r` covers the row up to the end of the opacity field. The eye and the minus are drawn to the
// right of it, up to `r.max_x` + 56, so the caller must leave that room. `row.paint` and `row.ids`
// must not be null.
void paint_row(EditorApp& app, const doc::Document& document, const PaintRow& row, const Rect& r) {
  const doc::Paint& paint = *row.paint;
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const float cy = (r.min_y + r.max_y) / 2;
  dl->AddRectFilled({r.min_x, r.min_y}, {r.max_x, r.max_y}, row.colours.background, 5.0f);
  picker_swatch(app, row, {r.min_x + 4, cy - 8, r.min_x + 20, cy + 8});

  const Rect middle{r.min_x + 28, r.min_y, r.max_x - 52, r.max_y};
  // Bindings are looked up for solid paints only; other kinds show their label and are edited
  // through the swatch.
  const auto* solid = std::get_if<doc::SolidPaint>(&paint.kind);
  const std::optional<PaintBinding> binding =
      solid ? row_binding(app, document, row) : std::nullopt;
  if (!solid) {
    text_at(dl, middle.min_x, cy, row.colours.text, paint_label(paint), middle);
  } else if (binding) {
    // A null variable unbinds the field, on all of the row's layers at once.
    if (bound_chip(row, *binding, r)) {
      (void)app.run_command("variable.bind", json::Value(json::Object{{"ids", node_ids_value(*row.ids)},
                                                                      {"field", json::Value(binding->key)},
                                                                      {"variable", json::Value()}}));
    }
  } else {
    const std::string shown = solid->color.to_hex_rgb();
    const std::optional<std::string> typed =
        editable_label(paint_row_id("hex", row.is_fill, row.index), shown,
                       {middle.min_x, r.min_y + 4, middle.max_x, r.max_y - 4}, LabelFont{.size = kTextSize},
                       tr("Color"));
    if (typed) {
      // Text that is unchanged, blank or no colour ends here, and the field goes back to showing
      // the paint's colour.
      if (const std::optional<std::string> colour = committed_hex(*typed, shown)) {
        (void)app.run_command(row.set_command, with(row_args(row), "color", json::Value(*colour)));
      }
    }
  }

  dl->AddLine({r.max_x - 48, r.min_y + 4}, {r.max_x - 48, r.max_y - 4}, row.colours.separator, 1.0f);

  // The widgets below are placed at absolute positions. The cursor is put back at the end, so the
  // caller's layout goes on as if they had not moved it.
  const ImVec2 resume = ImGui::GetCursorScreenPos();
  ImGui::SetCursorScreenPos({r.max_x - 48, r.min_y});
  const ScrubResult opacity =
      scrub_field(paint_row_id("pop", row.is_fill, row.index), LeadHidden{std::string(tr("Opacity"))},
                  std::round(static_cast<double>(paint.opacity) * 100.0), "%", 48.0f, 1.0, NotBindable{}, tr("Mixed"));
  // The field works in whole percent and the paint in 0 to 1: a stored 0.4 is shown as 40, and 70
  // is sent as 0.7. The last argument titles the undo step.
  commit_field_command(
      app, opacity.change, row.set_command,
      [&](double v) { return with(row_args(row), "opacity", json::Value::f64_or_null(paint_opacity_from_percent(v))); },
      "Opacity");

  ImGui::SetCursorScreenPos({r.max_x + 4, r.min_y});
  const std::string_view toggle = tr("Toggle visibility");
  // Sends the wanted state rather than a request to toggle, so all the layers end up with the same
  // visibility.
  if (icon_button(paint_row_id("eye", row.is_fill, row.index), paint.visible ? Icon::Eye : Icon::EyeOff, 24.0f,
                  std::nullopt, toggle)
          .clicked) {
    (void)app.run_command(row.set_command, with(row_args(row), "visible", json::Value(!paint.visible)));
  }
  ImGui::SetCursorScreenPos({r.max_x + 32, r.min_y});
  if (icon_button(paint_row_id("remove", row.is_fill, row.index), Icon::Minus, 24.0f, std::nullopt, tr("Remove"))
          .clicked) {
    (void)app.run_command(row.is_fill ? "fill.remove" : "stroke.remove", row_args(row));
  }
  ImGui::SetCursorScreenPos(resume);
}

// `apply` is called only in a frame where a mode is picked, with a copy of `paint` in which
// nothing but the blend mode differs.
void paint_blend_dropdown(const doc::Paint& paint, const std::function<void(const doc::Paint&)>& apply) {
  right::vertical_space(16.0f);
  const std::string_view shown = tr(doc::blend_mode_label(paint.blend));
  const std::string_view caption = tr("Blend mode");
  // Keeps the ids of the dropdown and its popup in a scope of their own. It must be matched by the
  // `PopID` at the end, so no early return may come between them.
  ImGui::PushID("paint_blend");
  const ItemResponse response = dropdown(shown, 208.0f, DropdownIcon{Icon::Blend});
  describe_combo(memory(), response, caption, shown, is_popup_open(response));
  if (response.hovered) show_tooltip(caption);
  PopupSettings popup = popup_below(response);
  // The list is at least 200 points wide, even if the popup's own minimum is smaller.
  popup.min_width = std::max(popup.min_width, 200.0f);
  show_popup(popup, [&] {
    if (const std::optional<doc::BlendMode> mode = blend_mode_menu(false)) {
      doc::Paint changed = paint;
      changed.blend = *mode;
      apply(changed);
    }
  });
  ImGui::PopID();
}

}  // namespace sketvane::ui
