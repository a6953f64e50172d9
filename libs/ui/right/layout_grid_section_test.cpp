/*
 * Tests the layout grid section at two levels. The plain tests call the functions for texts,
 * defaults, alignment and color on grids built by hand. The GridFrames tests draw the section in a
 * test toolkit, find its controls by accessibility label, click or type, and then compare the
 * document, the command log and the open flags. Since rows are drawn from the highest index down,
 * the first control of a kind belongs to the last grid, and the expected values depend on that
 * order.
 */
#include "ui/right/layout_grid_section.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "ui/right/layout_grid_settings.hpp"
#include "ui/right/section_frames_test_support.hpp"

namespace sketvane::ui {
namespace {

// Fields without a parameter keep the defaults of LayoutGrid, so a case differs only in what it
// names.
doc::LayoutGrid grid_of(doc::GridKind kind, std::uint32_t count, doc::GridAlign align, double size = 10) {
  doc::LayoutGrid g;
  g.kind = kind;
  g.count = count;
  g.align = align;
  g.size = size;
  return g;
}

struct GridFrames : testing::SectionFrames {
  void SetUp() override {
    SectionFrames::SetUp();
    // The lambda reads ids and the document each time it runs, so a test can assign new ids and
    // have the next drawing show those layers.
    body = [this] { layout_grid_section(*app, document(), ids); };
  }
  // The same memory the section takes from the current ImGui context, so flags set here are the
  // ones it reads.
  WidgetMemory& memory() { return widget_memory(ImGui::GetCurrentContext()); }
  // Reads the document itself, so it shows what a command really stored and not what a row
  // displays.
  const std::vector<doc::LayoutGrid>& grids(doc::NodeId id) { return node(id).rare().grids; }
  // The summaries of the rows, top to bottom.
  std::vector<std::string> rows() {
    std::vector<std::string> out;
    for (const A11yNode& n : nodes()) {
      // Role and label together pick out the type dropdowns. Their value is the summary text,
      // which makes one entry per grid row.
      if (n.role == A11yRole::ComboBox && n.label == "Layout grid type") out.push_back(n.value.value_or(""));
    }
    return out;
  }
};

TEST(LayoutGridText, Summaries) {
  using K = doc::GridKind;
  using A = doc::GridAlign;
  struct Case {
    doc::LayoutGrid grid;
    const char* summary;
    const char* style;
  };
  // The pairs with count 0 matter most: at Min and Max the summary says "Auto", at Stretch it says
  // 1, and the style text prints 0 in either case.
  const Case cases[] = {
      {grid_of(K::Grid, 5, A::Stretch, 10), "Grid (10)", "Grid 10"},
      {grid_of(K::Grid, 5, A::Stretch, 10.5), "Grid (10.5)", "Grid 10.5"},
      {grid_of(K::Columns, 0, A::Min), "Auto columns", "Columns 0"},
      {grid_of(K::Columns, 0, A::Stretch), "1 column", "Columns 0"},
      {grid_of(K::Columns, 12, A::Center), "12 columns", "Columns 12"},
      {grid_of(K::Rows, 0, A::Max), "Auto rows", "Rows 0"},
      {grid_of(K::Rows, 3, A::Stretch), "3 rows", "Rows 3"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(grid_summary(c.grid), c.summary);
    EXPECT_EQ(grid_style_summary(c.grid), c.style);
  }
}

// "Rows" on a columns grid resets it to the rows defaults.
TEST(LayoutGridText, TypeDefaults) {
  const doc::LayoutGrid rows = grid_type_defaults(doc::GridKind::Rows);
  EXPECT_EQ(rows.kind, doc::GridKind::Rows);
  EXPECT_EQ(rows.size, 0);
  EXPECT_EQ(rows.count, 5u);
  EXPECT_EQ(rows.gutter, 20);
  EXPECT_EQ(rows.offset, 0);
  EXPECT_EQ(rows.align, doc::GridAlign::Stretch);
  EXPECT_EQ(rows.color, (doc::Color{0, 0.4f, 1, 0.1f}));
  // Ties the Grid defaults to a default-built LayoutGrid, so changing a default in only one of the
  // two places fails here.
  EXPECT_EQ(grid_type_defaults(doc::GridKind::Grid), doc::LayoutGrid{}) << "the engine's default grid";
  EXPECT_EQ(grid_type_defaults(doc::GridKind::Columns).size, 0);
}

TEST(LayoutGridSettings, RowsByTypeAndAlignment) {
  using K = doc::GridKind;
  using A = doc::GridAlign;
  struct Case {
    doc::LayoutGrid grid;
    std::vector<std::string_view> rows;
  };
  // The plain grid is given Center on purpose: its alignment must have no influence on the rows.
  // Among the others, Min and Max get an extra row, as size, offset and gutter do not fit in two
  // columns.
  const Case cases[] = {
      {grid_of(K::Grid, 5, A::Center), {"Size", "Color"}},
      {grid_of(K::Columns, 5, A::Stretch), {"Count Type", "Margin Gutter", "Color"}},
      {grid_of(K::Columns, 5, A::Min), {"Count Type", "Width Offset", "Gutter", "Color"}},
      {grid_of(K::Rows, 5, A::Max), {"Count Type", "Height Offset", "Gutter", "Color"}},
      {grid_of(K::Rows, 5, A::Center), {"Count Type", "Height Gutter", "Color"}},
  };
  for (const Case& c : cases) EXPECT_EQ(grid_settings_rows(c.grid), c.rows);
}

TEST(LayoutGridSettings, AlignmentHexAndAlpha) {
  // A new columns grid switched to "Left" gets a width; back to "Stretch"
  // it keeps it; count 0 becomes 1 only when stretched.
  doc::LayoutGrid g = grid_type_defaults(doc::GridKind::Columns);
  // The columns defaults have size 0, which is no usable width, so leaving Stretch fills in 60.
  g = with_grid_align(g, doc::GridAlign::Min);
  EXPECT_EQ(g.size, 60);
  g = with_grid_align(g, doc::GridAlign::Stretch);
  EXPECT_EQ(g.size, 60);
  g.count = 0;
  EXPECT_EQ(with_grid_align(g, doc::GridAlign::Center).count, 0u);
  EXPECT_EQ(with_grid_align(g, doc::GridAlign::Stretch).count, 1u);
  // NaN fails every comparison, so this checks that the size test treats it as unusable and does
  // not let it through.
  g.size = std::nan("");
  EXPECT_EQ(with_grid_align(g, doc::GridAlign::Max).size, 60);

  doc::LayoutGrid faint;
  faint.color.a = 0.1f;
  // The second text carries an alpha of its own in its last two digits, which must be dropped.
  for (const char* text : {"00ff00", "00FF0080"}) {
    const auto changed = with_grid_hex(faint, text);
    ASSERT_TRUE(changed) << text;
    EXPECT_EQ(changed->color, (doc::Color{0, 1, 0, 0.1f})) << text << ": the grid's own alpha";
  }
  EXPECT_FALSE(with_grid_hex(faint, "green"));
  // An alpha that is not a number cannot be clamped into range, so it has to come out as 0.
  faint.color.a = std::nanf("");
  EXPECT_EQ(with_grid_hex(faint, "000000")->color.a, 0.0f);

  doc::LayoutGrid eighth;
  // 0.125 is exact in binary, so times 100 it gives exactly 12.5 and really tests the tie.
  eighth.color.a = 0.125f;
  EXPECT_EQ(shown_grid_alpha(eighth), 13) << "12.5 rounds away from zero";
}

// Flags follow their grids on a move and on a removal.
TEST_F(GridFrames, OpenFlagsFollowTheirGrids) {
  // The frame is empty, so the section is not drawn and the flags change only through the calls
  // below.
  toolkit->frame([] {});
  set_grid_settings_open(memory(), 2, true);
  // Grid 2 goes to the front, so its flag must land on 0 while the closed 0 and 1 shift up to 1
  // and 2.
  move_grid_open_flags(memory(), 3, 2, 0);
  EXPECT_TRUE(grid_settings_open(memory(), 0));
  EXPECT_FALSE(grid_settings_open(memory(), 1));
  EXPECT_FALSE(grid_settings_open(memory(), 2));
  set_grid_settings_open(memory(), 1, true);
  set_grid_settings_open(memory(), 0, false);
  move_grid_open_flags(memory(), 3, 0, 2);
  EXPECT_TRUE(grid_settings_open(memory(), 0)) << "1 moved down to 0";
  EXPECT_FALSE(grid_settings_open(memory(), 1));
  EXPECT_FALSE(grid_settings_open(memory(), 2)) << "0 was closed";

  // 0 and 2 open; removing 0 leaves 1 (the old 2) open and nothing else.
  set_grid_settings_open(memory(), 0, true);
  set_grid_settings_open(memory(), 1, false);
  set_grid_settings_open(memory(), 2, true);
  remove_grid_open_flag(memory(), 3, 0);
  EXPECT_FALSE(grid_settings_open(memory(), 0));
  EXPECT_TRUE(grid_settings_open(memory(), 1));
  EXPECT_FALSE(grid_settings_open(memory(), 2));
}

TEST_F(GridFrames, CommonListsAndRows) {
  const doc::NodeId a = make("frame");
  const doc::NodeId b = make("frame");
  ids = {a};
  EXPECT_TRUE(has("Layout grid"));
  EXPECT_TRUE(rows().empty());
  // Marks the current end of the command log, so that only commands run after this point are
  // compared.
  std::size_t from = logged();
  click("Add layout grid");
  ASSERT_EQ(commands_since(from), std::vector<std::string>{"grid.add {\"ids\":[" + std::to_string(a) + "]}"});
  ASSERT_EQ(grids(a).size(), 1u);

  // Two frames with the same two grids: two rows, the second on top.
  set(a, R"({"grids": [{"kind":"grid","size":8}, {"kind":"columns","count":3}]})");
  set(b, R"({"grids": [{"kind":"grid","size":8}, {"kind":"columns","count":3}]})");
  // The last id is not in the document. It must be skipped and not make the lists differ.
  ids = {a, b, 999999};
  ASSERT_TRUE(common_grids(document(), ids));
  EXPECT_EQ(rows(), (std::vector<std::string>{"3 columns", "Grid (8)"}));
  set(b, R"({"grids": []})");
  EXPECT_FALSE(common_grids(document(), ids)) << "one with grids and one without differ";
  EXPECT_TRUE(rows().empty());
  EXPECT_TRUE(has("Layout grid"));
  // With no layer found the result is no list at all, which is different from an empty list.
  ids = {999999};
  EXPECT_FALSE(common_grids(document(), ids));
}

// The row's controls: the type menu resets a grid, the eye hides it,
// "Remove" runs grid.remove and drops the settings' open flag with it.
TEST_F(GridFrames, RowControls) {
  const doc::NodeId a = make("frame");
  set(a, R"({"grids": [{"kind":"columns","size":60,"count":12}, {"kind":"grid"}]})");
  ids = {a};
  ASSERT_EQ(rows().size(), 2u);
  // The bottom row is grid 0.
  std::vector<A11yNode> combos;
  for (const A11yNode& n : nodes()) {
    if (n.label == "Layout grid type") combos.push_back(n);
  }
  ASSERT_EQ(combos.size(), 2u);
  // Both dropdowns have the same label, so the lower one is clicked by its position; it belongs to
  // grid 0.
  const Rect bottom = combos[1].bounds;
  toolkit->click((bottom.min_x + bottom.max_x) / 2, (bottom.min_y + bottom.max_y) / 2, draw());
  // One more frame lets the opened menu be drawn before its entry is clicked.
  toolkit->frame(draw());
  click("Rows");
  ASSERT_EQ(grids(a).size(), 2u);
  EXPECT_EQ(grids(a)[0], grid_type_defaults(doc::GridKind::Rows));

  // Open both settings; remove the top one (index 1): index 0 stays open,
  // no flag is left at 1.
  for (std::size_t i = 0; i < 2; ++i) {
    // Looked up again on each pass: the first click opens the settings of the upper row, which
    // pushes the lower toggle down and makes its old bounds useless.
    std::vector<A11yNode> toggles;
    for (const A11yNode& n : nodes()) {
      if (n.label == "Layout grid settings") toggles.push_back(n);
    }
    ASSERT_EQ(toggles.size(), 2u);
    const Rect r = toggles[i].bounds;
    toolkit->click((r.min_x + r.max_x) / 2, (r.min_y + r.max_y) / 2, draw());
  }
  EXPECT_TRUE(grid_settings_open(memory(), 0));
  EXPECT_TRUE(grid_settings_open(memory(), 1));
  EXPECT_TRUE(has("Opacity"));
  const std::size_t from = logged();
  // Two rows offer "Remove". The command expected below has index 1, the upper row.
  click("Remove");
  ASSERT_EQ(commands_since(from).size(), 1u);
  EXPECT_EQ(commands_since(from)[0], "grid.remove {\"ids\":[" + std::to_string(a) + "],\"index\":1}");
  EXPECT_TRUE(grid_settings_open(memory(), 0));
  EXPECT_FALSE(grid_settings_open(memory(), 1));

  // Only grid 0 is left, so this is its eye button.
  click("Toggle");
  EXPECT_FALSE(grids(a)[0].visible);
}

// The settings of an open rows grid: "Auto" for a count of 0 at min, and
// the Height field's typed 0 sent as 1.
TEST_F(GridFrames, SettingsFields) {
  const doc::NodeId a = make("frame");
  set(a, R"({"grids": [{"kind":"rows","count":0,"align":"min","size":30,"offset":10}]})");
  ids = {a};
  toolkit->frame(draw());
  // Set directly instead of by a click, so the test depends only on the fields and not on the
  // row's toggle.
  set_grid_settings_open(memory(), 0, true);
  const std::optional<A11yNode> count = find("Count", A11yRole::Button);
  ASSERT_TRUE(count);
  // Count 0 with alignment min is automatic, so the field shows a word and no number.
  EXPECT_EQ(count->value, "Auto");
  EXPECT_TRUE(has("Height"));
  EXPECT_TRUE(has("Offset"));
  EXPECT_FALSE(has("Margin"));

  // Height goes from 30 to 1 and Offset from 10 to 0, which makes two undo steps. Typing the count
  // it already has must not add a third.
  const std::size_t steps = undo_count();
  type("Height", "0");
  EXPECT_EQ(grids(a)[0].size, 1);
  type("Offset", "-5");
  EXPECT_EQ(grids(a)[0].offset, 0);
  type("Count", "0");
  EXPECT_EQ(grids(a)[0].count, 0u) << "0 stays automatic at min";
  EXPECT_EQ(undo_count(), steps + 2) << "the same count again changes nothing";
}

}  // namespace
}  // namespace sketvane::ui
