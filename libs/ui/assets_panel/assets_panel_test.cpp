// The Assets view drawn in frames of a toolkit without a window, driven by
// synthetic pointer input: what its headers, rows and texts do.

#include "ui/assets_panel/assets_panel.hpp"

#include <gtest/gtest.h>

#include <imgui.h>

#include <algorithm>
#include <tuple>

#include "doc/tree/geometry.hpp"
#include "doc/tree/tree.hpp"
#include "ui/a11y/a11y_state.hpp"
#include "ui/editor_app.hpp"
#include "ui/runner_test_support.hpp"
#include "ui/theme.hpp"
#include "ui/toolbar/headless_ui_test_support.hpp"

namespace sketvane::ui {
namespace {

using doc::NodeId;
using doc::NodeType;
using testing::Array;
using testing::Object;
using testing::Value;

// Opens a document with the component "Chip" inside the frame "Buttons", one style and one enabled
// library whose cache entry holds an error instead of content. Tests draw the panel, find what it
// showed through the published accessibility nodes, and click at the bounds of those nodes.
struct AssetsPanelFrames : testing::AppFixture {
  testing::ToolkitFrames toolkit{1200, 800};
  const Rect area{0, 0, 240, 800};
  NodeId chip = 0;

  void SetUp() override {
    AppFixture::SetUp();
    doc::Document d("Kit");
    // The parent id 1 is the new document's first page, which is why the folder header reads "Page
    // 1 / Buttons". The component needs the frame around it, or there would be no such folder to
    // open and close.
    const NodeId frame = *doc::insert_new_node(d, 1, doc::NodeKind::of_type(NodeType::Frame), "Buttons", 0, 0, 100, 100);
    chip = *doc::insert_new_node(d, frame, doc::NodeKind::of_type(NodeType::Component), "Chip", 0, 0, 10, 10);
    doc::Style brand;
    brand.id = "S:1";
    brand.name = "Brand";
    d.styles.mut().push_back(brand);
    d.libraries.make_mut().enabled = {{.id = "kit", .name = "Team kit", .path = "/nowhere/kit.sketvane"}};
    app = make_app(std::move(d));
    // What a failed read left in the cache.
    engine::cache_insert(app->engine.library_cache, "/nowhere/kit.sketvane",
                         {std::nullopt, std::unexpected(std::string("no such file"))});
  }
  // The closure reads `app` through the fixture each time it is drawn, so it still works after a
  // derived fixture has put another app in its place. The frame passed in is empty, without a
  // repaint callback, which the panel tests for before calling it.
  std::function<void()> draw() {
    return [this] {
      testing::begin_panel_window("root", 1200, 800);
      assets_panel(*app, area, {});
      ImGui::End();
    };
  }
  // Finds the first node with this role and label among those the panel last published. The result
  // is a copy: its bounds and its `expanded` are those of that frame and don't follow later ones.
  std::optional<A11yNode> node(A11yRole role, std::string_view label) {
    for (const A11yNode& n : a11y_nodes(widget_memory(ImGui::GetCurrentContext())))
      if (n.role == role && n.label == label) return n;
    return std::nullopt;
  }
  // The click, then a frame that draws what it did (actions run after
  // the listing is drawn).
  void click(const A11yNode& n) {
    toolkit.click((n.bounds.min_x + n.bounds.max_x) / 2, (n.bounds.min_y + n.bounds.max_y) / 2, draw());
    toolkit.frame(draw());
  }
  // Writes to the very entry the search box loads its text from at the start of a frame, so the
  // next frame filters by it without key presses.
  void filter(std::string text) {
    widget_memory(ImGui::GetCurrentContext()).store(widget_id("asset_filter"), std::move(text));
    toolkit.frame(draw());
  }
};

TEST_F(AssetsPanelFrames, AFolderHeaderClickedTwiceIsBackToItsFirstState) {
  toolkit.frame(draw());
  const std::optional<A11yNode> folder = node(A11yRole::Heading, "Page 1 / Buttons");
  ASSERT_TRUE(folder);
  EXPECT_EQ(folder->expanded, std::optional<bool>(true));
  ASSERT_TRUE(node(A11yRole::Button, "Chip"));
  click(*folder);
  // `folder` still holds the state from before the click, so the header is looked up again.
  EXPECT_EQ(node(A11yRole::Heading, "Page 1 / Buttons")->expanded, std::optional<bool>(false));
  EXPECT_FALSE(node(A11yRole::Button, "Chip")) << "a closed folder draws no tiles";
  // While searching the folder shows open, and the stored state stays.
  filter("chi");
  EXPECT_EQ(node(A11yRole::Heading, "Page 1 / Buttons")->expanded, std::optional<bool>(true));
  filter("");
  // The search must not have touched the stored state. Had it opened the folder for good, this
  // click would close it and the two checks after it would fail.
  click(*node(A11yRole::Heading, "Page 1 / Buttons"));
  EXPECT_EQ(node(A11yRole::Heading, "Page 1 / Buttons")->expanded, std::optional<bool>(true));
  EXPECT_TRUE(node(A11yRole::Button, "Chip"));
}

TEST_F(AssetsPanelFrames, AStyleWithNothingSelectedOnlyShowsTheNotice) {
  toolkit.frame(draw());
  // The counter is taken before the click; finding it unchanged afterwards shows that the click
  // made no edit, beyond the notice appearing.
  const std::uint64_t changes = app->engine.tabs[0].change_counter;
  const std::optional<A11yNode> row = node(A11yRole::ListItem, "Brand");
  ASSERT_TRUE(row);
  click(*row);
  EXPECT_EQ(notice_text(), "Select layers to apply the style to");
  EXPECT_EQ(app->engine.tabs[0].change_counter, changes);
}

TEST_F(AssetsPanelFrames, ALibraryThatCouldNotBeReadShowsWhyAndSearchesHideIt) {
  toolkit.frame(draw());
  // The section is there although the cache holds no document for the library, only an error.
  EXPECT_TRUE(node(A11yRole::Heading, "Team kit"));
  filter("chip");
  EXPECT_FALSE(node(A11yRole::Heading, "Team kit")) << "no match in it";
}

// A search keeps its text across edits: a component made or renamed while
// it is typed shows or goes at once.
TEST_F(AssetsPanelFrames, ASearchFollowsEditsToTheComponents) {
  filter("chi");
  ASSERT_TRUE(node(A11yRole::Button, "Chip"));
  // The new component is not selected, so the selection plays no part in the test. A failed
  // command is reported and gives the id 0.
  const auto create = [&](std::string_view name) {
    const std::optional<Value> made = app->run_command(
        "node.create", Value(Object{{"type", Value("component")}, {"name", Value(name)}, {"select", Value(false)}}));
    EXPECT_TRUE(made) << notice_text();
    return made ? made->find("id")->as_u64() : 0;
  };
  // "Chime" contains "chi" and "Bell" does not. The filter text stays the same, so a kept search
  // result that was not dropped after the edit would miss the new component.
  const NodeId chime = create("Chime");
  (void)create("Bell");
  toolkit.frame(draw());
  EXPECT_TRUE(node(A11yRole::Button, "Chime"));
  EXPECT_FALSE(node(A11yRole::Button, "Bell"));
  // After the rename neither the old name nor the new one may match: "Chime" no longer exists and
  // "Gong" doesn't contain "chi".
  ASSERT_TRUE(app->run_command("node.set", Value(Object{{"ids", Value(Array{Value(chime)})},
                                                         {"props", Value(Object{{"name", Value("Gong")}})}})))
      << notice_text();
  toolkit.frame(draw());
  EXPECT_FALSE(node(A11yRole::Button, "Chime"));
  EXPECT_FALSE(node(A11yRole::Button, "Gong"));
  filter("");
  EXPECT_TRUE(node(A11yRole::Button, "Gong"));
  EXPECT_TRUE(node(A11yRole::Button, "Bell"));
  // Typed on, the search narrows what it found; a shorter one widens again.
  for (const auto& [typed, gong, bell] : {std::tuple{"l", false, true}, std::tuple{"ll", false, true},
                                          std::tuple{"g", true, false}, std::tuple{"ng", true, false},
                                          std::tuple{"n", true, false}, std::tuple{"", true, true}}) {
    // The order of the texts matters, because each search may build on the one before. "ll"
    // contains "l" and narrows it; "g" doesn't contain "ll" and starts from everything; "ng"
    // narrows "g"; "n" is shorter than "ng" and has to start over.
    filter(typed);
    EXPECT_EQ(node(A11yRole::Button, "Gong").has_value(), gong) << typed;
    EXPECT_EQ(node(A11yRole::Button, "Bell").has_value(), bell) << typed;
  }
}

// A file of 300 paint styles and one rectangle, selected: the view draws
// only the style rows it shows (and one beyond each edge), and a row
// scrolled into view works like any other.
struct ManyStylesFrames : AssetsPanelFrames {
  NodeId rect = 0;
  void SetUp() override {
    // The base fixture runs first to set up the toolkit side; its app is then replaced below.
    // `chip` keeps an id from the replaced document and must not be used in these tests.
    AssetsPanelFrames::SetUp();
    doc::Document d("Styles");
    rect = *doc::insert_new_node(d, 1, doc::NodeKind::of_type(NodeType::Rectangle), "Box", 0, 0, 10, 10);
    for (int i = 0; i < 300; ++i) {
      doc::Style style;
      style.id = "S:" + std::to_string(i);
      style.name = "Colour " + std::to_string(i);
      // The styles are paint styles because the test checks the rectangle's fill after applying
      // one.
      style.kind.value = doc::StyleKind::Paint{{doc::solid_paint(doc::Color{1, 0, 0, 1})}};
      d.styles.mut().push_back(std::move(style));
    }
    app = make_app(std::move(d));
    // Without a selection a click on a row only shows a notice and applies nothing, so the
    // rectangle has to be selected beforehand.
    app->engine.tabs[0].selection = {rect};
  }
  // Counts the rows that were published in the last frame, which stands for the rows drawn. The
  // prefix keeps other list items out of the number.
  std::size_t style_rows() {
    std::size_t n = 0;
    for (const A11yNode& a : a11y_nodes(widget_memory(ImGui::GetCurrentContext())))
      n += a.role == A11yRole::ListItem && a.label.starts_with("Colour ");
    return n;
  }
};

TEST_F(ManyStylesFrames, OnlyTheRowsInViewAreDrawnAndAScrolledRowApplies) {
  toolkit.frame(draw());
  EXPECT_TRUE(node(A11yRole::ListItem, "Colour 0"));
  EXPECT_FALSE(node(A11yRole::ListItem, "Colour 299"));
  // 800 points of panel hold fewer than 30 rows of 28 points.
  EXPECT_LT(style_rows(), 30u);
  ImGuiIO& io = ImGui::GetIO();
  // The pointer rests over the list for a frame, then the wheel turns.
  io.MousePos = ImVec2(120, 400);
  // ImGui sends the wheel to the window under the pointer, so one frame has to see the pointer
  // over the list before the wheel turns.
  toolkit.frame(draw());
  // Far more than the list is long; the scroll position stops at the end, so the exact amount
  // doesn't matter.
  io.MouseWheel = -1000.0f;
  toolkit.frame(draw());
  io.MouseWheel = 0.0f;
  // Another frame with the wheel at rest draws the list at its new position. The accessibility
  // nodes checked below come from this frame.
  toolkit.frame(draw());
  EXPECT_FALSE(node(A11yRole::ListItem, "Colour 0"));
  EXPECT_LT(style_rows(), 30u);
  const std::optional<A11yNode> last = node(A11yRole::ListItem, "Colour 299");
  ASSERT_TRUE(last) << "the bottom of the list is reached by scrolling";
  click(*last);
  // The styles count from 0 to 299, so the last row is "S:299". This also shows that a row far
  // down applies its own style and not the one that stood at the same place before scrolling.
  EXPECT_EQ(app->engine.tabs[0].document->node(rect)->rare().styles.fill, std::optional<std::string>("S:299"))
      << notice_text();
}

// A horizontal stack "Row" of three 40-point squares at (300, 200) beside
// the fixture's "Buttons" frame, the canvas on the right of the panel at
// zoom 1, so that a page point (x, y) is at (x + 300, y) on the screen.
struct AssetDropFrames : AssetsPanelFrames {
  NodeId row = 0;
  std::vector<NodeId> squares;

  void SetUp() override {
    AssetsPanelFrames::SetUp();
    row = make("frame", 300, 200, 300, 100, std::nullopt);
    // The squares are all made at the same point. The layout added afterwards sets them side by
    // side, so the tests read their positions from the document instead of assuming them.
    for (int i = 0; i < 3; ++i) squares.push_back(make("rectangle", 0, 0, 40, 40, row));
    ASSERT_TRUE(app->run_command("layout.add", Value(Object{{"ids", Value(Array{Value(row)})}})))
        << notice_text();
    app->canvas_rect = {300, 0, 1200, 800};
    engine::ViewState& view = app->engine.tabs[0].view;
    // The centre is half the view's size, so drag_step's conversion comes down to a subtraction:
    // 450 + (x - 300 - 450) / 1 = x - 300, and y stays as it is.
    view = {.center_x = 450, .center_y = 400, .zoom = 1, .view_width = 900, .view_height = 800};
  }
  // Makes a node through the command, as a user's edit would be, without selecting it. With no
  // parent given the argument is left out. A failure is reported and gives the id 0.
  NodeId make(std::string_view type, double x, double y, double w, double h, std::optional<NodeId> parent) {
    Object args{{"type", Value(type)},
                {"x", *Value::from_f64(x)},
                {"y", *Value::from_f64(y)},
                {"width", *Value::from_f64(w)},
                {"height", *Value::from_f64(h)},
                {"select", Value(false)}};
    if (parent) args.insert("parent", Value(*parent));
    const std::optional<Value> made = app->run_command("node.create", Value(std::move(args)));
    EXPECT_TRUE(made) << notice_text();
    return made ? made->find("id")->as_u64() : 0;
  }
  // The document is fetched from the tab on each call, so a check after a command sees what the
  // command did.
  const doc::Document& document() const { return *app->engine.tabs[0].document; }
  // A node without bounds gives an empty box rather than stopping the test.
  geom::Bounds box(NodeId id) const { return doc::world_bounds(document(), id).value_or(geom::Bounds{}); }
};

TEST_F(AssetDropFrames, ThePreviewIsWherePlacingPutsTheInstance) {
  const geom::Bounds first = box(squares[0]), second = box(squares[1]), last = box(squares[2]);
  const double mid_y = (first.y0 + first.y1) / 2;
  const geom::Bounds chip_box = box(chip);
  const NodeId buttons = *document().node(chip)->parent;
  struct Case {
    const char* what;
    double x, y;
    std::optional<NodeId> local;
    AssetDropPreview expected;
  };
  // The first point lies 1 beyond the middle of the gap between two squares. (80, 80) is inside
  // the 100-point "Buttons" frame but outside the 10-point Chip in its corner, and (1000, 1000) is
  // beyond both frames. The last two cases use the same point and differ only in whether the
  // dragged component belongs to this file.
  const Case cases[] = {
      {"between the first two squares", (first.x1 + second.x0) / 2 + 1, mid_y, std::nullopt,
       {row, std::array<double, 4>{second.x0 - 2, second.y0, second.x0 - 2, second.y1}}},
      {"after the last square", last.x1 + 20, mid_y, std::nullopt,
       {row, std::array<double, 4>{last.x1 + 2, last.y0, last.x1 + 2, last.y1}}},
      {"a frame without auto layout", 80, 80, std::nullopt, {buttons, std::nullopt}},
      {"the page", 1000, 1000, std::nullopt, {}},
      {"a library's component over this file's", chip_box.x0 + 2, chip_box.y0 + 2, std::nullopt, {chip, std::nullopt}},
      {"this file's component over itself", chip_box.x0 + 2, chip_box.y0 + 2, chip, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(asset_drop_preview(document(), 1, c.x, c.y, c.local), c.expected) << c.what;
  }
}

// The Chip tile dragged over the stack between its first two squares: the
// canvas overlay shows the stack and the insertion line before its second
// square, and the release puts the instance there.
TEST_F(AssetDropFrames, DraggingATileOverAStackShowsTheInsertionLine) {
  toolkit.frame(draw());
  const std::optional<A11yNode> tile = node(A11yRole::Button, "Chip");
  ASSERT_TRUE(tile);
  const geom::Bounds first = box(squares[0]), second = box(squares[1]);
  // The canvas starts 300 to the right of the window's edge, so a page x needs 300 added to become
  // a pointer position; y needs nothing at zoom 1.
  const float x = static_cast<float>((first.x1 + second.x0) / 2 + 1) + 300;
  const float y = static_cast<float>((first.y0 + first.y1) / 2);
  ImGuiIO& io = ImGui::GetIO();
  // The pointer rests on the tile for one frame before the button goes down, so that the tile is
  // already hovered when the press arrives.
  io.MousePos = ImVec2((tile->bounds.min_x + tile->bounds.max_x) / 2, (tile->bounds.min_y + tile->bounds.max_y) / 2);
  toolkit.frame(draw());
  io.MouseDown[0] = true;
  toolkit.frame(draw());
  // The drag goes in steps, a frame for each: 30 points away from the press, then 40 short of the
  // goal, then onto it. The preview checked below has to be that of the last point, with nothing
  // left from the one before.
  for (const ImVec2 at : {ImVec2(io.MousePos.x + 30, io.MousePos.y), ImVec2(x - 40, y), ImVec2(x, y)}) {
    io.MousePos = at;
    toolkit.frame(draw());
  }
  // A reference, so the checks after the release read the overlay as it is then.
  const engine::ToolOverlay& overlay = app->engine.overlay;
  EXPECT_EQ(overlay.drop_target, std::optional<NodeId>(row));
  EXPECT_EQ(overlay.insert_line, (std::optional<std::array<double, 4>>{{second.x0 - 2, second.y0, second.x0 - 2, second.y1}}));
  // The first frame sees the release, clears the preview and places the instance; the second draws
  // the panel with the changed document.
  io.MouseDown[0] = false;
  toolkit.frame(draw());
  toolkit.frame(draw());
  EXPECT_FALSE(overlay.drop_target);
  EXPECT_FALSE(overlay.insert_line);
  const std::vector<NodeId> children(document().node(row)->children.begin(), document().node(row)->children.end());
  // The three squares and the new instance. The checks below fix its place: right after the first
  // square, with the second one moved on by one.
  ASSERT_EQ(children.size(), 4u);
  EXPECT_TRUE(document().node(children[1])->is(NodeType::Instance));
  EXPECT_EQ(children[0], squares[0]);
  EXPECT_EQ(children[2], squares[1]);
}

// A tile of a library whose file can't be read says why and changes
// nothing.
TEST_F(AssetsPanelFrames, ALibrarysComponentFromAnUnreadableLibrarySaysWhy) {
  const std::uint64_t changes = app->engine.tabs[0].change_counter;
  // The library can't be read, so the component id 5 needs to exist nowhere. The expected notice
  // is worded differently from the error the fixture put into the cache, so it is not that stored
  // text being repeated.
  place_component(*app, std::string("kit"), 5, 10, 10);
  EXPECT_EQ(notice_text(), "/nowhere/kit.sketvane: No such file or directory");
  EXPECT_EQ(app->engine.tabs[0].change_counter, changes);
}

// A tile of a readable library places an instance of its linked copy, in
// one undo step.
TEST_F(AssetsPanelFrames, ALibrarysComponentIsPlacedAsAnInstanceOfItsLinkedCopy) {
  doc::Document kit("Team kit");
  const NodeId tile = *doc::insert_new_node(kit, 1, doc::NodeKind::of_type(NodeType::Component), "Tile", 0, 0, 20, 20);
  auto library = std::make_shared<doc::PublishedLibrary>();
  library->manifest = {.id = "kit", .name = "Team kit", .version = 1, .components = {{tile, "Tile", false, 1, true}}};
  library->document = std::make_shared<const doc::Document>(std::move(kit));
  const std::string link = "wss://team.example/kit";
  app->engine.tabs[0].document.make_mut().libraries.make_mut().enabled[0].path = link;
  // The library is stored under the same string as the enabled link's path. That string is the
  // cache key, so if the two differed the library would not be found.
  engine::cache_library(app->engine.library_cache, link, library);
  // Taken after the link was changed, so the difference at the end counts only what the placing
  // added.
  const std::size_t undo = app->engine.tabs[0].undo.size();

  place_component(*app, std::string("kit"), tile, 50, 60);
  const doc::Document& d = *app->engine.tabs[0].document;
  ASSERT_EQ(d.libraries->components.size(), 1u) << notice_text();
  const NodeId main = d.libraries->components[0].root;
  const std::vector<NodeId> selected = engine::current_selection(app->engine);
  ASSERT_EQ(selected.size(), 1u);
  const doc::Node* placed = d.node(selected[0]);
  ASSERT_NE(placed, nullptr);
  // The instance must point at the copy inside this document, not at `tile`, which is an id in the
  // library's own document.
  EXPECT_EQ(placed->as<doc::NodeKind::Instance>()->component, main);
  EXPECT_EQ(d.node(main)->parent, d.libraries->store);
  const std::optional<geom::Bounds> b = doc::world_bounds(d, selected[0]);
  ASSERT_TRUE(b);
  // The point given is the instance's centre. A 20 by 20 component placed at (50, 60) covers 40 to
  // 60 across and 50 to 70 down.
  EXPECT_DOUBLE_EQ((b->x0 + b->x1) / 2, 50);
  EXPECT_DOUBLE_EQ((b->y0 + b->y1) / 2, 60);
  EXPECT_EQ(app->engine.tabs[0].undo.size(), undo + 1);
}

TEST(AssetsPanelTexts, TheUpdateNoticeCountsWhatTheResultGives) {
  // An empty result and a count that is text both read as 0, and the counts don't affect each
  // other: the valid 2 is kept beside the unusable "many".
  EXPECT_EQ(updates_accepted_text(Value(Object{})), "Updated 0 components and 0 styles");
  EXPECT_EQ(updates_accepted_text(Value(Object{{"components", Value(2)}, {"styles", Value("many")}})),
            "Updated 2 components and 0 styles");
}

}  // namespace
}  // namespace sketvane::ui
