/*
 * Turns changes made to a tab's document into messages of its live session, and puts the outcome
 * of a live undo or redo back into the tab. live_sync_edit compares the tab's document with
 * synced_doc, the record the session last agreed to, then records and sends the difference.
 * live_undo sends a pending edit that way first, then steps the shared history and writes the
 * result through set_tab_document. synced_doc has to change together with the tab's document, or
 * the next sync would take the same change for a new edit.
 */
#include <algorithm>
#include <utility>

#include "base/log.hpp"
#include "engine/live/live.hpp"
#include "engine/support/text_args.hpp"
#include "pathops/commit.hpp"

namespace sketvane::engine {

void live_sync_edit(Engine& engine, TabId document, std::optional<std::string> label) {
  OpenDoc* tab = engine.tab_by_id(document);
  if (!tab) return;
  LiveSession* s = first_editing_session(engine.live, document);
  // An open command batch postpones the sync; its changes are recorded together once the depth is
  // back at 0.
  if (!s || s->batch_depth > 0) return;
  if (tab->gesture || tab->preview.version_preview || tab->preview.text_preview_base) return;
  if (s->synced_doc && s->synced_doc->same_record(tab->document)) return;
  if (edit_block_reason_for(engine, document)) {
    // A change that reached the document past the dispatcher is thrown away.
    if (s->synced_doc) set_tab_document(engine, document, *s->synced_doc);
    return;
  }
  if (!s->history) return;
  const SessionId id = s->id;
  auto message = collab::history_record_local(*s->history, *tab->document, std::move(label));
  if (!message) {
    fail_live_session(engine, id, "Couldn't sync an edit: " + message.error().to_string());
    return;
  }
  if (s->history->refused) {
    // Too large for one batch: nothing of it was recorded or sent, the
    // document goes back to what the session holds and the session goes
    // on. The dispatcher answers the command with the reason.
    if (s->synced_doc) set_tab_document(engine, document, *s->synced_doc);
    engine.notice = *s->history->refused;
    return;
  }
  s->synced_doc = tab->document;
  mirror_history(*s);
  emit_event_or_drop(session_listener(engine, id), std::move(*message));
}

bool live_undo(Engine& engine, bool undo) {
  const OpenDoc* tab = engine.active_tab();
  if (!tab) return false;
  const TabId document = tab->id;
  // An edit not yet sent is recorded first, so that undo takes back that edit and not the one
  // before it.
  live_sync_edit(engine, document, std::nullopt);
  LiveSession* s = first_editing_session(engine.live, document);
  if (!s || !s->history) return false;
  collab::History& history = *s->history;
  const std::size_t undo_before = history.undo.size();
  const std::size_t redo_before = history.redo.size();
  auto out = collab::history_undo_redo(history, !undo, commit_hook(engine));
  if (!out) {
    base::logger("sketvane_engine::live")
        ->warn("live session: {} failed: {}", undo ? "undo" : "redo", out.error().to_string());
    return false;
  }
  // A step that was taken lands on the opposite stack, so an undo shows as a longer redo stack,
  // for example 0 before and 1 after.
  const bool changed = undo ? history.redo.size() > redo_before : history.undo.size() > undo_before;
  DocHandle now = shown_document(history, engine.tab_by_id(document));
  if (changed) s->synced_doc = now;
  mirror_history(*s);
  emit_each(engine, s->id, std::move(*out));
  if (changed) set_tab_document(engine, document, std::move(now));
  return changed;
}

DocHandle shown_document(const collab::History& history, const OpenDoc* tab) {
  doc::Document shown(history.current.document);
  // published_library is taken from the tab, so replacing the document by the history's does not
  // lose the tab's value.
  if (tab) shown.published_library = tab->document->published_library;
  return DocHandle(std::move(shown));
}

void set_tab_document(Engine& engine, TabId document, DocHandle value) {
  OpenDoc* tab = engine.tab_by_id(document);
  if (!tab) return;
  tab->document = std::move(value);
  const std::vector<NodeId>& pages = tab->document->pages;
  // The open page is kept if the new document still has it, else the first page is shown; without
  // pages the tab's page stays as it was.
  if (!pages.empty() && !(tab->page && std::ranges::find(pages, *tab->page) != pages.end()))
    tab->page = pages.front();
  if (tab->edit.text_edit && !tab->document->node(tab->edit.text_edit->node)) tab->edit.text_edit.reset();
  if (tab->edit.vector_edit && !tab->document->node(tab->edit.vector_edit->id)) tab->edit.vector_edit.reset();
  prune_selection(*tab);
  ++tab->change_counter;
}

collab::CommitHook commit_hook(const Engine& engine) {
  // The hook holds a pointer into the engine's services, so it must not be called after the engine
  // is gone.
  const pathops::CommitSteps* steps = &engine.services().commit;
  return collab::CommitHook{[steps](collab::KeyedDocument& produced, const collab::KeyedDocument& before,
                                    const std::set<NodeId>& touched) {
    for (NodeId id : touched) produced.document.changed.insert(id);
    (void)pathops::commit_document(produced.document, before.document, *steps);
  }};
}

LiveHooks live_hooks() {
  return LiveHooks{
      .sync_edit = [](Engine& engine, TabId document,
                      std::optional<std::string> title) { live_sync_edit(engine, document, std::move(title)); },
      .undo = [](Engine& engine, bool undo) -> std::expected<bool, CommandError> { return live_undo(engine, undo); },
  };
}

}  // namespace sketvane::engine
