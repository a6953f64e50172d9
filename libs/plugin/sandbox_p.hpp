#pragma once

// The sandbox's run state and its checks, shared by the sandbox and its
// tests.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "plugin/sandbox.hpp"
#include "plugin/wasm_interp_p.hpp"

namespace sketvane::plugin {

// A request that waits for the engine.
struct HostRequest {
  struct Call {
    std::string command;
    std::string params;
  };
  struct Selection {};
  struct Log {
    std::string line;
  };
  struct Notify {
    std::string text;
  };
  struct SettingGet {
    std::string key;
  };
  struct SettingSet {
    std::string key;
    std::string value;
  };
  struct SettingDelete {
    std::string key;
  };
  std::variant<Call, Selection, Log, Notify, SettingGet, SettingSet, SettingDelete> kind;
};

struct State {
  wasm::StoreLimits store_limits;
  RunOutput out;
  std::optional<PluginError> failure;
  std::optional<HostRequest> pending;
  std::string reply;
  Limits limits;
  std::uint64_t log_bytes = 0;
  // Set while run_plugin can answer requests; outside it (a start function
  // during loading) a request fails.
  bool in_run = false;
};

// The thirteen host functions, in the order the loader defines them.
std::vector<wasm::HostImport> host_functions(State& state);

// Checks a module in the order that decides which text a bad module gets,
// and gives the decoded module.
[[nodiscard]] std::expected<std::shared_ptr<const wasm::Module>, PluginError> check_module(
    std::span<const std::uint8_t> module, std::uint64_t max_bytes);

// The failure for an interpreter error: a trap, or an error's text. A
// failure that a host function stored comes first and is taken out.
PluginError to_plugin_error(State& state, std::optional<wasm::Trap> trap, std::string_view text, bool loading);

class SandboxPlugin final : public LoadedPlugin {
 public:
  std::unique_ptr<State> state;
  std::unique_ptr<wasm::Instance> instance;
  std::uint32_t run_function = 0;
};

}  // namespace sketvane::plugin
