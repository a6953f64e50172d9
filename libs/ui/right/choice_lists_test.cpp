/*
 * Drives the choice lists through ImGui frames and finds their items by the accessibility nodes
 * those frames leave in the widget memory, so labels, order and click positions come from what was
 * drawn. PopupFrames supplies the open popup that the two menus need; the radio rows are drawn
 * straight into the frame. Frames must run before a click, since an item has no node until it was
 * drawn.
 */
#include "ui/right/choice_lists.hpp"

#include <gtest/gtest.h>
#include <imgui.h>

#include <string>
#include <vector>

#include "base/json/writer.hpp"
#include "ui/a11y/a11y_state.hpp"
#include "ui/widgets/kit_test_support.hpp"

namespace sketvane::ui {
namespace {

namespace json = base::json;

// A popup opened on the first frame and drawn with `menu` while open.
struct PopupFrames {
  testing::KitFrames kit;
  bool opened = false;
  // The returned body captures `this`, so it must not outlive the PopupFrames it came from. The
  // menu function itself is copied into it.
  std::function<void()> body(const std::function<void()>& menu) {
    return [this, menu] {
      a11y_begin_frame(kit.memory(), false);
      // The popup is opened once only; opening it on each frame would undo the close that the
      // tests look for.
      if (!opened) {
        ImGui::OpenPopup("menu");
        opened = true;
      }
      ImGui::SetNextWindowPos({100, 100});
      if (ImGui::BeginPopup("menu")) {
        menu();
        ImGui::EndPopup();
      }
    };
  }
  std::vector<std::string> labels() {
    std::vector<std::string> out;
    for (const A11yNode& n : a11y_nodes(kit.memory())) out.push_back(n.label);
    return out;
  }
  // Clicks the entry labelled `label`; false when there is none.
  bool click(std::string_view label, const std::function<void()>& body) {
    for (const A11yNode& n : a11y_nodes(kit.memory())) {
      if (n.label != label) continue;
      // The click goes to the middle of the bounds from the last drawn frame and runs the same
      // body, so the menu can react to it.
      kit.click((n.bounds.min_x + n.bounds.max_x) / 2, (n.bounds.min_y + n.bounds.max_y) / 2, body);
      return true;
    }
    return false;
  }
  // Asks in a frame of its own that does not run the body, so the popup cannot be opened again by
  // the question.
  bool open() {
    bool is_open = false;
    kit.frame([&] { is_open = ImGui::IsPopupOpen("menu"); });
    return is_open;
  }
};

TEST(ColorFormatMenu, NoneOrAnUnknownStoredValueMeansHex) {
  testing::KitFrames kit;
  const WidgetId id = widget_id(kInspectColorFormatId);
  EXPECT_EQ(inspect_color_format(kit.memory(), id), 0);
  // The table has five formats: 4 is the last valid value, 5 the first one outside.
  const std::pair<std::uint8_t, std::uint8_t> cases[] = {{0, 0}, {3, 3}, {4, 4}, {5, 0}, {200, 0}};
  for (const auto& [stored, used] : cases) {
    kit.memory().store<std::uint8_t>(id, stored);
    EXPECT_EQ(inspect_color_format(kit.memory(), id), used) << int(stored);
  }
}

// The items in the table's order as written (never translated); a choice
// stores its value and closes.
TEST(ColorFormatMenu, AChoiceStoresItsValueAndCloses) {
  const std::pair<std::string, std::uint8_t> cases[] = {{"CSS", 2}, {"HSB", 4}, {"Hex", 0}, {"RGB", 1}};
  for (const auto& [item, value] : cases) {
    // A fresh popup and memory for each case, so no choice carries over to the next.
    PopupFrames f;
    const WidgetId id = widget_id("test_format");
    const auto body = f.body([&] { color_format_menu(f.kit.memory(), id); });
    f.kit.frames(3, body);
    EXPECT_EQ(f.labels(), (std::vector<std::string>{"Hex", "RGB", "CSS", "HSL", "HSB"}));
    ASSERT_TRUE(f.click(item, body));
    EXPECT_EQ(f.kit.memory().get<std::uint8_t>(id), value) << item;
    EXPECT_FALSE(f.open()) << item;
  }
}

engine::Param param(engine::ParamType type, std::vector<std::string> options) {
  return {.name = "p", .label = "P", .type = type, .default_value = {}, .options = std::move(options),
          .min = {}, .max = {}};
}

TEST(SelectParamMenu, AChoiceReplacesAnyValueByAString) {
  const engine::Param p = param(engine::ParamType::Select, {"Small", "Large", "Größe"});
  // A number, a boolean, a string that is already an option, and a default value: the click must
  // replace each of them.
  const json::Value starts[] = {json::Value::f64_or_null(3.0), json::Value(true), json::Value(std::string("Small")), json::Value()};
  for (const json::Value& start : starts) {
    PopupFrames f;
    json::Value value = start;
    bool chosen = false;
    // The call stands left of `||` so that the menu is drawn on each frame, while `chosen` keeps a
    // hit from an earlier one.
    const auto body = f.body([&] { chosen = select_param_menu(p, value) || chosen; });
    f.kit.frames(3, body);
    EXPECT_EQ(f.labels(), (std::vector<std::string>{"Small", "Large", "Größe"}));
    ASSERT_TRUE(f.click("Größe", body));
    EXPECT_EQ(json::to_string(value), R"("Größe")") << json::to_string(start);
    EXPECT_TRUE(chosen);
    EXPECT_FALSE(f.open());
  }
  // No options: an empty menu in which nothing can be chosen.
  PopupFrames f;
  json::Value value = json::Value::f64_or_null(2.0);
  const engine::Param none = param(engine::ParamType::Select, {});
  f.kit.frames(3, f.body([&] { EXPECT_FALSE(select_param_menu(none, value)); }));
  EXPECT_TRUE(f.labels().empty());
  EXPECT_EQ(json::to_string(value), "2.0");
}

TEST(ListParamOptions, OnlyAnotherRowIsAPick) {
  // "Left" and "left" differ in letter case only, which shows that rows are compared exactly.
  const engine::Param p = param(engine::ParamType::List, {"Left", "Right", "left"});
  struct Case {
    std::optional<std::string> current;
    std::string clicked;
    std::optional<std::string> pick;
  };
  const Case cases[] = {
      {"Left", "Left", std::nullopt},     // the selected row: nothing changes
      {"Left", "Right", R"("Right")"},
      {"Left", "left", R"("left")"},      // byte for byte
      {std::nullopt, "Left", R"("Left")"},  // a value that is not text: any row picks
  };
  for (const Case& c : cases) {
    testing::KitFrames kit;
    std::optional<json::Value> pick;
    const auto body = [&] {
      a11y_begin_frame(kit.memory(), false);
      const std::optional<json::Value> r =
          list_param_options(p, c.current ? std::optional<std::string_view>(*c.current) : std::nullopt);
      // Only a hit is copied, so a later frame of the same click that returns nothing does not
      // erase it.
      if (r) pick = r;
    };
    kit.frames(2, body);
    std::vector<std::string> selected;
    std::optional<Rect> at;
    for (const A11yNode& n : a11y_nodes(kit.memory())) {
      if (n.toggled.value_or(false)) selected.push_back(n.label);
      if (n.label == c.clicked) at = n.bounds;
    }
    // At most one row may be selected; without a current value there is none.
    EXPECT_EQ(selected, c.current ? std::vector<std::string>{*c.current} : std::vector<std::string>{});
    ASSERT_TRUE(at);
    kit.click(at->min_x + 10, (at->min_y + at->max_y) / 2, body);
    EXPECT_EQ(pick ? std::optional<std::string>(json::to_string(*pick)) : std::nullopt, c.pick) << c.clicked;
  }
}

}  // namespace
}  // namespace sketvane::ui
