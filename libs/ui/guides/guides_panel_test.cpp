#include "ui/guides/guides_panel.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "base/json/reader.hpp"
#include "base/json/writer.hpp"
#include "doc/tree/geometry.hpp"
#include "engine/core/overlay_json.hpp"
#include "ui/runner_test_support.hpp"

namespace sketvane::ui {
namespace {

namespace json = base::json;

// A canvas of 1200 × 800 at the window's origin whose view shows the page
// at zoom 1 with page point = screen point, rulers on.
struct GuidesTest : testing::AppFixture {
  WidgetMemory memory;
  const Rect canvas{0, 0, 1200, 800};

  void SetUp() override {
    AppFixture::SetUp();
    engine::ViewState& v = app->engine.active_tab()->view;
    v.center_x = 600;
    v.center_y = 400;
    v.zoom = 1;
    v.view_width = 1200;
    v.view_height = 800;
    v.rulers = true;
    v.snap_pixel = true;
  }
  engine::OpenDoc& tab() { return *app->engine.active_tab(); }
  doc::NodeId page() { return *tab().page; }
  const doc::Document& document() { return *tab().document; }

  json::Value run(std::string_view command, std::string_view args) {
    auto parsed = json::parse(args);
    EXPECT_TRUE(parsed) << args;
    auto done = app->run_command(command, *parsed);
    EXPECT_TRUE(done) << command << ": " << notice_text();
    return done.value_or(json::Value());
  }
  doc::NodeId make(std::string_view type, double x, double y, double w, double h) {
    const json::Value made = run("node.create", R"({"type":")" + std::string(type) + R"(","x":)" + std::to_string(x) +
                                                    R"(,"y":)" + std::to_string(y) + R"(,"width":)" +
                                                    std::to_string(w) + R"(,"height":)" + std::to_string(h) + "}");
    return made.find("id") ? made.find("id")->as_u64() : 0;
  }

  GuidePanelResult at(float x, float y, bool pressed = false, bool released = false, bool down = false,
                      bool alt = false) {
    return guides_panel(*app, memory, canvas, GuidePointer{x, y, pressed, released, down, alt, false, false});
  }
  // Press at `from`, move to `to` over a frame, release there.
  void drag(std::array<float, 2> from, std::array<float, 2> to, bool alt = false) {
    EXPECT_TRUE(at(from[0], from[1], true, false, true, alt).taken);
    EXPECT_TRUE(at((from[0] + to[0]) / 2, (from[1] + to[1]) / 2, false, false, true, alt).taken);
    EXPECT_TRUE(at(to[0], to[1], false, false, true, alt).taken);
    EXPECT_TRUE(at(to[0], to[1], false, true, false, alt).taken);
    EXPECT_FALSE(guide_drag(memory)) << "the release ends the drag";
  }
  const std::vector<doc::Guide>& page_guides() {
    return document().node(page())->as<doc::NodeKind::Page>()->guides;
  }
  const std::vector<doc::Guide>& frame_guides(doc::NodeId id) { return document().node(id)->rare().guides; }
  std::vector<std::string> commands_since(std::size_t from) const {
    std::vector<std::string> out;
    const auto& log = app->engine.command_log;
    for (std::size_t i = from; i < log.size(); ++i) out.push_back(log[i].first + " " + json::to_string(log[i].second));
    return out;
  }
};

TEST_F(GuidesTest, RulersOffCornerAndBands) {
  tab().view.rulers = false;
  EXPECT_FALSE(at(300, 10, true).taken);
  tab().view.rulers = true;
  EXPECT_TRUE(at(10, 10, true).taken) << "the corner takes the pointer";
  EXPECT_FALSE(guide_drag(memory)) << "and does nothing";
  const GuidePanelResult top = at(300, 10);
  EXPECT_TRUE(top.taken);
  EXPECT_EQ(top.cursor, GuideCursor::ResizeVertical);
  EXPECT_EQ(at(10, 300).cursor, GuideCursor::ResizeHorizontal);
  const GuidePanelResult edge = at(300, 20, true);
  EXPECT_TRUE(edge.taken);
  EXPECT_EQ(edge.cursor, std::nullopt) << "the band's inner edge is like the corner";
  EXPECT_FALSE(guide_drag(memory));
  EXPECT_FALSE(at(300, 300).taken) << "no guide there";
}

// Out of the top ruler onto the page: a horizontal page guide, at a whole
// number with pixel snapping and to two decimals without; released inside
// the ruler it is not made.
TEST_F(GuidesTest, NewPageGuides) {
  drag({300, 10}, {300, 15});
  EXPECT_TRUE(page_guides().empty());
  const std::size_t from = app->engine.command_log.size();
  drag({300, 10}, {300, 250.6f});
  ASSERT_EQ(page_guides().size(), 1u);
  EXPECT_FALSE(page_guides()[0].vertical);
  EXPECT_EQ(page_guides()[0].offset, 251);
  EXPECT_EQ(commands_since(from), std::vector<std::string>{R"(guide.add {"offset":251.0,"vertical":false})"});
  tab().view.snap_pixel = false;
  drag({10, 300}, {410.6f, 300});
  ASSERT_EQ(page_guides().size(), 2u);
  EXPECT_TRUE(page_guides()[1].vertical);
  EXPECT_NEAR(page_guides()[1].offset, 410.6, 1e-4);
}

// Over a top-level frame the guide is the frame's, in its own axes; over
// a section it goes to the page; a frame turned a quarter gets the other
// axis.
TEST_F(GuidesTest, NewGuidesOnFramesAndSections) {
  const doc::NodeId frame = make("frame", 100, 100, 400, 300);
  drag({10, 300}, {150, 300});
  ASSERT_EQ(frame_guides(frame).size(), 1u);
  EXPECT_TRUE(frame_guides(frame)[0].vertical);
  EXPECT_EQ(frame_guides(frame)[0].offset, 50);
  EXPECT_TRUE(page_guides().empty());

  const doc::NodeId section = make("section", 700, 100, 300, 300);
  drag({10, 300}, {750, 300});
  EXPECT_TRUE(frame_guides(section).empty());
  ASSERT_EQ(page_guides().size(), 1u);
  EXPECT_EQ(page_guides()[0].offset, 750);

  const doc::NodeId turned = make("frame", 100, 500, 200, 100);
  run("node.set", R"({"ids":[)" + std::to_string(turned) + R"(],"props":{"rotation":90}})");
  const std::optional<geom::Bounds> box = doc::world_bounds(document(), turned);
  ASSERT_TRUE(box);
  const float cx = static_cast<float>(std::round((box->x0 + box->x1) / 2));
  const float cy = static_cast<float>((box->y0 + box->y1) / 2);
  drag({10, 300}, {cx, cy});
  ASSERT_EQ(frame_guides(turned).size(), 1u) << "a vertical line on screen";
  EXPECT_FALSE(frame_guides(turned)[0].vertical) << "horizontal in the frame's own axes";
  const auto line = frame_guide_line(document(), turned, false, frame_guides(turned)[0].offset);
  ASSERT_TRUE(line);
  EXPECT_NEAR((*line)[0], (*line)[2], 1e-6) << "shows vertical on the page";
  EXPECT_NEAR((*line)[0], cx, 1e-6);
}

// What lies on top decides only when it could hold the guide: a loose
// shape over a frame leaves the guide to the frame, a locked frame passes
// it on to the page, and a group holding a frame gives the page too.
TEST_F(GuidesTest, NewGuidesPassOverWhatCannotHoldThem) {
  const doc::NodeId frame = make("frame", 100, 100, 400, 300);
  const doc::NodeId note = make("rectangle", 120, 120, 100, 100);
  drag({10, 150}, {150, 150});
  ASSERT_EQ(frame_guides(frame).size(), 1u) << "the rectangle above the frame does not take the guide";
  EXPECT_EQ(frame_guides(frame)[0].offset, 50);
  EXPECT_TRUE(frame_guides(note).empty());
  EXPECT_TRUE(page_guides().empty());

  run("node.set", R"({"ids":[)" + std::to_string(frame) + R"(],"props":{"locked":true}})");
  drag({10, 150}, {160, 150});
  EXPECT_EQ(frame_guides(frame).size(), 1u) << "a locked frame takes no new guide";
  ASSERT_EQ(page_guides().size(), 1u);
  EXPECT_EQ(page_guides()[0].offset, 160);

  const doc::NodeId inner = make("frame", 700, 100, 200, 200);
  const doc::NodeId other = make("rectangle", 950, 100, 20, 20);
  run("select.set", R"({"ids":[)" + std::to_string(inner) + "," + std::to_string(other) + "]}");
  run("object.group", "{}");
  drag({10, 200}, {750, 200});
  EXPECT_TRUE(frame_guides(inner).empty()) << "a frame in a group is not directly on the page";
  ASSERT_EQ(page_guides().size(), 2u);
  EXPECT_EQ(page_guides()[1].offset, 750);
}

// With the move tool a guide is picked: moved, duplicated with Alt, and
// removed when dropped onto its ruler.
TEST_F(GuidesTest, MoveDuplicateAndRemove) {
  run("guide.add", R"({"vertical":true,"offset":300})");
  EXPECT_EQ(at(302, 400).cursor, GuideCursor::ResizeHorizontal) << "within 3 points";
  EXPECT_FALSE(at(304, 400).taken);
  drag({301, 400}, {350, 400});
  ASSERT_EQ(page_guides().size(), 1u);
  EXPECT_EQ(page_guides()[0].offset, 350);
  EXPECT_EQ(tab().edit.selected_guide, (std::pair<doc::NodeId, std::uint32_t>{page(), 0}));

  drag({350, 400}, {420, 400}, true);
  ASSERT_EQ(page_guides().size(), 2u);
  EXPECT_EQ(page_guides()[0].offset, 350) << "the original stays";
  EXPECT_EQ(page_guides()[1].offset, 420);
  const std::size_t from = app->engine.command_log.size();
  drag({420, 400}, {10, 400}, true);
  EXPECT_EQ(page_guides().size(), 2u) << "a duplicate dropped on the ruler is not made";
  drag({420, 400}, {420, 500});
  EXPECT_EQ(page_guides().size(), 2u);
  EXPECT_EQ(commands_since(from).size(), 2u) << "two selections; the drop in place moves nothing";
  drag({420, 400}, {10, 400});
  ASSERT_EQ(page_guides().size(), 1u);
  EXPECT_EQ(page_guides()[0].offset, 350);
}

TEST_F(GuidesTest, OnlyTheMoveToolPicksGuides) {
  run("guide.add", R"({"vertical":true,"offset":300})");
  app->engine.tool = engine::Tool::Text;
  EXPECT_FALSE(at(300, 400, true).taken);
  drag({300, 10}, {300, 200});
  EXPECT_EQ(page_guides().size(), 2u) << "the rulers still make guides";
}

// A right click selects the guide and asks for the context menu.
TEST_F(GuidesTest, RightClickSelectsAndOpensTheMenu) {
  const doc::NodeId frame = make("frame", 100, 100, 400, 300);
  run("guide.add", R"({"vertical":false,"offset":40,"frame":)" + std::to_string(frame) + "}");
  GuidePointer in{200, 140};
  in.secondary_click = true;
  const GuidePanelResult r = guides_panel(*app, memory, canvas, in);
  EXPECT_TRUE(r.taken);
  EXPECT_TRUE(r.context_menu);
  EXPECT_EQ(tab().edit.selected_guide, (std::pair<doc::NodeId, std::uint32_t>{frame, 0}));
  EXPECT_FALSE(guide_drag(memory));
}

// Escape, or a button found up without a release, ends the drag with no
// command.
TEST_F(GuidesTest, CancelledDrags) {
  const std::size_t from = app->engine.command_log.size();
  at(300, 10, true, false, true);
  at(300, 200, false, false, true);
  ASSERT_TRUE(guide_preview(memory));
  EXPECT_EQ(guide_preview(memory)->offset, 200);
  GuidePointer escape{300, 220, false, false, true, false, false, true};
  EXPECT_TRUE(guides_panel(*app, memory, canvas, escape).taken);
  EXPECT_FALSE(guide_drag(memory));
  EXPECT_FALSE(guide_preview(memory));
  at(300, 230, false, true, false);

  at(300, 10, true, false, true);
  at(300, 200, false, false, false);
  EXPECT_FALSE(guide_drag(memory)) << "the release went elsewhere";
  EXPECT_TRUE(commands_since(from).empty());
  EXPECT_TRUE(page_guides().empty());
}

TEST_F(GuidesTest, TheListIsKeptPerSnapshot) {
  const doc::NodeId frame = make("frame", 100, 100, 400, 300);
  run("guide.add", R"({"vertical":true,"offset":10})");
  run("guide.add", R"({"vertical":true,"offset":20,"frame":)" + std::to_string(frame) + "}");
  const auto first = collect_guides(app->engine, memory);
  ASSERT_EQ(first->size(), 2u);
  EXPECT_EQ((*first)[0].kind, GuideKind::Page);
  EXPECT_EQ((*first)[1].kind, GuideKind::Frame);
  EXPECT_EQ((*first)[1].line, (std::array<double, 4>{120, 100, 120, 400}));
  EXPECT_EQ(collect_guides(app->engine, memory).get(), first.get()) << "the same snapshot, the same list";
  run("guide.add", R"({"vertical":false,"offset":5})");
  EXPECT_EQ(collect_guides(app->engine, memory)->size(), 3u);
  run("node.set", R"({"ids":[)" + std::to_string(frame) + R"(],"props":{"visible":false}})");
  EXPECT_EQ(collect_guides(app->engine, memory)->size(), 2u) << "a hidden frame's guides are not picked";
}

// With Alt held during a drag the panel leaves the distances from the
// preview to the edges beside it, in the selection's top frame or else the
// frame the guide lands in; the release, Escape and Alt let go clear them.
TEST_F(GuidesTest, DistanceLinesWhileAltIsHeld) {
  const doc::NodeId frame = make("frame", 100, 100, 300, 200);
  const doc::NodeId child =
      doc::NodeId(run("node.create", R"({"type":"rectangle","parent":)" + std::to_string(frame) +
                                         R"(,"x":20,"y":20,"width":40,"height":30})")
                      .find("id")
                      ->as_u64());
  run("select.none", "{}");
  auto lines = [&] {
    std::vector<std::string> out;
    for (const engine::MeasureLine& l : app->guide_distances)
      out.push_back(json::to_string(engine::measure_line_to_value(l)));
    return out;
  };
  const std::vector<std::string> in_frame{
      R"({"dashed":false,"label":"40","x0":160.0,"x1":200.0,"y0":135.0,"y1":135.0})",
      R"({"dashed":false,"label":"200","x0":200.0,"x1":400.0,"y0":200.0,"y1":200.0})"};
  // Out of the left ruler into the frame: without Alt nothing, with it the
  // child's right edge and the frame's.
  at(10, 250, true, false, true);
  at(200, 250, false, false, true);
  EXPECT_TRUE(lines().empty());
  at(200, 250, false, false, true, true);
  EXPECT_EQ(lines(), in_frame);
  at(200, 250, false, false, true, false);
  EXPECT_TRUE(lines().empty()) << "Alt let go";
  at(200, 250, false, false, true, true);
  at(200, 250, false, true, false, true);
  EXPECT_TRUE(lines().empty()) << "the release frame";
  ASSERT_EQ(frame_guides(frame).size(), 1u);

  // Over the page beside the frame, nothing selected: a page guide with no
  // frame to measure in.
  at(10, 250, true, false, true, true);
  at(600, 250, false, false, true, true);
  EXPECT_TRUE(lines().empty());
  GuidePointer escape{600, 250, false, false, true, true, false, true};
  guides_panel(*app, memory, canvas, escape);
  at(600, 250, false, true, false, true);

  // With the child selected its top frame measures a page guide above it.
  run("select.set", R"({"ids":[)" + std::to_string(child) + "]}");
  at(10, 50, true, false, true, true);
  at(200, 50, false, false, true, true);
  ASSERT_TRUE(guide_preview(memory));
  EXPECT_EQ(guide_preview(memory)->kind, GuideKind::Page);
  EXPECT_EQ(lines(), in_frame);
  guides_panel(*app, memory, canvas, escape);
  EXPECT_TRUE(lines().empty()) << "Escape";

  // A frame guide moved inside a frame turned 30° is askew on the page.
  run("select.none", "{}");
  run("node.set", R"({"ids":[)" + std::to_string(frame) + R"(],"props":{"rotation":30}})");
  const auto line = frame_guide_line(document(), frame, true, frame_guides(frame)[0].offset);
  ASSERT_TRUE(line);
  const float gx = static_cast<float>(((*line)[0] + (*line)[2]) / 2);
  const float gy = static_cast<float>(((*line)[1] + (*line)[3]) / 2);
  at(gx, gy, true, false, true, true);
  ASSERT_TRUE(guide_drag(memory));
  at(gx + 5, gy, false, false, true, true);
  ASSERT_TRUE(guide_preview(memory));
  EXPECT_TRUE(lines().empty());
}

TEST(GuideGeometry, CursorsByAngle) {
  EXPECT_EQ(guide_hover_cursor({0, 0, 10, 0}), GuideCursor::ResizeVertical);
  EXPECT_EQ(guide_hover_cursor({0, 0, 0, 10}), GuideCursor::ResizeHorizontal);
  EXPECT_EQ(guide_hover_cursor({0, 10, 0, 0}), GuideCursor::ResizeHorizontal);
  EXPECT_EQ(guide_hover_cursor({0, 0, 10, 10}), GuideCursor::ResizeNeSw);
  EXPECT_EQ(guide_hover_cursor({0, 10, 10, 0}), GuideCursor::ResizeNwSe);
}

}  // namespace
}  // namespace sketvane::ui
