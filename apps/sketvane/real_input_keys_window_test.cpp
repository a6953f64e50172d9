// Where a key goes under a real keyboard: what is open over the canvas (a
// menu, a popover) takes every key, and typing in the main menu searches
// its actions; a key that a side panel's widget does not use, Escape among
// them, reaches the canvas once the field it was typed into is left.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sketvane/real_input_test_support.hpp"

namespace sketvane::app {
namespace {

using namespace testing;

std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

class RealInputKeysTest : public RealInputWindowTest {
 protected:
  bool on(std::string_view key) { return json::to_string(member(inspect(), key)) == "true"; }
  std::string view() { return json::to_string(exec("view.get")); }

  // The labels of the rows the open palette lists.
  std::vector<std::string> palette_rows() {
    std::vector<std::string> out;
    const json::Value nodes = a11y();
    if (!nodes.is_array()) return out;
    for (const json::Value& n : nodes.as_array()) {
      if (json::to_string(member(n, "role")) != R"("menuItem")") continue;
      const json::Value label = member(n, "label");
      if (label.is_string()) out.emplace_back(label.as_string());
    }
    return out;
  }

  // Runs the action `label` from the palette: searched for, it is the first
  // row, which Return runs.
  void from_palette(std::string_view search, std::string_view label) {
    hand().key("k", {.ctrl = true});
    ASSERT_TRUE(wait_until([&] { return on("palette"); })) << "Ctrl+K opens the palette";
    hand().type(search);
    ASSERT_TRUE(wait_until([&] {
      const std::vector<std::string> rows = palette_rows();
      return !rows.empty() && rows.front().starts_with(label);
    })) << "the first row is " << label << ": " << ::testing::PrintToString(palette_rows());
    hand().key("Return");
  }
  bool find_replace_open() {
    return json::to_string(member(member(inspect(), "dialogs"), "findReplace")) == "true";
  }
  // What the Find field of Find and replace holds.
  std::string find_field() {
    const json::Value nodes = a11y();
    if (!nodes.is_array()) return "<none>";
    for (const json::Value& n : nodes.as_array()) {
      if (member(n, "label").if_string() == std::optional<std::string_view>("Find") && member(n, "value").is_string())
        return json::to_string(member(n, "value"));
    }
    return "<none>";
  }

  std::string a_, b_, r_;
};

// Letters typed with the main menu open go into a search of its actions:
// the palette opens with them, and none of them is a canvas shortcut (E,
// L, I, P and S choose tools and pick colours there). Escape then closes
// the palette alone.
TEST_F(RealInputKeysTest, TypingInTheMainMenuSearchesItsActions) {
  frames_and_a_rectangle_selected(a_, b_, r_);
  const std::string before = view();
  hand().click(wait_steady("button", "Main menu").centre());
  ASSERT_TRUE(wait_until([&] { return on("mainMenu"); })) << "the menu button opens the main menu";
  (void)wait_steady("menuItem", "File");
  hand().type("ellipse");
  std::vector<std::string> rows;
  EXPECT_TRUE(wait_until([&] {
    if (!on("palette") || on("mainMenu")) return false;
    rows = palette_rows();
    return !rows.empty() && std::all_of(rows.begin(), rows.end(), [](const std::string& row) {
      return lower(row).find("ellipse") != std::string::npos;
    });
  })) << "the palette lists what matches every letter typed; rows: " << ::testing::PrintToString(rows);
  EXPECT_EQ(tool(), R"("move")") << "no letter chose a tool";
  EXPECT_EQ(selected_ids(), std::vector<std::string>{r_});
  EXPECT_EQ(view(), before);
  hand().key("Escape");
  EXPECT_TRUE(wait_until([&] { return !on("palette"); }));
  EXPECT_EQ(selected_ids(), std::vector<std::string>{r_}) << "Escape closed the palette and nothing else";
}

// With a menu or a popover open no key is a canvas shortcut: the key
// reaches whatever is open, and the tool, the selection and the view stay.
TEST_F(RealInputKeysTest, NoKeyPassesAnOpenMenuOrPopover) {
  frames_and_a_rectangle_selected(a_, b_, r_);
  struct Case {
    const char* name;
    std::string open_key;
    std::function<void()> open;
  };
  const Case cases[] = {
      {"the main menu", "mainMenu", [&] { hand().click(wait_steady("button", "Main menu").centre()); }},
      {"the context menu", "",
       [&] {
         hand().click(on_screen(box(r_)[0] + 5, box(r_)[1] + 5), Button::Secondary);
         (void)wait_steady("menuItem", "Copy");
       }},
      {"the colour picker", "",
       [&] {
         (void)editor_->result("ui.set", R"({"colorPicker":{"fills":true}})");
         (void)wait_steady("button", "Hex");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    select({r_});
    exec("tool.set", R"({"tool":"move"})");
    const std::string before = view();
    c.open();
    if (!c.open_key.empty()) {
      ASSERT_TRUE(wait_until([&] { return on(c.open_key); }));
    }
    const std::uint64_t steps = undo_depth();
    hand().key("Down");
    hand().key("O");
    hand().key("D", {.ctrl = true});
    hand().key("minus");
    frames(5);
    EXPECT_EQ(tool(), R"("move")");
    EXPECT_EQ(selected_ids(), std::vector<std::string>{r_});
    EXPECT_EQ(undo_depth(), steps) << "no nudge, no duplicate";
    EXPECT_EQ(view(), before);
    hand().key("Escape");
    EXPECT_TRUE(wait_until([&] { return !on("mainMenu") && !on("palette") && member(inspect(), "colorPicker").is_null() &&
                                        !find("menuItem", "Copy"); }))
        << "one Escape closes what is open";
  }
}

// Keys go where they are pressed. On the canvas Tab and Shift+Tab step to
// the next and the previous sibling, as the palette says. Find and replace,
// opened by Ctrl+F or from the palette, has the keyboard in its Find field:
// what is typed is the search, and its "l" picks no Line tool. After an
// instance dropped from the Assets panel into a frame the keyboard is no
// longer the panel's: the first Escape gives the canvas the keyboard, as
// after a field, and the next ones are the canvas's (the frame, then
// nothing).
TEST_F(RealInputKeysTest, TabFindAndEscapeGoWhereTheyArePressed) {
  frames_and_a_rectangle_selected(a_, b_, r_);
  const std::array<float, 2> empty = on_screen(350, 250);
  {
    SCOPED_TRACE("Tab");
    hand().click(empty);
    ASSERT_TRUE(wait_until([&] { return selected_ids().empty(); }));
    select({a_});
    hand().key("Tab");
    EXPECT_TRUE(wait_until([&] { return selected_ids() == std::vector<std::string>{b_}; }))
        << "Tab selects the next sibling; selection " << ::testing::PrintToString(selected_ids());
    hand().key("Tab", {.shift = true});
    EXPECT_TRUE(wait_until([&] { return selected_ids() == std::vector<std::string>{a_}; }))
        << "Shift+Tab the previous one; selection " << ::testing::PrintToString(selected_ids());
  }
  const struct {
    const char* name;
    std::function<void()> open;
  } openings[] = {
      {"Ctrl+F", [&] { hand().key("f", {.ctrl = true}); }},
      {"the palette", [&] { from_palette("find and", "Find and replace"); }},
  };
  for (const auto& opening : openings) {
    SCOPED_TRACE(opening.name);
    hand().move(empty);
    opening.open();
    ASSERT_TRUE(wait_until([&] { return find_replace_open(); }));
    hand().type("Hello");
    EXPECT_EQ(wait_text([&] { return find_field(); }, R"("Hello")"), R"("Hello")");
    EXPECT_EQ(tool(), R"("move")") << "the letters typed were no shortcuts";
    hand().key("Escape");
    ASSERT_TRUE(wait_until([&] { return !find_replace_open(); })) << "Escape closes the dialog";
  }
  {
    SCOPED_TRACE("an instance dropped from Assets");
    exec("file.close", R"({"force":true})");
    new_file();
    const std::string card = make("frame", 0, 0, 200, 200, R"(,"name":"Card")");
    const std::string star =
        json::to_string(member(exec("node.create", R"({"type":"component","name":"Star","x":300,"y":0,"width":40,"height":40})"), "id"));
    exec("select.none");
    (void)editor().result("ui.set", R"({"leftTab":"assets"})");
    hand().drag(wait_steady("button", "Star").centre(), on_screen(100, 100));
    std::vector<std::string> dropped;
    ASSERT_TRUE(wait_until([&] {
      dropped = selected_ids();
      return dropped.size() == 1 && dropped[0] != star && dropped[0] != card;
    })) << "the dropped instance is selected: " << ::testing::PrintToString(dropped);
    hand().key("Escape");
    frames(3);
    EXPECT_EQ(selected_ids(), dropped) << "the first Escape only gives the canvas the keyboard";
    // The canvas's own Escape from then on: a layer in a frame gives way to
    // the frame, and then to nothing.
    hand().key("Escape");
    EXPECT_TRUE(wait_until([&] { return selected_ids() == std::vector<std::string>{card}; }))
        << "the second reaches the canvas: " << ::testing::PrintToString(selected_ids());
    hand().key("Escape");
    EXPECT_TRUE(wait_until([&] { return selected_ids().empty(); }))
        << "the third clears the selection: " << ::testing::PrintToString(selected_ids());
  }
}

}  // namespace
}  // namespace sketvane::app
