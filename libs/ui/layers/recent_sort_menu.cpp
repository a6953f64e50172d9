/*
 * Turns the current sort into two lists of entries, then draws them as ticked menu items under two
 * headings. Building the lists needs no ImGui context, so labels, ticks and choices can be checked
 * without drawing.
 */
#include "ui/layers/recent_sort_menu.hpp"

#include <imgui.h>

#include "ui/right/small_widgets.hpp"
#include "ui/translate.hpp"
#include "ui/widgets/labels.hpp"
#include "ui/widgets/menu_item.hpp"

namespace sketvane::ui {

RecentSortEntries recent_sort_entries(bool offer_date_created, RecentSortKey key, bool descending) {
  RecentSortEntries out;
  const auto key_entry = [&](std::string_view label, RecentSortKey k) {
    // Choosing a key sets the direction too, even when that key is already ticked: with Last
    // modified oldest first, clicking Last modified again records descending = true.
    out.keys.push_back({label, k == key, {.descending = k != RecentSortKey::Alphabetical, .key = k}});
  };
  key_entry("Alphabetical", RecentSortKey::Alphabetical);
  // If the current key is DateCreated and this entry is withheld, no key is ticked, yet the order
  // pair still reads oldest and newest first.
  if (offer_date_created) key_entry("Date created", RecentSortKey::DateCreated);
  key_entry("Last modified", RecentSortKey::LastModified);
  const bool names = key == RecentSortKey::Alphabetical;
  // Both entries carry the current key, so changing the order keeps it, and their opposite ticks
  // leave exactly one set.
  out.order.push_back({names ? "A to Z" : "Oldest first", !descending, {.descending = false, .key = key}});
  out.order.push_back({names ? "Z to A" : "Newest first", descending, {.descending = true, .key = key}});
  return out;
}

void recent_sort_menu(const UiTokens& tokens, bool offer_date_created, RecentSortKey key, bool descending,
                      std::optional<RecentSortChoice>& pending) {
  const RecentSortEntries entries = recent_sort_entries(offer_date_created, key, descending);
  bool chosen = false;
  const auto group = [&](std::string_view heading, const std::vector<RecentSortEntry>& list) {
    right::menu_caption(tokens, tr(heading));
    for (const RecentSortEntry& e : list) {
      if (check_menu_item(e.ticked, tr(e.label))) {
        pending = e.choice;
        chosen = true;
      }
    }
  };
  group("Sort by", entries.keys);
  separator();
  group("Order", entries.order);
  // Closing waits until both groups are drawn, so the frame of the click still shows the whole
  // menu.
  if (chosen) ImGui::CloseCurrentPopup();
}

}  // namespace sketvane::ui
