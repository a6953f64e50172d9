#include "ui/comments/comment_text_field.hpp"

#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <cfloat>
#include <map>
#include <mutex>

#include "base/utf8.hpp"
#include "ui/a11y/a11y_state.hpp"
#include "ui/a11y/describe.hpp"
#include "ui/a11y/focus_imgui.hpp"
#include "ui/comments/comment_glyphs.hpp"
#include "ui/comments/person_avatar.hpp"
#include "ui/shortcuts/toolkit_input.hpp"
#include "ui/text_faces.hpp"
#include "ui/theme.hpp"
#include "ui/translate.hpp"
#include "ui/widget_memory.hpp"

namespace sketvane::ui {

namespace utf8 = base::utf8;

namespace {

constexpr std::size_t kMaxSuggestions = 6;
constexpr std::size_t kMaxQueryChars = 40;
constexpr float kTextSize = 12.0f;

bool letter_or_digit(char32_t cp) { return utf8::is_alphanumeric(cp); }

// The character that ends before byte `pos`.
char32_t char_before(std::string_view text, std::size_t pos) {
  std::size_t start = pos;
  do {
    --start;
  } while (start > 0 && !utf8::is_char_boundary(text, start));
  return utf8::decode(text, start).code_point;
}

bool starts_with(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

}  // namespace

std::optional<std::pair<std::size_t, std::size_t>> mention_query(std::string_view text, std::size_t caret_chars) {
  const std::size_t b = utf8::char_to_byte(text, caret_chars).value_or(text.size());
  const std::size_t at = text.substr(0, b).rfind('@');
  if (at == std::string_view::npos) return std::nullopt;
  const std::string_view query = text.substr(at + 1, b - at - 1);
  if (query.find_first_of("\r\n") != std::string_view::npos) return std::nullopt;
  if (utf8::char_count(query) > kMaxQueryChars) return std::nullopt;
  for (std::size_t pos = 0; pos < query.size();) {
    const utf8::Decoded d = utf8::decode(query, pos);
    // A line break of any kind ends the query, and so does white space at its end.
    if (d.code_point == 0x2028 || d.code_point == 0x2029 || d.code_point == 0x85) return std::nullopt;
    if (pos + d.length == query.size() && utf8::is_white_space(d.code_point)) return std::nullopt;
    pos += std::max<std::size_t>(d.length, 1);
  }
  if (at > 0 && letter_or_digit(char_before(text, at))) return std::nullopt;
  return std::pair{at, b};
}

std::size_t insert_mention(std::string& text, std::size_t start, std::size_t end, std::string_view name) {
  if (start > end || end > text.size() || !utf8::is_char_boundary(text, start) || !utf8::is_char_boundary(text, end)) {
    return utf8::char_count(text);
  }
  std::string mention = "@";
  mention += name;
  mention += ' ';
  text.replace(start, end - start, mention);
  return utf8::char_count(std::string_view(text).substr(0, start)) + utf8::char_count(mention);
}

std::vector<std::string> mention_candidates(std::string_view q, std::span<const std::string> names,
                                            std::string_view me) {
  const std::string query = utf8::to_lower(q);
  std::vector<std::string> out;
  for (const std::string& name : names) {
    if (out.size() == kMaxSuggestions) break;
    if (name == me) continue;
    const std::string lower = utf8::to_lower(name);
    bool keep = starts_with(lower, query);
    // Or one of its words: the lower-cased name split at white space.
    for (std::size_t pos = 0; !keep && pos < lower.size();) {
      const utf8::Decoded d = utf8::decode(lower, pos);
      const std::size_t next = pos + std::max<std::size_t>(d.length, 1);
      if (utf8::is_white_space(d.code_point) && next < lower.size()) {
        keep = starts_with(std::string_view(lower).substr(next), query);
      }
      pos = next;
    }
    if (keep) out.push_back(name);
  }
  return out;
}

// ---- field text

std::string to_field_text(std::string_view text) { return drawable_text(text); }

std::string from_field_text(std::string_view field_text) {
  std::string out;
  out.reserve(field_text.size());
  for (std::size_t pos = 0; pos < field_text.size();) {
    const utf8::Decoded d = utf8::decode(field_text, pos);
    const std::size_t len = std::max<std::size_t>(d.length, 1);
    if (const std::optional<char32_t> original = glyph_original(d.code_point); original && d.valid) {
      utf8::append(out, *original);
    } else {
      out.append(field_text.substr(pos, len));
    }
    pos += len;
  }
  return out;
}

std::uint32_t comment_text_widget(std::uint32_t field) { return ImHashStr("##comment_text", 0, field); }

// ---- the widget

namespace {

int key_index(ImGuiKey_ key) {
  const int index = ImGui::GetIO().KeyMap[key];
  return index >= 0 && index < IM_ARRAYSIZE(ImGuiIO::KeysDown) ? index : -1;
}

// A press of the key this frame with Ctrl and Command up, taken out of the
// frame's input so the text edit never sees it.
bool take_key(ImGuiKey_ key, bool shift_must_be_up = false) {
  const ImGuiIO& io = ImGui::GetIO();
  const int index = key_index(key);
  if (index < 0 || io.KeysDownDuration[index] != 0.0f || io.KeyCtrl || io.KeySuper) return false;
  if (shift_must_be_up && io.KeyShift) return false;
  ImGui::GetIO().KeysDownDuration[index] = FLT_MIN;
  return true;
}

bool take_enter() { return take_key(ImGuiKey_Enter, true) || take_key(ImGuiKey_KeyPadEnter, true); }

// What the text edit's callback reads and writes for one frame.
struct EditCall {
  std::optional<std::string> replace;  // field text to put in the edit
  std::optional<std::string> insert;   // typed field text to insert at the caret
  std::optional<std::size_t> caret_to;  // characters
  std::optional<std::size_t> caret;     // characters, read back
};

int edit_callback(ImGuiInputTextCallbackData* data) {
  auto* call = static_cast<EditCall*>(data->UserData);
  if (call->replace) {
    data->DeleteChars(0, data->BufTextLen);
    data->InsertChars(0, call->replace->data(), call->replace->data() + call->replace->size());
    call->replace.reset();
  }
  if (call->insert) {
    if (data->HasSelection()) {
      const int from = std::min(data->SelectionStart, data->SelectionEnd);
      data->DeleteChars(from, std::abs(data->SelectionEnd - data->SelectionStart));
      data->CursorPos = from;
      data->SelectionStart = data->SelectionEnd = from;
    }
    data->InsertChars(data->CursorPos, call->insert->data(), call->insert->data() + call->insert->size());
    call->insert.reset();
  }
  const std::string_view buf(data->Buf, static_cast<std::size_t>(data->BufTextLen));
  if (call->caret_to) {
    const int byte = static_cast<int>(utf8::char_to_byte(buf, *call->caret_to).value_or(buf.size()));
    data->CursorPos = data->SelectionStart = data->SelectionEnd = byte;
    call->caret_to.reset();
  }
  call->caret = utf8::byte_to_char(buf, static_cast<std::size_t>(data->CursorPos)).value_or(utf8::char_count(buf));
  return 0;
}

// The typed text of this frame goes into the edit as field text, so that
// characters above U+FFFF arrive whole: the toolkit's own queue holds
// U+FFFD for them, and its text edit refuses the private-use stand-ins, so
// a text that needs them is inserted by the edit's callback instead.
void feed_typed_text(EditCall& call) {
  ImGuiContext* context = ImGui::GetCurrentContext();
  if (!takes_window_text_events(context)) return;
  std::string typed;
  for (const InputEvent& e : window_text_events(context)) {
    if (e.kind == InputEvent::Kind::Text) typed += e.text;
  }
  const std::string field = to_field_text(typed);
  if (field == typed) return;
  ImGui::GetIO().InputQueueCharacters.resize(0);
  std::string insert;
  for (const char c : field) {
    if (c != '\r' && c != '\n') insert += c;
  }
  call.insert = std::move(insert);
}

void post_button_art(ImDrawList* dl, ImVec2 c, bool enabled, const UiTokens& t) {
  dl->AddCircleFilled(c, 12.0f, enabled ? kCommentAccent : token_colour(t, 10));
  const Rgba arrow = enabled ? hex(0xFFFFFF) : token_colour(t, 9);
  dl->AddLine(ImVec2(c.x, c.y + 5), ImVec2(c.x, c.y - 5), arrow, 1.6f);
  dl->AddLine(ImVec2(c.x - 4, c.y - 1), ImVec2(c.x, c.y - 5), arrow, 1.6f);
  dl->AddLine(ImVec2(c.x + 4, c.y - 1), ImVec2(c.x, c.y - 5), arrow, 1.6f);
}

bool blank(std::string_view text) { return utf8::trim_white_space(text).empty(); }

}  // namespace

bool comment_text_field(CommentsPanel& panel, std::uint32_t field, std::string& text, std::string_view hint,
                        std::span<const std::string> names, std::string_view me, MentionState& mentions) {
  ImGuiContext& g = *ImGui::GetCurrentContext();
  const UiTokens tokens = ui_tokens(widget_memory(&g));
  const ImGuiID edit_id = comment_text_widget(field);
  const bool focused = g.ActiveId == edit_id;
  bool post = false;
  EditCall call;

  // 1. Keys, before the text edit sees the frame.
  if (focused) {
    if (mentions.showing_for(field)) {
      const std::size_t n = mentions.suggestions.size();
      if (take_key(ImGuiKey_DownArrow)) mentions.highlighted = (mentions.highlighted + 1) % n;
      if (take_key(ImGuiKey_UpArrow)) mentions.highlighted = (n + mentions.highlighted - 1) % n;
      if (take_key(ImGuiKey_Escape)) {
        mentions.dismissed_field = field;
        mentions.dismissed_start = mentions.start;
      } else if (take_enter() || take_key(ImGuiKey_Tab)) {
        if (mentions.highlighted < n) {
          call.caret_to = insert_mention(text, mentions.start, mentions.end, mentions.suggestions[mentions.highlighted]);
          call.replace = to_field_text(text);
        }
      }
    } else if (take_enter()) {
      post = true;
    }
  }
  // The caller changed the text while the edit holds it (a posted reply
  // emptied, a control client's draft): the edit takes the new text.
  WidgetMemory& memory = widget_memory(&g);
  const WidgetId last_key = widget_id("comment_field_text", field);
  if (focused && !call.replace) {
    const std::optional<std::string> last = memory.get<std::string>(last_key);
    if (last && *last != text) {
      call.replace = to_field_text(text);
      call.caret_to = utf8::char_count(text);
    }
  }
  // A request from outside the field (a control client, stepping): the
  // caller's text and a caret, once the edit holds the keyboard.
  const bool requested = panel.caret_request && panel.caret_request->field == field;
  if (requested && focused && !call.caret_to) {
    call.replace = to_field_text(text);
    call.caret_to = panel.caret_request->caret;
  }

  // 2. The frame and its row: the text edit and the "Post" button.
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const ImVec2 start = ImGui::GetCursorScreenPos();
  const float width = std::max(ImGui::GetContentRegionAvail().x, 60.0f);
  const float edit_width = width - 16.0f - 30.0f;
  std::string shown = to_field_text(text);
  float lines = 1;
  {
    const ScopedTextSize size(kTextSize);
    const float line = ImGui::GetTextLineHeight();
    const ImVec2 measured = ImGui::CalcTextSize(shown.c_str(), shown.c_str() + shown.size(), false, edit_width);
    lines = std::max(4.0f, std::ceil(measured.y / std::max(line, 1.0f)));
    const float edit_height = lines * line + 4.0f;
    const float frame_height = edit_height + 12.0f;
    dl->AddRectFilled(start, ImVec2(start.x + width, start.y + frame_height), token_colour(tokens, 12), 6.0f);
    ImGui::SetCursorScreenPos(ImVec2(start.x + 8.0f, start.y + 6.0f));
    ImGui::PushOverrideID(field);
    if (focused) feed_typed_text(call);
    if (requested && !focused) ImGui::SetKeyboardFocusHere();
    // Focus: a field takes the keyboard as soon as it shows, but never from
    // another control that holds it, nor while a menu or picker is open
    // (taking the keyboard would bring its window over the popup).
    const ImGuiFocusHost toolkit({}, {});
    const bool popup_open = ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel);
    if (!focused && !requested && !popup_open && keyboard_is_free(widget_memory(&g), toolkit.focused()) &&
        g.ActiveId == 0) {
      ImGui::SetKeyboardFocusHere();
    }
    ImGui::PushStyleColor(ImGuiCol_FrameBg, 0);
    ImGui::PushStyleColor(ImGuiCol_Text, token_colour(tokens, 5));
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(0, 2));
    ImGui::InputTextMultiline("##comment_text", &shown, ImVec2(edit_width, edit_height),
                              ImGuiInputTextFlags_CallbackAlways | ImGuiInputTextFlags_NoHorizontalScroll,
                              edit_callback, &call);
    ImGui::PopStyleVar();
    ImGui::PopStyleColor(2);
    ImGui::PopID();
    // Described as the kit describes its text inputs: named by the hint,
    // valued by the text.
    ItemResponse described = last_item_response(false);
    described.has_focus = g.ActiveId == edit_id;
    A11yNode node = a11y_node_for(described, A11yRole::Button, hint);
    node.value = from_field_text(shown);
    a11y_publish(widget_memory(&g), std::move(node));
    // The hint stands in the box while it is empty, also once the box has
    // the keyboard (a new comment's box takes it as it opens).
    if (shown.empty()) {
      dl->AddText(ImVec2(start.x + 8.0f, start.y + 8.0f), token_colour(tokens, 7), hint.data(), hint.data() + hint.size());
    }
    text = from_field_text(shown);
    memory.store<std::string>(last_key, text);
    // Done once the edit that held the keyboard from the frame's start
    // has placed the caret; the frame in which the request brings the
    // keyboard in places none yet.
    if (requested && focused && g.ActiveId == edit_id && call.caret) panel.caret_request.reset();

    // The round "Post" button, centred on the row.
    const ImVec2 button(start.x + width - 8.0f - 24.0f, start.y + 6.0f + edit_height * 0.5f - 12.0f);
    ImGui::SetCursorScreenPos(button);
    ImGui::PushOverrideID(field);
    const bool post_clicked = ImGui::InvisibleButton("##comment_post", ImVec2(24, 24));
    if (post_clicked) post = true;
    describe_button(widget_memory(&g), last_item_response(post_clicked), tr("Post"));
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", std::string(tr("Post")).c_str());
    ImGui::PopID();
    post_button_art(dl, ImVec2(button.x + 12.0f, button.y + 12.0f), !blank(text), tokens);
    ImGui::SetCursorScreenPos(ImVec2(start.x, start.y + frame_height));
    ImGui::Dummy(ImVec2(width, 0));
  }

  // 3. The mention query the caret ends, after this frame's typing.
  if (g.ActiveId == edit_id && call.caret) {
    const auto query = mention_query(text, *call.caret);
    std::vector<std::string> candidates;
    if (query && !(mentions.dismissed_field == field && mentions.dismissed_start == query->first)) {
      candidates = mention_candidates(std::string_view(text).substr(query->first + 1, query->second - query->first - 1),
                                      names, me);
    }
    if (!candidates.empty()) {
      const bool same = mentions.field == field && mentions.start == query->first;
      mentions.highlighted = same ? std::min(mentions.highlighted, candidates.size() - 1) : 0;
      mentions.field = field;
      mentions.start = query->first;
      mentions.end = query->second;
      mentions.suggestions = std::move(candidates);
    } else if (mentions.field == field) {
      mentions.suggestions.clear();
      mentions.field.reset();
    }
  } else if (g.ActiveId != 0 && g.ActiveId != edit_id && mentions.field == field) {
    // Another widget took the keyboard; while nothing holds it (a click on
    // a row of the list) the list stays.
    mentions.suggestions.clear();
    mentions.field.reset();
  }

  // 4. The suggestion list under the frame.
  if (mentions.showing_for(field)) {
    ImGui::Dummy(ImVec2(width, 4.0f));
    std::optional<std::size_t> clicked;
    for (std::size_t i = 0; i < mentions.suggestions.size(); ++i) {
      const ImVec2 row = ImGui::GetCursorScreenPos();
      ImGui::PushOverrideID(field);
      ImGui::PushID(static_cast<int>(i));
      const bool pressed = ImGui::InvisibleButton("##mention", ImVec2(width, 26.0f));
      if (pressed) clicked = i;
      const bool hovered = ImGui::IsItemHovered();
      describe_selectable(memory, last_item_response(pressed), mentions.suggestions[i], i == mentions.highlighted);
      ImGui::PopID();
      ImGui::PopID();
      const ImVec2 end(row.x + width, row.y + 26.0f);
      if (i == mentions.highlighted) {
        dl->AddRectFilled(row, end, token_colour(tokens, 11), 5.0f);
      } else if (hovered) {
        dl->AddRectFilled(row, end, token_colour(tokens, 10), 5.0f);
      }
      const std::string& name = mentions.suggestions[i];
      user_avatar(dl, row.x + 14.0f, row.y + 13.0f, 9.0f, name, author_color(name));
      const ScopedTextSize size(kTextSize);
      const float h = ImGui::GetTextLineHeight();
      dl->AddText(ImGui::GetFont(), ImGui::GetFontSize(), ImVec2(row.x + 30.0f, row.y + 13.0f - h * 0.5f), token_colour(tokens, 5),
                  name.data(), name.data() + name.size());
    }
    if (clicked) {
      const std::size_t caret = insert_mention(text, mentions.start, mentions.end, mentions.suggestions[*clicked]);
      mentions = {};
      panel.caret_request = CommentsPanel::CaretRequest{field, caret};
    }
  }

  return post && !blank(text);
}

}  // namespace sketvane::ui
