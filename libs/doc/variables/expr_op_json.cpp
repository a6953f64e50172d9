/*
 * Gives the expression operators their JSON names and instantiates the codec that the header
 * declares extern.
 */
#include "doc/variables/expr_op_json.hpp"

#include "base/json/typed.hpp"

namespace sketvane::doc {

constexpr auto json_describe(base::json::Tag<ExprOp>) {
  // Names match enumerators by position, so a change of order renames operators.
  return base::json::enumeration<ExprOp>("ExprOp", "add", "subtract", "multiply", "divide", "equals", "notEqual",
                                         "less", "lessOrEqual", "greater", "greaterOrEqual", "and", "or", "not",
                                         "negate");
}

}  // namespace sketvane::doc

namespace sketvane::base::json {

template struct EnumCodec<doc::ExprOp>;

}  // namespace sketvane::base::json
