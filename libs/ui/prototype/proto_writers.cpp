/*
 * Turns the editor's triggers, transitions, easings, actions and expressions into JSON values.
 * Triggers, transitions and named easings take their name from a table read by the variant's
 * index, so each table must keep the order of the variant's alternatives. Actions and expressions
 * are walked recursively, each with its own depth count, and a branch that goes too deep becomes
 * null instead of being followed further. Numbers that are not finite also become null. The
 * functions share no state, so they can be called in any order.
 */
#include "ui/prototype/proto_writers.hpp"

#include <cstddef>
#include <string_view>
#include <type_traits>
#include <variant>

#include "base/json/typed_codec.hpp"
#include "doc/prototype/prototype_enums_json.hpp"
#include "doc/prototype/prototype_json.hpp"
#include "doc/variables/expr_op_json.hpp"
#include "engine/json/arg_writers.hpp"

namespace sketvane::ui {

namespace json = base::json;
using json::Array;
using json::Object;
using json::Value;

namespace {

// JSON has no NaN or infinity, so such a number is written as null. Points, colour channels and
// easing parameters all pass through here.
Value number(double d) { return Value::f64_or_null(d); }

// A point is an array in the order x, y, not an object with named members: (3, 4) becomes [3, 4].
Value point(const geom::Point& p) { return Value(Array{number(p.x), number(p.y)}); }

Value colour(const doc::Color& c) {
  return Value(Object{{"r", number(c.r)}, {"g", number(c.g)}, {"b", number(c.b)}, {"a", number(c.a)}});
}

// A literal in its document form. One that has none (a number or colour
// that is not finite) keeps its type with a null value, which the engine
// refuses, rather than a value that reads as something else.
Value variable_value(const doc::VariableValue& v) {
  if (auto written = engine::variable_value_to_value_in_ui(v)) return std::move(*written);
  // The names follow the order of the variant's alternatives. The remainder keeps the index within
  // the five names whatever index() returns.
  static constexpr std::string_view kTypes[] = {"color", "number", "string", "boolean", "alias"};
  return Value(Object{{"type", Value(kTypes[v.value.index() % std::size(kTypes)])}, {"value", Value()}});
}

// Depth guards: documents and arguments never hold deeper trees than
// these (their readers refuse them), so only a tree the editor built wrong
// could meet them.
Value expr_at(const doc::Expr& expr, int depth) {
  // The root has depth 0, so nodes down to and including kMaxExprDepth are written and one a level
  // deeper becomes null. This also bounds the recursion.
  if (depth > doc::kMaxExprDepth) return Value();
  if (const auto* v = std::get_if<doc::Expr::Value>(&expr.value)) return Value(Object{{"value", variable_value(v->value)}});
  if (const auto* op = std::get_if<doc::Expr::Op>(&expr.value)) {
    Array args;
    args.reserve(op->args.size());
    // The arguments keep their order, and one that is too deep leaves a null in its place, so the
    // number of arguments doesn't change.
    for (const doc::Expr& arg : op->args) args.push_back(expr_at(arg, depth + 1));
    // The outer "op" says which form of expression this is and the inner "op" names the operator,
    // with "args" beside it.
    return Value(Object{{"op", Value(Object{{"op", expr_op_to_value(op->op)}, {"args", Value(std::move(args))}})}});
  }
  if (const auto* mode = std::get_if<doc::Expr::Mode>(&expr.value))
    return Value(Object{{"mode", Value(Object{{"collection", Value(mode->collection)}})}});
  // The other three forms have returned by now. A form added to the variant without a branch above
  // would make std::get throw here.
  const auto& in_mode = std::get<doc::Expr::InMode>(expr.value);
  return Value(
      Object{{"inMode", Value(Object{{"variable", Value(in_mode.variable)}, {"mode", Value(in_mode.mode)}})}});
}

// Declared ahead because actions and blocks call each other: a conditional holds blocks, and each
// block holds actions.
Value action_at(const doc::Action& action, std::size_t depth);

Value block_at(const doc::ConditionalBlock& block, std::size_t depth) {
  Object out;
  // A block without a condition has no "condition" key at all. The expression starts again at
  // depth 0, because its limit is separate from that on nested conditionals.
  if (block.condition) out.insert("condition", expr_at(*block.condition, 0));
  Array actions;
  actions.reserve(block.actions.size());
  // The depth is passed on unchanged, as the conditional has already added the level for its
  // blocks.
  for (const doc::Action& a : block.actions) actions.push_back(action_at(a, depth));
  out.insert("actions", Value(std::move(actions)));
  return Value(std::move(out));
}

Value action_at(const doc::Action& action, std::size_t depth) {
  using A = doc::Action;
  const auto typed = [](std::string_view type) { return Object{{"type", Value(type)}}; };
  return std::visit(
      [&](const auto& x) -> Value {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, A::Navigate>) {
          Object o = typed("navigate");
          o.insert("dest", Value(x.dest));
          // Written only when true, so a missing key stands for false.
          if (x.preserve_scroll) o.insert("preserve_scroll", Value(true));
          return Value(std::move(o));
        } else if constexpr (std::is_same_v<T, A::Back>) {
          return Value(typed("back"));
        } else if constexpr (std::is_same_v<T, A::ScrollTo>) {
          Object o = typed("scrollTo");
          o.insert("dest", Value(x.dest));
          // A component that is not finite is not 0: it is written (as null).
          if (x.offset && !(x.offset->x == 0 && x.offset->y == 0)) o.insert("offset", point(*x.offset));
          return Value(std::move(o));
        } else if constexpr (std::is_same_v<T, A::OpenOverlay>) {
          Object o = typed("openOverlay");
          o.insert("dest", Value(x.dest));
          o.insert("position", overlay_position_to_value(x.position));
          o.insert("close_on_outside", Value(x.close_on_outside));
          // An overlay without a background is written with an explicit null, whereas a missing
          // offset leaves its key out.
          o.insert("background", x.background ? colour(*x.background) : Value());
          if (x.offset) o.insert("offset", point(*x.offset));
          return Value(std::move(o));
        } else if constexpr (std::is_same_v<T, A::SwapOverlay>) {
          Object o = typed("swapOverlay");
          o.insert("dest", Value(x.dest));
          return Value(std::move(o));
        } else if constexpr (std::is_same_v<T, A::CloseOverlay>) {
          return Value(typed("closeOverlay"));
        } else if constexpr (std::is_same_v<T, A::OpenUrl>) {
          Object o = typed("openUrl");
          o.insert("url", Value(x.url));
          return Value(std::move(o));
        } else if constexpr (std::is_same_v<T, A::ChangeTo>) {
          Object o = typed("changeTo");
          o.insert("dest", Value(x.dest));
          return Value(std::move(o));
        } else if constexpr (std::is_same_v<T, A::SetVariable>) {
          Object o = typed("setVariable");
          o.insert("variable", Value(x.variable));
          // The "value" key is present even when no value is set, then as null, while "expr"
          // appears only when there is an expression.
          o.insert("value", x.value ? variable_value(*x.value) : Value());
          if (x.expr) o.insert("expr", expr_at(*x.expr, 0));
          return Value(std::move(o));
        } else if constexpr (std::is_same_v<T, A::SetVariableMode>) {
          Object o = typed("setVariableMode");
          o.insert("collection", Value(x.collection));
          o.insert("mode", Value(x.mode));
          return Value(std::move(o));
        } else {
          // Makes a newly added action kind a compile error until it has a branch, instead of
          // letting it be treated as a conditional.
          static_assert(std::is_same_v<T, A::Conditional>);
          // An outermost conditional has depth 0, so with a limit of 3 depths 0, 1 and 2 would be
          // written and the next one would become null. The null keeps the action's place in its
          // list.
          if (depth >= doc::kMaxConditionalNesting) return Value();
          Object o = typed("conditional");
          Array blocks;
          blocks.reserve(x.blocks.size());
          for (const doc::ConditionalBlock& b : x.blocks) blocks.push_back(block_at(b, depth + 1));
          o.insert("blocks", Value(std::move(blocks)));
          return Value(std::move(o));
        }
      },
      action.value);
}

}  // namespace

Value trigger_to_value_in_ui(const doc::Trigger& trigger) {
  // This is the order of the variant's alternatives, not that of the drop-down list, so moving a
  // menu entry must not change it.
  static constexpr std::string_view kTypes[] = {"onClick",   "onHover",    "onPress", "onDrag",     "mouseEnter",
                                                "mouseLeave", "mouseDown", "mouseUp", "afterDelay", "keyPress"};
  Object o{{"type", Value(kTypes[trigger.value.index()])}};
  if (const auto* delay = std::get_if<doc::Trigger::AfterDelay>(&trigger.value)) o.insert("ms", Value(delay->ms));
  // The key is written even when it is empty, so a key trigger still waiting for its key becomes
  // {"type": "keyPress", "key": ""}.
  if (const auto* key = std::get_if<doc::Trigger::KeyPress>(&trigger.value)) o.insert("key", Value(key->key));
  return Value(std::move(o));
}

Value transition_to_value_in_ui(const doc::Transition& transition) {
  static constexpr std::string_view kTypes[] = {"instant", "dissolve", "smartAnimate", "moveIn",
                                                "moveOut", "push",     "slideIn",      "slideOut"};
  Object o{{"type", Value(kTypes[transition.value.index()])}};
  std::visit(
      [&](const auto& x) {
        // Decided at compile time for each kind: one with a direction member gets the key, and the
        // others are written with their type alone. A new kind that has a direction needs no
        // change here, only its name in the table.
        if constexpr (requires { x.direction; }) o.insert("direction", direction_to_value(x.direction));
      },
      transition.value);
  return Value(std::move(o));
}

Value easing_to_value_in_ui(const doc::Easing& easing) {
  // The table has no names for the two custom curves, so they must be handled before it is read by
  // index.
  static constexpr std::string_view kNames[] = {"linear",        "easeIn", "easeOut", "easeInOut",
                                                "easeInBack",    "easeOutBack", "easeInOutBack", "gentle",
                                                "quick",         "bouncy", "slow"};
  if (const auto* b = std::get_if<doc::Easing::CustomBezier>(&easing.value)) {
    return Value(Object{{"customBezier", Value(Object{{"x1", number(b->x1)},
                                                      {"y1", number(b->y1)},
                                                      {"x2", number(b->x2)},
                                                      {"y2", number(b->y2)}})}});
  }
  if (const auto* s = std::get_if<doc::Easing::CustomSpring>(&easing.value)) {
    return Value(Object{{"customSpring", Value(Object{{"mass", number(s->mass)},
                                                      {"stiffness", number(s->stiffness)},
                                                      {"damping", number(s->damping)}})}});
  }
  // A named easing is a bare string such as "easeIn", while a custom one is an object with a
  // single key holding its parameters.
  return Value(kNames[easing.value.index()]);
}

Value action_to_value_in_ui(const doc::Action& action) { return action_at(action, 0); }

Value expr_to_value_in_ui(const doc::Expr& expr) { return expr_at(expr, 0); }

Value direction_to_value(doc::Direction direction) {
  // The name comes from the enum's codec, so unlike the tables above nothing here depends on the
  // order of the values.
  return Value(json::EnumCodec<doc::Direction>::name_of(direction));
}
Value overlay_position_to_value(doc::OverlayPosition position) {
  return Value(json::EnumCodec<doc::OverlayPosition>::name_of(position));
}
Value expr_op_to_value(doc::ExprOp op) { return Value(json::EnumCodec<doc::ExprOp>::name_of(op)); }

}  // namespace sketvane::ui
