#include "sketvane/startup_threads.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace sketvane::app {
namespace {

using namespace std::chrono_literals;

// Waits (bounded) until `done` holds.
template <class F>
bool eventually(F done) {
  for (int i = 0; i < 2000 && !done(); ++i) std::this_thread::sleep_for(5ms);
  return done();
}

TEST(StartupThreads, FontsRepaintOnlyAWindowThatHasDrawn) {
  auto slot = std::make_shared<UiContextSlot>();
  std::vector<std::string> steps;
  auto build = [&] { steps.push_back("build"); };
  warm_fonts_then_repaint(slot, build);
  EXPECT_EQ(steps, std::vector<std::string>{"build"});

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
    std::lock_guard lock(slot->mutex);
    slot->request_repaint = [repainted] { ++*repainted; };
  }
  ASSERT_TRUE(start_font_warmup(slot));
  EXPECT_TRUE(eventually([&] { return repainted->load() == 1; }));
}

TEST(StartupThreads, AnimationSettingIsStoredOnce) {
  auto flag = std::make_shared<std::atomic<bool>>(false);
  auto release = std::make_shared<std::atomic<bool>>(false);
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
