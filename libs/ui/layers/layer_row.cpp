/*
 * Draws the visible part of a layer list as immediate-mode rows and collects what the user did to
 * them. The list itself comes from a cache that is reused while edits leave the rows alone and is
 * otherwise rebuilt by walking the document. The row body works out which indexes meet the clip
 * rectangle, builds just those, and then reserves the height of the whole list so that scrolling
 * still works. Clicks, drops and finished renames go out through the report struct, while rename
 * state, focus regions and the context menu are written straight to the app. Sweeps, drag starts
 * and hold timers outlast a frame in the widget memory.
 */
#include "ui/layers/layer_row.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>

#include "base/json/value.hpp"
#include "engine/components/instance_rules.hpp"
#include "ui/a11y/a11y_state.hpp"
#include "ui/a11y/focus_imgui.hpp"
#include "ui/editor_app.hpp"
#include "ui/icons.hpp"
#include "ui/layers/layer_search.hpp"
#include "ui/layers/layers_draw_p.hpp"
#include "ui/layers/layers_panel.hpp"
#include "ui/shortcuts/selection_description.hpp"
#include "ui/theme.hpp"
#include "ui/translate.hpp"
#include "ui/ui_fonts.hpp"
#include "ui/ui_motion.hpp"
#include "ui/widgets/labels.hpp"
#include "ui/widgets/text_fields.hpp"

namespace sketvane::ui {

namespace json = base::json;
using namespace layers_draw;

namespace {

// The cached rows with what they were built from.
struct RowsCache {
  // The document the rows stand for, kept so that a newer one can be compared with it node by
  // node.
  engine::DocHandle document;
  doc::NodeId root = 0;
  std::uint64_t expanded_hash = 0;
  std::string needle;
  LayerRowList rows;
  std::uint64_t built = 0;  // rows built by the last miss
};

bool is_component(const doc::Node& node) {
  return node.is(doc::NodeType::Component) || node.is(doc::NodeType::ComponentSet) ||
         node.is(doc::NodeType::Instance);
}

// Kinds that may take dragged layers into themselves (instances never do).
bool takes_children(const doc::Node& node) {
  switch (node.type()) {
    case doc::NodeType::Frame:
    case doc::NodeType::Group:
    case doc::NodeType::Section:
    case doc::NodeType::BooleanOp:
    case doc::NodeType::Component:
    case doc::NodeType::ComponentSet:
      return true;
    // Instance falls in here, so a drop on an instance row goes above or below it and never into
    // it.
    default:
      return false;
  }
}

// The name is semibold for top-level frames, sections and components.
bool strong_font(const doc::Document& document, const doc::Node& node) {
  switch (node.type()) {
    case doc::NodeType::Frame:
    case doc::NodeType::Section:
    case doc::NodeType::Component:
    case doc::NodeType::ComponentSet:
    case doc::NodeType::Instance:
      break;
    default:
      return false;
  }
  // No parent, or a parent id that the document cannot resolve, counts as top level just as a page
  // does.
  if (!node.parent) return true;
  const doc::Node* parent = document.node(*node.parent);
  return !parent || parent->is(doc::NodeType::Page);
}

bool contains(const std::vector<doc::NodeId>& ids, doc::NodeId id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// Whether a layer above `node` (not the node itself) is one of `ids`.
bool ancestor_in(const doc::Document& document, const doc::Node& node, const std::vector<doc::NodeId>& ids) {
  if (ids.empty()) return false;
  std::optional<doc::NodeId> at = node.parent;
  // The step limit ends the climb even if parent links form a loop; reaching it counts as not
  // found.
  for (std::size_t steps = 0; at && steps < doc::kMaxAncestors; ++steps) {
    if (contains(ids, *at)) return true;
    const doc::Node* up = document.node(*at);
    if (!up) return false;
    at = up->parent;
  }
  return false;
}

// Component purple at half opacity, for hidden component layers.
constexpr Rgba kPurpleHalf = (kPurple & 0x00FFFFFFu) | (Rgba{128} << 24);

// At x0 = 0 and depth 2 this gives 12 + 32 + 32 = 76. The name is painted at 80 for the same row,
// so the field's frame starts 4 points to the left of the text it replaces.
float rename_left(float x0, std::uint64_t depth) { return x0 + 12.0f + 16.0f * static_cast<float>(depth) + 32.0f; }

}  // namespace

WidgetId layer_drag_id() { return widget_id("layer_drag"); }
WidgetId layer_drag_hold_id() { return widget_id("layer_drag_hold"); }
WidgetId layer_toggle_sweep_id() { return widget_id("layer_toggle_sweep"); }
WidgetId layer_rows_cache_id() { return widget_id("layer_rows"); }

// A node that exists on one side only fails the test, wherever it is in the document; that may
// cost a needless rebuild but keeps stale rows off the screen. Names matter just while searching,
// because the plain list holds ids and flags and the row body reads each name from the current
// document as it draws.
bool rows_unchanged_between(const doc::Document& before, const doc::Document& after, bool searching) {
  // Goes from true to false and never back, so one differing pair settles the result in whatever
  // order the pairs arrive.
  bool same = true;
  before.nodes().diff(after.nodes(), [&](doc::NodeId, const doc::NodeRef* was, const doc::NodeRef* is) {
    if (!was || !is) return same = false;
    const doc::Node& a = was->get();
    const doc::Node& b = is->get();
    if (a.children != b.children || a.visible != b.visible || a.locked != b.locked || a.type() != b.type()) {
      return same = false;
    }
    const auto* sa = a.as<doc::kinds::Section>();
    const auto* sb = b.as<doc::kinds::Section>();
    if (sa && sb && sa->contents_hidden != sb->contents_hidden) return same = false;
    if (searching && a.name != b.name) return same = false;
    return true;
  });
  return same;
}

// A hit hands out the same shared list, so a caller may go on holding it after a later miss has
// put another in the cache. The expanded set is compared through its hash alone: expanded_hash has
// to change whenever the set does, or the old rows stay.
LayerRowList cached_layer_rows(WidgetMemory& memory, const engine::DocHandle& document, doc::NodeId root,
                               std::uint64_t expanded_hash, const std::string& needle,
                               const ExpandedLayers& expanded) {
  std::optional<RowsCache> cache = memory.get<RowsCache>(layer_rows_cache_id());
  if (cache && cache->rows && cache->root == root && cache->expanded_hash == expanded_hash && cache->needle == needle) {
    // The same record needs no comparison of nodes, so the diff is left for documents that really
    // are different records.
    if (cache->document.same_record(document)) return cache->rows;
    if (rows_unchanged_between(cache->document.get(), document.get(), !needle.empty())) {
      // Later edits are compared with this document, not the older one.
      cache->document = document;
      memory.store(layer_rows_cache_id(), *cache);
      return cache->rows;
    }
  }
  auto rows = std::make_shared<std::vector<LayerRowEntry>>();
  if (!needle.empty()) {
    find_layer_by_name(document.get(), root, needle, *rows);
  } else {
    collect_layer_rows(document.get(), root, 0, false, false, &expanded.ids(), *rows);
  }
  RowsCache fresh{document, root, expanded_hash, needle, rows, rows->size()};
  memory.store(layer_rows_cache_id(), fresh);
  return rows;
}

// A hit leaves this number as it was, even one that moves the cache on to a newer document. It is
// 0 before the first build, and also after a build that found no rows.
std::uint64_t layer_rows_built(const WidgetMemory& memory) {
  auto cache = memory.get<RowsCache>(layer_rows_cache_id());
  return cache ? cache->built : 0;
}

// With pitch 32, 50 rows and a band from 100 to 200, first is floor(3.125) = 3 and end is
// ceil(6.25) + 1 = 8, so rows 3 to 7 are built, one more than the band touches.
RowRange visible_row_range(float top, float bottom, float pitch, std::size_t count) {
  // The negated comparison also catches NaN bounds, for which bottom > top is false.
  if (count == 0 || pitch <= 0 || !(bottom > top)) return {0, 0};
  const double first = std::max(0.0, std::floor(static_cast<double>(top) / pitch));
  const double last = std::ceil(static_cast<double>(bottom) / pitch) + 1;
  const auto end = static_cast<std::size_t>(std::clamp(last, 0.0, static_cast<double>(count)));
  // A band beyond the last row gives an empty range instead of one that runs backwards: with 10
  // rows of pitch 32 and a band from 500 to 600, first would be 15, but both ends become 10.
  const auto begin = static_cast<std::size_t>(std::min(first, static_cast<double>(end)));
  return {begin, end};
}

// The pull grows with the depth into the 28-point edge zone and stops growing at the edge itself.
// In a list from 100 to 500, y = 110 gives 18, y = 490 gives -18, and a pointer at 50 gives 28.
float drag_edge_scroll(float y, float top, float bottom) {
  constexpr float kEdge = 28.0f;
  if (y < top + kEdge) return std::min(top + kEdge - y, kEdge);
  if (y > bottom - kEdge) return -std::min(y - (bottom - kEdge), kEdge);
  return 0.0f;
}

int drop_position(float f, bool into_allowed) {
  if (into_allowed && f >= 0.25f && f < 0.75f) return 0;
  return f < 0.5f ? -1 : 1;
}

// Must run inside the list's window, with in.document pointing to a document; a null in.rows is
// read as an empty list. Scroll requests come first, then the rows, then the storing of a changed
// sweep, and the content size last. Each report field holds one value, so a later row that sets
// the same field replaces what an earlier one wrote.
void layer_rows_body(EditorApp& app, const LayerRowsInput& in, LayerRowReports& out) {
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  WidgetMemory& memory = widget_memory(ImGui::GetCurrentContext());
  const UiTokens tokens = ui_tokens(memory);
  ImDrawList* dl = window->DrawList;
  const ImGuiIO& io = ImGui::GetIO();
  const float pitch = kLayerRowHeight + ImGui::GetStyle().ItemSpacing.y;
  // Gives the reference below something to bind to when there is no list, so the shared rows are
  // never copied.
  const std::vector<LayerRowEntry> empty_rows;
  const std::vector<LayerRowEntry>& rows = in.rows ? *in.rows : empty_rows;
  const std::size_t count = rows.size();
  const ImVec2 start = ImGui::GetCursorScreenPos();
  const ImRect clip = window->InnerClipRect;
  const float visible_h = clip.Max.y - clip.Min.y;
  const float x0 = start.x, x1 = start.x + in.width;
  const bool pointer_known = ImGui::IsMousePosValid(&io.MousePos);
  const ImVec2 p = io.MousePos;
  // A held button makes its item active, which would normally block window hovering; the flag
  // keeps rows reacting under the pointer during a press or a drag.
  const bool list_hovered =
      pointer_known && ImGui::IsWindowHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem) &&
      clip.Contains(p);
  const bool released = std::any_of(std::begin(io.MouseReleased), std::end(io.MouseReleased), [](bool b) { return b; });
  const doc::Document& document = *in.document;

  // Scrolls by the least amount that shows the whole row, and not at all if it is already in view.
  // With pitch 32, a view 320 high and scroll 200, row 20 spans 640 to 672, which is below 520, so
  // the target is 672 - 320 = 352.
  if (in.bring_into_view) {
    const float y = static_cast<float>(*in.bring_into_view) * pitch;
    const float scroll = ImGui::GetScrollY();
    if (y < scroll) {
      scroll_window_to(memory, y);
    } else if (y + kLayerRowHeight > scroll + visible_h) {
      scroll_window_to(memory, y + kLayerRowHeight - visible_h);
    }
  }
  if (follow_scroll(memory) && in.repaint) in.repaint(0);

  if (count == 0) {
    const std::string_view text =
        in.searching ? tr("No matching layers") : tr("Add a frame (F) or a shape (R) to get started");
    text_at(dl, x0 + 16.0f, start.y + 8.0f + 9.0f, text, 11.0f, tokens.text_secondary, nullptr);
  }

  if (in.dragging && pointer_known) {
    const float s = drag_edge_scroll(p.y, clip.Min.y, clip.Max.y);
    if (s != 0 && p.x >= clip.Min.x && p.x <= clip.Max.x) {
      // The offset shrinks for a positive pull, which moves towards the top. A pull of 18 moves
      // the list 9 points in a frame, and the repaint request keeps it moving while the pointer
      // rests.
      ImGui::SetScrollY(std::max(0.0f, ImGui::GetScrollY() - s / 2));
      if (in.repaint) in.repaint(0);
    }
  }

  std::optional<ToggleSweep> sweep = memory.get<ToggleSweep>(layer_toggle_sweep_id());
  // Taken before the rows can start a sweep. Releasing the button over the toggle where a sweep
  // began also counts as a click on it; this flag drops that click, so the layer is not toggled a
  // second time.
  const bool sweep_at_start = sweep.has_value();
  bool sweep_changed = false;
  // The cursor start moves up as the list scrolls, so subtracting it turns the clip rectangle into
  // list coordinates.
  const RowRange range = visible_row_range(clip.Min.y - start.y, clip.Max.y - start.y, pitch, count);
  const float ppp = io.DisplayFramebufferScale.x > 0 ? io.DisplayFramebufferScale.x : 1.0f;
  // Part ids are made from this seed and the layer id, not the row index, so a press or focus
  // stays with its layer when rows above it come or go.
  const ImGuiID seed = window->IDStack.back();

  // The rename field of a row, built or not.
  auto rename_field = [&](doc::NodeId id, const doc::Node& node, float y0, float y1, std::uint64_t depth) {
    // Shared by the row loop and by the fallback after it, so the field has the same id in both
    // places and scrolling its row away does not make it a different widget.
    LayerRename& renaming = app.ui.renaming_layer;
    const bool starting = renaming.state == LayerRename::State::Starting;
    const WidgetId field = part_id(seed, "rename", id);
    // Tab is read just while already editing and without key repeat, so holding it down moves one
    // step.
    if (renaming.state == LayerRename::State::Editing &&
        ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Tab), false)) {
      out.rename_step = io.KeyShift ? -1 : 1;
      release_rename_field(field);
    }
    const Rect r{rename_left(x0, depth), y0 + 4.0f, x1 - 12.0f, y1 - 4.0f};
    const RenameFieldResult result = inline_rename_field(field, node.name, r, LabelFont{11.0f, true}, starting);
    if (result.committed) out.rename = {id, *result.committed};
    // Starting lasts for a single pass through the field: the next state is Editing, or None if
    // the field ended at once.
    renaming.state = result.ended ? LayerRename::State::None : LayerRename::State::Editing;
  };

  for (std::size_t i = range.first; i < range.end; ++i) {
    const LayerRowEntry& entry = rows[i];
    const doc::Node* node = document.node(entry.id);
    // A listed id that the document lacks leaves a blank slot, since positions follow from the
    // index.
    if (!node) continue;
    const doc::NodeId id = entry.id;
    const float y0 = start.y + static_cast<float>(i) * pitch, y1 = y0 + kLayerRowHeight;
    const float cy = (y0 + y1) / 2;
    const Rect row{x0, y0, x1, y1};
    const Rect inner{x0 + 8.0f, y0, x1 - 8.0f, y1};
    const float x = x0 + 12.0f + 16.0f * static_cast<float>(entry.depth);
    const bool selected = contains(in.selection, id);
    const bool inside_selected = !selected && ancestor_in(document, *node, in.selection);
    const bool expanded = entry.expandable && app.ui.expanded_layers.contains(id);
    const bool component = is_component(*node);
    const bool strong = node->visible && !entry.hidden_by_ancestor;
    const std::string kind_name(tr(node_kind_label(*node->kind)));
    const std::string shown = node->name.empty() ? kind_name : node->name;
    const bool pointer_over = list_hovered && row.contains(p.x, p.y);

    // The row's own widget, under the triangle and the toggles.
    const ImGuiID row_id = part_id(seed, "row", id);
    const ImRect bb(x0, y0, x1, y1);
    bool hovered = false, held = false, pressed = false;
    // The row is submitted before its triangle and toggles and allows overlap, so those later,
    // smaller items can take the pointer from it. Without that, a click on the eye would also
    // select the layer.
    if (ImGui::ItemAdd(bb, row_id)) {
      note_focusable_item();
      ImGui::KeepAliveID(row_id);
      pressed = ImGui::ButtonBehavior(bb, row_id, &hovered, &held,
                                      static_cast<ImGuiButtonFlags>(ImGuiButtonFlags_MouseButtonLeft) | ImGuiButtonFlags_AllowItemOverlap);
      ImGui::SetItemAllowOverlap();
    }
    const bool row_focused = ImGui::GetFocusID() == row_id;

    // Accessibility.
    {
      std::string description = kind_name;
      if (!node->visible) description += ", " + std::string(tr("hidden"));
      if (node->locked) description += ", " + std::string(tr("locked"));
      A11yNode a;
      a.id = row_id;
      a.role = A11yRole::TreeItem;
      a.bounds = row;
      a.label = shown;
      a.level = static_cast<std::uint32_t>(entry.depth + 1);
      a.selected = selected;
      if (entry.expandable) a.expanded = expanded;
      a.description = std::move(description);
      a11y_publish(memory, std::move(a));
      if (row_focused) {
        app.ui.focus.regions.layer_row_focused = true;
        a11y_set_label(memory, shown);
        a11y_set_focus_rect(memory, row_id, row, {clip.Min.x, clip.Min.y, clip.Max.x, clip.Max.y});
      }
      // The last id in the selection is the one treated as current; the target changes only if its
      // row is built in this frame.
      if (!in.selection.empty() && in.selection.back() == id) app.ui.focus.regions.layers_target = row_id;
    }

    // Background.
    if (selected) {
      fill(dl, inner, component ? tokens.bg_component : tokens.bg_selected, 5.0f);
    } else if (inside_selected) {
      fill(dl, inner, tokens.bg_selected_soft, 0.0f);
    } else if (pointer_over || in.hovered == id) {
      outline(dl, inner, component ? kPurple : kAccentBlue, 5.0f);
    }
    if (pointer_over) out.hovered = id;

    // Triangle.
    if (entry.expandable) {
      const Rect tri = square(x + 6.0f, cy, 14.0f);
      const ImGuiID tri_id = part_id(seed, "tri", id);
      const ImRect tbb(tri.min_x, tri.min_y, tri.max_x, tri.max_y);
      bool th = false, tl = false;
      if (ImGui::ItemAdd(tbb, tri_id)) {
        note_focusable_item();
        // Kept alive like the row and the toggles: a press held over a
        // frame is otherwise dropped before its release counts as a click.
        ImGui::KeepAliveID(tri_id);
        if (ImGui::ButtonBehavior(tbb, tri_id, &th, &tl)) {
          if (io.KeyAlt) {
            // Alt applies the new state to the whole subtree: on a collapsed layer the pair is
            // {id, true}, on an expanded one {id, false}.
            out.expand_subtree = {id, !expanded};
          } else {
            out.toggle_expanded = id;
          }
        }
      }
      paint_icon(dl, inset(tri, 1.0f), expanded ? Icon::Chevron : Icon::ChevronRight, tokens.icon_secondary, ppp);
      A11yNode t;
      t.id = tri_id;
      t.role = A11yRole::Button;
      t.bounds = tri;
      t.label = std::string(tr(expanded ? "Collapse" : "Expand"));
      a11y_publish(memory, std::move(t));
    }

    // Kind icon.
    {
      const Icon icon = layer_kind_icon(document, id);
      Rgba colour = 0;
      if (component || icon == Icon::Slot) {
        colour = strong ? kPurple : kPurpleHalf;
      } else {
        colour = strong ? tokens.icon : tokens.text_tertiary;
      }
      paint_icon(dl, square(x + 22.0f, cy, 14.0f), icon, colour, ppp);
    }

    // Name, or the rename field.
    const bool renaming = app.ui.renaming_layer.id == id && app.ui.renaming_layer.active();
    if (renaming) {
      rename_field(id, *node, y0, y1, entry.depth);
    } else if (!shown.empty()) {
      ImFont* font = strong_font(document, *node) ? semibold_font() : ImGui::GetFont();
      Rgba colour = 0;
      if (component) {
        colour = strong ? kPurple : kPurpleHalf;
      } else {
        colour = strong ? tokens.text : tokens.text_tertiary;
      }
      // The name starts at x + 36 and its width ends it 64 points before the right edge, 10 short
      // of the lock's 20-point box. With x0 = 0, x1 = 240 and depth 2, x is 44 and the width is
      // 96, from 80 to 176. Deep nesting would make this negative, so 20 is the least.
      const float max_w = std::max(20.0f, x1 - x - 100.0f);
      const std::string text = row_name_text(shown, max_w, font);
      ImGui::PushClipRect(ImVec2(x + 36.0f, y0), ImVec2(x + 36.0f + max_w + 1.0f, y1), true);
      text_at(dl, x + 36.0f, cy, text, 11.0f, colour, font);
      ImGui::PopClipRect();
    }

    // Toggles.
    bool shown_hidden = !node->visible;
    bool shown_locked = node->locked;
    // Rows already swept show the value the sweep is to give them, although the document still
    // holds the old one.
    if (sweep && contains(sweep->ids, id)) {
      if (sweep->kind == 0) shown_hidden = sweep->on;
      if (sweep->kind == 1) shown_locked = sweep->on;
    }
    // Builds one toggle and tells whether it was plainly clicked. The item and its accessibility
    // node exist even when the icon is not painted, so keyboard focus and assistive tools can
    // reach it without the pointer over the row.
    auto toggle = [&](std::string_view salt, float cx, bool show, Icon icon, Rgba colour, std::string_view label,
                      bool state, std::uint8_t kind, bool on_value) {
      const Rect r = square(cx, cy, 20.0f);
      const ImGuiID tid = part_id(seed, salt, id);
      const ImRect tbb(r.min_x, r.min_y, r.max_x, r.max_y);
      bool th = false, tl = false, clicked = false;
      if (ImGui::ItemAdd(tbb, tid)) {
        note_focusable_item();
        ImGui::KeepAliveID(tid);
        clicked = ImGui::ButtonBehavior(tbb, tid, &th, &tl);
        // Dragging off a pressed toggle starts a sweep with the value that a click would have set:
        // from a visible layer's eye, on_value is true, which stands for hidden.
        if (tl && ImGui::IsMouseDragging(ImGuiMouseButton_Left) && !sweep) {
          sweep = ToggleSweep{{id}, kind, on_value};
          sweep_changed = true;
        }
      }
      if (show) paint_icon(dl, inset(r, 3.0f), icon, colour, ppp);
      A11yNode t;
      t.id = tid;
      t.role = A11yRole::ToggleButton;
      t.bounds = r;
      t.label = std::string(tr(label));
      t.toggled = state;
      a11y_publish(memory, std::move(t));
      return clicked && !sweep_at_start;
    };
    if (toggle("eye", x1 - 22.0f, pointer_over || shown_hidden, shown_hidden ? Icon::EyeOff : Icon::Eye,
               tokens.icon_secondary, "Hidden", shown_hidden, 0, node->visible)) {
      out.eye_click = id;
    }
    // A lock inherited from above shows as on but dimmer. The value a sweep would set still comes
    // from the layer's own flag, so starting on such a row locks the layer itself.
    const bool lock_shows_on = shown_locked || entry.locked_by_ancestor;
    if (toggle("lock", x1 - 44.0f, pointer_over || lock_shows_on, lock_shows_on ? Icon::Lock : Icon::Unlock,
               !shown_locked && entry.locked_by_ancestor ? tokens.text_tertiary : tokens.icon_secondary, "Locked",
               lock_shows_on, 1, !node->locked)) {
      out.lock_click = id;
    }
    // Only the height is tested, so the pointer may drift sideways out of the column and still
    // collect rows. An id already in the list is not added twice.
    if (sweep && pointer_known && p.y >= y0 && p.y <= y1 && !contains(sweep->ids, id)) {
      sweep->ids.push_back(id);
      sweep_changed = true;
    }

    // Gestures on the row.
    if (pressed && !in.dragging) {
      out.row_click = {id, RowModifiers{io.KeyAlt, io.KeyCtrl, io.KeyShift, io.KeySuper}};
    }
    if (hovered && ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left)) {
      app.ui.renaming_layer = LayerRename{.id = id, .state = LayerRename::State::Starting};
    }
    if (pointer_over && ImGui::IsMouseClicked(ImGuiMouseButton_Right)) {
      // A right click on an unselected row is reported as a plain click too, so the selection can
      // follow the menu. On a selected row nothing is reported, which keeps a multiple selection
      // whole.
      if (!selected) out.row_click = {id, RowModifiers{}};
      app.ui.context_menu = ContextMenuAt{{p.x, p.y}, {id}};
    }
    if (held && ImGui::IsMouseDragging(ImGuiMouseButton_Left) && !in.dragging &&
        !memory.get<LayerDragStart>(layer_drag_id())) {
      memory.store(layer_drag_id(), LayerDragStart{id});
    }

    // Drop marks and targets.
    if (in.dragging && pointer_known && row.contains(p.x, p.y)) {
      // A dragged layer, or a layer inside one, gets no drop mark and no drop, since it cannot be
      // placed relative to itself.
      const bool dragged_self = contains(in.dragged, id);
      const bool inside_dragged = ancestor_in(document, *node, in.dragged);
      if (inside_dragged || (node->parent && engine::is_instance_locked(document, *node->parent))) {
        out.drop_not_allowed = true;
      }
      if (!dragged_self && !inside_dragged) {
        const float f = (p.y - y0) / (y1 - y0);
        const int position = drop_position(f, takes_children(*node));
        if (position == 0) {
          dl->AddRect(ImVec2(inner.min_x + 1, inner.min_y + 1), ImVec2(inner.max_x - 1, inner.max_y - 1),
                      kAccentBlue, 5.0f, 0, 2.0f);
          // Resting for more than 0.6 seconds on the middle of a collapsed layer opens it. Another
          // collapsed layer restarts the timer, and the timer is removed once it fires so that the
          // toggle is reported once.
          if (entry.expandable && !expanded) {
            std::optional<DragHold> hold = memory.get<DragHold>(layer_drag_hold_id());
            if (!hold || hold->id != id) {
              memory.store(layer_drag_hold_id(), DragHold{id, in.time});
            } else if (in.time - hold->since > 0.6) {
              out.toggle_expanded = id;
              memory.remove<DragHold>(layer_drag_hold_id());
            }
            // A resting pointer sends no input, so without these repaints no frame would come to
            // notice that the time is up.
            if (in.repaint) in.repaint(0.1);
          }
        } else {
          const float ly = position < 0 ? y0 : y1;
          dl->AddLine(ImVec2(x, ly), ImVec2(x1 - 8.0f, ly), kAccentBlue, 2.0f);
        }
        if (released) out.drop = LayerDrop{id, position};
      }
    }
  }

  // The rename field of a row outside the built range keeps the keyboard.
  if (in.renaming_outside && app.ui.renaming_layer.active() && app.ui.renaming_layer.id == in.renaming_outside->id &&
      (in.renaming_outside->index < range.first || in.renaming_outside->index >= range.end)) {
    if (const doc::Node* node = document.node(in.renaming_outside->id)) {
      const float y0 = start.y + static_cast<float>(in.renaming_outside->index) * pitch;
      rename_field(node->id, *node, y0, y0 + kLayerRowHeight, in.renaming_outside->depth);
    }
  }

  if (sweep_changed && sweep) memory.store(layer_toggle_sweep_id(), *sweep);

  // The empty space below the rows clears the selection.
  const float rows_bottom = start.y + static_cast<float>(count) * pitch;
  // Covers just the part of the view below the last row, so a list that fills the view has no such
  // area.
  if (rows_bottom < clip.Max.y) {
    const ImGuiID empty_id = part_id(seed, "layers_empty_space", 0);
    const ImRect ebb(x0, std::max(rows_bottom, clip.Min.y), x1, clip.Max.y);
    bool eh = false, el = false;
    if (ImGui::ItemAdd(ebb, empty_id) && ImGui::ButtonBehavior(ebb, empty_id, &eh, &el) && !in.dragging) {
      (void)app.run_command("select.none", json::Value(json::Object{}));
    }
  }

  // Only the visible rows were submitted, and at fixed positions, so the window learns the full
  // content height from this one item: 1000 rows of pitch 32 reserve 32000 points. A short list
  // still reserves the height of the view.
  ImGui::SetCursorScreenPos(start);
  ImGui::Dummy(ImVec2(in.width, std::max(static_cast<float>(count) * pitch, visible_h)));
}

}  // namespace sketvane::ui
