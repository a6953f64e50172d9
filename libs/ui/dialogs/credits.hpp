#pragma once

// The statistics the About dialog shows, built into the program when it is
// compiled (from the checkout's history; empty without one), and the texts
// made from them. Nothing is read at run time.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace sketvane::ui {

struct ContributorStats {
  std::string_view login = {};
  std::string_view first = {}, last = {};  // ISO 8601 times; empty when there is none
  std::string_view display_name = {}, real_name = {};  // empty: none
  std::uint64_t prs = 0, commits = 0, added = 0, deleted = 0, bin_added = 0, bin_deleted = 0;
  std::int64_t delta() const;
};

struct ModelStats {
  std::string_view company = {}, model = {}, version = {};
  std::uint64_t commits = 0, added = 0, deleted = 0;
};

// The built-in records, and the total number of commits (the base of the
// models' shares).
std::span<const ContributorStats> built_in_contributors();
std::span<const ModelStats> built_in_models();
std::uint64_t built_in_total_commits();

// A set of statistics for the dialog: the built-in one, or a fixed one
// for tests.
struct CreditsData {
  std::span<const ContributorStats> contributors;
  std::span<const ModelStats> models;
  std::uint64_t total_commits = 0;
};
CreditsData built_in_credits();

enum class CreditsOrder : std::uint8_t {
  Login = 0, Prs, Commits, Added, Deleted, Delta, BinAdded, BinDeleted, First, Last
};
inline constexpr std::size_t kCreditsOrderCount = 10;

// The order's long name (the drop-down) and short name (the column
// header), in English.
std::string_view credits_order_long_name(CreditsOrder order);
std::string_view credits_order_short_name(CreditsOrder order);
// Names, first and last commit go up; the counts go down.
bool credits_order_ascending_by_default(CreditsOrder order);
// Columns of counts are right-aligned.
bool credits_order_right_aligned(CreditsOrder order);

enum class NameDisplay : std::uint8_t { Username, DisplayName, RealName };

struct CreditsViewState {
  bool ascending = true;
  bool table = false;
  NameDisplay name_display = NameDisplay::Username;
  CreditsOrder order = CreditsOrder::First;
  friend bool operator==(const CreditsViewState&, const CreditsViewState&) = default;
};

// 1234567 gives "1,234,567".
std::string format_count(std::uint64_t n);
// "+" before 0 or more, the minus sign U+2212 before a negative count.
std::string format_signed_count(std::int64_t n);
// The date of an ISO time, the whole text when it is ten characters or
// shorter, "—" when empty.
std::string credit_time(std::string_view time);

std::string contributor_cell_text(CreditsOrder order, const ContributorStats& record);
std::string contributor_name(const ContributorStats& record, NameDisplay display);
std::string contributor_summary(const ContributorStats& record);

// The share of `commits` in `total` (0 counts as 1): "<1%" for a share
// above nothing but below one half, else the rounded percentage.
std::string model_share(std::uint64_t commits, std::uint64_t total);
// "+added / −deleted".
std::string model_lines(const ModelStats& record);

// The records sorted by the order in the direction.
std::vector<const ContributorStats*> sorted_contributors(std::span<const ContributorStats> records,
                                                         CreditsOrder order, bool ascending);

// Picking an order from the drop-down or a header: its default direction;
// a click on the current column's header flips the direction.
void pick_credits_order(CreditsViewState& state, CreditsOrder order);
void click_credits_header(CreditsViewState& state, CreditsOrder column);

}  // namespace sketvane::ui
