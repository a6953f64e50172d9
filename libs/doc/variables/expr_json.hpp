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
// Depth: an expression is a tree and values arrive from peers, scripts and
// plugins, so neither direction walks it without bound. Readers share the
// JSON reading budget (127 nested arrays and objects, the document text's
// own limit) and refuse deeper input with "recursion limit exceeded";
// writers refuse an expression of more than kMaxExprJsonLevels levels, the
// most that budget can read back. Both hold far more than the expression
// text parser produces (kMaxExprDepth).

#include <expected>
#include <string>

#include "base/json/typed_codec.hpp"
#include "doc/variables/expr.hpp"
#include "doc/variables/expr_op_json.hpp"

namespace sketvane::doc {

// The most levels of expression (the root is one level) a JSON writer
// writes. An operation opens three nested containers before its operands
// and a leaf at most three, so this many levels fit the 127 nested
// containers a JSON reader accepts; one more never does.
inline constexpr int kMaxExprJsonLevels = 42;
static_assert(kMaxExprJsonLevels > kMaxExprDepth, "every tree the parser makes must be writable");

// The writers' error for an expression deeper than kMaxExprJsonLevels.
inline constexpr std::string_view kExprTooDeepToWrite = "expression nested too deeply to write";

}  // namespace sketvane::doc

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
