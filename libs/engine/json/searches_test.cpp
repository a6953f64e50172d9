/*
 * Table-driven tests for the search helpers that pick layers, outline points, segments and ids out
 * of lists. The tests share no state: each builds its own input, and its rows only read it, so
 * their order does not matter. Row loops use EXPECT rather than ASSERT, so one failing row does
 * not hide the later ones, and the row's `what` text names it in the failure message.
 */
#include "engine/json/searches.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "doc/tree/document_test_fixture.hpp"

namespace sketvane::engine {
namespace {

using doc::NodeType;
using Ids = std::vector<std::uint64_t>;

TEST(Searches, SlotBoundElsewhere) {
  doc::testing::TestDoc t;
  const NodeId a = t.add(NodeType::Frame, 1);
  const NodeId b = t.add(NodeType::Frame, 1);
  const NodeId c = t.add(NodeType::Frame, 1);
  t.edit(a).rare_mut().prop_refs["slot"] = "Body";
  t.edit(b).rare_mut().prop_refs["slot"] = "Footer";
  // The near-miss keys hold a value no real "slot" entry has, so a search for "Header" could match
  // only through a wrong key.
  t.edit(c).rare_mut().prop_refs["Slot"] = "Header";
  t.edit(c).rare_mut().prop_refs["slots"] = "Header";
  struct Row {
    std::string_view what;
    Ids layers;
    // Rows with no layer to leave out pass 0, an id that none of their layer lists contains.
    NodeId excluded;
    std::string_view name;
    bool bound;
  };
  const Row rows[] = {
      {"another layer bound to the name", {a, b}, b, "Body", true},
      {"the excluded layer itself does not count", {a, b}, a, "Body", false},
      {"a slot of another name does not count", {b}, 0, "Body", false},
      {"keys \"Slot\" and \"slots\" are not \"slot\"", {c}, 0, "Header", false},
      {"names compare case-sensitively", {a}, 0, "body", false},
      {"ids the document doesn't hold are skipped", {999, a}, 0, "Body", true},
      {"no layers", {}, 0, "Body", false},
  };
  for (const Row& r : rows)
    EXPECT_EQ(slot_bound_elsewhere(t.doc, r.layers, r.excluded, r.name), r.bound) << r.what;
}

TEST(Searches, FirstWidgetFrame) {
  doc::testing::TestDoc t;
  const NodeId outer = t.add(NodeType::Frame, 1);
  const NodeId group = t.add(NodeType::Group, outer);
  const NodeId plain = t.add(NodeType::Frame, outer);
  const NodeId component = t.add(NodeType::Component, 1);
  // The same key goes on three node types, so only the type can rule out the group and the
  // component.
  for (NodeId id : {outer, group, component})
    t.edit(id).rare_mut().plugin_data[std::string(kWidgetDataKey)] = "";
  // A frame without the widget key shows the opposite case: being a frame is not enough either.
  t.edit(plain).rare_mut().plugin_data["other.key"] = "x";
  struct Row {
    std::string_view what;
    Ids layers;
    std::optional<NodeId> found;
  };
  const Row rows[] = {
      {"a group and a component with the key are passed over", {group, component, plain, outer}, outer},
      {"missing ids are skipped", {12345, outer}, outer},
      {"nothing qualifies", {group, plain}, std::nullopt},
      {"no layers", {}, std::nullopt},
  };
  for (const Row& r : rows) EXPECT_EQ(first_widget_frame(t.doc, r.layers), r.found) << r.what;
}

TEST(Searches, NearestOutlinePoint) {
  using P = OutlinePoint<int>;
  // The next double above 3.0, the smallest possible overshoot. At zoom 2 the radius is 6 / 2 = 3,
  // so this point must miss while exactly 3 still counts.
  const double hair_beyond_3 = std::nextafter(3.0, 4.0);
  struct Row {
    std::string_view what;
    std::vector<P> points;  // the first is the caller's starting pick
    double zoom;
    int picked;
  };
  const Row rows[] = {
      {"nearest within the radius wins", {{0, {2, 0}}, {1, {1, 0}}, {2, {0.5, 0}}}, 1, 2},
      {"equal distances keep the earlier", {{0, {1, 0}}, {1, {0, 1}}, {2, {-1, 0}}}, 1, 0},
      {"exactly at 6 / zoom counts (zoom 2: radius 3)", {{0, {5, 5}}, {1, {3, 0}}}, 2, 1},
      {"a hair beyond the radius does not", {{0, {5, 5}}, {1, {hair_beyond_3, 0}}}, 2, 0},
      {"zoom 0.5 gives radius 12", {{0, {20, 20}}, {1, {12, 0}}}, 0.5, 1},
      {"a NaN distance is skipped", {{0, {5, 5}}, {1, {std::nan(""), 0}}}, 1, 0},
      {"no usable radius keeps the start", {{0, {5, 5}}, {1, {0, 0}}}, std::nan(""), 0},
  };
  for (const Row& r : rows) {
    // `front()` and `subspan(1)` both need at least one point, so this table cannot have an empty
    // row.
    const P& first = r.points.front();
    // The start carries its distance from the origin, the point searched from below. It need not
    // be within the radius itself: {5, 5} is about 7.07 away, yet stays picked at zoom 2 when no
    // later point qualifies.
    const OutlinePick<int> start{first, std::hypot(first.at.x, first.at.y)};
    const auto rest = std::span<const P>(r.points).subspan(1);
    EXPECT_EQ(nearest_outline_point(start, rest, {0, 0}, r.zoom).point.ref, r.picked) << r.what;
  }
}

// The pick as callers make it: the first point within reach starts it.
TEST(Searches, NearestWithinReach) {
  using P = OutlinePoint<int>;
  struct Row {
    std::string_view what;
    std::vector<P> points;
    std::optional<int> picked;
  };
  // These rows run at zoom 1, so the reach is 6: points at 6.5 and 7 miss, while one at exactly 6
  // can start the pick and then lose to {1, 1}, about 1.41 away.
  const Row rows[] = {
      {"none within reach", {{0, {7, 0}}, {1, {0, 6.5}}}, std::nullopt},
      {"the points before the first within reach are passed over", {{0, {9, 0}}, {1, {5, 0}}, {2, {4, 0}}}, 2},
      {"a nearer point after the start wins", {{0, {6, 0}}, {1, {1, 1}}}, 1},
      {"of equal distances the earlier", {{0, {0, 3}}, {1, {3, 0}}}, 0},
      {"a point at no number is never the start", {{0, {std::nan(""), 0}}, {1, {2, 0}}}, 1},
      {"no points", {}, std::nullopt},
  };
  for (const Row& r : rows)
    EXPECT_EQ(nearest_within_reach<int>(r.points, {0, 0}, 1), r.picked) << r.what;
}

TEST(Searches, SegmentsClearOfAndIdsInNeither) {
  // A chain in which segment i joins vertices i and i + 1. Inner vertex 1 therefore touches
  // segments 0 and 1, while end vertex 3 touches only segment 2.
  const std::vector<doc::Segment> segments{{.a = 0, .b = 1}, {.a = 1, .b = 2}, {.a = 2, .b = 3}};
  struct Row {
    std::string_view what;
    Ids indices;
    Ids vertices;
    Ids kept;
  };
  const Row rows[] = {
      {"no vertices keeps every valid index in order", {2, 0, 1}, {}, {2, 0, 1}},
      {"an index at or beyond the count is dropped", {3, 1, 99}, {}, {1}},
      {"one end vertex in the list drops the segment", {0, 1, 2}, {3}, {0, 1}},
      {"a shared vertex drops both segments", {0, 1, 2}, {1}, {2}},
  };
  for (const Row& r : rows) EXPECT_EQ(segments_clear_of(r.indices, segments, r.vertices), r.kept) << r.what;

  // With nothing to exclude, the input comes back unsorted and with its repeated 5.
  EXPECT_EQ(ids_in_neither(Ids{5, 3, 5, 9}, Ids{}, Ids{}), (Ids{5, 3, 5, 9}));
  // Each list removes on its own: 3 goes by the first and 9 by the second, while the 1 that is not
  // in the input has no effect. Both 5s stay.
  EXPECT_EQ(ids_in_neither(Ids{5, 3, 5, 9}, Ids{3}, Ids{9, 1}), (Ids{5, 5}));
  EXPECT_EQ(ids_in_neither(Ids{}, Ids{1}, Ids{2}), Ids{});
}

}  // namespace
}  // namespace sketvane::engine
