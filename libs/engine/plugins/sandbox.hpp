#pragma once

// The plugin sandbox as the engine sees it: the limits of one load and run,
// the six ways a plugin can fail with their texts, what a run hands back,
// and the host the engine lends a run. The sandbox itself (decoder,
// validator, interpreter) is a higher module that fills `PluginSandbox`,
// which the engine's services hold.

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "base/quote_input.hpp"
#include "engine/plugins/plugins.hpp"

namespace sketvane::engine {

// What one plugin load and each of its runs may consume; the defaults are
// the standard limits.
//
// `layer_fuel` is what a host call pays for each layer its command made,
// changed or removed, and a call pays one unit for each byte of its reply
// too: a command costs in proportion to the work it does, so a few calls
// that double a page cannot spend minutes and gigabytes on a budget meant
// for a few seconds. A layer costs as much as a host call.
struct Limits {
  std::uint64_t fuel = 1'000'000'000;
  std::uint64_t host_call_fuel = 10'000;
  std::uint64_t memory_bytes = 64ull << 20;
  std::uint64_t module_bytes = 16ull << 20;
  std::uint64_t message_bytes = 16ull << 20;
  std::uint64_t log_lines = 1'000;
  std::uint64_t log_line_bytes = 8'192;
  std::uint64_t log_bytes = 1ull << 20;
  std::uint32_t host_calls = 100'000;
  std::uint64_t layer_fuel = 10'000;
};

// A failed load or run.
struct PluginError {
  struct Invalid {
    std::string detail;
  };
  struct OutOfFuel {};
  struct OutOfMemory {};
  struct Crashed {
    std::string detail;
  };
  struct OverLimit {
    std::string detail;
  };
  // The plugin's own account (its output, as it gave it), or the status it
  // returned when it gave none.
  struct Failed {
    std::string detail;
  };
  std::variant<Invalid, OutOfFuel, OutOfMemory, Crashed, OverLimit, Failed> kind;

  // The text a user is shown after the plugin's name and ": ". A plugin's
  // own account is outside text and is quoted like any other in a message:
  // its control characters would otherwise reach a terminal.
  std::string text() const {
    switch (kind.index()) {
      case 0: return "not a valid plugin module: " + std::get<Invalid>(kind).detail;
      case 1: return "the plugin ran out of its instruction budget (an endless loop?)";
      case 2: return "the plugin used more than its memory limit";
      case 3: return "the plugin crashed: " + std::get<Crashed>(kind).detail;
      case 4: return "the plugin went over a limit: " + std::get<OverLimit>(kind).detail;
      default: return base::quote_input(std::get<Failed>(kind).detail);
    }
  }
};

// What a run did to the plugin's panel: nothing, its last panel call
// closed it, or it showed this accepted panel.
struct PanelUnchanged {};
struct PanelClosed {};
struct PanelShown {
  Panel panel;
};
using PanelChange = std::variant<PanelUnchanged, PanelClosed, PanelShown>;

// What a successful run hands back.
struct RunOutput {
  // The last accepted widget drawing.
  std::optional<WidgetRender> widget;
  std::string output;
  std::vector<std::string> logs;
  PanelChange panel = PanelUnchanged{};
  std::uint64_t fuel_used = 0;
  std::uint32_t host_calls = 0;
};

// The engine's side of the host functions that need a document; called
// only while no plugin code runs.
class PluginHost {
 public:
  virtual ~PluginHost() = default;
  // Status 0 with the command's JSON result, or 1 with an error message.
  virtual std::pair<std::uint64_t, std::string> host_call(std::string_view command, std::string_view params) = 0;
  // The layers the last `host_call` made, changed or removed in the open
  // documents, which the run pays for; a call refused before its command
  // ran did none.
  virtual std::uint64_t host_call_layers() const { return 0; }
  virtual std::string host_selection() = 0;
  virtual void host_notify(std::string_view text) = 0;
  virtual void host_log(std::string_view text) = 0;
  virtual std::optional<std::string> host_setting_get(std::string_view key) = 0;
  // No value deletes the setting; an error text means it was refused.
  virtual std::optional<std::string> host_setting_set(std::string_view key, std::optional<std::string_view> value) = 0;
};

// An instantiated plugin, owned by the caller; the sandbox's own type.
class LoadedPlugin {
 public:
  virtual ~LoadedPlugin() = default;
};

struct PluginSandbox {
  std::function<std::expected<void, PluginError>(std::span<const std::uint8_t> module, const Limits&)>
      validate_module = {};
  std::function<std::expected<std::unique_ptr<LoadedPlugin>, PluginError>(std::span<const std::uint8_t> module,
                                                                         const Limits&)>
      load_plugin = {};
  std::function<std::expected<RunOutput, PluginError>(LoadedPlugin&, std::span<const std::uint8_t> input, PluginHost&)>
      run_plugin = {};
};

}  // namespace sketvane::engine
