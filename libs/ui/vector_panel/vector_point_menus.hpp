#pragma once

// How the point rows of vector edit mode change the edited vector: the
// menus behind the mirroring, end cap and join drop-downs, and the commit
// of every numeric point field. Every change is a "vector.edit.*" command
// whose arguments name no vertices, so it acts on the touched points of
// the edited layer: the ones the section shows. A typed value is one
// command and one undo step; a drag is one gesture titled "Edit points".

#include <cstdint>
#include <string_view>

#include "base/json/value.hpp"
#include "ui/widgets/field_number.hpp"

namespace sketvane::ui {

class EditorApp;

// The numeric point fields, each with its command and arguments.
enum class PointField : std::uint8_t {
  WidthPointT,      // "vector.edit.widthPoint" {"index", "t": v / 100}
  WidthPointWidth,  // "vector.edit.widthPoint" {"index", "width": max(v, 0)}
  WidthPointSide,   // "vector.edit.widthPoint" {"index", "side", "width": max(v, 0)}
  Y,                // "vector.edit.position" {"y": v}
  X,                // "vector.edit.position" {"x": v}
  Width,            // "vector.edit.resize" {"width": max(v, 0)}
  Height,           // "vector.edit.resize" {"height": max(v, 0)}
  Radius,           // "vector.edit.cornerRadius" {"radius": max(v, 0)}
};

std::string_view point_field_command(PointField field);
// A NaN gives 0 where the value is held to at least 0 and null elsewhere;
// an infinite value is null.
base::json::Value point_field_args(PointField field, double v, std::uint64_t index = 0,
                                   std::string_view side = {});

inline constexpr std::string_view kEditPointsGesture = "Edit points";

void commit_point_edit(EditorApp& app, PointField field, const FieldResponse& response, std::uint64_t index = 0,
                       std::string_view side = {});

// "vector.edit.mirroring": "No mirroring", "Mirror angle", "Mirror angle and length".
void vertex_mirroring_menu(EditorApp& app);
// "vector.edit.strokeJoin": "Same as layer" (null), then the three joins.
void vertex_join_menu(EditorApp& app);
// "vector.edit.strokeCap": "Same as layer" (null), then the eight caps with
// their pictures, always as end caps.
void vertex_cap_menu(EditorApp& app);

}  // namespace sketvane::ui
