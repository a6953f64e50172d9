// Moving, turning and resizing layers by exact amounts in page coordinates.

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "doc/tree/geometry.hpp"
#include "doc/tree/tree.hpp"
#include "engine/args.hpp"
#include "engine/cmd/modules.hpp"
#include "engine/cmd/structure_p.hpp"
#include "engine/cmd/transform_p.hpp"
#include "engine/dispatch.hpp"
#include "engine/engine.hpp"
#include "engine/registry.hpp"
#include "engine/rotation_origin.hpp"
#include "engine/structure_helpers.hpp"
#include "geom/transform.hpp"

namespace sketvane::engine {

// Moves one layer by (dx, dy) on its page, whatever the transforms of its
// ancestors: only the translation changes. An ancestor chain that can't be
// undone (|det| at most 1e-12) would give a non-finite transform, so the
// layer is refused rather than moved there.
std::expected<void, CommandError> move_by_page_offset(doc::Document& document, NodeId id, double dx, double dy) {
  const doc::Node* n = document.node(id);
  if (!n) return std::unexpected(CommandError::no_such_node(id));
  const geom::Transform m = n->parent ? doc::world_transform(document, *n->parent) : geom::Transform{};
  if (std::abs(m.a * m.d - m.b * m.c) <= 1e-12)
    return std::unexpected(CommandError::failed("the layer's parent can't be moved through"));
  const geom::Transform shift{1, 0, 0, 1, dx, dy};
  const geom::Transform t =
      geom::affine_mul(geom::affine_inverse(m), geom::affine_mul(shift, geom::affine_mul(m, n->transform)));
  if (!t.is_finite()) return std::unexpected(CommandError::failed("the move would take the layer out of range"));
  document.get_node_mut(id)->transform = t;
  return {};
}

namespace {

using base::json::Value;

std::optional<double> number_member(const Value& args, std::string_view name) {
  const Value* v = arg_value(args, name);
  return v ? value_as_number(*v) : std::nullopt;
}

CommandResult transform_move(Engine& engine, const Value& args) {
  const double dx = number_member(args, "dx").value_or(0);
  const double dy = number_member(args, "dy").value_or(0);
  auto targets = target_ids("transform.move", engine, args);
  if (!targets) return std::unexpected(targets.error());
  auto d = active_doc_mut(engine);
  if (!d) return std::unexpected(d.error());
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
  const auto box = doc::nodes_bounds(**d, layers);
  if (!box) return std::unexpected(CommandError::invalid_params(kCmd, "nothing to move"));
  const double x = number_member(args, "x").value_or(box->x0);
  const double y = number_member(args, "y").value_or(box->y0);
  for (NodeId id : layers)
    if (auto r = move_by_page_offset(**d, id, x - box->x0, y - box->y0); !r) return std::unexpected(r.error());
  return ok_result();
}

// The custom origin when it was set for exactly these layers as the current
// selection, else the centre of their topmost members' union box.
std::optional<geom::Point> rotation_pivot(const OpenDoc& tab, const std::vector<NodeId>& ids) {
  if (ids == tab.selection)
    if (auto p = rotation_origin(tab)) return p;
  const auto box = doc::nodes_bounds(*tab.document, topmost_ids(*tab.document, ids));
  if (!box) return std::nullopt;
  return geom::Point{(box->x0 + box->x1) / 2, (box->y0 + box->y1) / 2};
}

// Turns the topmost targets about a page point, each as a whole.
CommandResult turn_layers(doc::Document& d, const std::vector<NodeId>& targets, geom::Point pivot, double degrees) {
  for (NodeId id : topmost_ids(d, targets)) {
    if (!d.node(id)) return std::unexpected(CommandError::no_such_node(id));
    const geom::Transform turned = geom::rotate_about(doc::world_transform(d, id), pivot.x, pivot.y, degrees);
    if (auto r = doc::set_world_transform(d, id, turned); !r) return std::unexpected(doc::command_error_from(r.error()));
  }
  return ok_result();
}

CommandResult transform_rotate(Engine& engine, const Value& args) {
  constexpr std::string_view kCmd = "transform.rotate";
  auto degrees = arg_number_required(kCmd, args, "degrees");
  if (!degrees) return std::unexpected(degrees.error());
  auto targets = target_ids(kCmd, engine, args);
  if (!targets) return std::unexpected(targets.error());
  auto tab = active_tab_mut(engine);
  if (!tab) return std::unexpected(tab.error());
  const std::optional<geom::Point> pivot = rotation_pivot(**tab, *targets);
  const double cx = number_member(args, "cx").value_or(pivot ? pivot->x : 0);
  const double cy = number_member(args, "cy").value_or(pivot ? pivot->y : 0);
  return turn_layers((*tab)->document.make_mut(), *targets, {cx, cy}, *degrees);
}

// Point edits of the edited vector belong to vector editing, which has no
// flip or turn of selected points yet: say so rather than turn the layers.
std::expected<void, CommandError> refuse_point_edit(const Engine& engine, const Value& args, std::string_view id) {
  if (arg_value(args, "ids") || arg_value(args, "id")) return {};
  const OpenDoc* tab = engine.active_tab();
  if (!tab || !tab->edit.vector_edit || tab->edit.vector_edit->selection.empty()) return {};
  return std::unexpected(CommandError::not_available(std::string(id), "flipping and turning selected points isn't available yet"));
}

template <bool Horizontal>
CommandResult flip(Engine& engine, const Value& args) {
  if (auto refused = refuse_point_edit(engine, args, Horizontal ? "object.flipH" : "object.flipV"); !refused)
    return std::unexpected(refused.error());
  auto targets = target_ids("flip", engine, args);
  if (!targets) return std::unexpected(targets.error());
  auto d = active_doc_mut(engine);
  if (!d) return std::unexpected(d.error());
  const std::vector<NodeId> layers = topmost_ids(**d, *targets);
  const auto box = doc::nodes_bounds(**d, layers);
  if (!box) return ok_result();
  const double cx = (box->x0 + box->x1) / 2;
  const double cy = (box->y0 + box->y1) / 2;
  for (NodeId id : layers) {
    geom::Transform w = doc::world_transform(**d, id);
    if (Horizontal)
      w = {-w.a, w.b, -w.c, w.d, 2 * cx - w.e, w.f};
    else
      w = {w.a, -w.b, w.c, -w.d, w.e, 2 * cy - w.f};
    if (auto r = doc::set_world_transform(**d, id, w); !r) return std::unexpected(doc::command_error_from(r.error()));
  }
  return ok_result();
}

template <int Degrees>
CommandResult quarter_turn(Engine& engine, const Value& args) {
  constexpr std::string_view kId = Degrees == 180 ? "object.rotate180" : Degrees == 90 ? "object.rotateLeft" : "object.rotateRight";
  if (auto refused = refuse_point_edit(engine, args, kId); !refused) return std::unexpected(refused.error());
  auto targets = target_ids("rotate", engine, args);
  if (!targets) return std::unexpected(targets.error());
  auto tab = active_tab_mut(engine);
  if (!tab) return std::unexpected(tab.error());
  const std::optional<geom::Point> pivot = rotation_pivot(**tab, *targets);
  if (!pivot) return ok_result();
  return turn_layers((*tab)->document.make_mut(), *targets, *pivot, Degrees);
}

}  // namespace

// The arrange and transform list. Align, distribute, stacking, the rotation
// origin and scaling take their places in it as they land.
void register_arrange_commands(CommandRegistry& r) {
  constexpr std::string_view kPointsHelp = "{ids?} (in vector edit mode without ids: the selected points)";
  r.add({.id = "object.flipH", .label = "Flip horizontal", .params_help = kPointsHelp, .handler = flip<true>,
         .edits_document = true});
  r.add({.id = "object.flipV", .label = "Flip vertical", .params_help = kPointsHelp, .handler = flip<false>,
         .edits_document = true});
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
  r.add({.id = "transform.resize",
         .label = "Resize",
         .params_help = "{ids?, width?, height?, anchor? (tl|t|tr|l|c|r|bl|b|br)}",
         .handler = structure_cmd::resize_layers,
         .edits_document = true});
}

}  // namespace sketvane::engine
