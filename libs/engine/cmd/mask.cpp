// Masks: a layer with `is_mask` set masks the siblings painted above it.
// One layer has its flag flipped; several are wrapped in a new group whose
// bottom-most layer becomes the mask.

#include <vector>

#include "base/json/value.hpp"
#include "engine/cmd/structure_p.hpp"
#include "engine/core/args.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/engine.hpp"

namespace sketvane::engine::structure_cmd {

namespace {

using base::json::Array;
using base::json::Object;

constexpr std::string_view kMask = "object.mask";
constexpr std::string_view kReleaseMask = "object.releaseMask";

}  // namespace

// A single target answers with the plain ok result, several with the result of wrap_layers, which
// carries the new group's id.
CommandResult use_as_mask(Engine& engine, const Value& args) {
  auto targets = target_ids(kMask, engine, args);
  if (!targets) return std::unexpected(targets.error());
  if (targets->size() == 1) {
    auto d = active_doc_mut(engine);
    if (!d) return std::unexpected(d.error());
    doc::Node* n = (*d)->get_node_mut(targets->front());
    if (!n) return std::unexpected(CommandError::no_such_node(targets->front()));
    // The flag is flipped, not set, so running the command again on the same layer undoes it.
    n->is_mask = !n->is_mask;
    return ok_result();
  }
  Array ids;
  for (NodeId id : *targets) ids.push_back(Value(id));
  // The wrap gets the resolved targets as explicit ids, so it does not depend on how the caller
  // named them.
  auto wrapped = wrap_layers(engine, Value(Object{{"ids", Value(std::move(ids))}, {"name", "Mask group"}}),
                             WrapKind::Group);
  if (!wrapped) return wrapped;
  const Value* id_value = wrapped->find("id");
  const std::optional<NodeId> group = id_value ? value_as_node_id(*id_value) : std::nullopt;
  if (!group) return std::unexpected(CommandError::failed("group failed"));
  // Fetched only now, because wrap_layers does its own editing through the engine and the new
  // group has to be found in the result.
  auto d = active_doc_mut(engine);
  if (!d) return std::unexpected(d.error());
  const doc::Node* g = (*d)->node(*group);
  if (!g) return std::unexpected(CommandError::no_such_node(*group));
  if (!g->children.empty()) {
    // Children are kept bottom first, so the front one lies beneath the siblings it is to mask.
    const NodeId first = g->children.front();
    doc::Node* m = (*d)->get_node_mut(first);
    if (!m) return std::unexpected(CommandError::no_such_node(first));
    m->is_mask = true;
  }
  return wrapped;
}

CommandResult release_mask(Engine& engine, const Value& args) {
  auto targets = target_ids(kReleaseMask, engine, args);
  if (!targets) return std::unexpected(targets.error());
  const OpenDoc* tab = engine.active_tab();
  if (!tab) return std::unexpected(CommandError::no_open_document());
  // Layers that are no masks stay untouched, so releasing them is no edit.
  std::vector<NodeId> masks;
  // Every id is looked up before any flag changes, so one unknown id ends the command with all
  // masks still in place.
  for (NodeId id : *targets) {
    const doc::Node* n = tab->document->node(id);
    if (!n) return std::unexpected(CommandError::no_such_node(id));
    if (n->is_mask) masks.push_back(id);
  }
  // Returning here keeps the document from being taken for editing when there is nothing to
  // release.
  if (masks.empty()) return ok_result();
  auto d = active_doc_mut(engine);
  if (!d) return std::unexpected(d.error());
  // These ids were all found in the active tab's document in the loop above, and no layer is
  // removed in between.
  for (NodeId id : masks) (*d)->get_node_mut(id)->is_mask = false;
  return ok_result();
}

}  // namespace sketvane::engine::structure_cmd
