// Shortened labels, row columns, header action places and what swatches
// paint.

#include "ui/widgets/labels.hpp"

#include <gtest/gtest.h>

#include "base/utf8.hpp"
#include "ui/widgets/kit_test_support.hpp"
#include "ui/widgets/screen_color.hpp"

namespace sketvane::ui {
namespace {

// One point per character, the ellipsis included.
float per_char(std::string_view s) { return static_cast<float>(base::utf8::char_count(s)); }

// Covers both ends of the range: an ellipsis is returned even at width 0, where it does not fit,
// while an empty text measures 0 and comes back without one.
TEST(FitLabel, LongestPrefixWithEllipsisDroppingTrailingSpace) {
  const struct {
    const char* text;
    float width;
    const char* expected;
  } cases[] = {
      {"Rectangle", 9, "Rectangle"},
      {"Rectangle", 8, "Rectang\u2026"},
      {"Big frame", 5, "Big\u2026"},  // "Big " + "…" would fit too, but the space goes
      {"Big frame", 4, "Big\u2026"},
      {"Grüße aus", 4, "Grü\u2026"},  // characters, not bytes
      {"Frame", 1, "\u2026"},
      {"Frame", 0, "\u2026"},
      {"", 0, ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(fit_label(c.text, c.width, per_char), c.expected) << c.text << " " << c.width;
}

// A very long name is cut in a few measures, not one per character: the
// lists draw every name on every frame.
TEST(FitLabel, AVeryLongTextIsCutInFewMeasures) {
  // With one point per character, width 8 leaves seven characters and the ellipsis, so the search
  // has to come down from about 100000 to 7.
  const std::string name = "Card " + std::string(100000, 'x');
  std::size_t measures = 0;
  const auto counted = [&](std::string_view s) {
    ++measures;
    return per_char(s);
  };
  EXPECT_EQ(fit_label(name, 8, counted), "Card xx\u2026");
  // One measure is for the whole text; halving 100005 characters then takes at most 17 more,
  // within the 20 allowed.
  EXPECT_LE(measures, 20u + 1u);
  measures = 0;
  // Each cut from 4 to 100004 characters trims to the same "Card…", so widths stay equal over a
  // long stretch and the search must still finish quickly.
  EXPECT_EQ(fit_label("Card " + std::string(99999, ' ') + "x", 8, counted), "Card\u2026");
  EXPECT_LE(measures, 20u + 1u);
}

TEST(ListRowColumns, SplitsTheRowBetweenLabelAndValue) {
  EXPECT_EQ(list_row_columns(0, 200, true), (ListRowColumns{16, 64, 88, 96}));
  // (100 - 72) / 2 is 14, so the minimum of 40 applies. The value starts at 10 + 40 + 24 = 74 and
  // gets the 20 points left.
  EXPECT_EQ(list_row_columns(10, 100, true), (ListRowColumns{26, 40, 74, 20}));  // label at least 40
  EXPECT_EQ(list_row_columns(0, 200, false), (ListRowColumns{16, 168, 0, 0}));
}

// The squares touch, each one's left edge being the next one's right edge, and are centred on y =
// 20 of the 40-point header.
TEST(SectionActionRect, LastEndsEightFromTheRightEachTwentyFourApart) {
  const Rect header{0, 0, 300, 40};
  EXPECT_EQ(section_action_rect(header, 2, 3), (Rect{268, 8, 292, 32}));
  EXPECT_EQ(section_action_rect(header, 1, 3), (Rect{244, 8, 268, 32}));
  EXPECT_EQ(section_action_rect(header, 0, 3), (Rect{220, 8, 244, 32}));
}

TEST(SectionHeader, AClickOnTheMiddleActionReturnsOne) {
  testing::KitFrames ui;
  // Collects one result for each drawn frame, so back() is the result of the latest.
  std::vector<std::optional<std::size_t>> clicked;
  const std::vector<SectionAction> actions{{Icon::Plus, "Add"}, {Icon::Minus, "Remove"}, {Icon::Dots, "More"}};
  const auto draw = [&] {
    ImGui::BeginChild("header", ImVec2(300, 40));
    clicked.push_back(section_header("Fill", false, actions));
    ImGui::EndChild();
  };
  // The child starts at (10, 10): the middle action spans x 254..278.
  ui.click(266, 30, draw);
  // A click takes three frames and the button reports it on release, which is the last of them.
  EXPECT_EQ(clicked.back(), 1u);
  // This point is on the header but left of the first action, which starts at x = 230.
  ui.click(100, 30, draw);
  EXPECT_FALSE(clicked.back());
}

TEST(SwatchPicture, SolidColoursShowTheirTransparencyBesideTheOpaqueColour) {
  WidgetMemory memory;
  // The conversion is fixed so that the expected bytes below follow directly from the colour's
  // components.
  set_screen_conversion(memory, doc::ColorProfile::Srgb);
  const Rect r{0, 0, 32, 16};
  const auto half = swatch_picture(memory, r, doc::Paint{.kind = doc::SolidPaint{{1, 0, 0, 0.5f}}});
  ASSERT_EQ(half.fills.size(), 2u);
  EXPECT_EQ(half.fills[0], (SwatchFill{{0, 0, 16, 16}, rgba(255, 0, 0)}));
  // The expected red is already multiplied by alpha: 255 × 0.5 rounds to 128 in both channels.
  EXPECT_EQ(half.fills[1], (SwatchFill{{16, 0, 32, 16}, rgba(128, 0, 0, 128)}));
  EXPECT_FALSE(half.icon);

  const auto opaque = swatch_picture(memory, r, doc::Paint{.kind = doc::SolidPaint{{1, 0, 0, 1}}});
  ASSERT_EQ(opaque.fills.size(), 1u);
  EXPECT_EQ(opaque.fills[0], (SwatchFill{r, rgba(255, 0, 0)}));

  // The paint's opacity counts as well; not finite gives a clear right half.
  const auto faded =
      swatch_picture(memory, r, doc::Paint{.kind = doc::SolidPaint{{1, 0, 0, 1}}, .opacity = 0.5f});
  ASSERT_EQ(faded.fills.size(), 2u);
  EXPECT_EQ(faded.fills[1].colour, rgba(128, 0, 0, 128));
  const auto broken =
      swatch_picture(memory, r, doc::Paint{.kind = doc::SolidPaint{{1, 0, 0, 1}}, .opacity = std::nanf("")});
  ASSERT_EQ(broken.fills.size(), 2u);
  // NaN fails the opacity test and so still gives two halves; the right one's alpha is clamped to
  // 0, which clears its other channels too.
  EXPECT_EQ(broken.fills[1].colour, 0u);
}

TEST(SwatchPicture, GradientsAsSixteenStripesAndImagesAsAnIcon) {
  WidgetMemory memory;
  doc::Gradient g;
  g.stops = {{0, {1, 0, 0, 1}}, {1, {0, 0, 1, 1}}};
  const auto stripes = swatch_picture(memory, {0, 0, 32, 10}, doc::Paint{.kind = g});
  ASSERT_EQ(stripes.fills.size(), 16u);
  // Stripes are 32 / 16 = 2 points wide, and the outer two sample the gradient at its end stops,
  // so their colours are exact.
  EXPECT_EQ(stripes.fills[0], (SwatchFill{{0, 0, 2, 10}, rgba(255, 0, 0)}));
  EXPECT_EQ(stripes.fills[15], (SwatchFill{{30, 0, 32, 10}, rgba(0, 0, 255)}));
  EXPECT_EQ(stripes.fills[5].rect, (Rect{10, 0, 12, 10}));

  const auto image = swatch_picture(memory, {0, 0, 20, 20}, doc::Paint{.kind = doc::ImagePaint{}});
  EXPECT_EQ(image.icon, Icon::Image);
  ASSERT_EQ(image.fills.size(), 1u);
  EXPECT_EQ(image.fills[0].colour, hex(0xB3B3B3));
  // Paints that are neither solid nor gradient share one grey fill, and only the icon tells them
  // apart.
  EXPECT_EQ(swatch_picture(memory, {0, 0, 20, 20}, doc::Paint{.kind = doc::PatternPaint{}}).icon,
            Icon::ViewGrid);
}

// In the first case 10 / 4 and 5 / 4 round up to three columns and two rows. The odd cells are
// column 1 of row 0 and columns 0 and 2 of row 1, cut at x = 10 and y = 5. A lone cell has sum 0
// and stays white.
TEST(Checkerboard, GreyCellsWhereRowAndColumnAddUpOddCutAtTheEdge) {
  const struct {
    const char* name;
    Rect rect;
    float cell;
    std::vector<Rect> cells;
  } cases[] = {
      // Three columns and two rows, the last ones cut.
      {"10 by 5 in cells of 4", {0, 0, 10, 5}, 4, {{4, 0, 8, 4}, {0, 4, 4, 5}, {8, 4, 10, 5}}},
      {"offset", {20, 30, 28, 34}, 4, {{24, 30, 28, 34}}},
      {"one cell", {0, 0, 3, 3}, 4, {}},
      {"no cell size", {0, 0, 10, 10}, 0, {}},
      {"empty", {0, 0, 0, 10}, 4, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(checkerboard_cells(c.rect, c.cell), c.cells) << c.name;
}

TEST(Checkerboard, PaintsAWhiteBaseAndGrey230) {
  testing::KitFrames ui;
  std::vector<ImU32> colours;
  ui.frame([&] {
    ImDrawList* dl = ImGui::GetWindowDrawList();
    // The window may already have vertices in its list, so only those added after this point are
    // compared.
    const int first = dl->VtxBuffer.Size;
    paint_checkerboard(dl, {0, 0, 8, 8}, 4);
    for (int i = first; i < dl->VtxBuffer.Size; ++i) colours.push_back(dl->VtxBuffer[i].col);
  });
  // A base and two cells of four corners each.
  ASSERT_EQ(colours.size(), 12u);
  // The base's vertices come first because it is painted first, under the grey cells.
  for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(colours[i], rgba(255, 255, 255)) << i;
  for (std::size_t i = 4; i < 12; ++i) EXPECT_EQ(colours[i], rgba(230, 230, 230)) << i;
}

}  // namespace
}  // namespace sketvane::ui
