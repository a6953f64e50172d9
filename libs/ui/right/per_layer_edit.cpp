/*
 * Splits an arithmetic entry into one command per layer, and hands any other response to the
 * shared field edit unchanged.
 */
#include "ui/right/per_layer_edit.hpp"

#include <array>
#include <utility>
#include <vector>

#include "engine/core/undo.hpp"
#include "ui/editor_app.hpp"

namespace sketvane::ui {

void commit_per_layer_edit(EditorApp& app, const doc::Document& document, std::span<const doc::NodeId> ids,
                           std::string_view key, NodeSetBuilder rule, const FieldResponse& response,
                           const LayerValue& current) {
  const auto* entry = std::get_if<FieldArithmetic>(&response);
  if (!entry) {
    commit_field_edit(app, ids, key, rule, response);
    return;
  }
  // All results are computed before the first command runs, so no command can affect a value still
  // to be read, and an empty list opens no gesture. For "*2", layers at 100 and 50 get 200 and
  // 100.
  std::vector<std::pair<doc::NodeId, double>> results;
  for (const doc::NodeId id : ids) {
    const doc::Node* node = document.node(id);
    if (!node) continue;
    if (auto result = apply_field_op(current(*node), entry->op, entry->value)) results.emplace_back(id, *result);
  }
  if (results.empty()) return;
  (void)engine::begin_gesture(app.engine, "Edit");
  for (const auto& [id, value] : results) {
    const std::array<doc::NodeId, 1> one{id};
    (void)app.run_command("node.set", rule(one, key, value));
  }
  (void)engine::finish_gesture(app.engine);
}

}  // namespace sketvane::ui
