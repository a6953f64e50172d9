#include <imgui.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "ui/widgets/kit_draw_p.hpp"
#include "ui/widgets/text_box_p.hpp"
#include "ui/widgets/scrub_field.hpp"
#include "ui/widgets/text_fields.hpp"

namespace sketvane::ui::kit {

namespace {

// A box that had the keyboard and no longer has it commits; one still
// waiting for its first focus is given two frames before the edit counts
// as left.
constexpr int kFocusWaitFrames = 2;

// Changes the box's text and selection from inside the toolkit, which
// keeps its own copy of the text while the box is active.
struct BoxRequest {
  const std::string* replacement = nullptr;  // select all of this text
  bool cursor_to_end = false;
  bool applied = false;
};

int box_callback(ImGuiInputTextCallbackData* data) {
  auto* request = static_cast<BoxRequest*>(data->UserData);
  if (!request || data->EventFlag != ImGuiInputTextFlags_CallbackAlways) return 0;
  if (request->replacement) {
    const std::string& text = *request->replacement;
    if (std::string_view(data->Buf, static_cast<std::size_t>(data->BufTextLen)) != text) {
      data->DeleteChars(0, data->BufTextLen);
      data->InsertChars(0, text.data(), text.data() + text.size());
    }
    data->SelectAll();
    data->CursorPos = data->BufTextLen;
    request->applied = true;
  } else if (request->cursor_to_end) {
    data->CursorPos = data->SelectionStart = data->SelectionEnd = data->BufTextLen;
    request->applied = true;
  }
  return 0;
}

}  // namespace

namespace {
const WidgetId kBoxShownFrame = widget_id("kit_text_box_shown_frame");
}  // namespace

BoxFocus begin_box_focus(WidgetId state_id, bool starting, bool select_all) {
  memory().store<int>(kBoxShownFrame, ImGui::GetFrameCount());
  BoxFocus focus = memory().get<BoxFocus>(state_id).value_or(BoxFocus{});
  if (starting) focus = {};
  if (select_all) focus.select_pending = true;
  if (starting || !focus.had_focus) ImGui::SetKeyboardFocusHere();
  return focus;
}

InlineBoxResult end_box_focus(WidgetId state_id, BoxFocus focus, unsigned box_id, bool starting) {
  ImGuiContext& g = *ImGui::GetCurrentContext();
  InlineBoxResult result;
  result.box_id = box_id;
  result.focused = g.ActiveId == box_id;
  if (focus.select_pending && result.focused) {
    if (ImGuiInputTextState* state = ImGui::GetInputTextState(box_id)) {
      state->SelectAll();
      result.selection_applied = true;
      focus.select_pending = false;
    }
  }
  if (result.focused) {
    focus.had_focus = true;
    focus.frames_waiting = 0;
  } else if (focus.had_focus) {
    result.lost_focus = true;
  } else if (!starting && ++focus.frames_waiting > kFocusWaitFrames) {
    result.lost_focus = true;
  }
  memory().store<BoxFocus>(state_id, focus);
  return result;
}

InlineBoxResult inline_text_box(WidgetId state_id, std::string& buffer, const InlineBoxOptions& o) {
  const LayoutMark mark;
  const float height = o.font_size + 5.0f;
  ImGui::SetCursorScreenPos(v2(o.rect.min_x, centre_y(o.rect) - height * 0.5f));
  ImGui::SetNextItemWidth(o.width);
  ScopedFontSize size(o.font_size, o.font);
  std::optional<FramelessBoxStyle> style(std::in_place, o.text_colour, 2.5f);
  BoxFocus focus = begin_box_focus(state_id, o.starting, o.select_all);

  BoxRequest request;
  std::string replacement;
  if (focus.select_pending) {
    replacement = buffer;
    request.replacement = &replacement;
  } else if (!focus.had_focus) {
    request.cursor_to_end = true;
  }
  ImGui::PushID(static_cast<int>(im_id(state_id)));
  const std::string hint(o.hint);
  ImGui::InputTextWithHint("##box", hint.c_str(), &buffer, ImGuiInputTextFlags_CallbackAlways, box_callback,
                           &request);
  ImGui::PopID();
  style.reset();
  const unsigned box_id = ImGui::GetCurrentContext()->LastItemData.ID;
  if (request.replacement && request.applied) focus.select_pending = false;
  InlineBoxResult result = end_box_focus(state_id, focus, box_id, o.starting);
  result.selection_applied = result.selection_applied || (request.replacement && request.applied);
  mark.restore();
  return result;
}

namespace {

// The typed fields in the order they were drawn, this frame's and the
// whole last frame's: Tab goes to the next field of the last frame.
struct FieldOrder {
  int frame = -1;
  std::vector<WidgetId> now;
  std::vector<WidgetId> last;
};
const WidgetId kFieldOrder = widget_id("scrub_field_order");

// Tab or Shift+Tab committed the field `from`: the field `step` places
// after it in the drawing order starts typing on a later frame.
struct FieldTab {
  WidgetId from = 0;
  int step = 0;
  int frame = -1;
};
const WidgetId kFieldTab = widget_id("scrub_field_tab");
const WidgetId kTypingFrame = widget_id("scrub_field_typing_frame");

}  // namespace

void note_field_drawn(WidgetMemory& mem, WidgetId id, int frame) {
  mem.update<FieldOrder>(kFieldOrder, [&](FieldOrder& order) {
    if (order.frame != frame) {
      order.last = std::move(order.now);
      order.now.clear();
      order.frame = frame;
    }
    order.now.push_back(id);
  });
}

bool tabbed_into(WidgetMemory& mem, WidgetId id, int frame) {
  const std::optional<FieldTab> tab = mem.get<FieldTab>(kFieldTab);
  if (!tab || tab->frame >= frame) return false;
  if (tab->frame < frame - 3) {
    mem.remove<FieldTab>(kFieldTab);
    return false;
  }
  const FieldOrder order = mem.get<FieldOrder>(kFieldOrder).value_or(FieldOrder{});
  const auto at = std::find(order.last.begin(), order.last.end(), tab->from);
  if (at == order.last.end()) return false;
  const std::ptrdiff_t target = (at - order.last.begin()) + tab->step;
  if (target < 0 || target >= static_cast<std::ptrdiff_t>(order.last.size())) {
    mem.remove<FieldTab>(kFieldTab);
    return false;
  }
  if (order.last[static_cast<std::size_t>(target)] != id) return false;
  mem.remove<FieldTab>(kFieldTab);
  return true;
}

bool note_field_tab(WidgetMemory& mem, WidgetId id, int frame) {
  const ImGuiIO& io = ImGui::GetIO();
  if (!key_pressed(ImGuiKey_Tab, false) || io.KeyCtrl || io.KeyAlt) return false;
  mem.store<FieldTab>(kFieldTab, FieldTab{id, io.KeyShift ? -1 : 1, frame});
  return true;
}

void rename_field(WidgetMemory& mem, WidgetId from, WidgetId to) {
  mem.update<FieldOrder>(kFieldOrder, [&](FieldOrder& order) {
    std::ranges::replace(order.now, from, to);
    std::ranges::replace(order.last, from, to);
  });
  if (std::optional<FieldTab> tab = mem.get<FieldTab>(kFieldTab); tab && tab->from == from) {
    tab->from = to;
    mem.store<FieldTab>(kFieldTab, *tab);
  }
}

void note_field_typing(WidgetMemory& mem, int frame) { mem.store<int>(kTypingFrame, frame); }

void forget_inline_box(WidgetId state_id) { memory().remove<BoxFocus>(state_id); }

void release_inline_box(unsigned box_id) {
  if (ImGui::GetCurrentContext()->ActiveId == box_id) ImGui::ClearActiveID();
}

}  // namespace sketvane::ui::kit

namespace sketvane::ui {

bool numeric_field_typing(const WidgetMemory& memory) {
  const std::optional<int> frame = memory.get<int>(kit::kTypingFrame);
  return frame && *frame >= ImGui::GetFrameCount() - 1;
}

bool text_box_shown_lately(const WidgetMemory& memory) {
  const std::optional<int> shown = memory.get<int>(kit::kBoxShownFrame);
  return shown && *shown >= ImGui::GetFrameCount() - 1;
}

}  // namespace sketvane::ui
