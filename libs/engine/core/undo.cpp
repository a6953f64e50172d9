/*
 * Keeps a tab's undo and redo history and the gestures that feed it. An edit records the state
 * before it, and a step swaps that stored state with the current one, which moves to the opposite
 * list. A gesture holds its starting state until it finishes, so a whole drag becomes a single
 * step. Tabs in a syncing live session send their edits to the session's services and leave the
 * local lists alone.
 */
#include "engine/core/undo.hpp"

#include <algorithm>

#include "base/log.hpp"
#include "engine/core/compare.hpp"

namespace sketvane::engine {

namespace {

// Sets the branch to the step's state and gives back the state it had, for
// the step in the other direction; none when the file has no such branch.
std::optional<BranchStateStep> swap_branch_state(OpenDoc& tab, const std::optional<BranchStateStep>& step) {
  if (!step) return std::nullopt;
  const auto branch = std::ranges::find(tab.file.branches, step->branch, &BranchRecord::id);
  if (branch == tab.file.branches.end()) return std::nullopt;
  BranchStateStep previous{step->branch, branch->state};
  branch->state = step->state;
  // The branch state lives in the file's records, outside the document, so the change has to be
  // flagged for the next save.
  tab.file.file_records_changed = true;
  return previous;
}

// A step may name a page that the restored document does not hold, or no page; both give false and
// the tab stays on its page.
bool is_page_of(const doc::Document& d, std::optional<NodeId> id) {
  return id && std::find(d.pages.begin(), d.pages.end(), *id) != d.pages.end();
}

[[nodiscard]] std::expected<bool, CommandError> step(Engine& engine, bool backward) {
  // The preview goes first, or its temporary document would be stored as the state that the
  // opposite step returns to.
  end_preview(engine);
  OpenDoc* tab = engine.active_tab();
  if (!tab) return std::unexpected(CommandError::no_open_document());
  const bool live = tab_is_live(engine, tab->id);
  if (tab->preview.version_preview)
    return std::unexpected(
        CommandError::not_available(backward ? "edit.undo" : "edit.redo", std::string(kVersionPreviewReason)));
  if (auto g = std::exchange(tab->gesture, std::nullopt); g && live) tab->document = std::move(g->document);
  tab->edit.text_edit.reset();
  if (live) {
    const auto& live_undo = engine.services().live.undo;
    if (!live_undo)
      return std::unexpected(
          CommandError::not_available(backward ? "edit.undo" : "edit.redo", std::string(kNoLiveSessions)));
    return live_undo(engine, backward);
  }
  auto& from = backward ? tab->undo : tab->redo;
  auto& to = backward ? tab->redo : tab->undo;
  if (from.empty()) return false;
  UndoEntry e = std::move(from.back());
  from.pop_back();
  // The current state must be stored before `e` overwrites it. If "Move" turned A into B, undo
  // holds (Move, A); undoing puts (Move, B) on redo and shows A, and redoing does the reverse.
  to.push_back(
      UndoEntry{e.title, tab->selection, tab->document, tab->page, swap_branch_state(*tab, e.branch_state)});
  tab->document = std::move(e.document);
  tab->selection = std::move(e.selection);
  // The page is looked up in the document just restored, so this has to follow the assignment
  // above, as does the pruning of the selection.
  if (is_page_of(*tab->document, e.page)) tab->page = e.page;
  prune_selection(*tab);
  ++tab->change_counter;
  return true;
}

}  // namespace

void record_undo_step(Engine& engine, TabId tab_id, std::optional<std::string> title, DocHandle previous,
                      std::vector<NodeId> previous_selection, std::optional<NodeId> previous_page,
                      std::optional<BranchStateStep> previous_branch_state) {
  // A syncing session keeps its own history, so nothing is pushed to the tab's lists on this path.
  if (const LiveSession* s = first_editing_session(engine.live, tab_id); s && session_syncs(*s)) {
    if (const auto& sync = engine.services().live.sync_edit) {
      sync(engine, tab_id, std::move(title));
      return;
    }
    // The change stays in the document, but the session never hears of it.
    base::logger("sketvane_engine::live")
        ->error("an edit of tab {} was not synced: {}", tab_id, kNoLiveSessions);
    return;
  }
  OpenDoc* tab = engine.tab_by_id(tab_id);
  if (!tab || !title) return;
  tab->undo.push_back(
      UndoEntry{std::move(*title), std::move(previous_selection), std::move(previous), previous_page,
                std::move(previous_branch_state)});
  // A limit of 0 counts as 1, so the step just pushed survives. With a limit of 3 and three steps
  // kept, the push makes four and the oldest goes.
  const std::size_t limit = std::max<std::size_t>(tab->undo_limit, 1);
  while (tab->undo.size() > limit) tab->undo.pop_front();
  // The redo steps lead on from the design before this edit and no longer fit the new one.
  tab->redo.clear();
}

void rename_through_history(OpenDoc& tab, const std::string& name) {
  const auto rename = [&](DocHandle& document) {
    if (document->name != name) document.make_mut().name = name;
  };
  rename(tab.document);
  for (UndoEntry& step : tab.undo) rename(step.document);
  for (UndoEntry& step : tab.redo) rename(step.document);
  if (tab.gesture) rename(tab.gesture->document);
  ++tab.change_counter;
}

// Needs a list that is not empty. Once the last live step is gone, clearing also frees the spent
// slots in front and resets `head_`.
void UndoList::pop_back() {
  steps_.pop_back();
  if (steps_.size() == head_) clear();
}

void UndoList::pop_front() {
  // The spent step lets go of its document now, not when it is compacted.
  steps_[head_++] = UndoEntry{};
  // With a limit of 100 the vector grows to 200 slots before the 100 spent ones are erased, so a
  // hundred trims share one move of the remaining steps.
  if (head_ * 2 < steps_.size()) return;
  steps_.erase(steps_.begin(), steps_.begin() + static_cast<std::ptrdiff_t>(head_));
  head_ = 0;
}

void UndoList::clear() {
  steps_.clear();
  head_ = 0;
}

std::expected<bool, CommandError> undo(Engine& engine) { return step(engine, true); }
std::expected<bool, CommandError> redo(Engine& engine) { return step(engine, false); }

std::pair<std::size_t, std::size_t> undo_redo_depth(const Engine& engine) {
  const OpenDoc* tab = engine.active_tab();
  if (!tab) return {0, 0};
  if (tab_is_live(engine, tab->id)) {
    // The tab's own lists don't describe a live tab's history, so the counts come from the
    // session, or are zero when it doesn't sync.
    const LiveSession& s = live_session_or_local(engine.live, tab->id);
    if (!session_syncs(s)) return {0, 0};
    return {s.undo_titles.size(), s.redo_count};
  }
  return {tab->undo.size(), tab->redo.size()};
}

std::expected<void, CommandError> check_active_tab_editable(const Engine& engine, std::string title) {
  const OpenDoc* tab = engine.active_tab();
  if (!tab) return std::unexpected(CommandError::no_open_document());
  // The session is asked before the version preview, so its reason is the one reported when both
  // block the edit.
  if (const LiveSession* s = first_editing_session(engine.live, tab->id)) {
    if (auto reason = live_edit_block_reason(*s))
      return std::unexpected(CommandError::not_available(std::move(title), std::string(*reason)));
  }
  if (tab->preview.version_preview)
    return std::unexpected(CommandError::not_available(std::move(title), std::string(kVersionPreviewReason)));
  return {};
}

std::expected<void, CommandError> begin_gesture(Engine& engine, std::string title) {
  end_preview(engine);
  if (auto editable = check_active_tab_editable(engine, title); !editable) return editable;
  OpenDoc* tab = engine.active_tab();
  // A second begin keeps the first one's title and starting state, so the finished step goes back
  // to where the first began.
  if (tab->gesture) return {};
  tab->gesture = Gesture{std::move(title), tab->selection, tab->document};
  return {};
}

std::expected<void, CommandError> finish_gesture(Engine& engine) {
  OpenDoc* tab = engine.active_tab();
  if (!tab) return std::unexpected(CommandError::no_open_document());
  auto g = std::exchange(tab->gesture, std::nullopt);
  // Finishing with no gesture open succeeds and changes nothing, not even the change counter.
  if (!g) return {};
  ++tab->change_counter;
  // The cheap identity test comes before the comparison of contents. A drag that ends where it
  // started records no step and leaves the redo list intact.
  if (tab->document.same_record(g->document) || document_meta_eq(*tab->document, *g->document)) return {};
  // A gesture stores no page, so the step takes the one the tab is on now.
  record_undo_step(engine, tab->id, std::move(g->title), std::move(g->document), std::move(g->selection),
                   tab->page);
  return {};
}

std::expected<void, CommandError> cancel_gesture(Engine& engine) {
  OpenDoc* tab = engine.active_tab();
  if (!tab) return std::unexpected(CommandError::no_open_document());
  // Cancelling leaves both history lists as they were, since the gesture had not recorded a step
  // yet.
  if (auto g = std::exchange(tab->gesture, std::nullopt)) {
    tab->document = std::move(g->document);
    tab->selection = std::move(g->selection);
    ++tab->change_counter;
  }
  return {};
}

bool end_preview(Engine& engine) {
  OpenDoc* tab = engine.active_tab();
  if (!tab || !tab->preview.text_preview_base) return false;
  tab->document = std::move(*tab->preview.text_preview_base);
  // Moving the value out leaves the optional engaged, so without this reset the preview would
  // still count as shown.
  tab->preview.text_preview_base.reset();
  ++tab->change_counter;
  return true;
}

}  // namespace sketvane::engine
