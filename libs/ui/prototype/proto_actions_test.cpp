// The action list's open path through moves, opens and closes, the kind
// menu, the target candidates and the numbers and texts the settings send.

#include "ui/prototype/proto_actions.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "base/json/reader.hpp"
#include "doc/tree/tree.hpp"

namespace sketvane::ui {
namespace {

using doc::Action;
using Path = std::vector<std::size_t>;

// All layers get the same name and size, so tests differ only in parent, type and position.
// value() stops a test whose insertion was refused instead of letting it go on with a useless id.
doc::NodeId add(doc::Document& d, doc::NodeId parent, doc::NodeType type, double x, double y = 0) {
  return doc::insert_new_node(d, parent, doc::NodeKind::of_type(type), "L", x, y, 100, 100).value();
}

// The last case is the size guard: open {1} is shorter than row {1, 0, 0}, so the conditional is
// open but the action inside it is not.
TEST(ActionOpenPath, ARowIsOpenWhenTheOpenPathBeginsWithIt) {
  struct Case {
    Path open, row;
    bool is_open;
  };
  const Case cases[] = {
      {{0}, {0}, true},           {{0}, {1}, false},         {{1, 0, 2}, {1}, true},
      {{1, 0, 2}, {1, 0, 2}, true}, {{1, 0, 2}, {1, 0, 1}, false}, {{1, 0, 2}, {0}, false},
      {{}, {0}, false},           {{1}, {1, 0, 0}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(action_row_open(c.open, c.row), c.is_open) << c.open.size() << c.row.size();
}

// Each level is two entries, so {1, 0, 2, 1, 0} goes back to the action at {1, 0, 2} and not to a
// block.
TEST(ActionOpenPath, ClosingGoesToTheEnclosingConditional) {
  EXPECT_EQ(enclosing_path(Path{2}), Path{});
  EXPECT_EQ(enclosing_path(Path{}), Path{});
  EXPECT_EQ(enclosing_path(Path{1, 0, 2}), Path{1});
  EXPECT_EQ(enclosing_path(Path{1, 0, 2, 1, 0}), (Path{1, 0, 2}));
}

// In the last case the open path {1} is shorter than the list's path {1, 0}, so the function
// returns it before looking for an entry to shift.
TEST(ActionOpenPath, AMoveKeepsTheSameActionOpen) {
  struct Case {
    Path open, parent;
    std::size_t from, to;
    Path after;
  };
  const Case cases[] = {
      {{2}, {}, 2, 0, {0}},             // the open action dragged to the top
      {{0}, {}, 2, 0, {1}},             // another arrives above it
      {{1}, {}, 0, 2, {0}},             // one leaves from above it
      {{1}, {}, 2, 3, {1}},             // a move below it
      {{1, 0, 2}, {}, 1, 0, {0, 0, 2}}, // the conditional holding it moves
      {{1, 0, 2}, {1, 0}, 2, 0, {1, 0, 0}},
      {{1, 0, 2}, {1, 1}, 2, 0, {1, 0, 2}},  // another block's list
      {{1}, {1, 0}, 0, 1, {1}},              // the list below the open conditional itself
  };
  for (const Case& c : cases)
    EXPECT_EQ(open_path_after_move(c.open, c.parent, c.from, c.to), c.after) << c.from << "->" << c.to;
}

// Each rejected text fails a different way: no path, a path that is no array, a negative number
// and a string. The good entry before -1 must not come back as a partial path.
TEST(ActionOpenPath, AMoveAnswersItsNewPathOnlyAsUnsignedNumbers) {
  EXPECT_EQ(moved_action_path(base::json::parse(R"({"path":[1,0,3]})").value()), (Path{1, 0, 3}));
  for (const char* text : {R"({})", R"({"path":3})", R"({"path":[1,-1]})", R"({"path":["0"]})"})
    EXPECT_FALSE(moved_action_path(base::json::parse(text).value())) << text;
}

TEST(ActionKinds, TheMenuListsElevenKindsInSixGroupsAndEveryKindHasItsLabel) {
  std::vector<std::string_view> labels;
  // Starts at 1 because the first entry has no separator before it; five separators then make six
  // groups.
  int groups = 1;
  for (const ProtoMenuEntry& e : action_kind_entries()) {
    labels.push_back(e.label);
    groups += e.separator_before ? 1 : 0;
  }
  EXPECT_EQ(labels, (std::vector<std::string_view>{"Navigate to", "Change to", "Back", "Scroll to", "Open link",
                                                   "Open overlay", "Swap overlay", "Close overlay", "Set variable",
                                                   "Set variable mode", "Conditional"}));
  EXPECT_EQ(groups, 6);
  // The menu and the label table have different orders, so these check the table by itself. The
  // last two kinds would get wrong labels if an entry were missing or inserted before them.
  EXPECT_EQ(action_kind_label(Action{Action::OpenOverlay{}}), "Open overlay");
  EXPECT_EQ(action_kind_label(Action{Action::SetVariableMode{}}), "Set variable mode");
  EXPECT_EQ(action_kind_label(Action{Action::Conditional{}}), "Conditional");
}

// Id 1 is the page of a new document. Section t lies inside s and must follow it, which the plain
// order of the page's children would not show.
TEST(ActionTargets, NavigateOffersTheFramesThenTheSectionsOutsideIn) {
  doc::Document d("Plan");
  const doc::NodeId a = add(d, 1, doc::NodeType::Frame, 0);
  const doc::NodeId b = add(d, 1, doc::NodeType::Frame, 200);
  const doc::NodeId s = add(d, 1, doc::NodeType::Section, 1000);
  const doc::NodeId t = add(d, s, doc::NodeType::Section, 1010);
  EXPECT_EQ(navigate_candidates(d, 1), (std::vector<doc::NodeId>{a, b, s, t}));
  EXPECT_TRUE(navigate_candidates(d, std::nullopt).empty());
}

TEST(ActionTargets, ScrollToOffersAtMostTheFirst400LayersOfTheTopLevelFrame) {
  doc::Document d("Plan");
  const doc::NodeId f = add(d, 1, doc::NodeType::Frame, 0);
  std::vector<doc::NodeId> inside;
  // Well above the limit of 400, so the cut really happens.
  for (int i = 0; i < 1000; ++i) inside.push_back(add(d, f, doc::NodeType::Rectangle, 1, 1));
  const std::vector<doc::NodeId> candidates = scroll_candidates(d, inside[5]);
  const std::vector<doc::NodeId> expected = [&] {
    // Position 0 is the frame. Taking 1 to 400 checks that the frame is dropped before the cut;
    // the other order would give 399 layers.
    std::vector<doc::NodeId> ids = doc::subtree_ids(d, f);
    return std::vector<doc::NodeId>(ids.begin() + 1, ids.begin() + 401);
  }();
  EXPECT_EQ(candidates, expected);
  EXPECT_EQ(std::count(candidates.begin(), candidates.end(), f), 0);
  // A rectangle on the page lies in no frame.
  EXPECT_TRUE(scroll_candidates(d, add(d, 1, doc::NodeType::Rectangle, 5000)).empty());
}

// Both signs of a half and both limits are covered. Infinity must give nothing instead of the
// limit it would be clamped to.
TEST(ActionSettings, OffsetsAreClampedAndRoundedHalfAwayFromZero) {
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  const std::pair<double, std::optional<double>> cases[] = {
      {12.5, 13}, {-12.5, -13}, {12.4, 12}, {250000, 100000}, {-250000, -100000}, {nan, std::nullopt},
      {inf, std::nullopt}, {0, 0}};
  for (const auto& [typed, sent] : cases) EXPECT_EQ(offset_to_send(typed), sent) << typed;
  // Half of 70 - 6 is 32, so this checks the minimum of 36; the next line checks the plain
  // division.
  EXPECT_EQ(offset_field_width(70.0f), 36.0f);
  EXPECT_EQ(offset_field_width(206.0f), 100.0f);
}

TEST(ActionSettings, OffsetEditsKeepTheOtherAxisAndEveryOtherField) {
  // The Y value is not zero, so the test would notice if editing X reset it.
  const Action::ScrollTo scroll{7, geom::Point{0, 7}};
  EXPECT_EQ(scroll_with_offset(scroll, 0, 13), (Action{Action::ScrollTo{7, geom::Point{13, 7}}}));
  Action::OpenOverlay overlay;
  overlay.dest = 9;
  overlay.position = doc::OverlayPosition::Manual;
  overlay.close_on_outside = false;
  overlay.background = default_overlay_background();
  // Copied before the offset is set and compared as a whole, so a change to any other field of the
  // overlay fails the test. The fields set above differ from a plain overlay for the same reason.
  Action::OpenOverlay expected = overlay;
  expected.offset = geom::Point{0, 40};
  // Without an offset ("Auto") the other axis starts at 0.
  EXPECT_EQ(overlay_with_offset(overlay, 1, 40), Action{expected});
  EXPECT_EQ(default_overlay_background(), (doc::Color{0, 0, 0, 0.25f}));
}

// The second case uses a no-break space and an em space, which a trim of ASCII white space would
// leave in place.
TEST(ActionSettings, ALinkIsTrimmedAndMayBeEmpty) {
  EXPECT_EQ(link_action("  https://example.test/a \t"), (Action{Action::OpenUrl{"https://example.test/a"}}));
  EXPECT_EQ(link_action("\u00a0x\u2003"), (Action{Action::OpenUrl{"x"}}));
  EXPECT_EQ(link_action(""), (Action{Action::OpenUrl{""}}));
}

}  // namespace
}  // namespace sketvane::ui
