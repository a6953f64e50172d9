/*
 * Runs the width point command and the page geometry on the fixture's straight line, layer 15,
 * where the expected numbers can be worked out by hand. Each case builds its own engine through
 * editing, which sets the stroke first and then enters vector edit mode. Commands are checked by
 * their JSON answer, the stored profile, the undo count and the selected point; refusals by their
 * full error text. The geometry tests call the mark, probe and hit functions directly. The line is
 * 100 long, so fraction t lies at x = 900 + 100 t.
 */
#include "engine/vectoredit/width_points.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/vectoredit/vector_test_fixture.hpp"

namespace sketvane::engine::vectoredit {
namespace {

using doc::WidthPoint;
using geom::Point;
using testing::vector_answer;
using Points = std::vector<WidthPoint>;

// Goes before the detail of each parameter error. The refusal outside edit mode is of another kind
// and does not carry it.
constexpr std::string_view kPrefix = "invalid parameters for `vector.edit.widthPoint`: ";

// The fixture's line (900, 0)..(1000, 0), 15, edited with the stroke
// weight and profile given.
Engine editing(double weight, std::optional<Points> profile = std::nullopt) {
  Engine e = testing::vector_edit_engine();
  // The stroke is written straight into the document, not through a command, so a test can start
  // from profiles such as an empty list of points.
  doc::Node* line = e.active_tab()->document.make_mut().get_node_mut(15);
  line->stroke.mut().weight = weight;
  if (profile) line->stroke.mut().width_profile = doc::WidthProfile{.points = *profile};
  // An error would come back as plain text, so the first six characters are enough to show that
  // edit mode was entered.
  EXPECT_EQ(vector_answer(e, "vector.edit.begin", R"({"id": 15})").substr(0, 6), R"({"id":)");
  return e;
}

// Keeps a missing profile apart from one without points, which the removal of the last point
// depends on.
std::optional<Points> profile_of(Engine& e) {
  const auto& p = e.active_tab()->document->node(15)->stroke->width_profile;
  if (!p) return std::nullopt;
  return p->points;
}

// Needs an open session, and the reference points into the engine, so the engine must outlive it.
const VectorEditSession& session_of(Engine& e) { return *e.active_tab()->edit.vector_edit; }

// A failed ASSERT leaves only this helper, not the calling test, but it does stop the loop from
// reading past the end of a shorter list.
void expect_points(const std::optional<Points>& got, const Points& want, const std::string& what) {
  ASSERT_TRUE(got) << what;
  ASSERT_EQ(got->size(), want.size()) << what;
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_NEAR((*got)[i].t, want[i].t, 1e-9) << what << " point " << i;
    EXPECT_NEAR((*got)[i].scale, want[i].scale, 1e-9) << what << " point " << i;
    EXPECT_NEAR((*got)[i].bias, want[i].bias, 1e-9) << what << " point " << i;
  }
}

TEST(WidthPoints, Commands) {
  struct Case {
    const char* name;
    double weight;
    std::optional<Points> profile;
    std::string args;
    std::string answer;
    Points expected;
  };
  const Points three{{0, 1, 0}, {0.5, 2, 0}, {1, 1, 0}};
  // Sizes are worked against weight 4. Width 10 gives scale 10 / 4 = 2.5. On the right side alone
  // it gives 5 there while the left keeps 1, so the scale is (5 + 1) / 2 = 3 and the bias (5 - 1)
  // / (5 + 1) = 2/3. In the capped case the right stops at 2000 against a left of 1, hence the
  // bias 1999/2001, and the mean 1000.5 is cut to 1000. A point added where one already lies goes
  // after it, so its index is 2.
  const std::vector<Case> cases{
      {"add to a stroke without points", 4, std::nullopt, R"({"t": 0.5})", R"({"index":1,"points":3})",
       {{0, 1, 0}, {0.5, 1, 0}, {1, 1, 0}}},
      {"add with a width", 4, std::nullopt, R"({"t": 0.5, "width": 10})", R"({"index":1,"points":3})",
       {{0, 1, 0}, {0.5, 2.5, 0}, {1, 1, 0}}},
      {"add one side", 4, std::nullopt, R"({"t": 0.5, "width": 10, "side": "right"})", R"({"index":1,"points":3})",
       {{0, 1, 0}, {0.5, 3, 2.0 / 3}, {1, 1, 0}}},
      {"add with a side in capitals", 4, std::nullopt, R"({"action": "add", "t": 0.5, "scale": 3, "side": "LEFT"})",
       R"({"index":1,"points":3})", {{0, 1, 0}, {0.5, 2, -0.5}, {1, 1, 0}}},
      {"add where a point is", 4, three, R"({"t": 0.5, "scale": 4})", R"({"index":2,"points":4})",
       {{0, 1, 0}, {0.5, 2, 0}, {0.5, 4, 0}, {1, 1, 0}}},
      {"a width without a weight samples", 0, three, R"({"t": 0.5, "width": 10})", R"({"index":2,"points":4})",
       {{0, 1, 0}, {0.5, 2, 0}, {0.5, 2, 0}, {1, 1, 0}}},
      {"set stops at the next point", 4, three, R"({"index": 1, "t": 0.9})", R"({"index":1,"points":3})",
       {{0, 1, 0}, {0.9, 2, 0}, {1, 1, 0}}},
      {"set past the next point", 4, three, R"({"index": 1, "t": 7, "scale": 1500})", R"({"index":1,"points":3})",
       {{0, 1, 0}, {1, 1000, 0}, {1, 1, 0}}},
      {"the first point down to 0", 4, {{{0.2, 1, 0}, {1, 1, 0}}}, R"({"action": "move", "index": 0, "t": -3})",
       R"({"index":0,"points":2})", {{0, 1, 0}, {1, 1, 0}}},
      {"one side up to 2000, the scale to 1000", 4, three,
       R"({"action": "set", "index": 0, "scale": 2500, "side": "right"})", R"({"index":0,"points":3})",
       {{0, 1000, 1999.0 / 2001}, {0.5, 2, 0}, {1, 1, 0}}},
      {"remove", 4, three, R"({"action": "remove", "index": 1})", R"({"index":null,"points":2})",
       {{0, 1, 0}, {1, 1, 0}}},
  };
  for (const Case& c : cases) {
    Engine e = editing(c.weight, c.profile);
    // Counted after edit mode has begun, so only the command's own step makes the difference.
    const std::size_t steps = e.active_tab()->undo.size();
    EXPECT_EQ(vector_answer(e, "vector.edit.widthPoint", c.args), c.answer) << c.name;
    expect_points(profile_of(e), c.expected, c.name);
    EXPECT_EQ(e.active_tab()->undo.size(), steps + 1) << c.name;
    // The character at position 9 is the first after {"index": and is read as the index, which
    // works only while the indexes in the cases have one digit. An answer with null expects no
    // selection.
    const std::optional<std::uint64_t> selected =
        c.answer.find("null") == std::string::npos ? std::optional<std::uint64_t>(c.answer[9] - '0') : std::nullopt;
    EXPECT_EQ(session_of(e).width_point, selected) << c.name;
  }
  // Removing the last point writes no profile at all.
  Engine last = editing(4, Points{{0.3, 2, 0}});
  EXPECT_EQ(vector_answer(last, "vector.edit.widthPoint", R"({"action": "delete", "index": 0})"),
            R"({"index":null,"points":0})");
  EXPECT_EQ(profile_of(last), std::nullopt);
}

TEST(WidthPoints, Refusals) {
  const Points three{{0, 1, 0}, {0.5, 2, 0}, {1, 1, 0}};
  // A profile with an empty list is refused like a missing one. Index 3 is the first one past the
  // end of three points, and an index without an action is taken as set. The explicit add ignores
  // its index and asks for t.
  const std::vector<std::tuple<std::optional<Points>, std::string, std::string>> cases{
      {three, R"({"t": 0.5, "side": "top"})", "side: left|right"},
      {three, R"({"action": "grow", "index": 0})", "action: add|set|remove"},
      {std::nullopt, R"({"index": 0, "t": 0.5})", "the stroke has no width points (add one first)"},
      {Points{}, R"({"action": "remove", "index": 0})", "the stroke has no width points (add one first)"},
      {three, R"({"index": 3})", "no such width point"},
      {three, R"({"action": "remove", "index": 1.5})", "`index` out of range"},
      {three, R"({"action": "set"})", "`index` must be a number"},
      {three, R"({"action": "add", "index": 0})", "`t` must be a number"},
  };
  for (const auto& [profile, args, detail] : cases) {
    Engine e = editing(4, profile);
    EXPECT_EQ(vector_answer(e, "vector.edit.widthPoint", args), std::string(kPrefix) + detail) << args;
  }
  // This engine has not begun vector edit mode, so the command stops before it looks at its
  // arguments.
  Engine plain = testing::vector_edit_engine();
  EXPECT_EQ(vector_answer(plain, "vector.edit.widthPoint", R"({"t": 0.5})"),
            "command `vector` is not available right now: not in vector edit mode");
}

TEST(WidthPoints, MarksOnThePage) {
  // Weight 40 along (900, 0)..(1000, 0): the right side is +y on the page.
  Engine e = editing(40, Points{{0, 1, 0}, {0.5, 2, 0.5}, {1, 0, 0}});
  const doc::Document& d = *e.active_tab()->document;
  const std::vector<WidthMark> marks = width_point_marks(d, session_of(e), 1);
  ASSERT_EQ(marks.size(), 3u);
  // Marks are compared exactly, without a tolerance. Scale 1 on weight 40 puts the edges 20 from
  // the centre.
  EXPECT_EQ(marks[0], (WidthMark{0, {900, 0}, {900, 20}, {900, -20}, 40, false}));
  // One-sided: 3 × 20 to the right, 1 × 20 to the left.
  EXPECT_EQ(marks[1], (WidthMark{1, {950, 0}, {950, 60}, {950, -20}, 80, true}));
  // No width: the handles stay 8 screen points out, 4 page units at zoom 2.
  EXPECT_EQ(marks[2], (WidthMark{2, {1000, 0}, {1000, 8}, {1000, -8}, 0, false}));
  EXPECT_EQ(width_point_marks(d, session_of(e), 2)[2].right, (Point{1000, 4}));
  // The state report shows them at a zoom of 1.
  const std::string state = vector_answer(e, "vector.edit.state");
  // The right end is listed before the left one in sides.
  EXPECT_NE(state.find(R"("widthPoints":[{"at":[900.0,0.0],"index":0,"oneSided":false,"sides":[[900.0,20.0],)"
                       R"([900.0,-20.0]],"width":40.0},)"),
            std::string::npos)
      << state;
  // A preview at a quarter of the way; without a profile the width is the
  // weight.
  const std::vector<WidthMark> probe = width_probe(d, 15, 0.25, 1);
  ASSERT_EQ(probe.size(), 1u);
  EXPECT_EQ(probe[0].index, WidthMark::kNoPoint);
  EXPECT_EQ(probe[0].centre, (Point{925, 0}));
  Engine plain = editing(40);
  // No profile means no marks to draw, yet the probe below still answers with the full weight, 20
  // to each side.
  EXPECT_TRUE(width_point_marks(*plain.active_tab()->document, session_of(plain), 1).empty());
  const std::vector<WidthMark> flat = width_probe(*plain.active_tab()->document, 15, 0.25, 1);
  ASSERT_EQ(flat.size(), 1u);
  EXPECT_EQ(flat[0], (WidthMark{WidthMark::kNoPoint, {925, 0}, {925, 20}, {925, -20}, 40, false}));
}

TEST(WidthPoints, HitsEndsBeforeCentres) {
  using H = WidthHover;
  // Point 1 has no width (its ends 8 out), point 2 sits 2 units further on.
  Engine e = editing(40, Points{{0, 1, 0}, {0.5, 0, 0}, {0.52, 1, 0}, {1, 1, 0}});
  const doc::Document& d = *e.active_tab()->document;
  struct Case {
    Point at;
    std::optional<H> expected;
  };
  // At (951.5, 0.5) both ends of point 1 are more than 7 away, so the centres decide and point 2,
  // 0.7 away, beats point 1 at 1.6. At (920, 10) the pointer is beyond the basic reach of 6 and
  // hits only because the stroke is wide enough there; at 30 it is outside the stroke as well.
  const std::vector<Case> cases{
      // 5.4 from point 1's right end, 3 from point 2's centre.
      {{952, 3}, H{H::Handle{1, HandleSide::Right}}},
      {{950, -7}, H{H::Handle{1, HandleSide::Left}}},
      {{951.5, 0.5}, H{H::Point{2}}},
      // On the stroke: which side of the centre line the pointer is on.
      {{920, 10}, H{H::Path{0.2, HandleSide::Right}}},
      {{920, -9}, H{H::Path{0.2, HandleSide::Left}}},
      {{920, 30}, std::nullopt},
  };
  for (const Case& c : cases) {
    const std::optional<H> hit = width_point_hit(d, session_of(e), c.at.x, c.at.y, 1);
    // A place on the path carries a computed fraction, so t gets a tolerance and the side is
    // compared by itself. Handles, centres and misses hold no computed fraction and are compared
    // whole.
    if (c.expected && std::holds_alternative<H::Path>(c.expected->value)) {
      ASSERT_TRUE(hit && std::holds_alternative<H::Path>(hit->value)) << c.at.x << " " << c.at.y;
      const auto& path = std::get<H::Path>(hit->value);
      EXPECT_NEAR(path.t, std::get<H::Path>(c.expected->value).t, 1e-9);
      EXPECT_EQ(path.side, std::get<H::Path>(c.expected->value).side);
    } else {
      EXPECT_EQ(hit, c.expected) << c.at.x << " " << c.at.y;
    }
  }
}

}  // namespace
}  // namespace sketvane::engine::vectoredit
