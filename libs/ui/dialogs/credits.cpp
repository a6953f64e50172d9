/*
 * Turns contributor and model statistics into the texts and the order the About dialog shows. One
 * table, indexed by the order's value, names the columns, and one key function serves both the
 * sorting and the count cells. Sorting returns pointers and leaves the records alone, while the
 * two functions at the end change only the view state. Counts are unsigned 64-bit; where a signed
 * value is needed they are capped first, so the arithmetic cannot overflow.
 */
#include "ui/dialogs/credits.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <tuple>

#include "ui/translate.hpp"

namespace sketvane::ui {

namespace {

struct OrderNames {
  std::string_view long_name, short_name;
};

// Looked up by the enum's numeric value, so the rows must stay in the order of CreditsOrder; a new
// order needs its row at the same position.
constexpr std::array<OrderNames, kCreditsOrderCount> kOrders = {{
    {"Name (A–Z)", "Name"},
    {"Merged PRs", "PRs"},
    {"Commits", "Commits"},
    {"Lines added", "+LOC"},
    {"Lines deleted", "−LOC"},
    {"Line delta", "ΔLOC"},
    {"Binary assets added", "+Bin"},
    {"Binary assets removed", "−Bin"},
    {"First commit", "First"},
    {"Last commit", "Last"},
}};

// A value past the last order is held at 9, the last row, so the lookup stays inside the table.
std::size_t index_of(CreditsOrder order) { return std::min<std::size_t>(static_cast<std::size_t>(order), 9); }

// The value a record sorts by in a column of counts.
std::int64_t count_key(CreditsOrder order, const ContributorStats& r) {
  // Counts above INT64_MAX are capped; a plain cast would make them negative and sort them below
  // zero.
  auto clamp = [](std::uint64_t v) { return static_cast<std::int64_t>(std::min<std::uint64_t>(v, INT64_MAX)); };
  switch (order) {
    case CreditsOrder::Prs: return clamp(r.prs);
    case CreditsOrder::Commits: return clamp(r.commits);
    case CreditsOrder::Added: return clamp(r.added);
    case CreditsOrder::Deleted: return clamp(r.deleted);
    case CreditsOrder::Delta: return r.delta();
    case CreditsOrder::BinAdded: return clamp(r.bin_added);
    case CreditsOrder::BinDeleted: return clamp(r.bin_deleted);
    // The orders by login and by time end here; the sort compares those by their texts and does
    // not ask for a key.
    default: return 0;
  }
}

}  // namespace

// Both sides are capped to 0..INT64_MAX first, so the difference lies between -INT64_MAX and
// INT64_MAX and cannot overflow.
std::int64_t ContributorStats::delta() const {
  const auto a = static_cast<std::int64_t>(std::min<std::uint64_t>(added, INT64_MAX));
  const auto d = static_cast<std::int64_t>(std::min<std::uint64_t>(deleted, INT64_MAX));
  return a - d;
}

CreditsData built_in_credits() { return {built_in_contributors(), built_in_models(), built_in_total_commits()}; }

std::string_view credits_order_long_name(CreditsOrder order) { return kOrders[index_of(order)].long_name; }
std::string_view credits_order_short_name(CreditsOrder order) { return kOrders[index_of(order)].short_name; }

bool credits_order_ascending_by_default(CreditsOrder order) {
  return order == CreditsOrder::Login || order == CreditsOrder::First || order == CreditsOrder::Last;
}

bool credits_order_right_aligned(CreditsOrder order) {
  return order != CreditsOrder::Login && order != CreditsOrder::First && order != CreditsOrder::Last;
}

std::string format_count(std::uint64_t n) {
  std::string digits = std::to_string(n);
  std::string out;
  const std::size_t len = digits.size();
  for (std::size_t i = 0; i < len; ++i) {
    // A comma goes in wherever the digits left are a multiple of three, but not at the start:
    // "12345" gets one before index 2, where 3 remain, and "123" gets none.
    if (i > 0 && (len - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

// For -5 the magnitude is -(-5 + 1) + 1 = 5. The smallest value gives INT64_MAX, which still fits,
// and the last 1 is added as unsigned.
std::string format_signed_count(std::int64_t n) {
  if (n >= 0) return "+" + format_count(static_cast<std::uint64_t>(n));
  // The magnitude of the smallest value does not fit the signed type.
  const std::uint64_t magnitude = static_cast<std::uint64_t>(-(n + 1)) + 1;
  return "\xE2\x88\x92" + format_count(magnitude);
}

std::string credit_time(std::string_view time) {
  if (time.empty()) return "—";
  return std::string(time.size() > 10 ? time.substr(0, 10) : time);
}

std::string contributor_cell_text(CreditsOrder order, const ContributorStats& r) {
  switch (order) {
    case CreditsOrder::Login: return std::string(r.login);
    case CreditsOrder::Delta: return format_signed_count(r.delta());
    case CreditsOrder::First: return credit_time(r.first);
    case CreditsOrder::Last: return credit_time(r.last);
    // The cast back is exact because count_key is not negative for these orders. Delta can be, so
    // it has its own case above.
    default: return format_count(static_cast<std::uint64_t>(count_key(order, r)));
  }
}

// An empty display or real name falls back to "@" and the login, so a row still has a label when
// the chosen name is missing.
std::string contributor_name(const ContributorStats& r, NameDisplay display) {
  const std::string username = "@" + std::string(r.login);
  switch (display) {
    case NameDisplay::DisplayName: return r.display_name.empty() ? username : std::string(r.display_name);
    case NameDisplay::RealName: return r.real_name.empty() ? username : std::string(r.real_name);
    case NameDisplay::Username: break;
  }
  return username;
}

std::string contributor_summary(const ContributorStats& r) {
  return "@" + tr_fill("{login}: {prs} PRs, {commits} commits, +{added} / −{deleted} lines (Δ {delta}), "
                       "+{bin_added} / −{bin_deleted} binary assets, {first} – {last}",
                       {{"login", std::string(r.login)},
                        {"prs", format_count(r.prs)},
                        {"commits", format_count(r.commits)},
                        {"added", format_count(r.added)},
                        {"deleted", format_count(r.deleted)},
                        {"delta", format_signed_count(r.delta())},
                        {"bin_added", format_count(r.bin_added)},
                        {"bin_deleted", format_count(r.bin_deleted)},
                        {"first", credit_time(r.first)},
                        {"last", credit_time(r.last)}});
}

std::string model_share(std::uint64_t commits, std::uint64_t total) {
  const double base = static_cast<double>(std::max<std::uint64_t>(total, 1));
  const double p = static_cast<double>(commits) * 100.0 / base;
  // 1 commit of 1000 is 0.1 and gives "<1%"; 1 of 200 is exactly 0.5, passes this test and rounds
  // to "1%". No commits give "0%", and a count above the total stops at "100%".
  if (commits > 0 && p < 0.5) return "<1%";
  return std::to_string(static_cast<std::uint64_t>(std::llround(std::min(p, 100.0)))) + "%";
}

std::string model_lines(const ModelStats& r) { return "+" + format_count(r.added) + " / −" + format_count(r.deleted); }

// The pointers refer to the caller's records, which must outlive the result.
std::vector<const ContributorStats*> sorted_contributors(std::span<const ContributorStats> records,
                                                         CreditsOrder order, bool ascending) {
  std::vector<const ContributorStats*> out;
  out.reserve(records.size());
  for (const ContributorStats& r : records) out.push_back(&r);
  // Equal values keep the login order, so the result never depends on the
  // order the records were built in.
  auto less = [order](const ContributorStats* a, const ContributorStats* b) {
    switch (order) {
      case CreditsOrder::Login: return a->login < b->login;
      // Times are compared as text, which follows time as long as they share one ISO 8601 format
      // and offset. An empty time sorts before all others when ascending.
      case CreditsOrder::First: return std::tie(a->first, a->login) < std::tie(b->first, b->login);
      case CreditsOrder::Last: return std::tie(a->last, a->login) < std::tie(b->last, b->login);
      default: {
        const std::int64_t ka = count_key(order, *a), kb = count_key(order, *b);
        return ka != kb ? ka < kb : a->login < b->login;
      }
    }
  };
  std::stable_sort(out.begin(), out.end(), less);
  // Descending is the exact mirror of ascending, ties included: with a = 5, b = 5 and c = 7 it
  // gives c, b, a, so equal counts then run backwards by login.
  if (!ascending) std::reverse(out.begin(), out.end());
  return out;
}

void pick_credits_order(CreditsViewState& state, CreditsOrder order) {
  state.order = order;
  state.ascending = credits_order_ascending_by_default(order);
}

// With Commits sorted downwards, a click on Commits turns it upwards; a click on Name then starts
// that column in its own default direction, whatever the direction was before.
void click_credits_header(CreditsViewState& state, CreditsOrder column) {
  if (column == state.order) {
    state.ascending = !state.ascending;
    return;
  }
  pick_credits_order(state, column);
}

}  // namespace sketvane::ui
