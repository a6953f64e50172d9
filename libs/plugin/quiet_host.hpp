#pragma once

// A host that answers every request alike and changes nothing: commands
// fail, the selection is empty, settings are missing and cannot be stored.
// For runs with no engine behind them (benchmarks, fuzzing, checks of the
// programs' services).

#include "engine/plugins/sandbox.hpp"

namespace sketvane::plugin {

class QuietHost final : public engine::PluginHost {
 public:
  std::pair<std::uint64_t, std::string> host_call(std::string_view, std::string_view) override {
    return {1, "no commands run here"};
  }
  std::string host_selection() override { return "[]"; }
  void host_notify(std::string_view) override {}
  void host_log(std::string_view) override {}
  std::optional<std::string> host_setting_get(std::string_view) override { return std::nullopt; }
  std::optional<std::string> host_setting_set(std::string_view, std::optional<std::string_view>) override {
    return "no settings are kept here";
  }
};

}  // namespace sketvane::plugin
