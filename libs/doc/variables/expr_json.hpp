#pragma once

// The JSON form of a variable expression: an object with exactly one key,
// the kind of node, whose value is the node's content:
//
//   {"value": V}                            a literal or alias (a VariableValue)
//   {"op": {"op": NAME, "args": [E...]}}    an operator and its operands
//   {"mode": {"collection": ID}}            a collection's current mode
//   {"inMode": {"variable": ID, "mode": ID}}  a variable's value in a mode
//
// The contents of "op", "mode" and "inMode" also read as arrays of their
// fields in that order; every field is required and unknown keys are
// skipped. No operand count is checked. A conditional block's condition is a
// `std::optional<Expr>` in this form, null reading as none.
//
// Depth: the readers and writers set no bound of their own. Values arrive
// from peers, scripts and plugins, so reading shares the JSON reading budget
// (127 nested arrays and objects, the document text's own limit) and refuses
// deeper input with "recursion limit exceeded"; an operation takes three of
// those containers, so about 42 levels read on their own and fewer inside an
// action. Writing walks the tree as it is: every tree the program holds came
// from a reader under that budget, from the expression text parser
// (kMaxExprDepth) or from the REST import, all bounded, so the recursion is
// too. A tree built deeper in memory writes in full and reads back refused.

#include <expected>
#include <string>

#include "base/json/typed_codec.hpp"
#include "doc/variables/expr.hpp"
#include "doc/variables/expr_op_json.hpp"

namespace sketvane::base::json {

template <>
struct Codec<doc::Expr> {
  static std::string expecting();
  static bool read(const Value& n, doc::Expr& out, ReadContext& ctx);
  static bool read(const Content& n, doc::Expr& out, ReadContext& ctx);
  [[nodiscard]] static std::expected<Value, Error> to_value(const doc::Expr& e);
  static void write_text(const doc::Expr& e, TextWriter& w);
};

}  // namespace sketvane::base::json
