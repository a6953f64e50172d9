/*
 * Draws the settings of an image paint: scale mode and quarter turn, colour profile, adjustment
 * presets and one slider per adjustment. image_section edits a copy of the image paint, and each
 * row that changes it writes the copy back into the paint and calls apply_color. Presets take
 * another path: the rows record a PresetAction, which act_on_preset carries out once they are
 * drawn, by command for a layer's paint and directly for other targets. A preset name being typed
 * is kept in toolkit memory between frames, and its presence there is what keeps the name row
 * open.
 */
#include "ui/colorpicker/image_settings.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "base/utf8.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/json/arg_writers.hpp"
#include "render/image/cache.hpp"
#include "ui/a11y/a11y_state.hpp"
#include "ui/colorpicker/color_target.hpp"
#include "ui/colorpicker/picker_rows.hpp"
#include "ui/editor_app.hpp"
#include "ui/text_faces.hpp"
#include "ui/translate.hpp"
#include "ui/widgets/buttons.hpp"
#include "ui/widgets/form_controls.hpp"
#include "ui/widgets/labels.hpp"
#include "ui/widgets/menu_item.hpp"

namespace sketvane::ui {

namespace json = base::json;

namespace {

constexpr Rgba kSelectionBlue = IM_COL32(0x0D, 0x99, 0xFF, 255);
constexpr Rgba kPickerWhite = IM_COL32(255, 255, 255, 255);
constexpr std::string_view kPresetNameId = "cp_preset_name";
constexpr float kSliderWidth = 128.0f;

WidgetMemory& memory() { return widget_memory(ImGui::GetCurrentContext()); }

// The numbers fill the filters in their member order, so a change of that order would alter the
// presets without an error. The id is what travels as the preset's name; the label is just for
// display and gets translated.
constexpr std::array<BuiltInPreset, 7> kBuiltIn = {{
    {"vivid", "Vivid", {0, 0.2f, 0.45f, 0, 0, -0.1f, 0.1f}},
    {"muted", "Muted", {0, -0.15f, -0.45f, 0, 0, 0, 0}},
    {"warm", "Warm", {0, 0, 0.1f, 0.5f, 0.1f, 0, 0}},
    {"cool", "Cool", {0, 0, 0, -0.5f, -0.05f, 0, 0}},
    {"blackAndWhite", "Black & white", {0, 0.15f, -1, 0, 0, 0, 0}},
    {"fade", "Fade", {0, -0.35f, -0.2f, 0, 0, -0.1f, 0.35f}},
    {"reset", "Reset", {0, 0, 0, 0, 0, 0, 0}},
}};

// The order has to match doc::ScaleMode, because image_fit_row casts between the enum and an index
// into this list in both directions.
constexpr std::array<std::string_view, 4> kScaleModes = {"Fill", "Fit", "Crop", "Tile"};

// The paint shows the copy: crop, key, mode, scale, turn and adjustments;
// the paint's opacity, visibility and blend stay.
void write_back(doc::Paint& paint, const doc::ImagePaint& copy) { paint.kind = copy; }

void draw_label(const ImVec2& at, float height, std::string_view text, Rgba colour, float size) {
  ImFont* font = ImGui::GetFont();
  // Both ends of the text are passed because a string_view need not end in a zero byte.
  const ImVec2 extent = font->CalcTextSizeA(size, FLT_MAX, 0, text.data(), text.data() + text.size());
  ImGui::GetWindowDrawList()->AddText(face_for_size(font, size), size,
                                      {at.x, std::floor(at.y + (height - extent.y) / 2)}, colour, text.data(),
                                      text.data() + text.size());
}

// Works on whole code points, so it covers the no-break space (0xA0) and the ideographic space
// (0x3000). The zero width space 0x200B lies just past the 0x2000 range and counts as a visible
// character.
bool is_unicode_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) ||
         c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

json::Value id_list(const std::vector<doc::NodeId>& ids) {
  json::Array out;
  for (const doc::NodeId id : ids) out.emplace_back(id);
  return json::Value(std::move(out));
}

}  // namespace

// An image without a known profile is reported as treated as sRGB, and so is a call without a
// document. A present but empty name means a profile that cannot be named; a real name is returned
// untranslated.
std::string image_profile_text(const doc::Document* document, const doc::ImagePaint& image) {
  if (!document) return std::string(tr("Unknown — treated as sRGB"));
  const std::optional<std::string> name =
      render::image_profile_name(image.image, render::image_entry(*document, image.image));
  if (!name) return std::string(tr("Unknown — treated as sRGB"));
  if (name->empty()) return std::string(tr("Embedded profile"));
  return *name;
}

namespace {

// A preset chosen by name for a target other than a layer's paint.
std::optional<doc::ImageFilters> preset_values(const doc::Document* document, std::string_view name) {
  if (!document) return std::nullopt;
  // The document's presets come first, so one named "vivid" is taken before the built-in of that
  // id.
  for (const doc::ImagePreset& p : document->image_presets) {
    if (p.name == name) return p.filters;
  }
  return doc::ImageFilters::preset(name);
}

void act_on_preset(EditorApp& app, const ColorTarget& target, doc::Paint& paint, const doc::Document* document,
                   const PresetAction& action) {
  // Deleting goes by name alone and needs neither the target nor the paint.
  if (action.kind == PresetAction::Kind::Delete) {
    (void)app.run_command("image.deletePreset", json::Value(json::Object{{"name", json::Value(action.name)}}));
    return;
  }
  if (action.kind != PresetAction::Kind::Apply) return;
  // A layer's paint is adjusted by command, which gets the ids, the fill or stroke side and the
  // index, so `paint` is not edited here. The code after this block serves the other targets and
  // changes `paint` itself.
  if (const auto* layer = std::get_if<ColorTarget::LayerPaint>(&target.value)) {
    (void)app.run_command("image.adjust",
                          json::Value(json::Object{{"ids", id_list(layer->ids)},
                                                   {"target", json::Value(layer->fill ? "fill" : "stroke")},
                                                   {"index", json::Value(std::uint64_t{layer->index})},
                                                   {"preset", json::Value(action.name)}}));
    return;
  }
  const std::optional<doc::ImageFilters> values = preset_values(document, action.name);
  auto* image = std::get_if<doc::ImagePaint>(&paint.kind);
  // An unknown preset name, or a paint that holds no image, ends here without a change.
  if (!values || !image) return;
  image->filters = *values;
  apply_color(app, target, paint, false);
}

}  // namespace

float& adjustment_named(doc::ImageFilters& f, std::string_view name) {
  if (name == "Exposure") return f.exposure;
  if (name == "Contrast") return f.contrast;
  if (name == "Saturation") return f.saturation;
  if (name == "Temperature") return f.temperature;
  if (name == "Tint") return f.tint;
  if (name == "Highlights") return f.highlights;
  // Any name not matched above ends up here, so a misspelt one would move the shadows. Callers
  // pass the untranslated name; a translated label would not match.
  return f.shadows;
}

float adjustment_named(const doc::ImageFilters& f, std::string_view name) {
  // The copy lets the const version reuse the lookup above. Returning by value matters, as a
  // reference into the copy would dangle.
  doc::ImageFilters copy = f;
  return adjustment_named(copy, name);
}

std::span<const BuiltInPreset> built_in_presets() { return kBuiltIn; }

std::string preset_label(const doc::ImageFilters& filters, std::span<const doc::ImagePreset> presets) {
  for (const BuiltInPreset& p : kBuiltIn) {
    // "reset" is passed over so that neutral filters can go on to match a document preset or end
    // as "No preset". Values are compared exactly, so a slight move of one slider turns "Vivid"
    // into "Custom".
    if (p.id != "reset" && p.filters == filters) return std::string(tr(p.label));
  }
  for (const doc::ImagePreset& p : presets) {
    if (p.filters == filters) return p.name;
  }
  if (filters == doc::ImageFilters{}) return std::string(tr("No preset"));
  return std::string(tr("Custom"));
}

PresetRowAction adjustment_preset_row(std::string_view name) {
  const UiTokens tokens = ui_tokens(memory());
  const float width = std::max(ImGui::GetContentRegionAvail().x, 180.0f);
  const ImVec2 at = ImGui::GetCursorScreenPos();
  ImGui::Dummy({width, 26.0f});
  const Rect row{at.x, at.y, at.x + width, at.y + 26.0f};
  const float cy = at.y + 13.0f, dx = row.max_x - 14.0f;
  // A 20-point square centred 14 points from the right edge: in a row from 0 to 180 it spans 156
  // to 176, and the icon inside it 160 to 172.
  const Rect del{dx - 10, cy - 10, dx + 10, cy + 10};
  // The button is sensed first so that it takes the pointer from the row.
  const ItemResponse del_r = sense_area(del, widget_id("cp_preset_del", name));
  const ItemResponse row_r = sense_area(row, widget_id("cp_preset_row", name));
  describe_button(memory(), row_r, name);
  describe_button(memory(), del_r, tr("Delete preset"));
  // The delete button takes the pointer from the row, so its own hover has to count too, or the
  // highlight and the icon would vanish just as the pointer reaches them.
  const bool lit = row_r.hovered || del_r.hovered;
  ImDrawList* dl = ImGui::GetWindowDrawList();
  if (lit) dl->AddRectFilled({row.min_x, row.min_y}, {row.max_x, row.max_y}, kSelectionBlue, 5.0f);
  draw_label({row.min_x + 8, row.min_y}, 26.0f, name, lit ? kPickerWhite : tokens.text, 11.5f);
  if (lit) {
    paint_icon(dl, {del.min_x + 4, del.min_y + 4, del.max_x - 4, del.max_y - 4}, Icon::Close, kPickerWhite,
               ImGui::GetIO().DisplayFramebufferScale.x);
  }
  if (del_r.hovered) show_tooltip(tr("Delete preset"));
  if (del_r.clicked) return PresetRowAction::Delete;
  if (row_r.clicked) return PresetRowAction::Apply;
  return PresetRowAction::None;
}

std::string proposed_preset_name(std::size_t document_presets) {
  return "Preset " + std::to_string(document_presets + 1);
}

// Cuts white space from both ends and keeps it inside. For "  My set " `first` is 2 and `last` is
// 8, one past the final letter, which gives "My set". Text of nothing but spaces gives an empty
// string, which callers take as no name.
std::string trimmed_preset_name(std::string_view name) {
  std::size_t first = 0, last = 0;
  bool seen = false;
  for (std::size_t pos = 0; pos < name.size();) {
    const base::utf8::Decoded d = base::utf8::decode(name, pos);
    // A zero length would leave `pos` where it is and loop for ever.
    if (d.length == 0) break;
    if (!is_unicode_space(d.code_point)) {
      if (!seen) first = pos;
      seen = true;
      last = pos + d.length;
    }
    pos += d.length;
  }
  return seen ? std::string(name.substr(first, last - first)) : std::string();
}

void image_fit_row(doc::ImagePaint& copy, doc::Paint& paint, EditorApp& app, const ColorTarget& target) {
  row_indent(16.0f);
  const auto mode = static_cast<std::size_t>(copy.scale_mode);
  // The limit keeps a mode value beyond the four names from reading past the array; it is shown as
  // "Tile".
  const std::string_view shown = tr(kScaleModes[std::min<std::size_t>(mode, 3)]);
  picker_dropdown("cp_scale_mode", tr("Image scale mode"), shown, 100.0f, DropdownNone{}, 0.0f, [&] {
    for (std::size_t i = 0; i < kScaleModes.size(); ++i) {
      if (!menu_item(tr(kScaleModes[i]))) continue;
      copy.scale_mode = static_cast<doc::ScaleMode>(i);
      write_back(paint, copy);
      apply_color(app, target, paint, false);
      ImGui::CloseCurrentPopup();
    }
  });
  ImGui::SameLine();
  if (icon_button(widget_id("cp_image_rotate"), Icon::Rotate, 24.0f, std::nullopt, tr("Rotate 90°")).clicked) {
    copy.rotation = (copy.rotation + 1) % 4;
    // The remainder keeps the sign in C++, so a stored -3 becomes -2 and is lifted to 2 here; 3
    // simply wraps to 0.
    if (copy.rotation < 0) copy.rotation += 4;
    write_back(paint, copy);
    apply_color(app, target, paint, false);
  }
}

void image_profile_row(std::string_view profile, Rgba colour) {
  row_indent(16.0f);
  (void)small_label(tr_fill("Color profile: {name}", {{"name", std::string(profile)}}), colour);
}

void preset_row(std::string_view label, PresetAction& action, std::span<const doc::ImagePreset> presets,
                std::optional<std::string>& typed, const doc::ImageFilters& filters) {
  row_indent(16.0f);
  picker_dropdown("cp_presets", tr("Adjustment presets"), label, 152.0f, DropdownNone{}, 0.0f,
                  [&] { preset_menu(action, presets, typed); });
  ImGui::SameLine();
  const ItemResponse reset = button(tr("Reset"), false, !filters.is_neutral());
  if (reset.hovered) show_tooltip(tr("Reset adjustments"));
  // Takes the same route as a preset picked from the menu, so resetting a layer's paint also runs
  // the image.adjust command.
  if (reset.clicked) action = {PresetAction::Kind::Apply, "reset"};
}

void preset_menu(PresetAction& action, std::span<const doc::ImagePreset> presets, std::optional<std::string>& typed) {
  for (const BuiltInPreset& p : kBuiltIn) {
    // The Reset button beside the dropdown covers this one.
    if (p.id == "reset") continue;
    if (menu_item(tr(p.label))) {
      action = {PresetAction::Kind::Apply, std::string(p.id)};
      ImGui::CloseCurrentPopup();
    }
  }
  separator();
  for (const doc::ImagePreset& p : presets) {
    const PresetRowAction row = adjustment_preset_row(p.name);
    if (row == PresetRowAction::None) continue;
    // The choice is just recorded: the list is still being walked here, and image_section acts on
    // it after the rows.
    action = {row == PresetRowAction::Apply ? PresetAction::Kind::Apply : PresetAction::Kind::Delete, p.name};
    ImGui::CloseCurrentPopup();
  }
  if (!presets.empty()) separator();
  if (menu_item(tr("Save as preset…"))) {
    // A value in `typed` opens the name row, and image_section tests it after this menu, so the
    // row appears in the same frame.
    typed = proposed_preset_name(presets.size());
    ImGui::CloseCurrentPopup();
  }
}

void preset_name_row(std::string& typed, bool& save) {
  row_indent(16.0f);
  const bool free = keyboard_is_free(memory(), ImGui::GetActiveID());
  const BoundFieldResponse field =
      bound_text_field(widget_id(kPresetNameId), typed, 136.0f, tr("Preset name"), free);
  ImGui::SameLine();
  const bool named = !trimmed_preset_name(typed).empty();
  const bool clicked = button(tr("Save"), true, named).clicked;
  // Enter sets `save` even when the name is blank and the button is disabled, so image_section
  // checks the trimmed name again.
  if (field.entered || clicked) save = true;
}

// Maps the track's 0..1 to -1..1: its middle gives 0 and a quarter of the way gives -0.5.
float adjustment_value_at(const Rect& track, float x) { return strip_value_at(track, x) * 2 - 1; }

StripResult adjustment_slider(WidgetId id, std::string_view label, float value, float width) {
  const UiTokens tokens = ui_tokens(memory());
  const ImVec2 at = ImGui::GetCursorScreenPos();
  ImGui::Dummy({width, 18.0f});
  // The inset of 6 equals the knob's radius, so the knob stays inside the area at both ends. A
  // slider 128 wide has a track of 116, on which 0.5 sits at 0.75 × 116 = 87.
  const Rect track{at.x + 6, at.y + 7, at.x + width - 6, at.y + 11};
  const Rect area{at.x, at.y, at.x + width, at.y + 18.0f};
  const PointerDrag drag = sense_pointer_drag(area, id);
  // NaN would pass through std::clamp unchanged and spoil the drawing coordinates, so it is shown
  // as 0.
  const float v = std::isnan(value) ? 0.0f : std::clamp(value, -1.0f, 1.0f);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  dl->AddRectFilled({track.min_x, track.min_y}, {track.max_x, track.max_y}, tokens.border, 2.0f);
  const float knob_x = track.min_x + (v + 1) * 0.5f * (track.max_x - track.min_x);
  const float mid_x = (track.min_x + track.max_x) * 0.5f;
  // The fill runs from the middle to the knob on either side, so its length shows how far the
  // value is from 0; min and max keep the rectangle's corners in order for negative values.
  dl->AddRectFilled({std::min(mid_x, knob_x), track.min_y}, {std::max(mid_x, knob_x), track.max_y}, tokens.accent, 2.0f);
  dl->AddCircleFilled({knob_x, at.y + 9}, 6.0f, kPickerWhite);
  dl->AddCircle({knob_x, at.y + 9}, 6.0f, tokens.border_strong, 0, 1.0f);
  A11yNode node;
  node.id = id;
  node.role = A11yRole::Button;
  node.bounds = area;
  node.label = std::string(label);
  node.value = fmt::format("{:.2f}", v);
  a11y_publish(memory(), std::move(node));
  // strip_result works in 0..1, so the value is converted on the way in and back again on the next
  // line.
  StripResult r = strip_result(drag, track, (v + 1) * 0.5f);
  r.value = std::clamp(r.value * 2 - 1, -1.0f, 1.0f);
  return r;
}

void image_adjust_row(std::string_view name, Rgba colour, float value, doc::ImagePaint& copy, doc::Paint& paint,
                      EditorApp& app, const ColorTarget& target) {
  row_indent(16.0f);
  const ImVec2 at = ImGui::GetCursorScreenPos();
  ImGui::Dummy({72.0f, 18.0f});
  draw_label(at, 18.0f, tr(name), colour, 11.0f);
  ImGui::SameLine();
  const StripResult r = adjustment_slider(widget_id("cp_adjust", name), tr(name), value, kSliderWidth);
  if (r.state == StripState::Untouched) return;
  const bool ended = r.state == StripState::Final;
  // A pointer held still gives the same value and applies nothing, but a finished drag must still
  // be ended below.
  if (r.value != value) {
    adjustment_named(copy.filters, name) = r.value;
    write_back(paint, copy);
    apply_color(app, target, paint, !ended);
  }
  if (ended) end_color_drag(app);
}

void image_section(EditorApp& app, const UiTokens& tokens, const ColorTarget& target, doc::Paint& paint,
                   const doc::Document* document) {
  const auto* image = std::get_if<doc::ImagePaint>(&paint.kind);
  if (!image) return;
  doc::ImagePaint copy = *image;
  image_fit_row(copy, paint, app, target);
  image_profile_row(image_profile_text(document, copy), tokens.text_secondary);

  // Gives the conditional below an empty list to name when there is no document. `presets` is a
  // copy, so the rows do not walk the document's own vector.
  static const std::vector<doc::ImagePreset> kNone;
  const std::vector<doc::ImagePreset> presets = document ? document->image_presets : kNone;
  const doc::ImageFilters filters = copy.filters;
  const std::string label = preset_label(filters, presets);
  const WidgetId name_id = widget_id(kPresetNameId);
  std::optional<std::string> typed = memory().get<std::string>(name_id);
  PresetAction action;
  preset_row(label, action, presets, typed, filters);
  if (typed) {
    bool save = false;
    preset_name_row(*typed, save);
    const std::string name = trimmed_preset_name(*typed);
    // A blank name leaves the row open with the text as typed. A real one closes it, even when
    // save_preset_args yields nothing and no command runs.
    if (save && !name.empty()) {
      if (auto args = engine::save_preset_args(name, filters)) (void)app.run_command("image.savePreset", *args);
      typed.reset();
    }
  }
  if (typed) {
    memory().store<std::string>(name_id, *typed);
  } else {
    // Removing the entry is what closes the name row; an empty string left here would open it
    // again in the next frame.
    memory().remove<std::string>(name_id);
  }
  // Runs after the preset rows are drawn, so the list they show does not change halfway through.
  act_on_preset(app, target, paint, document, action);

  for (const std::string_view name : kAdjustmentNames) {
    const auto* now = std::get_if<doc::ImagePaint>(&paint.kind);
    if (!now) return;
    // Taken afresh for each slider, because the preset action or an earlier slider may have
    // changed the paint; an old copy would write its values back over that change.
    copy = *now;
    image_adjust_row(name, tokens.text, adjustment_named(copy.filters, name), copy, paint, app, target);
  }
}

}  // namespace sketvane::ui
