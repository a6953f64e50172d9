#pragma once

// The right panel's Prototype tab without a selection: the page's flows
// (present, rename, describe, preview, remove) and its prototype settings
// (device, device colour, rotation, custom size, responsive, background);
// and the per-window state the prototype editor shares. The tab
// never changes the document itself: each control runs one command, and
// what it changed shows from the next frame, when the tab reads the
// document again.

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "doc/prototype/device_preset.hpp"
#include "doc/prototype/prototype_settings.hpp"
#include "doc/tree/document.hpp"
#include "ui/icons.hpp"
#include "ui/widget_memory.hpp"
#include "ui/window_model.hpp"

namespace sketvane::ui {

class EditorApp;

// ---- per-window state

// The interaction open in the floating interaction editor.
struct InteractionEditorTarget {
  doc::NodeId layer = 0;
  std::size_t interaction = 0;
  friend bool operator==(const InteractionEditorTarget&, const InteractionEditorTarget&) = default;
};
// Opens the editor for the target (replacing any other), or closes it.
void set_interaction_editor(WidgetMemory& memory, std::optional<InteractionEditorTarget> target);
std::optional<InteractionEditorTarget> interaction_editor_target(const WidgetMemory& memory);
// Whether a trigger key is being recorded; false until something stores it.
bool key_capture_active(const WidgetMemory& memory);

// An icon button occupying exactly `rect` (no layout room of its own): a
// hover fill with 5-point corners, the icon inset by 5, the tooltip. True
// on a click the toolkit reports, or while hovered when a primary click
// completes in this frame.
bool proto_icon_button(WidgetId id, const Rect& rect, Icon icon, std::string_view tooltip);

// ---- flows

// A flow's row: present (centred 24 points from the left edge), its name
// edited in place, preview and remove (centred 44 and 20 points from the
// right edge). Widget ids are salted with the flow's start.
void flow_row(EditorApp& app, const doc::Flow& flow);
// The description field of a flow; an edit that changes the text (also to
// empty) runs "proto.flow.rename" with it.
void flow_description(float row_height, doc::NodeId start, std::string_view description, EditorApp& app);

// The squares of a flow row's present, preview and remove buttons for a row
// from `left` to `right` with its middle at `middle`, and the name's room.
struct FlowRowRects {
  Rect present, name, preview, remove;
};
FlowRowRects flow_row_rects(float left, float right, float middle);

// The description line under a flow's row in `width` points: the trimmed
// description cut to fit at 11 points; none when it is white space only.
std::optional<std::string> flow_description_line(std::string_view description, float width);

// The first of the page's top-level frames, in presentation order, that no
// flow starts at; none when every frame starts one or there is none.
std::optional<doc::NodeId> first_frame_without_flow(const doc::Document& document, doc::NodeId page);

// ---- prototype settings

// The settings of the page, or the defaults when it is no page.
doc::PrototypeSettings page_prototype_settings(const doc::Document& document, std::optional<doc::NodeId> page);
// The device field's text: "None" and "Custom size" translated, device
// names as they are.
std::string device_field_text(std::string_view device);
// The device preset names of the device list, in order, between "None" and
// "Custom size" (never translated).
std::span<const std::string_view> device_menu_names();
// The colour the colour row shows: the preset's colour of the stored name,
// else its first; none for a device without colours.
const doc::DeviceColor* shown_device_colour(const doc::DevicePreset& preset, std::string_view stored);
// What a value from a custom size field sends: finite and at least 1,
// capped at 10000 and rounded (halves away from zero), and only when it
// differs from the value shown; none otherwise.
std::optional<double> custom_side_to_send(double typed, double shown);
// The background field's text: red, green and blue as six upper-case hex
// digits, no "#", no alpha.
std::string background_field_text(const doc::Color& colour);
// What the background field sends for committed text: "#RRGGBB" or
// "#RRGGBBAA"; none for text that is no hex colour.
std::optional<std::string> background_to_send(std::string_view typed);

// The rows, each `row_height` high.
void device_settings(float row_height, const doc::PrototypeSettings& settings, EditorApp& app);
void device_color_row(float row_height, const doc::DeviceColor* selected,
                            std::span<const doc::DeviceColor> colours, EditorApp& app);
void custom_size_editor(float row_height, double width, double height, float field_width, EditorApp& app);
void responsive_row(float row_height, bool responsive, EditorApp& app);
void background_row(float row_height, const doc::Color& background, EditorApp& app);

// The Prototype tab's body for this frame. Without a selection: the page's
// flows and prototype settings; with one, the first selected layer's
// flow start, interactions and scroll behaviour.
void prototype_tab(EditorApp& app);

}  // namespace sketvane::ui
