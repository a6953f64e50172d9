#pragma once

// Logging set-up: one spdlog sink on standard error, one logger per target.
//
// Targets are module paths ("engine", "engine::dispatch"). The filter comes
// from the environment variable SKETVANE_LOG, a comma-separated list of
// directives:
//   warn                     the default level
//   engine::dispatch=debug   the level for a target and the targets below it
//   collab                   a bare target: everything from it
// The most specific matching target wins; without a directive the level is
// "warn". Levels: off, error, warn (or warning), info, debug, trace; letter
// case does not matter; a directive that cannot be read is skipped.
// SKETVANE_LOG_STYLE chooses colour: "always", "never", anything else
// colours only a terminal.

#include <spdlog/common.h>
#include <spdlog/logger.h>

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sketvane::base {

struct LogFilter {
  spdlog::level::level_enum default_level = spdlog::level::warn;
  std::vector<std::pair<std::string, spdlog::level::level_enum>> targets;  // in directive order

  static LogFilter parse(std::string_view spec);
  spdlog::level::level_enum level_for(std::string_view target) const;
};

// Installs the filter and style from the environment. Safe to call again;
// loggers already handed out follow the new filter.
void init_logging();
void init_logging(std::string_view filter, std::string_view style);

// The logger for a target, created on first use and kept for the process.
// Works before init_logging, with the default filter.
std::shared_ptr<spdlog::logger> logger(std::string_view target);

namespace detail {
// Sends every logger's output to `sink` instead of standard error.
void init_logging_with_sink(std::string_view filter, spdlog::sink_ptr sink);
}  // namespace detail

}  // namespace sketvane::base
