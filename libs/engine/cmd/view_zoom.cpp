// Zoom, pan and the stepping through frames and pages of the active tab.
// These change only the tab's view, selection and current page; nothing is
// recorded in the history and the document stays as it is. The canvas
// draws whatever view the tab holds on its next frame.

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

#include "doc/tree/geometry.hpp"
#include "doc/tree/tree.hpp"
#include "engine/cmd/view_p.hpp"
#include "engine/core/args.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/view_math.hpp"
#include "engine/json/editor_state_json.hpp"

namespace sketvane::engine::view_cmd {

namespace {

using base::json::Object;

// The small steps are rounded (0.13, not 0.125) so the zoom field shows
// short numbers.
constexpr std::array<double, 15> kZoomSteps{0.02, 0.03, 0.06, 0.13, 0.25, 0.5, 1, 2, 4, 8, 16, 32, 64, 128, 256};
// Steps are lengths on screen: view_pan divides them by the zoom, so one step of 20 moves the
// centre by 10 page units at zoom 2.
constexpr double kPanStep = 20;
constexpr double kBigPanStep = 200;
// Limits dx and dy: 500 steps count as 100, which at zoom 2 moves the centre by 100 * 20 / 2 =
// 1000.
constexpr double kMaxPanSteps = 100;
constexpr double kMinViewSize = 10;
constexpr double kMaxViewSize = 20000;

Value number(double v) { return Value::f64_or_null(v); }

Value zoom_answer(const OpenDoc& tab) { return Value(Object{{"zoom", number(tab.view.zoom)}}); }

void fit_bounds(OpenDoc& tab, const geom::Bounds& b) {
  view_fit(tab.view, b.x0, b.y0, b.x1, b.y1, kMaxZoom);
  ++tab.change_counter;
}

// `target` gets the current zoom and gives the wanted one. A result that is not finite leaves the
// zoom alone, any other is clamped, and the counter rises in both cases.
CommandResult zoom_to(Engine& engine, double (*target)(double)) {
  auto tab = active_tab_mut(engine);
  if (!tab) return std::unexpected(tab.error());
  ViewState& view = (*tab)->view;
  const double zoom = target(view.zoom);
  // The zoom happens about the middle of the viewport: the centre stays.
  if (std::isfinite(zoom)) view.zoom = std::clamp(zoom, kMinZoom, kMaxZoom);
  ++(*tab)->change_counter;
  return zoom_answer(**tab);
}

// Starts from the frame that holds the first selected layer and wraps around at either end. With
// nothing selected, or a first layer outside the page's frames, it goes to the first frame,
// whichever way it steps.
CommandResult step_frame(Engine& engine, int step) {
  auto found = active_tab_mut(engine);
  if (!found) return std::unexpected(found.error());
  OpenDoc& tab = **found;
  const doc::Document& d = *tab.document;
  if (!tab.page) return ok_result();
  const std::vector<NodeId> frames = doc::frames_in_order(d, *tab.page);
  if (frames.empty()) return ok_result();
  // Signed, as the index plus `step` can be -1. In C++ -1 % 3 is -1, so the count is added before
  // the second %: of three frames, stepping back from index 0 gives 2.
  const auto count = static_cast<std::ptrdiff_t>(frames.size());
  std::ptrdiff_t index = 0;
  if (!tab.selection.empty()) {
    if (auto frame = doc::top_level_frame(d, tab.selection.front())) {
      auto at = std::find(frames.begin(), frames.end(), *frame);
      if (at != frames.end()) index = ((at - frames.begin() + step) % count + count) % count;
    }
  }
  const NodeId chosen = frames[static_cast<std::size_t>(index)];
  tab.selection = {chosen};
  if (auto b = doc::world_bounds(d, chosen)) {
    fit_bounds(tab, *b);
  } else {
    // A frame without bounds cannot be fitted: the view goes to the page origin at the zoom it
    // has.
    tab.view.center_x = 0;
    tab.view.center_y = 0;
    ++tab.change_counter;
  }
  return Value(Object{{"frame", Value(chosen)}});
}

// Stops at the first and last page instead of wrapping, but still clears the selection and fits
// the page again there. A current page that is not in the list counts as index 0.
CommandResult step_page(Engine& engine, int step) {
  auto found = active_tab_mut(engine);
  if (!found) return std::unexpected(found.error());
  OpenDoc& tab = **found;
  const std::vector<NodeId>& pages = tab.document->pages;
  if (pages.empty()) return std::unexpected(CommandError::failed("the document has no pages"));
  std::ptrdiff_t index = 0;
  if (tab.page) {
    auto at = std::find(pages.begin(), pages.end(), *tab.page);
    if (at != pages.end()) index = at - pages.begin();
  }
  // Relies on the check for an empty list above: clamp is undefined when its upper limit is below
  // the lower.
  index = std::clamp<std::ptrdiff_t>(index + step, 0, static_cast<std::ptrdiff_t>(pages.size()) - 1);
  const NodeId page = pages[static_cast<std::size_t>(index)];
  // A text edit belongs to a layer of the page being left.
  if (tab.page != page) tab.edit.text_edit.reset();
  // Set only after the comparison above, which needs the old page, and before the calls below,
  // which learn of the new one only through `tab`.
  tab.page = page;
  tab.selection.clear();
  prune_selection(tab);
  fit_page_in_view(tab);
  ++tab.change_counter;
  return Value(Object{{"page", Value(page)}});
}

double fixed_zoom_50(double) { return 0.5; }
double fixed_zoom_100(double) { return 1; }
double fixed_zoom_200(double) { return 2; }

}  // namespace

// The 0.1% margin treats a zoom just short of a step as being on it: 0.9995 * 1.001 is past 1, so
// the next step is 2 and not a hardly visible move to 1.
double zoom_step_up(double zoom) {
  const double b = zoom * 1.001;
  for (double s : kZoomSteps)
    if (s > b) return s;
  return kMaxZoom;
}

// Goes from the largest step down, so the first one below the margin is the nearest: 1 gives 0.5,
// and 1000 gives 256.
double zoom_step_down(double zoom) {
  const double b = zoom * 0.999;
  for (auto it = kZoomSteps.rbegin(); it != kZoomSteps.rend(); ++it)
    if (*it < b) return *it;
  return kMinZoom;
}

CommandResult zoom_in(Engine& engine, const Value&) { return zoom_to(engine, zoom_step_up); }
CommandResult zoom_out(Engine& engine, const Value&) { return zoom_to(engine, zoom_step_down); }
CommandResult zoom_50(Engine& engine, const Value&) { return zoom_to(engine, fixed_zoom_50); }
CommandResult zoom_100(Engine& engine, const Value&) { return zoom_to(engine, fixed_zoom_100); }
CommandResult zoom_200(Engine& engine, const Value&) { return zoom_to(engine, fixed_zoom_200); }

// With no page, or no bounds to fit, neither the view nor the counter changes and the answer is
// the current zoom.
CommandResult zoom_fit(Engine& engine, const Value&) {
  auto tab = active_tab_mut(engine);
  if (!tab) return std::unexpected(tab.error());
  if ((*tab)->page) {
    if (auto b = doc::children_bounds(*(*tab)->document, *(*tab)->page)) fit_bounds(**tab, *b);
  }
  return zoom_answer(**tab);
}

CommandResult zoom_selection(Engine& engine, const Value&) {
  auto tab = active_tab_mut(engine);
  if (!tab) return std::unexpected(tab.error());
  if (auto b = doc::nodes_bounds(*(*tab)->document, (*tab)->selection)) fit_bounds(**tab, *b);
  return zoom_answer(**tab);
}

// Fits an area when width and height are both finite and above 0; otherwise it takes one zoom step
// about the point, so a width of 100 with a height of 0 is a step. The arguments are checked
// before the tab, so bad ones are reported even with no document open.
CommandResult zoom_at(Engine& engine, const Value& args) {
  const std::optional<double> x = arg_number_opt(args, "x");
  const std::optional<double> y = arg_number_opt(args, "y");
  if (!x || !y || !std::isfinite(*x) || !std::isfinite(*y))
    return std::unexpected(CommandError::invalid_params("view.zoomAt", "`x` and `y` (page coordinates) are required"));
  const std::optional<double> w = arg_number_opt(args, "width");
  const std::optional<double> h = arg_number_opt(args, "height");
  const bool area = w && h && std::isfinite(*w) && *w > 0 && std::isfinite(*h) && *h > 0;
  // An area whose far corner is past the largest number has no middle to
  // show; fitting it would leave the view nowhere.
  if (area && !(std::isfinite(*x + *w) && std::isfinite(*y + *h)))
    return std::unexpected(
        CommandError::invalid_params("view.zoomAt", "`width` and `height` reach past the largest page coordinate"));
  auto found = active_tab_mut(engine);
  if (!found) return std::unexpected(found.error());
  OpenDoc& tab = **found;
  if (area) {
    fit_bounds(tab, geom::Bounds{*x, *y, *x + *w, *y + *h});
  } else {
    const bool out = arg_bool_opt(args, "out").value_or(false);
    // The point keeps its place on screen: from zoom 1 and centre 50, a step in about x 150 gives
    // zoom 2 and centre 100, with the point 100 screen points from the centre both times.
    view_zoom_about(tab.view, out ? zoom_step_down(tab.view.zoom) : zoom_step_up(tab.view.zoom), *x, *y);
    ++tab.change_counter;
  }
  return Value(Object{{"zoom", number(tab.view.zoom)}, {"cx", number(tab.view.center_x)},
                      {"cy", number(tab.view.center_y)}});
}

// Takes each field by itself: one that does not read as a finite number is skipped while the
// others apply. The answer is the view after clamping, so a zoom of 0 comes back as the lowest
// zoom, 0.02.
CommandResult view_set(Engine& engine, const Value& args) {
  auto found = active_tab_mut(engine);
  if (!found) return std::unexpected(found.error());
  ViewState& view = (*found)->view;
  // A value that reads as a number but is not finite would leave a view no
  // pan or zoom can come back from, so it counts as not given.
  auto read = [&](std::string_view name) -> std::optional<double> {
    auto v = arg_number_opt(args, name);
    return v && std::isfinite(*v) ? v : std::nullopt;
  };
  if (auto zoom = read("zoom")) view.zoom = std::clamp(*zoom, kMinZoom, kMaxZoom);
  if (auto cx = read("cx")) view.center_x = *cx;
  if (auto cy = read("cy")) view.center_y = *cy;
  if (auto vw = read("vw")) view.view_width = std::clamp(*vw, kMinViewSize, kMaxViewSize);
  if (auto vh = read("vh")) view.view_height = std::clamp(*vh, kMinViewSize, kMaxViewSize);
  ++(*found)->change_counter;
  return view_state_to_value(view);
}

// Changes nothing, so it leaves the change counter alone.
CommandResult view_get(Engine& engine, const Value&) {
  auto found = active_tab_mut(engine);
  if (!found) return std::unexpected(found.error());
  return view_state_to_value((*found)->view);
}

CommandResult view_pan(Engine& engine, const Value& args) {
  const double step = arg_bool_opt(args, "big").value_or(false) ? kBigPanStep : kPanStep;
  // A missing, unreadable or infinite count means no movement on that axis; the other axis still
  // moves.
  auto steps = [&](std::string_view name) {
    const std::optional<double> v = arg_number_opt(args, name);
    return v && std::isfinite(*v) ? std::clamp(*v, -kMaxPanSteps, kMaxPanSteps) : 0.0;
  };
  const double dx = steps("dx");
  const double dy = steps("dy");
  auto found = active_tab_mut(engine);
  if (!found) return std::unexpected(found.error());
  ViewState& view = (*found)->view;
  const double zoom = std::max(view.zoom, 1e-6);
  view.center_x += dx * step / zoom;
  view.center_y += dy * step / zoom;
  ++(*found)->change_counter;
  return Value(Object{{"cx", number(view.center_x)}, {"cy", number(view.center_y)}});
}

CommandResult prev_frame(Engine& engine, const Value&) { return step_frame(engine, -1); }
CommandResult next_frame(Engine& engine, const Value&) { return step_frame(engine, 1); }
CommandResult prev_page(Engine& engine, const Value&) { return step_page(engine, -1); }
CommandResult next_page(Engine& engine, const Value&) { return step_page(engine, 1); }

}  // namespace sketvane::engine::view_cmd
