#pragma once

// An operation typed into a field that shows "Mixed" ("+10", "*2", "/2"):
// each listed layer's own value of the property is combined with the
// operand, and every layer gets a "node.set" of its own inside one gesture
// titled "Edit", so one undo step restores them all. The plan is worked out
// in full from one copy of the active document before the first command
// runs, so an earlier command of the plan cannot change a later layer's
// starting value.

#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "doc/tree/document.hpp"
#include "ui/right/field_edit.hpp"

namespace sketvane::ui {

// The value a field shows for one layer of the properties that take
// arithmetic; none for any other key. Rounding is half away from zero.
std::optional<double> arithmetic_current_value(const doc::Document& document, const doc::Node& node,
                                               std::string_view key);

// A layer's rotation as its field shows it: −atan2(b, a) of its own
// transform in degrees, within (−180, 180] (counter-clockwise on screen is
// positive), to two decimals. Below 1e-9° it is 0, and a turn that rounds
// to −180 reads 180, so a half turn with rounding noise never shows −180.
double shown_rotation(const doc::Node& node);

// True for "cornerRadius", "strokeWeight", "opacity", "x", "y",
// "rotation", "width" and "height".
bool takes_arithmetic(std::string_view key);

struct ArithmeticStep {
  doc::NodeId id = 0;
  double value = 0;
  friend bool operator==(const ArithmeticStep&, const ArithmeticStep&) = default;
};

// One step per listed layer that exists, in list order; a division by 0 or
// a result that is not finite leaves the layer out.
std::vector<ArithmeticStep> arithmetic_plan(const doc::Document& document, std::span<const doc::NodeId> ids,
                                            std::string_view key, const FieldArithmetic& op);

// Runs the plan on the active document: nothing for an empty plan or a
// refused gesture; a refused layer is reported under "node.set" and the
// others still change.
void apply_arithmetic_edit(EditorApp& app, std::span<const doc::NodeId> ids, std::string_view key,
                           NodeSetBuilder rule, const FieldArithmetic& op);

}  // namespace sketvane::ui
