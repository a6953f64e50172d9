// The editor's fields and forms under a real mouse and keyboard: a click
// into a one-line value field selects its value so that what is typed
// replaces it, Tab and Shift+Tab go through a form's fields in reading
// order, a saved form is gone from the screen without waiting for more
// input, and an annotation being typed is kept when a click on the canvas
// takes the keyboard. Every gesture reaches the editor through the X server
// (XTEST); the document is read back through the control protocol.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "sketvane/real_input_test_support.hpp"

namespace sketvane::app {
namespace {

using namespace testing;

class RealInputFieldsTest : public RealInputWindowTest {
 protected:
  std::string fill_of(const std::string& id) {
    const json::Value fills = prop(id, "fills");
    if (!fills.is_array() || fills.as_array().empty()) return "none";
    const json::Value colour = member(fills.as_array()[0], "color");
    return colour.is_string() ? std::string(colour.as_string()) : json::to_string(colour);
  }
  // The value the field with this label shows, as its accessible node says.
  std::string value_of(std::string_view label) {
    const std::optional<Widget> field = find_in(a11y(), "button", label);
    return field ? json::to_string(member(field->node, "value")) : "<no field>";
  }
};

// The colour picker's Hex field: a click selects the value, so the typed
// colour and Return replace it.
TEST_F(RealInputFieldsTest, AClickIntoTheHexFieldSelectsItsValue) {
  new_file();
  const std::string rect = make("rectangle", 100, 100, 120, 80);
  set_props(rect, R"({"fills":["#FF0000"]})");
  select({rect});
  (void)editor().result("ui.set", R"({"colorPicker":{"fills":true}})");
  hand().click(wait_steady("button", "Hex").centre());
  hand().type("3366FF");
  hand().key("Return");
  EXPECT_TRUE(wait_until([&] { return fill_of(rect) == "#3366FF"; })) << fill_of(rect);
}

// The Save version form: Tab goes from the title to "Describe what
// changed" and Shift+Tab back; Ctrl+Return saves the version with both,
// and 0.6 s later, with no input since, the form is no longer on the
// screen.
TEST_F(RealInputFieldsTest, TabMovesThroughTheSaveVersionForm) {
  new_file();
  make("rectangle", 100, 100, 120, 80);
  exec("file.save", R"({"path":")" + (scratch_.path / "Design.sketvane").string() + R"("})");
  (void)editor().result("ui.menu.invoke", R"({"id":"file.versionHistory"})");
  hand().click(wait_steady("button", "Save version").centre());
  const Widget title = wait_steady("button", "Title");
  hand().type("Before");
  hand().key("Tab");
  hand().type("Moved the card");
  hand().key("Tab", {.shift = true});
  // Tabbing into a field selects its text: the title is typed anew.
  hand().type("Review");
  EXPECT_TRUE(wait_until([&] { return value_of("Title") == R"("Review")"; })) << value_of("Title");

  const std::array<float, 4> field_box{title.bounds[0], title.bounds[1], title.bounds[2], title.bounds[3]};
  const std::vector<std::uint32_t> with_form = hand().shown(field_box);
  hand().key("Return", {.ctrl = true});
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  EXPECT_NE(hand().shown(field_box), with_form) << "the form is still on the screen";

  const json::Value versions = exec("version.list");
  ASSERT_TRUE(versions.is_array());
  ASSERT_EQ(versions.as_array().size(), 1u) << json::to_string(versions);
  EXPECT_EQ(json::to_string(member(versions.as_array()[0], "name")), R"("Review")");
  EXPECT_EQ(json::to_string(member(versions.as_array()[0], "description")), R"("Moved the card")");
}

// Tab and Shift+Tab in the one-line fields of Preferences: each commits
// the field it leaves and opens the next or the previous one, with its
// value selected.
TEST_F(RealInputFieldsTest, TabMovesThroughThePreferencesFields) {
  new_file();
  hand().move({700, 450});
  hand().key("comma", Held{.ctrl = true});
  hand().click(wait_steady("button", "You").centre());
  hand().type("Ada");
  hand().key("Tab");
  hand().type("ws://127.0.0.1:47900/");
  hand().key("Tab", {.shift = true});
  hand().type("Grace");
  hand().key("Return");
  EXPECT_TRUE(wait_until([&] { return value_of("You") == R"("Grace")"; })) << value_of("You");
  EXPECT_EQ(value_of("Server for online sharing"), R"("ws://127.0.0.1:47900/")");
}

// A note typed into the Inspect tab's new-annotation field is added when a
// click on the empty canvas ends it, though that click also deselects the
// layer and so takes the field away.
TEST_F(RealInputFieldsTest, AnAnnotationTypedIsKeptWhenTheCanvasIsClicked) {
  new_file();
  const std::string rect = make("rectangle", 100, 100, 120, 80);
  select({rect});
  (void)editor().result("ui.set", R"({"rightTab":"inspect"})");
  hand().click(wait_steady("button", "Add an annotation for developers").centre());
  hand().type("Use the brand red");
  hand().click(on_screen(600, 450));
  EXPECT_TRUE(wait_until([&] { return selected_ids().empty(); }));
  std::string annotations;
  EXPECT_TRUE(wait_until([&] {
    annotations = json::to_string(prop(rect, "annotations"));
    return annotations.find("Use the brand red") != std::string::npos;
  })) << annotations;
}

}  // namespace
}  // namespace sketvane::app
