#pragma once

// The body of the popup under the home screen's sort drop-down of recent
// files: the sort key, then the order that fits it. It only records the
// choice in the caller's slot and closes; the caller sorts after the frame.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "ui/theme.hpp"

namespace sketvane::ui {

enum class RecentSortKey : std::uint8_t { Alphabetical = 0, DateCreated = 1, LastModified = 2 };

// The caller's SetSort action.
struct RecentSortChoice {
  bool descending = false;
  RecentSortKey key = RecentSortKey::Alphabetical;
  friend bool operator==(const RecentSortChoice&, const RecentSortChoice&) = default;
};

// One entry of the menu: its English label, whether it is ticked and what
// choosing it records.
struct RecentSortEntry {
  std::string_view label;
  bool ticked = false;
  RecentSortChoice choice;
  friend bool operator==(const RecentSortEntry&, const RecentSortEntry&) = default;
};
struct RecentSortEntries {
  std::vector<RecentSortEntry> keys;  // under "Sort by"
  std::vector<RecentSortEntry> order;  // under "Order"
};
// A key starts newest first for the dates and A to Z for names; the order
// pair is that of the current key.
RecentSortEntries recent_sort_entries(bool offer_date_created, RecentSortKey key, bool descending);

// The menu, drawn while its popup is open: a choice goes into `pending`
// (replacing what it held) and closes the popup.
void recent_sort_menu(const UiTokens& tokens, bool offer_date_created, RecentSortKey key, bool descending,
                      std::optional<RecentSortChoice>& pending);

}  // namespace sketvane::ui
