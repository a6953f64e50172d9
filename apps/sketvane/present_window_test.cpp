// Present mode in the real editor, driven at the places the editor itself
// reports: frame A holds a button that pushes to B, B a back button and two
// link buttons. With A selected the top bar's "Present" hands the window to
// the player; clicks at the hotspots the player reports navigate and go
// back, a click on empty stage flashes the hints, the Options menu's "Fill
// window" changes the scale, a controller's A button fires the frame's
// key trigger, a web link reaches the desktop's opener (a stand-in on PATH)
// while a file address does not, and Escape ends present mode with its
// options kept for the next one. The preview pane, opened with Shift+Space,
// follows a selection into another frame and closes on a tab switch.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>

#include "sketvane/real_input_test_support.hpp"

namespace sketvane::app {
namespace {

using namespace testing;
namespace fs = std::filesystem;

class PresentWindowTest : public RealInputWindowTest {
 protected:
  void SetUp() override {
    ASSERT_FALSE(xvfb_.display().empty()) << "Xvfb did not start";
    // The desktop's opener: it writes down what it was asked to open.
    const fs::path bin = scratch_.path / "bin";
    fs::create_directories(bin);
    opened_ = scratch_.path / "opened.txt";
    std::ofstream(bin / "xdg-open") << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << opened_.string() << "'\n";
    fs::permissions(bin / "xdg-open", fs::perms::owner_all);
    start_with_dialog_program("#!/bin/sh\nexit 1\n");
    if (HasFatalFailure()) return;
    hand_ = std::make_unique<RealInput>(xvfb_.display(), editor_->pid());
    ASSERT_TRUE(hand_->problem().empty()) << hand_->problem();
  }

  std::string opened() {
    std::ifstream in(opened_);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  // The opener is a process of its own that writes when the system gets to
  // it: each look waits for one editor frame, so the wait is as long as the
  // other waits of the test, not a few hundred reads in a row.
  std::string opened_after_a_frame() {
    frames(1);
    return opened();
  }

  void add_click(const std::string& layer, const std::string& action) {
    exec("proto.interaction.add", R"({"id":)" + layer + R"(,"action":)" + action + "}");
  }

  fs::path opened_;
};

TEST_F(PresentWindowTest, PresentingPlaysTheFramesAndEndsWithEscape) {
  new_file();
  const std::string a = make("frame", 0, 0, 240, 320, R"(,"name":"A")");
  const std::string b = make("frame", 320, 0, 240, 320, R"(,"name":"B")");
  const std::string go = make("rectangle", 20, 20, 120, 40, R"(,"name":"Go","parent":)" + a);
  const std::string back = make("rectangle", 20, 20, 120, 40, R"(,"name":"Back","parent":)" + b);
  const std::string web = make("rectangle", 20, 100, 120, 40, R"(,"name":"Web","parent":)" + b);
  const std::string local = make("rectangle", 20, 180, 120, 40, R"(,"name":"Local","parent":)" + b);
  add_click(go, R"({"type":"navigate","dest":)" + b + "}");
  add_click(back, R"({"type":"back"})");
  add_click(web, R"({"type":"openUrl","url":"https://example.com/page"})");
  add_click(local, R"({"type":"openUrl","url":"file:///etc/hostname"})");
  exec("proto.interaction.add", R"({"id":)" + a + R"(,"trigger":{"type":"keyPress","key":"Gamepad A"},"action":{"type":"navigate","dest":)" + b + "}}");
  select({a});

  const Widget present = wait_steady("button", "Present");
  EXPECT_NE(json::to_string(member(present.node, "disabled")), "true") << json::to_string(present.node);
  hand().click(present.centre());
  ASSERT_TRUE(wait_until([&] { return json::to_string(member(inspect(), "presenting")) == "true"; }));
  EXPECT_EQ(json::to_string(member(presenter(), "current")), a);

  hand().click(hotspot(go).centre());
  ASSERT_TRUE(wait_until([&] { return json::to_string(member(presenter(), "current")) == b; }))
      << json::to_string(presenter());
  EXPECT_EQ(json::to_string(member(presenter(), "history")), "[" + a + "]");
  hand().click(hotspot(back).centre());
  ASSERT_TRUE(wait_until([&] { return json::to_string(member(presenter(), "current")) == a; }));

  // Empty stage: below the frame, inside the window.
  const Box frame_box = hotspot(go);
  hand().click({frame_box.cx(), 700});
  EXPECT_TRUE(wait_until([&] { return json::to_string(member(presenter(), "hotspotFlash")) == "true"; }))
      << "a click on empty stage flashes the hints";

  hand().click(wait_steady("button", "Options").centre());
  hand().click(wait_steady("checkMenuItem", "Fill window").centre());
  EXPECT_TRUE(wait_until([&] { return json::to_string(member(presenter(), "scale")) == R"("fill")"; }))
      << json::to_string(presenter());

  // A controller's A button reaches the playing prototype.
  input(R"({"gamepad":"A"})");
  ASSERT_TRUE(wait_until([&] { return json::to_string(member(presenter(), "current")) == b; }))
      << "the key trigger \"Gamepad A\" fired";

  hand().click(hotspot(web).centre());
  EXPECT_TRUE(wait_until([&] { return opened_after_a_frame().find("https://example.com/page") != std::string::npos; }))
      << "the web address reaches the opener: " << json::to_string(presenter()) << editor_->log();
  hand().click(hotspot(local).centre());
  frames(20);
  hand().click(hotspot(web).centre());
  ASSERT_TRUE(wait_until([&] { return opened_after_a_frame() == "https://example.com/page\nhttps://example.com/page\n"; }))
      << "a file address never reaches it: " << opened();

  hand().key("Escape");
  ASSERT_TRUE(wait_until([&] { return json::to_string(member(inspect(), "presenting")) == "false"; }));
  EXPECT_EQ(json::to_string(member(member(inspect(), "presentOptions"), "scale")), R"("fill")")
      << "the options stay for the next presentation";
  // The editor is back, with its play control.
  wait_steady("button", "Present");
}

// Shift+C is present mode's own key before the prototype sees it: a key
// trigger of the same combination stays where it is, and the pins show.
// A plain C that the prototype answers is the prototype's.
TEST_F(PresentWindowTest, ShiftCShowsTheCommentsBeforeAKeyTriggerOfThePrototype) {
  new_file();
  const std::string a = make("frame", 0, 0, 240, 320, R"(,"name":"A")");
  const std::string b = make("frame", 320, 0, 240, 320, R"(,"name":"B")");
  exec("proto.interaction.add", R"({"id":)" + a + R"(,"trigger":{"type":"keyPress","key":"Shift+C"},"action":{"type":"navigate","dest":)" + b + "}}");
  exec("proto.interaction.add", R"({"id":)" + b + R"(,"trigger":{"type":"keyPress","key":"C"},"action":{"type":"back"}})");
  select({a});
  hand().click(wait_steady("button", "Present").centre());
  ASSERT_TRUE(wait_until([&] { return json::to_string(member(inspect(), "presenting")) == "true"; }));
  ASSERT_EQ(json::to_string(member(presenter(), "comments")), "false");

  hand().key("c", Held{.shift = true});
  ASSERT_TRUE(wait_until([&] { return json::to_string(member(presenter(), "comments")) == "true"; }))
      << json::to_string(presenter());
  frames(5);
  EXPECT_EQ(json::to_string(member(presenter(), "current")), a) << "the prototype never saw Shift+C";

  hand().key("c", Held{.shift = true});
  ASSERT_TRUE(wait_until([&] { return json::to_string(member(presenter(), "comments")) == "false"; }))
      << "one toggle per press";

  hand().key("Right");
  ASSERT_TRUE(wait_until([&] { return json::to_string(member(presenter(), "current")) == b; }));
  hand().key("c");
  ASSERT_TRUE(wait_until([&] { return json::to_string(member(presenter(), "current")) == a; }))
      << "the key trigger C of B went back";
  EXPECT_EQ(json::to_string(member(presenter(), "comments")), "false") << "the prototype took that C";
}

// A thread opened from its pin in present mode closes when the pins are
// hidden, and does not come back with them.
TEST_F(PresentWindowTest, HidingTheCommentPinsClosesTheOpenThread) {
  new_file();
  const std::string frame = make("frame", 100, 100, 400, 300);
  exec("comment.add", R"({"x":200,"y":200,"text":"In presentation"})");
  auto open_thread = [&] { return json::to_string(member(member(inspect(), "comments"), "open")); };
  select({frame});
  hand().click(wait_steady("button", "Present").centre());
  ASSERT_TRUE(wait_until([&] { return json::to_string(member(inspect(), "presenting")) == "true"; }));
  hand().click(wait_steady("button", "Comments").centre());
  ASSERT_TRUE(wait_until([&] { return json::to_string(member(presenter(), "comments")) == "true"; }));
  hand().click(wait_steady("button", "You").centre());
  ASSERT_TRUE(wait_until([&] { return open_thread() != "null"; })) << "the pin opens its thread";

  hand().click(wait_steady("button", "Comments").centre());
  ASSERT_TRUE(wait_until([&] { return json::to_string(member(presenter(), "comments")) == "false"; }));
  EXPECT_TRUE(wait_until([&] { return open_thread() == "null"; })) << "hiding the pins closes the thread";
  hand().click(wait_steady("button", "Comments").centre());
  ASSERT_TRUE(wait_until([&] { return json::to_string(member(presenter(), "comments")) == "true"; }));
  frames(3);
  EXPECT_EQ(open_thread(), "null") << "the pins come back without the thread";
}

// "Responsive" in the Options menu resizes the frame to the stage, which
// then shows all of it from the stage's top; Z leaves such a stage alone,
// and a zoom mode picked from the menu makes the prototype fixed again.
TEST_F(PresentWindowTest, AResponsiveFrameFillsTheStageFromItsTop) {
  new_file();
  const std::string a = make("frame", 0, 0, 240, 320, R"(,"name":"A")");
  const std::string b = make("frame", 320, 0, 240, 320, R"(,"name":"B")");
  const std::string go = make("rectangle", 20, 20, 120, 40, R"(,"name":"Go","parent":)" + a);
  add_click(go, R"({"type":"navigate","dest":)" + b + "}");
  select({a});
  hand().click(wait_steady("button", "Present").centre());
  ASSERT_TRUE(wait_until([&] { return json::to_string(member(inspect(), "presenting")) == "true"; }));
  hand().click(wait_steady("button", "Options").centre());
  hand().click(wait_steady("checkMenuItem", "Responsive").centre());
  ASSERT_TRUE(wait_until([&] { return member(presenter(), "responsive").is_array(); })) << json::to_string(presenter());
  const json::Value shown = presenter();
  EXPECT_EQ(json::to_string(member(shown, "frameSize")), json::to_string(member(shown, "responsive")))
      << "the frame takes the stage's size";
  EXPECT_EQ(json::to_string(member(shown, "panRange")), "[0.0,0.0]") << "and fits it";
  // The bar is 40 points high; Go lies 20 points inside the frame's top.
  EXPECT_EQ(hotspot(go).b[1], 60.0f) << json::to_string(shown);

  hand().key("z");
  frames(3);
  EXPECT_EQ(json::to_string(member(presenter(), "scale")), R"("fit")") << "Z does not zoom a resized frame";

  hand().click(wait_steady("button", "Options").centre());
  hand().click(wait_steady("checkMenuItem", "Fit width").centre());
  ASSERT_TRUE(wait_until([&] { return member(presenter(), "responsive").is_null(); })) << json::to_string(presenter());
  EXPECT_EQ(json::to_string(member(presenter(), "scale")), R"("fitWidth")");
  EXPECT_EQ(json::to_string(member(presenter(), "frameSize")), "[240.0,320.0]") << "fixed-size again";
}

// While the preview's stage holds the pointer, the keys its player answers
// drive the prototype and nothing of the editor: the arrows step through
// the frames without nudging the selected frame, a key trigger and R do not
// pick tools. Away from the stage the same arrow nudges again.
TEST_F(PresentWindowTest, KeysThePreviewAnswersLeaveTheEditorAlone) {
  new_file();
  const std::string a = make("frame", 0, 0, 240, 320, R"(,"name":"A")");
  const std::string b = make("frame", 320, 0, 240, 320, R"(,"name":"B")");
  exec("proto.interaction.add", R"({"id":)" + b + R"(,"trigger":{"type":"keyPress","key":"K"},"action":{"type":"back"}})");
  select({a});
  hand().move(on_screen(200, 500));
  hand().key("space", Held{.shift = true});
  ASSERT_TRUE(wait_until([&] { return member(inspect(), "preview").is_object(); }));
  auto preview = [&](const char* key) { return json::to_string(member(member(inspect(), "preview"), key)); };
  auto x_of_a = [&] { return json::to_string(member(exec("node.get", R"({"id":)" + a + "}"), "x")); };
  auto tool = [&] { return json::to_string(member(member(inspect(), "tool"), "tool")); };
  const std::string tool_before = tool();
  const Widget close = wait_steady("button", "Close preview");
  hand().move({close.centre()[0] - 100, close.centre()[1] + 200});
  frames(3);

  hand().key("Right");
  ASSERT_TRUE(wait_until([&] { return preview("current") == b; })) << "the arrow steps the prototype";
  frames(3);
  EXPECT_EQ(x_of_a(), "0.0") << "and does not nudge the selected frame";
  hand().key("k");
  ASSERT_TRUE(wait_until([&] { return preview("current") == a; })) << "B's key trigger goes back";
  hand().key("r");
  frames(5);
  EXPECT_EQ(tool(), tool_before) << "neither K nor R picks a tool";

  hand().move(on_screen(200, 500));
  frames(3);
  hand().key("Right");
  EXPECT_TRUE(wait_until([&] { return x_of_a() == "1.0"; })) << "off the stage the arrow is the editor's";
  EXPECT_EQ(preview("current"), a);
}

TEST_F(PresentWindowTest, ThePreviewPaneFollowsTheSelectionAndClosesOnATabSwitch) {
  new_file();
  const std::string a = make("frame", 0, 0, 240, 320, R"(,"name":"A")");
  const std::string b = make("frame", 320, 0, 240, 320, R"(,"name":"B")");
  const std::string card = make("rectangle", 20, 20, 120, 40, R"(,"name":"Card","parent":)" + b);
  select({a});
  hand().move(on_screen(200, 500));
  hand().key("space", Held{.shift = true});
  ASSERT_TRUE(wait_until([&] { return member(inspect(), "preview").is_object(); })) << "Shift+Space opens the pane";
  EXPECT_EQ(json::to_string(member(member(inspect(), "preview"), "current")), a);
  select({card});
  EXPECT_TRUE(wait_until([&] { return json::to_string(member(member(inspect(), "preview"), "current")) == b; }))
      << "a selection in B brings the pane to B";
  // Once its picture is in, a still player asks for no more frames: the
  // causes noted by the player's code stop growing (the editor's own timers
  // go on).
  auto causes = [&] {
    std::string out;
    const json::Value list = member(inspect(), "repaintCauses");
    if (!list.is_array()) return out;
    for (const json::Value& c : list.as_array()) {
      // "at" is the file, a colon and the line.
      const std::string file(member(c, "at").if_string().value_or(""));
      if (file.find("/present/") != std::string::npos || file.find("preview_pane") != std::string::npos) {
        out += json::to_string(c);
      }
    }
    return out;
  };
  std::string last;
  EXPECT_TRUE(wait_until([&] {
    const std::string now = causes();
    return std::exchange(last, now) == now;
  }));
  frames(10);
  EXPECT_EQ(causes(), last) << "an idle player draws no frames";
  const Widget close = wait_steady("button", "Close preview");
  EXPECT_TRUE(find("button", "Present")) << "the pane's bar";
  (void)close;
  exec("file.new");
  EXPECT_TRUE(wait_until([&] { return member(inspect(), "preview").is_null(); })) << "another tab closes it";
}

}  // namespace
}  // namespace sketvane::app
