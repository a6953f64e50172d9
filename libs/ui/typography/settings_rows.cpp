/*
 * Lays out labelled rows at the ImGui cursor and turns finished edits into commands or setter
 * calls. The numeric rows share one path: settings_number_row draws the label and the field, keeps
 * the value of a running drag in widget memory and filters the field's change through
 * final_field_value, where an empty result means there is nothing to apply on this frame. The row
 * functions then bring the value into range or convert it, and send it on. SettingsRow frames most
 * rows: it remembers where the row began and puts the cursor below it when it goes out of scope.
 */
#include "ui/typography/settings_rows.hpp"

#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <string>

#include "ui/a11y/describe.hpp"
#include "ui/command_runner.hpp"
#include "ui/editor_app.hpp"
#include "ui/right/field_edit.hpp"
#include "ui/right/panel_rows.hpp"
#include "ui/text_faces.hpp"
#include "ui/translate.hpp"
#include "ui/ui_fonts.hpp"
#include "ui/widgets/buttons.hpp"
#include "ui/widgets/scrub_field.hpp"
#include "ui/widgets/text_fields.hpp"

namespace sketvane::ui {

namespace json = base::json;

namespace {

constexpr float kFieldGap = 8.0f;
// Room kept to the right of a decoration field for its "Auto" link: a gap of 6 points and at most
// 30 points of link.
constexpr float kResetRoom = 36.0f;

// Both ends of the text are passed because a string_view need not end in a null character.
ImVec2 text_size(ImFont* font, float size, std::string_view text) {
  return font->CalcTextSizeA(size, FLT_MAX, 0.0f, text.data(), text.data() + text.size());
}

void draw_text_left(ImFont* font, float size, float x, float centre_y, Rgba colour, std::string_view text) {
  const ImVec2 s = text_size(font, size, text);
  ImGui::GetWindowDrawList()->AddText(face_for_size(font, size), size,
                                      {x, std::floor(centre_y - s.y * 0.5f + 0.5f)}, colour, text.data(),
                                      text.data() + text.size());
}

// The values a dragged field showed on its last frame, so that it keeps
// showing them while the document still holds the old value.
struct DraggedValue {
  double value = 0;
};

// A strip of one 24-point row at the cursor; the cursor moves below it
// when it ends.
class SettingsRow {
 public:
  explicit SettingsRow(float width) : width_(width), start_(ImGui::GetCursorScreenPos()) {}
  // The widgets of a row leave the cursor wherever they ended. Going back to the start and
  // reserving the full strip gives the next row the same place whatever was drawn in this one.
  ~SettingsRow() {
    ImGui::SetCursorScreenPos(start_);
    ImGui::Dummy({width_, kSettingsRowHeight});
  }
  // A copy would reserve the strip a second time when destroyed.
  SettingsRow(const SettingsRow&) = delete;
  SettingsRow& operator=(const SettingsRow&) = delete;
  void to(float x_offset) { ImGui::SetCursorScreenPos({start_.x + x_offset, start_.y}); }

 private:
  float width_;
  ImVec2 start_;
};

}  // namespace

// The reserved cell moves the cursor to the next line, so callers must place it again before
// drawing the control beside the label.
bool row_label(std::string_view label, Rgba colour) {
  const ImVec2 at = ImGui::GetCursorScreenPos();
  ImGui::Dummy({kSettingsLabelWidth, kSettingsRowHeight});
  draw_text_left(ImGui::GetFont(), 11.0f, at.x, at.y + kSettingsRowHeight * 0.5f, colour, label);
  return ImGui::IsMouseHoveringRect(at, {at.x + kSettingsLabelWidth, at.y + kSettingsRowHeight});
}

void settings_caption(std::string_view text) {
  const UiTokens tokens = ui_tokens(widget_memory(ImGui::GetCurrentContext()));
  ImGui::Dummy({1.0f, 6.0f});
  const ImVec2 at = ImGui::GetCursorScreenPos();
  ImFont* font = ImGui::GetFont();
  const ImVec2 s = text_size(font, 10.5f, text);
  // Drawing through the draw list does not move the cursor, so the space for the text is reserved
  // separately.
  ImGui::Dummy({s.x, s.y + 2.0f});
  ImGui::GetWindowDrawList()->AddText(face_for_size(font, 10.5f), 10.5f, at, tokens.text_secondary,
                                      text.data(), text.data() + text.size());
}

void settings_tabs(std::span<const std::string_view> labels, std::size_t& selected, Rgba selected_colour,
                   Rgba other_colour) {
  WidgetMemory& memory = widget_memory(ImGui::GetCurrentContext());
  const KitFont semibold = semibold_font(11.5f);
  ImFont* font = semibold.font ? semibold.font : ImGui::GetFont();
  const ImVec2 start = ImGui::GetCursorScreenPos();
  float x = start.x;
  // The click is applied after the loop, so all the tabs of one frame are drawn with the same
  // selection. Without a click `selected` is left untouched.
  std::optional<std::size_t> clicked;
  for (std::size_t i = 0; i < labels.size(); ++i) {
    const std::string_view label = tr(labels[i]);
    const ImVec2 s = text_size(font, 11.5f, label);
    // Each tab is its text plus 6 points on either side, and the next one starts 4 points further
    // on.
    const Rect r{x, start.y, x + s.x + 12.0f, start.y + kSettingsRowHeight};
    ImGui::SetCursorScreenPos({r.min_x, r.min_y});
    ImGui::Dummy({r.max_x - r.min_x, kSettingsRowHeight});
    const ItemResponse response = sense_area(r, widget_id("ty_settings_tab", i));
    describe_toggle(memory, response, label, i == selected);
    draw_text_left(font, 11.5f, r.min_x + 6.0f, (r.min_y + r.max_y) * 0.5f,
                   i == selected ? selected_colour : other_colour, label);
    if (response.clicked) clicked = i;
    x = r.max_x + 4.0f;
  }
  ImGui::SetCursorScreenPos(start);
  // One item over the whole strip leaves the cursor below the tabs; the minimum of 1 covers an
  // empty list of labels.
  ImGui::Dummy({std::max(x - start.x, 1.0f), kSettingsRowHeight});
  if (clicked) selected = *clicked;
}

// An edit counts unless it belongs to a drag that is still running, so the release is what
// delivers the dragged value. Of the arithmetic entries only an addition counts: "+5" gives 5,
// whereas "*2" has no value to scale and gives nothing.
std::optional<double> final_field_value(const FieldResponse& response) {
  if (const auto* edit = std::get_if<FieldEdit>(&response)) {
    if (!edit->scrubbing || edit->released) return edit->value;
    return std::nullopt;
  }
  if (const auto* op = std::get_if<FieldArithmetic>(&response); op && op->op == ArithOp::Add) return op->value;
  return std::nullopt;
}

std::optional<double> settings_number_row(WidgetId id, std::string_view label, Rgba label_colour,
                                          std::optional<double> value, std::string_view mixed_text, float field_width,
                                          double step) {
  WidgetMemory& memory = widget_memory(ImGui::GetCurrentContext());
  // The id derives from the row's own, so each row remembers its own drag.
  const WidgetId dragged_id = child_id(id, "dragged");
  const std::optional<DraggedValue> dragged = memory.get<DraggedValue>(dragged_id);
  const ImVec2 at = ImGui::GetCursorScreenPos();
  row_label(label, label_colour);
  // row_label has moved the cursor to the next line; this brings it back beside the label.
  ImGui::SetCursorScreenPos({at.x + kSettingsLabelWidth + kFieldGap, at.y});
  // The value remembered from the previous frame wins over the caller's, which does not follow the
  // drag because nothing is applied before the release.
  const std::optional<double> shown = dragged ? std::optional<double>(dragged->value) : value;
  const ScrubResult result = scrub_field(id, LeadHidden{std::string(label)}, shown, "", std::max(field_width, 24.0f),
                                         step, NotBindable{}, mixed_text);
  const auto* edit = std::get_if<FieldEdit>(&result.change);
  // Any frame without a running drag edit, the release included, forgets the remembered value, and
  // from the next frame the field shows the caller's `value` again.
  if (edit && edit->scrubbing && !edit->released) {
    memory.store(dragged_id, DraggedValue{edit->value});
  } else if (dragged) {
    memory.remove<DraggedValue>(dragged_id);
  }
  return final_field_value(result.change);
}

void paragraph_indent_row(EditorApp& app, std::span<const doc::NodeId> ids, std::optional<double> value,
                          std::optional<bool> applies, float width, Rgba label_colour) {
  // An empty `applies` leaves the row enabled; only a definite false disables it.
  const bool disabled = applies.has_value() && !*applies;
  std::optional<double> v;
  {
    // Declared before the row, so it is destroyed after it and the whole row lies inside the
    // disabled area.
    right::DisabledArea scope(disabled, "Paragraph indent applies to left-aligned text");
    SettingsRow row(width);
    v = settings_number_row(widget_id("ty_indent"), tr("Paragraph indent"), label_colour, value, tr("Mixed"),
                            width - kSettingsLabelWidth - kFieldGap, 1.0);
  }
  // The check on `disabled` keeps a value from being applied even if the field should return one.
  if (v && !disabled) {
    set_node_prop(app, ids, "paragraphIndent", json::Value::f64_or_null(std::clamp(*v, 0.0, 10000.0)));
  }
}

void list_spacing_row(EditorApp& app, std::span<const doc::NodeId> ids, std::optional<double> value, float width,
                      Rgba label_colour) {
  SettingsRow row(width);
  const auto v = settings_number_row(widget_id("ty_list_spacing"), tr("List spacing"), label_colour, value,
                                     tr("Mixed"), width - kSettingsLabelWidth - kFieldGap, 1.0);
  // Out-of-range entries are brought to the nearest limit rather than refused: -5 becomes 0.
  if (v) set_node_prop(app, ids, "listSpacing", json::Value::f64_or_null(std::clamp(*v, 0.0, 10000.0)));
}

void max_lines_row(EditorApp& app, std::span<const doc::NodeId> ids, const MaxLinesValue& value, float width,
                   Rgba label_colour) {
  SettingsRow row(width);
  // A shared 0 and differing values both leave the field without a number; the placeholder below
  // tells them apart.
  const std::optional<double> shown =
      value.common && value.lines != 0 ? std::optional<double>(value.lines) : std::nullopt;
  const std::string_view placeholder = value.common ? tr("Auto") : tr("Mixed");
  const auto v = settings_number_row(widget_id("ty_maxlines"), tr("Max lines"), label_colour, shown, placeholder,
                                     width - kSettingsLabelWidth - kFieldGap, 1.0);
  if (!v) return;
  // The cast to an unsigned integer below needs a finite value that is not negative. So 2.6
  // becomes 3, -4 becomes 0, and a value that is not finite becomes 0, which shows as "Auto".
  const double lines = std::isfinite(*v) ? std::clamp(std::round(*v), 0.0, 10000.0) : 0.0;
  json::Object args;
  args.insert("ids", node_ids_value(ids));
  args.insert("lines", json::Value(static_cast<std::uint64_t>(lines)));
  (void)run_command(app, "text.maxLines", json::Value(std::move(args)));
}

void decoration_metric_row(std::string_view label, Rgba label_colour, const DecorationMetric& value,
                           std::string_view key, const TextSetter& set, float width) {
  const UiTokens tokens = ui_tokens(widget_memory(ImGui::GetCurrentContext()));
  SettingsRow row(width);
  const bool is_auto = value.kind == DecorationMetric::Kind::Auto;
  // With a width of 300 the field gets 182 points when the metric is auto, and 146 when the link
  // needs its room.
  const float field_width = width - kSettingsLabelWidth - kFieldGap - (is_auto ? 0.0f : kResetRoom);
  std::optional<double> shown;
  std::string placeholder;
  // Only a pixel value gives the field a number; a percentage appears as placeholder text, like
  // "Mixed" and "Auto".
  switch (value.kind) {
    case DecorationMetric::Kind::Mixed: placeholder = tr("Mixed"); break;
    case DecorationMetric::Kind::Auto: placeholder = tr("Auto"); break;
    case DecorationMetric::Kind::Pixels: shown = value.value; break;
    case DecorationMetric::Kind::Percent: placeholder = decoration_percent_text(value.value); break;
  }
  const auto v = settings_number_row(widget_id("ty_deco", key), label, label_colour, shown, placeholder,
                                     field_width, 0.5);
  if (v) set(key, decoration_metric_value(key, *v));
  // This goes by the kind passed in for this frame, so a number typed over "Auto" brings up the
  // link only once the caller passes the new kind.
  if (is_auto) return;
  row.to(kSettingsLabelWidth + kFieldGap + field_width + 6.0f);
  const ImVec2 at = ImGui::GetCursorScreenPos();
  const std::string_view link = tr("Auto");
  const ImVec2 s = text_size(ImGui::GetFont(), 11.0f, link);
  // The clickable area is cut off at 30 points, so a long translation cannot widen it past the end
  // of the row.
  const Rect r{at.x, at.y, at.x + std::min(s.x + 4.0f, kResetRoom - 6.0f), at.y + kSettingsRowHeight};
  const ItemResponse response = sense_area(r, widget_id("ty_deco_reset", key));
  // Two rows each have an "Auto" link: the hover text tells them apart
  // through the row's own label.
  WidgetMemory& memory = widget_memory(ImGui::GetCurrentContext());
  A11yNode node = a11y_node_for(response, A11yRole::Button, tr_fill("{label}: Auto", {{"label", std::string(label)}}));
  node.description = std::string(tr("Back to the font's value"));
  a11y_publish(memory, std::move(node));
  if (response.hovered) show_tooltip(tr("Back to the font's value"));
  draw_text_left(ImGui::GetFont(), 11.0f, r.min_x, (r.min_y + r.max_y) * 0.5f, tokens.accent_color(), link);
  if (response.clicked) set(key, json::Value("auto"));
}

void decoration_color_row(EditorApp& app, std::string_view label, Rgba label_colour,
                          const DecorationColorText& value, const TextSetter& set, float width) {
  SettingsRow row(width);
  row_label(label, label_colour);
  row.to(kSettingsLabelWidth + kFieldGap);
  const ImVec2 at = ImGui::GetCursorScreenPos();
  const float field_width = width - kSettingsLabelWidth - kFieldGap;
  // Only an actual colour text fills the field; the other kinds leave it empty so that the hint
  // can name them.
  const std::string shown = value.kind == DecorationColorText::Kind::Text ? value.text : std::string();
  const std::string_view hint = value.kind == DecorationColorText::Kind::Mixed ? tr("Mixed") : tr("Auto");
  const std::optional<std::string> typed = text_edit(widget_id("ty_deco_color"), shown,
                                                     {at.x, at.y, at.x + field_width, at.y + kSettingsRowHeight},
                                                     hint, label);
  // Committing the text as it was shown changes nothing; over "Mixed" an
  // empty text still sets "auto" everywhere.
  if (!typed || (*typed == shown && value.kind != DecorationColorText::Kind::Mixed)) return;
  // Text that does not read as a colour entry never reaches the setter; the toast quotes it
  // instead.
  if (const auto colour = decoration_colour_entry(*typed)) {
    set("textDecorationColor", *colour);
  } else {
    app.set_toast(not_a_colour_toast(*typed));
  }
}

}  // namespace sketvane::ui
