/*
 * Converts values to a variable's type, writes variables and modes into a document, and picks
 * conditional actions. Both setters look up and check everything before the first write, so a
 * return of false leaves the document as it was. After the write they run resolve, limited to the
 * layers that the binding reach names when one is given. Expressions are evaluated under the modes
 * in effect at the source layer, both for setting a variable and for conditions.
 */
#include "ui/present/player_variables.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "base/json/value.hpp"
#include "doc/tree/tree.hpp"
#include "doc/tree/walk_limits.hpp"
#include "doc/variables/expr_eval.hpp"
#include "engine/core/args.hpp"
#include "engine/core/cmd_args.hpp"

namespace sketvane::ui {

namespace {

using doc::VariableType;
using doc::VariableValue;

void resolve(doc::Document& document, const pathops::ResolveScope& scope) {
  // An empty scope covers the whole document; the same scope must go to both passes so that they
  // treat the same layers.
  engine::resolve_variables(document, scope);
  engine::apply_node_styles(document, nullptr, scope);
}

std::optional<VariableValue> from_expression(const doc::Variable& variable, const doc::Expr& expr,
                                             const doc::Document& document, doc::NodeId source) {
  auto result = doc::eval(expr, document.variables, doc::effective_modes(document, source));
  if (!result) return std::nullopt;
  const std::size_t kind = result->value.index();
  // Compares the position of the held alternative with the enum's number, so the alternatives of
  // VariableValue and the entries of VariableType must keep the same order.
  if (kind == static_cast<std::size_t>(variable.resolved_type)) return result;
  // The only conversion for expression results. Unlike value_for_variable, a text result is not
  // parsed into a colour or number here.
  const bool text_of_plain = variable.resolved_type == VariableType::String &&
                             (std::holds_alternative<VariableValue::Number>(result->value) ||
                              std::holds_alternative<VariableValue::Boolean>(result->value));
  if (!text_of_plain) return std::nullopt;
  return VariableValue{VariableValue::String{VariableValue::display(*result)}};
}

}  // namespace

std::optional<VariableValue> value_for_variable(VariableType type, const VariableValue& value) {
  const auto* text = std::get_if<VariableValue::String>(&value.value);
  const auto* number = std::get_if<VariableValue::Number>(&value.value);
  const auto* boolean = std::get_if<VariableValue::Boolean>(&value.value);
  switch (type) {
    case VariableType::Color: {
      if (const auto* c = std::get_if<VariableValue::Color>(&value.value)) {
        // Stored colours pass through the clamp too, not only those parsed from text.
        return VariableValue{VariableValue::Color{doc::Color::clamped(c->value.r, c->value.g, c->value.b, c->value.a)}};
      }
      if (!text) return std::nullopt;
      auto c = engine::value_as_color(base::json::Value(text->value));
      if (!c) return std::nullopt;
      return VariableValue{VariableValue::Color{doc::Color::clamped(c->r, c->g, c->b, c->a)}};
    }
    case VariableType::Number: {
      std::optional<double> n;
      if (number) n = number->value;
      if (text) n = engine::value_as_number(base::json::Value(text->value));
      // Catches text that gives no number as well as infinite and NaN values, so a number variable
      // does not receive them from here.
      if (!n || !std::isfinite(*n)) return std::nullopt;
      return VariableValue{VariableValue::Number{*n}};
    }
    case VariableType::String:
      if (text) return value;
      if (boolean) return VariableValue{VariableValue::String{boolean->value ? "true" : "false"}};
      if (number && std::isfinite(number->value)) {
        return VariableValue{VariableValue::String{fmt::format("{}", number->value)}};
      }
      return std::nullopt;
    case VariableType::Boolean:
      if (boolean) return value;
      if (number) return VariableValue{VariableValue::Boolean{number->value != 0}};
      // Any other text, "True" or "1" included, gives false rather than none, so the variable is
      // still set.
      if (text) return VariableValue{VariableValue::Boolean{text->value == "true"}};
      return std::nullopt;
  }
  return std::nullopt;
}

bool player_set_variable(doc::Document& document, doc::NodeId source, std::string_view variable,
                         const std::optional<VariableValue>& value, const std::optional<doc::Expr>& expr,
                         engine::BindingReach* reach) {
  const doc::Variable* found = doc::variable_by_id(document.variables, variable);
  if (!found) return false;
  std::optional<VariableValue> next;
  // An expression takes precedence: if it fails, a value passed along with it is not used instead.
  if (expr) {
    next = from_expression(*found, *expr, document, source);
  } else if (value) {
    next = value_for_variable(found->resolved_type, *value);
  }
  if (!next) return false;
  // The position is worked out while found still points into the list; the write then goes through
  // edit() at that index, not through the const pointer.
  const std::size_t at = static_cast<std::size_t>(found - std::as_const(document.variables.variables).data());
  // Must be taken before the write: the reach is given both states of the document to find the
  // affected layers.
  const doc::Document before = document.clone_parts();
  doc::Variable& target = document.variables.variables.edit()[at];
  // Overwrites the modes that already hold a value and adds none.
  for (auto& [mode, held] : target.values) held = *next;
  resolve(document, reach ? pathops::ResolveScope(reach->layers_for_variables(document, before)) : std::nullopt);
  return true;
}

bool player_set_variable_mode(doc::Document& document, doc::NodeId frame, std::string_view collection,
                              std::string_view mode, engine::BindingReach* reach) {
  const doc::Collection* c = doc::collection_by_id_or_name(document.variables.collections.get(), collection);
  if (!c) return false;
  const doc::Mode* m = doc::mode_by_name(*c, mode);
  if (!m) return false;
  // The ids are copied because c and m point into the document, which is edited below. Modes are
  // stored under the collection's id even when the caller gave a name.
  const std::string collection_id = c->id;
  const std::string mode_id = m->id;
  std::optional<doc::NodeId> page;
  doc::NodeId at = frame;
  for (std::size_t step = 0; step <= doc::kMaxAncestors; ++step) {
    const doc::Node* n = document.node(at);
    if (!n) return false;
    if (n->is(doc::NodeType::Page)) {
      page = at;
      break;
    }
    if (!n->parent) return false;
    at = *n->parent;
  }
  if (!page) return false;
  std::vector<doc::NodeId> targets;
  for (doc::NodeId child : document.node(*page)->children) {
    const doc::Node* n = document.node(child);
    // Only layers with a choice of their own for this collection are switched along with the page;
    // the others are not given one. Targets are gathered first, so the child list is not walked
    // during the edits.
    if (n && n->rare().var_modes.contains(collection_id)) targets.push_back(child);
  }
  targets.push_back(*page);
  for (doc::NodeId id : targets) document.get_node_mut(id)->rare_mut().var_modes[collection_id] = mode_id;
  resolve(document, reach ? pathops::ResolveScope(reach->layers_for_collection(document, collection_id))
                          : std::nullopt);
  return true;
}

std::vector<doc::Action> choose_conditional_actions(const doc::Document& document, doc::NodeId source,
                                                    const std::vector<doc::ConditionalBlock>& blocks) {
  const doc::ModeSelection modes = doc::effective_modes(document, source);
  for (const doc::ConditionalBlock& block : blocks) {
    // A block without a condition ends the search, so blocks after it are never reached. With a
    // failing condition, a false one and then an unconditional block, the third block's actions
    // are returned.
    if (!block.condition) return block.actions;
    const auto result = doc::eval(*block.condition, document.variables, modes);
    if (!result) continue;
    const auto* b = std::get_if<VariableValue::Boolean>(&result->value);
    if (b && b->value) return block.actions;
  }
  return {};
}

}  // namespace sketvane::ui
