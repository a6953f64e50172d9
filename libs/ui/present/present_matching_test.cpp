/*
 * Feeds a player state one UI frame of input at a time and checks which interaction answered. A
 * test builds a small document, attaches interactions, starts a state with playing() and calls
 * match_frame with hotspots, an input and a time. The state carries the press origin, timers,
 * overlays and hold snapshot from one call to the next, so the order of calls and their rising
 * times matter. Hotspots are computed anew for each call, because the call before may have changed
 * the frame shown. Times are plain numbers in seconds, so no test waits on a clock.
 */
#include "ui/present/present_matching.hpp"

#include <gtest/gtest.h>

#include "ui/present/present_actions.hpp"
#include "ui/present/present_test_support.hpp"

namespace sketvane::ui {
namespace {

using namespace testing;

// The hotspots of the interactive root with the identity stage mapping:
// screen points are document points.
std::vector<Hotspot> stage_hotspots(const PresentState& s) {
  std::vector<Hotspot> out;
  for (const auto& [id, b] : frame_hotspots(*s.shown_document, interactive_root(s))) {
    out.push_back({id, Rect{float(b.x0), float(b.y0), float(b.x1), float(b.y1)}});
  }
  return out;
}

// Sets the pointer alone; the button flags stay false and press_on_stage stays true, so the result
// as it stands is a hover.
FrameInput pointer_at(float x, float y) {
  FrameInput in;
  in.pointer = std::pair{x, y};
  return in;
}

// A click: a press in one UI frame, the release in the next.
MatchResult click(PresentState& s, float x, float y, double now) {
  FrameInput down = pointer_at(x, y);
  down.pressed = down.button_down = true;
  const MatchResult pressed = match_frame(s, stage_hotspots(s), down, now);
  // When the press itself is answered, the release is not sent and the caller gets the press's
  // result.
  if (pressed.handled) return pressed;
  FrameInput up = pointer_at(x, y);
  up.released = true;
  // The release comes 0.05 s after the press: a click at 1 ends at 1.05, so the next call on the
  // same state needs a later time than that.
  return match_frame(s, stage_hotspots(s), up, now + 0.05);
}

// The members initialise in declaration order, so home must stay above card and card above button,
// each being the parent of the next. With the button at 10 to 110 by 10 to 50 and the card at 0 to
// 300 both ways, (20, 20) hits both, (200, 200) only the card and (300, 500) neither.
struct Screens : Proto {
  NodeId home = frame("Home", 0, 0, 400, 800);
  NodeId second = frame("Second", 500, 0, 400, 800);
  NodeId third = frame("Third", 1000, 0, 400, 800);
  NodeId menu = frame("Menu", 0, 0, 200, 200);
  NodeId card = frame("Card", 0, 0, 300, 300, home);
  NodeId button = rect(card, "Button", 10, 10, 100, 40);
};

// No overlay is open, so close_overlay has nothing to close and the button's first click
// interaction counts as unhandled. The second click, at (200, 200), misses the button and shows
// that the card's interaction does work.
TEST(PresentMatching, OnlyTheTopmostHitLayerAnswers) {
  Screens p;
  p.on(p.card, {Trigger::OnClick{}}, {navigate(p.second)});
  p.on(p.button, {Trigger::OnClick{}}, {close_overlay()});
  p.on(p.button, {Trigger::OnClick{}}, {navigate(p.third)});
  PresentState s = playing(p, p.home);
  MatchResult r = click(s, 20, 20, 1);
  EXPECT_FALSE(r.handled) << "the button's first click interaction does nothing";
  EXPECT_EQ(s.current_frame, p.home) << "the card is not tried, nor the button's second interaction";
  EXPECT_TRUE(r.released_unanswered);
  EXPECT_GT(s.hint_flash_until, 1.0) << "an unanswered click flashes the hints";
  r = click(s, 200, 200, 2);
  EXPECT_TRUE(r.handled);
  EXPECT_EQ(s.current_frame, p.second);
}

TEST(PresentMatching, HiddenAndClippedLayersAreNotHit) {
  Screens p;
  // The group is hidden further down while Inner keeps its own visible flag, so only the walk from
  // the parent can drop it.
  const NodeId group = p.add(p.home, doc::NodeKind::Group{}, "Group", 0, 400, 100, 100);
  const NodeId inner = p.rect(group, "Inner", 0, 400, 100, 100);
  // Spans 250 to 350 both ways and so reaches 50 points past the card, which ends at 300. The
  // click at (320, 320) falls in the part cut off, the one at (280, 280) in the part left.
  const NodeId outside = p.rect(p.card, "Outside", 250, 250, 100, 100);
  p.on(inner, {Trigger::OnClick{}}, {navigate(p.second)});
  p.on(outside, {Trigger::OnClick{}}, {navigate(p.third)});
  p.node(group).visible = false;
  p.node(p.card).clip = true;
  PresentState s = playing(p, p.home);
  const auto spots = frame_hotspots(*s.shown_document, p.home);
  // Home, the card and the button carry no interaction here and are not expected in the list.
  ASSERT_EQ(spots.size(), 1u) << "the hidden group hides its visible child";
  EXPECT_EQ(spots[0].first, outside);
  EXPECT_EQ(spots[0].second.x1, 300) << "cut where the card clips it";
  click(s, 320, 320, 1);
  EXPECT_EQ(s.current_frame, p.home);
  click(s, 280, 280, 2);
  EXPECT_EQ(s.current_frame, p.third);
}

TEST(PresentMatching, AnInstancesOwnInteractionWinsOverItsComponents) {
  Screens p;
  const NodeId comp = p.add(1, doc::NodeKind::Component{}, "Chip", 2000, 0, 50, 50);
  p.on(comp, {Trigger::OnClick{}}, {navigate(p.second)});
  p.on(comp, {Trigger::MouseEnter{}}, {navigate(p.third)});
  doc::NodeKind::Instance inst;
  inst.component = comp;
  const NodeId chip = p.add(p.home, inst, "Chip", 0, 500, 50, 50);
  // The same trigger as the component's first interaction, so it replaces that one; the
  // component's MouseEnter has no rival and is appended after it.
  p.on(chip, {Trigger::OnClick{}}, {open_overlay(p.menu)});
  const auto effective = instance_interactions(p.d, chip);
  ASSERT_TRUE(effective);
  ASSERT_EQ(effective->second.size(), 2u);
  EXPECT_TRUE(std::holds_alternative<Action::OpenOverlay>(effective->second[0].actions[0].value));
  EXPECT_TRUE(std::holds_alternative<Trigger::MouseEnter>(effective->second[1].trigger.value));
  doc::Document synced = p.d;
  sync_instance_interactions(synced);
  // An empty result means the stored list already equals the effective one, so a second sync would
  // change nothing.
  EXPECT_FALSE(instance_interactions(synced, chip)) << "in step after the sync";
  // The sync ran on a copy, so the instance in the first document still stores just its own
  // interaction.
  EXPECT_EQ(p.d.node(chip)->rare().interactions.size(), 1u);
}

TEST(PresentMatching, AHoverHoldIsUndoneWhenThePointerLeaves) {
  Screens p;
  p.on(p.button, {Trigger::OnHover{}}, {open_overlay(p.menu)}, dissolve());
  PresentState s = playing(p, p.home);
  EXPECT_TRUE(match_frame(s, stage_hotspots(s), pointer_at(20, 20), 1).handled);
  ASSERT_EQ(s.overlays.size(), 1u);
  ASSERT_TRUE(s.hold_snapshot);
  // One point further but still on the button: the hold must neither end nor open a second
  // overlay.
  match_frame(s, stage_hotspots(s), pointer_at(20, 21), 1.1);
  EXPECT_EQ(s.overlays.size(), 1u) << "still inside";
  // Leaving the button ends the hold, and undoing it counts as handling the UI frame.
  EXPECT_TRUE(match_frame(s, stage_hotspots(s), pointer_at(300, 500), 1.2).handled);
  EXPECT_TRUE(s.overlays.empty());
  EXPECT_FALSE(s.hold_snapshot);
}

TEST(PresentMatching, APressHoldRestoresVariablesOnRelease) {
  Screens p;
  p.number_variable("count", 1);
  Action set{Action::SetVariable{"count", doc::VariableValue{doc::VariableValue::Number{5}}, std::nullopt}};
  p.on(p.button, {Trigger::OnPress{}}, {set});
  PresentState s = playing(p, p.home);
  FrameInput down = pointer_at(20, 20);
  down.pressed = down.button_down = true;
  EXPECT_TRUE(match_frame(s, stage_hotspots(s), down, 1).handled);
  // Goes through player_document on each call instead of keeping a reference, because ending the
  // hold restores the saved document.
  auto value = [&] {
    return std::get<doc::VariableValue::Number>(s.player_document->variables.variables[0].values.at("m").value).value;
  };
  EXPECT_EQ(value(), 5);
  FrameInput held = pointer_at(20, 20);
  // The button is down but not newly pressed, which is how a UI frame in the middle of a hold
  // looks.
  held.button_down = true;
  match_frame(s, stage_hotspots(s), held, 1.1);
  EXPECT_EQ(value(), 5);
  FrameInput up = pointer_at(20, 20);
  up.released = true;
  match_frame(s, stage_hotspots(s), up, 1.2);
  EXPECT_EQ(value(), 1);
}

TEST(PresentMatching, DelayedEnterFiresOnlyWhileItsRootIsShown) {
  Screens p;
  p.on(p.button, {Trigger::MouseEnter{}}, {navigate(p.second)}, {}, 300, 500);
  // The enter at 1 is queued with a delay of 500 ms and so is due at 1.5: nothing happens at 1.4,
  // and it fires at exactly 1.5.
  PresentState s = playing(p, p.home);
  EXPECT_FALSE(match_frame(s, stage_hotspots(s), pointer_at(20, 20), 1).handled) << "queued, not handled";
  EXPECT_EQ(s.timers.size(), 1u);
  EXPECT_FALSE(match_frame(s, stage_hotspots(s), pointer_at(20, 20), 1.4).handled);
  EXPECT_TRUE(match_frame(s, stage_hotspots(s), pointer_at(20, 20), 1.5).handled);
  EXPECT_EQ(s.current_frame, p.second);
  // Shown another frame before it is due: cancelled.
  PresentState t = playing(p, p.home);
  match_frame(t, stage_hotspots(t), pointer_at(20, 20), 1);
  // The third frame is shown at 1.2, before the timer is due at 1.5. By 2 the timer must have been
  // dropped, not run late.
  restart_at(t, p.third, 1.2);
  match_frame(t, stage_hotspots(t), pointer_at(20, 20), 2);
  EXPECT_EQ(t.current_frame, p.third);
  EXPECT_TRUE(t.timers.empty());
}

TEST(PresentMatching, AfterDelayFiresOncePerVisit) {
  Screens p;
  p.on(p.home, {Trigger::AfterDelay{2000}}, {open_overlay(p.menu)});
  // The visit starts at 10 and the delay is 2000 ms, so 11.9 is too early and 12 is just due.
  PresentState s = playing(p, p.home, 10);
  EXPECT_FALSE(match_frame(s, stage_hotspots(s), {}, 11.9).handled);
  EXPECT_TRUE(match_frame(s, stage_hotspots(s), {}, 12).handled);
  EXPECT_EQ(s.overlays.size(), 1u);
  // Takes the overlay away without a new visit to home, so the delay must stay spent even at 20.
  s.overlays.clear();
  EXPECT_FALSE(match_frame(s, stage_hotspots(s), {}, 20).handled) << "once per visit";
  // Two due at once: the earlier layer in document order wins.
  Screens q;
  // Attached before home's interaction on purpose: home comes first in the document, and that
  // order decides, not the order of attaching.
  q.on(q.button, {Trigger::AfterDelay{100}}, {navigate(q.third)});
  q.on(q.home, {Trigger::AfterDelay{100}}, {navigate(q.second)});
  PresentState t = playing(q, q.home, 0);
  EXPECT_EQ(next_after_delay(t, *t.shown_document, q.home, 0).layer, q.home);
  // Not while a transition runs.
  t.transition = FrameTransition{};
  // The transition runs from 0 to 5 while the delay was due at 0.1. It is held back at 1 and fires
  // at 5, when the transition is over.
  t.transition_started_at = 0;
  t.transition_duration = 5;
  EXPECT_FALSE(match_frame(t, stage_hotspots(t), {}, 1).handled);
  EXPECT_TRUE(match_frame(t, stage_hotspots(t), {}, 5).handled);
  EXPECT_EQ(t.current_frame, q.second);
}

TEST(PresentMatching, DragsPickTheInteractionWhoseDirectionFits) {
  Screens p;
  // The slide to the right is listed first, so taking the first onDrag interaction without looking
  // at its direction would end on the third frame.
  p.on(p.button, {Trigger::OnDrag{}}, {navigate(p.third)}, slide_in(doc::Direction::Right));
  p.on(p.button, {Trigger::OnDrag{}}, {navigate(p.second)}, slide_in(doc::Direction::Left));
  p.on(p.button, {Trigger::OnClick{}}, {open_overlay(p.menu)});
  PresentState s = playing(p, p.home);
  FrameInput down = pointer_at(60, 30);
  down.pressed = down.button_down = true;
  match_frame(s, stage_hotspots(s), down, 1);
  // From (60, 30) to (55, 33) is 5 across and 3 down, about 5.8 points, just under the limit of 6.
  FrameInput small = pointer_at(55, 33);
  small.button_down = true;
  EXPECT_FALSE(match_frame(s, stage_hotspots(s), small, 1.1).handled) << "6 points or less is no drag";
  FrameInput up = pointer_at(55, 33);
  up.released = true;
  EXPECT_TRUE(match_frame(s, stage_hotspots(s), up, 1.2).handled) << "it is a click";
  EXPECT_EQ(s.overlays.size(), 1u);

  // A fresh state, since the click above used up its press and left an overlay open.
  PresentState d = playing(p, p.home);
  match_frame(d, stage_hotspots(d), down, 1);
  // 30 points to the left and 2 down: well past the limit and clearly horizontal.
  FrameInput left = pointer_at(30, 32);
  left.button_down = true;
  const MatchResult r = match_frame(d, stage_hotspots(d), left, 1.1);
  EXPECT_TRUE(r.handled);
  EXPECT_TRUE(r.drag_started_transition);
  EXPECT_EQ(d.current_frame, p.second) << "a drag to the left takes the slide-in-left interaction";
}

TEST(PresentMatching, KeyCombinationsNeedAllFourModifiers) {
  Screens p;
  p.on(p.home, {Trigger::KeyPress{"Shift+A"}}, {navigate(p.second)});
  p.on(p.home, {Trigger::KeyPress{"a"}}, {navigate(p.third)});
  p.on(p.second, {Trigger::KeyPress{"esc"}}, {back()});
  p.on(p.third, {Trigger::KeyPress{"Gamepad A"}}, {back()});
  PresentState s = playing(p, p.home);
  FrameInput a;
  // The trigger is written "a" and the press is named "A", so letter case must not matter.
  a.keys = {KeyPressed{.name = "A"}};
  EXPECT_TRUE(match_frame(s, stage_hotspots(s), a, 1).handled);
  EXPECT_EQ(s.current_frame, p.third) << "\"a\" fires on A; \"Shift+A\" does not";
  // Controller buttons arrive through the state's key queue and not through the input's keys, so
  // an empty input is enough here.
  s.key_queue = {"Gamepad A"};
  EXPECT_TRUE(match_frame(s, stage_hotspots(s), {}, 2).handled);
  EXPECT_EQ(s.current_frame, p.home);
  FrameInput shift_a;
  shift_a.keys = {KeyPressed{.name = "A", .shift = true}};
  EXPECT_TRUE(match_frame(s, stage_hotspots(s), shift_a, 3).handled);
  EXPECT_EQ(s.current_frame, p.second);
  FrameInput esc;
  // Both presses come in one UI frame. The one with Ctrl matches nothing and is handed back, and
  // the plain one still gets its turn and fires "esc".
  esc.keys = {KeyPressed{.name = "Escape", .ctrl = true}, KeyPressed{.name = "Escape"}};
  const MatchResult r = match_frame(s, stage_hotspots(s), esc, 4);
  EXPECT_TRUE(r.handled);
  EXPECT_EQ(r.unmatched_keys.size(), 1u) << "Ctrl+Escape goes on to the player's own keys";
  EXPECT_EQ(s.current_frame, p.home);
}

// The editor records keys under the toolkit's names ("Minus", "Down"), while
// a pressed key is named by its character ("-") or its canonical name
// ("ArrowDown"): a recorded trigger fires on the key it was recorded from,
// and one written as the character still does.
TEST(PresentMatching, RecordedKeyNamesFireOnTheirKeys) {
  Screens p;
  p.on(p.home, {Trigger::KeyPress{"Ctrl+Minus"}}, {navigate(p.second)});
  p.on(p.second, {Trigger::KeyPress{"Down"}}, {navigate(p.third)});
  p.on(p.third, {Trigger::KeyPress{"/"}}, {back()});
  PresentState s = playing(p, p.home);
  FrameInput plain_minus;
  plain_minus.keys = {KeyPressed{.name = "-", .recorded_name = "Minus"}};
  EXPECT_FALSE(match_frame(s, stage_hotspots(s), plain_minus, 1).handled) << "Ctrl is part of the recording";
  FrameInput minus;
  minus.keys = {KeyPressed{.name = "-", .recorded_name = "Minus", .ctrl = true}};
  EXPECT_TRUE(match_frame(s, stage_hotspots(s), minus, 2).handled);
  EXPECT_EQ(s.current_frame, p.second);
  FrameInput down;
  down.keys = {KeyPressed{.name = "ArrowDown", .recorded_name = "Down"}};
  EXPECT_TRUE(match_frame(s, stage_hotspots(s), down, 3).handled);
  EXPECT_EQ(s.current_frame, p.third);
  FrameInput slash;
  // The trigger holds the character itself, so the match is on name although recorded_name
  // differs.
  slash.keys = {KeyPressed{.name = "/", .recorded_name = "Slash"}};
  EXPECT_TRUE(match_frame(s, stage_hotspots(s), slash, 4).handled);
  EXPECT_EQ(s.current_frame, p.second);
}

TEST(PresentMatching, AnEnterHandledEndsTheUiFrameBeforeTheClick) {
  Screens p;
  p.on(p.button, {Trigger::MouseEnter{}}, {open_overlay(p.menu)});
  p.on(p.button, {Trigger::OnClick{}}, {navigate(p.second)});
  PresentState s = playing(p, p.home);
  // Stands in for a press made in an earlier UI frame, so the release below would be a full click
  // if the enter did not come first.
  s.press_origin = std::pair{20.0f, 20.0f};
  FrameInput up = pointer_at(20, 20);
  up.released = true;
  EXPECT_TRUE(match_frame(s, stage_hotspots(s), up, 1).handled);
  EXPECT_EQ(s.overlays.size(), 1u);
  EXPECT_EQ(s.current_frame, p.home);
}

TEST(PresentMatching, APressOutsideAnOverlayClosesIt) {
  Screens p;
  PresentState s = playing(p, p.home);
  ASSERT_TRUE(run_prototype_actions(s, open_overlay(p.menu), {}, 0));
  // Inside home, which is 400 by 800, but outside the overlay's rectangle of 100 to 300 by 300 to
  // 500.
  FrameInput down = pointer_at(390, 790);
  down.pressed = down.button_down = true;
  down.top_overlay_rect = Rect{100, 300, 300, 500};
  EXPECT_TRUE(match_frame(s, stage_hotspots(s), down, 1).handled);
  EXPECT_TRUE(s.overlays.empty());
  // The press was spent on closing, so no origin remains from which the release could become a
  // click.
  EXPECT_FALSE(s.press_origin);
}

}  // namespace
}  // namespace sketvane::ui
