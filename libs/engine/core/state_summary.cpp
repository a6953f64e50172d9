/*
 * Reads the active tab, without changing the engine, into a JSON summary and a list of undo
 * titles. Both functions return early when no tab is active.
 */
#include "engine/core/state_summary.hpp"

#include <algorithm>

#include "engine/core/undo.hpp"

namespace sketvane::engine {

using base::json::Array;
using base::json::Object;
using base::json::Value;

Value engine_state_json(const Engine& engine) {
  const OpenDoc* tab = engine.active_tab();
  // Without a tab the other keys are left out, not set to null, so readers must expect them to be
  // missing.
  if (!tab) return Value(Object{{"documents", 0}});
  Array selection;
  selection.reserve(tab->selection.size());
  for (NodeId id : tab->selection) selection.emplace_back(id);
  const auto [undo_count, redo_count] = undo_redo_depth(engine);
  Object o;
  o.insert("document", Value(tab->document->name));
  o.insert("path", tab->path ? Value(*tab->path) : Value());
  o.insert("dirty", tab->unsaved());
  o.insert("page", tab->page ? Value(*tab->page) : Value());
  o.insert("selection", Value(std::move(selection)));
  o.insert("tool", Value(tool_name(engine.tool)));
  o.insert("zoom", Value::f64_or_null(tab->view.zoom));
  o.insert("undo", undo_count);
  o.insert("redo", redo_count);
  o.insert("documents", engine.tabs.size());
  return Value(std::move(o));
}

std::vector<std::string> undo_titles(const Engine& engine, std::size_t limit) {
  const OpenDoc* tab = engine.active_tab();
  if (!tab) return {};
  std::vector<std::string> out;
  // Both histories keep the newest step last, so this walks backwards. With 25 steps and a limit
  // of 20, the oldest five are dropped.
  auto take = [&](const auto& list, auto title_of) {
    for (auto it = list.rbegin(); it != list.rend() && out.size() < limit; ++it) out.push_back(title_of(*it));
  };
  if (tab_is_live(engine, tab->id)) {
    const LiveSession& s = live_session_or_local(engine.live, tab->id);
    // A live tab never falls back on its own undo list; a session that does not sync yields no
    // titles.
    if (!session_syncs(s)) return {};
    take(s.undo_titles, [](const std::string& t) { return t; });
    return out;
  }
  take(tab->undo, [](const UndoEntry& e) { return e.title; });
  return out;
}

}  // namespace sketvane::engine
