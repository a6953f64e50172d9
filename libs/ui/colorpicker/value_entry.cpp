/*
 * Turns a colour into the numbers and texts of the picker's value row, and what is typed or
 * dragged there back into a colour. color_value_row draws the format drop-down and the fields of
 * that format, shows values through shown_channel and shown_hex, and builds the new colour with
 * with_channel, typed_hex or typed_css. The chosen format lives in the widget memory: format_menu
 * writes it and stored_color_format reads it, while the row itself draws the format it is given.
 * Bad numbers are caught here, before they reach a colour.
 */
#include "ui/colorpicker/value_entry.hpp"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "ui/a11y/describe.hpp"
#include "ui/colorpicker/color_models.hpp"
#include "ui/icons.hpp"
#include "ui/translate.hpp"
#include "ui/widgets/buttons.hpp"
#include "ui/widgets/labels.hpp"
#include "ui/widgets/menu_item.hpp"
#include "ui/widgets/popup.hpp"
#include "ui/widgets/scrub_field.hpp"
#include "ui/widgets/text_fields.hpp"

namespace sketvane::ui {

namespace {

constexpr float kGap = 4.0f;
constexpr float kFieldHeight = 24.0f;

// NaN needs its own test, since std::clamp would hand it through; infinities end up at 0 or 1.
float unit(double v) { return std::isnan(v) ? 0.0f : static_cast<float>(std::clamp(v, 0.0, 1.0)); }

// std::lround has no specified result for NaN or infinity, so these show as 0.
long rounded(double v) { return std::isfinite(v) ? std::lround(v) : 0; }

// The fields of a format, left to right, before the alpha field.
std::array<ColorField, 3> channels_of(ColorFormat format) {
  if (format == ColorFormat::Rgb) return {ColorField::Red, ColorField::Green, ColorField::Blue};
  return {ColorField::Hue, ColorField::Saturation, ColorField::Level};
}

std::string_view channel_name(ColorFormat format, ColorField channel) {
  switch (channel) {
    case ColorField::Red: return "Red";
    case ColorField::Green: return "Green";
    case ColorField::Blue: return "Blue";
    case ColorField::Hue: return "Hue";
    case ColorField::Saturation: return "Saturation";
    case ColorField::Level: return format == ColorFormat::Hsl ? "Lightness" : "Brightness";
    case ColorField::Alpha: break;
  }
  return "Opacity";
}

// The keys become part of the widget ids. HSL and HSB share "h", "s" and "l", so their fields have
// the same ids in both formats.
std::string_view channel_key(ColorField channel) {
  switch (channel) {
    case ColorField::Red: return "r";
    case ColorField::Green: return "g";
    case ColorField::Blue: return "b";
    case ColorField::Hue: return "h";
    case ColorField::Saturation: return "s";
    case ColorField::Level: return "l";
    case ColorField::Alpha: break;
  }
  return "a";
}

// A text field of `width` at the layout cursor, then the row's gap.
std::optional<std::string> row_text_field(std::string_view id, std::string_view text, float width,
                                          std::string_view label) {
  // The editor is given a fixed rectangle, so an empty item of the same size reserves its place in
  // the layout. The cursor is then already on the same line, one gap further on.
  const ImVec2 at = ImGui::GetCursorScreenPos();
  ImGui::Dummy({width, kFieldHeight});
  ImGui::SameLine(0, kGap);
  return text_edit(widget_id(id), text, {at.x, at.y, at.x + width, at.y + kFieldHeight}, "", label);
}

std::optional<EnteredColor> scrubbed(const ScrubResult& result, const std::function<doc::Color(double)>& apply) {
  const auto* edit = std::get_if<FieldEdit>(&result.change);
  if (!edit) return std::nullopt;
  // A drag is one change: its steps are live, its release final.
  return EnteredColor{apply(edit->value), edit->scrubbing && !edit->released};
}

void format_menu() {
  for (std::size_t i = 0; i < kColorFormatNames.size(); ++i) {
    if (!menu_item(kColorFormatNames[i])) continue;
    // The index stored is the position in kColorFormatNames, which must keep the order of
    // ColorFormat because stored_color_format casts it straight back.
    widget_memory(ImGui::GetCurrentContext()).store<std::size_t>(widget_id(kColorFormatId), i);
    ImGui::CloseCurrentPopup();
  }
}

}  // namespace

ColorFormat stored_color_format(const WidgetMemory& memory) {
  const std::size_t i = memory.get<std::size_t>(widget_id(kColorFormatId)).value_or(0);
  return static_cast<ColorFormat>(std::min<std::size_t>(i, 4));
}

std::string shown_hex(const doc::Color& colour) { return colour.to_hex_rgb(); }

std::optional<doc::Color> typed_hex(std::string_view text, const doc::Color& current) {
  const std::optional<doc::Color> parsed = doc::Color::from_hex(text);
  if (!parsed) return std::nullopt;
  // A text ending in FF looks the same as one without alpha: with a current alpha of 0.5, both
  // FF0000 and FF0000FF keep 0.5, while FF000080 sets 128/255.
  return doc::Color{parsed->r, parsed->g, parsed->b, unit(parsed->a < 1 ? parsed->a : current.a)};
}

std::optional<doc::Color> typed_css(std::string_view text) { return doc::Color::parse(text); }

long shown_channel(const doc::Color& c, ColorFormat format, ColorField channel) {
  switch (channel) {
    case ColorField::Red: return doc::channel_byte(c.r);
    case ColorField::Green: return doc::channel_byte(c.g);
    case ColorField::Blue: return doc::channel_byte(c.b);
    case ColorField::Alpha: return rounded(c.a * 100.0);
    default: break;
  }
  // For #3366FF the HSL fields show 225, 100 and 60, the HSB fields 225, 80 and 100. Any format
  // other than HSL is read as HSB here.
  if (format == ColorFormat::Hsl) {
    const Hsl hsl = hsl_of(c);
    if (channel == ColorField::Hue) return rounded(hsl.hue);
    return rounded((channel == ColorField::Saturation ? hsl.saturation : hsl.lightness) * 100.0);
  }
  const Hsb hsb = hsb_of(c);
  if (channel == ColorField::Hue) return rounded(hsb.hue);
  return rounded((channel == ColorField::Saturation ? hsb.saturation : hsb.brightness) * 100.0);
}

doc::Color with_channel(const doc::Color& c, ColorFormat format, ColorField channel, double value) {
  const float alpha = unit(c.a);
  // Returns before any rounding, so a change of alpha leaves red, green and blue exactly as they
  // were.
  if (channel == ColorField::Alpha) return doc::Color{c.r, c.g, c.b, unit(value / 100.0)};
  if (channel == ColorField::Red || channel == ColorField::Green || channel == ColorField::Blue) {
    // The other two channels as their fields show them.
    float rgb[3] = {doc::channel_byte(c.r) / 255.0f, doc::channel_byte(c.g) / 255.0f,
                    doc::channel_byte(c.b) / 255.0f};
    const double v = std::isnan(value) ? 0.0 : std::clamp(value, 0.0, 255.0);
    // The channel is used as an index, so Red, Green and Blue must stay the first three values of
    // ColorField, in this order.
    rgb[static_cast<int>(channel)] = unit(v / 255.0);
    return doc::Color{rgb[0], rgb[1], rgb[2], alpha};
  }
  const bool hsl = format == ColorFormat::Hsl;
  const Hsl l = hsl_of(c);
  const Hsb b = hsb_of(c);
  // Unlike the RGB branch, the fields not edited keep their full precision, though they are shown
  // as whole numbers. On a grey the saturation is 0, so a new hue gives the same grey back.
  double hue = hsl ? l.hue : b.hue;
  double saturation = (hsl ? l.saturation : b.saturation) * 100.0;
  double level = (hsl ? l.lightness : b.brightness) * 100.0;
  // The limit of 100 is for the two percentages; a hue goes through wrap_hue with its value as
  // entered, so 225 is not cut to 100.
  const double clamped = std::isnan(value) ? 0.0 : std::clamp(value, 0.0, 100.0);
  if (channel == ColorField::Hue) hue = wrap_hue(value);
  if (channel == ColorField::Saturation) saturation = clamped;
  if (channel == ColorField::Level) level = clamped;
  doc::Color out = hsl ? doc::hsl_to_rgb(static_cast<float>(hue), static_cast<float>(saturation / 100.0),
                                         static_cast<float>(level / 100.0))
                       : doc::hsv_to_rgb(static_cast<float>(hue), static_cast<float>(saturation / 100.0),
                                         static_cast<float>(level / 100.0));
  // The conversion takes no alpha, so the colour's own is put back.
  out.a = alpha;
  return out;
}

std::optional<EnteredColor> color_value_row(ColorFormat format, const doc::Color& current) {
  std::optional<EnteredColor> entered;
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {kGap, 0});
  // The spacer is one gap short of 16 because SameLine adds that gap, which puts the drop-down 16
  // points in.
  ImGui::Dummy({16.0f - kGap, kFieldHeight});
  ImGui::SameLine();
  const std::string_view name = kColorFormatNames[static_cast<std::size_t>(format)];
  ImGui::PushID("cp_model");
  const ItemResponse drop = dropdown(name, 52.0f);
  describe_combo(widget_memory(ImGui::GetCurrentContext()), drop, tr("Color format"), name, is_popup_open(drop));
  show_popup(popup_below(drop), format_menu);
  ImGui::PopID();
  ImGui::SameLine();
  const std::string mixed(tr("Mixed"));
  if (format == ColorFormat::Css) {
    const std::string shown = current.to_css();
    // Text equal to what is shown is no change, so leaving the field untouched creates no edit.
    // Text that does not parse is dropped, and the row returns nothing for it.
    if (const std::optional<std::string> text = row_text_field("cp_css", shown, 152.0f, "CSS"); text && *text != shown) {
      if (const std::optional<doc::Color> c = typed_css(*text)) entered = EnteredColor{*c, false};
    }
    // row_text_field leaves the cursor on the same line, so the line is ended here; CSS text
    // carries its own alpha and has no field after it. The style variable has to be popped on this
    // early way out too.
    ImGui::NewLine();
    ImGui::PopStyleVar();
    return entered;
  }
  if (format == ColorFormat::Hex) {
    const std::string shown = shown_hex(current);
    // The width of 101 equals three channel fields of 31 and two gaps of 4, so the alpha field
    // keeps its place between formats. Taking the shown digits as an edit would also snap the
    // channels to whole 255ths.
    if (const std::optional<std::string> text = row_text_field("cp_hex", shown, 101.0f, "Hex"); text && *text != shown) {
      if (const std::optional<doc::Color> c = typed_hex(*text, current)) entered = EnteredColor{*c, false};
    }
  } else {
    for (const ColorField channel : channels_of(format)) {
      const ScrubResult r = scrub_field(widget_id("cp_f", channel_key(channel)),
                                        LeadHidden{std::string(tr(channel_name(format, channel)))},
                                        static_cast<double>(shown_channel(current, format, channel)), "", 31.0f, 1.0,
                                        NotBindable{}, mixed);
      ImGui::SameLine();
      // The test comes after the field is drawn: once one field has given a colour, the others
      // still appear and keep their place, but their results are ignored in this frame.
      if (entered) continue;
      entered = scrubbed(r, [&](double v) { return with_channel(current, format, channel, v); });
    }
  }
  // The alpha field already shows a colour entered in this frame: after typing FF000080 it reads
  // 50, not the old alpha.
  const doc::Color base = entered ? entered->colour : current;
  const ScrubResult alpha = scrub_field(widget_id("cp_a"), LeadHidden{std::string(tr("Opacity"))},
                                        static_cast<double>(shown_channel(base, format, ColorField::Alpha)), "%", 44.0f,
                                        1.0, NotBindable{}, mixed);
  if (!entered) entered = scrubbed(alpha, [&](double v) { return with_channel(base, format, ColorField::Alpha, v); });
  ImGui::PopStyleVar();
  return entered;
}

void outside_srgb_row(const UiTokens& tokens, std::string_view tip) {
  const ImVec2 at = ImGui::GetCursorScreenPos();
  // The icon is 14 points wide, and the label starts 4 points after it, at 16 + 14 + 4 = 34.
  const Rect icon{at.x + 16, at.y + 1, at.x + 30, at.y + 15};
  paint_icon(ImGui::GetWindowDrawList(), icon, Icon::GamutWarning, tokens.icon_secondary,
             ImGui::GetIO().DisplayFramebufferScale.x);
  ImGui::SetCursorScreenPos({at.x + 34, at.y});
  const LabelResponse label = small_label(tr("Outside sRGB"), tokens.text_secondary);
  // The icon is painted and is not an item that could be hovered, so the pointer is tested against
  // a rectangle from the row's left edge to the end of the label, at least 16 points high.
  const Rect row{at.x, at.y, label.rect.max_x, std::max(label.rect.max_y, at.y + 16)};
  const ImVec2 mouse = ImGui::GetIO().MousePos;
  if (ImGui::IsMousePosValid(&mouse) && row.contains(mouse.x, mouse.y)) show_tooltip(tr(tip));
}

}  // namespace sketvane::ui
