#pragma once

// The rows of vector edit mode's point settings: the selected width
// point's position, width and side widths, and the touched points'
// position, size, corner radius, handle mirroring, end cap and join. Each
// row is 32 points high with the property row's insets; its fields commit
// through `commit_point_edit` and its drop-downs open the point menus.

#include <cstdint>
#include <optional>

#include "doc/vector/vector_network.hpp"
#include "geom/point.hpp"

namespace sketvane::ui {

class EditorApp;

// "Mixed" for the cap and join bytes; any other value outside a kind's
// range means the points have none of their own ("Same as layer").
inline constexpr std::uint8_t kMixedPointStyle = 254;
inline constexpr std::uint8_t kLayerPointStyle = 255;

// Round to hundredths, halves away from zero.
double point_hundredths(double v);

void width_point_row(double t, double scale, double weight, float width, EditorApp& app, std::uint64_t index);
void width_sides_row(double left_scale, double right_scale, double weight, float width, EditorApp& app,
                     std::uint64_t index);
void point_position_row(std::optional<geom::Point> position, float width, EditorApp& app);
void point_size_row(double box_width, double box_height, float width, EditorApp& app);
void point_radius_row(std::optional<double> radius, float width, EditorApp& app);
// None is "Mixed".
void point_mirroring_row(std::optional<doc::HandleMirror> mirroring, float width, EditorApp& app);

// The drop-down texts of a cap or join byte (untranslated English keys).
std::string_view point_cap_text(std::uint8_t cap);
std::string_view point_join_text(std::uint8_t join);
// The end cap and join drop-downs, each `width` wide.
void stroke_caps_menu(std::uint8_t cap, std::uint8_t join, float width, EditorApp& app);

}  // namespace sketvane::ui
