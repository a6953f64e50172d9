// A plugin manifest from outside, as a plugin folder, a bundle or a plugin
// command hands it over. The check either refuses it with a text or returns
// a normalised manifest that keeps its promises (a command to run or a
// widget, labels filled in, no buttons or notes among parameters) and is a
// fixed point: written in any of its forms and checked again, it comes back
// equal.

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>

#include "engine/json/manifest_json.hpp"
#include "engine/plugins/plugins.hpp"
#include "fuzz_check.hpp"

namespace engine = sketvane::engine;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto manifest = engine::check_manifest(text);
  if (!manifest) {
    SKETVANE_FUZZ_CHECK(!manifest.error().empty());
    return 0;
  }
  SKETVANE_FUZZ_CHECK(!manifest->name.empty());
  SKETVANE_FUZZ_CHECK(manifest->widget || !manifest->commands.empty());
  std::set<std::string> ids;
  for (const engine::PluginCommand& command : manifest->commands) {
    SKETVANE_FUZZ_CHECK(!command.label.empty());
    SKETVANE_FUZZ_CHECK(ids.insert(command.id).second);
    for (const engine::Param& param : command.params) {
      SKETVANE_FUZZ_CHECK(param.type != engine::ParamType::Button && param.type != engine::ParamType::Note);
      if (param.default_value) {
        auto again = engine::normalize_param_value(param, *param.default_value);
        SKETVANE_FUZZ_CHECK(again && *again == *param.default_value);
      }
    }
  }
  std::string compact;
  engine::plugin_manifest_to_compact_json(*manifest, compact);
  std::string pretty;
  engine::plugin_manifest_to_json(*manifest, pretty);
  for (const std::string& form : {compact, pretty}) {
    auto again = engine::check_manifest(form);
    SKETVANE_FUZZ_CHECK(again && *again == *manifest);
  }
  auto from_value = engine::check_manifest_value(engine::plugin_manifest_to_value(*manifest));
  SKETVANE_FUZZ_CHECK(from_value && *from_value == *manifest);
  return 0;
}
