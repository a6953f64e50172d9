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

}  // namespace
}  // namespace sketvane::ui
