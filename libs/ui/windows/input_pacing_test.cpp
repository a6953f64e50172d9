#include "ui/windows/input_pacing.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sketvane::ui {
namespace {

using Kind = PaceEvent::Kind;

PaceEvent motion(float x, float y) { return {Kind::Motion, x, y, -1}; }
PaceEvent down(float x, float y, int button = 0) { return {Kind::ButtonDown, x, y, button}; }
PaceEvent up(float x, float y, int button = 0) { return {Kind::ButtonUp, x, y, button}; }

// What the toolkit sees frame by frame when a queue of events is paced as
// the shell paces it: each frame's pointer place and primary button, as
// "x,y down" or "none".
std::vector<std::string> frames_of(PointerTrack& track, const std::vector<PaceEvent>& queue) {
  std::vector<std::string> frames;
  std::size_t next = 0;
  auto draw = [&] {
    const auto at = frame_pointer(track);
    frames.push_back(at ? std::to_string(static_cast<int>((*at)[0])) + "," + std::to_string(static_cast<int>((*at)[1])) +
                              (track.buttons[0] ? " down" : " up")
                        : "none");
  };
  while (next < queue.size()) {
    for (; next < queue.size(); ++next) {
      const PaceStep step = pace_input(track, queue[next]);
      if (step == PaceStep::DrawFirst) break;
      if (step == PaceStep::TakeThenDraw) {
        ++next;
        break;
      }
    }
    draw();
  }
  return frames;
}

// A whole drag that arrives at once still reaches the toolkit as a press at
// its place, moves with the button held, and the release where it ended.
TEST(InputPacing, ADragQueuedAtOnceKeepsItsPressMovesAndRelease) {
  PointerTrack track;
  const std::vector<std::string> frames =
      frames_of(track, {motion(10, 10), down(10, 10), motion(20, 15), motion(30, 20), up(30, 20)});
  EXPECT_EQ(frames, (std::vector<std::string>{"10,10 up", "10,10 down", "30,20 down", "30,20 up"}));
}

// A press where no frame was drawn (the pointer jumped there, or its moves
// came with it) first gets a frame at its place with the button still up.
TEST(InputPacing, APressAwayFromTheDrawnPointerIsDrawnThereFirst) {
  PointerTrack track;
  EXPECT_EQ(frames_of(track, {motion(5, 5)}), std::vector<std::string>{"5,5 up"});
  EXPECT_EQ(frames_of(track, {down(50, 60), up(50, 60)}),
            (std::vector<std::string>{"50,60 up", "50,60 down", "50,60 up"}));
  // A press with no pointer seen at all.
  PointerTrack fresh;
  EXPECT_EQ(frames_of(fresh, {down(7, 8, 1), up(7, 8, 1)}), (std::vector<std::string>{"7,8 up", "7,8 up", "7,8 up"}));
  EXPECT_FALSE(fresh.buttons[1]);
}

// Each key transition gets its own frame; moves and other events join.
TEST(InputPacing, KeysEachGetAFrameAndMovesJoin) {
  PointerTrack track;
  const PaceEvent key_down{Kind::KeyDown}, key_up{Kind::KeyUp}, other{Kind::Other};
  EXPECT_EQ(pace_input(track, key_down), PaceStep::TakeThenDraw);
  EXPECT_EQ(pace_input(track, other), PaceStep::Take);
  EXPECT_EQ(pace_input(track, key_up), PaceStep::TakeThenDraw);
  EXPECT_EQ(pace_input(track, motion(1, 2)), PaceStep::Take);
  EXPECT_EQ(pace_input(track, motion(3, 4)), PaceStep::Take);
  EXPECT_EQ(frame_pointer(track), (std::array<float, 2>{3, 4}));
}

// The pointer leaving the window is gone from the next frame (hover states
// and tooltips clear), unless a button holds it in a drag.
TEST(InputPacing, LeavingClearsThePointerUnlessAButtonHoldsIt) {
  PointerTrack track;
  EXPECT_EQ(frames_of(track, {motion(100, 100), {Kind::Leave}}), std::vector<std::string>{"none"});
  EXPECT_FALSE(track.drawn);
  EXPECT_EQ(frames_of(track, {motion(100, 100), down(100, 100), motion(-20, 50), {Kind::Leave}}),
            (std::vector<std::string>{"100,100 up", "100,100 down", "-20,50 down"}));
  EXPECT_EQ(frames_of(track, {up(-20, 50)}), std::vector<std::string>{"-20,50 up"});
  // Buttons the toolkit does not number change nothing.
  EXPECT_EQ(pace_input(track, down(-20, 50, 9)), PaceStep::TakeThenDraw);
  EXPECT_EQ(track.buttons, (std::array<bool, 5>{}));
}

// Presses count into double and triple clicks by when they happened and
// where, whatever frames lay between them: each press below is taken in a
// frame of its own, as the shell takes it, and the frame's count is read.
TEST(InputPacing, PressesCountIntoClicksByTheirTimeAndPlace) {
  using Clock = PressTime::Clock;
  struct Press {
    float x, y;
    std::uint32_t ms;
    Clock clock = Clock::WindowSystem;
    int button = 0;
  };
  struct Case {
    const char* what;
    std::vector<Press> presses;
    std::vector<int> counts;  // the frame's count of each press, in order
  };
  const std::vector<Case> cases = {
      {"two presses 80 ms apart are a double click", {{50, 50, 1000}, {50, 50, 1080}}, {1, 2}},
      {"a third in time is a triple click, a fourth goes on counting",
       {{50, 50, 1000}, {50, 50, 1080}, {50, 50, 1160}, {50, 50, 1240}},
       {1, 2, 3, 4}},
      {"a double click's time apart is two single clicks", {{50, 50, 1000}, {50, 50, 1300}}, {1, 1}},
      {"just within the time", {{50, 50, 1000}, {50, 50, 1299}}, {1, 2}},
      {"a slow press starts counting again",
       {{50, 50, 1000}, {50, 50, 1100}, {50, 50, 1500}, {50, 50, 1550}},
       {1, 2, 1, 2}},
      {"six points away is another place", {{50, 50, 1000}, {56, 50, 1050}}, {1, 1}},
      {"a few points away is the same place", {{50, 50, 1000}, {53, 54, 1050}}, {1, 2}},
      {"a clock that wrapped around between the presses", {{50, 50, 0xffffffe0u}, {50, 50, 0x20u}}, {1, 2}},
      {"times of two clocks are never compared", {{50, 50, 1000}, {50, 50, 1010, Clock::Read}}, {1, 1}},
      {"the time of reading counts where the window system gives none",
       {{50, 50, 1000, Clock::Read}, {50, 50, 1100, Clock::Read}},
       {1, 2}},
      {"each button counts its own presses",
       {{50, 50, 1000},
        {50, 50, 1050, Clock::WindowSystem, 1},
        {50, 50, 1100},
        {50, 50, 1150, Clock::WindowSystem, 1}},
       {1, 1, 2, 2}},
  };
  for (const Case& c : cases) {
    PointerTrack track;
    std::vector<int> counts;
    for (const Press& p : c.presses) {
      PaceEvent press = down(p.x, p.y, p.button);
      press.time = {p.ms, p.clock};
      PaceEvent release = up(p.x, p.y, p.button);
      (void)frames_of(track, {motion(p.x, p.y), press});
      const std::array<int, 5> clicks = frame_clicks(track);
      counts.push_back(clicks[static_cast<std::size_t>(p.button)]);
      (void)frames_of(track, {release});
      EXPECT_EQ(frame_clicks(track), (std::array<int, 5>{})) << c.what << ": a release is no click";
    }
    EXPECT_EQ(counts, c.counts) << c.what;
  }
}

}  // namespace
}  // namespace sketvane::ui
