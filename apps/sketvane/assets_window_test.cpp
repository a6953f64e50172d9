// The Assets view of the real editor, used with the pointer: tiles and style
// rows found in the accessibility tree, then clicked and dragged through
// synthetic input, and the result read back from the document.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "sketvane/assets_window_test_support.hpp"

namespace sketvane::app {
namespace {

using namespace testing;

class AssetsWindowTest : public AssetsPanelTest {
 protected:
  std::uint64_t create(std::string_view type, std::string_view name, double x, double y, double size,
                       std::optional<std::uint64_t> parent = {}) {
    std::string params = R"({"type":")" + std::string(type) + R"(","name":")" + std::string(name) +
                         R"(","x":)" + std::to_string(x) + R"(,"y":)" + std::to_string(y) +
                         R"(,"width":)" + std::to_string(size) + R"(,"height":)" + std::to_string(size);
    if (parent) params += R"(,"parent":)" + std::to_string(*parent);
    const json::Value id = member(exec("node.create", params + "}"), "id");
    EXPECT_EQ(id.kind(), json::Kind::U64) << params;
    return id.kind() == json::Kind::U64 ? id.as_u64() : 0;
  }

  Box widget(std::string_view role, std::string_view label) {
    auto box = find(role, label);
    EXPECT_TRUE(box) << "no " << role << " " << label;
    return box.value_or(Box{});
  }
  void click(const Box& b) {
    input(R"({"move":)" + point(b.cx(), b.cy()) + "}");
    frames(3);
    input(R"({"down":)" + point(b.cx(), b.cy()) + R"(},{"up":)" + point(b.cx(), b.cy()) + "}");
    frames(4);
  }
  json::Value overlay() { return member(member(editor().result("ui.inspect"), "tool"), "overlay"); }
};

TEST_F(AssetsWindowTest, ClickingATileAfterASearchPlacesOneInstanceAtTheViewCentre) {
  exec("file.new");
  create("component", "Chip", 0, 0, 40);
  create("component", "Badge", 100, 0, 40);
  exec("select.none");
  // The view scrolled away from the page's origin.
  exec("view.set", R"({"cx":1234,"cy":-321,"zoom":1})");
  open_assets();

  const Box search = widget("button", "Search assets");
  click(search);
  input(R"({"text":"chi"})");
  frames(4);
  EXPECT_FALSE(find("button", "Badge")) << "the search keeps only Chip";
  const std::uint64_t before = undo_depth();
  const std::uint64_t page_id = 1;  // a new file's one page
  click(widget("button", "Chip"));

  const std::vector<std::uint64_t> placed = instances_in(page_id);
  ASSERT_EQ(placed.size(), 1u) << json::to_string(node(page_id));
  const json::Value instance = node(placed[0]);
  const json::Value view = exec("view.get");
  EXPECT_DOUBLE_EQ(number(member(instance, "x")) + number(member(instance, "width")) / 2, number(member(view, "cx")));
  EXPECT_DOUBLE_EQ(number(member(instance, "y")) + number(member(instance, "height")) / 2, number(member(view, "cy")));
  EXPECT_EQ(undo_depth(), before + 1);
}

TEST_F(AssetsWindowTest, DraggingTilesDropsIntoAFrameAndAltSwaps) {
  exec("file.new");
  const std::uint64_t card = create("frame", "Card", 0, 0, 200);
  create("component", "Star", 300, 0, 40);
  create("component", "Heart", 400, 0, 40);
  exec("select.none");
  exec("view.set", R"({"cx":150,"cy":100,"zoom":1})");
  open_assets();

  const std::uint64_t before = undo_depth();
  const auto [fx, fy] = page_on_screen(editor(), 100, 100);
  drag(widget("button", "Star").centre(), {fx, fy});
  const std::vector<std::uint64_t> inside = instances_in(card);
  ASSERT_EQ(inside.size(), 1u) << json::to_string(node(card));
  EXPECT_EQ(undo_depth(), before + 1);
  const json::Value star = node(inside[0]);
  EXPECT_EQ(json::to_string(member(star, "mainComponentName")), R"("Star")");
  // Centred on the drop point.
  EXPECT_DOUBLE_EQ(number(member(star, "x")) + number(member(star, "width")) / 2, 100);

  // With Alt held over the instance, Heart takes its place.
  drag(widget("button", "Heart").centre(), {fx, fy}, R"(,"alt":true)");
  const std::vector<std::uint64_t> after = instances_in(card);
  ASSERT_EQ(after.size(), 1u) << json::to_string(node(card));
  EXPECT_EQ(json::to_string(member(node(after[0]), "mainComponentName")), R"("Heart")");
  EXPECT_EQ(undo_depth(), before + 2);

  // Released over the panel: nothing is made.
  const Box heart = widget("button", "Heart");
  drag(heart.centre(), {heart.cx(), heart.cy() + 120});
  EXPECT_EQ(undo_depth(), before + 2);
}

// A tile held over a horizontal stack between its first two squares: the
// canvas shows the stack as the drop target with the insertion line before
// the second square; the release puts the instance there, in one step.
TEST_F(AssetsWindowTest, DraggingATileOverAStackShowsWhereItGoes) {
  exec("file.new");
  const std::uint64_t row = create("frame", "Row", 0, 0, 300);
  std::vector<std::uint64_t> squares;
  for (int i = 0; i < 3; ++i) squares.push_back(create("rectangle", "Square", 0, 0, 40, row));
  exec("layout.add", R"({"ids":[)" + std::to_string(row) + "]}");
  create("component", "Star", 400, 0, 20);
  exec("select.none");
  exec("view.set", R"({"cx":200,"cy":150,"zoom":1})");
  open_assets();

  // The squares' page boxes: the stack is at the page's origin.
  const auto x_of = [&](std::uint64_t id) { return number(member(node(id), "x")); };
  const double between = (x_of(squares[0]) + 40 + x_of(squares[1])) / 2 + 1;
  const auto [sx, sy] = page_on_screen(editor(), between, 20);
  const std::uint64_t before = undo_depth();
  drag_without_release(widget("button", "Star").centre(), {sx, sy});
  const json::Value shown = overlay();
  EXPECT_EQ(json::to_string(member(shown, "drop_target")), std::to_string(row)) << json::to_string(shown);
  const json::Value line = member(shown, "insert_line");
  ASSERT_TRUE(line.is_array() && line.as_array().size() == 4) << json::to_string(shown);
  // Upright, 2 before the second square.
  EXPECT_DOUBLE_EQ(number(line.as_array()[0]), x_of(squares[1]) - 2) << json::to_string(line);
  EXPECT_DOUBLE_EQ(number(line.as_array()[2]), x_of(squares[1]) - 2) << json::to_string(line);
  input(R"({"up":)" + point(sx, sy) + "}");
  frames(4);

  EXPECT_TRUE(member(overlay(), "insert_line").is_null()) << json::to_string(overlay());
  const std::vector<std::uint64_t> kids = children(row);
  ASSERT_EQ(kids.size(), 4u) << json::to_string(node(row));
  EXPECT_EQ(member(node(kids[1]), "type").if_string(), std::optional<std::string_view>("INSTANCE"))
      << json::to_string(node(row));
  EXPECT_EQ(kids[0], squares[0]);
  EXPECT_EQ(kids[2], squares[1]);
  EXPECT_EQ(undo_depth(), before + 1);
}

// Arabic names read from the right, shaped, under a component's tile and
// on a style's row: each label is compared with its reference picture.
TEST_F(AssetsWindowTest, RightToLeftNamesUnderTilesAndOnStyleRows) {
  exec("file.new");
  const std::string tile_name = "\u0645\u0643\u0648\u0646 \u0623\u0632\u0631\u0642";
  const std::string style_name = "\u0623\u0632\u0631\u0642 \u062f\u0627\u0643\u0646";
  create("component", tile_name, 0, 0, 40);
  const std::uint64_t swatch = create("rectangle", "Swatch", 100, 0, 40);
  exec("select.set", R"({"ids":[)" + std::to_string(swatch) + "]}");
  exec("style.create", R"({"type":"paint","name":")" + style_name + R"(","from":)" + std::to_string(swatch) + "}");
  exec("select.none");
  open_assets();
  const Box tile = widget("button", tile_name);
  const Box style = widget("listItem", style_name);
  // The tile's label band, the 22 points under its square.
  expect_reference("assets_right_to_left_tile", Box{{tile.b[0], tile.b[3] - 22, tile.b[2], tile.b[3]}});
  expect_reference("assets_right_to_left_style", style);
}

TEST_F(AssetsWindowTest, ClickingAStyleRowAppliesItToTheSelection) {
  exec("file.new");
  const std::uint64_t swatch = create("rectangle", "Swatch", 0, 0, 40);
  exec("select.set", R"({"ids":[)" + std::to_string(swatch) + "]}");
  const json::Value style = exec("style.create", R"({"type":"paint","name":"Brand","from":)" +
                                                        std::to_string(swatch) + "}");
  const std::string style_id(member(style, "id").if_string().value_or(""));
  ASSERT_FALSE(style_id.empty()) << json::to_string(style);
  const std::uint64_t target = create("rectangle", "Target", 100, 0, 40);
  open_assets();

  // Nothing selected: nothing changes.
  exec("select.none");
  frames(2);
  const std::uint64_t before = undo_depth();
  click(widget("listItem", "Brand"));
  EXPECT_EQ(undo_depth(), before);
  EXPECT_EQ(json::to_string(node(target)).find(style_id), std::string::npos);

  exec("select.set", R"({"ids":[)" + std::to_string(target) + "]}");
  frames(2);
  click(widget("listItem", "Brand"));
  EXPECT_EQ(undo_depth(), before + 1);
  EXPECT_NE(json::to_string(node(target)).find(style_id), std::string::npos) << json::to_string(node(target));
}

// The Assets view as people see it, light and dark: two folders of
// component tiles with their pictures, a set, and style rows. The strip of
// the window with the rail and the left panel is compared with a reference.
class AssetsScreenshotTest : public AssetsWindowTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(AssetsScreenshotTest, TheAssetsViewWithPictures) {
  editor().result("ui.set", std::string(R"({"theme":")") + GetParam() + "\"}");
  exec("file.new");
  const std::uint64_t chip = create("component", "Buttons/Chip", 0, 0, 60);
  exec("fill.set", R"({"ids":[)" + std::to_string(chip) + R"(],"color":"#0D99FF"})");
  const std::uint64_t badge = create("component", "Buttons/Badge", 100, 0, 40);
  exec("fill.set", R"({"ids":[)" + std::to_string(badge) + R"(],"color":"#F24822"})");
  create("component", "_Base", 200, 0, 40);
  const std::uint64_t swatch = create("rectangle", "Swatch", 300, 0, 40);
  exec("style.create", R"({"type":"paint","name":"Brand","from":)" + std::to_string(swatch) + "}");
  exec("select.none");
  open_assets();
  // The tiles' pictures are made on a thread of their own: each try is a
  // frame the editor draws on request, not a pause.
  for (int i = 0; i < 600 && !(shows_picture("Buttons/Chip") && shows_picture("Buttons/Badge") &&
                               shows_picture("_Base"));
       ++i) {
    frames(1);
  }
  ASSERT_TRUE(shows_picture("Buttons/Chip") && shows_picture("Buttons/Badge") && shows_picture("_Base"));
  // The rail and the left panel at their default widths.
  expect_reference(std::string("assets_view_") + GetParam(), 420);
}

INSTANTIATE_TEST_SUITE_P(Themes, AssetsScreenshotTest, ::testing::Values("light", "dark"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
}  // namespace sketvane::app
