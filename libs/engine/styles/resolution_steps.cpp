// The resolution steps as the commit runs them, sharing one engine's index
// of bindings and links, and the preparation of a document just read.

#include <algorithm>
#include <memory>
#include <mutex>

#include "engine/styles/binding_index_p.hpp"
#include "engine/styles/resolution.hpp"

namespace sketvane::engine {

// The stored style values are settled before the linked layers are visited, and the change set is
// put back last because both steps may add to it.
void prepare_styles_after_read(doc::Document& document) {
  // What the file held is what was read: the values written here are no
  // edit of the document.
  const doc::ChangeSet changed = document.changed;
  resolve_style_variables(document);
  // Without a previous document no list counts as edited, and without a scope every layer is
  // looked at.
  apply_node_styles(document, nullptr, std::nullopt);
  // Putting the saved set back, instead of clearing it, keeps whatever was recorded before this
  // call.
  document.changed = changed;
}

// Fills only the slots that are still empty, so a step the caller set beforehand stays. The two
// steps that need the index hold one memo by shared pointer, and copies of `steps` go on sharing
// it.
void install_resolution_steps(pathops::CommitSteps& steps) {
  auto memo = std::make_shared<detail::BindingMemo>();
  if (!steps.variables_scope) {
    steps.variables_scope = [memo](const doc::Document& d, const doc::Document& old) -> pathops::ResolveScope {
      const std::lock_guard hold(memo->mutex);
      return detail::layers_for_variables(memo->index, d, old);
    };
  }
  if (!steps.resolve_style_variables) steps.resolve_style_variables = resolve_style_variables;
  if (!steps.resolve_variables) steps.resolve_variables = resolve_variables;
  if (!steps.apply_node_styles) steps.apply_node_styles = apply_node_styles;
  if (!steps.resolve_styles) {
    steps.resolve_styles = [memo](doc::Document& d, const std::string& id) {
      std::vector<NodeId> layers;
      {
        // The lock covers only the index: `layers` is filled here, so the styles are written after
        // the mutex is released. The sync comes first so that the lookup sees the links as they
        // are in `d`.
        const std::lock_guard hold(memo->mutex);
        memo->index.sync(d);
        layers = memo->index.linked_to(id);
      }
      resolve_styles(d, id, layers);
    };
  }
  if (!steps.detach_edited_styles) {
    steps.detach_edited_styles = [](doc::Document& d, const doc::Document& old, const std::vector<NodeId>& ids) {
      detach_edited_styles(d, old, ids);
    };
  }
  if (!steps.apply_text_styles) {
    steps.apply_text_styles = [](doc::Document& d, const std::vector<NodeId>& ids) { apply_text_styles(d, ids); };
  }
}

// This memo is separate from the one the commit steps hold; copies of a `BindingReach` share it.
BindingReach::BindingReach() : memo_(std::make_shared<detail::BindingMemo>()) {}

pathops::ScopeIds BindingReach::layers_for_variables(const doc::Document& now, const doc::Document& before) {
  const std::lock_guard hold(memo_->mutex);
  return detail::layers_for_variables(memo_->index, now, before);
}

pathops::ScopeIds BindingReach::layers_for_collection(const doc::Document& now, std::string_view collection) {
  const std::lock_guard hold(memo_->mutex);
  const std::vector<doc::Collection>& collections = now.variables.collections.get();
  const bool extended = std::ranges::any_of(collections, [](const doc::Collection& c) { return c.extends.has_value(); });
  if (extended) return detail::layers_for_references(memo_->index, now, std::nullopt);
  const doc::Collection* target = doc::collection_by_id_or_name(collections, collection);
  detail::RefSet seed;
  for (const doc::Variable& v : now.variables.variables) {
    // A variable may name its collection by id or by name. With no matching collection `target` is
    // null, and only an exact match with the argument counts.
    const bool in_it = v.collection == collection || (target && (v.collection == target->id || v.collection == target->name));
    if (!in_it) continue;
    // Bindings and aliases may use either the id or the name, so both go into the seed.
    seed.insert(v.id);
    seed.insert(v.name);
  }
  return detail::layers_for_references(memo_->index, now, detail::with_aliases(now.variables, std::move(seed)));
}

}  // namespace sketvane::engine
