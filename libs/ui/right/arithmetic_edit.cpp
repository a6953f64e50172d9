/*
 * Turns one typed operation into a target value per layer and writes the targets back as commands.
 * apply_arithmetic_edit gets the targets from arithmetic_plan, which reads each starting value
 * through arithmetic_current_value in the unit the field shows. The caller's rule then converts
 * each target into command arguments, so units and limits are not handled here.
 */
#include "ui/right/arithmetic_edit.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "doc/tree/geometry.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/undo.hpp"
#include "ui/command_runner.hpp"
#include "ui/editor_app.hpp"

namespace sketvane::ui {

namespace {

// Keep in step with arithmetic_current_value: a key added only here would be accepted by
// takes_arithmetic and then give an empty plan.
constexpr std::array<std::string_view, 8> kKeys = {"cornerRadius", "strokeWeight", "opacity", "x",
                                                   "y",            "rotation",     "width",   "height"};

double hundredths(double v) { return std::round(v * 100.0) / 100.0; }


// Uneven corners count as their largest: {4, 8, 0, 0} gives 8.
double corner_radius(const doc::Corners& corners) {
  const auto& r = corners.radii;
  if (r[0] == r[1] && r[1] == r[2] && r[2] == r[3]) return r[0];
  return std::max({r[0], r[1], r[2], r[3], 0.0});
}

}  // namespace

double shown_rotation(const doc::Node& node) {
  double r = -std::atan2(node.transform.b, node.transform.a) * 57.29577951308232;
  if (std::abs(r) < 1e-9) r = 0;
  if (r <= -180.0) r += 360.0;
  double shown = hundredths(r);
  // Needed again after rounding: -179.999 passes the first check, rounds to -180 and becomes 180
  // here.
  if (shown <= -180.0) shown += 360.0;
  // Also drops the sign of a negative zero: -0.001 rounds to -0.0, which compares equal to 0.
  return shown == 0 ? 0.0 : shown;
}

bool takes_arithmetic(std::string_view key) { return std::ranges::find(kKeys, key) != kKeys.end(); }

std::optional<double> arithmetic_current_value(const doc::Document& document, const doc::Node& node,
                                               std::string_view key) {
  if (key == "cornerRadius") return corner_radius(node.cold().corners);
  if (key == "strokeWeight") return node.stroke->weight;
  if (key == "opacity") return std::round(static_cast<double>(node.opacity) * 100.0);
  if (key == "x" || key == "y") {
    const geom::Transform t = doc::frame_relative_transform(document, node.id);
    return hundredths(key == "x" ? t.e : t.f);
  }
  if (key == "rotation") return shown_rotation(node);
  if (key == "width") return hundredths(node.width);
  if (key == "height") return hundredths(node.height);
  return std::nullopt;
}

std::vector<ArithmeticStep> arithmetic_plan(const doc::Document& document, std::span<const doc::NodeId> ids,
                                            std::string_view key, const FieldArithmetic& op) {
  std::vector<ArithmeticStep> plan;
  plan.reserve(ids.size());
  for (const doc::NodeId id : ids) {
    const doc::Node* node = document.node(id);
    if (!node) continue;
    const std::optional<double> current = arithmetic_current_value(document, *node, key);
    if (!current) continue;
    double value = *current;
    switch (op.op) {
      case ArithOp::Add:
        value += op.value;
        break;
      case ArithOp::Multiply:
        value *= op.value;
        break;
      case ArithOp::Divide:
        // Inside the switch, continue moves on to the next layer, so nothing is planned for this
        // one.
        if (op.value == 0) continue;
        value /= op.value;
        break;
    }
    if (!std::isfinite(value)) continue;
    plan.push_back({id, value});
  }
  return plan;
}

void apply_arithmetic_edit(EditorApp& app, std::span<const doc::NodeId> ids, std::string_view key,
                           NodeSetBuilder rule, const FieldArithmetic& op) {
  const engine::OpenDoc* tab = app.engine.active_tab();
  if (!tab) return;
  // One copy of the document for the whole plan.
  const engine::DocHandle document = tab->document;
  const std::vector<ArithmeticStep> plan = arithmetic_plan(*document, ids, key, op);
  // Leaves before a gesture is opened, so an entry without effect adds no undo step.
  if (plan.empty()) return;
  if (!engine::begin_gesture(app.engine, "Edit")) return;
  for (const ArithmeticStep& step : plan) {
    const doc::NodeId one[] = {step.id};
    // The target goes in as computed: a layer at 180 degrees plus 10 is passed on as 190.
    auto done = engine::execute_command(app.engine, "node.set", rule(std::span<const doc::NodeId>(one), key, step.value));
    // The loop goes on after an error, so the gesture is still finished below.
    if (!done) report_command_error(app, "node.set", done.error());
  }
  (void)engine::finish_gesture(app.engine);
}

}  // namespace sketvane::ui
