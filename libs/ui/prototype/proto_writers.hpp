#pragma once

// The JSON the prototype editor sends: its trigger, transition, easing,
// action, conditional block and expression values written in the forms the
// engine's prototype readers take, for the "trigger", "transition",
// "easing", "action" and "condition" arguments of the prototype commands.
// They never fail: a number that is not finite is written as null (the
// engine then refuses it with its own text), and an expression or action
// tree deeper than any reader takes is cut off with null there.

#include "base/json/value.hpp"
#include "doc/prototype/prototype.hpp"
#include "doc/variables/expr.hpp"

namespace sketvane::ui {

// {"type": "onClick" ... "keyPress"}, with "ms" for afterDelay and "key"
// for keyPress.
base::json::Value trigger_to_value_in_ui(const doc::Trigger& trigger);
// {"type"}, and "direction" only for the kinds that move (moveIn on).
base::json::Value transition_to_value_in_ui(const doc::Transition& transition);
// A bare text for the easings without data; {"customBezier": {...}} and
// {"customSpring": {...}} for the others.
base::json::Value easing_to_value_in_ui(const doc::Easing& easing);
// {"type", ...} with only the keys the kind carries: no "preserve_scroll"
// when false, no scrollTo "offset" at (0, 0), "background": null for an
// overlay without one, setVariable's "value" always (null when empty).
base::json::Value action_to_value_in_ui(const doc::Action& action);
// {"value": ...}, {"op": {"op", "args"}}, {"mode": {"collection"}} or
// {"inMode": {"variable", "mode"}}.
base::json::Value expr_to_value_in_ui(const doc::Expr& expr);

base::json::Value direction_to_value(doc::Direction direction);
base::json::Value overlay_position_to_value(doc::OverlayPosition position);
base::json::Value expr_op_to_value(doc::ExprOp op);

}  // namespace sketvane::ui
