// The interaction editor's trigger and animation sections in the real
// editor, with real input at the places the accessibility tree gives: on a
// page with frames A and B and a rectangle R in A whose interaction
// navigates to B, the trigger becomes "After delay" (800 ms) and 1500 is
// typed; "Key/Gamepad" records Ctrl+Shift+K (and, recording again, Ctrl+Z
// instead of undoing), then "Gamepad A" from the controller list; the
// transition becomes "Push" up, the duration is dragged as one "Edit" step
// that one undo takes back, "Custom bezier" takes 7 in X1 as 1; and the
// easing preview stops asking for frames once its two passes are over; a
// recording left running as the editor closes leaves Ctrl+Z to undo.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sketvane/interaction_editor_test_support.hpp"

namespace sketvane::app {
namespace {

using namespace testing;

class PrototypeEditorWindowTest : public InteractionEditorWindowTest {
 protected:
  json::Value interaction() { return prop(r_, "interactions").as_array()[0]; }
  std::string field(std::string_view key) { return json::to_string(member(interaction(), key)); }
  bool field_is(std::string_view key, const std::string& want) { return field(key) == want; }

  // The frames the easing preview has asked for so far.
  std::uint64_t preview_repaints() {
    std::uint64_t n = 0;
    const json::Value causes = member(inspect(), "repaintCauses");
    if (!causes.is_array()) return 0;
    for (const json::Value& c : causes.as_array()) {
      // "at" is the file, a colon and the line.
      const std::string at(member(c, "at").as_string());
      if (at.find("proto_animation.cpp:") != std::string::npos) n += member(c, "count").as_u64();
    }
    return n;
  }
};

TEST_F(PrototypeEditorWindowTest, TriggerKeysTransitionsEasingsAndTheirUndo) {
  an_open_interaction();

  // "After delay" starts at 800 ms; 1500 typed.
  choose("Trigger", "After delay");
  ASSERT_TRUE(wait_until([&] { return field_is("trigger", R"({"ms":800,"type":"afterDelay"})"); }));
  type_in("Delay", "1500");
  ASSERT_TRUE(wait_until([&] { return field_is("trigger", R"({"ms":1500,"type":"afterDelay"})"); }));

  // "Key/Gamepad" starts recording at once: Ctrl+Shift+K is the key.
  choose("Trigger", "Key/Gamepad");
  ASSERT_TRUE(wait_until([&] { return find("button", "Press a key\u2026").has_value(); }));
  hand().key("k", {.shift = true, .ctrl = true});
  ASSERT_TRUE(wait_until([&] { return field_is("trigger", R"({"key":"Ctrl+Shift+K","type":"keyPress"})"); }));
  // Recording again, Ctrl+Z is the key, not an undo, and Escape over a key
  // neither records nor closes the editor.
  const std::size_t steps = undo_steps();
  rest_hand();
  hand().click(wait_steady("button", "Ctrl+Shift+K").centre());
  ASSERT_TRUE(wait_until([&] { return find("button", "Press a key\u2026").has_value(); }));
  hand().key("z", {.ctrl = true});
  ASSERT_TRUE(wait_until([&] { return field_is("trigger", R"({"key":"Ctrl+Z","type":"keyPress"})"); }));
  EXPECT_EQ(undo_steps(), steps + 1) << "the key was recorded, nothing undone";
  hand().click(wait_steady("button", "Ctrl+Z").centre());
  ASSERT_TRUE(wait_until([&] { return find("button", "Press a key\u2026").has_value(); }));
  hand().key("Escape");
  ASSERT_TRUE(wait_until([&] { return find("button", "Ctrl+Z").has_value(); })) << "Escape cancelled";
  EXPECT_TRUE(find("button", "Close").has_value()) << "the editor stays open";
  // A controller button from its list.
  choose("Controller", "Gamepad A");
  ASSERT_TRUE(wait_until([&] { return field_is("trigger", R"({"key":"Gamepad A","type":"keyPress"})"); }));

  // "Push" with "Up".
  choose("Transition", "Push");
  ASSERT_TRUE(wait_until([&] { return field_is("transition", R"({"direction":"left","type":"push"})"); }));
  rest_hand();
  hand().click(wait_steady("button", "Up").centre());
  ASSERT_TRUE(wait_until([&] { return field_is("transition", R"({"direction":"top","type":"push"})"); }));

  // The duration dragged by its lead: one "Edit" step, undone to 300.
  ASSERT_EQ(field("duration_ms"), "300");
  const std::size_t before_drag = undo_steps();
  const Widget duration = wait_steady("button", "Duration");
  const float y = (duration.bounds[1] + duration.bounds[3]) / 2;
  rest_hand();
  hand().drag({duration.bounds[0] - 3, y}, {duration.bounds[0] + 37, y});
  ASSERT_TRUE(wait_until([&] { return field("duration_ms") != "300"; })) << "the drag changes the duration";
  ASSERT_TRUE(wait_until([&] { return undo_steps() == before_drag + 1; }));
  EXPECT_EQ(undo_titles().front(), "Edit");
  exec("edit.undo");
  ASSERT_TRUE(wait_until([&] { return field("duration_ms") == "300"; }));

  // "Custom bezier" with 7 typed into X1.
  choose("Easing", "Custom bezier");
  ASSERT_TRUE(wait_until(
      [&] { return field_is("easing", R"({"customBezier":{"x1":0.42,"x2":0.58,"y1":0.0,"y2":1.0}})"); }))
      << field("easing");
  type_in("X1", "7");
  ASSERT_TRUE(wait_until(
      [&] { return field_is("easing", R"({"customBezier":{"x1":1.0,"x2":0.58,"y1":0.0,"y2":1.0}})"); }));

  // At rest, after two passes of 0.3 s each resting 0.6 s, the preview
  // asks for no more frames.
  rest_hand();
  // While it plays it asks on every frame it draws, so ten frames drawn
  // without a new request mean it rests.
  std::uint64_t last = preview_repaints();
  EXPECT_GT(last, 0u) << "the preview played";
  bool settled = false;
  for (int i = 0; i < 400 && !settled; ++i) {
    frames(10);
    const std::uint64_t now = preview_repaints();
    settled = now == last;
    last = now;
  }
  EXPECT_TRUE(settled) << "the preview's repaint count kept growing";

  // A recording left running when the editor closes holds no keys: Ctrl+Z
  // undoes the X1 edit again.
  rest_hand();
  hand().click(wait_steady("button", "Gamepad A").centre());
  ASSERT_TRUE(wait_until([&] { return find("button", "Press a key\u2026").has_value(); }));
  hand().click(wait_steady("button", "Close").centre());
  ASSERT_TRUE(wait_until([&] { return !find("button", "Close").has_value(); }));
  rest_hand();
  hand().key("z", {.ctrl = true});
  ASSERT_TRUE(wait_until(
      [&] { return field_is("easing", R"({"customBezier":{"x1":0.42,"x2":0.58,"y1":0.0,"y2":1.0}})"); }))
      << field("easing");
}

}  // namespace
}  // namespace sketvane::app
