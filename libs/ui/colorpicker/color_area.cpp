/*
 * Runs one frame of the colour controls in immediate mode: it reads the paint's colour, lets each
 * control change a shared hue, saturation, brightness and alpha, and writes the result back once
 * at the end. The hue, saturation and brightness live in widget memory between frames, because the
 * paint stores only red, green and blue. Two flags gather the outcome: one says that something
 * changed, the other that the edit is complete. The order matters, since the value row receives
 * the colour after the square and strips have acted and can replace it.
 */
#include "ui/colorpicker/color_area.hpp"

#include <imgui.h>

#include <algorithm>
#include <cmath>

#include "doc/paint/color_profile.hpp"
#include "doc/tree/document.hpp"
#include "ui/a11y/a11y_state.hpp"
#include "ui/colorpicker/color_target.hpp"
#include "ui/colorpicker/picker_widgets.hpp"
#include "ui/colorpicker/value_entry.hpp"
#include "ui/editor_app.hpp"
#include "ui/translate.hpp"
#include "ui/widgets/buttons.hpp"
#include "ui/widgets/labels.hpp"
#include "ui/widgets/screen_color.hpp"

namespace sketvane::ui {

namespace {

constexpr float kWidth = 240.0f;
constexpr Rgba kMarkerWhite = IM_COL32(255, 255, 255, 255);
constexpr Rgba kOpaqueBlack = IM_COL32(0, 0, 0, 255);
constexpr Rgba kTransparent = IM_COL32(0, 0, 0, 0);

// NaN needs its own test because std::clamp would pass it through.
float unit(float v) { return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f); }

Rgba screen(const doc::Color& c) { return to_screen_color(ImGui::GetCurrentContext(), c); }

// The controls are painted by hand, so their role, bounds and value are published to accessibility
// here.
void describe(WidgetId id, const Rect& rect, std::string_view label, std::string value) {
  A11yNode node;
  node.id = id;
  node.role = A11yRole::Button;
  node.bounds = rect;
  node.label = std::string(label);
  node.value = std::move(value);
  a11y_publish(widget_memory(ImGui::GetCurrentContext()), std::move(node));
}

std::string percent(float v) { return std::to_string(std::lround(unit(v) * 100.0f)) + "%"; }

// The position is read before Dummy, which moves the layout cursor past the row.
Rect allocate_row(float height) {
  const ImVec2 at = ImGui::GetCursorScreenPos();
  ImGui::Dummy({kWidth, height});
  return {at.x, at.y, at.x + kWidth, at.y + height};
}

// Two layers make the square: white to the pure hue from left to right, then transparent to black
// from top to bottom.
void paint_square(ImDrawList* dl, const Rect& r, float hue) {
  const Rgba pure = screen(doc::hsv_to_rgb(hue, 1, 1));
  dl->AddRectFilledMultiColor({r.min_x, r.min_y}, {r.max_x, r.max_y}, kMarkerWhite, pure, pure, kMarkerWhite);
  dl->AddRectFilledMultiColor({r.min_x, r.min_y}, {r.max_x, r.max_y}, kTransparent, kTransparent, kOpaqueBlack, kOpaqueBlack);
}

void paint_hue_strip(ImDrawList* dl, const Rect& strip) {
  const float width = strip.max_x - strip.min_x;
  // Colours blend linearly within a rectangle, so the strip is cut into twelve steps of 30
  // degrees; the third runs from 60 to 90. A single rectangle would blend its two end colours and
  // miss the hues between.
  for (int i = 1; i <= 12; ++i) {
    const float x0 = strip.min_x + width * static_cast<float>(i - 1) / 12.0f;
    const float x1 = strip.min_x + width * static_cast<float>(i) / 12.0f;
    const Rgba a = screen(doc::hsv_to_rgb(30.0f * static_cast<float>(i - 1), 1, 1));
    const Rgba b = screen(doc::hsv_to_rgb(30.0f * static_cast<float>(i), 1, 1));
    dl->AddRectFilledMultiColor({x0, strip.min_y}, {x1, strip.max_y}, a, b, b, a);
  }
}

}  // namespace

std::optional<doc::Color> area_colour(const doc::Paint& paint, std::size_t stop) {
  if (const auto* solid = std::get_if<doc::SolidPaint>(&paint.kind)) {
    // Both transparencies count: a colour alpha of 0.5 under an opacity of 0.5 is edited as 0.25.
    return doc::Color{solid->color.r, solid->color.g, solid->color.b, unit(solid->color.a * paint.opacity)};
  }
  if (const auto* gradient = std::get_if<doc::Gradient>(&paint.kind); gradient && stop < gradient->stops.size()) {
    return gradient->stops[stop].color;
  }
  return std::nullopt;
}

void put_area_colour(doc::Paint& paint, std::size_t stop, const doc::Color& colour) {
  if (auto* solid = std::get_if<doc::SolidPaint>(&paint.kind)) {
    // The colour's own alpha becomes 1 because area_colour multiplies it by the opacity; leaving
    // 0.5 in both would read back as 0.25.
    solid->color = doc::Color{colour.r, colour.g, colour.b, 1};
    paint.opacity = colour.a;
  } else if (auto* gradient = std::get_if<doc::Gradient>(&paint.kind); gradient && stop < gradient->stops.size()) {
    gradient->stops[stop].color = colour;
  }
}

SquarePick square_pick(float x, float y, float left, float top, float width, float height) {
  // Brightness grows upwards while y grows downwards. In a square of 240, a point 60 right and 60
  // down gives saturation 0.25 and brightness 0.75; points outside stick to the nearest edge.
  return {unit((x - left) / width), 1 - unit((y - top) / height)};
}

bool color_area(EditorApp& app, const ColorTarget& target, doc::Paint& paint, const doc::Document* document,
                const UiTokens& tokens) {
  WidgetMemory& memory = widget_memory(ImGui::GetCurrentContext());
  // The selected stop is kept in widget memory, apart from the paint, so its index can exceed the
  // gradient's stops; area_colour then returns none and nothing is drawn.
  const std::size_t stop = memory.get<std::size_t>(widget_id("cp_stop")).value_or(0);
  const std::optional<doc::Color> current = area_colour(paint, stop);
  if (!current) return false;
  // Remembered values keep the hue and saturation of a colour that has lost them, such as black,
  // which hsb_of alone would turn into hue 0 and saturation 0.
  Hsb hsb = remembered_hsb(memory, *current);
  float alpha = unit(current->a);
  bool changed = false, final = false;
  ImDrawList* dl = ImGui::GetWindowDrawList();

  // Saturation and brightness. The frame a drag ends applies the release
  // point once more as the final colour, so the drag's last colour is the
  // one remembered.
  const Rect square = allocate_row(kWidth);
  paint_square(dl, square, hsb.hue);
  const WidgetId sv = widget_id("cp_sv");
  const PointerDrag drag = sense_pointer_drag(square, sv);
  if ((drag.held || drag.released) && drag.pointer) {
    const SquarePick pick = square_pick(drag.pointer->x, drag.pointer->y, square.min_x, square.min_y, kWidth, kWidth);
    hsb.saturation = pick.saturation;
    hsb.brightness = pick.brightness;
    changed = true;
  }
  // Set even when the release has no pointer position, so the drag still ends below without a new
  // colour.
  final = drag.released;
  describe(sv, square, tr("Saturation and brightness"), percent(hsb.saturation) + " " + percent(hsb.brightness));
  // Computed after the drag is handled, so the marker follows the pointer in the same frame.
  const ImVec2 marker(square.min_x + hsb.saturation * kWidth, square.min_y + (1 - hsb.brightness) * kWidth);
  dl->AddCircle(marker, 6, kMarkerWhite, 0, 2.0f);
  dl->AddCircle(marker, 7, IM_COL32(0, 0, 0, 80), 0, 1.0f);

  // Hue, with the eyedropper beside it.
  const Rect hue_row = allocate_row(28.0f);
  const Rect hue_strip{hue_row.min_x + 48, hue_row.min_y + 8, hue_row.max_x - 16, hue_row.max_y - 8};
  const float cy = (hue_strip.min_y + hue_strip.max_y) * 0.5f;
  const Rect dropper{hue_strip.min_x - 36, cy - 12, hue_strip.min_x - 12, cy + 12};
  if (icon_button_at(dropper, widget_id("cp_eyedropper"), Icon::Eyedropper, tr("Pick color (I)"))) {
    // Returning here skips the write at the end, so this frame leaves the paint as it was.
    app.ui.color_target.reset();
    (void)app.run_command("edit.pickColor", base::json::Value(base::json::Object{}));
    return true;
  }
  paint_hue_strip(dl, hue_strip);
  const WidgetId hue_id = widget_id("cp_hue");
  // The strip works from 0 to 1, so a hue of 180 sits at 0.5.
  const StripResult hue = color_strip_slider(hue_strip, hsb.hue / 360.0f, hue_id);
  describe(hue_id, hue_strip, tr("Hue"), std::to_string(std::lround(hsb.hue)) + "°");
  if (hue.state != StripState::Untouched) {
    hsb.hue = hue_from_strip(hue.value);
    changed = true;
    final = final || hue.state == StripState::Final;
  }

  // Alpha over a checkerboard.
  const Rect alpha_row = allocate_row(20.0f);
  const Rect alpha_strip{alpha_row.min_x + 48, alpha_row.min_y + 2, alpha_row.max_x - 16, alpha_row.max_y - 6};
  paint_checkerboard(dl, alpha_strip, (alpha_strip.max_y - alpha_strip.min_y) * 0.5f);
  const Rgba opaque = screen(doc::Color{current->r, current->g, current->b, 1});
  dl->AddRectFilledMultiColor({alpha_strip.min_x, alpha_strip.min_y}, {alpha_strip.max_x, alpha_strip.max_y}, kTransparent,
                              opaque, opaque, kTransparent);
  const WidgetId alpha_id = widget_id("cp_alpha");
  const StripResult a = color_strip_slider(alpha_strip, alpha, alpha_id);
  describe(alpha_id, alpha_strip, tr("Alpha"), percent(alpha));
  if (a.state != StripState::Untouched) {
    alpha = unit(a.value);
    changed = true;
    final = final || a.state == StripState::Final;
  }

  doc::Color colour = doc::hsv_to_rgb(hsb.hue, hsb.saturation, hsb.brightness);
  colour.a = alpha;
  // A typed value replaces the colour as a whole, so the hue, saturation and brightness are
  // derived from it again.
  if (const std::optional<EnteredColor> entered = color_value_row(stored_color_format(memory), colour)) {
    colour = entered->colour;
    hsb = hsb_of(colour);
    changed = true;
    final = !entered->live;
  }
  // Stored under the colour about to be written, since the next frame finds the values by
  // comparing that colour with the paint's.
  remember_hsb(memory, hsb, colour);

  if (document) {
    const auto conversion = doc::profile_conversion(document->color_profile, doc::ColorProfile::Srgb);
    if (doc::ColorConversion::out_of_gamut(conversion, colour)) {
      outside_srgb_row(tokens, "sRGB screens and files can't show this Display P3 color: the canvas shows the "
                               "nearest sRGB color, P3 exports keep it");
    }
  }

  if (changed) {
    put_area_colour(paint, stop, colour);
    // The release colour is applied before the drag is ended, so it belongs to the same undo step.
    apply_color(app, target, paint, !final);
  }
  if (final) end_color_drag(app);
  return false;
}

}  // namespace sketvane::ui
