/*
 * Draws the effects section of the right panel and turns what the user does there into engine
 * commands. Each frame takes the selection's shared effect list, draws one row per effect from the
 * last to the first and, under an open row, the settings of its kind. Edits do not touch the
 * document directly: they build a changed copy of the whole effect and send it as "effect.set"
 * with its index. Which rows are open is kept in widget memory by index, so removing or moving an
 * effect must also shift those states, and that is done after the row loop.
 */
#include "ui/right/effects_section.hpp"

#include <imgui.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "doc/tree/document.hpp"
#include "ui/a11y/describe.hpp"
#include "ui/editor_app.hpp"
#include "ui/right/paint_texts.hpp"
#include "ui/icons.hpp"
#include "ui/right/field_edit.hpp"
#include "ui/right/panel_rows.hpp"
#include "ui/style_picker/style_picker.hpp"
#include "ui/theme.hpp"
#include "ui/translate.hpp"
#include "ui/variable_ui/picker_state.hpp"
#include "ui/widget_memory.hpp"
#include "ui/widgets/buttons.hpp"
#include "ui/widgets/labels.hpp"
#include "ui/widgets/menu_item.hpp"
#include "ui/widgets/popup.hpp"
#include "ui/widgets/common_bindings.hpp"
#include "ui/widgets/property_field.hpp"
#include "ui/widgets/reorder.hpp"
#include "ui/widgets/scrub_field.hpp"
#include "ui/widgets/text_fields.hpp"
#include "ui/widgets/variable_chip.hpp"

namespace sketvane::ui {

namespace {

constexpr float kRowButton = 24.0f;

// Looked up by the current ImGui context on each call, so a context must be current.
WidgetMemory& memory() { return widget_memory(ImGui::GetCurrentContext()); }

// The key holds the index and nothing of the layer, so an open state belongs to a place in the
// list and has to be moved when effects change places.
WidgetId open_id(std::size_t index) { return widget_id("fx_open", static_cast<std::uint64_t>(index)); }

// The id of a field that belongs to effect `index` (and, for colours, to
// one of its two colours).
WidgetId effect_field_id(std::string_view text, std::size_t index, std::size_t which = 0) {
  // Two numbers are set aside per effect, so ids of neighbours cannot meet: effect 3 uses 6 and 7,
  // effect 4 starts at 8.
  return widget_id(text, static_cast<std::uint64_t>(index) * 2 + which);
}

std::vector<doc::NodeId> id_list(std::span<const doc::NodeId> ids) { return {ids.begin(), ids.end()}; }

// Takes the cursor's place without moving it; a caller that draws into the rectangle by position
// reserves the space itself where needed.
Rect here(float width, float height) {
  const ImVec2 at = ImGui::GetCursorScreenPos();
  return {at.x, at.y, at.x + width, at.y + height};
}

// A dropdown with its menu below, described as a combo box under `caption`.
void menu_dropdown(std::string_view key, std::string_view caption, std::string_view shown, float width,
                   const std::function<void()>& body) {
  // Two dropdowns may show the same text, so the key, not the text, tells them apart. The popup is
  // drawn inside the same scope, before the pop.
  ImGui::PushID(key.data(), key.data() + key.size());
  const ItemResponse response = dropdown(shown, width);
  describe_combo(memory(), response, caption, shown, is_popup_open(response));
  show_popup(popup_below(response), body);
  ImGui::PopID();
}

// A numeric field's report turned into "effect.set" of the edited effect.
void commit_effect_field(EditorApp& app, std::span<const doc::NodeId> ids, std::size_t index,
                         const doc::Effect& effect, EffectField field, const FieldResponse& response) {
  // The field reports one number, but the command replaces the whole effect, so the number is
  // first put into a copy of the effect as this frame shows it. `with_effect_field` also applies
  // the range there.
  commit_field_command(
      app, response, "effect.set",
      [&](double value) { return effect_set_args(ids, index, with_effect_field(effect, field, value)); }, "Effect");
}

// A bindable numeric setting of a shadow or blur.
void effect_property_field(EditorApp& app, std::span<const doc::NodeId> ids, std::size_t index, std::string_view key,
                           std::string_view label, const doc::Effect& effect, EffectField field, float width) {
  // The path names the setting inside the layer, for example "effects/0/radius", and is what a
  // variable is bound to. It contains the index, so it refers to a place in the list.
  const std::string path = "effects/" + std::to_string(index) + "/" + std::string(key);
  const FieldResponse response =
      property_field(app, id_list(ids), path, effect_field_id("fx" + std::string(key), index), LeadText{std::string(label)},
                     shown_effect_field(effect, field), "", width, tr("Mixed"));
  commit_effect_field(app, ids, index, effect, field, response);
}

// A plain numeric setting.
void effect_scrub_field(EditorApp& app, std::span<const doc::NodeId> ids, std::size_t index, std::string_view id_text,
                        FieldLead lead, std::string_view unit, double step, const doc::Effect& effect,
                        EffectField field, float width) {
  // Differs from the property field in that no variable can be bound; the commit takes the same
  // way.
  const ScrubResult result = scrub_field(effect_field_id(id_text, index), lead, shown_effect_field(effect, field), unit,
                                         width, step, NotBindable{}, tr("Mixed"));
  commit_effect_field(app, ids, index, effect, field, result.change);
}

FieldLead text_lead(std::string_view english) { return LeadText{std::string(tr(english))}; }

// The settings rows: 32 points high, the fields inset 16 points.
struct SettingsLayout {
  float half = 0;
  // With a panel 240 wide, `full` is 208 and `half` 100: two halves and the gap of 8 between them
  // fill one full row.
  float full = 0;
};

void shadow_settings(EditorApp& app, std::span<const doc::NodeId> ids, std::size_t index, const doc::Effect& effect,
                     const SettingsLayout& w) {
  {
    // Each block ends its `PropertyRow` before the next one starts; the row object lives exactly
    // as long as the block.
    right::PropertyRow row;
    row.next(w.half);
    effect_property_field(app, ids, index, "offsetX", "X", effect, EffectField::OffsetX, w.half);
    row.next(w.half);
    effect_property_field(app, ids, index, "offsetY", "Y", effect, EffectField::OffsetY, w.half);
  }
  {
    right::PropertyRow row;
    row.next(w.half);
    effect_property_field(app, ids, index, "radius", tr("Blur"), effect, EffectField::ShadowBlur, w.half);
    row.next(w.half);
    effect_property_field(app, ids, index, "spread", tr("Spread"), effect, EffectField::Spread, w.half);
  }
  {
    const std::string path = "effects/" + std::to_string(index) + "/color";
    const std::vector<doc::NodeId> list = id_list(ids);
    const engine::OpenDoc* tab = app.engine.active_tab();
    // Without an active tab there is no document to ask, and the colour is drawn as unbound.
    const std::optional<std::string> bound = tab ? cached_property_binding(tab->document, list, path) : std::nullopt;
    right::PropertyRow row;
    row.next(w.full);
    // A bound colour shows the variable's chip in place of the swatch, hex and opacity fields, so
    // it cannot be edited by hand from this row while the binding lasts.
    if (bound) {
      const BindAction action =
          bound_variable_chip(widget_id("bind_button", path), {ChipLabel::None{}}, here(w.full, 24.0f), *bound);
      // Reserves the chip's space in the layout; its rectangle was taken from the cursor before
      // this moves it.
      ImGui::Dummy({w.full, 24.0f});
      bind_variable(app, memory(), list, path, PickerType::Color, action);
    } else {
      // Remembered first, because the colour row moves the cursor and the button must cover the
      // row from its start.
      const ImVec2 origin = ImGui::GetCursorScreenPos();
      effect_color_row(app, ids, index, effect, EffectColour::Primary);
      // The button at the row's end binds the colour to a colour variable.
      const Rect row_rect{origin.x, origin.y, origin.x + w.full, origin.y + 24.0f};
      WidgetId button = widget_id("bind_button", path);
      // Folds each selected layer into the id in turn, so the button's state is not carried over
      // to another selection with the same path.
      for (const doc::NodeId layer : list) button = widget_id(std::to_string(button), layer);
      if (apply_variable_button(row_rect, button, true)) {
        open_binding_picker(memory(), list, path, PickerType::Color, {row_rect.min_x, row_rect.max_y});
      }
    }
  }
  // An inner shadow has no such setting, and its rows end with the colour.
  if (std::holds_alternative<doc::DropShadow>(effect.kind)) {
    const auto& shadow = std::get<doc::DropShadow>(effect.kind);
    right::PropertyRow row;
    row.next(w.full);
    if (check_row(shadow.show_behind, tr("Show behind transparent areas"))) {
      // `effect` belongs to the shared list of this frame and is constant, so the change is made
      // in a copy.
      doc::Effect next = effect;
      std::get<doc::DropShadow>(next.kind).show_behind = !shadow.show_behind;
      set_effect(ids, index, app, next, EffectChange::Single);
    }
  }
}

void blur_settings(EditorApp& app, std::span<const doc::NodeId> ids, std::size_t index, const doc::Effect& effect,
                   const doc::Blur& blur, const SettingsLayout& w) {
  // Decides the rows below as well: a progressive blur has a start and an end radius, a uniform
  // one a single radius.
  const bool progressive = blur.blur_type == doc::BlurType::Progressive;
  {
    right::PropertyRow row;
    row.next(w.full);
    menu_dropdown("fx_blur_type", tr("Blur type"), tr(progressive ? "Progressive" : "Uniform"), w.full, [&] {
      for (const doc::BlurType type : {doc::BlurType::Uniform, doc::BlurType::Progressive}) {
        if (!menu_item(tr(type == doc::BlurType::Uniform ? "Uniform" : "Progressive"))) continue;
        doc::Effect next = effect;
        // The variant holds one of the two kinds, so at most one of these two lines finds
        // something to change.
        if (auto* b = std::get_if<doc::LayerBlur>(&next.kind)) b->blur_type = type;
        if (auto* b = std::get_if<doc::BackgroundBlur>(&next.kind)) b->blur_type = type;
        set_effect(ids, index, app, next, EffectChange::Single);
        ImGui::CloseCurrentPopup();
      }
    });
  }
  right::PropertyRow row;
  if (progressive) {
    row.next(w.half);
    // The end radius is the same `BlurRadius` that a uniform blur shows as its one radius, so
    // switching the type keeps that number.
    effect_property_field(app, ids, index, "startRadius", tr("Start"), effect, EffectField::StartRadius, w.half);
    row.next(w.half);
    effect_property_field(app, ids, index, "radius", tr("End"), effect, EffectField::BlurRadius, w.half);
    return;
  }
  row.next(w.full);
  effect_property_field(app, ids, index, "radius", tr("Blur"), effect, EffectField::BlurRadius, w.full);
}

void noise_settings(EditorApp& app, std::span<const doc::NodeId> ids, std::size_t index, const doc::Effect& effect,
                    const doc::Noise& noise, const SettingsLayout& w) {
  // In the order of the `NoiseMode` values: the current mode picks its label by index, and a
  // chosen index is cast back to a mode. A new mode needs its label at the matching place.
  static constexpr std::array<std::string_view, 3> kModes = {"Mono", "Duo", "Multi"};
  {
    right::PropertyRow row;
    row.next(w.full);
    menu_dropdown("fx_noise_mode", tr("Noise mode"), tr(kModes[static_cast<std::size_t>(noise.mode)]), w.full, [&] {
      for (std::size_t m = 0; m < kModes.size(); ++m) {
        if (!menu_item(tr(kModes[m]))) continue;
        doc::Effect next = effect;
        std::get<doc::Noise>(next.kind).mode = static_cast<doc::NoiseMode>(m);
        set_effect(ids, index, app, next, EffectChange::Single);
        ImGui::CloseCurrentPopup();
      }
    });
  }
  {
    right::PropertyRow row;
    row.next(w.half);
    effect_scrub_field(app, ids, index, "fx_ns", text_lead("Size"), "", 0.1, effect, EffectField::NoiseSize, w.half);
    row.next(w.half);
    effect_scrub_field(app, ids, index, "fx_nd", text_lead("Density"), "%", 1, effect, EffectField::NoiseDensity,
                       w.half);
  }
  // Multi has an opacity and no colour rows, hence the early return. Mono goes on to one colour
  // and Duo to two.
  if (noise.mode == doc::NoiseMode::Multi) {
    right::PropertyRow row;
    row.next(w.half);
    effect_scrub_field(app, ids, index, "fx_no", text_lead("Opacity"), "%", 1, effect, EffectField::NoiseOpacity,
                       w.half);
    return;
  }
  {
    right::PropertyRow row;
    row.next(w.full);
    effect_color_row(app, ids, index, effect, EffectColour::Primary);
  }
  if (noise.mode == doc::NoiseMode::Duo) {
    right::PropertyRow row;
    row.next(w.full);
    // The second colour gets its own widget ids through `which`, so its fields do not share state
    // with the row above.
    effect_color_row(app, ids, index, effect, EffectColour::Secondary);
  }
}

void texture_settings(EditorApp& app, std::span<const doc::NodeId> ids, std::size_t index, const doc::Effect& effect,
                      const doc::Texture& texture, const SettingsLayout& w) {
  {
    right::PropertyRow row;
    row.next(w.half);
    effect_scrub_field(app, ids, index, "fx_ts", text_lead("Size"), "", 0.1, effect, EffectField::TextureSize, w.half);
    row.next(w.half);
    effect_scrub_field(app, ids, index, "fx_tr", text_lead("Radius"), "", 1, effect, EffectField::TextureRadius,
                       w.half);
  }
  right::PropertyRow row;
  row.next(w.full);
  // The row reports a click, not a new state, so the stored flag is turned round here.
  if (check_row(texture.clip_to_shape, tr("Clip to shape"))) {
    doc::Effect next = effect;
    std::get<doc::Texture>(next.kind).clip_to_shape = !texture.clip_to_shape;
    set_effect(ids, index, app, next, EffectChange::Single);
  }
}

void glass_settings(EditorApp& app, std::span<const doc::NodeId> ids, std::size_t index, const doc::Effect& effect,
                    const SettingsLayout& w) {
  // One entry per field; the order in the table is the order on screen.
  struct GlassField {
    std::string_view id_text;
    std::string_view label;  // empty: no label shown
    std::string_view unit;
    EffectField field;
  };
  static constexpr std::array<GlassField, 7> kFields = {{
      {"fx_gl", "Light|glass", "\xC2\xB0", EffectField::LightAngle},
      {"fx_gi", "", "%", EffectField::LightIntensity},
      {"fx_gr", "Refraction", "%", EffectField::Refraction},
      {"fx_gd", "Depth", "", EffectField::Depth},
      {"fx_gs", "Dispersion", "%", EffectField::Dispersion},
      {"fx_gf", "Frost", "", EffectField::Frost},
      {"fx_gp", "Splay", "%", EffectField::Splay},
  }};
  // Two fields to a row. Seven fields give rows of two, two, two and one, and the inner limit
  // keeps the last row from reading past the table.
  for (std::size_t first = 0; first < kFields.size(); first += 2) {
    right::PropertyRow row;
    for (std::size_t i = first; i < std::min(first + 2, kFields.size()); ++i) {
      const GlassField& f = kFields[i];
      // The light intensity sits beside the angle without a visible label, but its name is still
      // handed over in the hidden lead.
      const FieldLead lead =
          f.label.empty() ? FieldLead{LeadHidden{std::string(tr("Light intensity"))}} : text_lead(f.label);
      row.next(w.half);
      effect_scrub_field(app, ids, index, f.id_text, lead, f.unit, 1, effect, f.field, w.half);
    }
  }
}

// Icon 67 drawn selected while the row is open.
bool settings_button(std::size_t index, bool open) {
  const Rect r = here(kRowButton, kRowButton);
  // The highlight goes into the draw list before the icon, which would otherwise be covered by it.
  if (open) {
    const UiTokens tokens = ui_tokens(memory());
    ImGui::GetWindowDrawList()->AddRectFilled({r.min_x, r.min_y}, {r.max_x, r.max_y}, tokens.bg_selected, 5.0f);
  }
  return icon_button_at(r, widget_id("fx_settings", static_cast<std::uint64_t>(index)), Icon::Effects,
                        tr("Effect settings"));
}

// One effect's row; true when its remove button removed it.
bool effect_row(EditorApp& app, std::span<const doc::NodeId> ids, std::size_t index, const doc::Effect& effect,
                ReorderList& list) {
  // A local copy, so that a click on the settings button opens or closes the block below in the
  // same frame.
  bool open = effect_open(memory(), index);
  const float width = ImGui::GetContentRegionAvail().x;
  // Taken before the buttons move the cursor; the reorder handling further down needs the
  // rectangle of the whole row.
  const Rect row_rect = here(width, right::kPropertyRowHeight);
  bool removed = false;
  {
    right::PropertyRow row;
    row.next(kRowButton);
    if (settings_button(index, open)) {
      open = !open;
      set_effect_open(memory(), index, open);
    }
    // What the insets leave after this button, the two buttons at the
    // right and the gaps between them.
    const float kind_width = std::max(width - 32.0f - 3 * (kRowButton + 8.0f), 48.0f);
    row.next(kind_width);
    // Read by the variant's index, so the label table must follow the order of the `EffectKind`
    // alternatives.
    const std::string_view label = tr(kEffectKindLabels[effect.kind.index()]);
    menu_dropdown("fx_kind_" + std::to_string(index), label, label, kind_width,
                  [&] { effect_kind_menu(app, ids, index); });
    row.next(kRowButton);
    if (icon_button_at(here(kRowButton, kRowButton), widget_id("fx_toggle", static_cast<std::uint64_t>(index)),
                       effect.visible ? Icon::Eye : Icon::EyeOff, tr("Toggle"))) {
      // Hiding sends the whole effect with `visible` turned round, so its settings are kept for
      // when it is shown again.
      doc::Effect next = effect;
      next.visible = !effect.visible;
      set_effect(ids, index, app, next, EffectChange::Single);
    }
    row.next(kRowButton);
    if (icon_button_at(here(kRowButton, kRowButton), widget_id("fx_remove", static_cast<std::uint64_t>(index)),
                       Icon::Minus, tr("Remove"))) {
      // True only when the command gave a result; after a failed removal the row and its open
      // state stay.
      removed = app.run_command("effect.remove", effect_remove_args(ids, index)).has_value();
    }
  }
  reorder_row(list, index, row_rect, row_rect, [&] { return effect_ghost_label(effect); });
  // After a removal the index no longer stands for this effect, so its settings must not be drawn,
  // since an edit there could reach a different one.
  if (open && !removed) effect_settings(app, ids, index, effect);
  return removed;
}

}  // namespace

// Single changes run the command once and ignore its result. Drag steps go through the same commit
// path as the numeric fields, which is told which step is the last.
void set_effect(std::span<const doc::NodeId> ids, std::size_t index, EditorApp& app, const doc::Effect& effect,
                EffectChange mode) {
  const base::json::Value args = effect_set_args(ids, index, effect);
  if (mode == EffectChange::Single) {
    (void)app.run_command("effect.set", args);
    return;
  }
  // The 0 is a placeholder: the callback ignores its number and returns the arguments made above,
  // since the caller has already put the change into the effect.
  commit_field_command(app, FieldEdit{0, true, mode == EffectChange::LastDragStep}, "effect.set",
                       [&](double) { return args; }, "Effect");
}

// A missing entry means closed, so rows start closed without any setup.
bool effect_open(const WidgetMemory& m, std::size_t index) { return m.get<bool>(open_id(index)).value_or(false); }

void set_effect_open(WidgetMemory& m, std::size_t index, bool open) {
  if (open) {
    m.store<bool>(open_id(index), true);
  } else {
    // Closing removes the entry instead of storing false, so memory holds entries for open rows
    // alone.
    m.remove<bool>(open_id(index));
  }
}

// Carries the open states along when the effect at `from` goes to `to`. With three effects and the
// first one open, a move from 0 to 2 leaves just index 2 open.
void move_open_states(WidgetMemory& m, std::size_t count, std::size_t from, std::size_t to) {
  std::vector<bool> states(count);
  // All states are read before any is written; writing in the same pass would overwrite states
  // that are still to be moved.
  for (std::size_t k = 0; k < count; ++k) states[k] = effect_open(m, k);
  for (std::size_t k = 0; k < count; ++k) set_effect_open(m, moved_index(k, from, to), states[k]);
}

// Call with the count from before the removal. Removing index 1 of 3 copies the state of 2 to 1
// and then closes 2.
void drop_open_state(WidgetMemory& m, std::size_t count, std::size_t index) {
  // Goes upwards, so each state is read before it is itself overwritten. `k + 1 < count` also
  // holds for a count of 0, where `count - 1` would wrap round.
  for (std::size_t k = index; k + 1 < count; ++k) set_effect_open(m, k, effect_open(m, k + 1));
  // Clears the place that no longer exists; left open, it would open the next effect added there.
  // An index outside the list changes nothing.
  if (index < count) set_effect_open(m, count - 1, false);
}

void effect_kind_menu(EditorApp& app, std::span<const doc::NodeId> ids, std::size_t index) {
  for (std::size_t k = 0; k < kEffectKindLabels.size(); ++k) {
    if (!menu_item(tr(kEffectKindLabels[k]))) continue;
    // The label and the kind name share the index `k`, so both tables must keep the same order.
    const std::optional<doc::Effect> fresh = doc::default_effect_named(kEffectKindNames[k]);
    if (!fresh) continue;
    // Replaces the effect with the defaults of the chosen kind; nothing of the old one is carried
    // over, its visibility included.
    set_effect(ids, index, app, *fresh, EffectChange::Single);
    ImGui::CloseCurrentPopup();
  }
}

// Lays out by fixed offsets from the start: swatch at 0, hex text from 24 to 104, opacity from 112
// to 168.
void effect_color_row(EditorApp& app, std::span<const doc::NodeId> ids, std::size_t index, const doc::Effect& effect,
                      EffectColour which) {
  // Kinds without this colour draw nothing and leave the cursor alone.
  const std::optional<doc::Color> colour = effect_colour(effect, which);
  if (!colour) return;
  const std::size_t w = static_cast<std::size_t>(which);
  const ImVec2 start = ImGui::GetCursorScreenPos();
  {
    // The swatch opens the colour picker on this colour of the effect.
    ImGui::SetCursorScreenPos({start.x, start.y + 4.0f});
    // The alpha is handed to the paint as its opacity and the colour itself made opaque, so that
    // it is not counted in both.
    doc::Paint paint{.kind = doc::SolidPaint{doc::Color{colour->r, colour->g, colour->b, 1.0f}}, .opacity = colour->a};
    if (color_swatch(effect_field_id("fx_sw", index, w), paint, 16.0f, true).clicked) {
      // The target keeps its own copy of the ids, because the picker outlives this call and the
      // span may not.
      app.ui.color_target = ColorTarget{ColorTarget::LayerEffect{std::vector<doc::NodeId>(ids.begin(), ids.end()), index,
                                                                 which == EffectColour::Secondary}};
    }
  }
  ImGui::SetCursorScreenPos({start.x + 24.0f, start.y});
  // The text field draws into a given rectangle, so the space is reserved separately by the dummy.
  const Rect hex_rect = here(80.0f, 24.0f);
  ImGui::Dummy({80.0f, 24.0f});
  if (const std::optional<std::string> typed =
          text_edit(effect_field_id("fx_c", index, w), colour->to_hex_rgb(), hex_rect, "", tr("Color"))) {
    // Text that is no hexadecimal colour gives no effect, and nothing is sent. The alpha is kept,
    // as this field shows red, green and blue alone.
    if (const std::optional<doc::Effect> next = with_hex_colour(effect, which, *typed)) {
      set_effect(ids, index, app, *next, EffectChange::Single);
    }
  }
  ImGui::SetCursorScreenPos({start.x + 112.0f, start.y});
  // Shown as a whole percentage: an alpha of 0.25 appears as 25. `with_colour_alpha` turns the
  // typed number back and limits it.
  const ScrubResult alpha = scrub_field(effect_field_id("fx_a", index, w), LeadHidden{std::string(tr("Opacity"))},
                                        std::round(colour->a * 100.0), "%", 56.0f, 1, NotBindable{}, tr("Mixed"));
  commit_field_command(
      app, alpha.change, "effect.set",
      [&](double value) { return effect_set_args(ids, index, with_colour_alpha(effect, which, value)); }, "Effect");
}

void effect_settings(EditorApp& app, std::span<const doc::NodeId> ids, std::size_t index, const doc::Effect& effect) {
  const float width = ImGui::GetContentRegionAvail().x;
  // 40 is the two insets of 16 and the gap of 8 between the halves; 32 is the insets alone.
  const SettingsLayout w{(width - 40.0f) / 2.0f, width - 32.0f};
  // Several effects may be open at once and their menus use the same keys, such as "fx_blur_type";
  // the index keeps them apart.
  ImGui::PushID(static_cast<int>(index));
  if (std::holds_alternative<doc::DropShadow>(effect.kind) || std::holds_alternative<doc::InnerShadow>(effect.kind)) {
    shadow_settings(app, ids, index, effect, w);
  } else if (const auto* blur = std::get_if<doc::LayerBlur>(&effect.kind)) {
    blur_settings(app, ids, index, effect, *blur, w);
  } else if (const auto* bg = std::get_if<doc::BackgroundBlur>(&effect.kind)) {
    blur_settings(app, ids, index, effect, *bg, w);
  } else if (const auto* noise = std::get_if<doc::Noise>(&effect.kind)) {
    noise_settings(app, ids, index, effect, *noise, w);
  } else if (const auto* texture = std::get_if<doc::Texture>(&effect.kind)) {
    texture_settings(app, ids, index, effect, *texture, w);
  } else {
    // The last branch takes whatever is left, which is glass among the seven kinds. A new kind
    // needs its own branch above, or it would be drawn with glass fields.
    glass_settings(app, ids, index, effect, w);
  }
  ImGui::PopID();
}

void effects_section(EditorApp& app, const engine::DocHandle& document, const std::vector<doc::NodeId>& ids) {
  // Holding the pointer keeps the list alive and unchanged to the end of the frame, even when a
  // command below changes the document.
  const std::shared_ptr<const SharedEffects> shared = cached_shared_effects(document, ids);
  const std::vector<doc::Effect>& effects = shared->effects;
  const std::vector<SectionAction> actions = {{Icon::Styles, std::string(tr("Styles"))},
                                              {Icon::Plus, std::string(tr("Add effect"))}};
  // The result is the index into `actions`, so the two tests below depend on the order of that
  // list.
  const std::optional<std::size_t> clicked = section_header(tr("Effects"), shared->mixed || effects.empty(), actions);
  // Stands before the return for mixed lists, so an effect can be added even when the selected
  // layers differ.
  if (clicked == 1u) (void)app.run_command("effect.add", effect_add_args(ids));
  if (clicked == 0u) open_style_picker(app, ids, StyleSlot::Effect);
  style_label(app, *document, ids, StyleSlot::Effect);
  // With differing lists an index would not name the same effect in each layer, so no rows are
  // offered.
  if (shared->mixed) return;
  ReorderList list = begin_reorder_list(widget_id("list_drag", "effects"), true);
  std::optional<std::size_t> removed;
  // The last effect is drawn at the top. Testing before the decrement ends the loop at 0 without
  // the unsigned index wrapping into the body.
  for (std::size_t i = effects.size(); i-- > 0;) {
    // The removal is noted and the open states shifted after the loop. The rows still to come have
    // lower indices, which a removal above them does not change.
    if (effect_row(app, ids, i, effects[i], list)) removed = i;
  }
  // A removed effect's open state goes with it, and the later rows keep
  // theirs one place down.
  if (removed) drop_open_state(memory(), effects.size(), *removed);
  const std::optional<ReorderMove> move = reorder_drop(list);
  if (!move) return;
  // The key is the index that the row gave to `reorder_row`.
  const std::size_t from = static_cast<std::size_t>(move->key);
  const std::size_t to = move->index;
  // Dropping an effect on its own place sends no command, and a key outside the drawn list is
  // refused before it reaches the engine.
  if (from == to || from >= effects.size()) return;
  // The open rows follow their effects only when the move happened.
  if (app.run_command("effect.move", effect_move_args(ids, from, to))) {
    move_open_states(memory(), effects.size(), from, to);
  }
}

}  // namespace sketvane::ui
