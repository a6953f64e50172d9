/*
 * Draws the rows that edit one interaction's transition and easing, and turns what the user does
 * there into interaction edits. animation_section decides which rows appear; menu picks and
 * direction clicks leave through send, field edits through commit_interaction_field. The functions
 * before it hold the limits, menu positions and preview timing, and the rows call them instead of
 * working these out again. The interaction itself is read here and not written, so a row shows a
 * new value once it is drawn with an updated interaction. The preview also keeps a
 * CurvePreviewState record in the widget memory, read and replaced on each frame it is drawn.
 */
#include "ui/prototype/proto_animation.hpp"

#include <imgui.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <functional>
#include <vector>

#include "base/overloaded.hpp"
#include "doc/prototype/easing.hpp"
#include "doc/prototype/spring_settle.hpp"
#include "ui/a11y/a11y_state.hpp"
#include "ui/a11y/describe.hpp"
#include "ui/editor_app.hpp"
#include "ui/menus/menu_rows.hpp"
#include "ui/prototype/proto_editor.hpp"
#include "ui/prototype/proto_labels.hpp"
#include "ui/prototype/proto_writers.hpp"
#include "ui/right/field_edit.hpp"
#include "ui/right/panel_rows.hpp"
#include "ui/translate.hpp"
#include "ui/widgets/buttons.hpp"
#include "ui/widgets/labels.hpp"
#include "ui/widgets/menu_item.hpp"
#include "ui/widgets/popup.hpp"
#include "ui/widgets/scrub_field.hpp"

namespace sketvane::ui {

namespace json = base::json;

namespace {

using E = doc::Easing;
using T = doc::Transition;

WidgetMemory& memory() { return widget_memory(ImGui::GetCurrentContext()); }

constexpr float kInset = 16.0f;
constexpr Rgba kCurveBlue = hex(0x0D99FF);
constexpr Rgba kRowInk = hex(0xFFFFFF);

// Takes the 16-point inset off both sides, so 280 points leave 248. The floor of 1 keeps the width
// positive in a very narrow column.
float inner_width() { return std::max(ImGui::GetContentRegionAvail().x - 2 * kInset, 1.0f); }

// Gives the same field a different id salt on another layer or interaction. Layer 3, interaction 2
// gives 196610; an index below 65536 stays clear of the layer's bits.
std::uint64_t salted(doc::NodeId layer, std::size_t interaction) {
  return (static_cast<std::uint64_t>(layer) << 16) ^ interaction;
}

// The object holds just the one key, so a pick of a transition says nothing about the easing or
// the duration.
void send(EditorApp& app, doc::NodeId layer, std::size_t interaction, std::string_view key, json::Value value) {
  json::Object fields;
  fields.insert(key, std::move(value));
  set_interaction_fields(app, layer, interaction, json::Value(std::move(fields)));
}

// A field's report as an edit of the interaction: a typed value runs once
// through the command runner, a drag runs every frame inside one "Edit"
// gesture.
void commit_interaction_field(EditorApp& app, doc::NodeId layer, std::size_t interaction,
                              const FieldResponse& change, std::string_view key, json::Value value) {
  json::Object args{{"ids", node_ids_value(interaction_edit_ids(app, layer))}, {"index", json::Value(interaction)}};
  args.insert(key, std::move(value));
  const json::Value built(std::move(args));
  // The callback ignores the number it is given, because the callers have already limited and
  // converted the value that went into the arguments.
  commit_field_command(app, change, "proto.interaction.set", [&](double) { return built; });
}

// An inclusive range for one control value. The two tables list their ranges in the order
// parameters returns the values, so one index fits both.
struct Limits {
  double lo, hi;
};
constexpr Limits kBezierLimits[] = {{0, 1}, {-5, 5}, {0, 1}, {-5, 5}};
constexpr Limits kSpringLimits[] = {{0.01, 100}, {1, 10000}, {0, 1000}};

double limited(double v, Limits l) { return std::clamp(v, l.lo, l.hi); }

// The control values of a custom easing, in field order.
std::vector<double> parameters(const E& easing) {
  // The size of the result also tells the kind: four values are a bezier, three a spring, none
  // anything else. custom_curve_fields picks its labels by that size.
  if (const auto* b = std::get_if<E::CustomBezier>(&easing.value)) return {b->x1, b->y1, b->x2, b->y2};
  if (const auto* s = std::get_if<E::CustomSpring>(&easing.value)) return {s->mass, s->stiffness, s->damping};
  return {};
}

void fill_rect(ImDrawList* dl, const Rect& r, Rgba colour, float rounding) {
  dl->AddRectFilled({r.min_x, r.min_y}, {r.max_x, r.max_y}, colour, rounding);
}

}  // namespace

std::string_view transition_kind_label(const doc::Transition& transition) {
  // The variant's index is used as the table position, so the table has to follow the variant's
  // order. SlideOut is index 7 and reads "Slide out". The label is untranslated;
  // transition_dropdown passes it through tr.
  return kTransitionMenuEntries[transition.value.index()].label;
}

std::string_view easing_label(const doc::Easing& easing) { return kEasingMenuEntries[easing.value.index()].label; }

// Relies on the kinds from index 3, "Move in", to the end being the ones with a direction. A new
// kind without one has to go before them.
bool transition_has_direction(const doc::Transition& transition) { return transition.value.index() >= 3; }

doc::Direction transition_direction(const doc::Transition& transition) {
  doc::Direction direction = doc::Direction::Left;
  std::visit(
      [&](const auto& t) {
        // Decided at compile time for each kind: one without a direction member skips the
        // assignment and leaves the Left set above.
        if constexpr (requires { t.direction; }) direction = t.direction;
      },
      transition.value);
  return direction;
}

doc::Transition transition_with_direction(const doc::Transition& transition, doc::Direction direction) {
  doc::Transition out = transition;
  std::visit(
      [&](auto& t) {
        if constexpr (requires { t.direction; }) t.direction = direction;
      },
      out.value);
  return out;
}

doc::Easing easing_for_entry(std::size_t position, const doc::Easing& current) {
  // Has to come before the defaults below, or picking "Custom bezier" again would reset a curve
  // the user has already shaped.
  if (position == current.value.index()) return current;
  // The plain easings carry no values, so the position is enough to build one. A position without
  // a plain easing falls through: 11 to the bezier, 12 to the spring.
  if (std::optional<doc::Easing> plain = doc::plain_easing(position)) return *plain;
  if (position == 11) return {E::CustomBezier{0.42, 0, 0.58, 1}};
  return {E::CustomSpring{1, 100, 15}};
}

// Having a settle time is the test, so named springs such as Gentle count as well as the custom
// one.
bool is_spring_easing(const doc::Easing& easing) { return doc::spring_settle_time(easing).has_value(); }

std::optional<std::uint32_t> duration_to_send(double value) {
  // Comes first because std::clamp passes a NaN through, and converting a NaN to an integer is
  // undefined. Infinity is refused too, not turned into 10000.
  if (!std::isfinite(value)) return std::nullopt;
  // Clamping before the conversion keeps the number within the integer's range. Halves round up
  // here: 250.5 gives 251, and -40 gives 1.
  return static_cast<std::uint32_t>(std::round(std::clamp(value, 1.0, 10000.0)));
}

std::optional<doc::Easing> easing_with_parameter(const doc::Easing& easing, std::size_t index, double value) {
  if (!std::isfinite(value)) return std::nullopt;
  std::vector<double> p = parameters(easing);
  // Also turns away easings without control values, whose list is empty. What gets past is a
  // custom bezier or a custom spring, which the final return depends on.
  if (index >= p.size()) return std::nullopt;
  p[index] = value;
  if (std::holds_alternative<E::CustomBezier>(easing.value)) {
    return E{E::CustomBezier{limited(p[0], kBezierLimits[0]), limited(p[1], kBezierLimits[1]),
                             limited(p[2], kBezierLimits[2]), limited(p[3], kBezierLimits[3])}};
  }
  return E{E::CustomSpring{limited(p[0], kSpringLimits[0]), limited(p[1], kSpringLimits[1]),
                           limited(p[2], kSpringLimits[2])}};
}

float curve_field_width(float content, std::size_t count) {
  if (count == 0) return 36.0f;
  const float n = static_cast<float>(count);
  // Takes the gaps out first and shares the rest: 248 points for four fields leave 230, or 57.5
  // each. At the minimum the fields may together be wider than the content.
  return std::max((content - 6.0f * (n - 1)) / n, 36.0f);
}

double preview_settle_time(const doc::Easing& easing, std::uint32_t duration_ms) {
  if (const std::optional<double> settle = doc::spring_settle_time(easing)) return *settle;
  // The duration is in milliseconds and the preview counts in seconds, so 300 becomes 0.3.
  return static_cast<double>(duration_ms) / 1000.0;
}

std::optional<std::string> settle_time_label(const doc::Easing& easing) {
  const std::optional<double> settle = doc::spring_settle_time(easing);
  if (!settle) return std::nullopt;
  return std::to_string(static_cast<long long>(std::round(*settle * 1000.0))) + " ms";
}

std::uint64_t curve_preview_key(const doc::Easing& easing, std::uint32_t duration_ms) {
  // FNV-1a over the kind, the bits of every control value and the
  // duration.
  std::uint64_t h = 14695981039346656037ull;
  // Feeds a number in as eight bytes, lowest first. The multiplication is meant to overflow, which
  // for unsigned numbers simply wraps.
  const auto mix = [&](std::uint64_t v) {
    for (int i = 0; i < 8; ++i) {
      h ^= (v >> (8 * i)) & 0xFF;
      h *= 1099511628211ull;
    }
  };
  // Without the kind, easings that have no control values would share one key for the same
  // duration, and a change from Gentle to Quick would not restart the preview.
  mix(easing.value.index());
  for (const double p : parameters(easing)) mix(std::bit_cast<std::uint64_t>(p));
  mix(duration_ms);
  return h;
}

double curve_preview_start(const std::optional<CurvePreviewState>& stored, std::uint64_t key, bool hovered,
                           std::uint64_t frame, double now) {
  // The 1 is added to the stored frame, so nothing is subtracted from an unsigned number. After a
  // record of frame 10, frame 11 goes on and frame 12 starts afresh.
  if (!stored || stored->key != key || stored->frame + 1 < frame) return now;
  // Compares with the hover flag of the last record, so the pointer's arrival restarts the pass
  // while its staying or leaving does not.
  if (hovered && !stored->hovered) return now;
  return stored->start;
}

CurvePreviewProgress curve_preview_progress(double pass_seconds, double elapsed, bool hovered) {
  // The 0.05 s minimum keeps the divisor below above zero for a duration of 0. A 300 ms duration
  // makes a pass of 0.9 s, rest included.
  const double pass = std::max(pass_seconds, 0.05) + 0.6;
  // The negated comparison also counts a NaN elapsed time as finished. Hovering skips this exit,
  // so the passes repeat while the pointer stays.
  if (!(elapsed < 2 * pass) && !hovered) return {1, false};
  // fmod finds the place within the current pass. Dividing by the moving part alone exceeds 1
  // during the rest, where min holds the marker at the end. For a 0.3 s pass, 1.05 s elapsed is
  // 0.15 s into the second pass, so t is 0.5.
  return {std::min(std::fmod(std::max(elapsed, 0.0), pass) / (pass - 0.6), 1.0), true};
}

std::array<Point, 49> easing_curve_points(const Rect& area, const doc::Easing& easing) {
  std::array<Point, 49> points;
  const float width = area.max_x - area.min_x, height = area.max_y - area.min_y;
  for (std::size_t i = 0; i < points.size(); ++i) {
    // Dividing by 48 lets the 49 points include both ends, with point 24 at t 0.5.
    const double t = static_cast<double>(i) / 48.0;
    const double v = E::value_at(easing, t);
    // Screen y grows downwards, so the value is taken off the bottom edge. Values below 0 or above
    // 1 are left alone and land outside the area, which is how an overshoot shows.
    points[i] = {area.min_x + static_cast<float>(t) * width, area.max_y - static_cast<float>(v) * height};
  }
  return points;
}

Rect easing_curve_clip(const Rect& area) {
  const float grow = 0.6f * (area.max_y - area.min_y);
  return {area.min_x - grow, area.min_y - grow, area.max_x + grow, area.max_y + grow};
}

void easing_curve(ImDrawList* list, const Rect& area, const doc::Easing& easing, Rgba colour, bool marker, double t) {
  const std::array<Point, 49> points = easing_curve_points(area, easing);
  std::array<ImVec2, 49> line;
  for (std::size_t i = 0; i < points.size(); ++i) line[i] = {points[i].x, points[i].y};
  const Rect clip = easing_curve_clip(area);
  // The last argument intersects this clip with the one already in force, so a curve in a scrolled
  // panel stays inside the panel. The matching pop is at the end of the function.
  list->PushClipRect({clip.min_x, clip.min_y}, {clip.max_x, clip.max_y}, true);
  list->AddPolyline(line.data(), static_cast<int>(line.size()), colour, 0, colour == 0 ? 0.0f : 1.5f);
  if (marker) {
    // A time that is not finite puts the marker at the end of the curve, so no NaN coordinate
    // reaches the draw list.
    const double at = std::clamp(std::isfinite(t) ? t : 1.0, 0.0, 1.0);
    const float x = area.min_x + static_cast<float>(at) * (area.max_x - area.min_x);
    // Asks the easing at the marker's own time instead of taking the nearest of the 49 points, so
    // the marker moves without steps.
    const float y = area.max_y - static_cast<float>(E::value_at(easing, at)) * (area.max_y - area.min_y);
    list->AddCircleFilled({x, y}, 3.0f, colour, 16);
  }
  list->PopClipRect();
}

void animation_section(EditorApp& app, doc::NodeId layer, std::size_t interaction, const doc::Interaction& value) {
  list_row(tr("Animation"), std::nullopt);
  transition_dropdown(32.0f, app, layer, interaction, value);
  if (transition_has_direction(value.transition)) direction_row(32.0f, app, layer, interaction, value);
  // An instant transition has no easing to edit or preview. Its frames also leave the preview's
  // record untouched, so a later change to another kind starts the preview afresh.
  if (std::holds_alternative<T::Instant>(value.transition.value)) return;
  animation_editor(32.0f, app, layer, interaction, value);
  const bool custom = std::holds_alternative<E::CustomBezier>(value.easing.value) ||
                      std::holds_alternative<E::CustomSpring>(value.easing.value);
  if (custom) {
    custom_curve_fields(32.0f, app, layer, interaction, value);
    // The spring fields have hidden leads, so this caption names them in field order. The bezier
    // fields show X1 to Y2 themselves.
    if (std::holds_alternative<E::CustomSpring>(value.easing.value))
      list_row(tr("Mass \u00B7 Stiffness \u00B7 Damping"), std::nullopt);
  }
  curve_preview(app, layer, interaction, value);
}

void transition_dropdown(float row_height, EditorApp& app, doc::NodeId layer, std::size_t interaction,
                         const doc::Interaction& value) {
  dropdown_row(row_height, "proto_transition", tr("Transition"), tr(transition_kind_label(value.transition)),
               [&] { transition_list(app, layer, interaction, value); });
}

void transition_list(EditorApp& app, doc::NodeId layer, std::size_t interaction, const doc::Interaction& value) {
  bool picked = false;
  for (const ProtoMenuEntry& entry : kTransitionMenuEntries) {
    if (entry.separator_before) menu_separator();
    // The item is drawn before picked is tested, so the entries after the chosen one still appear
    // in that frame. Swapping the two conditions would drop them.
    if (!menu_item(tr(entry.label)) || picked) continue;
    picked = true;
    // The current transition goes in too, which lets a direction carry over: "Slide in" from the
    // right changed to "Push" stays right.
    send(app, layer, interaction, "transition",
         transition_to_value_in_ui(transition_from_label(entry.label, value.transition)));
    ImGui::CloseCurrentPopup();
  }
}

void direction_row(float row_height, EditorApp& app, doc::NodeId layer, std::size_t interaction,
                   const doc::Interaction& value) {
  // The icons, the labels and doc::Direction have to share one order, since the clicked position
  // is cast straight to a direction. Position 2, "Up", becomes Top.
  static constexpr Icon kIcons[] = {Icon::ChevronLeft, Icon::ChevronRight, Icon::ChevronUp, Icon::Chevron};
  static constexpr std::string_view kLabels[] = {"Left", "Right", "Up", "Down"};
  right::PropertyRow row(row_height, (row_height - 24.0f) / 2);
  row.next(4 * 32.0f);
  std::vector<SegmentOption> options;
  for (std::size_t i = 0; i < 4; ++i) options.push_back({kIcons[i], std::string(tr(kLabels[i]))});
  ImGui::PushID("proto_direction");
  const std::optional<std::size_t> clicked =
      segmented(options, true, static_cast<std::size_t>(transition_direction(value.transition)), 32.0f);
  ImGui::PopID();
  // A click on the segment already selected is not filtered out and sends the same transition
  // again.
  if (!clicked || *clicked >= 4) return;
  send(app, layer, interaction, "transition",
       transition_to_value_in_ui(
           transition_with_direction(value.transition, static_cast<doc::Direction>(*clicked))));
}

void animation_editor(float row_height, EditorApp& app, doc::NodeId layer, std::size_t interaction,
                      const doc::Interaction& value) {
  const UiTokens tokens = ui_tokens(memory());
  right::PropertyRow row(row_height, (row_height - 24.0f) / 2);
  // Keeps 80 points free for the 72-point cell that follows, so an inner width of 248 gives a
  // dropdown of 168.
  const float width = std::max(inner_width() - 80.0f, 48.0f);
  row.next(width);
  ImGui::PushID("proto_easing");
  const std::string_view shown = tr(easing_label(value.easing));
  const ItemResponse response = dropdown(shown, width);
  describe_combo(memory(), response, tr("Easing"), shown, is_popup_open(response));
  PopupSettings popup = popup_below(response);
  popup.min_width = 220.0f;
  show_popup(popup, [&] { easing_list(app, layer, interaction, value); });
  ImGui::PopID();
  // A spring's length follows from its own values, so its settle time takes the place of the
  // duration field and the function ends here.
  if (const std::optional<std::string> settle = settle_time_label(value.easing)) {
    row.next(72.0f);
    ImGui::SetCursorPosY(ImGui::GetCursorPosY() + 5.0f);
    const LabelResponse label = small_label(*settle, tokens.text_secondary);
    if (label.hovered)
      show_tooltip(tr("A spring plays until it settles: its mass, stiffness and damping set how long"));
    return;
  }
  row.next(72.0f);
  // The salted id keeps the field's state apart from the duration field of another interaction.
  const ScrubResult result =
      scrub_field(widget_id("proto_dur", salted(layer, interaction)), LeadHidden{std::string(tr("Duration"))},
                  static_cast<double>(value.duration_ms), "ms", 72.0f, 10.0, NotBindable{}, tr("Mixed"));
  const std::optional<FieldEdit> edit = direct_edit(result.change);
  if (!edit) return;
  const std::optional<std::uint32_t> duration = duration_to_send(edit->value);
  if (!duration) return;
  // Both are needed: the response tells a typed value from a drag, and the converted duration is
  // what gets sent. Typing 25000 sends 10000.
  commit_interaction_field(app, layer, interaction, result.change, "durationMs",
                           json::Value(static_cast<std::uint64_t>(*duration)));
}

void easing_list(EditorApp& app, doc::NodeId layer, std::size_t interaction, const doc::Interaction& value) {
  const UiTokens tokens = ui_tokens(memory());
  bool picked = false;
  for (std::size_t i = 0; i < kEasingMenuEntries.size(); ++i) {
    const ProtoMenuEntry& entry = kEasingMenuEntries[i];
    if (entry.separator_before) menu_separator();
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const float width = std::max(ImGui::GetContentRegionAvail().x, 200.0f);
    const Rect row{at.x, at.y, at.x + width, at.y + 26.0f};
    const std::string_view label = tr(entry.label);
    const ItemResponse response = sense_area(row, widget_id("proto_easing_entry", i));
    // The row is painted at fixed coordinates, so this reserves its space and moves the cursor to
    // where the next entry reads its position.
    ImGui::Dummy({width, 26.0f});
    // A row painted by hand has to publish its own accessibility node, under the same id that
    // senses the pointer.
    a11y_publish(memory(), A11yNode{.id = response.id, .role = A11yRole::MenuItem, .bounds = row,
                                    .label = std::string(label)});
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const Rgba ink = response.hovered ? kRowInk : tokens.text;
    // Later shapes cover earlier ones, so the highlight goes in before the curve and the label.
    if (response.hovered) fill_rect(dl, row, kCurveBlue, 5.0f);
    // The drawn curve is also what a click sends: the user's own values for the current custom
    // kind, the defaults for the other.
    const doc::Easing shown = easing_for_entry(i, value.easing);
    easing_curve(dl, {row.min_x + 6.0f, row.min_y + 4.0f, row.min_x + 34.0f, row.min_y + 22.0f}, shown, ink, false,
                 1.0);
    ImFont* font = ImGui::GetFont();
    const ImVec2 size = font->CalcTextSizeA(11.5f, FLT_MAX, 0.0f, label.data(), label.data() + label.size());
    dl->AddText(font, 11.5f, {std::floor(row.min_x + 42.0f), std::floor(row.min_y + (26.0f - size.y) / 2 + 0.5f)}, ink,
                label.data(), label.data() + label.size());
    // Tested after the drawing, so the chosen row is complete in the frame of the pick.
    if (!response.clicked || picked) continue;
    picked = true;
    send(app, layer, interaction, "easing", easing_to_value_in_ui(shown));
    ImGui::CloseCurrentPopup();
  }
}

void custom_curve_fields(float row_height, EditorApp& app, doc::NodeId layer, std::size_t interaction,
                         const doc::Interaction& value) {
  static constexpr std::string_view kBezier[] = {"X1", "Y1", "X2", "Y2"};
  static constexpr std::string_view kSpring[] = {"Mass", "Stiffness", "Damping"};
  static constexpr double kSpringSteps[] = {0.1, 1, 0.5};
  const std::vector<double> values = parameters(value.easing);
  const std::size_t n = values.size();
  if (n == 0) return;
  const ImVec2 at = ImGui::GetCursorScreenPos();
  const float content = inner_width();
  const float width = curve_field_width(content, n);
  // Claims the whole row once. The fields are then placed over it by hand, from the position read
  // before it.
  ImGui::Dummy({ImGui::GetContentRegionAvail().x, row_height});
  const ImVec2 after = ImGui::GetCursorScreenPos();
  for (std::size_t i = 0; i < n; ++i) {
    // Uses the same 6-point gap that curve_field_width took out: with fields of 57.5 points each
    // starts 63.5 after the last. A 24-point field sits 4 points down in a 32-point row.
    ImGui::SetCursorScreenPos({at.x + kInset + static_cast<float>(i) * (width + 6.0f), at.y + (row_height - 24.0f) / 2});
    const FieldLead lead = n == 4 ? FieldLead{LeadText{std::string(kBezier[i])}}
                                  : FieldLead{LeadHidden{std::string(tr(kSpring[i]))}};
    // Rounds the shown number only. A stored 0.4267 reads 0.43 and keeps its digits when a
    // different field is edited.
    const double shown = std::round(values[i] * 100.0) / 100.0;
    // Multiplying the salt by 8 leaves room for the field's position, at most 3, so neighbouring
    // interactions do not share ids.
    const ScrubResult result =
        scrub_field(widget_id("proto_ease", salted(layer, interaction) * 8 + i), lead, shown, "", width,
                    n == 4 ? 0.01 : kSpringSteps[i], NotBindable{}, tr("Mixed"));
    const std::optional<FieldEdit> edit = direct_edit(result.change);
    if (!edit) continue;
    const std::optional<doc::Easing> easing = easing_with_parameter(value.easing, i, edit->value);
    if (!easing) continue;
    // The key holds the kind and all its values, so the whole easing is sent though one number
    // changed.
    commit_interaction_field(app, layer, interaction, result.change, "easing", easing_to_value_in_ui(*easing));
  }
  // Puts the cursor back under the row; otherwise the next row would start wherever the last field
  // left it.
  ImGui::SetCursorScreenPos(after);
}

void curve_preview(EditorApp& app, doc::NodeId layer, std::size_t interaction, const doc::Interaction& value) {
  WidgetMemory& mem = memory();
  const UiTokens tokens = ui_tokens(mem);
  const ImVec2 at = ImGui::GetCursorScreenPos();
  const float width = ImGui::GetContentRegionAvail().x;
  const Rect row{at.x, at.y, at.x + width, at.y + 72.0f};
  ImGui::Dummy({width, 72.0f});
  // The rectangle test alone would also hold under a popup covering the row, so the window has to
  // be hovered too. The flag lets that hold while another item is being dragged.
  const bool hovered = ImGui::IsMouseHoveringRect({row.min_x, row.min_y}, {row.max_x, row.max_y}) &&
                       ImGui::IsWindowHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem);
  const Rect box{row.min_x + 16.0f, row.min_y + 4.0f, row.max_x - 16.0f, row.max_y - 4.0f};
  ImDrawList* dl = ImGui::GetWindowDrawList();
  fill_rect(dl, box, tokens.bg_field, 5.0f);
  // The area is 40 points high with 12 points of the box above and below it. An overshoot may
  // cross the box's edge, as the clip allows 24.
  const Rect area{box.min_x + 10.0f, box.min_y + 12.0f, box.max_x - 10.0f, box.max_y - 12.0f};

  const WidgetId id = widget_id("proto_curve", salted(layer, interaction));
  const std::uint64_t key = curve_preview_key(value.easing, value.duration_ms);
  const std::uint64_t frame = static_cast<std::uint64_t>(ImGui::GetFrameCount());
  const double now = ImGui::GetTime();
  // Has to read the old record before the store below replaces it, since the restart rule compares
  // this frame with the last one drawn.
  const double start = curve_preview_start(mem.get<CurvePreviewState>(id), key, hovered, frame, now);
  // Stored on each drawn frame, even at rest, because a skipped record would count as a gap and
  // restart the passes. The gap is counted in frames, so an idle editor that draws nothing for a
  // while does not cause one.
  mem.store(id, CurvePreviewState{key, start, hovered, frame});
  const CurvePreviewProgress progress =
      curve_preview_progress(preview_settle_time(value.easing, value.duration_ms), now - start, hovered);
  // This request keeps the marker moving without any input. At rest nothing is asked for.
  if (progress.playing && app.frame_repaint) app.frame_repaint(0.033);
  easing_curve(dl, area, value.easing, kCurveBlue, true, progress.t);
}

}  // namespace sketvane::ui
