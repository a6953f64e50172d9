// Escape on the canvas: each press steps out of one level of what the
// user is in, from following a peer in a live session and the pen path
// being drawn down to the parents of the selected layers.

#include <algorithm>
#include <variant>

#include "engine/canvas/rotation_origin.hpp"
#include "engine/canvas/tool_overlay.hpp"
#include "engine/collab/follow.hpp"
#include "engine/cmd/pointer_tools.hpp"
#include "engine/cmd/text_session.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/undo.hpp"
#include "engine/vectoredit/session.hpp"

namespace sketvane::engine {

std::expected<void, CommandError> select_none_key(Engine& engine) {
  // Following a peer comes first: the view jumps with them until stopped.
  {
    const OpenDoc* active = engine.active_tab();
    if (stop_following(engine.live, active ? std::optional<TabId>(active->id) : std::nullopt)) return {};
  }
  PointerState& ps = pointer_state(engine);
  if (ps.pen) return end_pointer_drag(engine);
  if (!std::holds_alternative<std::monostate>(ps.drag)) {
    ps.drag = std::monostate{};
    ps.last_pointer.reset();
    engine.overlay = ToolOverlay{};
    return cancel_gesture(engine);
  }
  OpenDoc* tab = engine.active_tab();
  if (!tab) return std::unexpected(CommandError::no_open_document());
  if (rotation_origin_marker(*tab)) {
    tab->edit.rotation_origin->shown = false;
    ++tab->change_counter;
    return {};
  }
  if (tab->edit.text_edit) return end_text_edit(engine);
  if (tab->edit.vector_edit) return vectoredit::escape_vector_edit(engine);
  if (engine.tool != Tool::Move) {
    reset_tool_state(engine, Tool::Move);
    return {};
  }
  if (tab->edit.dev_focus && focus_on_current_page(*tab) &&
      (tab->selection.empty() || (tab->selection.size() == 1 && tab->selection[0] == *tab->edit.dev_focus))) {
    tab->edit.dev_focus.reset();
    ++tab->change_counter;
    return {};
  }
  const doc::Document& d = *tab->document;
  std::vector<NodeId> parents;
  for (NodeId id : tab->selection) {
    const doc::Node* n = d.node(id);
    if (!n || !n->parent) continue;
    const doc::Node* p = d.node(*n->parent);
    if (!p || p->is(doc::NodeType::Page)) continue;
    if (std::find(parents.begin(), parents.end(), *n->parent) == parents.end()) parents.push_back(*n->parent);
  }
  set_selection(engine, std::move(parents));
  return {};
}

}  // namespace sketvane::engine
