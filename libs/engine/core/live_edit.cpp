/*
 * Rebuilds a drag's whole edit from the gesture's start document and shows the result. The tab is
 * touched only after the edit has succeeded and the result proved different, so an error or an
 * empty step leaves it as it was.
 */
#include "engine/core/live_edit.hpp"

#include <utility>

#include "engine/core/compare.hpp"
#include "engine/core/engine.hpp"
#include "pathops/commit.hpp"

namespace sketvane::engine {

std::expected<void, CommandError> live_edit(Engine& engine, const DocumentEdit& edit,
                                            const std::vector<NodeId>* shown) {
  OpenDoc* tab = engine.active_tab();
  if (!tab) return std::unexpected(CommandError::no_open_document());
  if (!tab->gesture) return std::unexpected(CommandError::failed("no gesture in progress"));
  const DocHandle start = tab->gesture->document;
  doc::Document work = *start;
  if (auto r = edit(work); !r) return r;
  (void)pathops::commit_document(work, *start, engine.services().commit);
  std::vector<NodeId> selection = shown ? *shown : tab->gesture->selection;
  if (document_meta_eq(work, *tab->document) && selection == tab->selection) return {};
  tab->document = DocHandle(std::move(work));
  tab->selection = std::move(selection);
  // Runs after the new document is in place, because the selection has to fit that one.
  prune_selection(*tab);
  ++tab->change_counter;
  return {};
}

}  // namespace sketvane::engine
