// The resolution steps as the commit runs them, sharing one engine's index
// of bindings and links, and the preparation of a document just read.

#include <memory>
#include <mutex>

#include "engine/styles/binding_index_p.hpp"
#include "engine/styles/resolution.hpp"

namespace sketvane::engine {

void prepare_styles_after_read(doc::Document& document) {
  // What the file held is what was read: the values written here are no
  // edit of the document.
  const doc::ChangeSet changed = document.changed;
  resolve_style_variables(document);
  apply_node_styles(document, nullptr, std::nullopt);
  document.changed = changed;
}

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

}  // namespace sketvane::engine
