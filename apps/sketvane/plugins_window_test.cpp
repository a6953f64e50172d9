// Plugins in the real editor: "Run last plugin" runs the plugin that ran
// last, from its keyboard shortcut typed on a real keyboard and from its
// menu row, each run one undo step; "Manage plugins…" keeps refusing while
// the editor draws no plugins window; a widget's click target counts clicks
// of the real mouse on the canvas.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "base/base64.hpp"
#include "base/tool_run_test_support.hpp"
#include "sketvane/real_input_test_support.hpp"

namespace sketvane::app {
namespace {

namespace fs = std::filesystem;
using namespace testing;

class PluginsWindowTest : public RealInputWindowTest {
 protected:
  // The Base64 text of a test plugin, compiled from its text form.
  std::string module_text(const std::string& name) {
    const std::string wasm = (scratch_.path / (name + ".wasm")).string();
    const auto built = base::testing::run_tool("wat2wasm '" + std::string(SKETVANE_TEST_DATA_DIR) + "/plugins/" +
                                               name + ".wat' -o '" + wasm + "'");
    EXPECT_EQ(built.status, 0) << built.output;
    std::ifstream in(wasm, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return base::base64_encode(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
  }
  std::size_t layer_count() { return member(exec("select.all"), "selection").as_array().size(); }
  // The count the counter widget keeps in its state.
  std::string count() {
    const json::Value widgets = member(exec("widget.list"), "widgets");
    return widgets.as_array().empty() ? "no widget" : json::to_string(*widgets.as_array()[0].find("state"));
  }
};

TEST_F(PluginsWindowTest, RunLastPluginRunsTheLastPluginFromItsShortcutAndItsMenuRow) {
  new_file();
  exec("plugin.import", R"({"manifest":{"id":"make-rect","name":"Rectangles","main":"plugin.wasm",)"
                        R"("permissions":{"access":"write"}},"wasm":")" +
                            module_text("make_rect") + R"("})");
  EXPECT_EQ(json::to_string(member(exec("plugin.run", R"({"id":"make-rect"})"), "output")), R"({"id":2})");
  EXPECT_EQ(layer_count(), 1u);

  // Ctrl+Alt+Shift+P, typed with the pointer over the canvas.
  hand().move({700, 450});
  hand().key("p", {.shift = true, .ctrl = true, .alt = true});
  EXPECT_TRUE(wait_until([&] { return layer_count() == 2; })) << editor().log();

  EXPECT_EQ(json::to_string(editor().result("ui.menu.invoke", R"({"id":"plugins.runLast"})")),
            R"({"lastError":null,"ok":true})");
  EXPECT_EQ(layer_count(), 3u);
  // Each run is one step.
  exec("edit.undo");
  EXPECT_EQ(layer_count(), 2u);

  // The plugins window is not drawn: its row refuses and opens nothing.
  EXPECT_EQ(editor().error("ui.menu.invoke", R"({"id":"plugins.manage"})"),
            "This action isn't available in this build yet: plugins.manage");
  EXPECT_TRUE(editor().result("ui.inspect").is_object());

  const auto status = editor().quit();
  ASSERT_TRUE(status) << "the editor did not end after app.quit";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << editor().log();
}

// The counter widget's "+" (its button, the bars drawn over it) counts the
// clicks of a real mouse; a click on the widget's own background does not,
// and undo takes a click back.
TEST_F(PluginsWindowTest, AWidgetsTargetCountsClicksOfTheRealMouse) {
  new_file();
  exec("plugin.import", R"({"manifest":{"id":"counter","name":"Counter","main":"plugin.wasm","api":3,)"
                        R"("widget":true},"wasm":")" +
                            module_text("counter_widget") + R"("})");
  exec("widget.insert", R"({"plugin":"counter","x":100,"y":100})");
  EXPECT_EQ(count(), R"({"count":0})");

  hand().click(on_screen(132, 132));
  EXPECT_TRUE(wait_until([&] { return count() == R"({"count":1})"; })) << count() << editor().log();
  hand().click(on_screen(220, 130));
  hand().click(on_screen(140, 131.5));
  EXPECT_TRUE(wait_until([&] { return count() == R"({"count":2})"; })) << count() << editor().log();
  exec("edit.undo");
  EXPECT_EQ(count(), R"({"count":1})");

  const auto status = editor().quit();
  ASSERT_TRUE(status) << "the editor did not end after app.quit";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << editor().log();
}

}  // namespace
}  // namespace sketvane::app
