// The values a plugin gets for its command's parameters and its panel's
// controls, from arguments an agent, a script or the plugins window hands
// over. The input is a manifest text, a line feed, and the arguments as
// JSON text, which also serve as the panel's previous values. Every value
// that reaches the plugin is in its parameter's form: normalising it again
// gives it back unchanged, a number is finite and inside its bounds, and
// every parameter (every control but buttons and notes) has its entry.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/json/reader.hpp"
#include "engine/plugins/plugins.hpp"
#include "fuzz_check.hpp"

namespace engine = sketvane::engine;
namespace json = sketvane::base::json;

namespace {

void check_entry(const engine::Param& param, const json::Value* entry) {
  SKETVANE_FUZZ_CHECK(entry != nullptr);
  auto again = engine::normalize_param_value(param, *entry);
  if (param.type == engine::ParamType::Button || param.type == engine::ParamType::Note) return;
  SKETVANE_FUZZ_CHECK(again && *again == *entry);
  if (param.type != engine::ParamType::Number) return;
  SKETVANE_FUZZ_CHECK(entry->is_number() && std::isfinite(entry->as_f64()));
  if (param.min) SKETVANE_FUZZ_CHECK(entry->as_f64() >= *param.min);
  if (param.max) SKETVANE_FUZZ_CHECK(entry->as_f64() <= *param.max);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t line_end = input.find('\n');
  if (line_end == std::string_view::npos) return 0;
  auto manifest = engine::check_manifest(input.substr(0, line_end));
  if (!manifest || manifest->commands.empty()) return 0;
  auto given = json::parse(input.substr(line_end + 1));
  if (!given) return 0;
  const engine::PluginCommand& command = manifest->commands.front();

  auto values = engine::command_param_values(command, *given);
  if (!values) SKETVANE_FUZZ_CHECK(!values.error().empty());
  if (!given->is_null() && !given->is_object()) SKETVANE_FUZZ_CHECK(!values);
  if (values) {
    SKETVANE_FUZZ_CHECK(values->is_object());
    for (const engine::Param& param : command.params) check_entry(param, values->find(param.name));
  }

  // The same parameters as a panel's controls, the arguments as what the
  // panel held before.
  const json::Value previous = given->is_object() ? *given : json::Value(json::Object{});
  const json::Value controls = engine::panel_control_values(command.params, previous);
  SKETVANE_FUZZ_CHECK(controls.is_object());
  SKETVANE_FUZZ_CHECK(controls.as_object().size() == command.params.size());
  for (const engine::Param& param : command.params) check_entry(param, controls.find(param.name));
  return 0;
}
