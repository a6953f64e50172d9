// The editor's control methods with whatever parameters an outside program
// sends: the first byte picks the method, the rest is its params as JSON
// text. Every outcome is a value or an error text; nothing may crash, and
// "ui.input" never queues more than it read. Methods that write files
// ("ui.render", "engine.execute") are left to the engine's own targets.

#include <imgui.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "base/json/reader.hpp"
#include "engine/core/dispatch.hpp"
#include "fuzz_check.hpp"
#include "ui/control/control_methods.hpp"
#include "ui/control/synthetic_input.hpp"
#include "ui/editor_app.hpp"

namespace json = sketvane::base::json;
namespace ui = sketvane::ui;
namespace control = sketvane::ui::control;

namespace {

constexpr std::array<std::string_view, 14> kMethods = {
    "app.quit", "document.inspect", "node.get",   "engine.commands", "ui.menu.invoke", "ui.inspect", "ui.set",
    "ui.pointer", "ui.key",         "ui.type",    "ui.input",        "window.new",     "window.list", "window.focus"};

struct World {
  World() {
    ImGui::CreateContext();
    ImGui::GetIO().DisplaySize = ImVec2(800, 600);
    reset();
  }
  void reset() {
    app = std::make_unique<ui::EditorApp>(sketvane::engine::Engine(), ui::HostHooks{});
    (void)sketvane::engine::execute_command(app->engine, "file.new", json::Value(json::Object{}));
  }
  // The application holds the control state; a new one starts empty.
  std::unique_ptr<ui::EditorApp> app;
  control::ControlServices services;
  ui::FrameContext frame;
  int runs = 0;
};

World& world() {
  static World w;
  return w;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  auto params = json::parse(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
  if (!params) return 0;
  World& w = world();
  // Keep the open files and queued input from piling up over a long run.
  if (++w.runs % 64 == 0 || w.app->engine.tabs.size() > 8) w.reset();
  w.app->control_state.synthetic_input.clear();
  const std::string_view method = kMethods[data[0] % kMethods.size()];
  control::ControlContext ctx{w.frame, w.app->control_state, w.services, 0.0};
  control::Outcome outcome = control::dispatch_control_method(*w.app, ctx, method, *params);
  if (method == "ui.input" && outcome) {
    const json::Value* queued = outcome->find("queued");
    SKETVANE_FUZZ_CHECK(queued && queued->kind() == json::Kind::U64 &&
                        queued->as_u64() <= control::kMaxInputElements);
  }
  if (!outcome) SKETVANE_FUZZ_CHECK(!outcome.error().empty());
  return 0;
}
