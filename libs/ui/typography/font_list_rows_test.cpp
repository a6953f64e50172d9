// The font list's rows drawn frame by frame: the rows in view only, the
// current family marked under ASCII case folding, headers inert, and a
// click on a family handing its name back.

#include "ui/typography/font_picker.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "ui/toolbar/headless_ui_test_support.hpp"

namespace sketvane::ui {
namespace {

using testing::ToolkitFrames;

// The members are the list's inputs and outputs. The drawing function reads them through `this` on
// each run, so a test changes a member and the next frame shows it.
struct FontListFrames : ::testing::Test {
  ToolkitFrames toolkit{400, 400};
  std::vector<FontListRow> rows = {{FontListRow::Header{"Recent"}}, {FontListRow::Family{"Inter"}},
                                   {FontListRow::Header{"All fonts"}}, {FontListRow::Family{"Caladea"}},
                                   {FontListRow::Family{"Inter"}}};
  // A half-open range over `rows`: `end` is one past the last row drawn.
  std::size_t first = 0, end = 5;
  std::optional<std::string_view> current;
  // Not cleared between frames, so a test sees the latest pick made since it began.
  std::optional<std::string> picked;
  std::vector<A11yNode> nodes;

  std::function<void()> draw() {
    return [this] {
      testing::begin_panel_window("fonts", 400, 400);
      font_list_rows({.first = first,
                      .end = end,
                      .rows = rows,
                      .text = IM_COL32(30, 30, 30, 255),
                      .header = IM_COL32(110, 110, 110, 255),
                      .hover_fill = IM_COL32(13, 153, 255, 255),
                      .current_family = current,
                      .picked = &picked});
      // Kept in a member so that the checks can run once the frame is over.
      nodes = a11y_nodes(widget_memory(ImGui::GetCurrentContext()));
      ImGui::End();
    };
  }
  // "label" for a header, "label*" for a marked family, "label" else.
  std::vector<std::string> shown() {
    toolkit.frame(draw());
    std::vector<std::string> out;
    for (const A11yNode& n : nodes) {
      // A header comes out as "# Recent" and a marked family as "Inter*", so one list of strings
      // checks order, role and mark together.
      out.push_back((n.role == A11yRole::Heading ? "# " : "") + n.label + (n.selected.value_or(false) ? "*" : ""));
    }
    return out;
  }
  // Searches the last frame's nodes without drawing. `n` counts down on matching labels only, so
  // `node("Inter", 1)` is the second "Inter", the one under "All fonts".
  std::optional<A11yNode> node(std::string_view label, std::size_t n = 0) {
    for (const A11yNode& node : nodes)
      if (node.label == label && n-- == 0) return node;
    return std::nullopt;
  }
  // Aims at the middle of the bounds recorded in an earlier frame, so something must have been
  // drawn first.
  void click(const A11yNode& n) {
    toolkit.click((n.bounds.min_x + n.bounds.max_x) / 2, (n.bounds.min_y + n.bounds.max_y) / 2, draw());
  }
};

// A family listed under both headers is marked in both places. "Inter " with a trailing space
// marks nothing, as names are not trimmed before comparing.
TEST_F(FontListFrames, MarksTheCurrentFamilyIgnoringOnlyAsciiCase) {
  struct Case {
    std::optional<std::string_view> current;
    std::vector<std::string> want;
  };
  const std::vector<Case> cases = {
      {std::nullopt, {"# Recent", "Inter", "# All fonts", "Caladea", "Inter"}},
      {"INTER", {"# Recent", "Inter*", "# All fonts", "Caladea", "Inter*"}},
      {"caladea", {"# Recent", "Inter", "# All fonts", "Caladea*", "Inter"}},
      {"Inter ", {"# Recent", "Inter", "# All fonts", "Caladea", "Inter"}},
  };
  for (const Case& c : cases) {
    current = c.current;
    EXPECT_EQ(shown(), c.want) << c.current.value_or("none");
  }
}

TEST_F(FontListFrames, DrawsOnlyTheRowsAskedForAndNothingOutOfRange) {
  // Of the five rows, indices 3 and 4 are "Caladea" and the second "Inter".
  first = 3;
  end = 5;
  EXPECT_EQ(shown(), (std::vector<std::string>{"Caladea", "Inter"}));
  // The first row asked for stands at the cursor.
  EXPECT_FLOAT_EQ(node("Caladea")->bounds.max_y - node("Caladea")->bounds.min_y, kFontRowHeight);
  // One past the five rows empties the whole list; the range is not cut back to the rows that
  // exist.
  end = 6;
  EXPECT_TRUE(shown().empty()) << "past the rows";
  first = 4;
  end = 3;
  EXPECT_TRUE(shown().empty()) << "end before first";
}

TEST_F(FontListFrames, AClickOnAFamilyPicksItAndAHeaderDoesNothing) {
  (void)shown();
  // Clicked while `picked` is still empty, so a header that handed back its name would show.
  click(*node("All fonts"));
  EXPECT_FALSE(picked) << "headers are not interactive";
  click(*node("Caladea"));
  EXPECT_EQ(picked, "Caladea");
  // A later click replaces the earlier pick.
  click(*node("Inter", 1));
  EXPECT_EQ(picked, "Inter");
}

}  // namespace
}  // namespace sketvane::ui
