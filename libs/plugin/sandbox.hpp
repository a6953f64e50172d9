#pragma once

// The WebAssembly plugin sandbox: checks a plugin module, instantiates it
// under fixed limits and runs its entry export `sketvane_run`. A plugin
// reaches the system only through the host functions of module "sketvane";
// those that need the engine are answered through `PluginHost` while the
// plugin's call is suspended, so no plugin code is on the stack then.

#include <cstdint>
#include <expected>
#include <memory>
#include <span>

#include "engine/plugins/sandbox.hpp"

namespace sketvane::plugin {

using engine::Limits;
using engine::LoadedPlugin;
using engine::PluginError;
using engine::PluginHost;
using engine::RunOutput;

// Checks a module without instantiating it (the store limits are not tried).
[[nodiscard]] std::expected<void, PluginError> validate_module(std::span<const std::uint8_t> module,
                                                               const Limits& limits);

// Checks and instantiates a module and runs its start function.
[[nodiscard]] std::expected<std::unique_ptr<LoadedPlugin>, PluginError> load_plugin(
    std::span<const std::uint8_t> module, const Limits& limits);

// Runs `sketvane_run` once on the input with the full fuel budget. The
// plugin must come from load_plugin.
[[nodiscard]] std::expected<RunOutput, PluginError> run_plugin(LoadedPlugin& plugin,
                                                               std::span<const std::uint8_t> input, PluginHost& host);

// The three operations as the engine's services take them.
std::shared_ptr<const engine::PluginSandbox> plugin_sandbox();

}  // namespace sketvane::plugin
