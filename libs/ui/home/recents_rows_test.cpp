/*
 * Checks the home screen's rules mostly through tables of inputs and expected results, with many
 * cases on either side of a limit. The helpers build rows and reduce sorted rows to their paths,
 * so that an order can be compared as a list of strings. Times are fixed numbers, never the real
 * clock. The expected texts are English except in the language test, which switches the interface
 * language and must put it back.
 */
#include "ui/home/recents_rows.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

#include "ui/translate.hpp"

namespace sketvane::ui {
namespace {

// Builds the row of an existing file. Its name comes from recent_display_name, so the sort and
// hover tests rest on that function too.
RecentRow row(std::string path, std::optional<std::uint64_t> modified, std::optional<std::uint64_t> created = {}) {
  RecentRow r;
  r.path = path;
  r.name = recent_display_name(path);
  r.meta = RecentFileMeta{modified, created, true};
  return r;
}

// The paths within a test are distinct, so they are enough to tell which row went where.
std::vector<std::string> paths_of(const std::vector<RecentRow>& rows) {
  std::vector<std::string> out;
  for (const auto& r : rows) out.push_back(r.path);
  return out;
}

TEST(RecentsRows, SortSettingFromPreferences) {
  struct Case {
    std::string sort, order;
    RecentsSort want;
  };
  // "ASC" is not exactly "asc" and so stays descending. The misspelt key is paired with "asc" to
  // show that the order is dropped along with the key.
  const Case cases[] = {
      {"name", "asc", {RecentsSortKey::Name, false}},
      {"name", "desc", {RecentsSortKey::Name, true}},
      {"created", "ASC", {RecentsSortKey::Created, true}},
      {"modified", "asc", {RecentsSortKey::Modified, false}},
      // A misspelt key is newest modified first, whatever the order.
      {"modifed", "asc", {RecentsSortKey::Modified, true}},
      {"", "", {RecentsSortKey::Modified, true}},
  };
  for (const Case& c : cases) {
    engine::Prefs prefs;
    prefs.home_sort = c.sort;
    prefs.home_order = c.order;
    EXPECT_EQ(recents_sort_setting(prefs), c.want) << c.sort << " " << c.order;
  }
}

TEST(RecentsRows, ListOnlyForExactlyList) {
  // No value leaves the map without the entry, while the last case stores an empty string; both
  // must give the grid.
  for (const auto& [view, list] : std::vector<std::pair<std::optional<std::string>, bool>>{
           {std::nullopt, false}, {"list", true}, {"List", false}, {"grid", false}, {"", false}}) {
    engine::Prefs prefs;
    if (view) prefs.home_views["recents"] = *view;
    EXPECT_EQ(recents_as_list(prefs), list) << view.value_or("(none)");
  }
}

TEST(RecentsRows, HeaderClickTogglesOrStartsFresh) {
  using K = RecentsSortKey;
  // The first two cases click the sorted column and flip it. The other two switch columns, where
  // the old direction must not carry over.
  EXPECT_EQ(header_click_sort({K::Name, false}, K::Name), (RecentsSort{K::Name, true}));
  EXPECT_EQ(header_click_sort({K::Modified, true}, K::Modified), (RecentsSort{K::Modified, false}));
  EXPECT_EQ(header_click_sort({K::Name, false}, K::Created), (RecentsSort{K::Created, true}));
  EXPECT_EQ(header_click_sort({K::Modified, false}, K::Name), (RecentsSort{K::Name, false}));
}

TEST(RecentsRows, DisplayNames) {
  // "/" and "a/.." show the fallback to the whole path, ".profile" the leading dot that starts no
  // extension.
  const std::pair<std::string, std::string> cases[] = {
      {"/work/Plan.sketvane", "Plan"},   {"/work/archive.tar.gz", "archive.tar"}, {"/work/.profile", ".profile"},
      {"/work/noext", "noext"},          {"/", "/"},                              {"a/..", "a/.."},
      {"Board.fig", "Board"},
  };
  for (const auto& [path, name] : cases) EXPECT_EQ(recent_display_name(path), name) << path;
}

TEST(RecentsRows, NameOrderFoldsCaseAndBreaksTiesByPath) {
  // Two rows share the name "Apple", so only their paths can order them; the times play no part in
  // a name sort.
  std::vector<RecentRow> rows = {row("/b/banana.sketvane", 1), row("/z/Apple.sketvane", 2),
                                 row("/a/Apple.sketvane", 3)};
  sort_recent_rows(rows, {RecentsSortKey::Name, false});
  EXPECT_EQ(paths_of(rows), (std::vector<std::string>{"/a/Apple.sketvane", "/z/Apple.sketvane", "/b/banana.sketvane"}));
  // Starts from the ascending result. The two Apple rows swap as well, because descending reverses
  // the tie-break.
  sort_recent_rows(rows, {RecentsSortKey::Name, true});
  EXPECT_EQ(paths_of(rows), (std::vector<std::string>{"/b/banana.sketvane", "/z/Apple.sketvane", "/a/Apple.sketvane"}));
}

TEST(RecentsRows, DateOrdersPutUndatedLastAndKeepTies) {
  // Has no metadata at all, unlike "/c" below, which has metadata without a time. Both count as
  // undated and tie, so they keep their order from the input.
  RecentRow unknown;
  unknown.path = "/u.sketvane";
  unknown.name = "u";
  const std::vector<RecentRow> base = {row("/a", 5), unknown, row("/b", 9), row("/c", std::nullopt), row("/d", 5)};
  auto asc = base;
  sort_recent_rows(asc, {RecentsSortKey::Modified, false});
  EXPECT_EQ(paths_of(asc), (std::vector<std::string>{"/a", "/d", "/b", "/u.sketvane", "/c"}));
  auto desc = base;
  sort_recent_rows(desc, {RecentsSortKey::Modified, true});
  // "/a" and "/d" share the time 5 and stay in input order here too, which reversing the ascending
  // result would not give.
  EXPECT_EQ(paths_of(desc), (std::vector<std::string>{"/b", "/a", "/d", "/u.sketvane", "/c"}));
  // "/y" has a modified time but no creation time, so it goes last when sorting by creation.
  auto created = std::vector<RecentRow>{row("/x", 1, 7), row("/y", 2), row("/z", 3, 4)};
  sort_recent_rows(created, {RecentsSortKey::Created, false});
  EXPECT_EQ(paths_of(created), (std::vector<std::string>{"/z", "/x", "/y"}));
}

TEST(RecentsRows, OnlyTheFirstTwelveAreListed) {
  engine::Prefs prefs;
  for (int i = 0; i < 15; ++i) prefs.recent_files.push_back("/f" + std::to_string(i));
  const auto listed = listed_recent_paths(prefs);
  ASSERT_EQ(listed.size(), 12u);
  EXPECT_EQ(listed.front(), "/f0");
  // Zero-based names, so the twelfth path is "/f11".
  EXPECT_EQ(listed.back(), "/f11");
}

TEST(RecentsRows, GridGeometry) {
  struct Case {
    float width;
    RecentsGrid want;
  };
  // Width 0 is raised to 1, giving a thumbnail of 0.5625 rounded to 1 and a height of 59. Width
  // 30000 would fit 76 columns and is held at 64, where the card is still capped at 360.
  const Case cases[] = {
      {1000, {2, 360, 203, 261}},
      {300, {1, 300, 169, 227}},
      {std::numeric_limits<float>::infinity(), {1, 260, 146, 204}},
      {0, {1, 1, 1, 59}},
      {30000, {64, 360, 203, 261}},
  };
  for (const Case& c : cases) EXPECT_EQ(recents_grid(c.width), c.want) << c.width;
  EXPECT_FLOAT_EQ(recents_date_column_width(400), 100);
  EXPECT_FLOAT_EQ(recents_date_column_width(1000), 180);
}

TEST(RecentsRows, RelativeDatesAtEveryBoundary) {
  const std::uint64_t t = 1'700'000'000;
  // The first number is the age in seconds, not a time. Each limit appears with the second before
  // it, so a slip from < to <= fails here.
  const std::pair<std::uint64_t, std::string> cases[] = {
      {0, "just now"},          {59, "just now"},         {60, "1 minute ago"},     {3599, "59 minutes ago"},
      {3600, "1 hour ago"},     {86399, "23 hours ago"},  {86400, "yesterday"},     {172799, "yesterday"},
      {172800, "2 days ago"},   {604799, "6 days ago"},   {604800, "Nov 14, 2023"},
  };
  for (const auto& [elapsed, text] : cases) EXPECT_EQ(relative_date(t + elapsed, t), text) << elapsed;
  // A time later than the clock is now; a date is the UTC calendar day.
  EXPECT_EQ(relative_date(t, t + 500), "just now");
  // The last second of the day, so a conversion to a time zone ahead of UTC would show 6 March
  // instead.
  const std::uint64_t march_5_2024_late = 1709683199;  // 23:59:59 UTC
  EXPECT_EQ(relative_date(march_5_2024_late + 31 * 86400, march_5_2024_late), "Mar 5, 2024");
  // Time 0 is a real time, not a missing one; 40 days on it is old enough to print as a date.
  EXPECT_EQ(relative_date(40 * 86400, 0), "Jan 1, 1970");
  // 2000 is a century year that is a leap year, which tests the 400-year term of the calendar
  // arithmetic.
  EXPECT_EQ(relative_date(20000 * 86400ull, 951782400), "Feb 29, 2000");
}

// Dates in another language: its own order and month names; the relative
// texts are its own too.
TEST(RecentsRows, RelativeDatesInOtherLanguages) {
  struct Case {
    const char* language;
    std::string date, yesterday, minutes;
  };
  // The minutes column is only a part to look for in the result, since the words around the number
  // differ by language; the date and yesterday must match in full.
  const Case cases[] = {
      {"de", "5. März 2024", "gestern", "5 Minuten"},
      {"ja", "2024年3月5日", "昨日", "5"},
      {"fr", "5 mars 2024", "hier", "5 minutes"},
  };
  const std::uint64_t march_5_2024_late = 1709683199;
  for (const Case& c : cases) {
    parse_language_pref(c.language, std::nullopt);
    EXPECT_EQ(relative_date(march_5_2024_late + 31 * 86400, march_5_2024_late), c.date) << c.language;
    EXPECT_EQ(relative_date(march_5_2024_late + 86400, march_5_2024_late), c.yesterday) << c.language;
    EXPECT_NE(relative_date(march_5_2024_late + 300, march_5_2024_late).find(c.minutes), std::string::npos)
        << c.language;
  }
  // The language outlives the test, and the loop ends on French. Failed expectations do not stop
  // the loop, so this line is still reached and later tests get their English texts.
  parse_language_pref("en", std::nullopt);
}

TEST(RecentsRows, TipsCardWidths) {
  // 719 and 720 sit on either side of the switch to three columns; 1200 shows the width held at
  // 784.
  const std::pair<float, TipsCard> cases[] = {
      {719, {719, 1, 432}}, {720, {720, 3, 184}}, {784, {784, 3, 184}}, {1200, {784, 3, 184}}, {300, {300, 1, 432}}};
  for (const auto& [width, want] : cases) EXPECT_EQ(tips_card(width), want) << width;
}

TEST(RecentsRows, ArrowTargets) {
  using A = ArrowKey;
  struct Case {
    A key;
    std::size_t index, count;
    bool grid;
    std::size_t columns;
    std::optional<std::size_t> want;
  };
  // The first six cases are the list, with one column, where Left and Right go nowhere. In the
  // grid of 6 items, Right from 2 runs on to 3 in the next row, while Down from 4 would be 7 and
  // gives nothing.
  const Case cases[] = {
      {A::Right, 0, 3, false, 1, std::nullopt}, {A::Left, 1, 3, false, 1, std::nullopt},
      {A::Down, 2, 3, false, 1, std::nullopt},  {A::Down, 0, 3, false, 1, 1},
      {A::Up, 0, 3, false, 1, std::nullopt},    {A::Up, 2, 3, false, 1, 1},
      {A::Up, 1, 6, true, 3, std::nullopt},     {A::Down, 1, 6, true, 3, 4},
      {A::Right, 5, 6, true, 3, std::nullopt},  {A::Right, 2, 6, true, 3, 3},
      {A::Left, 0, 6, true, 3, std::nullopt},   {A::Down, 4, 6, true, 3, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(recents_arrow_target(c.key, c.index, c.count, c.grid, c.columns), c.want)
        << static_cast<int>(c.key) << " from " << c.index;
  }
}

// The id must be in the catalogue, because the result is dereferenced even after the expectation
// fails.
const engine::TemplateEntry& entry(std::string_view id) {
  const engine::TemplateEntry* e = engine::find_template(id);
  EXPECT_NE(e, nullptr) << id;
  return *e;
}

TEST(RecentsRows, TemplateFilter) {
  using K = engine::TemplateKind;
  // The spaces and capitals around the word must both be ignored for this to match.
  EXPECT_TRUE(template_matches(entry("dashboard"), "  DASH ", std::nullopt));
  EXPECT_FALSE(template_matches(entry("mobile-app"), "  DASH ", std::nullopt));
  EXPECT_TRUE(template_matches(entry("mobile-app"), "", std::nullopt));
  // A filter of another kind hides a name match.
  EXPECT_FALSE(template_matches(entry("dashboard"), "dash", K::Media));
  EXPECT_TRUE(template_matches(entry("dashboard"), "", entry("dashboard").kind));
  // Kind labels and size texts count.
  std::size_t with_1440 = 0, matched = 0;
  for (const auto& e : engine::template_catalogue()) {
    // Adds 1 for each size text that contains the digits, counted without the function under test.
    with_1440 += std::string_view(e.size).find("1440") != std::string_view::npos;
    matched += template_matches(e, "1440", std::nullopt);
    EXPECT_TRUE(template_matches(e, template_kind_label(e.kind), std::nullopt)) << e.id;
  }
  // Keeps the next check from passing merely because no size contains 1440.
  EXPECT_GT(with_1440, 0u);
  // At least, not exactly: a name or description may contain the digits as well.
  EXPECT_GE(matched, with_1440);
  // 784 + 20 is 804, exactly three times 268, while 783 falls one short; width 0 still gives one
  // column.
  const std::pair<float, int> columns[] = {{515, 1}, {516, 2}, {783, 2}, {784, 3}, {0, 1}};
  for (const auto& [w, c] : columns) EXPECT_EQ(template_columns(w), c) << w;
}

TEST(RecentsRows, HoverTexts) {
  RecentRow r = row("/w/Plan.sketvane", 1000);
  EXPECT_EQ(recent_hover_text(r, 1030), "Plan, Edited just now");
  // The modified time is still set, so this shows that a missing file wins over its date.
  r.meta->exists = false;
  EXPECT_EQ(recent_hover_text(r, 1030), "Plan, File not found");
  r.meta.reset();
  EXPECT_EQ(recent_hover_text(r, 1030), "Plan");
  // A file that exists but has no known time shows its name alone, just like one not yet read.
  r = row("/w/Plan.sketvane", std::nullopt);
  EXPECT_EQ(recent_hover_text(r, 1030), "Plan");
}

}  // namespace
}  // namespace sketvane::ui
