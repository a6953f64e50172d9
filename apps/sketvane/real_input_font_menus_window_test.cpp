// The Typography section's font menus under a real mouse: the style and
// size menus close on any click, one inside them that picks nothing
// included (a note, the padding, the scroll bar), while the family popup,
// in which the user searches and scrolls, stays open on a click inside it.
// Every click reaches the editor through the X server (XTEST); what is open
// is read from the accessibility tree.

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "sketvane/real_input_test_support.hpp"

namespace sketvane::app {
namespace {

using namespace testing;

class RealInputFontMenusTest : public RealInputWindowTest {
 protected:
  // A new file with two text layers, both selected, in the families given.
  void two_texts_in(const std::string& first, const std::string& second) {
    new_file();
    const std::string a = make_text("Hello", 100, 100);
    const std::string b = make_text("World", 100, 200);
    set_props(a, R"({"fontFamily":")" + first + R"("})");
    set_props(b, R"({"fontFamily":")" + second + R"("})");
    select({a, b});
  }
  void rest_hand() { hand().move({400, 300}); }

  // Whether the drop-down shows its popup open.
  bool expanded(std::string_view combo) {
    const std::optional<Widget> w = find_in(a11y(), "comboBox", combo);
    return w && json::to_string(member(w->node, "expanded")) == "true";
  }
  // The Chevron beside the size field: the narrower of the two "Font size"
  // buttons.
  Widget size_menu_button() {
    (void)wait_steady("button", "Font size");
    std::optional<Widget> narrowest;
    const json::Value nodes = a11y();
    for (int n = 0; auto w = find_in(nodes, "button", "Font size", n); ++n) {
      if (!narrowest || w->bounds[2] - w->bounds[0] < narrowest->bounds[2] - narrowest->bounds[0]) narrowest = w;
    }
    EXPECT_TRUE(narrowest);
    return narrowest.value_or(Widget{});
  }
  // Opens the style menu; the drop-down's bounds.
  Widget open_style_menu() {
    rest_hand();
    const Widget combo = wait_steady("comboBox", "Font style");
    hand().click(combo.centre());
    EXPECT_TRUE(wait_until([&] { return expanded("Font style"); })) << "the style menu opens";
    return combo;
  }
  // Opens the size menu; its first entry, once it stays put.
  Widget open_size_menu() {
    rest_hand();
    hand().click(size_menu_button().centre());
    return wait_steady("menuItem", "   10");
  }
};

// Each click lands inside an open style or size menu on something that
// picks nothing; the menu is gone after it, and no font property changed.
TEST_F(RealInputFontMenusTest, TheStyleAndSizeMenusCloseOnAClickInsideThem) {
  struct Case {
    const char* what;
    std::string first, second;  // the two layers' families
    bool size_menu;
    // Where to click, from the drop-down (style) or the first entry (size).
    std::function<std::array<float, 2>(const Widget&)> at;
  };
  const Case cases[] = {
      // The note is the menu's first line, below its 4-point padding.
      {"the note of mixed families", "Inter", "Caladea", false,
       [](const Widget& combo) { return std::array<float, 2>{combo.bounds[0] + 24, combo.bounds[3] + 11}; }},
      {"the note of a family not installed", "Nope Sans", "Nope Sans", false,
       [](const Widget& combo) { return std::array<float, 2>{combo.bounds[0] + 24, combo.bounds[3] + 11}; }},
      {"the style menu's padding", "Inter", "Inter", false,
       [](const Widget& combo) { return std::array<float, 2>{combo.bounds[0] + 24, combo.bounds[3] + 2}; }},
      {"the size menu's padding", "Inter", "Inter", true,
       [](const Widget& entry) { return std::array<float, 2>{entry.centre()[0], entry.bounds[1] - 2}; }},
      // Fifteen sizes do not fit in the list's 360 points: its scroll bar
      // runs down the right of the entries.
      {"the size menu's scroll bar", "Inter", "Inter", true,
       [](const Widget& entry) { return std::array<float, 2>{entry.bounds[2] + 3, entry.centre()[1]}; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    two_texts_in(c.first, c.second);
    const std::size_t steps = undo_steps();
    if (c.size_menu) {
      const Widget entry = open_size_menu();
      hand().click(c.at(entry));
      EXPECT_TRUE(wait_until([&] { return !find("menuItem", "   10"); })) << "the size menu closes";
    } else {
      const Widget combo = open_style_menu();
      hand().click(c.at(combo));
      EXPECT_TRUE(wait_until([&] { return !expanded("Font style"); })) << "the style menu closes";
    }
    EXPECT_EQ(undo_steps(), steps) << "the click picked nothing";
  }
}

// The family popup closes only on a click outside it: a click into its
// search field leaves it open for the search.
TEST_F(RealInputFontMenusTest, TheFamilyPopupStaysOpenOnAClickInsideIt) {
  two_texts_in("Inter", "Inter");
  rest_hand();
  hand().click(wait_steady("comboBox", "Font family").centre());
  hand().click(wait_steady("button", "Search fonts").centre());
  frames(10);
  EXPECT_TRUE(expanded("Font family"));
  EXPECT_TRUE(find("button", "Search fonts"));
  hand().click({400, 300});
  EXPECT_TRUE(wait_until([&] { return !expanded("Font family"); })) << "a click outside closes it";
}

}  // namespace
}  // namespace sketvane::app
