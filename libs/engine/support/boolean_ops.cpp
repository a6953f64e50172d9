/*
 * Answers both questions without changing the document. The shared operation is found by looking
 * one parent up from each layer and stopping at the first layer that does not fit.
 */
#include "engine/support/boolean_ops.hpp"

namespace sketvane::engine {

namespace {

// Accepts null, so a failed lookup and a layer of another kind both give none.
std::optional<doc::BoolOp> group_op(const doc::Node* node) {
  if (!node) return std::nullopt;
  if (const auto* g = node->as<doc::NodeKind::BooleanOp>()) return g->op;
  return std::nullopt;
}

}  // namespace

std::string_view boolean_default_name(doc::BoolOp op) {
  switch (op) {
    case doc::BoolOp::Union: return "Union";
    case doc::BoolOp::Subtract: return "Subtract";
    case doc::BoolOp::Intersect: return "Intersect";
    case doc::BoolOp::Exclude: return "Exclude";
  }
  return "Union";
}

std::string boolean_group_name(std::string_view current, doc::BoolOp op) {
  const bool is_default = current == "Union" || current == "Subtract" || current == "Intersect" || current == "Exclude";
  return std::string(is_default ? boolean_default_name(op) : current);
}

std::optional<doc::BoolOp> active_boolean_op(const doc::Document& document, std::span<const NodeId> ids) {
  if (ids.empty()) return std::nullopt;
  // A lone group answers with its own operation, even when it is itself an operand of another
  // group. Any other lone layer falls through to the operand rule.
  if (ids.size() == 1) {
    if (auto op = group_op(document.node(ids.front()))) return op;
  }
  std::optional<doc::BoolOp> shared;
  for (const NodeId id : ids) {
    const doc::Node* node = document.node(id);
    if (!node || !node->parent) return std::nullopt;
    const std::optional<doc::BoolOp> parent_op = group_op(document.node(*node->parent));
    if (!parent_op) return std::nullopt;
    // In a Subtract group, an unset operand counts as Subtract and one set to Exclude counts as
    // Exclude, so the pair shares nothing.
    const doc::BoolOp counted = node->bool_op.value_or(*parent_op);
    if (shared && *shared != counted) return std::nullopt;
    shared = counted;
  }
  return shared;
}

}  // namespace sketvane::engine
