// The interface's reader of what commands ask of it: UI requests carry
// arguments that come from scripts, agents and control clients. The input is
// a JSON array of [name, args] pairs queued in order in a window with one
// document; acting on them must never crash, leave requests behind or put a
// number that is not finite into the state.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/json/reader.hpp"
#include "fuzz_check.hpp"
#include "ui/editor_app.hpp"
#include "ui/ui_inspect.hpp"
#include "ui/ui_requests.hpp"

namespace json = sketvane::base::json;
namespace ui = sketvane::ui;
namespace engine = sketvane::engine;

namespace {

// Requests that would reach the desktop (dialogs, the browser) are answered
// by fakes: a cancelled dialog, an ignored address.
ui::HostHooks quiet_host() {
  ui::HostHooks hooks;
  hooks.dialogs.open_file = [](std::string_view, std::span<const std::string>) -> ui::DialogAnswer {
    return std::optional<std::string>();
  };
  hooks.dialogs.save_file = [](std::string_view, std::string_view, std::span<const std::string>) -> ui::DialogAnswer {
    return std::optional<std::string>();
  };
  hooks.open_url = [](std::string_view) {};
  return hooks;
}

bool finite_box(const std::optional<ui::PageBox>& b) {
  return !b || (std::isfinite(b->min_x) && std::isfinite(b->min_y) && std::isfinite(b->max_x) && std::isfinite(b->max_y));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 64 * 1024) return 0;
  auto parsed = json::parse(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!parsed || !parsed->is_array()) return 0;
  ui::EditorApp app(engine::Engine::from_document(sketvane::doc::Document("Fuzz")), quiet_host());
  for (const json::Value& pair : parsed->as_array()) {
    if (!pair.is_array() || pair.as_array().empty() || !pair.as_array()[0].is_string()) continue;
    const auto items = pair.as_array();
    engine::request_ui(app.engine, items[0].as_string(), items.size() > 1 ? items[1] : json::Value());
  }
  ui::handle_ui_requests(app);
  SKETVANE_FUZZ_CHECK(app.engine.ui_requests.empty());
  SKETVANE_FUZZ_CHECK(std::isfinite(app.panel_widths[0]) && std::isfinite(app.panel_widths[1]));
  SKETVANE_FUZZ_CHECK(app.panel_widths[0] >= 200 && app.panel_widths[0] <= 480);
  SKETVANE_FUZZ_CHECK(app.panel_widths[1] >= 240 && app.panel_widths[1] <= 480);
  SKETVANE_FUZZ_CHECK(finite_box(app.ui.select_box));
  (void)ui::ui_state_json(app);
  return 0;
}
