/*
 * Finds layers by name, moves the selection through the layer list with the arrow keys, and picks
 * the icon for each kind of layer. Key handling rebuilds the same rows that the list shows, finds
 * the last selected layer among them, and works out the next row by index. Selection changes go
 * through one helper that records the anchor and runs a command, so that a later extending press
 * knows which end of the range stays put.
 */
#include "ui/layers/layer_search.hpp"

#include <algorithm>

#include "base/utf8.hpp"
#include "engine/components/instance_rules.hpp"
#include "engine/props/node_props.hpp"
#include "ui/editor_app.hpp"
#include "ui/shortcuts/selection_description.hpp"

namespace sketvane::ui {

namespace json = base::json;

namespace {

// The flags a layer hands down to its children in the search: hidden when
// it or a layer above it is hidden, or it is a section that hides its
// contents; locked when it or a layer above it is locked.
struct Inherited {
  bool hidden = false;
  bool locked = false;
};
// A hidden section with a locked frame inside hands the frame {hidden, not locked}, and the frame
// hands its own children {hidden, locked}. Flags are only ever added on the way down.
Inherited passed_down(const doc::Node& node, Inherited above) {
  bool hidden = above.hidden || !node.visible;
  if (const auto* section = node.as<doc::kinds::Section>()) hidden = hidden || section->contents_hidden;
  return {hidden, above.locked || node.locked};
}

// Gives -1 for a layer with no row, for example one inside a collapsed parent.
std::ptrdiff_t row_of(const std::vector<LayerRowEntry>& rows, doc::NodeId id) {
  const auto it = std::find_if(rows.begin(), rows.end(), [&](const LayerRowEntry& r) { return r.id == id; });
  return it == rows.end() ? -1 : it - rows.begin();
}

// The layer alone, made the anchor.
void select_alone(EditorApp& app, doc::NodeId id) { select_layers_with_anchor(app, {id}, id); }

}  // namespace

// The result may point into the node's own name, so it must not outlive the node. An unnamed layer
// is known by its kind label, which makes it searchable by that word.
std::string_view layer_shown_name(const doc::Node& node) {
  return node.name.empty() ? node_kind_label(*node.kind) : std::string_view(node.name);
}

// Appends matches to `rows` without clearing it, and does not test `parent` itself. The needle
// must already be in lower case, since only the layer names are lowered here. Matches are flat:
// depth 0 and not expandable, wherever they sit in the tree.
void find_layer_by_name(const doc::Document& document, doc::NodeId parent, std::string_view needle,
                        std::vector<LayerRowEntry>& rows) {
  // An explicit stack: layers can nest deeper than the call stack would
  // allow. Each level walks its children from the last to the first.
  struct Level {
    const doc::Node* node;
    std::size_t next;  // children not yet visited, counted from the end
    Inherited flags;   // what the node's children inherit
  };
  const doc::Node* root = document.node(parent);
  if (!root || root->children.empty()) return;
  std::vector<Level> stack{{root, root->children.size(), passed_down(*root, {})}};
  while (!stack.empty()) {
    Level& level = stack.back();
    if (level.next == 0) {
      stack.pop_back();
      continue;
    }
    // With three children, next goes from 3 to 0 and visits indexes 2, 1 and 0.
    const doc::NodeId child_id = level.node->children[--level.next];
    const doc::Node* child = document.node(child_id);
    if (!child) continue;
    // Copied because the push below may move the stack's storage and leave `level` dangling;
    // nothing reads `level` after that.
    const Inherited flags = level.flags;
    if (base::utf8::to_lower(layer_shown_name(*child)).find(needle) != std::string::npos) {
      rows.push_back({.id = child->id,
                      .depth = 0,
                      .expandable = false,
                      .hidden_by_ancestor = flags.hidden,
                      .locked_by_ancestor = flags.locked});
    }
    // The tree's own limit on depth also keeps a malformed tree that lists
    // a layer inside itself from being walked for ever.
    if (rows.size() < kLayerSearchRowLimit && !child->children.empty() && stack.size() <= doc::kMaxAncestors) {
      stack.push_back({child, child->children.size(), passed_down(*child, flags)});
    }
  }
}

std::string layer_search_needle(const UiState& ui) { return base::utf8::to_lower(ui.layer_search); }

// Must choose between search and tree in the same way as the cached list, or the arrow keys would
// step through other rows than those on screen. Without a page there are no rows.
std::vector<LayerRowEntry> panel_layer_rows(const UiState& ui, const engine::OpenDoc& tab) {
  std::vector<LayerRowEntry> rows;
  if (!tab.page) return rows;
  const doc::Document& document = *tab.document;
  if (const std::string needle = layer_search_needle(ui); !needle.empty()) {
    find_layer_by_name(document, *tab.page, needle, rows);
  } else {
    collect_layer_rows(document, *tab.page, 0, false, false, &ui.expanded_layers.ids(), rows);
  }
  return rows;
}

std::optional<LayerKey> layer_key(std::string_view key_name) {
  if (key_name == "ArrowUp") return LayerKey::ArrowUp;
  if (key_name == "ArrowDown") return LayerKey::ArrowDown;
  if (key_name == "ArrowLeft") return LayerKey::ArrowLeft;
  if (key_name == "ArrowRight") return LayerKey::ArrowRight;
  return std::nullopt;
}

bool select_adjacent_layer(EditorApp& app, std::string_view key_name, bool extend) {
  const std::optional<LayerKey> key = layer_key(key_name);
  return key && select_adjacent_layer(app, *key, extend);
}

// True means that the key was taken, even if nothing moved, as at either end of the list; false
// means that there is no active tab.
bool select_adjacent_layer(EditorApp& app, LayerKey key, bool extend) {
  const engine::OpenDoc* tab = app.engine.active_tab();
  if (!tab) return false;
  const std::vector<LayerRowEntry> rows = panel_layer_rows(app.ui, *tab);
  const bool searching = !app.ui.layer_search.empty();
  const std::vector<doc::NodeId> selection = tab->selection;
  const std::ptrdiff_t n = selection.empty() ? -1 : row_of(rows, selection.back());
  // With nothing selected, or the last selected layer not in a row, Down enters the list at the
  // top and Up at the bottom. Left and Right do nothing.
  if (n < 0) {
    if (rows.empty()) return true;
    if (key == LayerKey::ArrowDown) select_alone(app, rows.front().id);
    if (key == LayerKey::ArrowUp) select_alone(app, rows.back().id);
    return true;
  }
  const LayerRowEntry row = rows[static_cast<std::size_t>(n)];
  const doc::Document& document = *tab->document;
  switch (key) {
    case LayerKey::ArrowLeft: {
      // Left first closes an open layer, and only a further press goes to its parent. The page has
      // no row, so a top-level layer stays selected.
      if (row.expandable && !searching && app.ui.expanded_layers.contains(row.id)) {
        app.ui.expanded_layers.erase(row.id);
        return true;
      }
      const doc::Node* node = document.node(row.id);
      if (node && node->parent && node->parent != tab->page) select_alone(app, *node->parent);
      return true;
    }
    case LayerKey::ArrowRight: {
      if (!row.expandable || searching) return true;
      if (!app.ui.expanded_layers.contains(row.id)) {
        app.ui.expanded_layers.insert(row.id);
        return true;
      }
      const auto next = static_cast<std::size_t>(n) + 1;
      // In tree order the first child comes right after its parent, one level deeper; the depth
      // test keeps Right from jumping to a sibling when no child row follows.
      if (next < rows.size() && rows[next].depth == row.depth + 1) select_alone(app, rows[next].id);
      return true;
    }
    case LayerKey::ArrowUp:
    case LayerKey::ArrowDown:
      break;
  }
  const bool up = key == LayerKey::ArrowUp;
  const std::optional<doc::NodeId> kept = app.ui.layer_anchor;
  // An anchor that has dropped out of the selection is stale, so the range then starts again from
  // the current row.
  const bool anchor_usable =
      kept && std::find(selection.begin(), selection.end(), *kept) != selection.end();
  const doc::NodeId anchor = extend && anchor_usable ? *kept : row.id;
  std::ptrdiff_t anchor_row = extend ? row_of(rows, anchor) : n;
  if (anchor_row < 0) anchor_row = n;
  // The end of a range that moves is the one away from the anchor; a range
  // chosen upwards ends with its anchor in list order, so it grows from its
  // first row, one row per press, as a range chosen downwards does.
  std::ptrdiff_t moving = n;
  // Rows A B C D with anchor C: Shift+Up selects B and C, and the last id is C, the anchor itself.
  // Measured from C, the next press would give B again; measured from the first id, B, it reaches
  // A. This relies on the selection keeping list order.
  if (extend && anchor_row == n && selection.size() > 1) {
    const std::ptrdiff_t first = row_of(rows, selection.front());
    if (first >= 0) moving = first;
  }
  const std::ptrdiff_t target = up ? moving - 1 : moving + 1;
  if (target < 0 || target >= static_cast<std::ptrdiff_t>(rows.size())) return true;
  if (!extend) {
    select_alone(app, rows[static_cast<std::size_t>(target)].id);
    return true;
  }
  std::vector<doc::NodeId> ids;
  // Both ends are included, so a range that shrinks back onto its anchor leaves just the anchor.
  for (std::ptrdiff_t i = std::min(target, anchor_row); i <= std::max(target, anchor_row); ++i) {
    ids.push_back(rows[static_cast<std::size_t>(i)].id);
  }
  select_layers_with_anchor(app, ids, anchor);
  return true;
}

json::Value select_set_args(const std::vector<doc::NodeId>& ids) {
  json::Array list;
  list.reserve(ids.size());
  for (doc::NodeId id : ids) list.push_back(json::Value(std::uint64_t{id}));
  return json::Value(json::Object{{"ids", json::Value(std::move(list))}});
}

// The anchor is set whatever the command returns, as its result is dropped.
void select_layers_with_anchor(EditorApp& app, const std::vector<doc::NodeId>& ids, doc::NodeId anchor) {
  app.ui.layer_anchor = anchor;
  (void)app.run_command("select.set", select_set_args(ids));
}

void begin_layer_rename(EditorApp& app, doc::NodeId id) {
  app.ui.renaming_layer = LayerRename{.id = id, .state = LayerRename::State::Starting};
  // Runs no command if the layer is already the whole selection; a selection of this layer and
  // others is narrowed to it.
  if (engine::current_selection(app.engine) != std::vector<doc::NodeId>{id}) {
    (void)app.run_command("select.set", select_set_args({id}));
  }
  app.ui.layer_anchor = id;
  // Read again after the command, so it records the selection as the command left it.
  app.ui.selection_seen = engine::current_selection(app.engine);
}

Icon layer_kind_icon(const doc::Document& document, doc::NodeId id) {
  const doc::Node* node = document.node(id);
  if (!node) return Icon::Rectangle;
  // Comes before the kind, so a layer that counts as an operand shows its operation instead of its
  // own shape. The sum needs the operation icons to follow Union in the order of doc::BoolOp.
  if (const std::optional<doc::BoolOp> op = engine::props::operand_operation_shown(document, id))
    return static_cast<Icon>(static_cast<int>(Icon::Union) + static_cast<int>(*op));
  switch (node->type()) {
    case doc::NodeType::Page:
      return Icon::Page;
    case doc::NodeType::Frame:
      // A slot wins over the layout icons, even for a frame that has a layout.
      if (engine::containing_slot(document, id)) return Icon::Slot;
      if (!node->layout) return Icon::Frame;
      switch (node->layout->mode) {
        case doc::LayoutMode::Horizontal:
          return Icon::LayoutH;
        case doc::LayoutMode::Vertical:
          return Icon::LayoutV;
        case doc::LayoutMode::Grid:
          return Icon::LayoutGrid;
      }
      return Icon::Frame;
    case doc::NodeType::Group:
      return Icon::Group;
    case doc::NodeType::Section:
      return Icon::Section;
    case doc::NodeType::Rectangle: {
      // One image among the fills is enough, whatever its place in the stack.
      const bool image = std::any_of(node->fills.begin(), node->fills.end(), [](const doc::Paint& p) {
        return std::holds_alternative<doc::ImagePaint>(p.kind);
      });
      return image ? Icon::Image : Icon::Rectangle;
    }
    case doc::NodeType::Ellipse:
      return Icon::Ellipse;
    case doc::NodeType::Polygon:
      return Icon::Polygon;
    case doc::NodeType::Star:
      return Icon::Star;
    case doc::NodeType::Line:
      // Compares enumerator order: each cap declared after Square counts as an arrow, so a new
      // plain cap has to go before it.
      return node->stroke->cap_end > doc::StrokeCap::Square ? Icon::Arrow : Icon::Line;
    case doc::NodeType::Vector:
      return Icon::Vector;
    case doc::NodeType::Text:
      return Icon::Text;
    case doc::NodeType::BooleanOp: {
      const auto op = static_cast<int>(node->as<doc::kinds::BooleanOp>()->op);
      // The clamp keeps the result within the four icons that begin at Union.
      return static_cast<Icon>(static_cast<int>(Icon::Union) + std::clamp(op, 0, 3));
    }
    case doc::NodeType::Component:
      return Icon::Component;
    case doc::NodeType::ComponentSet:
      return Icon::ComponentSet;
    case doc::NodeType::Instance:
      return Icon::Instance;
    case doc::NodeType::Slice:
      return Icon::Slice;
  }
  return Icon::Rectangle;
}

}  // namespace sketvane::ui
