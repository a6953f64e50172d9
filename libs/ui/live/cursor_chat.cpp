/*
 * Takes the user's cursor chat box from typing, through a shown line, to closing. step_cursor_chat
 * holds all the rules and touches the application only through its inputs and hooks. Each frame
 * cursor_chat builds both from the active session, with chat_field as the field and chat_bubble as
 * the shown line. One clock, `started`, times both phases: it restarts when the text changes and
 * again when the field is left. Closing withdraws the line from the session, except when the
 * session is no longer live or a send has just failed.
 */
#include "ui/live/cursor_chat.hpp"

#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <cfloat>

#include "base/utf8.hpp"
#include "engine/live/live.hpp"
#include "engine/live/presence.hpp"
#include "ui/a11y/a11y_state.hpp"
#include "ui/canvas/view_state.hpp"
#include "ui/comments/person_avatar.hpp"
#include "ui/editor_app.hpp"
#include "ui/live/live_paint_p.hpp"
#include "ui/live/peer_cursors.hpp"
#include "ui/text_faces.hpp"
#include "ui/translate.hpp"
#include "ui/widget_memory.hpp"

namespace sketvane::ui {

namespace {

constexpr float kFieldMin = 110.0f;
constexpr float kFieldMax = 220.0f;
constexpr float kFieldFontSize = 12.0f;
constexpr double kLineHold = 5.0;

bool blank(std::string_view text) { return base::utf8::trim_white_space(text).empty(); }

// The result of the withdrawal is ignored: the box goes even when the send fails, and no notice is
// shown.
void close_box(std::optional<CursorChatBox>& box, const ChatBoxHooks& hooks) {
  if (hooks.send) (void)hooks.send("");
  box.reset();
}

// Keeps the field within its characters, whatever was typed or pasted.
int limit_characters(ImGuiInputTextCallbackData* data) {
  if (data->EventFlag != ImGuiInputTextFlags_CallbackEdit) return 0;
  const std::string_view text(data->Buf, static_cast<std::size_t>(data->BufTextLen));
  // `cut` is the byte offset just past the last allowed character. Text of exactly 100 characters
  // has nothing beyond it and stays untouched.
  const std::optional<std::size_t> cut = base::utf8::char_to_byte(text, kMaxChatCharacters);
  if (cut && *cut < text.size()) {
    // DeleteChars counts bytes. Starting at a character boundary keeps a multi-byte character from
    // being split.
    data->DeleteChars(static_cast<int>(*cut), data->BufTextLen - static_cast<int>(*cut));
    data->CursorPos = std::min(data->CursorPos, data->BufTextLen);
    data->SelectionStart = data->SelectionEnd = data->CursorPos;
  }
  return 0;
}

}  // namespace

float chat_field_width(float text_width) {
  const float w = text_width + 8.0f;
  // Written as a negation because comparisons with NaN are false: `w <= kFieldMin` would let NaN
  // through to std::min and out as the width.
  if (!(w > kFieldMin)) return kFieldMin;  // NaN too
  return std::min(w, kFieldMax);
}

std::string clip_chat_text(std::string_view text) {
  // The same cut as in limit_characters, made again so that step_cursor_chat keeps the limit
  // whatever its field hook wrote.
  const std::optional<std::size_t> cut = base::utf8::char_to_byte(text, kMaxChatCharacters);
  return std::string(cut ? text.substr(0, *cut) : text);
}

// A box that shows its line is replaced, not resumed. The empty `started` makes the next step
// treat it as new, so the field asks for the keyboard again.
void open_cursor_chat(std::optional<CursorChatBox>& box, std::string_view current_chat) {
  if (box && box->editing) return;
  box = CursorChatBox{.started = std::nullopt, .text = std::string(current_chat), .editing = true};
}

void open_cursor_chat(EditorApp& app) {
  open_cursor_chat(app.live_overlay.chat_box, engine::live_session(app.engine).chat);
}

void step_cursor_chat(std::optional<CursorChatBox>& box, const ChatBoxInputs& in, const ChatBoxHooks& hooks) {
  if (!box) return;
  if (!in.live) {
    box.reset();
    return;
  }
  // Opening has no clock at hand, so the first step sets the start time, and the age of a new box
  // is 0.
  const bool first_frame = !box->started;
  if (first_frame) box->started = in.now;
  const double age = in.now - *box->started;
  auto repaint = [&](double seconds) {
    if (hooks.repaint) hooks.repaint(std::max(seconds, 0.0));
  };

  if (box->editing) {
    // Checked before the field runs, so a change arriving in the frame that reaches six seconds is
    // not taken.
    if (age >= kChatIdleSeconds) return close_box(box, hooks);
    // Asks for a frame at the moment the time runs out; without it an idle window might not be
    // drawn then, and the box would stay.
    repaint(kChatIdleSeconds - age);
    // The field edits a copy, so the box still has the old text to compare with, and Escape can
    // discard the edit.
    std::string text = box->text;
    const ChatFieldReport report = hooks.field ? hooks.field(text, in.anchor, first_frame) : ChatFieldReport{};
    // Escape leaves whatever the field did to the text unsent: the line goes.
    if (report.lost_focus && report.escape) return close_box(box, hooks);
    // The flag alone is not enough: a report of a change that leaves the same text neither sends
    // again nor restarts the clock.
    if (report.changed && text != box->text) {
      box->text = clip_chat_text(text);
      box->started = in.now;
      if (hooks.send) {
        if (std::optional<std::string> failed = hooks.send(box->text)) {
          if (hooks.notice) hooks.notice(std::move(*failed));
          box.reset();
          return;
        }
      }
    }
    // Comes after the change is handled, so text altered in the frame that leaves the field is
    // sent before the line is judged blank or shown.
    if (report.lost_focus) {
      if (blank(box->text)) return close_box(box, hooks);
      box->editing = false;
      // The shown line counts from here, not from the last keystroke: left at 1.0, it is full
      // until 6.0 and gone at 7.0.
      box->started = in.now;
    }
    return;
  }

  float opacity = 1.0f;
  if (age < kLineHold) {
    repaint(kLineHold - age);
  } else if (age < kChatIdleSeconds) {
    // With reduced motion the line stays opaque through the sixth second, and one frame at its end
    // is enough.
    if (in.reduce_motion) {
      repaint(kChatIdleSeconds - age);
    } else {
      // Hold and total differ by exactly one second, so the time left is the opacity itself: at
      // age 5.5 it is 0.5.
      opacity = static_cast<float>(kChatIdleSeconds - age);
      if (opacity <= 0) return close_box(box, hooks);
      repaint(0);
    }
  } else {
    return close_box(box, hooks);
  }
  // An empty chat in the session means that the line was withdrawn by other means, so the bubble
  // must not outlive it.
  if (in.own_chat.empty()) return close_box(box, hooks);
  if (hooks.bubble) hooks.bubble(in.anchor, box->text, opacity);
}

namespace {

// The field in its bubble-shaped frame at (anchor + (12, 16)).
ChatFieldReport chat_field(std::string& text, Point anchor, bool first_frame, Rgba colour) {
  ChatFieldReport report;
  const Rgba ink = contrast_text_color(colour);
  ImGui::SetNextWindowPos({anchor.x + 12.0f, anchor.y + 16.0f});
  // The box takes the keyboard from whichever window had it.
  if (first_frame) ImGui::SetNextWindowFocus();
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, {10.0f, 6.0f});
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
  ImGui::PushStyleColor(ImGuiCol_WindowBg, IM_COL32(0, 0, 0, 0));
  constexpr ImGuiWindowFlags kFlags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize |
                                      ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoMove |
                                      ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNav;
  if (ImGui::Begin("live_chat_box", nullptr, kFlags)) {
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    ImFont* face = face_for_size(ui_font(kFieldFontSize).font ? ui_font(kFieldFontSize).font : ImGui::GetFont(),
                                 kFieldFontSize);
    const ImVec2 laid = live_paint::text_size(face, kFieldFontSize, text);
    const float width = chat_field_width(text.empty() ? 0.0f : laid.x);
    // The frame behind the field, as large as the window will be.
    const ImVec2 at = window->Pos;
    // The window sizes itself to its content, so its size is worked out here: 20 is twice the 10
    // of side padding, and the height is 12 of text, 5 of frame padding and 12 of window padding,
    // 29 in all. Painting before the field puts the shape behind it.
    live_paint::speech_shape(window->DrawList,
                             {at.x, at.y, at.x + width + 20.0f, at.y + kFieldFontSize + 5.0f + 12.0f}, colour);
    ImGui::PushFont(face);
    ImGui::PushStyleColor(ImGuiCol_Text, ink);
    ImGui::PushStyleColor(ImGuiCol_TextDisabled, scaled_colour(ink, 0.7f));
    ImGui::PushStyleColor(ImGuiCol_FrameBg, IM_COL32(0, 0, 0, 0));
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, {0.0f, 2.5f});
    ImGui::SetNextItemWidth(width);
    // Applies to the next item, so it must precede the field. Asked on each frame, it would keep
    // pulling the keyboard back.
    if (first_frame) ImGui::SetKeyboardFocusHere();
    const std::string hint(tr("Say something"));
    report.changed = ImGui::InputTextWithHint("##live_chat_text", hint.c_str(), &text,
                                              ImGuiInputTextFlags_CallbackEdit, limit_characters);
    // Refers to the last item, so it must follow the field directly. Enter, Escape and a click
    // elsewhere all end here; the key test below tells Escape apart.
    report.lost_focus = ImGui::IsItemDeactivated();
    report.escape = ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false);
    WidgetMemory& memory = widget_memory(ImGui::GetCurrentContext());
    const ImRect r = ImGui::GetCurrentContext()->LastItemData.Rect;
    A11yNode node;
    node.id = static_cast<WidgetId>(ImGui::GetItemID());
    node.role = A11yRole::ComboBox;
    node.bounds = {r.Min.x, r.Min.y, r.Max.x, r.Max.y};
    node.label = std::string(tr("Cursor chat"));
    node.value = text;
    a11y_publish(memory, std::move(node));
    if (ImGui::IsItemFocused()) a11y_set_label(memory, tr("Cursor chat"));
    ImGui::PopStyleVar();
    ImGui::PopStyleColor(3);
    ImGui::PopFont();
  }
  // End is due whatever Begin returned, and the pops after it undo the one colour and three style
  // values pushed before Begin.
  ImGui::End();
  ImGui::PopStyleColor();
  ImGui::PopStyleVar(3);
  return report;
}

}  // namespace

void cursor_chat(EditorApp& app, const FrameContext& frame) {
  if (!app.live_overlay.chat_box) return;
  const engine::LiveSession& session = engine::live_session(app.engine);
  const engine::OpenDoc* tab = app.engine.active_tab();
  const Rect canvas = app.canvas.canvas_rect;
  // The middle of the canvas serves until the session has a cursor position and a document is
  // active to map it to the screen.
  Point anchor{(canvas.min_x + canvas.max_x) / 2, (canvas.min_y + canvas.max_y) / 2};
  if (session.cursor && tab) {
    const ScreenPoint s = page_to_screen(tab->view, ScreenPoint{canvas.min_x, canvas.min_y},
                                         PagePoint{session.cursor->first, session.cursor->second});
    anchor = {static_cast<float>(s.x), static_cast<float>(s.y)};
  }
  const Rgba colour = session.connection ? person_color(session.connection->color) : kDefaultPersonColor;
  ChatBoxInputs in{.live = session.status.kind == engine::SessionStatus::Kind::Live,
                   .now = frame.time,
                   .reduce_motion = live_reduce_motion(app),
                   .own_chat = session.chat,
                   .anchor = anchor};
  ChatBoxHooks hooks;
  hooks.field = [colour](std::string& text, Point at, bool first) { return chat_field(text, at, first, colour); };
  hooks.bubble = [colour](Point at, std::string_view text, float opacity) {
    // The foreground list is painted over the windows, so panels do not cover the bubble.
    ImDrawList* layer = ImGui::GetForegroundDrawList();
    chat_bubble(layer, at.x, at.y, "", text, colour, opacity);
  };
  hooks.send = [&app](std::string_view text) -> std::optional<std::string> {
    if (auto stored = engine::set_cursor_chat(app.engine, text); !stored) return stored.error().to_string();
    return std::nullopt;
  };
  hooks.notice = [&app](std::string message) { app.set_notice(std::move(message)); };
  hooks.repaint = [&frame](double s) {
    if (frame.request_repaint) frame.request_repaint(s);
  };
  // The step works on a box taken out of the application, so a hook that reaches the stored box
  // cannot change it midway. A moved-from optional still holds a value, hence the reset.
  std::optional<CursorChatBox> box = std::move(app.live_overlay.chat_box);
  app.live_overlay.chat_box.reset();
  step_cursor_chat(box, in, hooks);
  // A box opened by a hook during the step wins over the stepped one; if the step closed its box,
  // an empty one is put back.
  if (!app.live_overlay.chat_box) app.live_overlay.chat_box = std::move(box);
}

}  // namespace sketvane::ui
