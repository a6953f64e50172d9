/*
 * Maps point fields and menu picks to vector edit commands. A field edit gets its command name and
 * its arguments from two matching switches, and both go to the shared commit function under one
 * gesture. The menus draw their items into the popup that is open at the time; a pick runs its
 * command at once and closes that popup. In the cap and join menus, null stands for the layer's
 * own style.
 */
#include "ui/vector_panel/vector_point_menus.hpp"

#include <imgui.h>

#include <cmath>

#include "engine/json/arg_writers.hpp"
#include "ui/editor_app.hpp"
#include "ui/right/field_edit.hpp"
#include "ui/right/stroke_menus.hpp"
#include "ui/right/stroke_previews.hpp"
#include "ui/translate.hpp"
#include "ui/widgets/menu_item.hpp"

namespace sketvane::ui {

namespace json = base::json;

namespace {

// NaN needs its own test: every comparison with it is false, so `std::max(v, 0.0)` would return
// the NaN. Infinity passes through and is left to the JSON conversion.
double non_negative(double v) { return std::isnan(v) ? 0.0 : std::max(v, 0.0); }

json::Value one(std::string_view key, json::Value value) {
  json::Object out;
  out.insert(key, std::move(value));
  return json::Value(std::move(out));
}

// Has to be called while the popup is being drawn, since it closes the current one. The command's
// result is dropped, so the popup closes even when the command fails.
void run_and_close(EditorApp& app, std::string_view command, std::string_view key, json::Value value) {
  (void)app.run_command(command, one(key, std::move(value)));
  ImGui::CloseCurrentPopup();
}

}  // namespace

std::string_view point_field_command(PointField field) {
  switch (field) {
    case PointField::WidthPointT:
    case PointField::WidthPointWidth:
    case PointField::WidthPointSide:
      return "vector.edit.widthPoint";
    case PointField::Y:
    case PointField::X:
      return "vector.edit.position";
    case PointField::Width:
    case PointField::Height:
      return "vector.edit.resize";
    case PointField::Radius:
      return "vector.edit.cornerRadius";
  }
  // Reached just for a value outside the enumerators, as each of those returns above.
  return "vector.edit.position";
}

// The index and side go into the width point arguments alone; for the other fields they are
// ignored. Each size or position field sends its own key without its partner.
json::Value point_field_args(PointField field, double v, std::uint64_t index, std::string_view side) {
  json::Object out;
  switch (field) {
    case PointField::WidthPointT:
      out.insert("index", json::Value(index));
      // Percent to fraction without a clamp: 25 gives 0.25 and 150 gives 1.5.
      out.insert("t", json::Value::f64_or_null(v / 100));
      break;
    case PointField::WidthPointWidth:
      out.insert("index", json::Value(index));
      out.insert("width", json::Value::f64_or_null(non_negative(v)));
      break;
    case PointField::WidthPointSide:
      out.insert("index", json::Value(index));
      out.insert("side", json::Value(side));
      out.insert("width", json::Value::f64_or_null(non_negative(v)));
      break;
    case PointField::Y:
      // Positions skip the clamp at 0 because negative coordinates are valid; NaN is sent as null.
      out.insert("y", json::Value::f64_or_null(v));
      break;
    case PointField::X:
      out.insert("x", json::Value::f64_or_null(v));
      break;
    case PointField::Width:
      out.insert("width", json::Value::f64_or_null(non_negative(v)));
      break;
    case PointField::Height:
      out.insert("height", json::Value::f64_or_null(non_negative(v)));
      break;
    case PointField::Radius:
      out.insert("radius", json::Value::f64_or_null(non_negative(v)));
      break;
  }
  return json::Value(std::move(out));
}

void commit_point_edit(EditorApp& app, PointField field, const FieldResponse& response, std::uint64_t index,
                       std::string_view side) {
  // The lambda refers to this call's parameters, so it must not be kept beyond the call. It builds
  // arguments from whichever value it is handed, and the shared gesture gives every point field
  // the same undo grouping.
  commit_field_command(
      app, response, point_field_command(field), [&](double v) { return point_field_args(field, v, index, side); },
      kEditPointsGesture);
}

void vertex_mirroring_menu(EditorApp& app) {
  struct Entry {
    std::string_view label;
    std::string_view mode;
  };
  // The labels are translated for display, whereas the modes are the fixed words the command
  // expects.
  constexpr Entry kEntries[] = {
      {"No mirroring", "none"}, {"Mirror angle", "angle"}, {"Mirror angle and length", "angleAndLength"}};
  for (const Entry& e : kEntries) {
    if (menu_item(tr(e.label))) run_and_close(app, "vector.edit.mirroring", "mode", json::Value(e.mode));
  }
}

void vertex_join_menu(EditorApp& app) {
  if (menu_item(tr("Same as layer"))) run_and_close(app, "vector.edit.strokeJoin", "join", json::Value());
  for (const StrokeJoinEntry& e : kStrokeJoinEntries) {
    if (menu_item(tr(e.label))) run_and_close(app, "vector.edit.strokeJoin", "join", json::Value(e.value));
  }
}

void vertex_cap_menu(EditorApp& app) {
  if (menu_item(tr("Same as layer"))) run_and_close(app, "vector.edit.strokeCap", "cap", json::Value());
  for (std::size_t i = 0; i < kStrokeCapEntries.size(); ++i) {
    // The position in the table is the cap's numeric value, so the entries must stay in the enum's
    // order; otherwise a row would preview and set a different cap from the one its label names.
    const auto cap = static_cast<doc::StrokeCap>(i);
    const bool chosen = preview_menu_item(tr(kStrokeCapEntries[i].label), kCapPreviewRoom,
                                          [cap](ImDrawList& list, const Rect& row, Rgba colour) {
                                            stroke_cap_preview(list, row, colour, cap, false);
                                          });
    if (!chosen) continue;
    // Every cap has a JSON name, so the writer does not fail here.
    if (auto args = engine::stroke_cap_args(cap)) (void)app.run_command("vector.edit.strokeCap", *args);
    // Closes after any pick, whether or not arguments could be written or the command succeeded.
    ImGui::CloseCurrentPopup();
  }
}

}  // namespace sketvane::ui
