/*
 * Plays small prototypes without a window and checks what each step leaves in the state record. A
 * test builds a document through Proto or Flow, shares it as a snapshot, starts a state on it and
 * then drives that state with actions, navigation or newer versions of the document. Times are
 * plain numbers passed in as seconds, so due times and animation starts can be compared without a
 * real clock. Edits to the builder reach a state only once a new snapshot is shared and handed
 * over. The last part compares the incremental derivation of the shown document with a full one
 * after each step.
 */
#include "ui/present/present_state.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "doc/tree/tree.hpp"
#include "ui/present/present_actions.hpp"
#include "ui/present/present_test_support.hpp"

namespace sketvane::ui {
namespace {

using namespace testing;

// Oldest first, so the last element is the frame that Back returns to next.
std::vector<NodeId> history_frames(const PresentState& s) {
  std::vector<NodeId> out;
  for (const HistoryEntry& e : s.history) out.push_back(e.frame);
  return out;
}
std::vector<NodeId> overlay_frames(const PresentState& s) {
  std::vector<NodeId> out;
  for (const OverlayEntry& e : s.overlays) out.push_back(e.frame);
  return out;
}

// Runs one action as an interaction of `source` with the given transition.
bool run(PresentState& s, const Action& a, NodeId source = 0, std::uint8_t kind = 0, std::uint8_t dir = 0,
         double duration = 0.3, double now = 1) {
  // The defaults describe an instant change (kind 0) at second 1, so a test that passes no kind
  // gets neither a transition nor a closing animation. Source 0 stands for no layer, which is
  // enough for actions that don't depend on where they were fired.
  return run_prototype_actions(s, a, ActionContext{.source = source, .kind = kind, .direction = dir,
                                                   .duration = duration, .now = now},
                               0);
}

// Four frames side by side, a list frame that scrolls 600 and an overlay.
struct Flow : Proto {
  // Members are initialised in the order they are declared, so a parent frame must stay above the
  // layers built inside it: home before button, list before tall.
  NodeId home = frame("Home", 0, 0, 400, 800);
  NodeId second = frame("Second", 500, 0, 400, 800);
  NodeId third = frame("Third", 1000, 0, 400, 800);
  NodeId menu = frame("Menu", 1500, 0, 200, 200);
  NodeId button = rect(home, "Button", 10, 10, 100, 40);
  NodeId list = frame("List", 2000, 0, 400, 800);
  // The scroll range is the content's height less the frame's: 1400 - 800 = 600. Tests below rely
  // on that number.
  NodeId tall = rect(list, "Tall", 0, 0, 400, 1400);
  Flow() { scrolls(list); }
};

// The state is built by hand here so that the first version arrives at a known time. Handing over
// the same pointer at second 9 must return before anything is touched; a repeated derivation would
// show up as a new generation or another shown document.
TEST(PresentState, TheSameVersionTwiceChangesNothing) {
  Flow f;
  PresentState s = present_new(f.home);
  auto v1 = f.share();
  present_set_document(s, v1, 5);
  EXPECT_EQ(s.entered_at, 5) << "the first version sets the entry time";
  EXPECT_TRUE(s.history.empty());
  const std::uint64_t generation = s.generation;
  const auto shown = s.shown_document;
  present_set_document(s, v1, 9);
  EXPECT_EQ(s.entered_at, 5);
  EXPECT_EQ(s.generation, generation);
  EXPECT_EQ(s.shown_document, shown);
}

// Follows one visitor through two edits of the document. Each kind of place is checked separately:
// current frame, entry time, history, overlays and scroll offsets.
TEST(PresentState, NewVersionsKeepThePlaceWhereItsLayersSurvive) {
  Flow f;
  PresentState s = playing(f, f.home);
  navigate_to_frame(s, f.second, 0, 0, 0, {}, 1, true, false);
  navigate_to_frame(s, f.third, 0, 0, 0, {}, 2, true, false);
  navigate_to_frame(s, f.list, 0, 0, 0, {}, 3, true, false);
  ASSERT_EQ(history_frames(s), (std::vector<NodeId>{f.home, f.second, f.third}));
  // Within the present range of 600, so the clamp seen later can only come from the new version.
  s.scroll_offsets[f.list] = {0, 500};
  ASSERT_TRUE(run(s, open_overlay(f.menu)));
  // A version without the middle history entry and with a shorter list.
  ASSERT_TRUE(doc::remove_node(f.d, f.second));
  // Shrinks the list's range to 1000 - 800 = 200, which makes the stored offset of 500 too large.
  f.node(f.tall).height = 1000;
  const double entered = s.entered_at;
  present_set_document(s, f.share(), 10);
  EXPECT_EQ(s.current_frame, f.list);
  EXPECT_EQ(s.entered_at, entered);
  EXPECT_EQ(history_frames(s), (std::vector<NodeId>{f.home, f.third}));
  EXPECT_EQ(overlay_frames(s), (std::vector<NodeId>{f.menu}));
  EXPECT_EQ(s.scroll_offsets[f.list], (ScrollPair{0, 200})) << "clamped to the new range";
  // A version in which the list no longer scrolls.
  f.node(f.list).rare_mut().overflow = doc::Overflow::None;
  present_set_document(s, f.share(), 11);
  EXPECT_EQ(s.scroll_offsets[f.list], (ScrollPair{0, 0}));
  // Back closes the overlay, then skips straight to the surviving frame.
  EXPECT_TRUE(run(s, back()));
  // Back takes an open overlay before it touches the history. The second call then pops third, the
  // newest entry left after second was dropped.
  EXPECT_TRUE(s.overlays.empty());
  EXPECT_TRUE(run(s, back()));
  EXPECT_EQ(s.current_frame, f.third);
}

// The first half has a start frame to fall back on, the second has none. In that case the state
// must still hold a shown document, and readers of the current frame must cope with a null layer.
TEST(PresentState, LosingTheCurrentFrameRestartsAtTheStart) {
  Flow f;
  PresentState s = playing(f, f.home);
  navigate_to_frame(s, f.second, 0, 0, 0, {}, 1, true, false);
  s.pending_urls.push_back("https://example.com/");
  ASSERT_TRUE(doc::remove_node(f.d, f.second));
  present_set_document(s, f.share(), 7);
  EXPECT_EQ(s.current_frame, f.home);
  EXPECT_TRUE(s.history.empty());
  EXPECT_EQ(s.entered_at, 7);
  EXPECT_EQ(s.pending_urls.size(), 1u) << "a restart keeps the host's pending links";
  // Both gone: the state keeps pointing at the missing frame.
  navigate_to_frame(s, f.third, 0, 0, 0, {}, 8, true, false);
  // Home is the start frame, so removing it along with the current frame leaves nothing to restart
  // at.
  ASSERT_TRUE(doc::remove_node(f.d, f.third));
  ASSERT_TRUE(doc::remove_node(f.d, f.home));
  present_set_document(s, f.share(), 9);
  EXPECT_EQ(s.current_frame, f.third);
  EXPECT_EQ(s.shown_document->node(f.third), nullptr);
}

// The overlay is opened with an animated kind because only then does closing it leave a record in
// closing_overlays. A restart drops the open overlays but lets a closing one play to its end.
TEST(PresentState, RestartKeepsClosingOverlaysAndThePanReadsHalfItsRange) {
  Flow f;
  PresentState s = playing(f, f.home);
  ASSERT_TRUE(run(s, open_overlay(f.menu), 0, 1, 0, 0.3, 1));
  ASSERT_TRUE(run(s, open_overlay(f.menu), 0, 1, 0, 0.3, 1));
  ASSERT_TRUE(run(s, close_overlay(), 0, 0, 0, 0.3, 1.1));
  ASSERT_EQ(s.closing_overlays.size(), 1u);
  restart_at(s, f.home, 2);
  EXPECT_TRUE(s.overlays.empty());
  EXPECT_EQ(s.closing_overlays.size(), 1u);
  s.pan_range = {300, 80};
  // The pan was never set, so its offset is derived from the range: half of 300 across, and 0
  // rather than 40 down. The stage thus starts centred sideways and at its top.
  EXPECT_EQ(scroll_offset_of(s, ScrollTarget{.pan = true}), (ScrollPair{150, 0}));
}

TEST(PresentState, SpringEasingsIgnoreTheDuration) {
  using E = doc::Easing;
  struct Row {
    doc::Easing easing;
    double seconds;
  };
  // The custom rows follow 6.9 divided by damping / (2 x mass). With mass 1 and damping 15 that is
  // 6.9 / 7.5 = 0.92, and with damping 20 it is 6.9 / 10 = 0.69.
  const Row rows[] = {
      {{E::Gentle{}}, 0.92},
      {{E::Quick{}}, 0.69},
      {{E::Bouncy{}}, 0.92},
      {{E::Slow{}}, 1.664},
      // Mass 0 plays as 1, negative damping as 15, a huge stiffness as 1e6.
      {{E::CustomSpring{0, 100, 15}}, 0.92},
      {{E::CustomSpring{1, 100, -3}}, 0.92},
      {{E::CustomSpring{1, 1e7, 20}}, 6.9 / 10},
  };
  // The 5000 ms passed in would read as 5 seconds if a spring used it, far from any expected
  // value. The easing's index names the failing row.
  for (const Row& r : rows) EXPECT_NEAR(interaction_duration(r.easing, 5000), r.seconds, 1e-3) << r.easing.value.index();
  EXPECT_EQ(interaction_duration({E::CustomBezier{0.1, 0.2, 0.3, 0.4}}, 450), 0.45);
}

// The last argument of each interaction is its delay in milliseconds. Queuing returns false
// because nothing has fired yet, which callers must not take for a failure.
TEST(PresentState, DelayedMouseTriggersQueueOnceAndWaitAtMostTenMinutes) {
  Flow f;
  const std::size_t enter = f.on(f.button, {Trigger::MouseEnter{}}, {navigate(f.second)}, {}, 300, 2000);
  const std::size_t leave = f.on(f.button, {Trigger::MouseLeave{}}, {navigate(f.second)}, {}, 300, 3'600'000);
  PresentState s = playing(f, f.home);
  EXPECT_FALSE(schedule_interaction(s, f.button, enter, {}, 1, f.home));
  // The repeat at 1.5 neither adds a timer nor moves the first one: it stays due at 1 + 2 = 3, not
  // at 3.5.
  EXPECT_FALSE(schedule_interaction(s, f.button, enter, {}, 1.5, f.home));
  EXPECT_FALSE(schedule_interaction(s, f.button, leave, {}, 1, f.home));
  ASSERT_EQ(s.timers.size(), 2u);
  EXPECT_EQ(s.timers[0].due_at, 3);
  // The hour asked for is 3600 seconds and is cut to 600, so the timer is due at 1 + 600.
  EXPECT_EQ(s.timers[1].due_at, 601);
  EXPECT_EQ(s.current_frame, f.home);
}

// A hold is recorded only when both conditions are met, and each half of the test leaves one out.
// The hover action does run and returns true, yet without a rectangle there is no area whose
// leaving could end the hold.
TEST(PresentState, HoldsNeedAHotspotAndAPerformedAction) {
  Flow f;
  const std::size_t hover = f.on(f.button, {Trigger::OnHover{}}, {open_overlay(f.menu)});
  const std::size_t idle = f.on(f.button, {Trigger::OnPress{}}, {close_overlay()});
  PresentState s = playing(f, f.home);
  EXPECT_TRUE(fire_interaction(s, f.button, hover, {}, 1));
  EXPECT_FALSE(s.hold_snapshot) << "no hotspot rectangle: nothing to restore later";
  restart_at(s, f.home, 2);
  // A rectangle is given this time, but no overlay is open, so the close changes nothing and there
  // is no state worth restoring.
  EXPECT_FALSE(fire_interaction(s, f.button, idle, at_rect(0, 0, 10, 10), 2)) << "its action does nothing";
  EXPECT_FALSE(s.hold_snapshot);
  EXPECT_FALSE(fire_interaction(s, f.button, 7, {}, 2)) << "an index out of range";
}

// Outer can scroll 900 - 400 = 500 and Inner 500 - 200 = 300. Still is set to scroll but has no
// content, so its range is 0 and it must not be listed.
TEST(PresentState, ScrollablesUnderThePointInnermostFirst) {
  Proto p;
  const NodeId outer = p.frame("Outer", 0, 0, 400, 400);
  const NodeId inner = p.frame("Inner", 0, 100, 200, 200, outer);
  const NodeId still = p.frame("Still", 200, 100, 200, 200, outer);
  p.rect(outer, "Long", 0, 0, 400, 900);
  p.rect(inner, "Long", 0, 0, 200, 500);
  p.scrolls(outer);
  p.scrolls(inner);
  p.scrolls(still);
  PresentState s = playing(p, outer);
  // The stage shows the frame at half size, 10 points in.
  const StagePlacement stage{.origin_x = 0, .origin_y = 0, .offset_x = 10, .offset_y = 10, .zoom = 0.5};
  const auto& d = *s.shown_document;
  EXPECT_EQ(scrollables_under(s, d, outer, stage, 60, 70), (std::vector<NodeId>{inner, outer}));
  EXPECT_EQ(scrollables_under(s, d, outer, stage, 160, 70), (std::vector<NodeId>{outer})) << "nothing to scroll in Still";
  // The point (110, 60) is exactly Inner's top right corner.
  EXPECT_EQ(scrollables_under(s, d, outer, stage, 110, 60), (std::vector<NodeId>{inner, outer})) << "edges count";
  EXPECT_TRUE(scrollables_under(s, d, outer, stage, 300, 300).empty());
  p.node(inner).visible = false;
  // The first state still plays the snapshot in which Inner was visible, so the edit needs a new
  // state.
  PresentState h = playing(p, outer);
  EXPECT_EQ(scrollables_under(h, *h.shown_document, outer, stage, 60, 70), (std::vector<NodeId>{outer}));
}

// ---- actions

TEST(PresentActions, NavigationAndBack) {
  Flow f;
  PresentState s = playing(f, f.home);
  EXPECT_FALSE(run(s, navigate(f.home))) << "the frame shown, no overlay";
  EXPECT_TRUE(s.history.empty());
  EXPECT_FALSE(s.transition);
  ASSERT_TRUE(run(s, open_overlay(f.menu)));
  // The button lies in home, the frame already shown. With an overlay open this still counts as a
  // navigation: it closes the overlay and adds home to the history, unlike the same request
  // without an overlay above.
  EXPECT_TRUE(run(s, navigate(f.button))) << "a layer resolves to its frame; the overlay closes";
  EXPECT_TRUE(s.overlays.empty());
  EXPECT_TRUE(s.closing_overlays.empty()) << "without a closing animation";
  EXPECT_EQ(history_frames(s), (std::vector<NodeId>{f.home}));

  PresentState b = playing(f, f.home);
  // Kind 6 with direction 1 is a slide in from the right lasting 0.4 seconds. The history entry
  // keeps these values for the way back.
  ASSERT_TRUE(run(b, navigate(f.second), 0, 6, 1, 0.4, 1));
  const double started = b.transition_started_at;
  EXPECT_EQ(started, 1);
  ASSERT_TRUE(run(b, open_overlay(f.menu)));
  ASSERT_TRUE(run(b, open_overlay(f.third)));
  EXPECT_TRUE(run(b, back()));
  EXPECT_EQ(overlay_frames(b), (std::vector<NodeId>{f.menu}));
  EXPECT_TRUE(run(b, back()));
  EXPECT_TRUE(b.overlays.empty());
  EXPECT_EQ(b.current_frame, f.second);
  // The kind and duration passed here are both 0, so the transition checked below must come from
  // the history entry; only the start time is taken from this call.
  EXPECT_TRUE(run(b, back(), 0, 0, 0, 0, 5));
  EXPECT_EQ(b.current_frame, f.home);
  EXPECT_EQ(b.transition_kind, 7) << "slide in from the right goes back as slide out to the left";
  EXPECT_EQ(b.transition_direction, 0);
  EXPECT_EQ(b.transition_duration, 0.4);
  EXPECT_EQ(b.transition_started_at, 5);
  EXPECT_FALSE(run(b, back())) << "empty history";
}

TEST(PresentActions, OverlaysOpenSwapAndClose) {
  Flow f;
  PresentState s = playing(f, f.home);
  // Swapping with no overlay open simply opens one, with the default place (0, the center) and
  // closing on an outside click.
  EXPECT_TRUE(run(s, {Action::SwapOverlay{f.menu}}));
  ASSERT_EQ(s.overlays.size(), 1u);
  EXPECT_EQ(s.overlays[0].position, 0);
  EXPECT_TRUE(s.overlays[0].close_on_outside);
  EXPECT_FALSE(run(s, open_overlay(9999))) << "a missing destination";
  s.overlays.clear();
  ASSERT_TRUE(run(s, open_overlay(f.menu), 0, 1, 0, 0.3, 10));
  EXPECT_TRUE(run(s, close_overlay(), 0, 0, 0, 0, 10.1));
  ASSERT_EQ(s.closing_overlays.size(), 1u);
  // The overlay had been opening for 0.1 of its 0.3 seconds. Its closing starts as if 0.2 seconds
  // had already played, at 9.9, so it continues from the point reached instead of jumping to fully
  // open, and ends at 10.2.
  EXPECT_NEAR(s.closing_overlays[0].close_started_at, 10.1 - 0.2, 1e-12);
  // An overlay that is still closing no longer counts as open.
  EXPECT_FALSE(run(s, close_overlay()));
}

TEST(PresentActions, LinksAndNestedConditionals) {
  Flow f;
  PresentState s = playing(f, f.home);
  // A blank address counts as a performed action although nothing is queued, so the return value
  // does not tell whether a link is waiting.
  EXPECT_TRUE(run(s, {Action::OpenUrl{"   "}}));
  EXPECT_TRUE(s.pending_urls.empty());
  EXPECT_TRUE(run(s, {Action::OpenUrl{" https://example.com "}}));
  EXPECT_EQ(s.pending_urls, std::vector<std::string>{" https://example.com "}) << "kept untrimmed";
  // Conditionals without conditions, nested: sixteen levels run, seventeen do not.
  auto nested = [&](int levels) {
    Action a = navigate(f.second);
    // Each pass wraps the action so far in one more conditional whose block has no condition and
    // therefore runs. With 0 levels the result is the bare navigation.
    for (int i = 0; i < levels; ++i) a = {Action::Conditional{{doc::ConditionalBlock{std::nullopt, {a}}}}};
    return a;
  };
  PresentState deep = playing(f, f.home);
  // The refused run must leave the state as it was, since the next run with sixteen levels starts
  // from it.
  EXPECT_FALSE(run(deep, nested(17)));
  EXPECT_EQ(deep.current_frame, f.home);
  EXPECT_TRUE(run(deep, nested(16)));
  EXPECT_EQ(deep.current_frame, f.second);
}

// Both frames can scroll by 600: Inner 900 - 300 and Outer 1000 - 400. Neither expected offset is
// therefore a clamped one.
TEST(PresentActions, ScrollToBringsTheLayerIntoViewThroughEveryScrollingAncestor) {
  Proto p;
  const NodeId outer = p.frame("Outer", 0, 0, 400, 400);
  const NodeId inner = p.frame("Inner", 0, 300, 400, 300, outer);
  p.rect(outer, "Filler", 0, 0, 400, 1000);
  const NodeId target = p.rect(inner, "Target", 0, 500, 100, 50);
  p.rect(inner, "Below", 0, 0, 400, 900);
  p.scrolls(outer);
  p.scrolls(inner);
  PresentState s = playing(p, outer);
  EXPECT_TRUE(run(s, scroll_to(target, geom::Point{0, 20})));
  // The target's top is at 500 in Inner, and 500 - 20 = 480. The requested gap applies to the
  // innermost scrolling frame only; Outer goes to Inner's own top at 300.
  EXPECT_EQ(s.scroll_offsets[inner], (ScrollPair{0, 480})) << "the target's top 20 below the inner frame's top";
  EXPECT_EQ(s.scroll_offsets[outer], (ScrollPair{0, 300})) << "the inner frame's top at the outer origin";
  // Animated: a scroll animation from the current offsets.
  PresentState a = playing(p, outer);
  EXPECT_TRUE(run(a, scroll_to(target), 0, 1, 0, 0.3, 4));
  ASSERT_TRUE(a.scroll_animation);
  EXPECT_EQ(a.scroll_animation->started_at, 4);
  EXPECT_EQ(a.scroll_animation->targets.size(), 2u);
  // Starting the animation only records where to go from and to. The offsets stay unset until the
  // animation is stepped.
  EXPECT_TRUE(a.scroll_offsets.empty());
  // A layer is brought into view by scrolling its ancestors, so Outer's own scrolling does not
  // help it.
  EXPECT_FALSE(run(a, scroll_to(outer))) << "nothing above it scrolls";
}

// A can scroll 1000 - 100 = 900, so 800 is kept as given. B reaches only 300 - 100 = 200, and the
// carried offset is cut to that.
TEST(PresentActions, PreservedScrollIsClampedToTheNewFramesRange) {
  Proto p;
  const NodeId a = p.frame("A", 0, 0, 100, 100);
  const NodeId b = p.frame("B", 200, 0, 100, 100);
  p.rect(a, "Long", 0, 0, 100, 1000);
  p.rect(b, "Short", 0, 0, 100, 300);
  p.scrolls(a);
  p.scrolls(b);
  PresentState s = playing(p, a);
  ASSERT_TRUE(present_scroll_to(s, 0, 800));
  EXPECT_TRUE(run(s, navigate(b, true)));
  EXPECT_EQ(s.scroll_offsets[b], (ScrollPair{0, 200}));
}

TEST(PresentActions, ChangeToSwapsTheVariantOnThePlayersCopyOnly) {
  Proto p;
  const NodeId set = p.add(1, doc::NodeKind::ComponentSet{}, "Toggle", 0, 0, 200, 100);
  const NodeId off = p.add(set, doc::NodeKind::Component{}, "State=Off", 0, 0, 80, 40);
  const NodeId on = p.add(set, doc::NodeKind::Component{}, "State=On", 100, 0, 80, 40);
  const NodeId screen = p.frame("Screen", 0, 200, 300, 300);
  doc::NodeKind::Instance inst;
  inst.component = off;
  const NodeId toggle = p.add(screen, inst, "Toggle", 10, 10, 80, 40);
  const auto editor = p.share();
  PresentState s = present_new(screen);
  present_set_document(s, editor, 0);
  // The source layer decides which instance is swapped, so the context must name the toggle. The
  // player works on a new copy, because the editor holds the same snapshot.
  EXPECT_TRUE(run(s, {Action::ChangeTo{on}}, toggle));
  EXPECT_EQ(s.player_document->node(toggle)->as<doc::NodeKind::Instance>()->component, on);
  EXPECT_EQ(editor->node(toggle)->as<doc::NodeKind::Instance>()->component, off) << "the editor's version is untouched";
  EXPECT_FALSE(run(s, {Action::ChangeTo{on}}, screen)) << "no instance to swap";
  restart_at(s, screen, 1);
  // A restart goes back to the document as handed over, which undoes the variant change along with
  // everything else the run altered.
  EXPECT_EQ(s.player_document->node(toggle)->as<doc::NodeKind::Instance>()->component, off);
}

TEST(PresentActions, ControlScrollIsClampedAndStopsMotion) {
  Flow f;
  PresentState s = present_new(f.list);
  EXPECT_FALSE(present_scroll_to(s, 0, 10)) << "no document yet";
  present_set_document(s, f.share(), 0);
  // A fling left running would move the frame away from the requested offset at its next step, so
  // the call has to end it.
  s.fling = Fling{};
  const std::uint64_t g = s.generation;
  EXPECT_TRUE(present_scroll_to(s, 0, 5000));
  EXPECT_EQ(s.scroll_offsets[f.list], (ScrollPair{0, 600}));
  EXPECT_FALSE(s.fling);
  EXPECT_GT(s.generation, g);
  // A number that is not finite must be refused before clamping, since comparisons with NaN are
  // false and it could end up as the stored offset.
  EXPECT_FALSE(present_scroll_to(s, std::nan(""), 0));
}

}  // namespace
}  // namespace sketvane::ui

namespace sketvane::ui {
namespace {

using namespace testing;

// Every layer of the shown document equals that of a derivation from scratch.
void expect_same_as_full(const PresentState& s, const char* step) {
  // The full derivation runs on a copy of the state. It replaces the copy's document pointers, so
  // the incremental result in s stays in place for the comparison and for the next step.
  PresentState full = s;
  rebuild_shown_document_fully(full);
  const doc::Document& a = *s.shown_document;
  const doc::Document& b = *full.shown_document;
  // With equal counts, finding each layer of b in a proves that both hold the same layers, so a
  // needs no walk of its own.
  ASSERT_EQ(a.nodes().size(), b.nodes().size()) << step;
  b.nodes().for_each([&](NodeId id, const doc::NodeRef& r) {
    // Inside the lambda this leaves only the current call: it prevents reading a null layer, and
    // the walk goes on with the next one.
    ASSERT_NE(a.node(id), nullptr) << step << " " << id;
    EXPECT_TRUE(*a.node(id) == r.get()) << step << " layer " << id;
  });
  EXPECT_EQ(a.variables, b.variables) << step;
  EXPECT_EQ(s.uses_gamepad, full.uses_gamepad) << step;
}

// The steps build on each other, as each derivation starts from the shown document the previous
// one left. Their order is part of the test, and the step name in a failure tells which change
// broke the match.
TEST(PresentState, DerivingOnlyTheChangedLayersGivesTheFullDerivation) {
  Proto p;
  p.number_variable("alpha", 100);
  const NodeId set = p.add(1, doc::NodeKind::ComponentSet{}, "Chip", 2000, 0, 200, 100);
  const NodeId off = p.add(set, doc::NodeKind::Component{}, "State=Off", 0, 0, 50, 50);
  const NodeId on = p.add(set, doc::NodeKind::Component{}, "State=On", 100, 0, 50, 50);
  const NodeId screen = p.frame("Screen", 0, 0, 400, 800);
  const NodeId other = p.frame("Other", 500, 0, 400, 800);
  p.on(off, {Trigger::OnClick{}}, {{Action::ChangeTo{on}}});
  p.on(on, {Trigger::OnClick{}}, {{Action::ChangeTo{off}}});
  doc::NodeKind::Instance inst;
  inst.component = off;
  const NodeId chip = p.add(screen, inst, "Chip", 10, 10, 50, 50);
  // This trigger is what makes uses_gamepad true; the flag is found during the derivation, so it
  // is compared too.
  p.on(chip, {Trigger::KeyPress{"Gamepad A"}}, {navigate(other)});
  const NodeId bar = p.rect(screen, "Bar", 0, 0, 400, 40);
  const NodeId row = p.rect(screen, "Row", 0, 100, 400, 40);
  p.node(bar).rare_mut().scroll_position = doc::ScrollPosition::Fixed;
  // The variable is a percentage here: 100 gives full opacity, and the 40 set later gives 0.4.
  p.node(row).rare_mut().bound["opacity"] = "alpha";
  PresentState s = playing(p, screen);
  expect_same_as_full(s, "first version");
  EXPECT_TRUE(s.uses_gamepad);
  ASSERT_FALSE(s.shown_derived.empty()) << "the instance and the raised bar";
  const ActionContext c{.source = chip};
  // Holds on to the screen's record from before the change. Checking for the same record, not just
  // an equal one, shows that the variable change left the screen alone and rewrote only what it
  // reached.
  const doc::NodeRef raised = *s.shown_document->node_ref(screen);
  ASSERT_TRUE(run_prototype_actions(s, {Action::SetVariable{"alpha", doc::VariableValue{doc::VariableValue::Number{40}}, {}}}, c, 0));
  expect_same_as_full(s, "set variable");
  EXPECT_TRUE(s.shown_document->node_ref(screen)->same_record(raised)) << "derived again only where it changed";
  EXPECT_FLOAT_EQ(s.shown_document->node(row)->opacity, 0.4f);
  ASSERT_TRUE(run_prototype_actions(s, {Action::ChangeTo{on}}, c, 0));
  expect_same_as_full(s, "change to");
  ASSERT_TRUE(run_prototype_actions(s, navigate(other), c, 0));
  expect_same_as_full(s, "navigate");
  // The editor's next versions: a plain edit, then one of an interaction.
  p.node(row).name = "Renamed";
  present_set_document(s, p.share(), 5);
  expect_same_as_full(s, "renamed");
  p.on(on, {Trigger::MouseEnter{}}, {back()});
  present_set_document(s, p.share(), 6);
  expect_same_as_full(s, "a component's new interaction");
  p.node(row).rare_mut().scroll_position = doc::ScrollPosition::Fixed;
  present_set_document(s, p.share(), 7);
  expect_same_as_full(s, "a new fixed layer");
}

}  // namespace
}  // namespace sketvane::ui
