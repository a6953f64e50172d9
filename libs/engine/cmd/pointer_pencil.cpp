// The Pencil tool: the stroke collected while the button is held and, on
// release, the smooth open vector layer made from it by "node.create" (one
// undo step), with a width profile from the pen pressure and the chosen
// pencil brush.

#include <algorithm>
#include <cmath>
#include <utility>

#include "doc/tree/geometry.hpp"
#include "engine/canvas/canvas_rules.hpp"
#include "engine/cmd/pointer_tools.hpp"
#include "engine/cmd/pointer_tools_p.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/engine.hpp"
#include "engine/json/arg_writers.hpp"
#include "geom/svg_path.hpp"
#include "pathops/curve_fit.hpp"

namespace sketvane::engine {

namespace {

namespace json = base::json;
using geom::Point;

// Every drawn point lies this close to the fitted curve (page units); a
// vertex turning back sharper than the angle (radians) is a corner.
constexpr double kPencilAccuracy = 0.75;
constexpr double kPencilCornerAngle = 0.001;
// Upper limit on the stations in a width profile. A stroke of 5 points gets 5 stations, one of 400
// points gets 32.
constexpr std::size_t kProfileEntries = 32;

}  // namespace

// Turns the pen pressures into an array of [t, factor] pairs spread along the stroke. The result
// is empty when there is nothing to build a profile from, and the caller then leaves the property
// out.
std::optional<json::Value> pencil_width_profile(std::span<const Point> points,
                                                std::span<const std::optional<float>> pressures) {
  // The two lists are read in parallel, index by index, so a difference in length rules the
  // profile out.
  if (points.size() < 2 || pressures.size() != points.size()) return std::nullopt;
  // A single reading is enough to go on. A stroke without one, as from a device that reports no
  // pressure, keeps its plain stroke weight.
  if (std::none_of(pressures.begin(), pressures.end(), [](const auto& p) { return p.has_value(); }))
    return std::nullopt;
  // Running length of the drawn polyline at each point: (0,0), (3,4), (3,10) gives 0, 5, 11.
  std::vector<double> along(points.size(), 0.0);
  for (std::size_t k = 1; k < points.size(); ++k) along[k] = along[k - 1] + geom::distance(points[k], points[k - 1]);
  const double total = along.back();
  // Written as a negated test so that a NaN total is turned away together with zero; an overflowed
  // length fails the second test.
  if (!(total > 0) || !std::isfinite(total)) return std::nullopt;
  const std::size_t n = std::min(points.size(), kProfileEntries);
  json::Array profile;
  for (const WidthStation& station : pressure_widths(pressures, along, total, n, 0, n))
    profile.emplace_back(json::Array{json::Value::f64_or_null(station.t), json::Value::f64_or_null(station.factor)});
  return json::Value(std::move(profile));
}

// Adds the pointer to the stroke. The caller has taken the drag out of the pointer state, so both
// ways out of here must store it again or the stroke would end.
void pencil_step(Engine& engine, PencilDrag drag, const PointerEvent& e) {
  const Point at{e.x, e.y};
  if (!geom::is_finite(at)) {
    pointer_state(engine).drag = std::move(drag);
    return;
  }
  // Points closer than half a screen point to the last one are dropped, which keeps a slow hand
  // from piling up points. A point and its pressure are pushed together, so the two lists stay
  // equally long.
  if (drag.points.empty() || geom::distance(at, drag.points.back()) > 0.5 * page_per_screen(e.zoom)) {
    drag.points.push_back(at);
    drag.pressures.push_back(e.pressure);
  }
  engine.overlay.pen = drag.points;
  pointer_state(engine).drag = std::move(drag);
  if (OpenDoc* tab = engine.active_tab()) ++tab->change_counter;
}

// Answers false when the stroke is too short to make a layer, true once the layer exists, and an
// error when no document is open or the command fails.
std::expected<bool, CommandError> release_pencil(Engine& engine, const PencilDrag& drag) {
  engine.overlay.pen.clear();
  if (drag.points.size() < 2) return false;
  const geom::BezierPath fitted = pathops::fit_polyline(drag.points, kPencilAccuracy, kPencilCornerAngle);
  const OpenDoc* tab = engine.active_tab();
  if (!tab) return std::unexpected(CommandError::no_open_document());
  const doc::Document& d = *tab->document;
  const NodeId page = tab->page.value_or(0);
  const std::shared_ptr<const LayerBoxIndex> page_index = page_box_index(engine, *tab);
  // The first point of the stroke decides the parent, even if the rest of it runs outside that
  // container.
  const NodeId parent = container_under(d, page, drag.points.front(), page_index.get());
  // The stroke was collected in page coordinates, while the path is stored in the parent's own
  // space.
  const geom::Transform to_parent = geom::affine_inverse(doc::world_transform(d, parent));
  const geom::BezierPath local = geom::map_points(fitted, [&](Point p) { return to_parent.apply(p); });

  json::Object props{
      {"fills", json::Value(json::Array{})},
      {"strokes", json::Value(json::Array{json::Value("#000000")})},
      {"strokeWeight", 2},
      {"strokeCap", "round"},
      {"strokeJoin", "round"},
      {"strokeAlign", "center"},
  };
  if (auto profile = pencil_width_profile(drag.points, drag.pressures)) props.insert("widthProfile", std::move(*profile));
  if (const auto& brush = engine.tool_settings.pencil_brush) {
    // A brush that can't be written doesn't stop the layer from being made: the property then gets
    // an empty value.
    auto written = brush_to_value_in_ui(*brush);
    props.insert("brush", written ? std::move(*written) : json::Value());
  }
  const json::Value args(json::Object{
      {"type", "vector"},
      {"path", geom::to_svg_path(local)},
      {"closed", false},
      {"parent", parent},
      {"name", "Vector"},
      {"props", json::Value(std::move(props))},
  });
  auto made = execute_command(engine, "node.create", args);
  if (!made) return std::unexpected(std::move(made.error()));
  return true;
}

}  // namespace sketvane::engine
