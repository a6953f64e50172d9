/*
 * Checks how directive lists turn into levels, and that live loggers obey them. The first test
 * parses each list anew and asks for one target's level, without touching shared state. The second
 * works on the process-wide loggers, with a string stream in place of standard error, and installs
 * several filters in turn, so its steps depend on their order.
 */
#include "base/log.hpp"

#include <gtest/gtest.h>
#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/ostream_sink.h>

#include <sstream>
#include <string>
#include <vector>

namespace sketvane::base {
namespace {

using spdlog::level::level_enum;
namespace lv = spdlog::level;

TEST(LogFilter, MostSpecificTargetWins) {
  struct Case {
    const char* spec;
    const char* target;
    level_enum want;
  } cases[] = {
      {"", "engine", lv::warn},
      {"info", "engine::dispatch", lv::info},
      {"warn,engine=debug", "engine::dispatch", lv::debug},
      {"warn,engine=debug", "engine", lv::debug},
      {"warn,engine=debug", "engineer", lv::warn},  // a prefix must end at "::"
      {"warn,engine=debug", "render", lv::warn},
      {"engine=debug,engine::dispatch=error", "engine::dispatch::undo", lv::err},
      {"engine::dispatch=error,engine=debug", "engine::dispatch", lv::err},  // order does not matter
      {"engine=debug,engine=trace", "engine", lv::trace},                    // a repeat: last wins
      {"collab", "collab::history", lv::trace},                               // bare target
      {" Error , sketvane::services = INFO ", "sketvane::services", lv::info},
      {" Error , sketvane::services = INFO ", "sketvane", lv::err},
      {"off", "anything", lv::off},
      {"warning", "x", lv::warn},
      // Unreadable directives are skipped, the rest still apply.
      {"engine=loud,debug", "engine", lv::debug},
      {"=info,,a b=trace,render=info", "render", lv::info},
      {"=info,,a b=trace,render=info", "a b", lv::warn},
  };
  // In "=info,,a b=trace,render=info" the first target is empty and "a b" holds a space, so both
  // are dropped and "a b" falls back to warn.
  for (const auto& c : cases) EXPECT_EQ(LogFilter::parse(c.spec).level_for(c.target), c.want) << c.spec << " / " << c.target;
}

TEST(Log, LoggersFollowTheInstalledFilter) {
  std::ostringstream out;
  auto sink = std::make_shared<spdlog::sinks::ostream_sink_mt>(out);
  // The pattern leaves out the time, so the output can be compared as one exact string.
  sink->set_formatter(std::make_unique<spdlog::pattern_formatter>("%l %n: %v"));

  // A logger taken before set-up is kept and re-levelled by it.
  auto early = logger("test::early");
  detail::init_logging_with_sink("warn,test::chatty=debug", sink);
  EXPECT_EQ(logger("test::early"), early);

  early->info("hidden");
  early->warn("shown {}", 1);
  // This logger is first made after set-up and takes debug from the directive for its parent,
  // test::chatty.
  logger("test::chatty::inner")->debug("detail");
  logger("test::quiet")->info("hidden");
  EXPECT_EQ(out.str(), "warning test::early: shown 1\ndebug test::chatty::inner: detail\n");

  // Installing "off" must silence loggers already handed out, so the test goes on using the old
  // pointer.
  detail::init_logging_with_sink("off", sink);
  out.str("");
  early->error("hidden");
  EXPECT_EQ(out.str(), "");
  // Only test::chatty::inner was made before, so this creates a new logger and checks that it
  // takes its level from the current filter.
  EXPECT_FALSE(logger("test::chatty")->should_log(lv::err));
  detail::init_logging_with_sink("", sink);
}

}  // namespace
}  // namespace sketvane::base
