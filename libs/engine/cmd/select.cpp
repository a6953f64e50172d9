// Commands that compute a new selection from the layer tree. They change
// only the active tab's selection and current page, never the document.

#include <algorithm>
#include <cmath>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "base/json/typed.hpp"
#include "base/json/value.hpp"
#include "doc/tree/hit_testing.hpp"
#include "doc/tree/search.hpp"
#include "doc/tree/tree.hpp"
#include "engine/canvas/selection.hpp"
#include "engine/cmd/edit_p.hpp"
#include "engine/core/args.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/layer_outlines.hpp"
#include "engine/core/sibling_selection.hpp"
#include "engine/support/result_rows.hpp"

namespace sketvane::engine::edit_cmd {

namespace {

using base::json::Object;

constexpr std::string_view kPassTheBox = "pass x, y, width and height (numbers)";
constexpr std::string_view kBoxOutOfRange = "the box is out of range";
// Marquee coordinates must stay well inside what the canvas can show.
constexpr double kMaxBoxMagnitude = 1e9;

struct PointArgs {
  double x = 0;
  double y = 0;
};
constexpr auto json_describe(base::json::Tag<PointArgs>) {
  return base::json::record<PointArgs>("PointArgs", args::number("x", &PointArgs::x),
                                       args::number("y", &PointArgs::y));
}

// The plain string makes `query` required, while the optional lets `page` be left out.
struct ByNameArgs {
  std::string query;
  std::optional<std::string> page;
};
constexpr auto json_describe(base::json::Tag<ByNameArgs>) {
  return base::json::record<ByNameArgs>("ByNameArgs", args::text("query", &ByNameArgs::query),
                                        args::text("page", &ByNameArgs::page));
}

// The layers named by "ids" (when it is an array: its readable elements)
// or else by "id"; never the selection.
std::vector<NodeId> listed_ids(const Value& args) {
  std::vector<NodeId> out;
  // An "ids" array wins even when it is empty or holds nothing readable; "id" is then not
  // consulted. Repeated ids are kept as given.
  if (const Value* list = arg_value(args, "ids"); list && list->is_array()) {
    for (const Value& e : list->as_array())
      if (auto id = value_as_node_id(e)) out.push_back(*id);
    return out;
  }
  if (auto id = arg_node_id(args, "id")) out.push_back(*id);
  return out;
}

// The parent of the first selected layer, or else the current page.
NodeId selection_container(const OpenDoc& tab) {
  if (!tab.selection.empty()) {
    // A first layer that no longer exists, or has no parent, falls through to the current page.
    if (const doc::Node* first = tab.document->node(tab.selection.front()); first && first->parent)
      return *first->parent;
  }
  return tab.page.value_or(0);
}

// Picks the visible, unlocked children of one container, leaving out the already selected ones
// when `inverse` is set. Only the first selected layer decides the container, so with layers
// selected under several parents the others' siblings are not considered.
CommandResult select_in_container(Engine& engine, bool inverse) {
  const OpenDoc* tab = engine.active_tab();
  if (!tab) return std::unexpected(CommandError::no_open_document());
  const NodeId container = selection_container(*tab);
  const doc::Node* c = tab->document->node(container);
  if (!c) return std::unexpected(CommandError::no_such_node(container));
  // Filled only for the inverse, where each child is looked up in it; selecting all ignores what
  // was selected before.
  std::set<NodeId> selected;
  if (inverse) selected.insert(tab->selection.begin(), tab->selection.end());
  std::vector<NodeId> picked;
  picked.reserve(c->children.size());
  // Whether every picked layer is a child of the container as its record
  // says, and no page: then the selection's pruning need not look them up.
  bool siblings = true;
  c->children.for_each_run([&](std::span<const NodeId> run) {
    tab->document->find_nodes(run, [&](std::size_t i, const doc::Node* n) {
      if (!n || !n->visible || n->locked) return;
      // With children 3, 4 and 5 and 4 selected, the inverse picks 3 and 5.
      if (inverse && selected.contains(run[i])) return;
      // One mismatch turns this off for the whole list, since the shortcut below is valid only if
      // it holds for every picked layer.
      siblings = siblings && n->parent == container && !n->is(doc::NodeType::Page);
      picked.push_back(run[i]);
    });
  });
  // Built before the list is moved into the selection, as `picked` cannot be read after that.
  CommandResult result = selection_result(picked);
  if (siblings) {
    set_sibling_selection(engine, std::move(picked));
  } else {
    set_selection(engine, std::move(picked));
  }
  return result;
}

// Sets the list when it holds anything; answers the selection after.
CommandResult select_unless_empty(Engine& engine, std::vector<NodeId> ids) {
  // An empty list leaves the selection as it was, so asking for the children of a childless layer
  // does not deselect it.
  if (!ids.empty()) set_selection(engine, std::move(ids));
  return selection_result(current_selection(engine));
}

}  // namespace

CommandResult select_set(Engine& engine, const Value& args) {
  const std::vector<NodeId> ids = listed_ids(args);
  // A refusal is passed on as the command's error. On success the answer is read back from the
  // engine rather than taken from the arguments.
  if (auto r = select_nodes(engine, ids); !r) return std::unexpected(r.error());
  return selection_result(current_selection(engine));
}

CommandResult select_add(Engine& engine, const Value& args) {
  std::vector<NodeId> out = current_selection(engine);
  // Existing layers keep their order and new ones go to the end, so the first selected layer,
  // which other commands use as their reference, stays first. Adding 4, 5, 4 to a selection of 3,
  // 4 makes 3, 4, 5.
  for (NodeId id : listed_ids(args))
    if (std::find(out.begin(), out.end(), id) == out.end()) out.push_back(id);
  set_selection(engine, std::move(out));
  return selection_result(current_selection(engine));
}

CommandResult select_remove(Engine& engine, const Value& args) {
  const std::vector<NodeId> gone = listed_ids(args);
  std::vector<NodeId> out = current_selection(engine);
  // Ids that are not selected are ignored, and the layers left keep their order.
  std::erase_if(out, [&](NodeId id) { return std::find(gone.begin(), gone.end(), id) != gone.end(); });
  set_selection(engine, std::move(out));
  return selection_result(current_selection(engine));
}

CommandResult select_none(Engine& engine, const Value&) {
  set_selection(engine, {});
  // Having no open document is no error here. With one, text and vector editing end too, so that
  // no edit session outlives the selection.
  if (OpenDoc* tab = engine.active_tab()) {
    tab->edit.text_edit.reset();
    tab->edit.vector_edit.reset();
  }
  return ok_result();
}

CommandResult select_layers_at(Engine& engine, const Value& args) {
  // Arguments are read before the tab is looked up, so a bad argument is reported even with no
  // document open.
  auto a = read_args<PointArgs>("select.layersAt", engine, args);
  if (!a) return std::unexpected(a.error());
  const OpenDoc* tab = engine.active_tab();
  if (!tab) return std::unexpected(CommandError::no_open_document());
  // The reach is divided by the zoom so that it stays the same size on screen: 2 units at zoom 1,
  // 0.5 at zoom 4. The lower bound on the zoom avoids a division by zero.
  const double tolerance = 2.0 / std::max(tab->view.zoom, 0.000001);
  const auto hits =
      doc::nodes_at_point(*tab->document, tab->page.value_or(0), {a->x, a->y}, tolerance, hit_outline_hook(*tab));
  std::vector<std::pair<NodeId, std::uint64_t>> rows;
  rows.reserve(hits.size());
  for (const auto& [id, depth] : hits) rows.emplace_back(id, static_cast<std::uint64_t>(depth));
  return Value(Object{{"layers", Value(layer_at_rows(*tab->document, rows))}});
}

CommandResult select_all(Engine& engine, const Value&) { return select_in_container(engine, false); }

CommandResult select_inverse(Engine& engine, const Value&) { return select_in_container(engine, true); }

// Gathers the children of every selected layer, in selection order. Unlike selecting all, it does
// not leave out hidden or locked ones.
CommandResult select_children(Engine& engine, const Value&) {
  const OpenDoc* tab = engine.active_tab();
  if (!tab) return std::unexpected(CommandError::no_open_document());
  std::vector<NodeId> out;
  for (NodeId id : tab->selection) {
    if (const doc::Node* n = tab->document->node(id))
      out.insert(out.end(), n->children.begin(), n->children.end());
  }
  return select_unless_empty(engine, std::move(out));
}

CommandResult select_parent(Engine& engine, const Value&) {
  const OpenDoc* tab = engine.active_tab();
  if (!tab) return std::unexpected(CommandError::no_open_document());
  std::vector<NodeId> out;
  for (NodeId id : tab->selection) {
    const doc::Node* n = tab->document->node(id);
    if (!n || !n->parent) continue;
    const doc::Node* p = tab->document->node(*n->parent);
    // Layers directly on a page contribute nothing, so the selection never climbs to the page. If
    // all of them are such layers, the list stays empty and the selection is unchanged.
    if (p && p->is(doc::NodeType::Page)) continue;
    // Siblings share a parent, which must be listed once: selecting 5 and 6 inside 4 gives just 4.
    if (std::find(out.begin(), out.end(), *n->parent) == out.end()) out.push_back(*n->parent);
  }
  return select_unless_empty(engine, std::move(out));
}

CommandResult select_next(Engine& engine, const Value&) { return select_sibling(engine, "select.next", +1); }

CommandResult select_previous(Engine& engine, const Value&) {
  return select_sibling(engine, "select.previous", -1);
}

CommandResult select_matching(Engine& engine, const Value&) {
  const OpenDoc* tab = engine.active_tab();
  if (!tab) return std::unexpected(CommandError::no_open_document());
  const doc::Document& d = *tab->document;
  const doc::Node* first = tab->selection.empty() ? nullptr : d.node(tab->selection.front());
  // Nothing selected, or a first layer that is gone, answers an empty list without touching the
  // selection.
  if (!first) return selection_result({});
  std::vector<NodeId> out;
  for (NodeId id : doc::subtree_ids(d, tab->page.value_or(0))) {
    const doc::Node* n = d.node(id);
    // Both type and name must be equal, so a text and a rectangle both named "L" do not match. The
    // reference layer passes its own test and stays selected if it is on the current page.
    if (n && n->type() == first->type() && n->name == first->name) out.push_back(id);
  }
  set_selection(engine, out);
  return selection_result(out);
}

// Works in two ways: without a box it asks the interface to let the user draw one, and with a full
// box it selects at once.
CommandResult select_area(Engine& engine, const Value& args) {
  const Value* x = arg_value(args, "x");
  const Value* y = arg_value(args, "y");
  const Value* w = arg_value(args, "width");
  const Value* h = arg_value(args, "height");
  // An explicit null counts as absent, so {"x": null} still asks the interface.
  if (!x && !y && !w && !h) {
    request_ui(engine, "selectArea", Value(Object{}));
    return ok_result();
  }
  const std::optional<double> bx = arg_number_opt(args, "x");
  const std::optional<double> by = arg_number_opt(args, "y");
  const std::optional<double> bw = arg_number_opt(args, "width");
  const std::optional<double> bh = arg_number_opt(args, "height");
  // A box given in part, or with a value that is no number, is refused rather than completed from
  // defaults.
  if (!bx || !by || !bw || !bh)
    return std::unexpected(CommandError::invalid_params("select.area", kPassTheBox));
  // Each number is checked by itself before any sums are made. The limit is exclusive: 1e9 is
  // refused.
  for (double v : {*bx, *by, *bw, *bh}) {
    if (!std::isfinite(v) || std::abs(v) >= kMaxBoxMagnitude)
      return std::unexpected(CommandError::invalid_params("select.area", kBoxOutOfRange));
  }
  // Negative sizes are allowed, as when dragging left or up: x 100 with width -40 covers 60 to
  // 100.
  const geom::Bounds box{std::min(*bx, *bx + *bw), std::min(*by, *by + *bh), std::max(*bx, *bx + *bw),
                         std::max(*by, *by + *bh)};
  const bool add = arg_bool_opt(args, "add").value_or(false);
  const bool deep = arg_bool_opt(args, "deep").value_or(false);
  const std::vector<NodeId> previous = add ? current_selection(engine) : std::vector<NodeId>{};
  // Looked up at the corner as passed, not at the smallest corner of the box, so for a negative
  // size it is the point where the drag began.
  auto scope = marquee_scope_at(engine, {*bx, *by});
  if (!scope) return std::unexpected(scope.error());
  auto picked = marquee_select(engine, box, *scope, deep, previous);
  if (!picked) return std::unexpected(picked.error());
  // Replaces the whole selection, which is why the earlier layers are handed to marquee_select
  // when adding.
  set_selection(engine, *picked);
  return selection_result(current_selection(engine));
}

CommandResult select_by_name(Engine& engine, const Value& args) {
  auto a = read_args<ByNameArgs>("select.byName", engine, args);
  if (!a) return std::unexpected(a.error());
  const OpenDoc* tab = engine.active_tab();
  if (!tab) return std::unexpected(CommandError::no_open_document());
  // Only the exact word "all" lifts the page limit; any other value, or none, searches the current
  // page.
  const bool every_page = a->page == "all";
  const std::vector<NodeId> matches =
      doc::find_nodes_by_name(*tab->document, a->query, every_page ? std::nullopt : tab->page);
  if (auto r = select_nodes(engine, matches); !r) return std::unexpected(r.error());
  // Answers the matches found, not the selection read back from the engine.
  return selection_result(matches);
}

}  // namespace sketvane::engine::edit_cmd
