// Fitting the view under a real keyboard: a tall frame fitted to the view,
// by Shift+1 or by opening its file again, ends with its size label above
// the floating toolbar and above the place of the notice, so that neither
// the bar nor the "Saved" notice of Ctrl+S covers the frame or its size.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <string>

#include "sketvane/real_input_test_support.hpp"

namespace sketvane::app {
namespace {

using namespace testing;

// From a frame's bottom edge to the bottom of the size label below it: its
// gap and its box, with a point to spare.
constexpr float kLabelReach = 28;

class RealInputFitTest : public RealInputWindowTest {
 protected:
  // The lowest point the frame and its size label reach on screen.
  float label_bottom(double page_bottom) { return on_screen(0, page_bottom)[1] + kLabelReach; }

  // The frame's size label stands clear of the toolbar and of the notice
  // (waited for: it shows once the key's frame is drawn).
  void expect_label_clear(double page_bottom, const char* when) {
    SCOPED_TRACE(when);
    const Widget move = wait_steady("button", "Move");
    // The bar stands 8 points around its buttons.
    EXPECT_LT(label_bottom(page_bottom), move.bounds[1] - 8) << "the size label runs under the toolbar";
    const Widget notice = wait_for("status", "Saved");
    EXPECT_LT(label_bottom(page_bottom), notice.bounds[1]) << "the notice covers the size label";
  }
};

TEST_F(RealInputFitTest, AFittedFrameAndItsSizeStayClearOfTheToolbarAndTheNotice) {
  new_file();
  const std::string phone = make("frame", 0, 0, 390, 844, R"(,"name":"Phone")");
  const std::filesystem::path file = scratch_.path / "Phone.sketvane";
  exec("file.saveAs", R"({"path":")" + file.string() + R"("})");
  exec("file.close", R"({"index":0})");
  exec("file.open", R"({"path":")" + file.string() + R"("})");
  // The file opens fitted to its page; the frame is selected by a click.
  const std::array<float, 2> middle = on_screen(195, 422);
  hand().click(middle);
  ASSERT_TRUE(wait_until([&] { return selected_ids() == std::vector<std::string>{phone}; })) << selection();
  hand().key("s", {.ctrl = true});
  expect_label_clear(844, "opened again");

  // Zoomed out, then fitted again with Shift+1, and saved once more.
  auto zoom = [&] { return number(member(exec("view.get"), "zoom")); };
  const double fitted = zoom();
  hand().key("minus");
  ASSERT_TRUE(wait_until([&] { return zoom() < fitted; })) << "the minus key did not zoom out";
  hand().key("1", {.shift = true});
  // The frame is far less than 1:1 here, so Shift+1 fits it as opening did.
  EXPECT_TRUE(wait_until([&] { return std::abs(zoom() - fitted) < 1e-9; })) << zoom() << " after Shift+1";
  hand().key("s", {.ctrl = true});
  expect_label_clear(844, "zoomed to fit");
}

}  // namespace
}  // namespace sketvane::app
