/*
 * Keeps one process-wide logging state: a filter, a table of loggers by target and a shared sink
 * that they write to. Set-up parses a directive list, swaps the sink behind the shared one and
 * re-levels the loggers already made. A logger asked for before any set-up gets a standard-error
 * sink on demand. One mutex guards the state, and the functions that set up logging or hand out
 * loggers hold it while they use it.
 */
#include "base/log.hpp"

#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/dist_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>

namespace sketvane::base {

namespace {

std::string_view trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

// Compares a lower-cased copy. An unknown word gives nullopt, which tells the filter parser that
// an item without "=" may be a bare target instead.
std::optional<spdlog::level::level_enum> parse_level(std::string_view s) {
  std::string l(s);
  std::transform(l.begin(), l.end(), l.begin(), [](unsigned char c) { return std::tolower(c); });
  if (l == "off") return spdlog::level::off;
  if (l == "error") return spdlog::level::err;
  if (l == "warn" || l == "warning") return spdlog::level::warn;
  if (l == "info") return spdlog::level::info;
  if (l == "debug") return spdlog::level::debug;
  if (l == "trace") return spdlog::level::trace;
  return std::nullopt;
}

bool valid_target(std::string_view t) {
  return !t.empty() && std::all_of(t.begin(), t.end(), [](unsigned char c) {
    return std::isalnum(c) || c == '_' || c == ':' || c == '-' || c == '.';
  });
}

// "engine" covers "engine" and "engine::dispatch", not "engineer".
bool covers(std::string_view prefix, std::string_view target) {
  // substr clamps its count, so a target shorter than the prefix compares unequal. Past this line
  // the target is at least as long as the prefix, which keeps the next substr from throwing.
  if (target.substr(0, prefix.size()) != prefix) return false;
  return target.size() == prefix.size() || target.substr(prefix.size(), 2) == "::";
}

struct State {
  std::mutex mu;
  LogFilter filter;
  // Every logger writes here; the real sink behind it can be swapped while
  // other threads log.
  std::shared_ptr<spdlog::sinks::dist_sink_mt> out = std::make_shared<spdlog::sinks::dist_sink_mt>();
  // Tells the first logger call whether a sink is already in place, so that it does not replace
  // one given by set-up.
  bool installed = false;
  std::map<std::string, std::shared_ptr<spdlog::logger>, std::less<>> loggers;
};

State& state() {
  static State* s = new State;  // lives past static destructors that log
  return *s;
}

spdlog::sink_ptr make_stderr_sink(std::string_view style) {
  auto mode = spdlog::color_mode::automatic;
  if (style == "always") mode = spdlog::color_mode::always;
  if (style == "never") mode = spdlog::color_mode::never;
  auto sink = std::make_shared<spdlog::sinks::stderr_color_sink_mt>(mode);
  // The literal Z after the time is true only because the formatter is told to use UTC. The marks
  // around %l bound the coloured part.
  sink->set_formatter(std::make_unique<spdlog::pattern_formatter>("%Y-%m-%dT%H:%M:%S.%eZ %^%l%$ %n: %v",
                                                                  spdlog::pattern_time_type::utc));
  return sink;
}

// Caller holds the lock.
void install(State& s, LogFilter filter, spdlog::sink_ptr sink) {
  // The new filter must be stored before the loop below, which reads each logger's level from it.
  // Loggers hold the shared sink, so swapping what is behind it reaches them without rebuilding
  // any.
  s.filter = std::move(filter);
  s.out->set_sinks({std::move(sink)});
  s.installed = true;
  for (auto& [target, lg] : s.loggers) lg->set_level(s.filter.level_for(target));
}

std::string env(const char* name) {
  // getenv gives null for an unset variable, and a std::string must not be built from null. Unset
  // and empty therefore look the same to callers.
  const char* v = std::getenv(name);
  return v ? v : "";
}

}  // namespace

LogFilter LogFilter::parse(std::string_view spec) {
  LogFilter f;
  while (!spec.empty()) {
    const std::size_t comma = spec.find(',');
    const std::string_view item = trim(spec.substr(0, comma));
    // Moves on before any continue, so a skipped item cannot stall the loop. Without a comma the
    // item above took the whole text, and the rest becomes empty.
    spec = comma == std::string_view::npos ? std::string_view() : spec.substr(comma + 1);
    if (item.empty()) continue;
    const std::size_t eq = item.find('=');
    if (eq == std::string_view::npos) {
      // Level names are tried first, so "debug" sets the default and can't be a bare target. A
      // later default replaces an earlier one.
      if (auto level = parse_level(item)) {
        f.default_level = *level;
      } else if (valid_target(item)) {
        f.targets.emplace_back(std::string(item), spdlog::level::trace);
      }
      continue;
    }
    const std::string_view target = trim(item.substr(0, eq));
    const auto level = parse_level(trim(item.substr(eq + 1)));
    if (level && valid_target(target)) f.targets.emplace_back(std::string(target), *level);
  }
  return f;
}

// With "engine=debug,engine::dispatch=error", the target "engine::dispatch::undo" matches prefixes
// of 6 and 16 characters, so the second gives the level. If nothing matches, the default stays.
spdlog::level::level_enum LogFilter::level_for(std::string_view target) const {
  auto level = default_level;
  std::size_t best = 0;
  bool found = false;
  for (const auto& [prefix, l] : targets) {
    // Longer prefixes are more specific; among equals the later one wins.
    if (covers(prefix, target) && (!found || prefix.size() >= best)) {
      best = prefix.size();
      level = l;
      found = true;
    }
  }
  return level;
}

void init_logging() { init_logging(env("SKETVANE_LOG"), env("SKETVANE_LOG_STYLE")); }

void init_logging(std::string_view filter, std::string_view style) {
  auto& s = state();
  std::lock_guard lock(s.mu);
  install(s, LogFilter::parse(filter), make_stderr_sink(style));
}

void detail::init_logging_with_sink(std::string_view filter, spdlog::sink_ptr sink) {
  auto& s = state();
  std::lock_guard lock(s.mu);
  install(s, LogFilter::parse(filter), std::move(sink));
}

std::shared_ptr<spdlog::logger> logger(std::string_view target) {
  auto& s = state();
  std::lock_guard lock(s.mu);
  if (auto it = s.loggers.find(target); it != s.loggers.end()) return it->second;
  // Without a sink behind the shared one, lines logged before set-up would be lost.
  if (!s.installed) {
    s.out->set_sinks({make_stderr_sink("")});
    s.installed = true;
  }
  auto lg = std::make_shared<spdlog::logger>(std::string(target), s.out);
  lg->set_level(s.filter.level_for(target));
  // The table entry lets a later set-up re-level this logger, and makes repeated calls for a
  // target return the same object.
  s.loggers.emplace(std::string(target), lg);
  return lg;
}

}  // namespace sketvane::base
