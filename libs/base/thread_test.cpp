/*
 * Runs short named threads and checks, after joining them, what they left in captured locals.
 */
#include "base/thread.hpp"

#include <gtest/gtest.h>

#include <string>

namespace sketvane::base {
namespace {

TEST(Thread, NamesAreCutToFifteenBytesOnCharacterBoundaries) {
  struct Case {
    std::string name, want;
  } cases[] = {
      {"live-hub", "live-hub"},
      {"sketvane-render", "sketvane-render"},            // exactly 15 bytes
      {"sketvane-recents", "sketvane-recent"},            // 16 bytes
      {"abcdefghijklmn\xC3\xA9", "abcdefghijklmn"},       // é would straddle byte 15
      {"", ""},
  };
  for (const auto& c : cases) {
    std::string seen;
    // The join comes before `seen` is read and before it goes out of scope, as the thread writes
    // to it by reference.
    start_named_thread(c.name, [&seen] { seen = current_thread_name(); }).join();
    EXPECT_EQ(seen, c.want) << c.name;
  }
}

TEST(Thread, PassesArgumentsAndStopToken) {
  int sum = 0;
  start_named_thread("live-write", [&sum](int a, int b) { sum = a + b; }, 2, 3).join();
  EXPECT_EQ(sum, 5);

  bool stopped = false;
  auto t = start_named_thread("live-conn", [&stopped](std::stop_token st) {
    while (!st.stop_requested()) std::this_thread::yield();
    stopped = true;
  });
  // The request may come before the thread has begun its loop; the token keeps it, so the loop
  // still ends.
  t.request_stop();
  t.join();
  EXPECT_TRUE(stopped);
}

}  // namespace
}  // namespace sketvane::base
