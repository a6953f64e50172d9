/*
 * Checks the inbox from the taker's side: what comes out, in which order, and how often the
 * wake-up ran. Events carry a number in the job id of an otherwise empty answer, so that a drop or
 * a swap shows up as a wrong number. The first tests run on one thread with exact expectations,
 * down to the log lines. The last one posts from eight threads while the test thread takes.
 */
#include "collab_net/inbox.hpp"

#include <gtest/gtest.h>
#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/ostream_sink.h>

#include <atomic>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/log.hpp"

namespace sketvane::collab_net {
namespace {

using engine::NetEvent;

// A numbered event of no other meaning.
NetEvent numbered(std::uint64_t n) { return NetEvent{NetEvent::Answer{std::unexpected(std::string()), n}}; }
std::uint64_t number(const NetEvent& e) { return std::get<NetEvent::Answer>(e.value).job_id; }

// The cursor is always set, which `texts` relies on when it reads `x` without a check.
collab::Presence at(double x) { return {.cursor = collab::Presence::Cursor{.page = 1, .x = x, .y = 0}}; }

// What an inbox's events are, as short texts: "#n", "left c", "presence c x".
std::vector<std::string> texts(const std::vector<NetEvent>& events) {
  std::vector<std::string> out;
  for (const NetEvent& e : events) {
    if (const auto* p = std::get_if<NetEvent::Presence>(&e.value))
      out.push_back("presence " + std::to_string(p->client_id) + " " + std::to_string(int(p->presence.cursor->x)));
    else if (const auto* l = std::get_if<NetEvent::PeerLeft>(&e.value))
      out.push_back("left " + std::to_string(l->client_id));
    else
      out.push_back("#" + std::to_string(number(e)));
  }
  return out;
}

// Sends the process-wide logging to a string for as long as it lives, so only one should exist at
// a time. The destructor's body sets logging up anew before `out_`, to which the sink refers, is
// destroyed.
class CapturedLog {
 public:
  CapturedLog() {
    auto sink = std::make_shared<spdlog::sinks::ostream_sink_mt>(out_);
    // Level, logger name and text only: without a time stamp the lines can be compared whole.
    sink->set_formatter(std::make_unique<spdlog::pattern_formatter>("%l %n: %v"));
    base::detail::init_logging_with_sink("warn", sink);
  }
  ~CapturedLog() { base::init_logging(); }
  std::vector<std::string> lines() const {
    std::vector<std::string> out;
    std::istringstream in(out_.str());
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
  }

 private:
  std::ostringstream out_;
};

TEST(Inbox, AFullQueueDropsTheOldestWithOneWarningEach) {
  struct Case {
    std::uint64_t pushes;
    std::size_t warnings;
  };
  for (const Case& c : {Case{10'000, 0}, Case{10'001, 1}, Case{10'005, 5}}) {
    CapturedLog log;
    Inbox inbox;
    // Stops one short of the capacity, at 9,999 events, to show that `full` is still false there;
    // the next loop pushes the rest of the case.
    for (std::uint64_t n = 1; n < kInboxCapacity; ++n) inbox.push(numbered(n));
    EXPECT_FALSE(inbox.full()) << c.pushes;
    for (std::uint64_t n = kInboxCapacity; n <= c.pushes; ++n) inbox.push(numbered(n));
    EXPECT_TRUE(inbox.full()) << c.pushes;
    const auto events = inbox.take();
    ASSERT_EQ(events.size(), kInboxCapacity) << c.pushes;
    // The survivors are the newest 10,000 in order: after 10,005 pushes, numbers 1 to 5 are gone
    // and the first one left is 6.
    for (std::size_t i = 0; i < events.size(); ++i) ASSERT_EQ(number(events[i]), c.pushes - kInboxCapacity + 1 + i);
    const std::vector<std::string> expected(
        c.warnings, "warning sketvane_collab_net::inbox: live session: 10000 events not taken; dropping the oldest");
    EXPECT_EQ(log.lines(), expected) << c.pushes;
    EXPECT_TRUE(inbox.take().empty());
    EXPECT_FALSE(inbox.full()) << c.pushes;
  }
}

TEST(Inbox, PresencesAreKeptPerClientAndComeAfterTheQueue) {
  // For a `Push`, `client` holds the event's number, and `x` counts only for a `Presence`.
  struct Step {
    enum { Push, Presence, Left } kind;
    std::uint32_t client;  // or the event's number
    double x = 0;
  };
  struct Case {
    std::string_view name;
    std::vector<Step> steps;
    std::vector<std::string> taken;
  };
  const std::vector<Case> cases = {
      {"nothing posted", {}, {}},
      {"newest per client, ascending client id, after the queue",
       {{Step::Presence, 7, 1}, {Step::Push, 1}, {Step::Presence, 7, 2}, {Step::Presence, 3, 9},
        {Step::Presence, 7, 3}, {Step::Push, 2}},
       {"#1", "#2", "presence 3 9", "presence 7 3"}},
      {"a leave forgets the kept presence",
       {{Step::Presence, 7, 1}, {Step::Presence, 3, 2}, {Step::Left, 7}},
       {"left 7", "presence 3 2"}},
      {"a presence after the leave is handed out",
       {{Step::Presence, 7, 1}, {Step::Left, 7}, {Step::Presence, 7, 5}},
       {"left 7", "presence 7 5"}},
  };
  for (const Case& c : cases) {
    int wakes = 0;
    Inbox inbox([&] { ++wakes; });
    for (const Step& s : c.steps) {
      if (s.kind == Step::Push) inbox.push(numbered(s.client));
      if (s.kind == Step::Presence) inbox.put_presence(s.client, at(s.x));
      if (s.kind == Step::Left) inbox.push(NetEvent{NetEvent::PeerLeft{s.client}});
    }
    EXPECT_EQ(texts(inbox.take()), c.taken) << c.name;
    // One wake-up per push and per put; taking wakes nobody.
    EXPECT_EQ(wakes, static_cast<int>(c.steps.size())) << c.name;
    EXPECT_TRUE(inbox.take().empty()) << c.name;
    EXPECT_EQ(wakes, static_cast<int>(c.steps.size())) << c.name;
  }
}

// The wake-up runs after the lock is released: one that takes, pushes or
// puts again (as a program's frame may, on the poster's thread) goes on.
TEST(Inbox, TheWakeUpRunsOutsideTheLock) {
  // The inbox sits in an optional because its wake-up has to reach it, and so refers to a place
  // that exists before the inbox does.
  struct Shared {
    std::optional<Inbox> inbox;
    int wakes = 0;
    std::vector<std::string> seen;
  } s;
  s.inbox.emplace([&s] {
    // Only the first wake-up acts. The push inside it wakes again, so without this check it would
    // call itself without end.
    if (++s.wakes == 1) {
      for (auto& t : texts(s.inbox->take())) s.seen.push_back(t);
      s.inbox->push(numbered(2));
      s.inbox->put_presence(4, at(1));
    }
  });
  s.inbox->push(numbered(1));
  EXPECT_EQ(s.seen, std::vector<std::string>{"#1"});
  // One wake-up for the outer push, one for the inner push and one for the inner presence. The
  // last two take nothing, so both items are still there below.
  EXPECT_EQ(s.wakes, 3);
  EXPECT_EQ(texts(s.inbox->take()), (std::vector<std::string>{"#2", "presence 4 1"}));
}

// Eight posters and one taker at once: nothing is lost, and each poster's
// events arrive in the order it posted them.
TEST(Inbox, ManyPostersLoseAndReorderNothing) {
  constexpr std::uint64_t kPosters = 8;
  constexpr std::uint64_t kEach = 1'200;  // all of them fit the queue
  std::atomic<int> wakes = 0;
  Inbox inbox([&] { ++wakes; });
  std::vector<std::jthread> posters;
  // Each poster captures a copy of the handle, and all copies share one queue. They post 8 * 1,200
  // = 9,600 events, under the capacity of 10,000, so nothing is dropped even if the taker falls
  // behind.
  for (std::uint64_t p = 0; p < kPosters; ++p)
    posters.emplace_back([inbox, p] {
      // The poster goes in the upper 32 bits and its own count in the lower ones, so event 5 of
      // poster 3 is `3 << 32 | 5`.
      for (std::uint64_t i = 0; i < kEach; ++i) inbox.push(numbered(p << 32 | i));
    });
  std::vector<std::uint64_t> next(kPosters, 0);
  std::uint64_t received = 0;
  while (received < kPosters * kEach) {
    for (const NetEvent& e : inbox.take()) {
      const std::uint64_t n = number(e);
      ASSERT_LT(n >> 32, kPosters);
      ASSERT_EQ(n & 0xffffffff, next[n >> 32]) << "poster " << (n >> 32);
      ++next[n >> 32];
      ++received;
    }
    std::this_thread::yield();
  }
  // Clearing joins the threads. An event can be taken before its poster has called the wake-up, so
  // the count is final only after the join.
  posters.clear();
  EXPECT_TRUE(inbox.take().empty());
  EXPECT_EQ(wakes.load(), static_cast<int>(kPosters * kEach));
}

}  // namespace
}  // namespace sketvane::collab_net
