#pragma once

// The value a variable shows where no mode is chosen, with a fixed stand-in
// when it has none of its own type: what a new condition compares a
// variable with.

#include "doc/variables/expr.hpp"
#include "doc/variables/variable.hpp"

namespace sketvane::doc {

// The variable's value in its collection's default mode, aliases followed,
// when it is of the variable's type; otherwise the type's default: opaque
// black, 0, the empty text or true.
VariableValue variable_value_or_default(const Variables& variables, const Variable& variable);

// The condition a new conditional block starts with: the first boolean
// variable (else the first variable) equal to its current value; true
// without variables.
Expr default_condition(const Variables& variables);

}  // namespace sketvane::doc
