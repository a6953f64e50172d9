/*
 * Draws the right panel's prototype tab with Dear ImGui, from a document snapshot taken at the
 * start of the frame. With a selection the tab hands over to the selection view; without one it
 * closes the interaction editor, then draws the flow rows and the settings rows. The rows read
 * only that snapshot and send their edits through app commands, so rows drawn later in the frame
 * still show the old values. Small pure functions decide the texts, sizes and values to send,
 * apart from the drawing. The open editor target and the key recording flag live in widget memory
 * under fixed ids.
 */
#include "ui/prototype/proto_panel.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "base/utf8.hpp"
#include "doc/paint/paint.hpp"
#include "doc/tree/geometry.hpp"
#include "ui/a11y/describe.hpp"
#include "ui/control/ui_settings.hpp"
#include "ui/editor_app.hpp"
#include "ui/i18n/bidi_text.hpp"
#include "ui/prototype/proto_interactions.hpp"
#include "ui/right/paint_texts.hpp"
#include "ui/right/field_edit.hpp"
#include "ui/right/panel_rows.hpp"
#include "ui/translate.hpp"
#include "ui/widgets/buttons.hpp"
#include "ui/widgets/labels.hpp"
#include "ui/widgets/menu_item.hpp"
#include "ui/widgets/popup.hpp"
#include "ui/widgets/scrub_field.hpp"
#include "ui/widgets/text_fields.hpp"

namespace sketvane::ui {

namespace json = base::json;

namespace {

// Looks up the memory of the current ImGui context, so it may only be called while that context is
// set.
WidgetMemory& memory() { return widget_memory(ImGui::GetCurrentContext()); }

const WidgetId kEditorTargetId = widget_id("proto_editor");
// The id comes from the text alone, so any code that builds widget_id from the same text reaches
// the same flag.
const WidgetId kKeyCaptureId = widget_id("proto_key_capture");

constexpr float kRow = 32.0f;
// These two names are stored and compared untranslated; tr is applied only to the text on screen.
// A translated name in the settings would no longer match either constant.
constexpr std::string_view kNone = "None";
constexpr std::string_view kCustomSize = "Custom size";

Rect rect_at(ImVec2 at, float width, float height) { return {at.x, at.y, at.x + width, at.y + height}; }
Rect shrink(const Rect& r, float d) { return {r.min_x + d, r.min_y + d, r.max_x - d, r.max_y - d}; }
// Takes the centre and the full side: a centre of (24, 16) with side 24 gives 12 to 36 across and
// 4 to 28 down.
Rect square_at(float cx, float cy, float side) {
  return {cx - side / 2, cy - side / 2, cx + side / 2, cy + side / 2};
}

// A row `height` high across the available width, taken from the layout.
Rect take_row(float height) {
  // The position is read before Dummy, because Dummy moves the layout cursor below the row. The
  // caller then paints or places widgets in the returned rectangle without using up further layout
  // room.
  const ImVec2 at = ImGui::GetCursorScreenPos();
  const float width = ImGui::GetContentRegionAvail().x;
  ImGui::Dummy({width, height});
  return rect_at(at, width, height);
}

json::Value start_args(doc::NodeId start) { return json::Value(json::Object{{"start", json::Value(start)}}); }

// Sends a single key, so the command carries no other setting along with the changed one.
void settings_command(EditorApp& app, std::string_view key, json::Value value) {
  (void)app.run_command("proto.settings", json::Value(json::Object{{key, std::move(value)}}));
}

// Maps 8-bit channels to the range 0 to 1 at full opacity: 255 becomes 1.0 and 51 becomes 0.2.
doc::Paint solid(const std::array<std::uint8_t, 3>& rgb) {
  return doc::Paint{.kind = doc::SolidPaint{doc::Color{rgb[0] / 255.0f, rgb[1] / 255.0f, rgb[2] / 255.0f, 1.0f}}};
}

// A primary click that ended in this frame: a release after a press that
// did not drag.
bool completed_primary_click() {
  // IsMouseDragging would not do here: it requires the button to be down and so is false in the
  // frame of the release. The threshold test still knows how far the pointer travelled since the
  // press.
  return ImGui::IsMouseReleased(ImGuiMouseButton_Left) && !ImGui::IsMouseDragPastThreshold(ImGuiMouseButton_Left);
}

// The secondary text colour of the theme, shared by the hint and the
// description lines.
Rgba secondary_text() { return ui_tokens(memory()).text_secondary; }

}  // namespace

// ---- per-window state

void set_interaction_editor(WidgetMemory& memory, std::optional<InteractionEditorTarget> target) {
  // Closing removes the entry instead of storing an empty target, so the getter returns none both
  // after a close and before the first opening.
  if (target) {
    memory.store(kEditorTargetId, *target);
  } else {
    memory.remove<InteractionEditorTarget>(kEditorTargetId);
  }
}

std::optional<InteractionEditorTarget> interaction_editor_target(const WidgetMemory& memory) {
  return memory.get<InteractionEditorTarget>(kEditorTargetId);
}

bool key_capture_active(const WidgetMemory& memory) { return memory.get<bool>(kKeyCaptureId).value_or(false); }

// Senses the area first, since the description, the hover fill and the result all depend on that
// response. The fill is drawn before the icon so that it lies behind it.
bool proto_icon_button(WidgetId id, const Rect& rect, Icon icon, std::string_view tooltip) {
  WidgetMemory& mem = memory();
  const UiTokens tokens = ui_tokens(mem);
  const ItemResponse response = sense_area(rect, id);
  describe_button(mem, response, tooltip);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  if (response.hovered) {
    dl->AddRectFilled({rect.min_x, rect.min_y}, {rect.max_x, rect.max_y}, tokens.bg_hover, 5.0f);
    show_tooltip(tooltip);
  }
  // The inset of 5 on each side leaves a 14-point icon in the 24-point squares of a flow row.
  paint_icon(dl, shrink(rect, 5.0f), icon, tokens.icon, ImGui::GetIO().DisplayFramebufferScale.x);
  if (response.clicked) return true;
  // A click the toolkit gave to no widget (the press landed a frame before
  // the button was drawn under the pointer) still counts on the button.
  return response.hovered && completed_primary_click();
}

// ---- flows

FlowRowRects flow_row_rects(float left, float right, float middle) {
  // For a row from 0 to 300 the present square spans 12 to 36, the name 42 to 236, preview 244 to
  // 268 and remove 268 to 292. In a row too narrow for the name, such as one 100 wide, the max
  // sets its right edge to its left edge at 42, so its width is zero and never negative.
  return {.present = square_at(left + 24.0f, middle, 24.0f),
          .name = {left + 42.0f, middle - 9.0f, std::max(left + 42.0f, right - 64.0f), middle + 9.0f},
          .preview = square_at(right - 44.0f, middle, 24.0f),
          .remove = square_at(right - 20.0f, middle, 24.0f)};
}

// Takes the full row from the layout first and then places the four controls inside it by
// rectangle. The ids are built from the start frame, not from the row's index, so a control keeps
// its id when a flow above it is removed.
void flow_row(EditorApp& app, const doc::Flow& flow) {
  const Rect row = take_row(kRow);
  const FlowRowRects r = flow_row_rects(row.min_x, row.max_x, (row.min_y + row.max_y) / 2);
  if (proto_icon_button(widget_id("flow_play", flow.start), r.present, Icon::Play, tr("Present this flow")))
    (void)app.run_command("proto.present", start_args(flow.start));
  const std::optional<std::string> name =
      editable_text_label(widget_id("flow_name", flow.start), flow.name, r.name, LabelFont{11.0f, true}, tr("Name"));
  // The command names the flow by its start frame and carries only the name; flow_description
  // sends the same command with only the description.
  if (name) {
    (void)app.run_command("proto.flow.rename", json::Value(json::Object{{"start", json::Value(flow.start)},
                                                                        {"name", json::Value(*name)}}));
  }
  if (proto_icon_button(widget_id("flow_preview", flow.start), r.preview, Icon::Preview, tr("Preview this flow")))
    (void)app.run_command("proto.preview", start_args(flow.start));
  if (proto_icon_button(widget_id("flow_rm", flow.start), r.remove, Icon::Minus, tr("Remove starting point")))
    (void)app.run_command("proto.flow.remove", start_args(flow.start));
}

void flow_description(float row_height, doc::NodeId start, std::string_view description, EditorApp& app) {
  // The top inset centres a 24-point field in the row: a row of 32 gives 4 above and 4 below.
  right::PropertyRow row(row_height, (row_height - 24.0f) / 2);
  const float width = std::max(ImGui::GetContentRegionAvail().x - 32.0f, 1.0f);
  row.next(width);
  const std::optional<std::string> text =
      text_field(widget_id("flow_desc", start), description, width, tr("Add a description"));
  // The comparison uses the untrimmed text, so an edit that only adds or removes spaces still
  // counts as a change. Committing the same text runs nothing.
  if (!text || *text == description) return;
  (void)app.run_command("proto.flow.rename", json::Value(json::Object{{"start", json::Value(start)},
                                                                      {"description", json::Value(*text)}}));
}

std::optional<std::string> flow_description_line(std::string_view description, float width) {
  const std::string_view trimmed = base::utf8::trim_white_space(description);
  // White space alone counts as no description, so the caller can leave the whole line out.
  if (trimmed.empty()) return std::nullopt;
  return fit_label(trimmed, width, KitFont{nullptr, 11.0f});
}

std::optional<doc::NodeId> first_frame_without_flow(const doc::Document& document, doc::NodeId page) {
  const doc::Node* node = document.node(page);
  const auto* data = node ? node->as<doc::NodeKind::Page>() : nullptr;
  // An id that is not in the document and a node that is not a page both end here with none.
  if (!data) return std::nullopt;
  // With frames A, B and C in order and flows starting at A and C, the result is B. Flows are
  // matched by their start frame only; their names play no part.
  for (const doc::NodeId frame : doc::frames_in_order(document, page)) {
    const bool starts = std::any_of(data->flows.begin(), data->flows.end(),
                                    [&](const doc::Flow& f) { return f.start == frame; });
    if (!starts) return frame;
  }
  return std::nullopt;
}

// ---- prototype settings

doc::PrototypeSettings page_prototype_settings(const doc::Document& document, std::optional<doc::NodeId> page) {
  // Returns a copy, so the settings a caller holds stay the same while commands run during the
  // frame.
  const doc::Node* node = page ? document.node(*page) : nullptr;
  const auto* data = node ? node->as<doc::NodeKind::Page>() : nullptr;
  return data ? data->prototype : doc::PrototypeSettings{};
}

std::string device_field_text(std::string_view device) {
  if (device == kNone || device == kCustomSize) return std::string(tr(device));
  return std::string(device);
}

std::span<const std::string_view> device_menu_names() {
  static constexpr std::string_view kNames[] = {"iPhone 16",  "iPhone 16 Pro Max", "Android Compact",
                                                "iPad mini",  "MacBook Air",       "Desktop"};
  return kNames;
}

// The result points into the preset's own colour list, so the preset has to outlive it. A stored
// name the preset lacks, for instance one left from another device, falls back to the first
// colour.
const doc::DeviceColor* shown_device_colour(const doc::DevicePreset& preset, std::string_view stored) {
  for (const doc::DeviceColor& c : preset.colors)
    if (c.name == stored) return &c;
  return preset.colors.empty() ? nullptr : &preset.colors.front();
}

std::optional<double> custom_side_to_send(double typed, double shown) {
  // The lower limit is tested before rounding: 0.6 is refused although it would round to 1.
  // Infinity is refused as well, not capped.
  if (!std::isfinite(typed) || typed < 1.0) return std::nullopt;
  // Capping comes before rounding, so 12000 becomes 10000 and 99.5 becomes 100. If 100 is already
  // shown, the next line sends nothing.
  const double result = std::round(std::min(typed, 10000.0));
  if (result == shown) return std::nullopt;
  return result;
}

std::string background_field_text(const doc::Color& colour) { return colour.to_hex_rgb(); }

std::optional<std::string> background_to_send(std::string_view typed) {
  // Parsing and writing the colour again gives the command one uniform spelling, whatever accepted
  // form was typed.
  const std::optional<doc::Color> colour = doc::Color::from_hex(typed);
  if (!colour) return std::nullopt;
  return colour->to_hex();
}

namespace {

void device_preset_menu(const doc::PrototypeSettings& settings, EditorApp& app) {
  // Takes the stored name and the shown text separately: the first is compared and sent, the
  // second is only displayed. They differ just for the two translated entries.
  const auto entry = [&](std::string_view name, std::string_view shown) {
    if (!check_menu_item(settings.device == name, shown)) return;
    settings_command(app, "device", json::Value(name));
    // Has to run while the popup is being drawn, since ImGui closes the popup that is current at
    // the time of the call.
    ImGui::CloseCurrentPopup();
  };
  entry(kNone, tr(kNone));
  ImGui::Separator();
  for (const std::string_view name : device_menu_names()) entry(name, name);
  ImGui::Separator();
  entry(kCustomSize, tr(kCustomSize));
}

void device_color_menu(const doc::DeviceColor* selected, std::span<const doc::DeviceColor> colours,
                        EditorApp& app) {
  for (const doc::DeviceColor& c : colours) {
    // Compared by name, not by address; with nothing selected no entry is marked.
    const bool current = selected && selected->name == c.name;
    // The entry's ID scope is the colour's plain name, without the check mark that its text may
    // carry. PopID comes before the early continue, so the ID stack stays balanced for entries
    // that were not chosen.
    ImGui::PushID(c.name.c_str());
    const bool chosen = preview_menu_item(check_item_text(current, c.name), 46.0f,
                                          [&](ImDrawList& list, const Rect& row, Rgba) {
                                            const float cy = (row.min_y + row.max_y) / 2;
                                            paint_swatch(&list, square_at(row.max_x - 16.0f, cy, 12.0f), solid(c.color));
                                          });
    ImGui::PopID();
    if (!chosen) continue;
    settings_command(app, "color", json::Value(c.name));
    ImGui::CloseCurrentPopup();
  }
}

}  // namespace

void device_settings(float row_height, const doc::PrototypeSettings& settings, EditorApp& app) {
  const std::optional<doc::DevicePreset> preset = doc::device_preset(settings);
  // Only a handheld preset can turn. For any other device a stored landscape rotation is ignored
  // and the rotate button is left out.
  const bool turns = preset && preset->handheld;
  const bool landscape = turns && settings.rotation == doc::DeviceRotation::Landscape;
  const float inner = std::max(ImGui::GetContentRegionAvail().x - 32.0f, 1.0f);
  // The 32 points given up are the 24-point button and 8 of space: with 272 available, the inner
  // width is 240 and the field 208. The lower bound of 1 keeps the width positive in a very narrow
  // panel.
  const float field = std::max(turns ? inner - 32.0f : inner, 1.0f);
  right::PropertyRow row(row_height, (row_height - 24.0f) / 2);
  row.next(field);
  // The dropdown is given only its text and width, so this scope sets it apart from the colour
  // row's dropdown. The popup is shown inside the same scope.
  ImGui::PushID("proto_device");
  const std::string shown = device_field_text(settings.device);
  const ItemResponse response = dropdown(shown, field);
  describe_combo(memory(), response, tr("Device"), shown, is_popup_open(response));
  show_popup(popup_below(response), [&] { device_preset_menu(settings, app); });
  ImGui::PopID();
  if (!turns) return;
  row.next(24.0f);
  const std::string_view tip = landscape ? tr("Rotate to portrait") : tr("Rotate to landscape");
  // The button appears pressed in landscape, and a click sends the opposite of the rotation shown.
  if (icon_button(widget_id("proto_rotate"), Icon::Rotate, 24.0f, landscape, tip).clicked)
    settings_command(app, "rotation", json::Value(landscape ? "portrait" : "landscape"));
}

void device_color_row(float row_height, const doc::DeviceColor* selected,
                            std::span<const doc::DeviceColor> colours, EditorApp& app) {
  const float inner = std::max(ImGui::GetContentRegionAvail().x - 32.0f, 1.0f);
  right::PropertyRow row(row_height, (row_height - 24.0f) / 2);
  float field = inner;
  if (selected) {
    row.next(16.0f);
    // Moves the 16-point swatch down by 4 to centre it in the 24-point line.
    ImGui::SetCursorPosY(ImGui::GetCursorPosY() + 4.0f);
    (void)color_swatch(widget_id("proto_device_swatch"), solid(selected->color), 16.0f, false);
    // Gives up 24 points for the swatch and 8 of space. Without a selected colour there is no
    // swatch and the field takes the full inner width.
    field = std::max(inner - 24.0f, 1.0f);
  }
  row.next(field);
  ImGui::PushID("proto_device_color");
  const std::string_view shown = selected ? std::string_view(selected->name) : std::string_view();
  const ItemResponse response = dropdown(shown, field);
  describe_combo(memory(), response, tr("Color"), shown, is_popup_open(response));
  show_popup(popup_below(response), [&] { device_color_menu(selected, colours, app); });
  ImGui::PopID();
}

void custom_size_editor(float row_height, double width, double height, float field_width, EditorApp& app) {
  right::PropertyRow row(row_height, (row_height - 24.0f) / 2);
  // The key serves twice: it salts the widget id, so that the two fields keep separate state, and
  // it names the setting that is written.
  const auto side = [&](std::string_view key, std::string_view lead, double shown) {
    row.next(field_width);
    const ScrubResult result = scrub_field(widget_id("proto_custom", key), LeadText{std::string(lead)}, shown, "",
                                           field_width, 1.0, NotBindable{}, tr("Mixed"));
    // Every value the field reports is applied, a drag's at each step
    // inside one gesture: the size follows the pointer and the drag is one
    // undo step.
    commit_field_command(app, result.change, "proto.settings", [&](double v) -> std::optional<json::Value> {
      // Returning none means there is nothing to send for this value, as when a drag step rounds
      // to the size already shown.
      const std::optional<double> send = custom_side_to_send(v, shown);
      if (!send) return std::nullopt;
      return json::Value(json::Object{{key, json::Value::f64_or_null(*send)}});
    });
  };
  side("width", "W", width);
  side("height", "H", height);
  row.next(24.0f);
  const ItemResponse swap = icon_button(widget_id("proto_swap"), Icon::Swap, 24.0f, std::nullopt,
                                        tr("Swap width and height"));
  // Accepts a late click in the same way as proto_icon_button.
  const bool pressed = swap.clicked || (swap.hovered && completed_primary_click());
  // Equal sides would swap to the same size, so no command is run. Otherwise both sides go out in
  // one command, which makes the swap one step and never leaves the page with only one side
  // changed.
  if (!pressed || width == height) return;
  (void)app.run_command("proto.settings", json::Value(json::Object{{"width", json::Value::f64_or_null(height)},
                                                                   {"height", json::Value::f64_or_null(width)}}));
}

void responsive_row(float row_height, bool responsive, EditorApp& app) {
  // The origin and width are read before the row is laid out, because the row moves the cursor and
  // the hover area is computed from them afterwards.
  const ImVec2 top = ImGui::GetCursorScreenPos();
  const float width = ImGui::GetContentRegionAvail().x;
  bool toggled = false;
  {
    // The inner block ends the row's lifetime before the hover test and the command.
    right::PropertyRow row(row_height, (row_height - 24.0f) / 2);
    row.next(std::max(width - 32.0f, 1.0f));
    toggled = check_row(responsive, tr("Responsive"));
  }
  const Rect area = rect_at(top, width, row_height);
  // The tooltip covers the full row, not only the check box. The flag keeps the window counted as
  // hovered while the mouse button is held on the box.
  if (ImGui::IsWindowHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem) &&
      ImGui::IsMouseHoveringRect({area.min_x, area.min_y}, {area.max_x, area.max_y}))
    show_tooltip(tr("Resize frames to the device's screen (or the window without a device): their constraints "
                    "and auto layout respond"));
  if (toggled) settings_command(app, "responsive", json::Value(!responsive));
}

void background_row(float row_height, const doc::Color& background, EditorApp& app) {
  right::PropertyRow row(row_height, (row_height - 24.0f) / 2);
  row.next(16.0f);
  ImGui::SetCursorPosY(ImGui::GetCursorPosY() + 4.0f);
  // The alpha moves from the colour to the paint's opacity, so it is applied once: a background
  // with alpha 0.5 becomes an opaque colour at opacity 0.5.
  const doc::Paint paint{.kind = doc::SolidPaint{doc::Color{background.r, background.g, background.b, 1.0f}},
                         .opacity = background.a};
  (void)color_swatch(widget_id("proto_bg_swatch"), paint, 16.0f, false);
  row.next(96.0f);
  const std::string shown = background_field_text(background);
  const std::optional<std::string> text = plain_text_field(widget_id("proto_bg"), shown, 96.0f, tr("Background"));
  if (!text) return;
  // Text that is no colour runs no command, so the stored background stays as it was.
  if (const std::optional<std::string> hex = background_to_send(*text)) settings_command(app, "background", json::Value(*hex));
}

// ---- the tab

namespace {

void flows_section(EditorApp& app, const doc::Document& document, std::optional<doc::NodeId> page_id) {
  const doc::Node* page = page_id ? document.node(*page_id) : nullptr;
  const auto* data = page ? page->as<doc::NodeKind::Page>() : nullptr;
  // A static empty list lets the reference below bind to a real vector in both cases, without
  // copying the page's flows.
  static const std::vector<doc::Flow> kNoFlows;
  const std::vector<doc::Flow>& flows = data ? data->flows : kNoFlows;
  const std::vector<SectionAction> actions = {{.icon = Icon::Plus, .tooltip = std::string(tr("Add starting point")), .unavailable = {}}};
  // The header is drawn in every case and reports a click on the plus button. A flow added here is
  // not in the list drawn below until the next frame.
  if (section_header(tr("Flow starting points"), flows.empty(), actions)) {
    const std::optional<doc::NodeId> frame = data ? first_frame_without_flow(document, *page_id) : std::nullopt;
    if (frame) {
      (void)app.run_command("proto.flow.add", start_args(*frame));
    } else {
      app.set_toast(tr("Every top-level frame already starts a flow"));
    }
  }
  if (flows.empty()) {
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, {16.0f, 6.0f});
    const ImVec2 at = ImGui::GetCursorScreenPos();
    ImGui::SetCursorScreenPos({at.x + 16.0f, at.y + 6.0f});
    // PushTextWrapPos expects a position local to the window, hence GetCursorPosX here although
    // the cursor was placed in screen coordinates.
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + std::max(ImGui::GetContentRegionAvail().x - 32.0f, 1.0f));
    (void)small_label(tr("Select a frame and add a starting point to present it as a flow."), secondary_text());
    ImGui::PopTextWrapPos();
    ImGui::PopStyleVar();
    ImGui::Dummy({1.0f, 6.0f});
  }
  for (const doc::Flow& flow : flows) {
    flow_row(app, flow);
    // The 58 points are the 42 to the left of the text, which lines it up with the flow's name,
    // and 16 at the right edge. A row 300 wide leaves 242.
    const float room = ImGui::GetContentRegionAvail().x - 58.0f;
    const std::optional<std::string> line_text = flow_description_line(flow.description, room);
    // A flow without a description takes no second row, so no gap appears under its name.
    if (!line_text) continue;
    const std::string_view trimmed = base::utf8::trim_white_space(flow.description);
    const std::string& cut = *line_text;
    const Rect row = take_row(18.0f);
    Galley line = elided_label(cut, LabelFont{10.5f, true}, std::max(row.max_x - row.min_x - 58.0f, 1.0f),
                               secondary_text());
    line.text = cut;
    paint_galley(ImGui::GetWindowDrawList(), row.min_x + 42.0f, row.min_y + 1.0f, line);
    // The cut text differs from the trimmed description only when it was shortened, so a
    // description that fits gets no tooltip.
    if (cut != trimmed && ImGui::IsMouseHoveringRect({row.min_x, row.min_y}, {row.max_x, row.max_y}) &&
        ImGui::IsWindowHovered())
      show_tooltip(trimmed);
  }
}

void settings_section(EditorApp& app, const doc::Document& document, std::optional<doc::NodeId> page_id) {
  const std::vector<SectionAction> actions = {{.icon = Icon::Preview, .tooltip = std::string(tr("Open prototype preview")), .unavailable = {}}};
  if (section_header(tr("Prototype settings"), false, actions))
    (void)app.run_command("proto.preview", json::Value(json::Object{}));
  const doc::PrototypeSettings settings = page_prototype_settings(document, page_id);
  // Held for the whole function because the colour row receives a pointer and a span into its
  // colours.
  const std::optional<doc::DevicePreset> preset = doc::device_preset(settings);
  list_row(tr("Device"), std::nullopt);
  device_settings(kRow, settings, app);
  if (preset && !preset->colors.empty()) {
    list_row(tr("Color"), std::nullopt);
    device_color_row(kRow, shown_device_colour(*preset, settings.color), preset->colors, app);
  }
  // The size row needs both the custom device name and a preset, since the width and height shown
  // are read from the preset.
  if (settings.device == kCustomSize && preset) {
    list_row(tr("Size"), std::nullopt);
    // The 72 points are 16 at each side, the 24-point swap button and two spaces of 8. With 272
    // available each field gets 100, and neither field goes below 40.
    const float field = std::max(40.0f, (ImGui::GetContentRegionAvail().x - 72.0f) / 2);
    custom_size_editor(kRow, preset->width, preset->height, field, app);
  }
  responsive_row(kRow, settings.responsive, app);
  list_row(tr("Background"), std::nullopt);
  background_row(kRow, settings.background, app);
}

}  // namespace

void prototype_tab(EditorApp& app) {
  const engine::OpenDoc* tab = app.engine.active_tab();
  if (!tab) return;
  // The snapshot of this frame: a command run by a control below replaces
  // the tab's document, and what it changed shows from the next frame.
  const engine::DocHandle document = tab->document;
  // Copied before any control runs, so the page id used by both sections stays the same through
  // the frame.
  const std::optional<doc::NodeId> page = tab->page;
  if (!tab->selection.empty()) {
    prototype_selection_view(app, *document, page, tab->selection);
    return;
  }
  // Reached only with an open tab and an empty selection: clearing the selection therefore closes
  // the floating editor, while the branch above leaves its target to the selection view.
  set_interaction_editor(memory(), std::nullopt);
  flows_section(app, *document, page);
  separator();
  settings_section(app, *document, page);
}

}  // namespace sketvane::ui
