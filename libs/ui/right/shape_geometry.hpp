#pragma once

// The Design tab's sections of where the selection sits and of the
// geometry only some shapes have: Position (the frame around the
// alignment and position block, locked for layers inside an instance), Arc
// (start, sweep and inner ratio of ellipses) and Polygon or Star (point
// count, and the inner ratio of stars). Every field edits all selected
// layers through "node.set"; it shows "Mixed" when their values differ.

#include <optional>
#include <span>

#include "doc/tree/document.hpp"
#include "ui/right/alignment_section.hpp"

namespace sketvane::ui {

class EditorApp;

// One field's value as shown, in its display unit; none for "Mixed".
using ShownValue = std::optional<double>;

// The first value shown; none when a later one differs from it by 10⁻⁹ or
// more. Empty input gives none.
ShownValue agreed_value(std::span<const double> shown);

// Display values: start in degrees within [0, 360) to 0.01, sweep and
// inner ratio in percent to 0.01, a star's ratio in percent to 0.1.
double shown_arc_start(double radians);
double shown_arc_sweep(double radians);
double shown_arc_ratio(double inner);
double shown_star_ratio(double inner_ratio);

struct ArcFields {
  ShownValue start, sweep, ratio;
  friend bool operator==(const ArcFields&, const ArcFields&) = default;
};
// None unless every id names an ellipse.
std::optional<ArcFields> arc_fields(const doc::Document& document, std::span<const doc::NodeId> ids);
// The same from the records of the ids (`selected_records` or `selected_layers`).
std::optional<ArcFields> arc_fields(std::span<const SelectedLayer> layers);

struct PointFields {
  bool stars = false;  // every layer a star: titled "Star", with the ratio
  ShownValue count, ratio;
  friend bool operator==(const PointFields&, const PointFields&) = default;
};
// None unless every id names a polygon or a star.
std::optional<PointFields> point_fields(const doc::Document& document, std::span<const doc::NodeId> ids);
// The same from the records of the ids (`selected_records` or `selected_layers`).
std::optional<PointFields> point_fields(std::span<const SelectedLayer> layers);

// True when a selected layer takes its position from a main component.
bool position_locked(const doc::Document& document, std::span<const doc::NodeId> ids);
bool position_locked(std::span<const SelectedLayer> layers);

inline constexpr std::string_view kPositionLockedTip =
    "Layers in an instance take their position from the main component";

// The sections, drawn in the current layout of the Design tab.
void position_section(EditorApp& app, const doc::Document& document, std::span<const doc::NodeId> ids);
// The same with `position_locked` and `position_facts` of the ids given.
void position_section(EditorApp& app, std::span<const doc::NodeId> ids, bool locked, const PositionFacts& facts);
void arc_section(EditorApp& app, const ArcFields& fields, std::span<const doc::NodeId> ids);
void point_section(EditorApp& app, const PointFields& fields, std::span<const doc::NodeId> ids);

}  // namespace sketvane::ui
