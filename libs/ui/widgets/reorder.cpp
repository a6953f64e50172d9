/*
 * Lets the user drag the rows of a list to a new place, with a label beside the pointer and a line
 * where the row would land. A frame runs in a fixed order: `begin_reorder_list` picks up a
 * remembered drag, one row call per row records its rectangle, and `reorder_drop` draws the
 * feedback and returns the move on release. The `ReorderList` is built anew each frame; the
 * dragged key and a flag per grip outlive it in the widget memory of the current ImGui context.
 * Applying the move is left to the caller.
 */
#include "ui/widgets/reorder.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <cfloat>

#include "doc/paint/effect.hpp"
#include "ui/a11y/describe.hpp"
#include "ui/a11y/focus_imgui.hpp"
#include "ui/icons.hpp"
#include "ui/text_faces.hpp"
#include "ui/theme.hpp"
#include "ui/translate.hpp"

namespace sketvane::ui {

namespace {

constexpr Rgba kLineColour = hex(0x0D99FF);

// The remembered drag; its own type so that nothing else kept under the
// list's id can be taken for it.
struct DraggedRow {
  std::uint64_t key = 0;
};

WidgetMemory& memory() { return widget_memory(ImGui::GetCurrentContext()); }

float centre_y(const Rect& r) { return (r.min_y + r.max_y) / 2; }

// Where the two do not overlap, the result has a min past its max; `reorder_row` tests for that
// before it makes an item of the grip.
Rect clipped(const Rect& r, const ImRect& clip) {
  return {std::max(r.min_x, clip.Min.x), std::max(r.min_y, clip.Min.y), std::min(r.max_x, clip.Max.x),
          std::min(r.max_y, clip.Max.y)};
}

// Steps 5 to 7 of every handle: start the drag, keep the ghost label, record
// the row.
void handle_row(ReorderList& list, bool drag_started, std::uint64_t key, const Rect& recorded_rect,
                const std::function<std::string()>& ghost_label) {
  // The key goes into memory for the coming frames and into the list for this one, so the row
  // counts as dragged from the frame the drag starts.
  if (drag_started) {
    memory().store(list.list_id, DraggedRow{key});
    list.active = 1;
    list.dragged_key = key;
  }
  // Set again on each frame of the drag, because the list begins every frame without a label.
  if ((drag_started || (list.active == 1 && list.dragged_key == key)) && ghost_label) list.ghost_label = ghost_label();
  // Rows have to arrive from top to bottom: `reorder_target` takes the first and last as the
  // list's extent and uses this order as the index.
  list.rows.push_back({key, recorded_rect});
}

std::string_view trim(std::string_view s) {
  constexpr std::string_view kSpace = " \t\r\n\f\v";
  const auto first = s.find_first_not_of(kSpace);
  // For blank text this return keeps `npos` out of `substr`, which would throw.
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(kSpace) - first + 1);
}

}  // namespace

// Turns the pointer into a gap between rows, then the gap into the row's new position. With A, B,
// C and B dragged, `from` is 1 and gaps 1 and 2 touch B itself, so nothing would move. Below C the
// gap is 3 and the position 2, since taking B out moves C up by one.
std::optional<ReorderTarget> reorder_target(const ReorderList& list, Point pointer) {
  if (list.active != 1 || list.rows.empty()) return std::nullopt;
  const Rect& first = list.rows.front().rect;
  const Rect& last = list.rows.back().rect;
  // Half a row of slack above and below the list; none beside it.
  const float slack = std::min(first.max_y - first.min_y, last.max_y - last.min_y) / 2;
  const float min_x = std::min(first.min_x, last.min_x);
  const float max_x = std::max(first.max_x, last.max_x);
  if (pointer.x < min_x || pointer.x > max_x || pointer.y < first.min_y - slack || pointer.y > last.max_y + slack)
    return std::nullopt;
  const auto dragged = std::find_if(list.rows.begin(), list.rows.end(),
                                    [&](const ReorderRow& r) { return r.key == list.dragged_key; });
  // The dragged row may not have been recorded this frame, for instance when it has left the list;
  // there is nothing to move then.
  if (dragged == list.rows.end()) return std::nullopt;
  const auto from = static_cast<std::size_t>(dragged - list.rows.begin());
  // Counts the rows whose centre lies above the pointer: 0 is the gap before the first row, the
  // number of rows the one after the last.
  const auto gap = static_cast<std::size_t>(
      std::count_if(list.rows.begin(), list.rows.end(), [&](const ReorderRow& r) { return centre_y(r.rect) < pointer.y; }));
  if (gap == from || gap == from + 1) return std::nullopt;
  std::size_t position = gap > from ? gap - 1 : gap;
  // A reversed list counts from the bottom: of 4 rows, position 0 on screen becomes 3.
  if (list.reversed) position = list.rows.size() - 1 - position;
  // The gap stays in screen order for drawing the line, while the position is in the list's own
  // order.
  return ReorderTarget{gap, {list.dragged_key, position}};
}

ReorderList begin_reorder_list(WidgetId list_id, bool reversed) {
  ReorderList list;
  list.list_id = list_id;
  list.reversed = reversed;
  auto dragged = memory().get<DraggedRow>(list_id);
  if (!dragged) return list;
  const ImGuiIO& io = ImGui::GetIO();
  const bool any_down = std::any_of(std::begin(io.MouseDown), std::end(io.MouseDown), [](bool b) { return b; });
  const bool any_released =
      std::any_of(std::begin(io.MouseReleased), std::end(io.MouseReleased), [](bool b) { return b; });
  // On the frame of the release no button is down any more, yet the drag has to last until
  // `reorder_drop` can finish it. With no button down or just released, the remembered drag is
  // stale and is forgotten. Escape is asked for only while a drag is remembered.
  if (take_escape_press() || (!any_down && !any_released)) {
    memory().remove<DraggedRow>(list_id);
    return list;
  }
  list.active = 1;
  list.dragged_key = dragged->key;
  return list;
}

void reorder_row(ReorderList& list, std::uint64_t key, const Rect& row_rect, const Rect& recorded_rect,
                  const std::function<std::string()>& ghost_label) {
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  const ImRect clip = window->ClipRect;
  const Rect grip{row_rect.min_x, row_rect.min_y, row_rect.min_x + kGripWidth, row_rect.max_y};
  const Rect hit = clipped(grip, clip);
  // Seeded with the list's id, so equal keys in two lists still give separate grips.
  const ImGuiID id = ImHashData(&key, sizeof key, static_cast<ImGuiID>(child_id(list.list_id, "grip")));
  bool hovered = false, held = false, drag_started = false;
  // A grip that is clipped away makes no item, but its row is still recorded at the end, so the
  // gaps keep their numbers.
  if (hit.min_x < hit.max_x && hit.min_y < hit.max_y) {
    const ImRect bb(hit.min_x, hit.min_y, hit.max_x, hit.max_y);
    // A drag runs on while the pointer leaves the grip: the grip stays the
    // active widget from frame to frame only if it says it is still there.
    ImGui::KeepAliveID(id);
    if (ImGui::ItemAdd(bb, id)) {
      ImGui::ButtonBehavior(bb, id, &hovered, &held);
      note_focusable_item();
      // A grip reads as what it does, with what it moves as its value.
      A11yNode node = a11y_node_for(last_item_response(false), A11yRole::Button, tr("Reorder"));
      if (ghost_label) node.value = ghost_label();
      a11y_publish(memory(), std::move(node));
      // A drag starts once per press: one cancelled by Escape does not
      // start again while the button stays down.
      const bool dragging = held && ImGui::IsMouseDragging(ImGuiMouseButton_Left);
      const WidgetId began_id = child_id(id, "drag_began");
      const bool began = memory().get<bool>(began_id).value_or(false);
      drag_started = dragging && !began && list.active == 0;
      // Written only on a change. It returns to false once the grip is seen without a drag, which
      // readies it for the next press.
      if (dragging != began) memory().store(began_id, dragging);
    }
  }

  const ImVec2 mouse = ImGui::GetIO().MousePos;
  const Rect row_visible = clipped(row_rect, clip);
  // During a drag only the dragged row shows its grip. Otherwise the row under the pointer does,
  // unless another top-level window lies over it there.
  const bool show = list.active == 1 ? list.dragged_key == key
                                     : row_visible.contains(mouse.x, mouse.y) && ImGui::GetCurrentContext()->HoveredWindow &&
                                           ImGui::GetCurrentContext()->HoveredWindow->RootWindow == window->RootWindow;
  if (show) {
    const UiTokens tokens = ui_tokens(memory());
    const float cx = (grip.min_x + grip.max_x) / 2, cy = (grip.min_y + grip.max_y) / 2;
    const Rect square{cx - 6, cy - 6, cx + 6, cy + 6};
    window->DrawList->AddRectFilled({square.min_x, square.min_y}, {square.max_x, square.max_y}, tokens.bg_panel);
    const float ppp = ImGui::GetIO().DisplayFramebufferScale.x > 0 ? ImGui::GetIO().DisplayFramebufferScale.x : 1.0f;
    paint_icon(window->DrawList, square, Icon::DragHandle, tokens.icon_secondary, ppp);
  }
  if (list.active == 0 && hovered) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
  handle_row(list, drag_started, key, recorded_rect, ghost_label);
}

// For rows that are dragged by their whole area instead of a grip; a start is ignored while a drag
// is already under way.
void reorder_row_handle(ReorderList& list, const ItemResponse& row_response, std::uint64_t key,
                        const Rect& recorded_rect, bool is_divider, std::string_view page_name) {
  handle_row(list, row_response.drag_started && list.active == 0, key, recorded_rect,
             [&] { return page_ghost_label(is_divider, page_name); });
}

// Has to run after the frame's rows are recorded, since both the target and the line are worked
// out from them. The release of any mouse button ends the drag, with a move only if the pointer is
// over a valid target.
std::optional<ReorderMove> reorder_drop(ReorderList& list) {
  if (list.active != 1) return std::nullopt;
  const ImGuiIO& io = ImGui::GetIO();
  std::optional<ReorderTarget> target;
  if (ImGui::IsMousePosValid(&io.MousePos)) target = reorder_target(list, {io.MousePos.x, io.MousePos.y});
  // The foreground list is drawn over every window, so the label is not cut off at the list's
  // edge.
  ImDrawList* list_draw = ImGui::GetForegroundDrawList();
  if (target) {
    const auto& rows = list.rows;
    float min_x = FLT_MAX, max_x = -FLT_MAX;
    for (const ReorderRow& r : rows) {
      min_x = std::min(min_x, r.rect.min_x);
      max_x = std::max(max_x, r.rect.max_x);
    }
    float y = 0;
    // The outer gaps have one neighbour, so the line lies on its edge. Others take the middle: a
    // row ending at 40 and the next starting at 44 put it at 42.
    if (target->gap == 0) {
      y = rows.front().rect.min_y;
    } else if (target->gap == rows.size()) {
      y = rows.back().rect.max_y;
    } else {
      y = (rows[target->gap - 1].rect.max_y + rows[target->gap].rect.min_y) / 2;
    }
    list_draw->AddLine({min_x + 16, y}, {max_x - 16, y}, kLineColour, 2.0f);
  }
  if (list.ghost_label && ImGui::IsMousePosValid(&io.MousePos)) {
    const UiTokens tokens = ui_tokens(memory());
    const std::string& text = *list.ghost_label;
    const ImVec2 size = ImGui::GetFont()->CalcTextSizeA(11.0f, FLT_MAX, 0.0f, text.c_str());
    const ImVec2 at{io.MousePos.x + 12, io.MousePos.y + 4};
    // The text sits 6 in from the left and 4 from the top, with the same room opposite, hence 12
    // wider and 8 taller.
    list_draw->AddRectFilled(at, {at.x + size.x + 12, at.y + size.y + 8}, tokens.bg_popup, 4.0f);
    list_draw->AddRect(at, {at.x + size.x + 12, at.y + size.y + 8}, tokens.border, 4.0f);
    list_draw->AddText(face_for_size(ImGui::GetFont(), 11.0f), 11.0f, {at.x + 6, at.y + 4}, tokens.text,
                       text.c_str());
  }
  const bool released =
      std::any_of(std::begin(io.MouseReleased), std::end(io.MouseReleased), [](bool b) { return b; });
  if (!released) return std::nullopt;
  memory().remove<DraggedRow>(list.list_id);
  if (!target) return std::nullopt;
  return target->move;
}

// Keeps what follows the last slash, without blanks around it: "Brand/ Blue" gives "Blue". A name
// without a slash is returned as it is.
std::string style_ghost_label(std::string_view style_name) {
  const auto slash = style_name.rfind('/');
  if (slash == std::string_view::npos) return std::string(style_name);
  return std::string(trim(style_name.substr(slash + 1)));
}

std::string effect_ghost_label(const doc::Effect& effect) {
  // Indexed by the variant's alternative, so the names must stand in the order of
  // `doc::EffectKind`. The assertion below catches a change in their number, not in their order.
  static constexpr std::array<std::string_view, 7> kNames = {"Drop shadow", "Inner shadow", "Layer blur",
                                                             "Background blur", "Noise", "Texture", "Glass"};
  static_assert(std::variant_size_v<doc::EffectKind> == kNames.size());
  return std::string(tr(kNames[effect.kind.index()]));
}

std::string page_ghost_label(bool is_divider, std::string_view page_name) {
  return is_divider ? std::string(tr("Divider")) : std::string(page_name);
}

}  // namespace sketvane::ui
