/*
 * Connects keyboard navigation to the current Dear ImGui context. Widgets add records while a
 * frame is drawn, and these lists are kept in the context's widget memory, where the host's
 * queries find rectangles, layers and windows by id. Focus is written straight into the toolkit's
 * internal navigation state, and key presses are read from and taken out of its held-time array. A
 * current context must exist for nearly everything here, since `ctx()` dereferences it unchecked.
 */
#include "ui/a11y/focus_imgui.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <cfloat>
#include <utility>

#include "ui/a11y/a11y_state.hpp"
#include "ui/widget_memory.hpp"

namespace sketvane::ui {

namespace {

// Past this many focusable widgets in one frame the rest are not recorded.
constexpr std::size_t kMaxFocusables = 16384;

struct FocusableRecord {
  FocusableWidget widget;
  ImGuiID window = 0;
};

// The widgets of the frame being drawn and of the last one. A list is
// rotated by the first note of a new frame, so nobody has to start frames.
struct FocusableLists {
  int frame = -1;
  std::vector<FocusableRecord> building;
  std::vector<FocusableRecord> finished;
};

WidgetId lists_id() { return widget_id("sketvane_focusables"); }

ImGuiContext& ctx() { return *ImGui::GetCurrentContext(); }

// The last frame's list and the current one, as seen from this frame.
std::pair<std::vector<FocusableRecord>, std::vector<FocusableRecord>> lists_now() {
  // This is a local value, so moving the vectors out below leaves the stored lists as they were.
  auto lists = widget_memory(ImGui::GetCurrentContext()).get<FocusableLists>(lists_id()).value_or(FocusableLists{});
  if (lists.frame == ctx().FrameCount) return {std::move(lists.finished), std::move(lists.building)};
  // Nothing was noted yet in this frame, so `building` still holds the whole previous frame:
  // stored frame 41 seen from frame 42 is the finished list. Anything older is stale and gives two
  // empty lists.
  if (lists.frame == ctx().FrameCount - 1) return {std::move(lists.building), {}};
  return {};
}

std::optional<FocusableRecord> find_record(WidgetId id) {
  const int frame = ctx().FrameCount;
  // Looked up in place: the lists can be long and are read often.
  return widget_memory(ImGui::GetCurrentContext())
      .update<FocusableLists>(lists_id(), [&](const FocusableLists& lists) -> std::optional<FocusableRecord> {
        auto search = [&](const std::vector<FocusableRecord>& list) -> std::optional<FocusableRecord> {
          for (const FocusableRecord& r : list) {
            if (r.widget.id == id) return r;
          }
          return std::nullopt;
        };
        // The current frame's record wins over the last one's, so a widget that moved and has
        // already been drawn is found at its new place.
        if (lists.frame == frame) {
          if (auto r = search(lists.building)) return r;
          return search(lists.finished);
        }
        if (lists.frame == frame - 1) return search(lists.building);
        return std::nullopt;
      });
}

int key_index(NavKey key) {
  // The NavKey value indexes this table, so the order here must be that of the enumerators.
  static constexpr ImGuiKey_ kKeys[] = {ImGuiKey_Tab,  ImGuiKey_LeftArrow, ImGuiKey_RightArrow, ImGuiKey_UpArrow,
                                        ImGuiKey_DownArrow, ImGuiKey_Home, ImGuiKey_End, ImGuiKey_Escape};
  const int index = ImGui::GetIO().KeyMap[kKeys[static_cast<int>(key)]];
  // An unmapped key has a negative index. Turning everything out of range into -1 lets
  // `pressed_now` and `take_press` treat it as a key that is never pressed.
  return index >= 0 && index < IM_ARRAYSIZE(ImGuiIO::KeysDown) ? index : -1;
}

// The held time is exactly 0 only in the frame the key goes down; it is negative while the key is
// up and grows while it is held.
bool pressed_now(int index) { return index >= 0 && ImGui::GetIO().KeysDownDuration[index] == 0.0f; }

// A press is taken by moving its held time past "just pressed" without
// reaching the repeat delay, so the rest of the frame sees no press and the
// next frame no new one.
void take_press(int index) {
  if (pressed_now(index)) ImGui::GetIO().KeysDownDuration[index] = FLT_MIN;
}

}  // namespace

void note_clickable_item() {
  ImGuiContext* context = ImGui::GetCurrentContext();
  // An item without an id, such as plain text, cannot be clicked or focused.
  if (!context || !context->CurrentWindow || context->LastItemData.ID == 0) return;
  const ImGuiLastItemData& item = context->LastItemData;
  if (!ImGui::IsItemVisible()) return;
  // Only the part the window shows can be clicked.
  ImRect shown = item.Rect;
  shown.ClipWithFull(context->CurrentWindow->ClipRect);
  a11y_note_clickable(widget_memory(context), item.ID, {shown.Min.x, shown.Min.y, shown.Max.x, shown.Max.y});
}

void note_focusable_item() {
  ImGuiContext* context = ImGui::GetCurrentContext();
  if (!context || !context->CurrentWindow || context->LastItemData.ID == 0) return;
  note_clickable_item();
  const ImGuiLastItemData& item = context->LastItemData;
  ImGuiWindow* window = context->CurrentWindow;
  const int frame = context->FrameCount;
  widget_memory(context).update<FocusableLists>(lists_id(), [&](FocusableLists& lists) {
    if (lists.frame != frame) {
      // The last list is kept only if it belongs to the frame directly before. After a frame
      // without notes its rectangles say nothing about what is on screen.
      lists.finished = lists.frame == frame - 1 ? std::move(lists.building) : std::vector<FocusableRecord>{};
      lists.building.clear();
      lists.frame = frame;
    }
    if (lists.building.size() >= kMaxFocusables) return;
    // Unlike the clickable note, this keeps the full rectangle and also items scrolled out of
    // view, so that the keyboard can reach them. The layer is the root window, which child windows
    // share; the item's own window is stored beside it because giving focus needs that one.
    lists.building.push_back({.widget = {.id = item.ID,
                                         .rect = {item.Rect.Min.x, item.Rect.Min.y, item.Rect.Max.x, item.Rect.Max.y},
                                         .enabled = (item.InFlags & ImGuiItemFlags_Disabled) == 0,
                                         .layer = window->RootWindow->ID},
                              .window = window->ID});
  });
}

ImGuiFocusHost::ImGuiFocusHost(std::function<bool(std::string_view)> shortcut_pressed, std::function<void()> repaint)
    : shortcut_pressed_(std::move(shortcut_pressed)), repaint_(std::move(repaint)) {}

// Returns the previous frame's complete list, in the order the widgets were noted; stepping with
// Tab follows this order.
std::vector<FocusableWidget> ImGuiFocusHost::focusables() const {
  std::vector<FocusableWidget> out;
  for (const FocusableRecord& r : lists_now().first) out.push_back(r.widget);
  return out;
}

WidgetId ImGuiFocusHost::focused() const { return ctx().NavWindow ? ctx().NavId : 0; }

std::optional<Rect> ImGuiFocusHost::widget_rect(WidgetId id) const {
  auto r = find_record(id);
  if (!r) return std::nullopt;
  return r->widget.rect;
}

std::optional<LayerId> ImGuiFocusHost::widget_layer(WidgetId id) const {
  if (auto r = find_record(id)) return r->widget.layer;
  // A focused widget that did not note itself still lies in the window
  // that holds the focus.
  const ImGuiContext& g = ctx();
  // Zero is ruled out first because a NavId of 0 means that nothing has focus.
  if (id != 0 && id == g.NavId && g.NavWindow) return g.NavWindow->RootWindow->ID;
  return std::nullopt;
}

bool ImGuiFocusHost::is_background_layer(LayerId layer) const {
  ImGuiWindow* window = ImGui::FindWindowByID(static_cast<ImGuiID>(layer));
  // Menus, modal dialogs and tooltips carry one of these flags; an ordinary panel has neither. An
  // unknown layer does not count as background.
  return window && (window->Flags & (ImGuiWindowFlags_Popup | ImGuiWindowFlags_Tooltip)) == 0;
}

void ImGuiFocusHost::give_focus(WidgetId id) {
  // A widget not noted in this frame or the last one has no known window, so the request is
  // dropped and focus stays where it is.
  auto r = find_record(id);
  if (!r) return;
  ImGuiWindow* window = ImGui::FindWindowByID(r->window);
  if (!window) return;
  ImGui::FocusWindow(window);
  // FocusWindow may bring back the item the window last had focused, so the id has to be set after
  // it. SetFocusID can in turn hide the highlight, which is why that flag is cleared last.
  ImGui::SetFocusID(static_cast<ImGuiID>(id), window);
  // Focus given by keyboard navigation: widgets show it (their own look or
  // the editor's ring) until the pointer is used again.
  ctx().NavDisableHighlight = false;
}

void ImGuiFocusHost::clear_focus() {
  ImGuiContext& g = ctx();
  g.NavId = 0;
  g.NavFocusScopeId = 0;
  // The window also remembers its last focused item; left in place, focusing the window again
  // would restore it.
  if (g.NavWindow) g.NavWindow->NavLastIds[0] = 0;
}

// Stops the toolkit's own Tab or arrow move, which would otherwise carry focus away from the
// widget chosen by this navigation.
void ImGuiFocusHost::cancel_focus_move() {
  if (ctx().NavMoveSubmitted || ctx().NavMoveScoringItems) ImGui::NavMoveRequestCancel();
}

std::optional<Point> ImGuiFocusHost::press_position() const {
  const ImGuiIO& io = ImGui::GetIO();
  // Any mouse button counts; when several go down in one frame, the lowest button index gives the
  // position.
  for (int i = 0; i < IM_ARRAYSIZE(io.MouseClicked); ++i) {
    if (io.MouseClicked[i] && ImGui::IsMousePosValid(&io.MouseClickedPos[i]))
      return Point{io.MouseClickedPos[i].x, io.MouseClickedPos[i].y};
  }
  return std::nullopt;
}

std::optional<LayerId> ImGuiFocusHost::layer_at(Point) const {
  // The point is not used: the toolkit has already worked out which window lies under the pointer
  // for this frame.
  ImGuiWindow* window = ctx().HoveredWindow;
  if (!window) return std::nullopt;
  return window->RootWindow->ID;
}

bool ImGuiFocusHost::consume_key(NavKey key, bool shift) {
  if (!key_pressed(key, shift)) return false;
  take_press(key_index(key));
  return true;
}

bool ImGuiFocusHost::key_pressed(NavKey key, bool shift) const {
  const ImGuiIO& io = ImGui::GetIO();
  // Shift has to match exactly, so Tab and Shift+Tab are told apart, and a press with Ctrl, Alt or
  // Super is left for shortcuts.
  return pressed_now(key_index(key)) && io.KeyShift == shift && !io.KeyCtrl && !io.KeyAlt && !io.KeySuper;
}

// Takes the press whatever modifiers are held, unlike `consume_key`.
void ImGuiFocusHost::drop_key_presses(NavKey key) { take_press(key_index(key)); }

bool ImGuiFocusHost::any_arrow_pressed() const {
  for (NavKey key : {NavKey::Left, NavKey::Right, NavKey::Up, NavKey::Down}) {
    if (pressed_now(key_index(key))) return true;
  }
  return false;
}

bool ImGuiFocusHost::consume_shortcut(std::string_view command_id) {
  return shortcut_pressed_ && shortcut_pressed_(command_id);
}

std::optional<LayerId> ImGuiFocusHost::open_popup_layer(WidgetId popup_id) const {
  for (const ImGuiPopupData& popup : ctx().OpenPopupStack) {
    // A popup that was opened but not yet drawn is on the stack without a window, and so has no
    // layer yet.
    if (popup.PopupId == static_cast<ImGuiID>(popup_id) && popup.Window) return popup.Window->RootWindow->ID;
  }
  return std::nullopt;
}

bool ImGuiFocusHost::layer_exists(LayerId layer) const {
  ImGuiWindow* window = ImGui::FindWindowByID(static_cast<ImGuiID>(layer));
  // `Active` is set only once a window is drawn in the current frame. Earlier in the frame
  // `WasActive` answers for it, so an open popup does not seem to have vanished.
  return window && (window->Active || window->WasActive);
}

bool ImGuiFocusHost::any_popup_open() const { return ctx().OpenPopupStack.Size > 0; }

void ImGuiFocusHost::draw_ring(const Rect& rect, LayerId layer, Rgba colour) {
  ImGuiWindow* window = ImGui::FindWindowByID(static_cast<ImGuiID>(layer));
  // The layer's own draw list keeps the ring beneath windows that lie over that layer. The
  // full-screen clip lets the ring, which runs outside the widget, cross the window's clip edge.
  ImDrawList* list = window && window->DrawList ? window->DrawList : ImGui::GetForegroundDrawList();
  list->PushClipRectFullScreen();
  stroke_focus_ring(list, rect, colour);
  list->PopClipRect();
}

void ImGuiFocusHost::scroll_into_view(const Rect& rect) {
  // Scrolls the window being drawn, so the call has to come between that window's Begin and End.
  // The flags scroll only as far as needed to show the rectangle.
  if (!ctx().CurrentWindow) return;
  ImGui::ScrollToRect(ctx().CurrentWindow, ImRect(rect.min_x, rect.min_y, rect.max_x, rect.max_y),
                      ImGuiScrollFlags_KeepVisibleEdgeX | ImGuiScrollFlags_KeepVisibleEdgeY);
}

void ImGuiFocusHost::request_repaint() {
  if (repaint_) repaint_();
}

void stroke_focus_ring(ImDrawList* list, const Rect& rect, Rgba colour) {
  // The line's centre runs 1 point out, so all of its 2 points lie outside.
  list->AddRect({rect.min_x - 1, rect.min_y - 1}, {rect.max_x + 1, rect.max_y + 1}, colour, 6.0f, 0, 2.0f);
}

bool take_escape_press() {
  const ImGuiIO& io = ImGui::GetIO();
  const int index = key_index(NavKey::Escape);
  if (!pressed_now(index) || io.KeyShift || io.KeyCtrl || io.KeyAlt || io.KeySuper) return false;
  // A second call in the same frame returns false, because the press is gone for every later
  // reader.
  take_press(index);
  return true;
}

bool toolkit_text_input_active() {
  const ImGuiContext& g = ctx();
  // The text state keeps the id of the last edited box after editing ends, so it has to match the
  // active item. The test against 0 keeps an unused state from matching when no item is active.
  return g.ActiveId != 0 && g.InputTextState.ID == g.ActiveId;
}

}  // namespace sketvane::ui
