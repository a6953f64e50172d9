/*
 * Draws the layers panel in immediate mode and turns what the pointer and keyboard did in it into
 * editor commands. Each frame, layers_panel paints the header and optional search row, takes the
 * active tab's document and selection, builds the row list, hands it to layer_rows_body and then
 * acts on the reports that come back. The helpers before it are mostly pure: they work out click
 * selection, drop arguments and corrective moves from values passed in, without touching the
 * editor. State that must outlive a frame sits in the UiState (search text, opened layers, anchor,
 * rename) or in the widget memory (drag, toggle sweep, focus request). Order matters: the reports
 * refer to the rows built in that same frame, so they are applied only after the list is drawn.
 */
#include "ui/layers/layers_panel.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/json/value.hpp"
#include "doc/tree/geometry.hpp"
#include "doc/tree/tree.hpp"
#include "geom/bounds.hpp"
#include "ui/a11y/describe.hpp"
#include "ui/a11y/focus_imgui.hpp"
#include "ui/editor_app.hpp"
#include "ui/i18n/bidi_text.hpp"
#include "ui/icons.hpp"
#include "ui/layers/layer_search.hpp"
#include "ui/layers/layers_draw_p.hpp"
#include "ui/right/selected_layers.hpp"
#include "ui/theme.hpp"
#include "ui/translate.hpp"
#include "ui/ui_fonts.hpp"
#include "ui/widgets/labels.hpp"

namespace sketvane::ui {

namespace json = base::json;
using namespace layers_draw;

namespace {

constexpr float kHeaderHeight = 40.0f;
constexpr float kSearchRowHeight = 32.0f;

json::Value id_list(const std::vector<doc::NodeId>& ids) {
  json::Array list;
  list.reserve(ids.size());
  for (doc::NodeId id : ids) list.push_back(json::Value(std::uint64_t{id}));
  return json::Value(std::move(list));
}

json::Value ids_args(const std::vector<doc::NodeId>& ids) { return json::Value(json::Object{{"ids", id_list(ids)}}); }

bool contains(const std::vector<doc::NodeId>& ids, doc::NodeId id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// A linear scan that gives -1 for a layer not listed, for example one under a closed parent or
// filtered out by the search. Callers must test the sign before using it as an index.
std::ptrdiff_t row_of(const std::vector<LayerRowEntry>& rows, doc::NodeId id) {
  const auto it = std::find_if(rows.begin(), rows.end(), [&](const LayerRowEntry& r) { return r.id == id; });
  return it == rows.end() ? -1 : it - rows.begin();
}

// Falls back to 1 when the framebuffer scale is zero or negative, so icons are never painted at a
// scale of nothing.
float pixels_per_point() {
  const ImGuiIO& io = ImGui::GetIO();
  return io.DisplayFramebufferScale.x > 0 ? io.DisplayFramebufferScale.x : 1.0f;
}

// A click-sensing square with a hover fill and an icon; true on a click.
bool icon_button(ImGuiID id, const Rect& r, Icon icon, bool lit, std::string_view tip, const UiTokens& tokens) {
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const ImRect bb(r.min_x, r.min_y, r.max_x, r.max_y);
  bool hovered = false, held = false, clicked = false;
  // When ItemAdd reports the item as clipped, the three flags stay false: the button is still
  // painted but cannot be hovered or clicked in this frame.
  if (ImGui::ItemAdd(bb, id)) {
    note_focusable_item();
    ImGui::KeepAliveID(id);
    clicked = ImGui::ButtonBehavior(bb, id, &hovered, &held);
  }
  if (hovered || lit) fill(dl, r, tokens.bg_hover, 5.0f);
  // The inset takes 5 points from each side, so the 24-point header button holds a 14-point icon.
  paint_icon(dl, inset(r, 5.0f), icon, tokens.icon, pixels_per_point());
  ItemResponse response;
  response.id = id;
  response.rect = r;
  response.hovered = hovered;
  response.clicked = clicked;
  response.has_focus = ImGui::GetFocusID() == id;
  hover_text_with_shortcut(widget_memory(ImGui::GetCurrentContext()), response, tip);
  return clicked;
}

void search_row(EditorApp& app, const Rect& row, const UiTokens& tokens) {
  WidgetMemory& memory = widget_memory(ImGui::GetCurrentContext());
  ImDrawList* dl = ImGui::GetWindowDrawList();
  // With a row 32 points high, the 2 points above and 6 below leave a field background of 24.
  const Rect back{row.min_x + 12.0f, row.min_y + 2.0f, row.max_x - 12.0f, row.max_y - 6.0f};
  fill(dl, back, tokens.bg_field, 5.0f);
  const float mid = (back.min_y + back.max_y) / 2;
  paint_icon(dl, square(back.min_x + 12.0f, mid, 12.0f), Icon::Search, tokens.icon_secondary, pixels_per_point());
  const WidgetId focus_request = widget_id("layer_search_field", "focus");
  const Rect field{back.min_x + 24.0f, mid - 7.0f, back.max_x - 6.0f, mid + 7.0f};
  // Starts 2 points higher than `field` because the frame padding pushed below moves the text down
  // by the same 2 points; the two must change together.
  ImGui::SetCursorScreenPos(ImVec2(field.min_x, field.min_y - 2.0f));
  // A one-shot request, stored by the header button when it opens the search. It is removed as
  // soon as it is served; left in place it would pull the keyboard back to the field in every
  // frame. SetKeyboardFocusHere applies to the next widget, so it has to come before the text
  // field.
  if (memory.get<bool>(focus_request).value_or(false)) {
    ImGui::SetKeyboardFocusHere();
    memory.remove<bool>(focus_request);
  }
  BidiFieldResponse response;
  {
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(0.0f, 2.0f));
    ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 0.0f);
    // Zero is a fully transparent colour: the field's background is already painted by the fill
    // above, and the toolkit's own frame would cover it.
    ImGui::PushStyleColor(ImGuiCol_FrameBg, 0u);
    ImGui::PushStyleColor(ImGuiCol_FrameBgHovered, 0u);
    ImGui::PushStyleColor(ImGuiCol_FrameBgActive, 0u);
    ImGui::PushStyleColor(ImGuiCol_Text, tokens.text);
    response = bidi_text_edit("##layer_search_field", app.ui.layer_search, LabelFont{11.0f, true},
                              field.max_x - field.min_x);
    // The counts must match the four colours and two style variables pushed above, or the style
    // would leak into whatever is drawn next.
    ImGui::PopStyleColor(4);
    ImGui::PopStyleVar(2);
  }
  // Reads the id of the last submitted item, so no other widget may be added between the text
  // field and this line.
  const ImGuiID field_id = ImGui::GetItemID();
  A11yNode node;
  node.id = field_id;
  node.role = A11yRole::Button;
  node.bounds = field;
  node.label = std::string(tr("Find layers"));
  node.value = app.ui.layer_search;
  a11y_publish(memory, std::move(node));
  if (app.ui.layer_search.empty() && !response.has_focus) {
    text_at(dl, field.min_x, mid, tr("Find layers"), 11.0f, tokens.text_tertiary, nullptr);
  }
  if (response.has_focus) outline(dl, back, tokens.accent, 5.0f);
  // Losing focus counts too, because a text field may give up the keyboard on the very Escape
  // press that should close the search; testing only has_focus would then miss it.
  if ((response.has_focus || response.lost_focus) && ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false)) {
    app.ui.layer_search_open = false;
    app.ui.layer_search.clear();
  }
}

// The ghost's label: the layer's name for one, else the count.
std::string ghost_label(const doc::Document& document, const std::vector<doc::NodeId>& dragged) {
  // A single layer that no longer exists gives an empty label, for which drag_ghost paints its box
  // without text.
  if (dragged.size() == 1) {
    const doc::Node* node = document.node(dragged.front());
    return node ? node->name : std::string();
  }
  return tr_plural("{n} layers", dragged.size(), {});
}

}  // namespace

std::string ghost_text(std::string_view label, const std::function<float(std::string_view)>& measure) {
  // A Hebrew or Arabic name shortened by bytes would lose its reading
  // start and draw backwards: the bidirectional elision keeps both right.
  ImGuiContext* ctx = ImGui::GetCurrentContext();
  return elide_text(label, LabelFont{.size = 11.0f}, 240.0f, measure,
                    ctx ? elision_cache(widget_memory(ctx)).get() : nullptr);
}

std::string row_name_text(std::string_view name, float width, ImFont* font) {
  ImGuiContext* ctx = ImGui::GetCurrentContext();
  ImFont* face = font ? font : ImGui::GetFont();
  // The kept cuts are keyed by size, not face: only the regular face's are
  // kept, a semibold name is cut afresh.
  const bool regular = ctx && face == ImGui::GetFont();
  return elide_text(name, LabelFont{.size = 11.0f}, width,
                    [face](std::string_view t) { return layers_draw::text_width(t, 11.0f, face); },
                    regular ? elision_cache(widget_memory(ctx)).get() : nullptr);
}

// Dragging a selected row takes the whole selection along, while dragging an unselected row moves
// that row alone and leaves the selection out of it.
std::vector<doc::NodeId> dragged_layers(doc::NodeId dragged, const std::vector<doc::NodeId>& selection) {
  if (contains(selection, dragged)) return selection;
  return {dragged};
}

// Works out the new selection and anchor without applying them. With rows 5, 4, 3, 2, 1, selection
// {4} and anchor 4, a shift-click on 2 gives {4, 3, 2} and keeps anchor 4, so a later shift-click
// on 5 gives {5, 4}, measured from the same anchor.
RowClickSelection row_click_selection(const std::vector<LayerRowEntry>& rows, const std::vector<doc::NodeId>& selection,
                                      std::optional<doc::NodeId> anchor, doc::NodeId clicked, RowModifiers m) {
  const bool ctrl = m.ctrl || m.command;
  // An anchor counts only while it is still selected and listed. One that was toggled off, or
  // whose row is hidden, gives -1, and the shift-click then falls through to the toggle below.
  const std::ptrdiff_t anchor_row = anchor && contains(selection, *anchor) ? row_of(rows, *anchor) : -1;
  const std::ptrdiff_t clicked_row = row_of(rows, clicked);
  if (m.shift && anchor_row >= 0 && clicked_row >= 0) {
    std::vector<doc::NodeId> range;
    for (std::ptrdiff_t i = std::min(anchor_row, clicked_row); i <= std::max(anchor_row, clicked_row); ++i) {
      range.push_back(rows[static_cast<std::size_t>(i)].id);
    }
    if (!ctrl) return {range, anchor};
    // Ctrl with shift adds the range to what is selected. The existing ids keep their order and
    // the ones already present are not added twice.
    std::vector<doc::NodeId> ids = selection;
    for (doc::NodeId id : range) {
      if (!contains(ids, id)) ids.push_back(id);
    }
    return {ids, anchor};
  }
  // Reached by ctrl, or by shift without a usable anchor. The clicked layer becomes the anchor
  // even when this click deselects it.
  if (ctrl || m.shift) {
    std::vector<doc::NodeId> ids = selection;
    if (auto it = std::find(ids.begin(), ids.end(), clicked); it != ids.end()) {
      ids.erase(it);
    } else {
      ids.push_back(clicked);
    }
    return {ids, clicked};
  }
  return {{clicked}, clicked};
}

std::optional<json::Value> layer_drop_args(const doc::Document& document, const std::vector<doc::NodeId>& dragged,
                                           const LayerDrop& drop) {
  // Position 0 means into the target, a negative one above its row and a positive one below it. No
  // index is given for a drop into a layer.
  if (drop.position == 0) {
    return json::Value(json::Object{{"ids", id_list(dragged)}, {"parent", json::Value(std::uint64_t{drop.target})}});
  }
  const doc::Node* target = document.node(drop.target);
  // A drop beside a row needs a parent to insert into, so a target that is missing, has no parent,
  // or whose parent is missing gives no command.
  if (!target || !target->parent || !document.node(*target->parent)) return std::nullopt;
  // Children are listed from the last to the first: above a row is later
  // in its parent's children.
  const std::size_t index = doc::child_index(document, drop.target).value_or(0) + (drop.position < 0 ? 1 : 0);
  return json::Value(json::Object{{"ids", id_list(dragged)},
                                  {"index", json::Value(std::uint64_t{index})},
                                  {"parent", json::Value(std::uint64_t{*target->parent})}});
}

// Finds the dragged layers that would be wholly cut away by the clipping frame they are dropped
// into, and gives for each the position that brings it into view. The result is empty when the
// parent does not clip, has no area, or hides none of them.
std::vector<json::Value> clipped_drop_moves(const doc::Document& document, const std::vector<doc::NodeId>& dragged,
                                            doc::NodeId parent) {
  std::vector<json::Value> out;
  const doc::Node* frame = document.node(parent);
  // Written as a negated comparison so that a size that is not a number is turned away as well as
  // zero and negative ones.
  if (!frame || !frame->clip || !(frame->width > 0) || !(frame->height > 0)) return out;
  const geom::Transform to_frame = geom::affine_inverse(doc::world_transform(document, parent));
  // A non-finite inverse would make every box comparison below meaningless, so no move is
  // proposed.
  if (!to_frame.is_finite()) return out;
  for (doc::NodeId id : dragged) {
    const doc::Node* n = document.node(id);
    // A layer already in the frame is only reordered; one inside another
    // dragged layer travels with it.
    if (!n || n->parent == parent) continue;
    const std::vector<doc::NodeId> above = doc::ancestor_ids(document, id);
    if (std::any_of(above.begin(), above.end(), [&](doc::NodeId a) {
          return std::find(dragged.begin(), dragged.end(), a) != dragged.end();
        }))
      continue;
    // The layer's transform as seen from the frame, taken from where both stand before the drop.
    const geom::Transform local = geom::affine_mul(to_frame, doc::world_transform(document, id));
    const geom::Bounds box = geom::transformed_rect_bounds(local, geom::Bounds{0, 0, n->width, n->height});
    if (!local.is_finite()) continue;
    // The comparisons are strict: a layer that only touches an edge, such as one starting at x 100
    // in a frame 100 wide, does not show. One that overlaps even slightly is left where it is.
    const bool shows = box.x0 < frame->width && box.x1 > 0 && box.y0 < frame->height && box.y1 > 0;
    if (shows) continue;
    // As near its old place as the frame allows; a layer larger than the
    // frame starts at the frame's corner.
    const double x0 = std::clamp(box.x0, 0.0, std::max(0.0, frame->width - (box.x1 - box.x0)));
    const double y0 = std::clamp(box.y0, 0.0, std::max(0.0, frame->height - (box.y1 - box.y0)));
    // The box's corner and the layer's origin differ once the layer is rotated, so the shift of
    // the box is added to the origin rather than the corner being stored. In the example above, x
    // changes by 60 - 300 = -240.
    json::Object props{{"x", json::Value::f64_or_null(local.e + (x0 - box.x0))}, {"y", json::Value::f64_or_null(local.f + (y0 - box.y0))}};
    out.emplace_back(json::Object{{"ids", id_list({id})}, {"props", json::Value(std::move(props))}});
  }
  return out;
}

// Gives a plain reparent when nothing needs to be moved into view, else a batch of the reparent
// followed by the position changes.
std::pair<std::string, json::Value> layer_drop_command(const doc::Document& document,
                                                       const std::vector<doc::NodeId>& dragged, json::Value reparent) {
  // Points into `reparent`, so it may be used only before that value is moved from in the returns
  // and steps below.
  const json::Value* parent = reparent.is_object() ? reparent.as_object().find("parent") : nullptr;
  std::vector<json::Value> moves;
  if (parent && parent->kind() == json::Kind::U64) moves = clipped_drop_moves(document, dragged, parent->as_u64());
  if (moves.empty()) return {"node.reparent", std::move(reparent)};
  json::Array steps;
  // The reparent has to come first: the x and y in the following steps are measured in the new
  // parent's space.
  steps.emplace_back(json::Object{{"command", json::Value("node.reparent")}, {"params", std::move(reparent)}});
  for (json::Value& m : moves)
    steps.emplace_back(json::Object{{"command", json::Value("node.set")}, {"params", std::move(m)}});
  return {"command.batch",
          json::Value(json::Object{{"label", json::Value("Move layer into")}, {"commands", json::Value(std::move(steps))}})};
}

void drag_ghost(float x, float y, std::string_view label) {
  ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
  const UiTokens tokens = ui_tokens(widget_memory(ImGui::GetCurrentContext()));
  // The foreground list is drawn over all windows, so the ghost is not cut off at the panel's
  // edge.
  ImDrawList* dl = ImGui::GetForegroundDrawList();
  const float w = text_width(label, 11.0f, nullptr);
  const float h = 11.0f;
  // Offset from the pointer so that it does not cover the drop place. A label 60 points wide gives
  // a box of 76 by 19, with 8 points of padding at either side.
  const Rect r{x + 14.0f, y + 10.0f, x + 14.0f + w + 16.0f, y + 10.0f + h + 8.0f};
  fill(dl, r, tokens.bg_panel, 5.0f);
  outline(dl, r, kAccentBlue, 5.0f);
  if (!label.empty()) text_at(dl, r.min_x + 8.0f, (r.min_y + r.max_y) / 2, label, 11.0f, tokens.text, nullptr);
}

void layers_panel(EditorApp& app, const Rect& area, const LayersPanelFrame& frame) {
  WidgetMemory& memory = widget_memory(ImGui::GetCurrentContext());
  const UiTokens tokens = ui_tokens(memory);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  UiState& ui = app.ui;
  const ImGuiIO& io = ImGui::GetIO();

  // Header.
  const Rect header{area.min_x, area.min_y, area.max_x, area.min_y + kHeaderHeight};
  const float header_cy = (header.min_y + header.max_y) / 2;
  text_at(dl, header.min_x + 16.0f, header_cy, tr("Layers"), 11.0f, tokens.text, semibold_font());
  // Seeding with the window's current id keeps the button's id apart from the same salt used in
  // another window.
  const ImGuiID seed = ImGui::GetCurrentWindow()->IDStack.back();
  if (icon_button(part_id(seed, "layer_search_btn", 0), square(header.max_x - 22.0f, header_cy, 24.0f), Icon::Search,
                  ui.layer_search_open, tr("Search layers"), tokens)) {
    // The text is cleared on opening and closing alike, so a hidden search never goes on filtering
    // the rows. The focus request stored here is served by search_row later in this same frame.
    ui.layer_search_open = !ui.layer_search_open;
    ui.layer_search.clear();
    if (ui.layer_search_open) memory.store(widget_id("layer_search_field", "focus"), true);
  }
  float top = header.max_y;
  if (ui.layer_search_open) {
    search_row(app, {area.min_x, top, area.max_x, top + kSearchRowHeight}, tokens);
    top += kSearchRowHeight;
  }

  const engine::OpenDoc* tab = app.engine.active_tab();
  // Without an open page only the header and search row are drawn, and the state kept for the list
  // is left untouched.
  if (!tab || !tab->page) return;
  // The one snapshot of the frame: the rows and every report come from it.
  const engine::DocHandle document = tab->document;
  // A copy, so the commands run further down cannot change what this frame's drag and rows were
  // based on.
  const std::vector<doc::NodeId> selection = tab->selection;
  const doc::NodeId page = *tab->page;

  bool selection_changed = false;
  // Parents are opened only when the selection differs from the one last seen. Done in every
  // frame, this would reopen a parent as soon as the user closed it over a selected child.
  if (selection != ui.selection_seen) {
    // Siblings share their ancestors: a run of them opens them once. The
    // records come from the selection's layers that the canvas and the
    // Design tab read this frame too, so a large selection is not looked
    // up once more.
    const std::shared_ptr<const std::vector<SelectedLayer>> layers =
        cached_selected_layers(memory, document, selection);
    std::optional<doc::NodeId> opened_above;
    for (const SelectedLayer& layer : *layers) {
      if (!layer.node) continue;
      // The parent's id from its record, which siblings share, rather than
      // from each layer's own.
      const std::optional<doc::NodeId> parent = layer.parent ? std::optional(layer.parent->id) : layer.node->parent;
      // Only runs of equal parents are skipped: parents 7, 7, 9, 7 are walked as 7, 9, 7.
      if (!parent || parent == opened_above) continue;
      opened_above = parent;
      for (doc::NodeId above : doc::ancestor_ids(*document, layer.id)) {
        if (above != page) ui.expanded_layers.insert(above);
      }
    }
    ui.selection_seen = selection;
    selection_changed = true;
  }
  const std::string needle = layer_search_needle(ui);
  const std::uint64_t hash = needle.empty() ? ui.expanded_layers.hash() : 0;
  // Built after the parents were opened above, so a newly selected layer already has its row and
  // can be scrolled to in this frame.
  const LayerRowList rows = cached_layer_rows(memory, document, page, hash, needle, ui.expanded_layers);

  LayerRowsInput in;
  in.rows = rows;
  in.searching = !needle.empty();
  in.document = &*document;
  in.selection = selection;
  in.hovered = ui.hovered_layer;
  in.page = page;
  in.time = frame.time;
  in.repaint = frame.repaint;
  if (selection_changed && !selection.empty()) {
    if (std::ptrdiff_t at = row_of(*rows, selection.front()); at >= 0) in.bring_into_view = static_cast<std::size_t>(at);
  }
  // Remembered now because the rename may end below or while the list is drawn, and the focus
  // hand-over near the end needs to know it was active.
  const bool renaming_at_start = ui.renaming_layer.active();
  if (ui.renaming_layer.active()) {
    const std::ptrdiff_t at = row_of(*rows, ui.renaming_layer.id);
    // The row being renamed is no longer listed, so the rename is dropped without a rename
    // command.
    if (at < 0) {
      ui.renaming_layer.state = LayerRename::State::None;
    } else {
      // A rename that is just starting takes precedence over the scroll to the selection set
      // above.
      if (ui.renaming_layer.state == LayerRename::State::Starting) in.bring_into_view = static_cast<std::size_t>(at);
      in.renaming_outside = RenamingRow{static_cast<std::size_t>(at), ui.renaming_layer.id,
                                        (*rows)[static_cast<std::size_t>(at)].depth};
    }
  }
  std::optional<LayerDragStart> drag = memory.get<LayerDragStart>(layer_drag_id());
  if (drag && ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false)) {
    memory.remove<LayerDragStart>(layer_drag_id());
    drag.reset();
    // The pressed row lets go of the pointer as well: held with the button
    // still down, it would start the same drag again in the next frame.
    ImGui::ClearActiveID();
  }
  if (drag) {
    in.dragging = true;
    in.dragged = dragged_layers(drag->id, selection);
  }

  // The list.
  const Rect list{area.min_x, top, area.max_x, area.max_y};
  LayerRowReports out;
  if (list.max_y > list.min_y) {
    ImGui::SetCursorScreenPos(ImVec2(list.min_x, list.min_y));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::PushStyleColor(ImGuiCol_ChildBg, 0u);
    // EndChild must be called whatever BeginChild returns, which is why it stands outside the
    // condition, as do the two pops.
    if (ImGui::BeginChild("layer_rows", ImVec2(list.max_x - list.min_x, list.max_y - list.min_y), false,
                          ImGuiWindowFlags_NoBackground)) {
      // Measured inside the child, where the space taken by a scrollbar is already subtracted.
      in.width = ImGui::GetContentRegionAvail().x;
      layer_rows_body(app, in, out);
    }
    ImGui::EndChild();
    ImGui::PopStyleColor();
    ImGui::PopStyleVar();
  }
  ui.focus.regions.layer_rows_shown = true;

  // After the list: ghost, sweep, drop, then the clicks.
  const bool pointer_known = ImGui::IsMousePosValid(&io.MousePos);
  const bool released = std::any_of(std::begin(io.MouseReleased), std::end(io.MouseReleased), [](bool b) { return b; });
  const bool any_down = std::any_of(std::begin(io.MouseDown), std::end(io.MouseDown), [](bool b) { return b; });
  if (drag && pointer_known) {
    const std::string label = ghost_label(*document, in.dragged);
    drag_ghost(io.MousePos.x, io.MousePos.y,
               ghost_text(label, [](std::string_view t) { return layers_draw::text_width(t, 11.0f, nullptr); }));
    if (out.drop_not_allowed) ImGui::SetMouseCursor(ImGuiMouseCursor_NotAllowed);
  }
  // A sweep gathers the rows passed over with the button down and is applied as one command on
  // release. `on` stands for hidden when kind is 0, hence visible is its negation, and for locked
  // otherwise.
  if (std::optional<ToggleSweep> sweep = memory.get<ToggleSweep>(layer_toggle_sweep_id())) {
    if (released) {
      if (sweep->kind == 0) {
        (void)app.run_command("object.toggleVisible",
                              json::Value(json::Object{{"ids", id_list(sweep->ids)}, {"visible", !sweep->on}}));
      } else {
        (void)app.run_command("object.toggleLock",
                              json::Value(json::Object{{"ids", id_list(sweep->ids)}, {"locked", sweep->on}}));
      }
      // If no button is down and none was released in this frame, the release went unnoticed, and
      // the sweep is forgotten without being applied.
      memory.remove<ToggleSweep>(layer_toggle_sweep_id());
    } else if (!any_down) {
      memory.remove<ToggleSweep>(layer_toggle_sweep_id());
    }
  }
  if (released) {
    // The stored drag is cleared on any release, whether or not there is a drop. The local `drag`
    // still holds its value for the test below, and is empty if Escape cancelled it earlier in the
    // frame.
    memory.remove<LayerDragStart>(layer_drag_id());
    memory.remove<DragHold>(layer_drag_hold_id());
    if (drag && out.drop) {
      if (auto args = layer_drop_args(*document, in.dragged, *out.drop)) {
        auto [command, params] = layer_drop_command(*document, in.dragged, std::move(*args));
        (void)app.run_command(command, std::move(params));
      }
    }
  }
  // The canvas outlines the row under the pointer, and nothing once the
  // pointer has left the rows.
  ui.hovered_layer = out.hovered;
  // erase reports whether the layer was open, so this one test closes an open layer and opens a
  // closed one.
  if (out.toggle_expanded && !ui.expanded_layers.erase(*out.toggle_expanded)) {
    ui.expanded_layers.insert(*out.toggle_expanded);
  }
  if (out.expand_subtree) {
    for (doc::NodeId id : doc::subtree_ids(*document, out.expand_subtree->first)) {
      if (out.expand_subtree->second) {
        ui.expanded_layers.insert(id);
      } else {
        ui.expanded_layers.erase(id);
      }
    }
  }
  if (out.eye_click) (void)app.run_command("object.toggleVisible", ids_args({*out.eye_click}));
  if (out.lock_click) (void)app.run_command("object.toggleLock", ids_args({*out.lock_click}));
  const doc::NodeId renamed_row = ui.renaming_layer.id;
  if (out.rename) {
    (void)app.run_command("object.rename", json::Value(json::Object{{"ids", id_list({out.rename->first})},
                                                                    {"name", json::Value(out.rename->second)}}));
  }
  if (out.rename_step != 0) {
    // Looks up the neighbour in the rows from before the rename command, so the step still works
    // when the new name no longer matches the search. Stepping past the first or last row starts
    // nothing.
    const std::ptrdiff_t at = row_of(*rows, renamed_row);
    const std::ptrdiff_t next = at + out.rename_step;
    if (at >= 0 && next >= 0 && next < static_cast<std::ptrdiff_t>(rows->size())) {
      begin_layer_rename(app, (*rows)[static_cast<std::size_t>(next)].id);
    }
  }
  // The rename field had the keyboard; once it is gone, keyboard navigation
  // goes back to the list's selected row, so the arrows move in the list
  // again instead of nudging the canvas.
  if (renaming_at_start && !ui.renaming_layer.active() && ui.focus.keyboard_mode) {
    ui.focus.focus_region = FocusRegion::Layers;
    ui.focus.refocus_frames = 3;
  }
  if (out.row_click) {
    ui.layers_have_focus = true;
    // Asks the engine for the selection again instead of using the copy from the start of the
    // frame, since the commands above may have changed it.
    const RowClickSelection chosen = row_click_selection(*rows, engine::current_selection(app.engine), ui.layer_anchor,
                                                         out.row_click->first, out.row_click->second);
    ui.layer_anchor = chosen.anchor;
    (void)app.run_command("select.set", select_set_args(chosen.ids));
    // Marks the result as already seen, so the next frame does not treat a click in the list as a
    // change from elsewhere and scroll or open parents for it.
    ui.selection_seen = engine::current_selection(app.engine);
    // The tab is fetched anew because commands have run since the first lookup. A text edit still
    // open after the click is ended here.
    if (const engine::OpenDoc* now = app.engine.active_tab(); now && now->edit.text_edit) {
      (void)app.run_command("text.edit.end", json::Value(json::Object{}));
    }
  }
}

}  // namespace sketvane::ui
