// Selecting everything on a page of 100,000 layers with a real Ctrl+A, the
// whole page in view: the editor keeps answering and taking input, and the
// selection's outlines (far more than the 65,536 vertices one 16-bit draw
// index reaches) are drawn where their layers are, the last layer's too.
// Input goes through the X server (XTEST); the selection is read back
// through the control protocol and the outlines from the window's picture.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <fstream>
#include <string>
#include <vector>

#include "sketvane/real_input_test_support.hpp"

namespace sketvane::app {
namespace {

using namespace testing;

constexpr int kColumns = 500;
constexpr int kRows = 200;
constexpr int kLayers = kColumns * kRows;
constexpr double kPitch = 20;  // rectangles of 10 × 10, 10 apart

// A document file of one page holding `kLayers` grey rectangles in rows;
// ids 2 upwards, row by row.
void write_grid_document(const fs::path& path) {
  std::string children, nodes;
  for (int i = 0; i < kLayers; ++i) {
    const std::string id = std::to_string(i + 2);
    if (i) children += ',';
    children += id;
    nodes += ",\"" + id + "\":{\"id\":" + id + R"(,"name":"Rect","type":"rectangle","parent":1,"transform":[1,0,0,1,)" +
             std::to_string((i % kColumns) * kPitch) + ',' + std::to_string((i / kColumns) * kPitch) +
             R"(],"width":10,"height":10,"fills":[{"type":"solid","color":{"r":0.6,"g":0.6,"b":0.6,"a":1},)"
             R"("opacity":1,"visible":true,"blend":"normal"}]})";
  }
  std::ofstream out(path, std::ios::binary);
  out << R"({"format":"sketvane","version":1,"name":"Grid","pages":[1],"current_page":1,"next_id":)"
      << kLayers + 2 << R"(,"nodes":{"1":{"id":1,"name":"Page 1","type":"page","width":0,"height":0,"children":[)" << children << "]}"
      << nodes << "}}";
}

// Pixels around a page point whose blue stands out of their red by a
// selection outline's margin (the rectangles and the page are grey).
int accent_pixels_near(const Image& picture, std::array<float, 2> at, int reach) {
  if (!std::isfinite(at[0]) || !std::isfinite(at[1])) return -1;
  int n = 0;
  for (int y = static_cast<int>(at[1]) - reach; y <= static_cast<int>(at[1]) + reach; ++y) {
    for (int x = static_cast<int>(at[0]) - reach; x <= static_cast<int>(at[0]) + reach; ++x) {
      if (x < 0 || y < 0 || x >= picture.width || y >= picture.height) continue;
      const std::size_t p = (static_cast<std::size_t>(y) * static_cast<std::size_t>(picture.width) +
                             static_cast<std::size_t>(x)) * 3;
      if (picture.rgb[p + 2] > picture.rgb[p] + 60) ++n;
    }
  }
  return n;
}

class RealInputSelectAllTest : public RealInputWindowTest {
 protected:
  std::size_t selected_count() {
    const json::Value ids = member(status(), "selection");
    return ids.is_array() ? ids.as_array().size() : 0;
  }
};

TEST_F(RealInputSelectAllTest, CtrlAOnAHundredThousandLayersKeepsTheEditorAnswering) {
  const fs::path file = scratch_.path / "grid.json";
  write_grid_document(file);
  exec("file.open", R"({"path":")" + file.string() + R"("})");
  ASSERT_FALSE(HasFailure()) << "the document did not open";
  exec("tool.set", R"({"tool":"move"})");
  exec("view.zoomFit");
  // The pointer rests on the canvas below the grid, over no layer.
  hand().move(on_screen(kColumns * kPitch / 2, kRows * kPitch * 1.15));
  // Two layers well inside the grid, away from the selection box's edges
  // and handles: one early in the order the outlines are drawn in, one
  // near its end.
  auto layer_at = [&](int column, int row) { return on_screen(column * kPitch + 5, row * kPitch + 5); };
  const std::array<float, 2> first = layer_at(10, 10);
  const std::array<float, 2> last = layer_at(kColumns - 10, kRows - 10);
  ASSERT_EQ(accent_pixels_near(screenshot("before"), last, 2), 0) << "an outline showed before anything was selected";

  hand().key("a", {.ctrl = true});
  std::size_t count = 0;
  EXPECT_TRUE(wait_until([&] { return (count = selected_count()) == kLayers; })) << count << " selected";
  // Frames go on: a command answers, and the picture shows the outlines of
  // an early and a late layer, drawn far past the first 65,536 vertices.
  EXPECT_EQ(member(exec("view.get"), "zoom").is_number(), true);
  const Image all = screenshot("all");
  EXPECT_GT(accent_pixels_near(all, first, 2), 0) << "an early layer shows no outline";
  EXPECT_GT(accent_pixels_near(all, last, 2), 0) << "a late layer shows no outline";

  // Real input still reaches it: a click on the empty canvas clears the
  // selection.
  hand().click(on_screen(kColumns * kPitch / 2, kRows * kPitch * 1.15));
  EXPECT_TRUE(wait_until([&] { return selected_count() == 0; })) << selected_count() << " still selected";
}

}  // namespace
}  // namespace sketvane::app
