#include "doc/variables/expr_json.hpp"

#include <utility>

#include "base/json/typed.hpp"
#include "doc/variables/variable_json.hpp"

namespace sketvane::doc {

// The four kinds of node, which Expr holds in its `value` member.
using ExprNodes = decltype(Expr::value);

constexpr auto json_describe(base::json::Tag<Expr::Op>) {
  namespace j = base::json;
  return j::struct_variant<Expr::Op>("Expr::Op", j::field("op", &Expr::Op::op),
                                     j::field("args", &Expr::Op::args));
}

constexpr auto json_describe(base::json::Tag<Expr::Mode>) {
  namespace j = base::json;
  return j::struct_variant<Expr::Mode>("Expr::Mode", j::field("collection", &Expr::Mode::collection));
}

constexpr auto json_describe(base::json::Tag<Expr::InMode>) {
  namespace j = base::json;
  return j::struct_variant<Expr::InMode>("Expr::InMode", j::field("variable", &Expr::InMode::variable),
                                         j::field("mode", &Expr::InMode::mode));
}

constexpr auto json_describe(base::json::Tag<ExprNodes>) {
  namespace j = base::json;
  return j::externally_tagged<ExprNodes>("Expr", j::newtype<Expr::Value>("value", &Expr::Value::value),
                                         j::fields<Expr::Op>("op"), j::fields<Expr::Mode>("mode"),
                                         j::fields<Expr::InMode>("inMode"));
}

}  // namespace sketvane::doc

namespace sketvane::base::json {

namespace {

using Nodes = doc::ExprNodes;

// Reading is bounded by the context's budget: every node enters at least one
// container, so recursion ends with "recursion limit exceeded" at the budget.
template <class N>
bool read_expr(const N& n, doc::Expr& out, ReadContext& ctx) {
  // A kind is always named by its name: buffered content, where other
  // enums take a variant's index, holds no index for an expression.
  if (ctx.buffered && n.kind() == Kind::U64) return fail_type(ctx, n, "string or map");
  doc::Expr e;
  if (!Codec<Nodes>::read(n, e.value, ctx)) return false;
  out = std::move(e);
  return true;
}

}  // namespace

std::string Codec<doc::Expr>::expecting() { return Codec<Nodes>::expecting(); }

bool Codec<doc::Expr>::read(const Value& n, doc::Expr& out, ReadContext& ctx) {
  return read_expr(n, out, ctx);
}

bool Codec<doc::Expr>::read(const Content& n, doc::Expr& out, ReadContext& ctx) {
  return read_expr(n, out, ctx);
}

std::expected<Value, Error> Codec<doc::Expr>::to_value(const doc::Expr& e) {
  return Codec<Nodes>::to_value(e.value);
}

void Codec<doc::Expr>::write_text(const doc::Expr& e, TextWriter& w) {
  // After a failure the rest of the tree would only be thrown away.
  if (!w.ok()) return;
  Codec<Nodes>::write_text(e.value, w);
}

}  // namespace sketvane::base::json
