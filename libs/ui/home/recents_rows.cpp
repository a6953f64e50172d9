/*
 * Pure functions that turn preferences, file times and available widths into what the home screen
 * lists, labels and lays out. The sort functions read the stored choice, compute the one a header
 * click leads to and reorder the rows in place. The text functions build on each other: hover text
 * extends the subtitle, which wraps the relative date, which falls back to a calendar day from a
 * week on. None of them keeps state between calls; the current time comes in as a parameter, and
 * the interface language is reached through the translation calls.
 */
#include "ui/home/recents_rows.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <fmt/format.h>

#include "base/utf8.hpp"
#include "ui/file_actions.hpp"
#include "ui/translate.hpp"

namespace sketvane::ui {

namespace {

// Indexed by the enum's value, so the order must stay that of RecentsSortKey.
constexpr std::array<std::string_view, 3> kSortKeyNames = {"name", "created", "modified"};

// Empty both when the reader has not answered and when the file lacks that time; the sort treats
// the two alike.
std::optional<std::uint64_t> time_of(const RecentRow& row, RecentsSortKey key) {
  if (!row.meta) return std::nullopt;
  return key == RecentsSortKey::Created ? row.meta->created : row.meta->modified;
}

constexpr std::array<std::string_view, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Lower-cases only the text, so the caller must pass a query that is already lower-cased.
bool contains_folded(std::string_view text, std::string_view folded_query) {
  return base::utf8::to_lower(text).find(folded_query) != std::string::npos;
}

}  // namespace

// Counts days from 1 March of year 0, which puts the leap day at the end of each counted year, and
// splits them into 400-year eras of 146097 days. For 0 seconds z is 719468, era 4, doe 135080, yoe
// 369 and doy 306, which comes out as 1 January 1970.
CivilDate utc_civil_date(std::uint64_t seconds) {
  std::int64_t z = static_cast<std::int64_t>(seconds / 86400) + 719468;
  const std::int64_t era = z / 146097;
  const auto doe = static_cast<std::uint64_t>(z - era * 146097);
  // Takes out the leap days before dividing by 365; otherwise the last days of an era would spill
  // into a year too many.
  const std::uint64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400;
  const std::uint64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Months count from March here: 0 is March, 10 January and 11 February.
  const std::uint64_t mp = (5 * doy + 2) / 153;
  const auto d = static_cast<unsigned>(doy - (153 * mp + 2) / 5 + 1);
  const auto m = static_cast<unsigned>(mp < 10 ? mp + 3 : mp - 9);
  // January and February belong to the counted year that began the March before, so their calendar
  // year is one higher.
  return {m <= 2 ? y + 1 : y, m, d};
}

std::string_view recents_sort_key_name(RecentsSortKey key) { return kSortKeyNames[static_cast<std::size_t>(key)]; }

RecentsSort recents_sort_setting(const engine::Prefs& prefs) {
  if (const std::optional<std::uint8_t> key = recents_sort_key(prefs.home_sort))
    return {static_cast<RecentsSortKey>(*key), prefs.home_order != "asc"};
  return {RecentsSortKey::Modified, true};
}

bool recents_as_list(const engine::Prefs& prefs) {
  const auto it = prefs.home_views.find("recents");
  return it != prefs.home_views.end() && it->second == "list";
}

RecentsSort header_click_sort(const RecentsSort& current, RecentsSortKey clicked) {
  if (current.key == clicked) return {clicked, !current.descending};
  return {clicked, clicked != RecentsSortKey::Name};
}

std::string recent_display_name(std::string_view path) {
  std::string last = path_file_name(path);
  if (last.empty()) return path_text(path);
  // Without this the dot at index 1 would count as an extension and cut the name to a single dot.
  if (last == "..") return last;
  const std::size_t dot = last.rfind('.');
  // For "archive.tar.gz" the last dot is at 11, which leaves "archive.tar"; a dot at 0, as in
  // ".profile", cuts nothing.
  if (dot != std::string::npos && dot > 0) last.resize(dot);
  return last;
}

void sort_recent_rows(std::vector<RecentRow>& rows, const RecentsSort& sort) {
  if (sort.key == RecentsSortKey::Name) {
    // Folded once per row rather than once per comparison.
    std::vector<std::pair<std::string, std::size_t>> keys;
    keys.reserve(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) keys.emplace_back(base::utf8::to_lower(rows[i].name), i);
    // The comparison reads paths through the saved indices, so the rows must not move until this
    // sort is done. Descending reverses the path tie-break along with the names.
    std::stable_sort(keys.begin(), keys.end(), [&](const auto& a, const auto& b) {
      const int by_name = a.first.compare(b.first);
      const int order = by_name != 0 ? by_name : rows[a.second].path.compare(rows[b.second].path);
      return sort.descending ? order > 0 : order < 0;
    });
    std::vector<RecentRow> sorted;
    sorted.reserve(rows.size());
    // Each index occurs once, so no row is moved from twice.
    for (const auto& [name, i] : keys) sorted.push_back(std::move(rows[i]));
    rows = std::move(sorted);
    return;
  }
  std::stable_sort(rows.begin(), rows.end(), [&](const RecentRow& a, const RecentRow& b) {
    const auto ta = time_of(a, sort.key), tb = time_of(b, sort.key);
    // Decided before the direction is looked at, which keeps undated rows last both ways. Two
    // undated rows compare as equal, as a strict ordering requires, and keep their places.
    if (!ta || !tb) return ta.has_value() && !tb.has_value();
    return sort.descending ? *ta > *tb : *ta < *tb;
  });
}

std::vector<std::string> listed_recent_paths(const engine::Prefs& prefs) {
  const std::size_t n = std::min(prefs.recent_files.size(), kRecentsShown);
  return {prefs.recent_files.begin(), prefs.recent_files.begin() + static_cast<std::ptrdiff_t>(n)};
}

RecentsGrid recents_grid(float available_width) {
  // An infinite or NaN width falls back to 260, and zero or negative widths become 1, so the
  // divisions below give finite, positive cards.
  const float w = std::isfinite(available_width) ? std::max(available_width, 1.0f) : 260.0f;
  // The clamp comes before the cast so that a huge width cannot overflow the int. Width 1000 gives
  // 1032 / 392 = 2.63, so 2 columns.
  int n = static_cast<int>(std::clamp(std::floor((w + kRecentsCardGap) / 392.0f), 1.0f, 64.0f));
  while (n > 1 && (w - kRecentsCardGap * static_cast<float>(n - 1)) / static_cast<float>(n) < 260.0f) --n;
  RecentsGrid grid;
  grid.columns = n;
  // At width 1000 each of 2 columns could take 484, but the cap makes it 360; the thumbnail is
  // then 202.5 rounded to 203 and the card 261 high.
  grid.card_width = std::min((w - kRecentsCardGap * static_cast<float>(n - 1)) / static_cast<float>(n), 360.0f);
  grid.thumb_height = std::round(grid.card_width * 9.0f / 16.0f);
  grid.card_height = grid.thumb_height + 58.0f;
  return grid;
}

float recents_date_column_width(float available_width) { return std::min(0.25f * available_width, 180.0f); }

std::string relative_date(std::uint64_t now, std::uint64_t time) {
  // The times are unsigned, so a plain subtraction would wrap to a huge age for a time ahead of
  // the clock.
  const std::uint64_t elapsed = time > now ? 0 : now - time;
  if (elapsed < 60) return std::string(tr("just now"));
  if (elapsed < 3600) return tr_plural("{n} minutes ago", "{n} minute ago", static_cast<std::int64_t>(elapsed / 60));
  if (elapsed < 86400) return tr_plural("{n} hours ago", "{n} hour ago", static_cast<std::int64_t>(elapsed / 3600));
  // Means 24 to 48 hours ago by elapsed time, not the previous calendar day.
  if (elapsed < 172800) return std::string(tr("yesterday"));
  if (elapsed < 604800) return tr_plural("{n} days ago", "{n} day ago", static_cast<std::int64_t>(elapsed / 86400));
  const CivilDate date = utc_civil_date(time);
  // The named placeholders let a translation put day, month and year in its own order. Months run
  // from 1, the table from 0.
  return tr_fill("{month} {day}, {year}", {{"month", std::string(tr(kMonths[date.month - 1]))},
                                           {"day", fmt::format("{}", date.day)},
                                           {"year", fmt::format("{}", date.year)}});
}

TipsCard tips_card(float available_width) {
  TipsCard card;
  card.width = std::min(available_width, 784.0f);
  card.columns = card.width >= 720.0f ? 3 : 1;
  // Three columns make 2 rows, 60 + 124 = 184; one column makes 6 rows, 60 + 372 = 432.
  card.height = 60.0f + 62.0f * static_cast<float>(6 / card.columns);
  return card;
}

std::optional<std::size_t> recents_arrow_target(ArrowKey key, std::size_t index, std::size_t count, bool grid,
                                                std::size_t columns) {
  std::optional<std::size_t> target;
  switch (key) {
    case ArrowKey::Right:
      if (grid) target = index + 1;
      break;
    case ArrowKey::Left:
      if (grid && index > 0) target = index - 1;
      break;
    case ArrowKey::Down:
      target = index + columns;
      break;
    case ArrowKey::Up:
      // The index is unsigned, so the test must come before the subtraction to keep it from
      // wrapping.
      if (index >= columns) target = index - columns;
      break;
  }
  // Stops Right and Down past the end without clamping: Down from item 4 of 6 in 3 columns would
  // be 7, so the selection stays where it is.
  if (target && *target >= count) return std::nullopt;
  return target;
}

std::string_view template_kind_label(engine::TemplateKind kind) {
  switch (kind) {
    case engine::TemplateKind::App: return "Apps";
    case engine::TemplateKind::Website: return "Websites";
    case engine::TemplateKind::Kit: return "Kits";
    case engine::TemplateKind::Media: return "Social and slides";
  }
  // Reached only for a value outside the enumerators.
  return "Apps";
}

bool template_matches(const engine::TemplateEntry& entry, std::string_view query,
                      std::optional<engine::TemplateKind> kind) {
  if (kind && entry.kind != *kind) return false;
  const std::string q = base::utf8::to_lower(base::utf8::trim_white_space(query));
  // A query of nothing but white space also lands here and keeps every template that passed the
  // kind filter.
  if (q.empty()) return true;
  for (std::string_view key : {entry.name, entry.description, template_kind_label(entry.kind)}) {
    if (contains_folded(key, q) || contains_folded(tr(key), q)) return true;
  }
  return contains_folded(entry.size, q);
}

int template_columns(float available_width) {
  // n cards need 248n + 20(n - 1), hence the added gap: 516 gives 536 / 268 = 2 columns, 515 still
  // 1. The floor of 1 keeps the column count usable as a loop step.
  return std::max(1, static_cast<int>(std::floor((available_width + 20.0f) / 268.0f)));
}

std::string recent_subtitle(const RecentRow& row, std::uint64_t now) {
  if (!row.meta) return {};
  // Checked before the time, so a file that is gone says so even when a modified time is still
  // held.
  if (!row.meta->exists) return std::string(tr("File not found"));
  if (!row.meta->modified) return {};
  return tr_fill("Edited {when}", {{"when", relative_date(now, *row.meta->modified)}});
}

std::string recent_hover_text(const RecentRow& row, std::uint64_t now) {
  const std::string subtitle = recent_subtitle(row, now);
  return subtitle.empty() ? row.name : row.name + ", " + subtitle;
}

}  // namespace sketvane::ui
