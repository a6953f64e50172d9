/*
 * Draws the card of one comment thread, the card of a comment not yet posted, and the pins over a
 * presented frame. While a card is drawn, its buttons, menus and fields run no command; they leave
 * one ThreadAction in a Pending, where a later control of the frame replaces an earlier one.
 * comment_thread moves the drafts and the mention state out of CommentsPanel, draws with them,
 * puts them back, and then hands the action to run_thread_action, which may clear them. That order
 * matters, because putting the drafts back last would undo the clearing. Both per-frame entry
 * points, comment_composer and present_comment_pins, ask close_comment_on_escape first and draw
 * nothing more once it has closed something.
 */
#include "ui/comments/comment_thread.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>

#include "base/utf8.hpp"
#include "doc/tree/document.hpp"
#include "doc/tree/geometry.hpp"
#include "engine/comments/comments.hpp"
#include "ui/a11y/focus_imgui.hpp"
#include "ui/canvas/view_state.hpp"
#include "ui/command_runner.hpp"
#include "ui/comments/comment_pins.hpp"
#include "ui/comments/comment_text_field.hpp"
#include "ui/comments/comments_draw_p.hpp"
#include "ui/comments/person_avatar.hpp"
#include "ui/editor_app.hpp"
#include "ui/i18n/relative_time.hpp"
#include "ui/icons.hpp"
#include "ui/translate.hpp"
#include "ui/widget_memory.hpp"
#include "ui/widgets/buttons.hpp"
#include "ui/widgets/escape_levels.hpp"
#include "ui/widgets/menu_item.hpp"
#include "ui/widgets/popup.hpp"

namespace sketvane::ui {

namespace json = base::json;
namespace utf8 = base::utf8;
using namespace comments_draw;

namespace {

// The content width plus the 12 points of window padding on each side: 276 + 24 = 300. begin_card
// pushes that padding, so the three numbers change together.
constexpr float kWindowWidth = 300.0f;
constexpr float kContentWidth = 276.0f;
// Message text, edit box and reaction chips start here, to the right of the 24-point avatar.
constexpr float kIndent = 36.0f;

using Pending = std::optional<ThreadAction>;

ImVec2 v(float x, float y) { return ImVec2(x, y); }

WidgetMemory& memory() { return widget_memory(ImGui::GetCurrentContext()); }

// The result points into the document's own list, so it is good only while that document is alive.
// Null when no thread has the id.
const doc::Comment* find_thread(const doc::Document& d, std::uint64_t id) {
  for (const doc::Comment& t : d.comments) {
    if (t.id == id) return &t;
  }
  return nullptr;
}

// Needs an active tab, which the caller has checked. The context keeps a pointer to the thread, so
// the document must outlive it; the people come from all threads of the document, not just this
// one.
ThreadContext thread_context(const EditorApp& app, const doc::Comment& thread) {
  const doc::Document& d = *app.engine.active_tab()->document;
  return ThreadContext{&thread, comment_user_name(app), doc::comment_people(d.comments)};
}

// Index 0 is the message that opens the thread and index n is reply n - 1, the numbering used for
// messages all through this code.
ImGuiID message_id(std::string_view salt, std::uint64_t thread, std::uint64_t index) {
  return comment_field_id(salt, thread, index);
}

bool own(const std::vector<std::string>& users, std::string_view me) {
  return std::find(users.begin(), users.end(), me) != users.end();
}

// The floating card both windows draw in: the theme's background, a
// 1-point border, corner radius 12 and a soft shadow below.
void card_backdrop(const UiTokens& tokens) {
  ImGuiWindow* w = ImGui::GetCurrentWindow();
  ImDrawList* dl = w->DrawList;
  const ImVec2 a = w->Pos, b = v(w->Pos.x + w->Size.x, w->Pos.y + w->Size.y);
  // The shadow reaches outside the window, whose own clip rectangle would cut it off.
  dl->PushClipRectFullScreen();
  // Blur 16 as a few widening layers, 4 points down, black at alpha 40.
  for (int i = 4; i >= 1; --i) {
    // From 16 points larger with corner radius 28 (i = 4) down to 4 points larger with radius 16
    // (i = 1). The layers lie over each other, so their alphas add up towards the card and the
    // shadow fades outwards.
    const float grow = 4.0f * static_cast<float>(i);
    dl->AddRectFilled(v(a.x - grow, a.y + 4 - grow), v(b.x + grow, b.y + 4 + grow), rgba(0, 0, 0, 7), 12 + grow);
  }
  dl->AddRectFilled(a, b, tok(tokens, 1), 12.0f);
  dl->AddRect(v(a.x + 0.5f, a.y + 0.5f), v(b.x - 0.5f, b.y - 0.5f), tok(tokens, 3), 12.0f, 0, 1.0f);
  dl->PopClipRect();
}

// Call end_card whatever this returns: ImGui wants an End for each Begin, and the styles pushed
// here stay on the stack until then. Equal minimum and maximum widths fix the width, while the
// height follows the content. The window's own background is transparent because card_backdrop
// paints one with a shadow.
bool begin_card(const char* id, std::array<float, 2> pos) {
  ImGui::SetNextWindowPos(v(pos[0], pos[1]));
  ImGui::SetNextWindowSizeConstraints(v(kWindowWidth, 0), v(kWindowWidth, FLT_MAX));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, v(12, 12));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
  // No vertical spacing, so rows touch and each gap in the card is put there explicitly, with a
  // Dummy or a cursor position.
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, v(4, 0));
  ImGui::PushStyleColor(ImGuiCol_WindowBg, 0);
  const bool open = ImGui::Begin(id, nullptr,
                                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize |
                                     ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoMove |
                                     ImGuiWindowFlags_NoFocusOnAppearing);
  card_backdrop(ui_tokens(memory()));
  return open;
}

void end_card() {
  ImGui::End();
  // The counts match the one colour and three style variables that begin_card pushes.
  ImGui::PopStyleColor();
  ImGui::PopStyleVar(3);
}

// ---- message actions

// A 20-point button that takes its space and clicks whether shown or not.
ItemResponse hover_icon_button(ImGuiID id, Icon icon, bool visible, std::string_view tooltip, const UiTokens& t) {
  // The id replaces the top of the id stack, so the button's identity depends on the message and
  // not on where in the window it is drawn.
  ImGui::PushOverrideID(id);
  const ImVec2 at = ImGui::GetCursorScreenPos();
  const bool clicked = ImGui::InvisibleButton("##hover_icon", v(20, 20));
  ItemResponse r = last_item_response(clicked);
  ImGui::PopID();
  // The button above has already been submitted, so layout and clicks are the same in both cases;
  // a hidden button is just not painted, described or given a tooltip.
  if (!visible) return r;
  ImDrawList* dl = ImGui::GetWindowDrawList();
  if (r.hovered) dl->AddRectFilled(at, v(at.x + 20, at.y + 20), tok(t, 10), 4.0f);
  paint_icon(dl, Rect{at.x + 2, at.y + 2, at.x + 18, at.y + 18}, icon, tok(t, 9), ImGui::GetIO().DisplayFramebufferScale.x);
  describe_button(memory(), r, tooltip);
  if (r.hovered) show_tooltip(tooltip);
  return r;
}

void message_menu(const doc::Message& m, std::uint64_t index, std::uint64_t thread, Pending& pending) {
  if (menu_item(tr("Edit"))) {
    pending = thread_action::StartEdit{index, m.text};
    ImGui::CloseCurrentPopup();
  }
  // For index 0 message_args leaves out "reply", and the same command then deletes the whole
  // thread, hence the other label.
  if (menu_item(index > 0 ? tr("Delete") : tr("Delete thread"))) {
    pending = thread_action::Run{"comment.delete", message_args(thread, index)};
    ImGui::CloseCurrentPopup();
  }
}

// Lays the emoji out in one row of 28-point cells. One's own reaction only changes the cell's
// background: a click sends the same "comment.react" either way.
void reaction_picker(const doc::Message& m, std::uint64_t index, const ThreadContext& cx, Pending& pending,
                     const UiTokens& t) {
  for (const char32_t cp : kPickerEmoji) {
    std::string emoji;
    utf8::append(emoji, cp);
    const bool mine = doc::has_reaction(m, emoji, cx.me);
    const ImVec2 at = ImGui::GetCursorScreenPos();
    // All cells share one label, so the code point is what tells their ids apart.
    ImGui::PushID(static_cast<int>(cp));
    const bool clicked = ImGui::InvisibleButton("##emoji", v(28, 28));
    ItemResponse r = last_item_response(clicked);
    ImGui::PopID();
    describe_button(memory(), r, emoji);
    ImDrawList* dl = ImGui::GetWindowDrawList();
    if (mine) {
      dl->AddRectFilled(at, v(at.x + 28, at.y + 28), tok(t, 17), 6.0f);
    } else if (r.hovered) {
      dl->AddRectFilled(at, v(at.x + 28, at.y + 28), tok(t, 10), 6.0f);
    }
    const KitFont font = ui_font(16.0f);
    text_at(dl, at.x + 14 - text_width(emoji, font) * 0.5f, at.y + 14, emoji, font, tok(t, 5));
    ImGui::SameLine(0, 0);
    if (clicked) {
      json::Value args = message_args(cx.thread->id, index);
      args.mut_object().insert("emoji", json::Value(emoji));
      pending = thread_action::Run{"comment.react", std::move(args)};
      ImGui::CloseCurrentPopup();
    }
  }
  // Ends the row that the SameLine after the last cell left open.
  ImGui::NewLine();
}

// The header's buttons from the right: "More" on one's own messages, then
// "Add reaction".
void message_actions(const doc::Message& m, std::uint64_t index, const ThreadContext& cx, bool hovered,
                     Pending& pending, const UiTokens& t, float right) {
  const std::uint64_t thread = cx.thread->id;
  float x = right;
  // Each call takes the next 20 points to the left. With `right` at 276, one's own message has
  // "More" at 256 and "Add reaction" at 236; on another person's message "Add reaction" moves to
  // 256.
  const auto place = [&](std::string_view salt, Icon icon, std::string_view tip, auto&& body) {
    x -= 20;
    ImGui::SetCursorScreenPos(v(x, ImGui::GetCursorScreenPos().y));
    const ImGuiID id = message_id(salt, thread, index);
    const ImGuiID popup = message_id(std::string(salt) + "_menu", thread, index);
    // While its menu is open the button stays visible, even though the pointer has left the
    // message for the menu.
    const bool open = ImGui::IsPopupOpen(popup, 0);
    const ItemResponse r = hover_icon_button(id, icon, hovered || open, tip, t);
    if (r.clicked) {
      if (open) {
        // The size of BeginPopupStack is the depth of the popups being drawn right now, so this
        // closes what was opened above that level and leaves any popup around it open.
        ImGui::ClosePopupToLevel(ImGui::GetCurrentContext()->BeginPopupStack.Size, true);
      } else {
        ImGui::OpenPopupEx(popup, ImGuiPopupFlags_None);
      }
    }
    // Set in each frame, with the popup open or not: BeginPopupEx uses up these values even when
    // it returns false, so they do not reach the next window.
    ImGui::SetNextWindowPos(v(r.rect.min_x, r.rect.max_y));
    ImGui::SetNextWindowSizeConstraints(v(kMinPopupWidth, 0), v(FLT_MAX, FLT_MAX));
    if (ImGui::BeginPopupEx(popup, ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoTitleBar |
                                       ImGuiWindowFlags_NoSavedSettings)) {
      // Over the thread's window, which a click inside brings forward.
      ImGui::BringWindowToDisplayFront(ImGui::GetCurrentWindow());
      body();
      ImGui::EndPopup();
    }
  };
  const float y = ImGui::GetCursorScreenPos().y;
  if (m.author == cx.me) {
    place("comment_msg_more", Icon::Dots, tr("More"), [&] { message_menu(m, index, thread, pending); });
    // The button moved the layout cursor to the next line; going back to `y` keeps the second
    // button in the same row.
    ImGui::SetCursorScreenPos(v(x, y));
  }
  place("comment_msg_react", Icon::Reaction, tr("Add reaction"), [&] { reaction_picker(m, index, cx, pending, t); });
}

// Lays the chips out by hand from left to right, starting a new row when one does not fit. The row
// is 240 points wide (276 less the indent), so of three chips 100 wide the first two stand at 0
// and 104; the third would end at 308 and starts a row 26 points lower, the chip height of 22 plus
// a gap of 4.
void reaction_chips(const doc::Message& m, std::uint64_t index, const ThreadContext& cx, Pending& pending,
                    const UiTokens& t, float left, float right) {
  ImDrawList* dl = ImGui::GetWindowDrawList();
  float x = left + kIndent;
  float y = ImGui::GetCursorScreenPos().y;
  float row_h = 0;
  for (std::size_t i = 0; i < m.reactions.size(); ++i) {
    const doc::Reaction& reaction = m.reactions[i];
    const bool mine = own(reaction.users, cx.me);
    const KitFont ef = ui_font(14.0f), nf = ui_font(11.5f);
    const std::string count = std::to_string(reaction.users.size());
    // Emoji, a gap of 4, the count, and 7 points of padding at each end.
    const float w = text_width(reaction.emoji, ef) + 4 + text_width(count, nf) + 14;
    const float h = 14 + 6 + 2;
    // The second condition keeps a chip wider than the row from wrapping when it already stands
    // first, which would only leave an empty row.
    if (x + w > right && x > left + kIndent) {
      x = left + kIndent;
      y += row_h + 4;
    }
    ImGui::SetCursorScreenPos(v(x, y));
    ImGui::PushID(static_cast<int>(i));
    const bool clicked = ImGui::InvisibleButton("##chip", v(w, h));
    ItemResponse r = last_item_response(clicked);
    ImGui::PopID();
    describe_button(memory(), r, reaction.emoji + " " + count);
    // Half of the height of 22 gives a radius of 11, so the ends are half circles.
    const float radius = std::min(255.0f, std::floor(h * 0.5f));
    dl->AddRectFilled(v(x, y), v(x + w, y + h), mine ? tok(t, 17) : r.hovered ? tok(t, 10) : tok(t, 12), radius);
    if (mine) dl->AddRect(v(x + 0.5f, y + 0.5f), v(x + w - 0.5f, y + h - 0.5f), kCommentAccent, radius, 0, 1.0f);
    text_at(dl, x + 7, y + h * 0.5f, reaction.emoji, ef, tok(t, 5));
    text_at(dl, x + 7 + text_width(reaction.emoji, ef) + 4, y + h * 0.5f, count, nf, tok(t, 5));
    if (r.hovered) {
      std::string names;
      for (const std::string& u : reaction.users) names += (names.empty() ? "" : ", ") + u;
      show_tooltip(names);
    }
    if (clicked) {
      json::Value args = message_args(cx.thread->id, index);
      args.mut_object().insert("emoji", json::Value(reaction.emoji));
      pending = thread_action::Run{"comment.react", std::move(args)};
    }
    x += w + 4;
    row_h = std::max(row_h, h);
  }
  // Leaves the cursor below the last row, whichever column the last chip ended in.
  ImGui::SetCursorScreenPos(v(left, y + row_h));
}

// ---- message list

// The body: runs between mentions in the proportional font, mentions in
// semibold accent, flowed word by word at the width.
void message_body(const doc::Message& m, const ThreadContext& cx, const UiTokens& t, float left, float width) {
  std::vector<std::string> names = cx.people;
  // One's own name is added to the people, so that a mention of oneself is coloured even when
  // `people` does not hold it.
  names.push_back(cx.me);
  const std::vector<doc::MentionRange> spans = doc::find_mentions(m.text, names);
  struct Piece {
    std::string text;
    bool mention;
  };
  std::vector<Piece> pieces;
  std::size_t pos = 0;
  for (const doc::MentionRange& s : spans) {
    // Cuts the text into plain and mention pieces that together give it back whole. "hi @Ann ok"
    // with a mention at [3, 7) becomes "hi ", "@Ann" and " ok". This counts on the ranges being in
    // order and not overlapping.
    if (s.start > pos) pieces.push_back({m.text.substr(pos, s.start - pos), false});
    pieces.push_back({m.text.substr(s.start, s.end - s.start), true});
    pos = s.end;
  }
  if (pos < m.text.size()) pieces.push_back({m.text.substr(pos), false});
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const float x0 = left + kIndent, right = left + width;
  const float line = 16.0f;
  float x = x0, y = ImGui::GetCursorScreenPos().y;
  const KitFont plain = ui_font(12.0f), bold = semibold_font(12.0f);
  for (const Piece& p : pieces) {
    const KitFont font = p.mention ? bold : plain;
    const Rgba colour = p.mention ? kCommentAccent : tok(t, 5);
    std::size_t i = 0;
    while (i < p.text.size()) {
      if (p.text[i] == '\n') {
        x = x0;
        y += line;
        ++i;
        continue;
      }
      // One word with the spaces after it.
      std::size_t j = i;
      while (j < p.text.size() && p.text[j] != ' ' && p.text[j] != '\n') ++j;
      while (j < p.text.size() && p.text[j] == ' ') ++j;
      const std::string_view word = std::string_view(p.text).substr(i, j - i);
      const float w = text_width(word, font);
      // The measured width includes the spaces after the word. A word wider than the line is not
      // broken: it gets a line of its own, and text_at receives the right edge as its limit.
      if (x + w > right && x > x0) {
        x = x0;
        y += line;
      }
      text_at(dl, x, y + line * 0.5f, word, font, colour, right);
      x += w;
      i = j;
    }
  }
  // The text went straight to the draw list, so the layout knows nothing of it. Moving the cursor
  // and submitting an empty item makes the surrounding group as high as the text; an empty message
  // still takes one line.
  ImGui::SetCursorScreenPos(v(left, y + line));
  ImGui::Dummy(v(width, 0));
}

// `edit_draft` must hold a value when `editing` is true, as it is dereferenced without a check;
// message_list sees to that. Header parts are placed from `top`, because painted text does not
// move the layout cursor.
void message_view(EditorApp& app, const doc::Message& m, std::uint64_t index, const ThreadContext& cx, bool hovered,
                  MentionState& mentions, std::optional<std::string>& edit_draft, bool editing, Pending& pending,
                  const UiTokens& t) {
  const float left = ImGui::GetCursorScreenPos().x;
  const float width = kContentWidth;
  ImDrawList* dl = ImGui::GetWindowDrawList();
  // Header: avatar, author, time and the hover buttons at the right.
  const float top = ImGui::GetCursorScreenPos().y;
  user_avatar(dl, left + 12, top + 12, 12, m.author, author_color(m.author));
  // Stops 48 points before the right edge, which leaves room for two 20-point buttons and a gap of
  // 8.
  text_at(dl, left + 28, top + 12, m.author, semibold_font(12.0f), tok(t, 5), left + width - 48);
  const std::string when = relative_time_short(m.created);
  const std::string label = m.edited == 0 ? when : tr_fill("{when} \u00b7 edited", {{"when", when}});
  text_at(dl, left + 28 + text_width(m.author, semibold_font(12.0f)) + 6, top + 12, label, ui_font(11.0f), tok(t, 7),
          left + width - 48);
  ImGui::SetCursorScreenPos(v(left, top + 2));
  message_actions(m, index, cx, hovered, pending, t, left + width);
  // An absolute position, since the buttons above leave the cursor in a place that depends on how
  // many were drawn. 26 is the avatar's height plus 2.
  ImGui::SetCursorScreenPos(v(left, top + 26));
  if (editing) {
    ImGui::SetCursorScreenPos(v(left + kIndent, top + 26));
    ImGui::BeginGroup();
    ImGui::PushItemWidth(width - kIndent);
    const std::uint32_t field = comment_field_id("comment_edit", cx.thread->id, index);
    ImGui::Dummy(v(width - kIndent, 0));
    // The field edits the draft itself. The trimmed text goes into the command, while the draft
    // stays as typed until run_thread_action sees the command succeed.
    if (comment_text_field(app.ui.comments, field, *edit_draft, tr("Edit comment"), cx.people, cx.me, mentions)) {
      json::Value args = message_args(cx.thread->id, index);
      args.mut_object().insert("text", json::Value(std::string(utf8::trim_white_space(*edit_draft))));
      pending = thread_action::Run{"comment.edit", std::move(args)};
    }
    const ImVec2 at = ImGui::GetCursorScreenPos();
    text_at(dl, at.x, at.y + 8, tr("Enter to save \u00b7 Esc to cancel"), ui_font(10.5f), tok(t, 7));
    ImGui::Dummy(v(width - kIndent, 16));
    ImGui::PopItemWidth();
    ImGui::EndGroup();
    // After EndGroup the last item is the whole group, so this is the bottom of the edit box and
    // its hint line.
    ImGui::SetCursorScreenPos(v(left, ImGui::GetItemRectMax().y));
  } else {
    message_body(m, cx, t, left, width);
  }
  if (!m.reactions.empty()) {
    ImGui::Dummy(v(0, 4));
    reaction_chips(m, index, cx, pending, t, left, left + width);
  }
  // The gap is part of the message's group, so it belongs to the area that counts as hovering the
  // message.
  ImGui::Dummy(v(width, 8));
}

// Draws the opening message and then the replies. A message's height is known only once it is
// drawn, yet its buttons need to know whether it is hovered, so each message uses the answer
// stored in the frame before; in the first frame that is false.
void message_list(EditorApp& app, const ThreadContext& cx, std::optional<std::string>& edit_draft,
                  std::uint64_t edit_index, bool edit_here, MentionState& mentions, Pending& pending) {
  const UiTokens t = ui_tokens(memory());
  ImGuiStorage* storage = ImGui::GetStateStorage();
  const std::size_t count = cx.thread->replies.size() + 1;
  for (std::uint64_t index = 0; index < count; ++index) {
    const doc::Message& m = *thread_message(*cx.thread, index);
    const ImGuiID hover_key = message_id("comment_msg_hover", cx.thread->id, index);
    const bool hovered = storage->GetBool(hover_key, false);
    const ImVec2 a = ImGui::GetCursorScreenPos();
    ImGui::BeginGroup();
    message_view(app, m, index, cx, hovered, mentions, edit_draft, edit_here && edit_draft && edit_index == index,
                 pending, t);
    ImGui::EndGroup();
    const ImVec2 b(a.x + kContentWidth, ImGui::GetItemRectMax().y);
    A11yNode node{.id = hover_key, .role = A11yRole::ListItem, .bounds = Rect{a.x, a.y, b.x, b.y}, .label = m.text};
    node.description = m.author;
    a11y_publish(memory(), std::move(node));
    // The rectangle is tested without clipping, so IsWindowHovered is what keeps a message
    // scrolled out of the area from reacting to a pointer over the header or the reply field. The
    // popup flag lets the test hold while a popup is open.
    storage->SetBool(hover_key, ImGui::IsMouseHoveringRect(a, b, false) && ImGui::IsWindowHovered(
                                                                               ImGuiHoveredFlags_AllowWhenBlockedByPopup |
                                                                               ImGuiHoveredFlags_ChildWindows));
  }
}

}  // namespace

// With two replies, index 2 gives replies[1] and index 3 gives null.
const doc::Message* thread_message(const doc::Comment& thread, std::uint64_t index) {
  if (index == 0) return &thread.message;
  return index <= thread.replies.size() ? &thread.replies[index - 1] : nullptr;
}

// Index 0 gives only {"id"}, which addresses the thread or its opening message; index 3 adds
// "reply": 2, as commands count replies from zero.
json::Value message_args(std::uint64_t thread, std::uint64_t index) {
  json::Object args{{"id", json::Value(thread)}};
  if (index > 0) args.insert("reply", json::Value(index - 1));
  return json::Value(std::move(args));
}

// The card goes to the right of the point, or to the left when it would come within 8 points of
// the right edge. With bounds from 0 to 1000, x = 100 gives 136, while x = 700 would end at 1036,
// past 992, and gives 392.
std::array<float, 2> thread_window_position(float x, float y, const Rect& bounds) {
  float left = x + 36.0f;
  if (x + 36.0f + kWindowWidth > bounds.max_x - 8.0f) left = x - kWindowWidth - 8.0f;
  // std::clamp needs a lower limit no greater than the upper one. In bounds less than 208 points
  // high, max_y - 200 would fall below min_y + 8, so the larger of the two is taken.
  const float lowest = std::max(bounds.min_y + 8.0f, bounds.max_y - 200.0f);
  const float top = std::clamp(y - 28.0f, bounds.min_y + 8.0f, lowest);
  return {left, top};
}

// Expects the drafts to be back in the panel already. A draft is cleared only after its command
// succeeded, so a refused edit or reply keeps what the user typed.
void run_thread_action(EditorApp& app, std::uint64_t thread, const ThreadAction& action) {
  CommentsPanel& c = app.ui.comments;
  if (std::holds_alternative<thread_action::Close>(action)) {
    close_thread(c);
    return;
  }
  if (const auto* run = std::get_if<thread_action::Run>(&action)) {
    // Deleting a reply leaves the thread open; only a delete without "reply" removes the thread
    // and so closes its card.
    const bool deletes_thread = run->command == "comment.delete" && !run->args.find("reply");
    if (!run_command(app, run->command, run->args)) return;
    if (run->command == "comment.edit") {
      c.edit_draft.reset();
      c.mentions = {};
    }
    if (run->command == "comment.reply") c.reply_draft.clear();
    if (deletes_thread) close_thread(c);
    return;
  }
  if (std::holds_alternative<thread_action::CopyLink>(action)) {
    const auto result = run_command(app, "comment.link", json::Value(json::Object{{"id", json::Value(thread)}}));
    const json::Value* link = result ? result->find("link") : nullptr;
    if (!link || !link->is_string()) return;
    app.copy_text(link->as_string(), tr("Link copied"));
    return;
  }
  if (std::holds_alternative<thread_action::MarkUnread>(action)) {
    // The card has to close here: comment_thread marks a thread as read in any frame that finds
    // the user missing from its readers, so an open card would undo this at once.
    if (run_command(app, "comment.markRead",
                    json::Value(json::Object{{"id", json::Value(thread)}, {"read", json::Value(false)}}))) {
      close_thread(c);
    }
    return;
  }
  // The other actions have returned by now. A new kind of ThreadAction needs its own branch above,
  // or std::get throws here.
  const auto& edit = std::get<thread_action::StartEdit>(action);
  c.edit_thread = thread;
  c.edit_index = edit.index;
  c.edit_draft = edit.text;
  c.mentions = {};
  // The edit box asks for the keyboard, with the caret after the text: the
  // menu gives the keyboard back to its "More" button as it closes, and a
  // comment field never takes it from another control by itself, so the
  // keys typed next would run the canvas's shortcuts.
  c.caret_request = CommentsPanel::CaretRequest{comment_field_id("comment_edit", thread, edit.index),
                                                utf8::char_count(edit.text)};
}

// Escape peels off one layer at a time: with mention suggestions showing nothing is closed here,
// then a message edit ends, then the card closes. True only in the last case, which tells the
// caller to draw nothing this frame; ending an edit returns false, so the thread is still drawn.
bool close_comment_on_escape(EditorApp& app) {
  CommentsPanel& c = app.ui.comments;
  if (!c.open_thread && !c.new_comment) return false;
  if (c.mentions.showing()) return false;
  // The thread closes while its reply is typed in; a message being edited
  // in place only stops being edited.
  if (!escape_closes(widget_id("comment_thread"), WhileTyping::Closes)) return false;
  if (c.edit_draft) {
    c.edit_draft.reset();
    return false;
  }
  close_thread(c);
  return true;
}

// Draws the thread at its pin and runs what the user chose. An id the document no longer holds, as
// after a delete, closes the card.
void comment_thread(EditorApp& app, std::uint64_t id, float x, float y, const Rect& bounds) {
  const engine::OpenDoc* tab = app.engine.active_tab();
  if (!tab) return;
  CommentsPanel& c = app.ui.comments;
  const doc::Comment* found = find_thread(*tab->document, id);
  if (!found) {
    close_thread(c);
    return;
  }
  // The document may change under the frame (a command below): keep the
  // snapshot the frame draws from alive.
  const engine::DocHandle snapshot = tab->document;
  const doc::Comment& thread = *find_thread(*snapshot, id);
  ThreadContext cx = thread_context(app, thread);
  // Runs before the card is drawn, and drawing goes on from the snapshot. A thread without a
  // reader list is left alone, and so is one seen in a version preview.
  if (thread.read_by && !own(*thread.read_by, cx.me) && !tab->preview.version_preview) {
    (void)run_command(app, "comment.markRead", json::Value(json::Object{{"id", json::Value(id)}}));
  }
  std::string reply = std::move(c.reply_draft);
  std::optional<std::string> edit_draft = std::move(c.edit_draft);
  // A moved-from optional still holds a value, so it has to be emptied for the panel to count as
  // having no edit.
  c.edit_draft.reset();
  // The edit belongs here only if it names this thread and a message that still exists: with two
  // replies, edit_index 2 passes (1 < 2) and 3 does not. Otherwise the draft is dropped.
  const bool edit_here = c.edit_thread == id && (c.edit_index == 0 || c.edit_index - 1 < thread.replies.size());
  if (!edit_here) edit_draft.reset();
  MentionState mentions = std::move(c.mentions);
  c.mentions = {};
  Pending pending;

  const UiTokens t = ui_tokens(memory());
  if (begin_card("comment_thread", thread_window_position(x, y, bounds))) {
    ImGui::Dummy(v(kContentWidth, 0));
    const ImVec2 head = ImGui::GetCursorScreenPos();
    text_at(ImGui::GetWindowDrawList(), head.x, head.y + 12, tr("Comment"), semibold_font(12.0f), tok(t, 5));
    // The header's 24-point buttons are placed from the right edge with gaps of 4: close at 24,
    // "More" at 52 and resolve at 80 points from it.
    ImGui::SetCursorScreenPos(v(head.x + kContentWidth - 24, head.y));
    if (icon_button(widget_id("comment_thread_close"), Icon::Close, 24, std::nullopt, tr("Close")).clicked) {
      pending = thread_action::Close{};
    }
    ImGui::SetCursorScreenPos(v(head.x + kContentWidth - 52, head.y));
    const ItemResponse more = icon_button(widget_id("comment_thread_more"), Icon::Dots, 24, std::nullopt, tr("More"));
    PopupSettings settings = popup_below(more);
    settings.min_width = std::max(kMinPopupWidth, more.rect.max_x - more.rect.min_x);
    show_popup(settings, [&] {
      ImGui::BringWindowToDisplayFront(ImGui::GetCurrentWindow());
      if (menu_item(tr("Mark as unread"))) {
        pending = thread_action::MarkUnread{};
        ImGui::CloseCurrentPopup();
      }
      if (menu_item(tr("Copy link"))) {
        pending = thread_action::CopyLink{};
        ImGui::CloseCurrentPopup();
      }
      if (menu_item(thread.resolved ? tr("Mark as unresolved") : tr("Mark as resolved"))) {
        pending = thread_action::Run{
            "comment.resolve",
            json::Value(json::Object{{"id", json::Value(id)}, {"resolved", json::Value(!thread.resolved)}})};
        ImGui::CloseCurrentPopup();
      }
      // The test on the author comes first, so the entry is not even drawn for anyone else.
      if (thread.message.author == cx.me && menu_item(tr("Delete thread"))) {
        pending = thread_action::Run{"comment.delete", json::Value(json::Object{{"id", json::Value(id)}})};
        ImGui::CloseCurrentPopup();
      }
    });
    ImGui::SetCursorScreenPos(v(head.x + kContentWidth - 80, head.y));
    if (icon_button(widget_id("comment_thread_resolve"), Icon::Check, 24, thread.resolved,
                    thread.resolved ? tr("Unresolve") : tr("Resolve"))
            .clicked) {
      pending = thread_action::Run{
          "comment.resolve",
          json::Value(json::Object{{"id", json::Value(id)}, {"resolved", json::Value(!thread.resolved)}})};
    }
    ImGui::SetCursorScreenPos(v(head.x, head.y + 24 + 8));
    // The messages, in an area at most 320 points high.
    ImGuiStorage* storage = ImGui::GetStateStorage();
    // BeginChild wants a height before the messages are laid out, so the height measured in the
    // last frame is used, and 40 in the first. Content of 90 points gets an area of 90 one frame
    // later; content of 500 gets 320 and scrolls. The lower limit of 1 matters because ImGui takes
    // a height of 0 as "all the space left".
    const ImGuiID height_key = comment_field_id("comment_thread_height", id);
    const float last = storage->GetFloat(height_key, 40.0f);
    ImGui::BeginChild("comment_messages", v(kContentWidth, std::clamp(last, 1.0f, 320.0f)), false,
                      ImGuiWindowFlags_NoBackground);
    message_list(app, cx, edit_draft, c.edit_index, edit_here, mentions, pending);
    storage = ImGui::GetStateStorage();
    // Measured from the top of the content with the scroll offset included, so this is the full
    // height even when only part is in view.
    const float content = ImGui::GetCursorPosY();
    ImGui::EndChild();
    // After EndChild this is the card's own storage again, the one the height is read from; the
    // child has a separate one.
    ImGui::GetStateStorage()->SetFloat(height_key, content);
    if (comment_text_field(c, comment_field_id("comment_reply", id), reply, tr("Reply"), cx.people, cx.me, mentions)) {
      pending = thread_action::Run{
          "comment.reply",
          json::Value(json::Object{{"id", json::Value(id)},
                                   {"text", json::Value(std::string(utf8::trim_white_space(reply)))}})};
    }
  }
  end_card();
  // Put back even when begin_card returned false and nothing was drawn, so no typed text is lost.
  c.reply_draft = std::move(reply);
  c.reply_thread = id;
  // The panel's draft was emptied above, so an edit dropped during this frame stays dropped.
  if (edit_draft) c.edit_draft = std::move(edit_draft);
  c.mentions = std::move(mentions);
  if (pending) run_thread_action(app, id, *pending);
}

// A comment being written takes precedence over an open thread. An open thread is drawn only at a
// pin that visible_comment_pins lists; when its pin is gone from that list, the thread closes.
void comment_composer(EditorApp& app) {
  if (close_comment_on_escape(app)) return;
  CommentsPanel& c = app.ui.comments;
  const engine::OpenDoc* tab = app.engine.active_tab();
  if (!c.new_comment) {
    if (!c.open_thread) return;
    for (const PinEntry& pin : visible_comment_pins(app)) {
      if (pin.id == *c.open_thread) {
        comment_thread(app, pin.id, pin.x, pin.y, app.canvas.canvas_rect);
        return;
      }
    }
    close_thread(c);
    return;
  }
  if (!tab) return;
  const std::string me = comment_user_name(app);
  const std::vector<std::string> people = doc::comment_people(tab->document->comments);
  MentionState mentions = std::move(c.mentions);
  c.mentions = {};
  // Computed from the page point in each frame, so the card follows the page as the view moves or
  // zooms.
  const ScreenPoint s = page_to_screen(tab->view, ScreenPoint{app.canvas.canvas_rect.min_x, app.canvas.canvas_rect.min_y},
                                       PagePoint{c.new_comment->x, c.new_comment->y});
  std::string text = c.new_comment->text;
  bool post = false;
  if (begin_card("comment_draft", thread_window_position(static_cast<float>(s.x), static_cast<float>(s.y),
                                                         app.canvas.canvas_rect))) {
    ImGui::Dummy(v(kContentWidth, 0));
    post = comment_text_field(c, comment_field_id("comment_draft_text"), text, tr("Add a comment"), people, me, mentions);
  }
  end_card();
  c.mentions = std::move(mentions);
  if (!post) {
    if (c.new_comment) c.new_comment->text = std::move(text);
    return;
  }
  // Copied before the command runs, because run_command receives the whole app and with it the
  // draft.
  const NewCommentDraft draft = *c.new_comment;
  const auto result = run_command(
      app, "comment.add",
      json::Value(json::Object{{"x", json::Value::f64_or_null(draft.x)},
                               {"y", json::Value::f64_or_null(draft.y)},
                               {"text", json::Value(std::string(utf8::trim_white_space(text)))},
                               {"anchor", json::Value(true)}}));
  // A refused comment (a version preview, a read-only session) keeps the
  // composer with what was typed, as a failed reply keeps its text.
  if (!result) {
    if (c.new_comment) c.new_comment->text = std::move(text);
    return;
  }
  c.new_comment.reset();
  // The new thread opens in place of the composer if the result carries its id; otherwise the
  // composer just closes.
  const json::Value* new_id = result->find("id");
  if (new_id && new_id->kind() == json::Kind::U64) open_thread(c, new_id->as_u64());
}

// Draws the pins of one frame in a presentation, handles clicks on them and draws the open
// thread's card. A frame without bounds shows nothing.
void present_comment_pins(EditorApp& app, doc::NodeId frame, const PresentPinView& view) {
  if (close_comment_on_escape(app)) return;
  const engine::OpenDoc* tab = app.engine.active_tab();
  if (!tab) return;
  const engine::DocHandle document = tab->document;
  const std::optional<geom::Bounds> bounds = doc::world_bounds(*document, frame);
  if (!bounds) return;
  CommentsPanel& c = app.ui.comments;
  const std::string me = comment_user_name(app);
  const engine::CommentListOptions options{.frame = frame, .sort = CommentSort::Date, .filter = c.filter};
  std::vector<const doc::Comment*> threads = engine::list_comments(*document, options, me);
  // Later pins are painted over earlier ones, so reversing puts the first of the list on top.
  std::reverse(threads.begin(), threads.end());
  // The filter may leave out the thread that is open. It still gets a pin if it belongs to this
  // frame, as the card is drawn only at a pin; added last, that pin lies on top.
  if (c.open_thread && std::none_of(threads.begin(), threads.end(), [&](auto* t) { return t->id == *c.open_thread; })) {
    for (const doc::Comment& t : document->comments) {
      if (t.id == *c.open_thread && engine::comment_frame(*document, t) == frame) threads.push_back(&t);
    }
  }
  // The page point shown at `origin`: the given one, or else the frame's corner. With a corner of
  // 100, a scale of 2 and an origin of 50, page x 130 lands at 50 + 30 * 2 = 110.
  const std::array<double, 2> corner = view.page_origin.value_or(std::array<double, 2>{bounds->x0, bounds->y0});
  std::vector<PinEntry> pins;
  for (const doc::Comment* t : threads) {
    const doc::CommentPoint p = doc::comment_position(*t, *document);
    const float x = view.origin[0] + static_cast<float>((p.x - corner[0]) * view.scale);
    const float y = view.origin[1] + static_cast<float>((p.y - corner[1]) * view.scale);
    // A point outside the visible area gets no pin, and if its thread is open, that closes it at
    // the end.
    if (x < view.visible.min_x || x > view.visible.max_x || y < view.visible.min_y || y > view.visible.max_y) continue;
    pins.push_back(comment_pin_entry(*t, me, x, y));
  }
  // Over the stage, which the player's window drew first, and under the
  // open thread's window: a pin that window covers is hidden as the click
  // there goes to the window.
  ImDrawList* dl = ImGui::GetWindowDrawList();
  std::optional<std::uint64_t> clicked;
  for (const PinEntry& pin : pins) {
    // The comment's point is the pin's lower left corner, so the button starts one pin size above
    // it.
    ImGui::SetCursorScreenPos(v(pin.x, pin.y - kPinSize));
    ImGui::PushOverrideID(comment_field_id("present_comment_pin", pin.id));
    const bool pressed_button = ImGui::InvisibleButton("##pin", v(kPinSize, kPinSize));
    ItemResponse r = last_item_response(pressed_button);
    ImGui::PopID();
    // The stage under the pins was submitted first and claims the hover, so
    // the pin tests the pointer itself: it lies over the stage.
    const bool over = ImGui::IsMouseHoveringRect(v(pin.x, pin.y - kPinSize), v(pin.x + kPinSize, pin.y)) &&
                      ImGui::IsWindowHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem);
    r.hovered = r.hovered || over;
    // Counts the button's own click, or a release over the pin. The drag test keeps a drag that
    // happens to end on a pin from opening it.
    const bool pressed = pressed_button || (over && ImGui::IsMouseReleased(ImGuiMouseButton_Left) &&
                                            ImGui::IsMouseDragPastThreshold(ImGuiMouseButton_Left) == false);
    describe_button(memory(), r, pin.author);
    paint_comment_pin(dl, Rect{pin.x, pin.y - kPinSize, pin.x + kPinSize, pin.y}, pin, pin.id == c.open_thread || r.hovered);
    if (r.hovered) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
    // Where pins overlap, the last one pressed wins, and that is the one painted on top.
    if (pressed) clicked = pin.id;
  }
  if (clicked) {
    // A click on the open thread's own pin closes it. `clicked` holds a value here, so an empty
    // open_thread does not compare equal.
    if (c.open_thread == clicked) {
      close_thread(c);
    } else {
      open_thread(c, *clicked);
    }
  }
  if (!c.open_thread) {
    close_thread(c);
    return;
  }
  // Comes after the clicks, so a thread opened just now is drawn in the same frame. The card is
  // kept within the presentation's screen, not the editor's canvas.
  for (const PinEntry& pin : pins) {
    if (pin.id == *c.open_thread) {
      comment_thread(app, pin.id, pin.x, pin.y, view.screen);
      return;
    }
  }
  close_thread(c);
}

}  // namespace sketvane::ui
