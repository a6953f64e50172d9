#pragma once

// The comments panel: while the Comment tool is current the right panel
// lists every thread of the document, filtered, sorted and searched as the
// user chose; a click on a row opens its thread and brings it into view.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "doc/values/comment.hpp"

namespace sketvane::ui {

class EditorApp;
struct CommentsPanel;

void comments_panel(EditorApp& app);

// The body of the header's "Filter and sort" popup.
void comment_filter_menu(EditorApp& app, CommentsPanel& panel);

// A row is 52 points plus 16 for each laid-out line, counting none as one
// and more than three as three: 68, 84 or 100; a row with a footer line
// is 8 points more, so the footer keeps clear of the message's last line.
float comment_row_height(std::size_t lines, bool footer);

// The row's footer pieces joined by " · ": the frame's name, the page's
// name when sorted by date and the thread lies on another page, "{n}
// replies" and "Resolved".
std::string comment_row_footer(const doc::Document& document, const doc::Comment& thread, bool sorted_by_date,
                               std::optional<doc::NodeId> current_page);

// The newest `created` of the thread's messages.
std::uint64_t comment_newest_time(const doc::Comment& thread);

// Whether a page heading starts each row: true for the first row and for a
// row whose page differs from the one before.
std::vector<bool> comment_page_headings(std::span<const doc::Comment* const> rows);

}  // namespace sketvane::ui
