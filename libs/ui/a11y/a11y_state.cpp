/*
 * Carries what widgets say about themselves from the frame that draws them to the code that reads
 * it. Two records sit in widget memory under separate ids: the focus record, which the setters
 * overwrite in place, and the node tree, which holds one frame being built and one finished.
 * Publishing fills the building half, a11y_begin_frame turns it into the finished half, and the
 * JSON readers for control clients take the finished one. So a11y_begin_frame has to run once per
 * frame before widgets draw; a second call with nothing published in between leaves an empty
 * finished tree.
 */
#include "ui/a11y/a11y_state.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace sketvane::ui {

namespace json = base::json;

namespace {

// A frame with more nodes than this is a runaway list; the rest are dropped
// rather than letting the tree grow without bound.
constexpr std::size_t kMaxNodesPerFrame = 8192;

struct Clickable {
  WidgetId id = 0;
  Rect bounds;
};

struct A11yTree {
  std::vector<A11yNode> building;
  // The positions stay valid because `building` is only appended to or overwritten in place during
  // a frame, and a11y_begin_frame clears both together.
  std::unordered_map<WidgetId, std::size_t> index;  // of `building`, by id
  std::vector<A11yNode> finished;
  std::vector<Clickable> clickables_building;
  std::vector<Clickable> clickables_finished;
};

WidgetId state_id() { return widget_id(kA11yStateId); }
WidgetId tree_id() { return child_id(widget_id(kA11yStateId), "tree"); }

template <class F>
auto with_state(WidgetMemory& memory, F&& f) {
  return memory.update<A11yState>(state_id(), std::forward<F>(f));
}

// Whether the toolkit lays the window being drawn out without showing it
// (or its parent): a window that sizes itself to its content is hidden in
// its first frame and put in its place once its size is known, so its
// widgets do not yet stand where they will be drawn and a reader that
// clicks where they were reported would miss them.
bool in_unshown_window() {
  const ImGuiContext* g = ImGui::GetCurrentContext();
  // Without a toolkit context, as in the tests, there is no window that could be hidden, so nodes
  // are accepted.
  if (!g) return false;
  for (const ImGuiWindow* w = g->CurrentWindow; w; w = w->ParentWindow) {
    if (w->Hidden) return true;
  }
  return false;
}

json::Value rect_json(const Rect& r) {
  return json::Value(json::Array{json::Value::f64_or_null(r.min_x), json::Value::f64_or_null(r.min_y),
                                 json::Value::f64_or_null(r.max_x), json::Value::f64_or_null(r.max_y)});
}

}  // namespace

void a11y_begin_frame(WidgetMemory& memory, bool keyboard_nav) {
  with_state(memory, [&](A11yState& s) {
    s.keyboard_nav = keyboard_nav;
    s.label.clear();
    s.focused = 0;
    // Owner 0 is enough to retire the rectangle: a11y_focus_info hands out `rect` and `clip` only
    // to a matching, non-zero id, so their old values can stay.
    s.rect_owner = 0;
  });
  memory.update<A11yTree>(tree_id(), [](A11yTree& t) {
    // Swap first, then clear: the new `building` holds the frame before last, which is what gets
    // dropped. Clearing first would throw away the frame just drawn.
    t.finished.swap(t.building);
    t.building.clear();
    t.index.clear();
    t.clickables_finished.swap(t.clickables_building);
    t.clickables_building.clear();
  });
}

void a11y_set_label(WidgetMemory& memory, std::string_view text) {
  with_state(memory, [&](A11yState& s) {
    if (s.label != text) s.label.assign(text);
  });
}

void a11y_set_focus(WidgetMemory& memory, WidgetId widget) {
  with_state(memory, [&](A11yState& s) { s.focused = widget; });
}

void a11y_set_focus_rect(WidgetMemory& memory, WidgetId widget, const Rect& rect, const Rect& clip) {
  with_state(memory, [&](A11yState& s) {
    s.rect_owner = widget;
    s.rect = rect;
    s.clip = clip;
  });
}

void a11y_set_region(WidgetMemory& memory, WidgetId widget) {
  with_state(memory, [&](A11yState& s) { s.region = widget; });
}

A11yState a11y_state(const WidgetMemory& memory) {
  return memory.get<A11yState>(state_id()).value_or(A11yState{});
}

WidgetId a11y_focus_region(const WidgetMemory& memory) { return a11y_state(memory).region; }

std::string a11y_label(const WidgetMemory& memory) { return a11y_state(memory).label; }

A11yFocusInfo a11y_focus_info(const WidgetMemory& memory, WidgetId id) {
  A11yFocusInfo info;
  // Cleared fields hold 0 too, so without this return id 0 would match them and be reported as
  // self-drawn, as the region, and as owner of a stale rectangle.
  if (id == 0) return info;
  const A11yState s = a11y_state(memory);
  info.self_drawn = id == s.focused;
  info.is_region = id == s.region;
  if (id == s.rect_owner) {
    info.rect = s.rect;
    info.clip = s.clip;
  }
  return info;
}

bool keyboard_is_free(const WidgetMemory& memory, WidgetId focused_widget) {
  // While no region is set it is 0, so any focused widget then counts as holding the keyboard.
  return focused_widget == 0 || focused_widget == a11y_focus_region(memory);
}

// These strings are the "role" values control clients read, so changing one changes that output.
// The switch has no default, which lets compilers warn about a role added without a name; the
// final return covers values outside the enum.
std::string_view a11y_role_name(A11yRole role) {
  switch (role) {
    case A11yRole::Button: return "button";
    case A11yRole::ComboBox: return "comboBox";
    case A11yRole::MenuItem: return "menuItem";
    case A11yRole::CheckMenuItem: return "checkMenuItem";
    case A11yRole::ListItem: return "listItem";
    case A11yRole::Canvas: return "canvas";
    case A11yRole::Heading:
      return "heading";
    case A11yRole::TreeItem: return "treeItem";
    case A11yRole::ToggleButton: return "toggleButton";
    case A11yRole::Status: return "status";
    case A11yRole::Pane: return "pane";
    case A11yRole::Toolbar: return "toolbar";
    case A11yRole::ColorWell: return "colorWell";
  }
  return "button";
}

void a11y_publish(WidgetMemory& memory, A11yNode node) {
  if (in_unshown_window()) return;
  memory.update<A11yTree>(tree_id(), [&](A11yTree& t) {
    // The whole node is replaced, so a shortcut given only the first time is lost, but the node
    // keeps its place in the order. This comes before the size check so that a full tree still
    // takes updates.
    if (auto same = t.index.find(node.id); same != t.index.end()) {
      t.building[same->second] = std::move(node);
      return;
    }
    if (t.building.size() >= kMaxNodesPerFrame) return;
    // The size before the push is the position the new node will get, so the index entry has to be
    // made first.
    t.index.emplace(node.id, t.building.size());
    t.building.push_back(std::move(node));
  });
}

void a11y_note_clickable(WidgetMemory& memory, WidgetId id, const Rect& bounds) {
  // Written as "not greater" so that NaN bounds are refused along with empty ones; x from 40 to 40
  // has no width and is skipped.
  if (id == 0 || !(bounds.max_x > bounds.min_x) || !(bounds.max_y > bounds.min_y) || in_unshown_window()) return;
  memory.update<A11yTree>(tree_id(), [&](A11yTree& t) {
    if (t.clickables_building.size() >= kMaxNodesPerFrame) return;
    t.clickables_building.push_back({id, bounds});
  });
}

json::Value a11y_unlabelled_json(const WidgetMemory& memory) {
  auto tree = memory.get<A11yTree>(tree_id());
  json::Array out;
  if (!tree) return json::Value(std::move(out));
  std::unordered_set<WidgetId> ids;
  // Nodes of every role count here, so a pane or canvas noted as clickable is described by its own
  // node, although its bounds describe nothing else.
  for (const A11yNode& n : tree->finished) ids.insert(n.id);
  for (const Clickable& c : tree->clickables_finished) {
    if (ids.contains(c.id)) continue;
    // An item at {170, 105, 190, 125} has its centre at (180, 115), inside a row node at {0, 100,
    // 200, 130}, so it is described. Edges count as inside.
    const float cx = (c.bounds.min_x + c.bounds.max_x) / 2, cy = (c.bounds.min_y + c.bounds.max_y) / 2;
    const bool described = std::any_of(tree->finished.begin(), tree->finished.end(), [&](const A11yNode& n) {
      return n.bounds.min_x <= cx && cx <= n.bounds.max_x && n.bounds.min_y <= cy && cy <= n.bounds.max_y &&
             n.role != A11yRole::Pane && n.role != A11yRole::Canvas && n.role != A11yRole::Toolbar;
    });
    if (described) continue;
    out.push_back(json::Value(json::Object{{"id", json::Value(c.id)}, {"bounds", rect_json(c.bounds)}}));
  }
  return json::Value(std::move(out));
}

std::vector<A11yNode> a11y_nodes(const WidgetMemory& memory) {
  auto tree = memory.get<A11yTree>(tree_id());
  return tree ? tree->building : std::vector<A11yNode>{};
}

json::Value a11y_tree_json(const WidgetMemory& memory) {
  auto tree = memory.get<A11yTree>(tree_id());
  return a11y_nodes_json(tree ? tree->finished : std::vector<A11yNode>{});
}

json::Value a11y_nodes_json(const std::vector<A11yNode>& list) {
  json::Array nodes;
  for (const A11yNode& n : list) {
    // Optional members are written when set, whatever their value: "toggled": false means a toggle
    // that is off, while no "toggled" means the node gave no such state. "disabled" differs and
    // appears only when true.
    json::Object o;
    o.insert("id", json::Value(n.id));
    o.insert("role", json::Value(a11y_role_name(n.role)));
    o.insert("bounds", rect_json(n.bounds));
    if (!n.label.empty()) o.insert("label", json::Value(n.label));
    if (n.value) o.insert("value", json::Value(*n.value));
    if (n.shortcut) o.insert("shortcut", json::Value(*n.shortcut));
    if (n.description) o.insert("description", json::Value(*n.description));
    if (n.toggled) o.insert("toggled", json::Value(*n.toggled));
    if (n.expanded) o.insert("expanded", json::Value(*n.expanded));
    if (n.level) o.insert("level", json::Value(std::uint64_t{*n.level}));
    if (n.selected) o.insert("selected", json::Value(*n.selected));
    if (n.disabled) o.insert("disabled", json::Value(true));
    nodes.push_back(json::Value(std::move(o)));
  }
  return json::Value(std::move(nodes));
}

}  // namespace sketvane::ui
