#pragma once

// A PluginHost for tests: records every call with its arguments, answers
// from fields the test sets, and records whether plugin code was on the
// stack when it was called (it never may be).

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "plugin/sandbox_p.hpp"

namespace sketvane::plugin::testing {

class FakeHost : public PluginHost {
 public:
  // The plugin whose interpreter must be idle whenever the host is called.
  const SandboxPlugin* watched = nullptr;
  std::vector<std::string> calls;  // "op(arg, arg)" per call, in order
  std::pair<std::uint64_t, std::string> call_answer{0, "{\"ok\":true}"};
  // The layers each call's command is said to have made or changed.
  std::uint64_t call_layers = 0;
  std::string selection = "[]";
  std::map<std::string, std::string> settings;
  std::optional<std::string> set_refusal;
  int calls_with_plugin_on_stack = 0;

  std::pair<std::uint64_t, std::string> host_call(std::string_view command, std::string_view params) override {
    note("call(" + std::string(command) + ", " + std::string(params) + ")");
    return call_answer;
  }
  std::uint64_t host_call_layers() const override { return call_layers; }
  std::string host_selection() override {
    note("selection()");
    return selection;
  }
  void host_notify(std::string_view text) override { note("notify(" + std::string(text) + ")"); }
  void host_log(std::string_view text) override { note("log(" + std::string(text) + ")"); }
  std::optional<std::string> host_setting_get(std::string_view key) override {
    note("setting_get(" + std::string(key) + ")");
    auto it = settings.find(std::string(key));
    if (it == settings.end()) return std::nullopt;
    return it->second;
  }
  std::optional<std::string> host_setting_set(std::string_view key, std::optional<std::string_view> value) override {
    note("setting_set(" + std::string(key) + (value ? ", " + std::string(*value) : std::string()) + ")");
    if (set_refusal) return set_refusal;
    if (value)
      settings[std::string(key)] = std::string(*value);
    else
      settings.erase(std::string(key));
    return std::nullopt;
  }

 private:
  void note(std::string call) {
    if (watched && watched->instance && watched->instance->running()) ++calls_with_plugin_on_stack;
    calls.push_back(std::move(call));
  }
};

}  // namespace sketvane::plugin::testing
