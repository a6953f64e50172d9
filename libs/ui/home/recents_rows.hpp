#pragma once

// What the home screen decides before it draws anything: which recent files
// it lists and in which order, how wide its cards and columns are, how a file
// time reads, which starter templates a search leaves, and where the arrow
// keys move the selection. Everything here is plain computation, so the
// rules hold the same in the window and in tests.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/prefs_defaults.hpp"
#include "engine/templates/catalogue.hpp"

namespace sketvane::ui {

// At most this many recent files are listed, newest first.
inline constexpr std::size_t kRecentsShown = 12;

enum class RecentsSortKey : std::uint8_t { Name, Created, Modified };

struct RecentsSort {
  RecentsSortKey key = RecentsSortKey::Modified;
  bool descending = true;
  friend bool operator==(const RecentsSort&, const RecentsSort&) = default;
};

// "name", "created" or "modified".
std::string_view recents_sort_key_name(RecentsSortKey key);

// The sort the preferences hold: a known key in "home_sort", descending
// unless "home_order" is exactly "asc"; any other key means the newest
// modified first, whatever the order says.
RecentsSort recents_sort_setting(const engine::Prefs& prefs);

// The recent files are shown as a list only when the "recents" view is
// exactly "list"; anything else is the grid.
bool recents_as_list(const engine::Prefs& prefs);

// A click on a column header: the sorted column turns round; another starts
// A to Z for names and newest first for dates.
RecentsSort header_click_sort(const RecentsSort& current, RecentsSortKey clicked);

// What the reader learned of a file.
struct RecentFileMeta {
  std::optional<std::uint64_t> modified;  // whole seconds since 1970 UTC
  std::optional<std::uint64_t> created;
  bool exists = false;  // a regular file
  friend bool operator==(const RecentFileMeta&, const RecentFileMeta&) = default;
};

struct RecentRow {
  std::optional<RecentFileMeta> meta;  // none until the reader answered
  std::string path;
  std::string name;
};

// The last component of the path without its last extension (a leading dot
// starts none, ".." stays); the whole path when it has no last component.
std::string recent_display_name(std::string_view path);

// Stable: equal rows keep the list's order. Names compare lower-cased, then
// by path; dated rows come before undated ones in either order.
void sort_recent_rows(std::vector<RecentRow>& rows, const RecentsSort& sort);

// The first `kRecentsShown` paths.
std::vector<std::string> listed_recent_paths(const engine::Prefs& prefs);

// The grid of recent-file cards for an available width.
struct RecentsGrid {
  int columns = 1;
  float card_width = 0;
  float thumb_height = 0;
  float card_height = 0;
  friend bool operator==(const RecentsGrid&, const RecentsGrid&) = default;
};
inline constexpr float kRecentsCardGap = 32.0f;
RecentsGrid recents_grid(float available_width);

// The list's date column width: a quarter of the width, at most 180.
float recents_date_column_width(float available_width);

// The UTC calendar day of a time (proleptic Gregorian).
struct CivilDate {
  std::int64_t year = 1970;
  unsigned month = 1;  // 1..12
  unsigned day = 1;    // 1..31
};
CivilDate utc_civil_date(std::uint64_t seconds);

// "just now", "{n} minutes ago", … or "Mar 5, 2024" in the interface
// language; a time after `now` counts as now.
std::string relative_date(std::uint64_t now, std::uint64_t time);

// The "Getting started" card: one column below 720 points, three from 720,
// never wider than 784.
struct TipsCard {
  float width = 0;
  int columns = 1;
  float height = 0;
  friend bool operator==(const TipsCard&, const TipsCard&) = default;
};
TipsCard tips_card(float available_width);

// Which item the arrow keys move to from item `index` of `count`; none
// when they go nowhere. Left and Right move only in the grid.
enum class ArrowKey : std::uint8_t { Right, Left, Down, Up };
std::optional<std::size_t> recents_arrow_target(ArrowKey key, std::size_t index, std::size_t count, bool grid,
                                                std::size_t columns);

// The Templates page's filter: a query trimmed and lower-cased, found in the
// name, description or kind label (English or translated) or the size text;
// a kind filter keeps only that kind.
bool template_matches(const engine::TemplateEntry& entry, std::string_view query,
                      std::optional<engine::TemplateKind> kind);
// "Apps", "Websites", "Kits", "Social and slides" (English keys).
std::string_view template_kind_label(engine::TemplateKind kind);
// Cards 248 wide, 20 apart.
int template_columns(float available_width);

// A card's or row's hover text: the name, then ", File not found" or
// ", Edited {when}" when that is known.
std::string recent_subtitle(const RecentRow& row, std::uint64_t now);
std::string recent_hover_text(const RecentRow& row, std::uint64_t now);

}  // namespace sketvane::ui
