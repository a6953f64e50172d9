#pragma once

// A stand-in sandbox for the engine's plugin tests: a "module" is the name
// of a scripted plugin, and running it runs that C++ script against the
// host the engine lends, so the engine's fences, filters and commands are
// tested without WebAssembly (the programs' tests run real modules).

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>

#include <fmt/format.h>

#include "base/base64.hpp"
#include "base/json/reader.hpp"
#include "base/json/writer.hpp"
#include "engine/core/default_document.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/engine.hpp"
#include "engine/plugins/plugin_host.hpp"

namespace sketvane::engine::testing {

namespace json = base::json;

using PluginScript = std::function<std::expected<RunOutput, PluginError>(PluginHost&, const std::string& input)>;

struct ScriptedPlugin final : LoadedPlugin {
  PluginScript script;
  // Kept between runs of one instance, as a module's memory is.
  int runs = 0;
};

struct ScriptedSandbox {
  std::map<std::string, PluginScript> scripts;
  Limits last_limits;
  std::string last_input;
  int loads = 0;
};

inline EngineServices scripted_services(const std::shared_ptr<ScriptedSandbox>& sandbox) {
  EngineServices s;
  s.plugins = std::make_shared<const PluginSandbox>(PluginSandbox{
      .validate_module = [](std::span<const std::uint8_t> m, const Limits&) -> std::expected<void, PluginError> {
        if (std::string(m.begin(), m.end()) == "bad") return std::unexpected(PluginError{PluginError::Invalid{"no magic"}});
        return {};
      },
      .load_plugin = [sandbox](std::span<const std::uint8_t> m,
                               const Limits& l) -> std::expected<std::unique_ptr<LoadedPlugin>, PluginError> {
        sandbox->last_limits = l;
        ++sandbox->loads;
        auto it = sandbox->scripts.find(std::string(m.begin(), m.end()));
        if (it == sandbox->scripts.end()) return std::unexpected(PluginError{PluginError::Invalid{"unknown script"}});
        auto p = std::make_unique<ScriptedPlugin>();
        p->script = it->second;
        return p;
      },
      .run_plugin = [sandbox](LoadedPlugin& p, std::span<const std::uint8_t> input, PluginHost& host) {
        auto& plugin = static_cast<ScriptedPlugin&>(p);
        ++plugin.runs;
        sandbox->last_input.assign(input.begin(), input.end());
        return plugin.script(host, sandbox->last_input);
      },
  });
  return s;
}

inline json::Value parse(std::string_view text) {
  auto v = json::parse(text);
  EXPECT_TRUE(v.has_value()) << text;
  return v ? *v : json::Value();
}

// A manifest with one command "go" and the given permissions.
inline json::Value manifest_json(std::string_view id, std::string_view access = "write",
                                 std::string_view commands = "[]", std::string_view extra_commands = "") {
  return parse(fmt::format(R"({{"id":"{}","name":"{}","main":"plugin.wasm","api":1,)"
                           R"("permissions":{{"access":"{}","commands":{}}},)"
                           R"("commands":[{{"id":"go","label":"Go"}}{}]}})",
                           id, "P " + std::string(id), access, commands, extra_commands));
}

inline std::string wasm_of(std::string_view script) {
  return base::base64_encode(std::span(reinterpret_cast<const std::uint8_t*>(script.data()), script.size()));
}

// Imports the script as a plugin handed over as manifest and module.
inline void import_script(Engine& engine, const json::Value& manifest, std::string_view script) {
  json::Object args{{"manifest", manifest}, {"wasm", json::Value(wasm_of(script))}};
  auto r = execute_command(engine, "plugin.import", json::Value(std::move(args)));
  ASSERT_TRUE(r.has_value()) << r.error().to_string();
}

// Runs a command for a plugin, failing the test on a refusal.
inline std::string call_ok(PluginHost& host, std::string_view command, std::string_view params) {
  auto [status, text] = host.host_call(command, params);
  EXPECT_EQ(status, 0u) << command << ": " << text;
  return text;
}

// Commands only tests register: one opens a tab, one answers the hold count
// of live session 7.
inline CommandResult open_tab_command(Engine& engine, const json::Value&) {
  add_tab(engine, open_document(default_document("Opened")));
  return ok_result();
}

inline CommandResult hold_count_command(Engine& engine, const json::Value&) {
  auto it = engine.live.sessions.find(7);
  return json::Value(it == engine.live.sessions.end() ? 0u : it->second.batch_depth);
}

// A guest session 7 editing the tab.
inline void add_guest_session(Engine& engine, TabId tab) {
  LiveSession s;
  s.id = 7;
  s.kind = LiveKind::Guest;
  s.edit_tab = tab;
  engine.live.sessions[7] = s;
}

inline std::string result_text(const CommandResult& r) {
  return r ? json::to_string(*r) : "error: " + r.error().to_string();
}

}  // namespace sketvane::engine::testing
