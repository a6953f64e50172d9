/*
 * Builds the JSON summary of the active tab by reading the engine's state once, from top to
 * bottom. Pages go through node_json, the undo titles and redo count come from the undo module,
 * and the rest is read straight from the tab and its document. Layers, styles and titles are
 * gathered into arrays first, then moved into the final object.
 */
#include "engine/devmode/inspect_document.hpp"

#include <string>
#include <variant>

#include "engine/core/state_summary.hpp"
#include "engine/core/undo.hpp"
#include "engine/devmode/node_json.hpp"
#include "engine/json/editor_state_json.hpp"

namespace sketvane::engine {

namespace {

namespace json = base::json;

// Visiting the variant with one overload per kind makes a newly added kind a compile error here
// until it gets a name.
std::string_view style_type(const doc::StyleKind& kind) {
  struct Name {
    std::string_view operator()(const doc::StyleKind::Paint&) const { return "paint"; }
    std::string_view operator()(const doc::StyleKind::Text&) const { return "text"; }
    std::string_view operator()(const doc::StyleKind::Effect&) const { return "effect"; }
    std::string_view operator()(const doc::StyleKind::Grid&) const { return "grid"; }
  };
  return std::visit(Name{}, kind.value);
}

// Unsaved changes as the user would see them once the edit under way ends:
// an unfinished drag or a preview is judged by the document it started
// from, so neither makes a saved file look changed.
bool dirty(const OpenDoc& tab) {
  // A gesture takes precedence over the effective document. The second test below is separate
  // because file records can change while the document stays the saved one.
  const DocHandle& judged = tab.gesture ? tab.gesture->document : tab.effective_document();
  return !judged.same_record(tab.saved) || tab.file.file_records_changed;
}

// Keeps the order of the ids as given, so a selection of 3 then 2 is written [3,2].
json::Value ids_json(const std::vector<doc::NodeId>& ids) {
  json::Array out;
  out.reserve(ids.size());
  for (doc::NodeId id : ids) out.emplace_back(id);
  return json::Value(std::move(out));
}

}  // namespace

json::Value inspect_document(const Engine& engine, std::uint64_t depth, bool all_pages) {
  const OpenDoc* tab = engine.active_tab();
  if (!tab) return json::Value(json::Object{{"documents", json::Value(0)}});
  const doc::Document& d = *tab->document;
  // A tab without a current page reports 0 as "currentPage".
  const doc::NodeId current = tab->page.value_or(0);

  json::Array pages;
  pages.reserve(d.pages.size());
  // Depth 0 gives a page without its children, only their count; the current page gets the full
  // depth, as do all pages when all_pages is set.
  for (doc::NodeId page : d.pages) pages.push_back(node_json(d, page, all_pages || page == current ? depth : 0));

  json::Array styles;
  styles.reserve(d.styles.size());
  for (const doc::Style& s : d.styles) {
    styles.emplace_back(json::Object{{"id", json::Value(s.id)},
                                     {"name", json::Value(s.name)},
                                     {"type", json::Value(style_type(s.kind))}});
  }

  json::Array undo;
  // The titles are moved out of the temporary list, which nothing else reads.
  for (std::string& title : undo_titles(engine, kInspectUndoTitles)) undo.emplace_back(std::move(title));
  const std::size_t redo = undo_redo_depth(engine).second;

  // The keys stand in alphabetical order, and the tests compare the whole key list in that order,
  // so a new key belongs at its sorted place.
  return json::Value(json::Object{
      {"colorProfile", json::Value(d.color_profile == doc::ColorProfile::DisplayP3 ? "displayP3" : "srgb")},
      {"currentPage", json::Value(current)},
      {"dirty", json::Value(dirty(*tab))},
      {"history", json::Value(json::Object{{"redo", json::Value(redo)}, {"undo", json::Value(std::move(undo))}})},
      {"images", json::Value(d.images.size())},
      {"name", json::Value(d.name)},
      {"pages", json::Value(std::move(pages))},
      {"path", tab->path ? json::Value(*tab->path) : json::Value(nullptr)},
      {"selection", ids_json(tab->selection)},
      {"styles", json::Value(std::move(styles))},
      {"textEdit", tab->edit.text_edit ? text_edit_session_to_value(*tab->edit.text_edit) : json::Value(nullptr)},
      {"variables", json::Value(d.variables.variables.size())},
  });
}

}  // namespace sketvane::engine
