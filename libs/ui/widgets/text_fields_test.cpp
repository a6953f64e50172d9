// Text fields: what they return on Enter, Escape, clicking away and losing
// focus.

#include "ui/widgets/text_fields.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "ui/widgets/kit_test_support.hpp"

namespace sketvane::ui {
namespace {

using testing::KitFrames;

// A text_edit over (10, 10)-(210, 34) that keeps what it returned.
struct Edit {
  WidgetId id;
  std::string text = "Hello";
  std::vector<std::string> returned;
  explicit Edit(std::string_view name) : id(widget_id(name)) {}
  std::function<void()> draw() {
    return [this] {
      if (auto t = text_edit(id, text, {10, 10, 210, 34}, "Hint", "Label")) returned.push_back(*t);
    };
  }
};

TEST(TextEdit, EnterReturnsTheTextEvenUnchangedEscapeReturnsNothing) {
  {
    KitFrames ui;
    Edit e("te_enter");
    ui.start_typing(50, 20, e.draw());
    ui.press_key(ImGuiKey_Enter, e.draw());
    EXPECT_EQ(e.returned, std::vector<std::string>{"Hello"});
  }
  {
    KitFrames ui;
    Edit e("te_escape");
    ui.start_typing(50, 20, e.draw());
    ui.type("xyz", e.draw());
    ui.press_key(ImGuiKey_Escape, e.draw());
    ui.frames(2, e.draw());
    EXPECT_TRUE(e.returned.empty());
    EXPECT_FALSE(ui.memory().get<std::string>(child_id(e.id, "editing")));
  }
  {
    KitFrames ui;
    Edit e("te_away");
    ui.start_typing(50, 20, e.draw());
    ui.press_key(ImGuiKey_End, e.draw());
    ui.type("!", e.draw());
    ui.click(500, 500, e.draw());
    EXPECT_EQ(e.returned, std::vector<std::string>{"Hello!"});
  }
}

// A click selects the value, so what is typed replaces it; Tab and
// Shift+Tab commit the field and open the next or the previous one in
// drawing order, its value selected too.
TEST(TextEdit, AClickSelectsTheValueAndTabGoesToTheNextField) {
  struct Case {
    const char* what;
    bool shift;
    float start_y;  // the field clicked
    const char* left_returns;
    const char* opened_returns;
  };
  const Case cases[] = {
      {"Tab from the first", false, 20, "Ada", "Lin"},
      {"Shift+Tab from the second", true, 60, "Ada", "Lin"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    KitFrames ui;
    const WidgetId first = widget_id(std::string("tab_first") + c.what);
    const WidgetId second = widget_id(std::string("tab_second") + c.what);
    std::vector<std::string> from_first, from_second;
    const auto draw = [&] {
      if (auto t = text_edit(first, "Hello", {10, 10, 210, 34}, "", "First")) from_first.push_back(*t);
      if (auto t = text_edit(second, "World", {10, 50, 210, 74}, "", "Second")) from_second.push_back(*t);
    };
    ui.start_typing(50, c.start_y, draw);
    ui.type("Ada", draw);
    ui.press_key(ImGuiKey_Tab, draw, c.shift);
    ui.frames(3, draw);
    ui.type("Lin", draw);
    ui.press_key(ImGuiKey_Enter, draw);
    const std::vector<std::string>& left = c.shift ? from_second : from_first;
    const std::vector<std::string>& opened = c.shift ? from_first : from_second;
    EXPECT_EQ(left, std::vector<std::string>{c.left_returns});
    EXPECT_EQ(opened, std::vector<std::string>{c.opened_returns});
  }
}

TEST(EditableLabel, SelectsTheNameRefusesBlankNamesKeepsSpaces) {
  const struct {
    const char* typed;
    std::optional<std::string> expected;
  } cases[] = {
      {"  ", std::nullopt},               // white space only: the old name stays
      {"Frame 1", std::nullopt},          // the same name: nothing
      {" Card ", std::string(" Card ")},  // returned as typed
  };
  for (const auto& c : cases) {
    KitFrames ui;
    const WidgetId id = widget_id(std::string("rename") + c.typed);
    std::vector<std::string> returned;
    const auto draw = [&] {
      if (auto t = editable_label(id, "Frame 1", {10, 10, 210, 30})) returned.push_back(*t);
    };
    ui.start_typing(30, 20, draw);
    // The whole name is selected, so typing replaces it.
    ui.type(c.typed, draw);
    ui.press_key(ImGuiKey_Enter, draw);
    ui.frame(draw);
    if (c.expected) {
      EXPECT_EQ(returned, std::vector<std::string>{*c.expected}) << c.typed;
    } else {
      EXPECT_TRUE(returned.empty()) << c.typed;
    }
    EXPECT_FALSE(ui.memory().get<std::string>(child_id(id, "buf")));
  }
}

TEST(RenameField, ARestartBeginsFromTheCurrentNameNotAnAbandonedBuffer) {
  KitFrames ui;
  const WidgetId id = widget_id("rename_restart");
  std::string name = "Colors";
  bool start = true;
  std::vector<RenameOutcome> outcomes;
  const auto draw = [&] {
    outcomes.push_back(rename_field(id, name, {10, 10, 210, 30}, start));
    start = false;
  };
  ui.frames(3, draw);
  EXPECT_TRUE(outcomes.back().focused);
  ui.type("Old draft", draw);
  EXPECT_EQ(ui.memory().get<std::string>(child_id(id, "buf")), "Old draft");
  // Abandoned: the caller stops drawing the field, its buffer stays behind,
  // and the item is renamed elsewhere meanwhile.
  name = "Palette";
  start = true;
  outcomes.clear();
  ui.frames(3, draw);
  EXPECT_EQ(ui.memory().get<std::string>(child_id(id, "buf")), "Palette");
  ui.type("Brand", draw);
  ui.press_key(ImGuiKey_Enter, draw);
  ASSERT_FALSE(outcomes.empty());
  EXPECT_EQ(outcomes.back().committed, "Brand");
  // Once committed it has neither a name to give nor the keyboard.
  ui.frame(draw);
  EXPECT_FALSE(outcomes.back().committed);
  EXPECT_FALSE(outcomes.back().focused);
}

TEST(TextArea, ReturnsOnceWhenItLosesFocusAndOnlyWhenChanged) {
  for (bool change : {false, true}) {
    KitFrames ui;
    const WidgetId id = widget_id(change ? "area_changed" : "area_same");
    std::vector<std::string> returned;
    const auto draw = [&] {
      if (auto t = text_area(id, "Notes", "Description", 3)) returned.push_back(*t);
    };
    ui.frame(draw);
    ui.click(40, 20, draw);
    if (change) ui.type("!", draw);
    ui.frames(2, draw);
    EXPECT_TRUE(returned.empty());
    ui.start_typing(600, 500, draw);
    if (change) {
      ASSERT_EQ(returned.size(), 1u);
      EXPECT_NE(returned[0], "Notes");
    } else {
      EXPECT_TRUE(returned.empty());
    }
  }
}

// Tab hands the keyboard to the next area before the first is drawn
// again: the first still returns what was typed into it.
TEST(TextArea, ReturnsWhatWasTypedWhenTabMovesToTheNextArea) {
  KitFrames ui;
  const WidgetId first = widget_id("area_tab_first");
  const WidgetId second = widget_id("area_tab_second");
  std::vector<std::string> from_first;
  std::optional<std::string> typed_second;
  const auto draw = [&] {
    if (auto t = text_area(first, "Notes", "First", 2)) from_first.push_back(*t);
    (void)text_area(second, "", "Second", 2);
    typed_second = text_area_typed(second);
  };
  ui.frame(draw);
  ui.click(40, 20, draw);
  ui.type("!", draw);
  ui.press_key(ImGuiKey_Tab, draw);
  ui.frames(2, draw);
  ASSERT_EQ(from_first.size(), 1u);
  EXPECT_NE(from_first[0].find('!'), std::string::npos) << from_first[0];
  EXPECT_TRUE(typed_second.has_value()) << "the second area holds the keyboard";
}

// While the area holds the keyboard it tells what has been typed so far;
// once it gave the keyboard up it tells nothing.
TEST(TextArea, TellsTheTextTypedSoFarOnlyWhileItHasTheKeyboard) {
  KitFrames ui;
  const WidgetId id = widget_id("area_typed");
  std::optional<std::string> typed;
  const auto draw = [&] {
    (void)text_area(id, "Notes", "Description", 3);
    typed = text_area_typed(id);
  };
  ui.frame(draw);
  EXPECT_EQ(typed, std::nullopt) << "not clicked yet";
  ui.click(40, 20, draw);
  ui.type("!", draw);
  ui.frames(2, draw);
  ASSERT_TRUE(typed.has_value());
  EXPECT_NE(typed->find('!'), std::string::npos) << *typed;
  EXPECT_NE(*typed, "Notes");
  ui.start_typing(600, 500, draw);
  EXPECT_EQ(typed, std::nullopt) << "the keyboard went elsewhere";
}

// Escape gives the keyboard up like any other way out, and what was typed
// is what the area returns: nothing puts the earlier text back.
TEST(TextArea, EscapeKeepsWhatWasTyped) {
  KitFrames ui;
  const WidgetId id = widget_id("area_escape");
  std::vector<std::string> returned;
  const auto draw = [&] {
    if (auto t = text_area(id, "Notes", "Description", 3)) returned.push_back(*t);
  };
  ui.frame(draw);
  ui.click(40, 20, draw);
  ui.type("!", draw);
  ui.press_key(ImGuiKey_Escape, draw);
  ui.frames(2, draw);
  ASSERT_EQ(returned.size(), 1u);
  EXPECT_NE(returned[0].find('!'), std::string::npos) << returned[0];
}

}  // namespace
}  // namespace sketvane::ui
