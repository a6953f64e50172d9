/*
 * Checks the state report as the text a client would get. One test compares the whole object, the
 * others read single keys through `key` after building a small prototype and playing it. The last
 * test is one sequence on one state: scrolling, navigating and going back build on each other, so
 * its steps cannot be reordered freely.
 */
#include "ui/present/present_report.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "base/json/reader.hpp"
#include "base/json/writer.hpp"
#include "ui/present/present_actions.hpp"
#include "ui/present/present_test_support.hpp"

namespace sketvane::ui {
namespace {

using namespace testing;
namespace json = base::json;

std::string report(const PresentState& s) { return json::to_string(present_state_json(s)); }
// `k` has to be a key of the report, because the result of the lookup is dereferenced without a
// test.
std::string key(const PresentState& s, std::string_view k) {
  const json::Value v = present_state_json(s);
  return json::to_string(*v.find(k));
}

// The whole text is compared, so a new, renamed or moved key has to be changed here as well as in
// the count.
TEST(PresentReport, AStateWithoutADocumentReportsItsDefaults) {
  const PresentState s = present_new(7);
  EXPECT_EQ(report(s),
            R"({"comments":false,"current":7,"device":null,"deviceColor":null,"deviceFrame":true,)"
            R"("flinging":false,"frameSize":null,"gamepad":false,"history":[],"hotspotFlash":false,)"
            R"("hotspotHints":true,"hotspots":[],"inspect":false,"inspected":null,"landscape":false,)"
            R"("name":null,"overlays":[],"pan":[0.0,0.0],"panRange":[0.0,0.0],"responsive":null,)"
            R"("scale":"fit","scroll":[0.0,0.0],"scrollRange":null,"start":7,"viewport":null,"waiting":0,)"
            R"("zoom":1.0})");
  EXPECT_EQ(present_state_json(s).as_object().size(), 27u);
}

TEST(PresentReport, DeviceColourAndOrientation) {
  struct Row {
    std::string device, colour;
    bool landscape;
    std::string want_colour, want_landscape;
  };
  // Colour names match by exact case, else the preset's first colour is reported. The last two
  // rows ask for landscape and still expect false.
  const Row rows[] = {
      {"iPhone 16", "Teal", false, R"("Teal")", "false"},
      {"iPhone 16", "teal", false, R"("Black")", "false"},
      {"iPhone 16", "Gold", true, R"("Black")", "true"},
      {"Desktop", "", true, R"("Silver")", "false"},
      {"None", "", true, "null", "false"},
  };
  for (const Row& r : rows) {
    Proto p;
    const NodeId f = p.frame("Home", 0, 0, 393, 2000);
    p.device(r.device, r.colour, r.landscape);
    const PresentState s = playing(p, f);
    EXPECT_EQ(key(s, "deviceColor"), r.want_colour) << r.device << " " << r.colour;
    EXPECT_EQ(key(s, "landscape"), r.want_landscape) << r.device;
  }
}

TEST(PresentReport, WhereThePlayerIs) {
  Proto p;
  p.device("iPhone 16");
  const NodeId a = p.frame("Home", 0, 0, 393, 1452);
  const NodeId b = p.frame("Two", 500, 0, 393, 852);
  const NodeId c = p.frame("Three", 1000, 0, 393, 852);
  p.rect(a, "Tall", 0, 0, 393, 1452);
  p.scrolls(a);
  PresentState s = playing(p, a);
  EXPECT_EQ(key(s, "name"), R"("Home")");
  EXPECT_EQ(key(s, "scrollRange"), "[0.0,600.0]") << "measured in the device's screen";
  EXPECT_EQ(key(s, "viewport"), "[393.0,852.0]");
  EXPECT_EQ(key(s, "frameSize"), "[393.0,1452.0]");
  EXPECT_EQ(key(s, "device"), R"("iPhone 16")");
  // The request of 5000 is clamped to the range: 1452 of content less 852 of screen leaves 600.
  ASSERT_TRUE(present_scroll_to(s, 0, 5000));
  EXPECT_EQ(key(s, "scroll"), "[0.0,600.0]");
  // Navigating records the frame being left, so two steps give Home, Two. Going back then takes
  // the last entry off.
  navigate_to_frame(s, b, 0, 0, 0, {}, 1, true, false);
  navigate_to_frame(s, c, 0, 0, 0, {}, 2, true, false);
  EXPECT_EQ(key(s, "history"), "[" + std::to_string(a) + "," + std::to_string(b) + "]");
  ASSERT_TRUE(run_prototype_actions(s, back(), {}, 0));
  EXPECT_EQ(key(s, "history"), "[" + std::to_string(a) + "]");
  // The hotspot is set by hand to bring in an infinite edge, which has to come out as null.
  s.hotspots = {{b, Rect{1, 2, std::numeric_limits<float>::infinity(), 4}}};
  EXPECT_EQ(key(s, "hotspots"), R"([{"id":)" + std::to_string(b) + R"(,"rect":[1.0,2.0,null,4.0]}])");
  s.pan_range = {300, 80};
  // No pan was made, so half of 300 is reported and the vertical 80 plays no part.
  EXPECT_EQ(key(s, "pan"), "[150.0,0.0]");
  s.zoom_mode = 2;
  EXPECT_EQ(key(s, "scale"), R"("fill")");
}

}  // namespace
}  // namespace sketvane::ui
