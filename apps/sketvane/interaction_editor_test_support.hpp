#pragma once

// The window tests of the interaction editor: frames A and B, a rectangle R
// in A whose click navigates to B, R selected on the Prototype tab with the
// interaction open in the editor, and the hand's ways with its drop-downs
// and fields.

#include <functional>
#include <string>
#include <string_view>

#include "sketvane/real_input_test_support.hpp"

namespace sketvane::app::testing {

class InteractionEditorWindowTest : public RealInputWindowTest {
 protected:
  // `before` runs on the new file before the layers are made.
  void an_open_interaction(const std::function<void()>& before = {}) {
    new_file();
    if (before) before();
    a_ = make("frame", 0, 0, 200, 200, R"(,"name":"A")");
    b_ = make("frame", 0, 300, 200, 200, R"(,"name":"B")");
    r_ = make("rectangle", 40, 80, 60, 40, R"(,"name":"R","parent":)" + a_);
    exec("proto.interaction.add", R"({"ids":[)" + r_ + R"(],"dest":)" + b_ + "}");
    exec("view.zoomFit");
    select({r_});
    editor_->result("ui.set", R"({"rightTab":"prototype"})");
    editor_->result("ui.set", R"({"protoEditor":[)" + r_ + ",0]}");
    (void)wait_for("button", "Close");
    rest_hand();
  }
  void rest_hand() { hand().move({640, 700}); }

  // Opens the drop-down and takes the entry, as a hand does.
  void choose(std::string_view combo, std::string_view entry) {
    rest_hand();
    hand().click(wait_steady("comboBox", combo).centre());
    hand().click(wait_steady("menuItem", entry).centre());
  }
  // Types into the n-th field of the label, replacing its text.
  void type_in(std::string_view label, std::string_view text, int n = 0) {
    rest_hand();
    hand().click(wait_steady("button", label, n).centre());
    hand().key("a", {.ctrl = true});
    hand().type(text);
    hand().key("Return");
  }

  std::string a_, b_, r_;
};

}  // namespace sketvane::app::testing
