#pragma once

// The "Animation" section of the interaction editor: the transition and
// its direction, the easing with its duration (or, for springs, the time
// they take to settle), the control values of a custom curve, and a small
// animated drawing of the easing that plays twice after every change and
// then rests, so that an idle editor stops drawing. Every pick and typed
// value is one "proto.interaction.set"; a dragged value is one undo step
// titled "Edit".

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "doc/prototype/prototype.hpp"
#include "doc/tree/node_id.hpp"
#include "ui/prototype/proto_menus.hpp"
#include "ui/icons.hpp"
#include "ui/theme.hpp"
#include "ui/window_model.hpp"

struct ImDrawList;

namespace sketvane::ui {

class EditorApp;

// The transition kinds in list (and stored) order.
inline constexpr std::array<ProtoMenuEntry, 8> kTransitionMenuEntries = {{
    {"Instant", false},
    {"Dissolve", false},
    {"Smart animate", false},
    {"Move in", true},
    {"Move out", false},
    {"Push", false},
    {"Slide in", false},
    {"Slide out", false},
}};
// The easings in list (and stored) order.
inline constexpr std::array<ProtoMenuEntry, 13> kEasingMenuEntries = {{
    {"Linear", false},
    {"Ease in", false},
    {"Ease out", false},
    {"Ease in and out", false},
    {"Ease in back", false},
    {"Ease out back", false},
    {"Ease in and out back", false},
    {"Gentle", true},
    {"Quick", false},
    {"Bouncy", false},
    {"Slow", false},
    {"Custom bezier", true},
    {"Custom spring", false},
}};

std::string_view transition_kind_label(const doc::Transition& transition);
std::string_view easing_label(const doc::Easing& easing);
// Whether the transition moves in a direction (move in on); its direction,
// left for the kinds that have none.
bool transition_has_direction(const doc::Transition& transition);
doc::Direction transition_direction(const doc::Transition& transition);
// The transition with the direction chosen; a kind without one unchanged.
doc::Transition transition_with_direction(const doc::Transition& transition, doc::Direction direction);

// What picking the easing list's entry at `position` sends: the entry's
// easing, the custom ones with their defaults (0.42, 0, 0.58, 1; 1, 100,
// 15), except that the current easing is kept when it is of that kind.
doc::Easing easing_for_entry(std::size_t position, const doc::Easing& current);
bool is_spring_easing(const doc::Easing& easing);

// What the duration field sends: 1..10000 ms, rounded; none when not
// finite.
std::optional<std::uint32_t> duration_to_send(double value);
// A custom easing with control value `index` set to `value` and every one
// of its values limited to its range (bezier x 0..1, y −5..5; spring mass
// 0.01..100, stiffness 1..10000, damping 0..1000); none for a value that is
// not finite, an index past the easing's values or an easing without them.
std::optional<doc::Easing> easing_with_parameter(const doc::Easing& easing, std::size_t index, double value);
// The width of each of `count` control value fields in `content` points,
// 6 points apart, at least 36.
float curve_field_width(float content, std::size_t count);

// The seconds one pass of the preview takes: a spring's settle time, else
// the duration.
double preview_settle_time(const doc::Easing& easing, std::uint32_t duration_ms);
// The settle-time label of a spring: "920 ms"; none for other easings.
std::optional<std::string> settle_time_label(const doc::Easing& easing);

// The preview's record for one interaction, kept between frames.
struct CurvePreviewState {
  std::uint64_t key = 0;
  double start = 0;
  bool hovered = false;
  std::uint64_t frame = 0;
  friend bool operator==(const CurvePreviewState&, const CurvePreviewState&) = default;
};
// Changes whenever the easing's kind, one of its values or the duration
// does.
std::uint64_t curve_preview_key(const doc::Easing& easing, std::uint32_t duration_ms);
// When the current pass began: the stored start while the record is of
// this key, was written in this frame or the one before, and the pointer
// did not just enter; else `now`.
double curve_preview_start(const std::optional<CurvePreviewState>& stored, std::uint64_t key, bool hovered,
                           std::uint64_t frame, double now);
// The marker's place on the curve and whether the preview still plays
// (and so asks for frames): two passes, each resting 0.6 s at its end,
// then at rest at 1 unless hovered.
struct CurvePreviewProgress {
  double t = 1;
  bool playing = false;
  friend bool operator==(const CurvePreviewProgress&, const CurvePreviewProgress&) = default;
};
CurvePreviewProgress curve_preview_progress(double pass_seconds, double elapsed, bool hovered);

// The 49 points of the easing's curve in `area`: 0 on its bottom edge, 1 on
// its top.
std::array<Point, 49> easing_curve_points(const Rect& area, const doc::Easing& easing);
// Where a curve drawn in `area` is cut off: the area grown by 0.6 × its
// height on every side.
Rect easing_curve_clip(const Rect& area);
// Draws the curve, 1.5 points wide, and the marker at t when asked.
void easing_curve(ImDrawList* list, const Rect& area, const doc::Easing& easing, Rgba colour, bool marker,
                  double t);

// The section and its rows, in the current layout.
void animation_section(EditorApp& app, doc::NodeId layer, std::size_t interaction, const doc::Interaction& value);
void transition_dropdown(float row_height, EditorApp& app, doc::NodeId layer, std::size_t interaction,
                         const doc::Interaction& value);
void transition_list(EditorApp& app, doc::NodeId layer, std::size_t interaction, const doc::Interaction& value);
void direction_row(float row_height, EditorApp& app, doc::NodeId layer, std::size_t interaction,
                   const doc::Interaction& value);
void animation_editor(float row_height, EditorApp& app, doc::NodeId layer, std::size_t interaction,
                      const doc::Interaction& value);
void easing_list(EditorApp& app, doc::NodeId layer, std::size_t interaction, const doc::Interaction& value);
void custom_curve_fields(float row_height, EditorApp& app, doc::NodeId layer, std::size_t interaction,
                         const doc::Interaction& value);
void curve_preview(EditorApp& app, doc::NodeId layer, std::size_t interaction, const doc::Interaction& value);

}  // namespace sketvane::ui
