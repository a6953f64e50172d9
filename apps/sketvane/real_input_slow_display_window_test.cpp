// A double click on a slow display. Every frame of the editor here lasts a
// fifth of a second (the test build's stand-in for a loaded machine or a
// slow page), and the editor gives each press and release a frame of its
// own, so the two presses of a quick double click lie more than a double
// click's time apart in frame time. They still count as a double click by
// when they happened: on the canvas, where it opens vector edit mode or
// steps into a group, and in the layers panel, where it starts renaming
// the row. Input goes through the X server (XTEST); the results are read
// back through the control protocol.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "sketvane/real_input_test_support.hpp"

namespace sketvane::app {
namespace {

using namespace testing;

class RealInputSlowDisplayTest : public RealInputWindowTest {
 protected:
  void SetUp() override {
    ASSERT_FALSE(xvfb_.display().empty()) << "Xvfb did not start";
    auto started = EditorProcess::start(xvfb_.display(), scratch_.path, {}, {"SKETVANE_TEST_FRAME_MS=200"});
    ASSERT_TRUE(started) << started.error();
    editor_ = std::move(*started);
    exec("file.new");
    hand_ = std::make_unique<RealInput>(xvfb_.display(), editor_->pid());
    ASSERT_TRUE(hand_->problem().empty()) << hand_->problem();
  }

  // The layer vector edit mode edits; empty outside it. Asked while the
  // editor may still be on its way into the mode, so a refusal is an
  // answer, not a failure.
  std::string edited() {
    auto reply = editor_->call("engine.execute", R"({"command":"vector.edit.state"})");
    const json::Value* result = reply ? reply->find("result") : nullptr;
    return result ? json::to_string(member(*result, "id")) : "";
  }
};

TEST_F(RealInputSlowDisplayTest, AQuickDoubleClickCountsByWhenItsPressesHappened) {
  struct Case {
    const char* what;
    // Double clicks the 200 by 100 rectangle "Chip" (made on a fresh file)
    // or its row; true once the double click's effect shows.
    std::function<bool(const std::string& id)> run;
  };
  const Case cases[] = {
      {"the canvas opens vector edit mode",
       [&](const std::string& id) {
         select({id});
         hand().double_click(on_screen(200, 150));
         return wait_until([&] { return edited() == id; });
       }},
      {"the canvas steps into the group",
       [&](const std::string& id) {
         select({id});
         const std::string group = json::to_string(member(exec("object.group"), "id"));
         select({group});
         hand().double_click(on_screen(200, 150));
         return wait_until([&] { return selection() == "[" + id + "]"; });
       }},
      {"the layers panel renames the row",
       [&](const std::string& id) {
         exec("select.none");
         hand().double_click(wait_steady("treeItem", "Chip").centre());
         hand().type("Badge");
         hand().key("Return");
         return wait_until([&] { return json::to_string(prop(id, "name")) == R"("Badge")"; });
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    new_file();
    exec("view.snapObjects", R"({"on":false})");
    const std::string id = make("rectangle", 100, 100, 200, 100, R"(,"name":"Chip")");
    EXPECT_TRUE(c.run(id)) << "the double click did not count: " << json::to_string(status());
    exec("file.close", R"({"force":true})");
  }
}

}  // namespace
}  // namespace sketvane::app
