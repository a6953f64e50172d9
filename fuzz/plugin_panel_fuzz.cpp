// A panel text from a plugin, as the host's panel call reads it from the
// plugin's memory. The check either refuses it with a text or returns a
// panel that keeps its promises (a trimmed title, at most 64 controls, no
// two sharing a name) and is a fixed point: written back and checked again
// it comes back equal. The control values built from it fit their controls.

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>

#include "base/json/value.hpp"
#include "engine/plugins/plugins.hpp"
#include "engine/plugins/records_json_p.hpp"
#include "fuzz_check.hpp"

namespace engine = sketvane::engine;
namespace json = sketvane::base::json;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto panel = engine::check_panel(text);
  if (!panel) {
    SKETVANE_FUZZ_CHECK(!panel.error().empty());
    return 0;
  }
  SKETVANE_FUZZ_CHECK(panel->controls.size() <= 64);
  std::set<std::string> names;
  for (const engine::Param& control : panel->controls) {
    SKETVANE_FUZZ_CHECK(control.name.empty() || names.insert(control.name).second);
  }
  auto again = engine::check_panel(engine::plugin_checks::panel_to_json(*panel));
  SKETVANE_FUZZ_CHECK(again && *again == *panel);
  const json::Value values = engine::panel_control_values(panel->controls, json::Value(json::Object()));
  for (const engine::Param& control : panel->controls) {
    const json::Value* value = values.find(control.name);
    if (control.type == engine::ParamType::Button || control.type == engine::ParamType::Note) continue;
    SKETVANE_FUZZ_CHECK(value != nullptr);
  }
  // The values the panel holds are kept on the next run.
  SKETVANE_FUZZ_CHECK(engine::panel_control_values(panel->controls, values) == values);
  return 0;
}
