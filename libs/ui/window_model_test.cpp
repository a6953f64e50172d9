/*
 * Checks the window model's pure functions by calling them with plain numbers and small hand-built
 * records, so no window or graphics context is opened. Sizes and zones are compared with worked
 * values at and around their limits. Titles, the window list and live marks are read from engine
 * objects that each test builds for itself, so the tests share no state and can run in any order.
 */
#include "ui/window_model.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "base/json/writer.hpp"
#include "engine/core/engine.hpp"

namespace sketvane::ui {
namespace {

TEST(WindowModelTest, TabWidths) {
  // Six characters give 64 + 7.2 * 6 = 107.2, which the lower limit raises to 120. Eight give
  // 121.6, the formula's own value, and thirty give 280, cut to 220.
  EXPECT_FLOAT_EQ(document_tab_width("Abcdef", false, false), 120.0f);
  EXPECT_NEAR(document_tab_width("Abcdefgh", false, false), 121.6f, 1e-4);
  EXPECT_FLOAT_EQ(document_tab_width(std::string(30, 'x'), false, false), 220.0f);
  // Characters, not bytes.
  EXPECT_FLOAT_EQ(document_tab_width("\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9", false, false),
                  document_tab_width("eeeeeeee", false, false));
  // Unsaved changes widen a tab only beside a live mark.
  EXPECT_FLOAT_EQ(document_tab_width("Abcdefgh", false, true), document_tab_width("Abcdefgh", false, false));
  // The live mark adds 18 and the unsaved mark beside it 12, hence the 30.
  EXPECT_NEAR(document_tab_width("Abcdefgh", true, true), 121.6f + 30.0f, 1e-4);
  // The label gives up 12 for the unsaved mark even without a live mark, where the tab itself does
  // not grow.
  EXPECT_FLOAT_EQ(document_tab_label_width(150, false, false) - document_tab_label_width(150, false, true), 12.0f);
}

TEST(WindowModelTest, BarGeometry) {
  // The distance here is exactly 80, which still counts as on the bar; 101.5 is 81.5 below the
  // centre line and -61 is 81 above it.
  EXPECT_FALSE(drag_leaves_bar(100.0f, 20.0f));
  EXPECT_TRUE(drag_leaves_bar(101.5f, 20.0f));
  EXPECT_TRUE(drag_leaves_bar(-61.0f, 20.0f));
  EXPECT_FLOAT_EQ(window_button_room(0), 0.0f);
  EXPECT_FLOAT_EQ(window_button_room(1), 138.0f);
  EXPECT_FLOAT_EQ(home_tab_left(0, 2), 76.0f);
  EXPECT_FLOAT_EQ(home_tab_left(0, 1), 8.0f);
  // The theme switch sits 24 from the right edge in mode 0, 162 in mode 1.
  EXPECT_FLOAT_EQ(window_button_room(1) + 24.0f, 162.0f);
}

TEST(WindowModelTest, EveryBorderPointHasExactlyOneZone) {
  const Rect window{100, 50, 900, 650};
  auto zones = resize_zones(window);
  // Steps of 0.5 are exact in a float, so the sweep lands precisely on the joins between corners
  // and edges. The rows lie in the top band, 50 to 55, and the bottom band, 645 to 650.
  for (float x = 100; x < 900; x += 0.5f) {
    for (float y : {50.0f, 52.0f, 54.5f, 645.0f, 649.5f}) {
      int count = 0;
      // A gap between zones would give 0 here and an overlap 2. Zones can touch without sharing a
      // point because a rectangle excludes its right and bottom sides.
      for (const auto& z : zones) count += z.rect.contains(x, y) ? 1 : 0;
      EXPECT_EQ(count, 1) << x << "," << y;
    }
  }
  // This point is 2 from both the left and the top side, so the corner must win over either edge.
  EXPECT_EQ(resize_zone_at(window, 102, 52, false), ResizeDirection::NorthWest);
  EXPECT_EQ(resize_zone_at(window, 500, 52, false), ResizeDirection::North);
  EXPECT_EQ(resize_zone_at(window, 897, 647, false), ResizeDirection::SouthEast);
  EXPECT_EQ(resize_zone_at(window, 500, 300, false), std::nullopt);
  EXPECT_EQ(resize_zone_at(window, 102, 52, true), std::nullopt);  // maximised
}

TEST(WindowModelTest, PanelWidths) {
  using P = std::pair<float, float>;
  // Both panels shrink to 200 and 240, which leaves 160 of the 600. The right panel alone keeps to
  // the same remainder: 600 - 160 = 440, while 700 - 160 = 540 is cut to 480.
  EXPECT_EQ(fit_panel_widths(600, true, 300, 300), P(200, 240));
  EXPECT_EQ(fit_panel_widths(2000, false, 300, 900), P(0, 480));
  EXPECT_EQ(fit_panel_widths(700, false, 300, 900), P(0, 480));
  EXPECT_EQ(fit_panel_widths(600, false, 300, 900), P(0, 440));
  // A width that is not finite, NaN or infinity, becomes 240 on either side, whereas a finite one
  // that is too small rises to 200 on the left and 240 on the right.
  EXPECT_EQ(fit_panel_widths(2000, true, std::nanf(""), INFINITY), P(240, 240));
  EXPECT_EQ(fit_panel_widths(2000, true, 100, 100), P(200, 240));
}

TEST(WindowModelTest, TitlesAndWindowList) {
  EXPECT_EQ(window_title(nullptr), "tallowbay UI");
  auto e = engine::Engine::from_document(doc::Document("Plan"));
  EXPECT_EQ(window_title(e.active_tab()), "Plan \u2013 tallowbay UI");
  // Replacing the saved document with a different one is what makes the tab count as unsaved; the
  // tab's own document is still "Plan".
  e.tabs[0].saved = engine::DocHandle(doc::Document("Other"));
  EXPECT_EQ(window_title(e.active_tab()), "Plan \u2022 \u2013 tallowbay UI");
  // A tab that no extra window lists belongs to the main window, so an empty list gives no id.
  EXPECT_EQ(window_of_tab({}, e.tabs[0].id), std::nullopt);
  std::vector<ExtraWindow> windows(1);
  windows[0].id = 3;
  windows[0].tabs = {e.tabs[0].id};
  EXPECT_EQ(window_of_tab(windows, e.tabs[0].id), 3u);
  // With no focused window given, the main window is reported as focused, and an engine without
  // tabs still yields its entry.
  EXPECT_EQ(base::json::to_string(window_list_json(engine::Engine(), {}, std::nullopt)),
            R"([{"active":null,"files":[],"focused":true,"id":0,"main":true,"title":"tallowbay UI"}])");
}

TEST(WindowModelTest, UnsavedQuestion) {
  EXPECT_EQ(unsaved_question({"A", "B"}), "Unsaved changes in A, B. Close the window and lose them?");
  EXPECT_EQ(unsaved_question({"Plan"}), "Unsaved changes in Plan. Close the window and lose them?");
}

// A tab shows the live mark of its own session while that session is live
// or reconnecting: "open only to you" while its file is on a server without
// share links, "in a live session" otherwise; its accessible text says so.
TEST(WindowModelTest, TabLiveMarks) {
  using Kind = engine::SessionStatus::Kind;
  struct Case {
    const char* what;
    std::uint64_t home_tab;
    Kind status;
    // Three states matter: no record, a record without links (false) and a record with links
    // (true). Only the second can give "open only to you"; a live session with no record at all
    // counts as an ordinary live session.
    std::optional<bool> shared;  // none: no share record
    TabLiveMark mark;
    const char* text;
  };
  const Case cases[] = {
      {"live, hosted without a share", 7, Kind::Live, std::nullopt, TabLiveMark::InLiveSession,
       "Plan, in a live session"},
      {"live, shared", 7, Kind::Live, true, TabLiveMark::InLiveSession, "Plan, in a live session"},
      {"reconnecting, not shared", 7, Kind::Reconnecting, false, TabLiveMark::OpenOnlyToYou,
       "Plan, online, open only to you"},
      {"still connecting", 7, Kind::Connecting, false, TabLiveMark::None, "Plan"},
      {"failed", 7, Kind::Failed, std::nullopt, TabLiveMark::None, "Plan"},
      {"another tab's session", 8, Kind::Live, std::nullopt, TabLiveMark::None, "Plan"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Built anew for each case, so no session or share record carries over to the next.
    engine::LiveState live;
    engine::LiveSession& session = live.sessions[1];
    session.id = 1;
    // The mark is asked for tab 7 below, so the case with home tab 8 shows that a live session
    // marks no tab but its own.
    session.home_tab = c.home_tab;
    session.status.kind = c.status;
    if (c.shared) {
      session.share.emplace();
      if (*c.shared) session.share->links = engine::Shared{};
    }
    EXPECT_EQ(tab_live_mark(live, 7), c.mark);
    EXPECT_EQ(tab_accessible_text("Plan", tab_live_mark(live, 7)), c.text);
  }
  EXPECT_EQ(tab_live_mark(engine::LiveState{}, 7), TabLiveMark::None);
}

}  // namespace
}  // namespace sketvane::ui
