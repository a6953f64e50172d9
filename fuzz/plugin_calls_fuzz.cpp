// A command call from a plugin: the command id and the params text come
// from the plugin's memory. The first byte picks the plugin's access and
// one command of a fixed list (so the run stays within the document); the
// rest is the params text, and the same text is also judged as a command id
// of its own. A refused or failed call leaves every tab, undo stack and UI
// request as it found them; a successful one adds at most one undo step;
// the live holds are all let go.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/json/reader.hpp"
#include "engine/core/default_document.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/plugins/plugin_host.hpp"
#include "fuzz_check.hpp"

namespace engine = sketvane::engine;
namespace json = sketvane::base::json;

namespace {

constexpr std::array<std::string_view, 10> kCommands = {
    "node.create", "node.set",  "select.all", "doc.list",  "image.place",
    "variable.export", "file.save", "edit.undo", "object.rename", "select.none"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view params(reinterpret_cast<const char*>(data + 1), size - 1);
  engine::Manifest manifest;
  manifest.id = "fuzz";
  manifest.name = "Fuzz";
  manifest.main = "fuzz.wasm";
  manifest.permissions.access = (data[0] & 1) ? engine::PluginAccess::Read : engine::PluginAccess::Write;
  if (data[0] & 2) manifest.permissions.commands = {"node.*", "select.all"};
  const std::string_view command = kCommands[(data[0] >> 2) % kCommands.size()];

  engine::Engine e = engine::Engine::from_document(engine::default_document("Fuzz"));
  // The filter alone, on any text as a command id.
  auto as_params = json::parse(params);
  (void)engine::plugin_call_refusal(e, manifest, params, as_params ? *as_params : json::Value());

  const engine::DocHandle before = e.tabs[0].document;
  const std::size_t undo = e.tabs[0].undo.size();
  engine::EnginePluginHost host(e, manifest);
  const auto [status, reply] = host.host_call(command, params);
  SKETVANE_FUZZ_CHECK(status == 0 || status == 1);
  SKETVANE_FUZZ_CHECK(e.tabs.size() == 1);
  SKETVANE_FUZZ_CHECK(e.ui_requests.empty());
  SKETVANE_FUZZ_CHECK(e.tabs[0].undo_limit == 1000);
  if (status == 1) {
    SKETVANE_FUZZ_CHECK(!reply.empty());
    SKETVANE_FUZZ_CHECK(e.tabs[0].document.same_record(before));
    SKETVANE_FUZZ_CHECK(e.tabs[0].undo.size() == undo);
  } else {
    SKETVANE_FUZZ_CHECK(json::parse(reply).has_value());
    SKETVANE_FUZZ_CHECK(e.tabs[0].undo.size() <= undo + 1);
    if (manifest.permissions.access == engine::PluginAccess::Read)
      SKETVANE_FUZZ_CHECK(e.tabs[0].document.same_record(before));
  }
  return 0;
}
