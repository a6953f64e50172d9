// The arrow-key nudges: free layers move by the nudge amount, layers that
// an auto layout places move one place in it, and "transform.nudgeSize"
// grows or shrinks layers with their top-left corner fixed.

#include <cmath>
#include <map>
#include <optional>
#include <vector>

#include "base/json/value.hpp"
#include "doc/tree/document.hpp"
#include "engine/canvas/layout_nudge.hpp"
#include "engine/cmd/structure_p.hpp"
#include "engine/core/args.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/engine.hpp"
#include "engine/support/structure_helpers.hpp"

namespace sketvane::engine::structure_cmd {

namespace {

using base::json::Array;
using base::json::Object;
using doc::NodeType;

// Turns the direction factors in the arguments, times the small or big nudge preference, into
// edits of the topmost target layers. nudge_layers works on a private copy in two passes: first
// the transforms of free layers, then one place per axis for the children of auto layouts. It
// writes that copy back at the end, so an error on the way leaves the open document untouched.
// nudge_size keeps no copy; it passes one layer at a time to resize_layers and stops at the first
// failure.
constexpr std::string_view kNudge = "transform.nudge";
constexpr std::string_view kNudgeSize = "transform.nudgeSize";

double nudge_amount(const Engine& engine, const Value& args) {
  const Value* big = arg_value(args, "big");
  // A missing "big", or a value that doesn't read as a boolean, counts as false and gives the
  // small amount.
  const bool use_big = big && value_as_bool(*big).value_or(false);
  return use_big ? engine.prefs.nudge_big : engine.prefs.nudge_small;
}

// A visible, not absolute child of a frame-like layer with auto layout.
bool is_flow_child(const doc::Document& d, const doc::Node& n) {
  // The test for a parent comes before the lookup below, which dereferences `parent`; a layer
  // without one is free.
  if (!n.visible || n.child_layout->absolute || !n.parent) return false;
  const doc::Node* p = d.node(*n.parent);
  if (!p || !p->layout) return false;
  return p->is(NodeType::Frame) || p->is(NodeType::Component) || p->is(NodeType::ComponentSet) ||
         p->is(NodeType::Instance);
}

}  // namespace

CommandResult nudge_layers(Engine& engine, const Value& args) {
  const double amount = nudge_amount(engine, args);
  const double dx = arg_number_or(args, "dx", 0);
  const double dy = arg_number_or(args, "dy", 0);
  auto targets = target_ids(kNudge, engine, args);
  if (!targets) return std::unexpected(targets.error());
  const OpenDoc* tab = engine.active_tab();
  if (!tab) return std::unexpected(CommandError::no_open_document());
  // The moves run on a copy, taken over only when a layer moved, so a nudge
  // that moves nothing leaves no undo step.
  doc::Document work = *tab->document;
  const std::vector<NodeId> layers = topmost_ids(work, *targets);
  bool changed = false;

  const double mx = dx * amount;
  const double my = dy * amount;
  for (NodeId id : layers) {
    const doc::Node* n = work.node(id);
    if (!n) return std::unexpected(CommandError::no_such_node(id));
    // Flow children are left to the step pass below, since the layout decides their position. A
    // zero offset writes nothing, so it doesn't set `changed`.
    if (is_flow_child(work, *n) || (mx == 0 && my == 0)) continue;
    const double e = n->transform.e + mx;
    const double f = n->transform.f + my;
    // A huge factor can overflow the sum to infinity. Returning here drops the copy, including
    // layers already moved in it.
    if (!std::isfinite(e) || !std::isfinite(f))
      return std::unexpected(CommandError::invalid_params(kNudge, "the nudge would move layers out of range"));
    doc::Node* w = work.get_node_mut(id);
    w->transform.e = e;
    w->transform.f = f;
    changed = true;
  }

  struct Step {
    bool horizontal;
    bool forward;
  };
  std::vector<Step> steps;
  // Only the sign counts for a flow child: a dx of 3 and a dx of 0.5 both make one step forward.
  // The horizontal step runs before the vertical one.
  if (std::isfinite(dx) && dx != 0) steps.push_back({true, dx > 0});
  if (std::isfinite(dy) && dy != 0) steps.push_back({false, dy > 0});
  for (const Step& step : steps) {
    // Grouped again for each step: the first step may have carried layers
    // into another frame.
    std::map<NodeId, std::vector<NodeId>> by_parent;
    for (NodeId id : layers) {
      const doc::Node* n = work.node(id);
      if (n && is_flow_child(work, *n)) by_parent[*n->parent].push_back(id);
    }
    for (const auto& [parent, group] : by_parent) {
      auto moved = nudge_selection(work, parent, group, step.horizontal, step.forward);
      if (!moved) return std::unexpected(moved.error());
      // Keeps an earlier true, as a later group that can't move must not hide a move already made.
      changed = changed || *moved;
    }
  }
  if (!changed) return ok_result();
  auto d = active_doc_mut(engine);
  if (!d) return std::unexpected(d.error());
  **d = std::move(work);
  return ok_result();
}

CommandResult nudge_size(Engine& engine, const Value& args) {
  const double amount = nudge_amount(engine, args);
  const double dw = arg_number_or(args, "dw", 0) * amount;
  const double dh = arg_number_or(args, "dh", 0) * amount;
  auto targets = target_ids(kNudgeSize, engine, args);
  if (!targets) return std::unexpected(targets.error());
  const OpenDoc* tab = engine.active_tab();
  if (!tab) return std::unexpected(CommandError::no_open_document());
  const std::vector<NodeId> layers = topmost_ids(*tab->document, *targets);
  for (NodeId id : layers) {
    // Looked up again for each layer, because the resize before it went through the engine and may
    // have changed the document. A layer that is gone by now is skipped.
    const OpenDoc* now = engine.active_tab();
    const doc::Node* n = now ? now->document->node(id) : nullptr;
    if (!n) continue;
    Object resize{{"ids", Value(Array{Value(id)})}};
    // Clamped at zero: a width of 5 with dw of -10 gives 0, not -5. An axis without a change is
    // left out of the request.
    if (dw != 0) resize.insert("width", Value::from_f64(std::max(n->width + dw, 0.0)).value_or(Value()));
    if (dh != 0) resize.insert("height", Value::from_f64(std::max(n->height + dh, 0.0)).value_or(Value()));
    auto r = resize_layers(engine, Value(std::move(resize)));
    if (!r) return r;
  }
  return ok_result();
}

}  // namespace sketvane::engine::structure_cmd
