// Repeating the last edit, running several commands as one undo step, and
// keeping a layer's appearance as the default properties.

#include "engine/cmd/history_p.hpp"

#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "engine/cmd/properties.hpp"
#include "engine/core/args.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/engine.hpp"

namespace sketvane::engine::history_cmd {

namespace {

using base::json::Array;
using base::json::Object;
using base::json::Value;

constexpr std::string_view kBatch = "command.batch";

// Counts the batch as running for as long as it lives, also when a step
// throws through it.
class BatchDepth {
 public:
  explicit BatchDepth(Engine& engine) : engine_(engine) { ++engine_.batch_depth; }
  ~BatchDepth() { --engine_.batch_depth; }
  BatchDepth(const BatchDepth&) = delete;
  BatchDepth& operator=(const BatchDepth&) = delete;

 private:
  Engine& engine_;
};

}  // namespace

CommandResult edit_repeat(Engine& engine, const Value&) {
  if (!engine.last_command || engine.last_command->first == "edit.repeat")
    return std::unexpected(CommandError::not_available("edit.repeat", "nothing to repeat"));
  // Copies: the repeated handler runs while the remembered command may change.
  const std::string id = engine.last_command->first;
  const Value args = engine.last_command->second;
  const CommandEntry* entry = engine.commands ? engine.commands->find(id) : find_command(id);
  if (!entry || !entry->handler) return std::unexpected(CommandError::unknown_command(id));
  return entry->handler(engine, args);
}

CommandResult command_batch(Engine& engine, const Value& args) {
  const std::string label = arg_str(args, "label").value_or("Batch");
  const Value* list = arg_value(args, "commands");
  if (!list || !list->is_array())
    return std::unexpected(CommandError::invalid_params(kBatch, "`commands` must be an array"));
  std::vector<std::pair<std::string, Value>> steps;
  const auto& items = list->as_array();
  steps.reserve(items.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    const Value& step = items[i];
    const Value* command = step.is_object() ? step.find("command") : nullptr;
    if (!command || !command->is_string())
      return std::unexpected(CommandError::invalid_params_with(kBatch, fmt::format("step {} has no `command`", i)));
    const Value* params = step.find("params");
    steps.emplace_back(std::string(command->as_string()), params ? *params : Value(Object{}));
  }
  // Each level of nesting keeps a copy of every tab for its rollback, so the
  // depth is bounded rather than left to the caller's script.
  if (engine.batch_depth >= kMaxBatchDepth)
    return std::unexpected(CommandError::invalid_params_with(
        kBatch, fmt::format("command batches nest at most {} deep", kMaxBatchDepth)));
  BatchDepth depth(engine);
  auto results = run_batch(engine, label, steps);
  if (!results) return std::unexpected(std::move(results.error()));
  return Value(Array(std::make_move_iterator(results->begin()), std::make_move_iterator(results->end())));
}

CommandResult set_default_properties(Engine& engine, const Value& args) {
  constexpr std::string_view kCmd = "edit.setDefaultProperties";
  const std::vector<NodeId> ids = arg_ids(engine, args);
  if (ids.empty()) return std::unexpected(CommandError::invalid_params(kCmd, "select a layer"));
  const OpenDoc* tab = engine.active_tab();
  if (!tab) return std::unexpected(CommandError::no_open_document());
  // The one slot that "edit.pasteProperties" reads, as a property copy
  // fills it; a layer that does not exist leaves null there, which a
  // paste then refuses.
  engine.clipboard.copied_properties = property_snapshot(*tab->document, ids.front());
  return ok_result();
}

}  // namespace sketvane::engine::history_cmd
