#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "doc/variables/variable.hpp"

namespace sketvane::doc {

// The operators of a variable expression; the values are the stored codes.
enum class ExprOp : std::uint8_t {
  Add = 0,
  Subtract = 1,
  Multiply = 2,
  Divide = 3,
  Equals = 4,
  NotEqual = 5,
  Less = 6,
  LessOrEqual = 7,
  Greater = 8,
  GreaterOrEqual = 9,
  And = 10,
  Or = 11,
  Not = 12,
  Negate = 13,
};

// The deepest level of an expression tree (the root is level 0) that every
// operation handles: the parser refuses a deeper tree, and type checking,
// evaluation, display and reference listing stop below it.
inline constexpr int kMaxExprDepth = 32;

// A variable expression tree, with every variable, collection and mode
// resolved to its id. A chain of one operator is one node with all its
// operands (a - b - c is one subtract node of three). Copying copies the
// whole tree; equality compares variant and parts recursively.
struct Expr {
  // A literal, or a plain reference to a variable (an alias value).
  struct Value {
    VariableValue value;
    friend bool operator==(const Value&, const Value&) = default;
  };
  // An operator applied to its operands, in order.
  struct Op {
    ExprOp op = ExprOp::Add;
    std::vector<Expr> args;
    friend bool operator==(const Op&, const Op&) = default;
  };
  // The current mode of a collection (its value is the mode's name).
  struct Mode {
    std::string collection;  // collection id
    friend bool operator==(const Mode&, const Mode&) = default;
  };
  // A variable's value in one mode of its collection.
  struct InMode {
    std::string variable;  // variable id
    std::string mode;      // mode id
    friend bool operator==(const InMode&, const InMode&) = default;
  };

  std::variant<Value, Op, Mode, InMode> value;

  static Expr number(double v) { return {Value{{VariableValue::Number{v}}}}; }
  static Expr string(std::string v) { return {Value{{VariableValue::String{std::move(v)}}}}; }
  static Expr boolean(bool v) { return {Value{{VariableValue::Boolean{v}}}}; }
  static Expr color(Color v) { return {Value{{VariableValue::Color{v}}}}; }
  static Expr alias(std::string variable_id) { return {Value{{VariableValue::Alias{std::move(variable_id)}}}}; }
  static Expr op(ExprOp op, std::vector<Expr> args) { return {Op{op, std::move(args)}}; }
  static Expr mode(std::string collection_id) { return {Mode{std::move(collection_id)}}; }
  static Expr in_mode(std::string variable_id, std::string mode_id) {
    return {InMode{std::move(variable_id), std::move(mode_id)}};
  }

  friend bool operator==(const Expr&, const Expr&) = default;
};

}  // namespace sketvane::doc
