#pragma once

// The home screen's pages as the home page calls them.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "engine/templates/catalogue.hpp"
#include "ui/theme.hpp"
#include "ui/window_model.hpp"

namespace sketvane::ui {

class EditorApp;

// The Templates page: title, search, kind picker and the matching cards.
void templates_section(EditorApp& app, const UiTokens& t);
// Cards for the entries in rows; a card clicked opens a new document of
// its template and leaves the home screen when that succeeds.
void template_grid(EditorApp& app, const UiTokens& t, std::span<const engine::TemplateEntry* const> entries);

// The Online page inside `rect`.
void online_files_page(EditorApp& app, const UiTokens& t, const Rect& rect);

// A join started from the home screen ends its wait once the session holds
// its shared history, or once the session is gone.
void check_pending_join(EditorApp& app);
// "Joining…" under the code field while the session connects, the reason
// once it failed; nothing for a session that is gone, off, live or
// reconnecting.
void join_status_line(EditorApp& app, const UiTokens& t, std::uint64_t session);

// The recent file menu's entry that shows a file in the system's file
// manager, by platform.
std::string_view reveal_label();

}  // namespace sketvane::ui
