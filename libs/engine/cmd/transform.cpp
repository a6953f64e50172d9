// Moving, turning, scaling and resizing layers by exact amounts in page
// coordinates, and the point a selection turns about.

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "doc/tree/geometry.hpp"
#include "doc/tree/tree.hpp"
#include "engine/core/args.hpp"
#include "engine/cmd/modules.hpp"
#include "engine/cmd/structure_p.hpp"
#include "engine/cmd/transform_p.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/registry.hpp"
#include "engine/canvas/rotation_origin.hpp"
#include "engine/vectoredit/point_edits.hpp"
#include "engine/support/structure_helpers.hpp"
#include "geom/bounds.hpp"
#include "geom/transform.hpp"

namespace sketvane::engine {

namespace {

using base::json::Value;

// A missing `dx` or `dy` counts as 0, so a move along one axis needs just that one.
CommandResult transform_move(Engine& engine, const Value& args) {
  const double dx = arg_number_or(args, "dx", 0);
  const double dy = arg_number_or(args, "dy", 0);
  auto targets = target_ids("transform.move", engine, args);
  if (!targets) return std::unexpected(targets.error());
  auto d = active_doc_mut(engine);
  if (!d) return std::unexpected(d.error());
  // Works on the topmost targets: a layer inside another target is carried along by it and would
  // move twice if it were shifted as well.
  for (NodeId id : topmost_ids(**d, *targets))
    if (auto r = move_by_page_offset(**d, id, dx, dy); !r) return std::unexpected(r.error());
  return ok_result();
}

CommandResult transform_move_to(Engine& engine, const Value& args) {
  constexpr std::string_view kCmd = "transform.moveTo";
  auto targets = target_ids(kCmd, engine, args);
  if (!targets) return std::unexpected(targets.error());
  auto d = active_doc_mut(engine);
  if (!d) return std::unexpected(d.error());
  const std::vector<NodeId> layers = topmost_ids(**d, *targets);
  // Measured once, before the first layer moves. The loop below uses this fixed box, so each layer
  // gets the same offset and the layers keep their distances.
  const auto box = doc::nodes_bounds(**d, layers);
  if (!box) return std::unexpected(CommandError::invalid_params(kCmd, "nothing to move"));
  // A missing coordinate defaults to the box's own edge, which makes the offset on that axis 0.
  // With the box's left edge at 120 and x = 200, each layer moves 80 to the right.
  const double x = arg_number_or(args, "x", box->x0);
  const double y = arg_number_or(args, "y", box->y0);
  for (NodeId id : layers)
    if (auto r = move_by_page_offset(**d, id, x - box->x0, y - box->y0); !r) return std::unexpected(r.error());
  return ok_result();
}

// The custom origin when it was set for exactly these layers as the current
// selection, else the centre of their topmost members' union box.
std::optional<geom::Point> rotation_pivot(const OpenDoc& tab, const std::vector<NodeId>& ids) {
  // The vectors are compared in order, so the same layers listed in another order do not count as
  // the selection and turn about their centre. Without a custom origin the code also falls through
  // to the centre.
  if (ids == tab.selection)
    if (auto p = rotation_origin(tab)) return p;
  const auto box = doc::nodes_bounds(*tab.document, topmost_ids(*tab.document, ids));
  // Layers without bounds have no centre. The callers handle this differently: quarter_turn does
  // nothing, while transform_rotate uses 0 for a coordinate that was not given.
  if (!box) return std::nullopt;
  return geom::Point{(box->x0 + box->x1) / 2, (box->y0 + box->y1) / 2};
}

// Turns the topmost targets about a page point, each as a whole.
CommandResult turn_layers(doc::Document& d, const std::vector<NodeId>& targets, geom::Point pivot, double degrees) {
  // One pivot serves the whole list, so the layers turn together like a rigid sheet instead of
  // each about its own centre. Layers inside another target are left out, as they turn with it.
  for (NodeId id : topmost_ids(d, targets))
    if (auto r = rotate_layer_about(d, id, pivot.x, pivot.y, degrees); !r) return std::unexpected(r.error());
  return ok_result();
}

CommandResult transform_rotate(Engine& engine, const Value& args) {
  constexpr std::string_view kCmd = "transform.rotate";
  // The angle is the one argument that has to be there. It is checked first, before the targets
  // are looked up or a tab is asked for.
  auto degrees = arg_number_required(kCmd, args, "degrees");
  if (!degrees) return std::unexpected(degrees.error());
  auto targets = target_ids(kCmd, engine, args);
  if (!targets) return std::unexpected(targets.error());
  auto tab = active_tab_mut(engine);
  if (!tab) return std::unexpected(tab.error());
  const std::optional<geom::Point> pivot = rotation_pivot(**tab, *targets);
  // `cx` and `cy` fall back separately, so giving one of them moves the pivot along that axis and
  // keeps the other coordinate of the default pivot.
  const double cx = arg_number_or(args, "cx", pivot ? pivot->x : 0);
  const double cy = arg_number_or(args, "cy", pivot ? pivot->y : 0);
  return turn_layers((*tab)->document.make_mut(), *targets, {cx, cy}, *degrees);
}

// What the rotation-origin commands answer: whether the handle is shown,
// whether a custom origin applies to the selection, and the point the
// selection would turn about (0, 0 without one).
Value rotation_origin_report(const OpenDoc& tab, bool editing) {
  // The point turned about may be the plain centre of the selection, so "moved" asks separately
  // whether a custom origin is in force.
  const geom::Point at = rotation_origin_point(tab).value_or(geom::Point{0, 0});
  return Value(base::json::Object{{"editing", Value(editing)},
                                  {"moved", Value(rotation_origin(tab).has_value())},
                                  {"x", Value::f64_or_null(at.x)},
                                  {"y", Value::f64_or_null(at.y)}});
}

CommandResult transform_rotation_origin(Engine& engine, const Value& args) {
  // Kept optional, because absent and false differ: absent toggles the handle, false hides it.
  const std::optional<bool> on = arg_bool_opt(args, "on");
  auto tab = active_tab_mut(engine);
  if (!tab) return std::unexpected(tab.error());
  // Yields a pointer to the record kept for the selection, so the assignment below changes the
  // stored state and not a copy.
  auto record = selection_rotation_origin(**tab, "transform.rotationOrigin");
  if (!record) return std::unexpected(record.error());
  (*record)->shown = on.value_or(!(*record)->shown);
  return rotation_origin_report(**tab, (*record)->shown);
}

CommandResult transform_set_rotation_origin(Engine& engine, const Value& args) {
  constexpr std::string_view kCmd = "transform.setRotationOrigin";
  const std::optional<double> x = arg_number_opt(args, "x");
  const std::optional<double> y = arg_number_opt(args, "y");
  const bool reset = arg_bool_opt(args, "reset").value_or(false);
  // Checked before the tab is touched. `reset: true` is enough by itself and wins over any `x` and
  // `y` given with it; without it both coordinates are needed, and one alone is refused.
  if (!reset && !(x && y)) return std::unexpected(CommandError::invalid_params(kCmd, "give `x` and `y`, or `reset: true`"));
  auto tab = active_tab_mut(engine);
  if (!tab) return std::unexpected(tab.error());
  auto record = selection_rotation_origin(**tab, kCmd);
  if (!record) return std::unexpected(record.error());
  // An empty point stands for the reset, which gives the turning point back to the centre of the
  // selection.
  std::optional<geom::Point> point;
  if (!reset) point = geom::Point{*x, *y};
  set_rotation_origin_point(**record, *(*tab)->document, point);
  // "editing" is taken from whether there is a marker to draw, as this command does not itself
  // show or hide the handle.
  return rotation_origin_report(**tab, rotation_origin_marker(**tab).has_value());
}

// Scales each layer as the scale tool does, then puts its top-left where
// scaling about the pivot takes it.
CommandResult transform_scale(Engine& engine, const Value& args) {
  constexpr std::string_view kCmd = "transform.scale";
  auto factor = arg_number_required(kCmd, args, "factor");
  if (!factor) return std::unexpected(factor.error());
  // A factor of 0 would flatten the layers beyond recovery and a negative one would mirror them,
  // which is the job of the flip commands.
  if (*factor <= 0) return std::unexpected(CommandError::invalid_params(kCmd, "`factor` must be positive"));
  auto targets = target_ids(kCmd, engine, args);
  if (!targets) return std::unexpected(targets.error());
  auto d = active_doc_mut(engine);
  if (!d) return std::unexpected(d.error());
  doc::Document& document = **d;
  const std::vector<NodeId> layers = topmost_ids(document, *targets);
  // If no layer has bounds, an empty box stands in to give the pivot a value. The loop then skips
  // those layers, so it moves nothing.
  const geom::Bounds box = doc::nodes_bounds(document, layers).value_or(geom::Bounds{});
  // The default pivot is the top-left of the union box, so the group grows to the right and down.
  // It is fixed before the loop, as scaling the first layer would already change the box.
  const double cx = arg_number_or(args, "cx", box.x0);
  const double cy = arg_number_or(args, "cy", box.y0);
  for (NodeId id : layers) {
    // Has to be read before scale_layer changes the layer, since the new place is worked out from
    // the old one.
    const auto before = doc::world_bounds(document, id);
    if (!before) continue;
    if (auto r = scale_layer(document, id, *factor); !r) return std::unexpected(r.error());
    // Measured again instead of assumed, because the box after scaling depends on how scale_layer
    // treats the layer. The move below corrects whatever corner comes out.
    const geom::Bounds after = doc::world_bounds(document, id).value_or(*before);
    // The old corner's distance from the pivot times the factor gives the wanted corner; taking
    // off the present one leaves the offset. With cx = 100, an old left edge at 140 and factor 2,
    // the wanted edge is 40 * 2 + 100 = 180. If scaling left the edge at 140, the layer moves by
    // 40.
    const double dx = (before->x0 - cx) * *factor + cx - after.x0;
    const double dy = (before->y0 - cy) * *factor + cy - after.y0;
    if (auto r = move_by_page_offset(document, id, dx, dy); !r) return std::unexpected(r.error());
  }
  return ok_result();
}

// The direction is a template argument because a handler receives just the engine and the
// arguments. That way one body serves both flip commands.
template <bool Horizontal>
CommandResult flip(Engine& engine, const Value& args) {
  // In vector edit mode without layer ids the selected points flip instead.
  if (auto points = vectoredit::flip_touched_points(engine, args, Horizontal)) return std::move(*points);
  // Both directions report errors under the one name "flip".
  auto targets = target_ids("flip", engine, args);
  if (!targets) return std::unexpected(targets.error());
  auto d = active_doc_mut(engine);
  if (!d) return std::unexpected(d.error());
  const std::vector<NodeId> layers = topmost_ids(**d, *targets);
  const auto box = doc::nodes_bounds(**d, layers);
  // With nothing to measure there is no axis to mirror about, and the command succeeds without a
  // change.
  if (!box) return ok_result();
  // The axis runs through the middle of the union box, not of each layer, so layers on the left
  // and right trade places and the box as a whole stays where it was.
  const double cx = (box->x0 + box->x1) / 2;
  const double cy = (box->y0 + box->y1) / 2;
  for (NodeId id : layers) {
    // Mirrors in page space, where x becomes 2 * cx - x: the parts that make up x (a, c and e)
    // change sign and e is shifted by 2 * cx. For a box from 100 to 300, cx is 200. An unrotated
    // layer 50 wide at 100 gets a = -1 and e = 300, so it now covers 250 to 300. The vertical case
    // does the same with b, d and f.
    geom::Transform w = doc::world_transform(**d, id);
    if (Horizontal)
      w = {-w.a, w.b, -w.c, w.d, 2 * cx - w.e, w.f};
    else
      w = {w.a, -w.b, w.c, -w.d, w.e, 2 * cy - w.f};
    if (auto r = set_page_transform(**d, id, w); !r) return std::unexpected(r.error());
  }
  return ok_result();
}

// Degrees are counted so that a positive angle turns left and a negative one right, as the
// registrations of 90 and -90 show.
template <int Degrees>
CommandResult quarter_turn(Engine& engine, const Value& args) {
  // An answer here, be it a result or an error, ends the command. An empty one means that the
  // points were not meant, and the layers turn instead.
  if (auto points = vectoredit::rotate_touched_points(engine, args, Degrees)) return std::move(*points);
  auto targets = target_ids("rotate", engine, args);
  if (!targets) return std::unexpected(targets.error());
  auto tab = active_tab_mut(engine);
  if (!tab) return std::unexpected(tab.error());
  const std::optional<geom::Point> pivot = rotation_pivot(**tab, *targets);
  // Unlike transform_rotate, this takes no pivot from the arguments, so without bounds there is
  // nothing to turn about and the command succeeds unchanged.
  if (!pivot) return ok_result();
  return turn_layers((*tab)->document.make_mut(), *targets, *pivot, Degrees);
}

}  // namespace

// The align, distribute, arrange and transform list, in the order menus and
// listings show it.
void register_arrange_commands(CommandRegistry& r) {
  using namespace arrange_cmd;
  // The help texts are string literals, which live as long as the program, so a view of them held
  // by the registry stays valid after this function returns.
  constexpr std::string_view kIds = "{ids?}";
  constexpr std::string_view kSpacing = "{ids?, spacing?}";
  constexpr std::string_view kPointsHelp = "{ids?} (in vector edit mode without ids: the selected points)";
  r.add({.id = "align.left", .label = "Align left", .params_help = kIds, .handler = align_left,
         .edits_document = true});
  r.add({.id = "align.hcenter", .label = "Align horizontal centers", .params_help = kIds,
         .handler = align_hcenter, .edits_document = true});
  r.add({.id = "align.right", .label = "Align right", .params_help = kIds, .handler = align_right,
         .edits_document = true});
  r.add({.id = "align.top", .label = "Align top", .params_help = kIds, .handler = align_top,
         .edits_document = true});
  r.add({.id = "align.vcenter", .label = "Align vertical centers", .params_help = kIds,
         .handler = align_vcenter, .edits_document = true});
  r.add({.id = "align.bottom", .label = "Align bottom", .params_help = kIds, .handler = align_bottom,
         .edits_document = true});
  r.add({.id = "distribute.horizontal", .label = "Distribute horizontal spacing", .params_help = kSpacing,
         .handler = distribute_horizontal, .edits_document = true});
  r.add({.id = "distribute.vertical", .label = "Distribute vertical spacing", .params_help = kSpacing,
         .handler = distribute_vertical, .edits_document = true});
  r.add({.id = "arrange.tidy", .label = "Tidy up", .params_help = kSpacing, .handler = tidy,
         .edits_document = true});
  r.add({.id = "arrange.packH", .label = "Pack horizontal", .params_help = kIds, .handler = pack_horizontal,
         .edits_document = true});
  r.add({.id = "arrange.packV", .label = "Pack vertical", .params_help = kIds, .handler = pack_vertical,
         .edits_document = true});
  r.add({.id = "arrange.roundToPixels", .label = "Round to pixels", .params_help = kIds,
         .handler = round_to_pixels, .edits_document = true});
  r.add({.id = "arrange.front", .label = "Bring to front", .params_help = kIds, .handler = bring_to_front,
         .edits_document = true});
  r.add({.id = "arrange.forward", .label = "Bring forward", .params_help = kIds, .handler = bring_forward,
         .edits_document = true});
  r.add({.id = "arrange.backward", .label = "Send backward", .params_help = kIds, .handler = send_backward,
         .edits_document = true});
  r.add({.id = "arrange.back", .label = "Send to back", .params_help = kIds, .handler = send_to_back,
         .edits_document = true});
  // `object.flipH` and `object.flipV` share one template. True mirrors left to right, false top to
  // bottom; swapping the two would compile without a complaint.
  r.add({.id = "object.flipH", .label = "Flip horizontal", .params_help = kPointsHelp, .handler = flip<true>,
         .edits_document = true});
  r.add({.id = "object.flipV", .label = "Flip vertical", .params_help = kPointsHelp, .handler = flip<false>,
         .edits_document = true});
  // These three turn about the custom origin or the centre and accept no pivot. `transform.rotate`
  // is the one that takes a free angle and its own pivot.
  r.add({.id = "object.rotate180", .label = "Rotate 180°", .params_help = kPointsHelp,
         .handler = quarter_turn<180>, .edits_document = true});
  r.add({.id = "object.rotateLeft", .label = "Rotate 90° left", .params_help = kPointsHelp,
         .handler = quarter_turn<90>, .edits_document = true});
  r.add({.id = "object.rotateRight", .label = "Rotate 90° right", .params_help = kPointsHelp,
         .handler = quarter_turn<-90>, .edits_document = true});
  r.add({.id = "transform.move",
         .label = "Move",
         .params_help = "{ids?, dx, dy}  (page units)",
         .handler = transform_move,
         .edits_document = true});
  r.add({.id = "transform.moveTo",
         .label = "Move to",
         .params_help = "{ids?, x, y} (page coordinates of the selection's top-left)",
         .handler = transform_move_to,
         .edits_document = true});
  r.add({.id = "transform.rotate",
         .label = "Rotate",
         .params_help = "{ids?, degrees, cx?, cy? (pivot, page coords; default the selection's rotation origin, "
                        "else its centre)}",
         .handler = transform_rotate,
         .edits_document = true});
  // Not marked as a document edit, nor is `transform.setRotationOrigin`: both write to the
  // selection's rotation record in the tab and just read the document.
  r.add({.id = "transform.rotationOrigin",
         .label = "Move rotation origin",
         .params_help = "{on? (default: toggles)} — shows the selection's rotation origin to drag (Escape hides "
                        "it); not saved",
         .handler = transform_rotation_origin,
         .edits_document = false});
  r.add({.id = "transform.setRotationOrigin",
         .label = "Set rotation origin",
         .params_help = "{x, y (page coords) | reset: true} — the point the selection turns about (default its "
                        "centre); kept while the selection lasts, not saved",
         .handler = transform_set_rotation_origin,
         .edits_document = false});
  r.add({.id = "transform.scale",
         .label = "Scale",
         .params_help = "{ids?, factor, cx?, cy? (pivot; default top-left)} — scales size, strokes, effects, text "
                        "(the K tool)",
         .handler = transform_scale,
         .edits_document = true});
  // Handled by the structure commands, not in this module. Its anchor names are the same nine, in
  // the same order, that `tool.scaleAnchor` accepts.
  r.add({.id = "transform.resize",
         .label = "Resize",
         .params_help = "{ids?, width?, height?, anchor? (tl|t|tr|l|c|r|bl|b|br)}",
         .handler = structure_cmd::resize_layers,
         .edits_document = true});
}

}  // namespace sketvane::engine
