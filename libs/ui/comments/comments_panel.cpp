/*
 * Draws the comments panel: a header with the filter menu, a search field, a notice while the
 * filter isn't Open, and the rows of the matching threads or a text that says there are none. The
 * widgets write the search, filter and order into the panel's state, and the list is built from
 * that state further down the same frame. A row only reports its click; the command that opens the
 * thread runs after the last row. The row height, footer text and page headings are worked out by
 * functions that draw nothing.
 */
#include "ui/comments/comments_panel.hpp"

#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include <algorithm>

#include "doc/tree/document.hpp"
#include "engine/comments/comments.hpp"
#include "ui/command_runner.hpp"
#include "ui/comments/comment_pins.hpp"
#include "ui/comments/comments_draw_p.hpp"
#include "ui/comments/person_avatar.hpp"
#include "ui/editor_app.hpp"
#include "ui/i18n/relative_time.hpp"
#include "ui/menus/panel_menus.hpp"
#include "ui/translate.hpp"
#include "ui/widget_memory.hpp"
#include "ui/widgets/menu_item.hpp"

namespace sketvane::ui {

namespace json = base::json;
using namespace comments_draw;

namespace {

std::string_view filter_title(CommentFilter f) {
  switch (f) {
    case CommentFilter::All:
      return tr("All comments");
    case CommentFilter::Resolved:
      return tr("Resolved");
    case CommentFilter::Mine:
      return tr("Only your threads");
    case CommentFilter::Unread:
      return tr("Unread");
    // Open leaves the switch for the return below it, which also gives a value outside the enum a
    // title. With no default label, a compiler can warn about a filter added later and not handled
    // here.
    case CommentFilter::Open:
      break;
  }
  return tr("Open|comments");
}

// A page that isn't in the document gives an empty name rather than a null access.
std::string page_name(const doc::Document& document, doc::NodeId page) {
  const doc::Node* n = document.node(page);
  return n ? n->name : std::string();
}

// ImGui adds the style's vertical item spacing after the dummy, so the gap seen is h plus that
// spacing.
void vspace(float h) { ImGui::Dummy(ImVec2(0, h)); }

// What a footer adds to a row: centred 12 points above the bottom of a row
// without it, the footer's line would touch the message's last line.
constexpr float kFooterRoom = 8.0f;

// One thread's row; true when it was clicked.
bool thread_row(EditorApp& app, const doc::Comment& t, const UiTokens& tokens, bool scroll_here,
                const std::string& me) {
  // Needs an active tab, which comments_panel checks before it draws a row.
  const doc::Document& document = *app.engine.active_tab()->document;
  const CommentsPanel& c = app.ui.comments;
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const ImVec2 at = ImGui::GetCursorScreenPos();
  const float width = std::max(ImGui::GetContentRegionAvail().x, 80.0f);
  const KitFont body = ui_font(12.0f);
  // The 64 is the text's left edge at 48 plus a right margin of 16, so lines wrap at the edge they
  // are clipped to.
  const std::vector<std::string> lines = wrapped_lines(t.message.text, body, width - 64.0f);
  // At most three lines show. An empty message counts as one here, but the drawing loop also stops
  // at lines.size(), so nothing is read from an empty list.
  const std::size_t n = std::clamp<std::size_t>(lines.size(), 1, 3);
  const std::string footer =
      comment_row_footer(document, t, c.sort == CommentSort::Date, app.engine.active_tab()->page);
  // The height must be known before the button is made, because the button is what takes the row's
  // space in the layout.
  const float height = comment_row_height(lines.size(), !footer.empty());
  // PushID takes an int, so the 64-bit id goes in as two halves. With the low half alone, ids 1
  // and 4294967297 would both push 1 and their rows would clash.
  ImGui::PushID(static_cast<int>(t.id));
  ImGui::PushID(static_cast<int>(t.id >> 32));
  const bool clicked = ImGui::InvisibleButton("##comment_row", ImVec2(width, height));
  const bool hovered = ImGui::IsItemHovered();
  ImGui::PopID();
  ImGui::PopID();
  // Reads the last item, so it has to come before another widget is submitted; PopID leaves the
  // last item as it is.
  ItemResponse response = last_item_response(clicked);
  A11yNode node = a11y_node_for(response, A11yRole::ListItem, t.message.text);
  node.description = t.message.author;
  node.selected = c.open_thread == t.id;
  a11y_publish(widget_memory(ImGui::GetCurrentContext()), std::move(node));

  const ImVec2 end(at.x + width, at.y + height);
  // The fill goes into the draw list before the texts so that it lies under them, and the open
  // row's fill wins over the hover fill.
  if (c.open_thread == t.id) {
    dl->AddRectFilled(at, end, tok(tokens, 17));
    if (scroll_here) ImGui::SetScrollHereY(0.5f);
  } else if (hovered) {
    dl->AddRectFilled(at, end, tok(tokens, 10));
  }
  const bool unread = doc::is_comment_unread(t, me);
  if (unread) dl->AddCircleFilled(ImVec2(at.x + 8, at.y + 22), 3.5f, kCommentAccent);
  user_avatar(dl, at.x + 28, at.y + 22, 12, t.message.author, author_color(t.message.author));
  const KitFont name_font = unread ? semibold_font(12.0f) : ui_font(12.0f);
  const std::string when = relative_time_short(comment_newest_time(t));
  const KitFont time_font = ui_font(11.0f);
  // The time is measured first, from the right edge, so that a long author name is cut 4 points
  // before it.
  const float time_x = end.x - 16.0f - text_width(when, time_font);
  text_at(dl, at.x + 48, at.y + 22, t.message.author, name_font, tok(tokens, 5), time_x - 4.0f);
  text_at(dl, time_x, at.y + 22, when, time_font, tok(tokens, 7));
  // Line boxes start 38 below the row's top and are 16 high, so three lines end at 86. With a
  // footer that row is 108 high and the footer is centred at 96, clear of the text.
  for (std::size_t i = 0; i < std::min(n, lines.size()); ++i) {
    const float line_top = at.y + 38.0f + 16.0f * static_cast<float>(i);
    text_at(dl, at.x + 48, line_top + 8.0f, lines[i], body, tok(tokens, 5), end.x - 16.0f);
  }
  if (!footer.empty()) text_at(dl, at.x + 48, end.y - 12.0f, footer, ui_font(11.0f), tok(tokens, 6), end.x - 16.0f);
  dl->AddLine(ImVec2(at.x + 16, end.y - 0.5f), ImVec2(end.x, end.y - 0.5f), tok(tokens, 3), 1.0f);
  return clicked;
}

void empty_state(const doc::Document& document, const UiTokens& tokens) {
  vspace(24);
  bool any = false;
  for (const doc::Comment& t : document.comments) {
    // A comment counts only if its page is in the document. Comments left on other pages therefore
    // don't lead to the advice to try another search, which could not bring them up.
    any = any || std::find(document.pages.begin(), document.pages.end(), t.page) != document.pages.end();
  }
  const std::string_view title = any ? tr("No matching comments") : tr("No comments yet");
  const std::string_view sub = any ? tr("Try another search or filter.") : tr("Click anywhere on the canvas to leave one.");
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const ImVec2 at = ImGui::GetCursorScreenPos();
  const float width = ImGui::GetContentRegionAvail().x;
  const KitFont tf = semibold_font(12.0f), sf = ui_font(11.0f);
  text_at(dl, at.x + (width - text_width(title, tf)) * 0.5f, at.y + 8, title, tf, tok(tokens, 6));
  text_at(dl, at.x + (width - text_width(sub, sf)) * 0.5f, at.y + 16 + 4 + 7, sub, sf, tok(tokens, 7));
  // Draw list texts take no layout space, so this reserves the height of the two lines.
  vspace(36);
}

}  // namespace

// Zero lines count as one and more than three as three: 0 or 1 line gives 68, and 5 lines with a
// footer give 52 + 48 + 8 = 108. It must stay in step with the offsets used in thread_row.
float comment_row_height(std::size_t lines, bool footer) {
  return 52.0f + 16.0f * static_cast<float>(std::clamp<std::size_t>(lines, 1, 3)) + (footer ? kFooterRoom : 0.0f);
}

std::uint64_t comment_newest_time(const doc::Comment& thread) {
  std::uint64_t newest = thread.message.created;
  // Takes the largest time over all messages, so the replies need not be in time order.
  for (const doc::Message& r : thread.replies) newest = std::max(newest, r.created);
  return newest;
}

// Joins the pieces that apply, in the order frame, page, replies, resolved, as in "Card · 2
// replies · Resolved". With no piece the result is empty, and the row then leaves out the footer
// and its extra room.
std::string comment_row_footer(const doc::Document& document, const doc::Comment& t, bool sorted_by_date,
                               std::optional<doc::NodeId> current_page) {
  std::vector<std::string> pieces;
  if (const std::optional<doc::NodeId> frame = engine::comment_frame(document, t)) {
    const doc::Node* n = document.node(*frame);
    pieces.push_back(n ? n->name : std::string());
  }
  // Under page order the heading already names the page. With no current page the comparison is
  // unequal, so the page is named.
  if (sorted_by_date && current_page != t.page) pieces.push_back(page_name(document, t.page));
  if (!t.replies.empty()) {
    pieces.push_back(tr_plural("{n} replies", "{n} reply", static_cast<std::int64_t>(t.replies.size())));
  }
  if (t.resolved) pieces.emplace_back(tr("Resolved"));
  std::string out;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    if (i > 0) out += " \u00b7 ";
    out += pieces[i];
  }
  return out;
}

// A row gets a heading when its page differs from the row before: pages A, A, B give true, false,
// true. The rows must already be grouped by page, or a page would get its heading again.
std::vector<bool> comment_page_headings(std::span<const doc::Comment* const> rows) {
  std::vector<bool> out;
  for (std::size_t i = 0; i < rows.size(); ++i) out.push_back(i == 0 || rows[i]->page != rows[i - 1]->page);
  return out;
}

void comment_filter_menu(EditorApp& app, CommentsPanel& panel) {
  static constexpr std::pair<std::string_view, CommentFilter> kFilters[] = {{"Open|comments", CommentFilter::Open},
                                                                           {"Resolved", CommentFilter::Resolved},
                                                                           {"Only your threads", CommentFilter::Mine},
                                                                           {"Unread", CommentFilter::Unread},
                                                                           {"All comments", CommentFilter::All}};
  for (const auto& [key, filter] : kFilters) {
    // The key goes through tr each time the menu is drawn, so the static table holds no translated
    // text.
    if (check_menu_item(panel.filter == filter, tr(key))) {
      panel.filter = filter;
      ImGui::CloseCurrentPopup();
    }
  }
  ImGui::Separator();
  if (check_menu_item(panel.sort == CommentSort::Date, tr("Sort by date"))) {
    panel.sort = CommentSort::Date;
    ImGui::CloseCurrentPopup();
  }
  if (check_menu_item(panel.sort == CommentSort::Page, tr("Sort by page"))) {
    panel.sort = CommentSort::Page;
    ImGui::CloseCurrentPopup();
  }
  ImGui::Separator();
  // The arguments are empty: no thread id is passed.
  if (menu_item(tr("Mark all as read"))) {
    (void)run_command(app, "comment.markRead", json::Value(json::Object{}));
    ImGui::CloseCurrentPopup();
  }
}

void comments_panel(EditorApp& app) {
  const engine::OpenDoc* tab = app.engine.active_tab();
  if (!tab) return;
  CommentsPanel& c = app.ui.comments;
  const UiTokens tokens = ui_tokens(widget_memory(ImGui::GetCurrentContext()));
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const float width = ImGui::GetContentRegionAvail().x;

  // The header: the title and, at the right end, "Filter and sort".
  vspace(8);
  {
    const ImVec2 at = ImGui::GetCursorScreenPos();
    text_at(dl, at.x + 16, at.y + 12, tr("Comments"), semibold_font(12.0f), tok(tokens, 5));
    ImGui::SetCursorScreenPos(ImVec2(at.x + width - 16.0f - 24.0f - 8.0f, at.y));
    comment_filter_button(c.filter != CommentFilter::Open, [&] { comment_filter_menu(app, c); });
    // Set from the saved corner, so the header is 24 high wherever the filter button left the
    // cursor.
    ImGui::SetCursorScreenPos(ImVec2(at.x, at.y + 24));
  }
  // The search row.
  vspace(8);
  {
    const ImVec2 at = ImGui::GetCursorScreenPos();
    ImGui::SetCursorScreenPos(ImVec2(at.x + 16, at.y));
    ImGui::SetNextItemWidth(std::max(width - 32.0f, 40.0f));
    // The field needs a null-terminated hint, which a string_view doesn't promise; the temporary
    // string lives until the call returns.
    ImGui::InputTextWithHint("##comment_search", std::string(tr("Search comments")).c_str(), &c.search);
    ItemResponse search = last_item_response(false);
    // Has to be asked right after the field, while it is still ImGui's last item.
    search.has_focus = ImGui::IsItemActive();
    A11yNode node = a11y_node_for(search, A11yRole::ComboBox, tr("Search comments"));
    node.value = c.search;
    a11y_publish(widget_memory(ImGui::GetCurrentContext()), std::move(node));
  }
  // The notice of a filter other than Open, with its way back.
  if (c.filter != CommentFilter::Open) {
    vspace(6);
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const std::string_view title = filter_title(c.filter);
    const KitFont small = ui_font(11.0f);
    text_at(dl, at.x + 16, at.y + 8, title, small, tok(tokens, 6));
    const std::string_view back = tr("Show open");
    ImGui::SetCursorScreenPos(ImVec2(at.x + 16 + text_width(title, small) + 4, at.y));
    const bool clicked = ImGui::InvisibleButton("##show_open", ImVec2(text_width(back, small), 16));
    describe_button(widget_memory(ImGui::GetCurrentContext()), last_item_response(clicked), back);
    text_at(dl, at.x + 16 + text_width(title, small) + 4, at.y + 8, back, small, kCommentAccent);
    // Changed before the list options are built, so this frame's rows are already the open
    // threads; the notice goes in the next frame.
    if (clicked) c.filter = CommentFilter::Open;
    ImGui::SetCursorScreenPos(ImVec2(at.x, at.y + 16));
  }
  vspace(8);

  const std::string me = comment_user_name(app);
  const engine::CommentListOptions options{.query = c.search, .sort = c.sort, .filter = c.filter};
  const std::vector<const doc::Comment*> rows = engine::list_comments(*tab->document, options, me);
  if (rows.empty()) {
    empty_state(*tab->document, tokens);
    // Returns before scroll_to_open is cleared, so a request to scroll waits until there are rows.
    return;
  }
  // Taken once and cleared: left set, it would pull the list back to the open thread on every
  // frame and the user couldn't scroll away.
  const bool scroll = c.scroll_to_open;
  c.scroll_to_open = false;
  const std::vector<bool> headings = comment_page_headings(rows);
  std::optional<std::uint64_t> clicked;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (c.sort == CommentSort::Page && headings[i]) {
      vspace(4);
      const ImVec2 at = ImGui::GetCursorScreenPos();
      text_at(dl, at.x + 16, at.y + 8, page_name(*tab->document, rows[i]->page), semibold_font(11.0f), tok(tokens, 6));
      vspace(16);
      vspace(2);
    }
    // Keeps the id and not the pointer, and lets the loop finish first, because rows points at
    // comments that a command might change.
    if (thread_row(app, *rows[i], tokens, scroll, me)) clicked = rows[i]->id;
  }
  if (clicked) {
    (void)run_command(app, "comment.open",
                      json::Value(json::Object{{"id", json::Value(*clicked)}, {"view", json::Value("center")}}));
  }
}

}  // namespace sketvane::ui
