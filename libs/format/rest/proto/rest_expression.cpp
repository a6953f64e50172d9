/*
 * Maps a JSON value object to an expression tree by trying three forms in order: a function call,
 * a variable alias, a literal. A call maps its arguments recursively, and one argument that fails
 * makes the whole expression fail. Mode lookups branch off to map_rest_mode_lookup, which resolves
 * names against the document's variables. The variables have to be imported first, since both
 * paths check ids against the context.
 */
#include <algorithm>

#include "format/rest/proto/rest_prototype.hpp"
#include "format/rest/rest_readers.hpp"
#include "format/rest/variables_json.hpp"

namespace sketvane::format {

namespace {

using base::json::Value;
using doc::Expr;
using doc::ExprOp;
using doc::VariableType;

// Calls with more arguments fail without a note of their own.
constexpr std::size_t kMaxArguments = 64;

constexpr std::string_view kUnsupportedFunction =
    "prototype expressions with unsupported functions were skipped";
constexpr std::string_view kUnknownVariable =
    "prototype expressions on variables that aren't in the variables JSON were skipped";
constexpr std::string_view kBadModeLookup =
    "variable mode lookups in prototype expressions that aren't a variable and one of its modes were skipped";

// Names have to match exactly; an operator without a row here is reported as unsupported.
std::optional<ExprOp> op_of(std::string_view name) {
  static constexpr std::pair<std::string_view, ExprOp> kOps[] = {
      {"ADDITION", ExprOp::Add},
      {"SUBTRACTION", ExprOp::Subtract},
      {"MULTIPLICATION", ExprOp::Multiply},
      {"DIVISION", ExprOp::Divide},
      {"EQUALS", ExprOp::Equals},
      {"NOT_EQUAL", ExprOp::NotEqual},
      {"LESS_THAN", ExprOp::Less},
      {"LESS_THAN_OR_EQUAL", ExprOp::LessOrEqual},
      {"GREATER_THAN", ExprOp::Greater},
      {"GREATER_THAN_OR_EQUAL", ExprOp::GreaterOrEqual},
      {"AND", ExprOp::And},
      {"OR", ExprOp::Or},
      {"NOT", ExprOp::Not},
      {"NEGATE", ExprOp::Negate}};
  for (const auto& [text, op] : kOps) {
    if (text == name) return op;
  }
  return std::nullopt;
}

}  // namespace

std::optional<Expr> map_rest_mode_lookup(RestImportContext& state, std::span<const Value> arguments) {
  // All failures share one note, so it doesn't tell which part of the lookup was wrong.
  const auto fail = [&]() -> std::optional<Expr> {
    bump_name_use(state.warnings, kBadModeLookup);
    return std::nullopt;
  };
  if (arguments.size() != 2) return fail();
  const auto id = rest_alias_id(rest_member(arguments[0], "value"));
  if (!id || !state.variable_types.contains(*id)) return fail();
  const auto mode = rest_string(arguments[1], "value");
  if (!mode) return fail();
  const doc::Variables& variables = state.document.variables;
  // The reference may be the variable's id or its name; the first match wins.
  const auto variable = std::ranges::find_if(
      variables.variables, [&](const doc::Variable& v) { return v.id == *id || v.name == *id; });
  if (variable == variables.variables.end()) return fail();
  const auto collection = std::ranges::find_if(variables.collections, [&](const doc::Collection& c) {
    return c.id == variable->collection || c.name == variable->collection;
  });
  if (collection == variables.collections.end()) return fail();
  // Unlike the two searches above, this one compares ids only. A mode of another collection isn't
  // found.
  const auto found =
      std::ranges::find_if(collection->modes, [&](const doc::Mode& m) { return m.id == *mode; });
  if (found == collection->modes.end()) return fail();
  // Stores the ids from the document, which may differ from the reference when that was a name.
  return Expr::in_mode(variable->id, found->id);
}

std::optional<Expr> map_rest_expression(RestImportContext& state, const Value& object, std::size_t depth) {
  // Bounds the recursion: depth 32 is still read, depth 33 fails.
  if (depth > kRestExprDepth) return std::nullopt;
  const Value* value = object.is_object() ? object.find("value") : nullptr;
  if (value && value->is_object()) {
    // An object without a function name goes on below, where it may be an alias or a colour.
    if (const auto function = rest_string(*value, "expressionFunction")) {
      const std::span<const Value> arguments = rest_member(*value, "expressionArguments").is_array()
                                                   ? rest_array(*value, "expressionArguments")
                                                   : std::span<const Value>{};
      // Handled before the table because it takes a variable and a mode, not operand expressions.
      if (*function == "VAR_MODE_LOOKUP") return map_rest_mode_lookup(state, arguments);
      const auto op = op_of(*function);
      if (!op) {
        bump_name_use(state.warnings, kUnsupportedFunction);
        return std::nullopt;
      }
      // An operator needs at least one argument. How many suit it isn't checked here.
      if (arguments.empty() || arguments.size() > kMaxArguments) return std::nullopt;
      std::vector<Expr> args;
      for (const Value& argument : arguments) {
        auto mapped = map_rest_expression(state, argument, depth + 1);
        if (!mapped) return std::nullopt;
        args.push_back(std::move(*mapped));
      }
      return Expr::op(*op, std::move(args));
    }
  }
  if (!value) return std::nullopt;
  // Tried before the type is looked at, so an alias wrapped with a type name such as "FLOAT" still
  // gives a variable.
  if (const auto id = rest_alias_id(*value)) {
    if (state.variable_types.contains(*id)) return Expr::alias(*id);
    bump_name_use(state.warnings, kUnknownVariable);
    return std::nullopt;
  }
  std::optional<VariableType> type;
  // "type" is read only when "resolvedType" is no string. An unknown "resolvedType" doesn't fall
  // back to it but to the kind of the value below.
  if (const auto resolved = rest_string(object, "resolvedType"))
    type = rest_variable_type(*resolved);
  else if (const auto named = rest_string(object, "type"))
    type = rest_variable_type(*named);
  if (!type) {
    // Objects, nulls and arrays are tried as colours, and the reader below decides whether they
    // fit.
    type = value->is_bool()     ? VariableType::Boolean
           : value->is_number() ? VariableType::Number
           : value->is_string() ? VariableType::String
                                : VariableType::Color;
  }
  // A named type isn't converted to: the text "12" under "FLOAT" fails.
  auto read = rest_variable_value(*type, *value);
  if (!read || std::holds_alternative<doc::VariableValue::Alias>(read->value)) return std::nullopt;
  return Expr{Expr::Value{std::move(*read)}};
}

}  // namespace sketvane::format
