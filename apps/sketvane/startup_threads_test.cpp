/*
 * Checks the two startup jobs: building fonts and then asking the window to repaint, and reading
 * the desktop's animation setting into an atomic flag. The job functions are called directly, so
 * their steps and log text can be compared as soon as they return. The start_ functions work in
 * the background, so those tests poll through eventually and share state by shared_ptr.
 */
#include "sketvane/startup_threads.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <sstream>
#include <thread>

#include <spdlog/sinks/ostream_sink.h>

#include "base/log.hpp"

namespace sketvane::app {
namespace {

using namespace std::chrono_literals;

// Waits (bounded) until `done` holds.
template <class F>
bool eventually(F done) {
  // Asks before the first sleep, so a condition that already holds costs no wait; otherwise the
  // sleeps add up to at least 10 s (2000 × 5 ms).
  for (int i = 0; i < 2000 && !done(); ++i) std::this_thread::sleep_for(5ms);
  return done();
}

TEST(StartupThreads, FontsRepaintOnlyAWindowThatHasDrawn) {
  auto slot = std::make_shared<UiContextSlot>();
  std::vector<std::string> steps;
  auto build = [&] { steps.push_back("build"); };
  warm_fonts_then_repaint(slot, build);
  EXPECT_EQ(steps, std::vector<std::string>{"build"});

  // Until here the callback was empty, which is how the slot looks before a window has drawn.
  slot->request_repaint = [&] { steps.push_back("repaint"); };
  warm_fonts_then_repaint(slot, build);
  EXPECT_EQ(steps, (std::vector<std::string>{"build", "build", "repaint"}));
}

TEST(StartupThreads, FontThreadAsksTheWindowToRepaint) {
  // Only the built-in fonts, so the build is quick.
  ::setenv("SKETVANE_NO_SYSTEM_FONTS", "1", 1);
  auto slot = std::make_shared<UiContextSlot>();
  auto repainted = std::make_shared<std::atomic<int>>(0);
  {
    // The block releases the mutex before the warm-up starts, so the test never waits while
    // holding it.
    std::lock_guard lock(slot->mutex);
    slot->request_repaint = [repainted] { ++*repainted; };
  }
  ASSERT_TRUE(start_font_warmup(slot));
  EXPECT_TRUE(eventually([&] { return repainted->load() == 1; }));
}

// The desktop's answer goes into the flag; where there is none, the flag
// stays false and the log says why, at info level.
TEST(StartupThreads, AnAnimationSettingThatCantBeReadLeavesTheFlagFalseAndSaysWhy) {
  std::ostringstream log;
  base::detail::init_logging_with_sink("sketvane::services=info",
                                       std::make_shared<spdlog::sinks::ostream_sink_mt>(log));
  const struct {
    std::expected<bool, std::string> answer;
    bool flag;
    std::string logged;
  } cases[] = {
      {true, true, ""},
      {false, false, ""},
      {std::unexpected(std::string("no configuration folder")), false,
       "reduce motion: can't read the animation setting: no configuration folder"},
  };
  for (const auto& c : cases) {
    log.str("");
    auto flag = std::make_shared<std::atomic<bool>>(false);
    animation_setting_job(flag, [&] { return c.answer; });
    EXPECT_EQ(flag->load(), c.flag) << c.logged;
    // An empty text is found in any string, so silence needs its own exact comparison.
    if (c.logged.empty()) {
      EXPECT_EQ(log.str(), "");
    } else {
      EXPECT_NE(log.str().find(c.logged), std::string::npos) << log.str();
      EXPECT_NE(log.str().find("info"), std::string::npos) << log.str();
    }
  }
  // The sink writes to the local `log`, so logging has to leave it before the stream is destroyed.
  base::init_logging("warn", "never");
}

TEST(StartupThreads, AnimationSettingIsStoredOnce) {
  auto flag = std::make_shared<std::atomic<bool>>(false);
  auto release = std::make_shared<std::atomic<bool>>(false);
  // Holding the answer back makes the check for false independent of thread timing.
  ASSERT_TRUE(start_animation_setting_job(flag, [release] {
    while (!release->load()) std::this_thread::sleep_for(1ms);
    return true;
  }));
  // False until the thread has its answer.
  EXPECT_FALSE(flag->load());
  release->store(true);
  EXPECT_TRUE(eventually([&] { return flag->load(); }));
}

}  // namespace
}  // namespace sketvane::app
