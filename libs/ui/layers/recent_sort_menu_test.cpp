/*
 * Checks the sort menu in two steps. The first test calls the list builder directly and compares
 * labels, ticks and recorded choices for several sorts. The second draws the menu in a real popup,
 * finds an entry through the accessibility nodes, clicks its centre and looks at the caller's slot
 * and the popup's state.
 */
#include "ui/layers/recent_sort_menu.hpp"

#include <gtest/gtest.h>
#include <imgui.h>

#include <string>
#include <vector>

#include "ui/a11y/a11y_state.hpp"
#include "ui/widgets/kit_test_support.hpp"

namespace sketvane::ui {
namespace {

using Key = RecentSortKey;

// Flattens entries to text, with a mark after the ticked ones, so one comparison covers labels,
// their order and the ticks.
std::vector<std::string> labels(const std::vector<RecentSortEntry>& entries) {
  std::vector<std::string> out;
  for (const RecentSortEntry& e : entries) out.push_back(std::string(e.label) + (e.ticked ? " ✓" : ""));
  return out;
}

TEST(RecentSortMenu, EntriesTicksAndChoices) {
  struct Case {
    bool offer;
    Key key;
    bool descending;
    std::vector<std::string> keys, order;
  };
  const Case cases[] = {
      {false, Key::Alphabetical, false, {"Alphabetical ✓", "Last modified"}, {"A to Z ✓", "Z to A"}},
      {true, Key::Alphabetical, true, {"Alphabetical ✓", "Date created", "Last modified"}, {"A to Z", "Z to A ✓"}},
      {true, Key::DateCreated, true, {"Alphabetical", "Date created ✓", "Last modified"},
       {"Oldest first", "Newest first ✓"}},
      {false, Key::LastModified, false, {"Alphabetical", "Last modified ✓"}, {"Oldest first ✓", "Newest first"}},
  };
  for (const Case& c : cases) {
    const RecentSortEntries e = recent_sort_entries(c.offer, c.key, c.descending);
    EXPECT_EQ(labels(e.keys), c.keys);
    EXPECT_EQ(labels(e.order), c.order);
    // Names start A to Z, dates newest first; the order entries keep the key.
    for (const RecentSortEntry& k : e.keys) EXPECT_EQ(k.choice.descending, k.choice.key != Key::Alphabetical);
    // An assertion that stops the test, because the next lines index both entries.
    ASSERT_EQ(e.order.size(), 2u);
    EXPECT_EQ(e.order[0].choice, (RecentSortChoice{.descending = false, .key = c.key}));
    EXPECT_EQ(e.order[1].choice, (RecentSortChoice{.descending = true, .key = c.key}));
  }
}

// The menu in an open popup: each click records its choice, replacing the
// slot's earlier one, and closes the popup, also for the ticked entry.
TEST(RecentSortMenu, AClickRecordsTheSortAndCloses) {
  struct Case {
    Key key;
    bool descending;
    std::string entry;
    RecentSortChoice recorded;
  };
  // The first two cases change the key and get its starting direction; the third clicks the sort
  // already in force; the last changes only the direction and keeps LastModified.
  const Case cases[] = {
      {Key::Alphabetical, false, "Last modified", {.descending = true, .key = Key::LastModified}},
      {Key::LastModified, true, "Alphabetical", {.descending = false, .key = Key::Alphabetical}},
      {Key::Alphabetical, false, "Alphabetical", {.descending = false, .key = Key::Alphabetical}},
      {Key::LastModified, true, "Oldest first", {.descending = false, .key = Key::LastModified}},
  };
  for (const Case& c : cases) {
    testing::KitFrames kit;
    // The slot starts with a choice that no case can record, since the menu is drawn without Date
    // created. It therefore shows both that drawing alone writes nothing and that a click replaces
    // the old value.
    std::optional<RecentSortChoice> pending = RecentSortChoice{.descending = true, .key = Key::DateCreated};
    bool open = false;
    auto body = [&] {
      a11y_begin_frame(kit.memory(), false);
      // The popup is opened once per case. Without the open flag, a frame drawn after the click
      // would open it again and the closing check at the end would fail.
      if (!open && !ImGui::IsPopupOpen("sort")) {
        ImGui::OpenPopup("sort");
        open = true;
      }
      ImGui::SetNextWindowPos({100, 100});
      if (ImGui::BeginPopup("sort")) {
        recent_sort_menu(light_tokens(), false, c.key, c.descending, pending);
        ImGui::EndPopup();
      }
    };
    // The popup must have been drawn before its entries can be looked up by label.
    kit.frames(3, body);
    std::optional<Rect> at;
    for (const A11yNode& n : a11y_nodes(kit.memory()))
      if (n.label == c.entry) at = n.bounds;
    // Stops here if the label was not found, as the click below dereferences the bounds.
    ASSERT_TRUE(at) << c.entry;
    EXPECT_EQ(pending, (RecentSortChoice{.descending = true, .key = Key::DateCreated})) << "nothing chosen yet";
    kit.click((at->min_x + at->max_x) / 2, (at->min_y + at->max_y) / 2, body);
    EXPECT_EQ(pending, c.recorded) << c.entry;
    // The question is asked inside a frame because ImGui derives a popup's id from the current
    // window. The body is not run here, so nothing can reopen the popup.
    kit.frame([&] { EXPECT_FALSE(ImGui::IsPopupOpen("sort")) << c.entry; });
  }
}

}  // namespace
}  // namespace sketvane::ui
