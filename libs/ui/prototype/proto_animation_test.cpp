// The animation section: its lists, the limits of the duration and the
// custom curve values, the settle times of springs, the preview's restart
// rule and passes, the curve's clipping, and the section drawn for a real
// editor application with transitions, directions and easings picked, a
// control value typed and the duration dragged.

#include "ui/prototype/proto_animation.hpp"

#include <gtest/gtest.h>
#include <imgui.h>

#include <cmath>
#include <limits>

#include "base/json/writer.hpp"
#include "doc/tree/tree.hpp"
#include "engine/core/undo.hpp"
#include "ui/a11y/a11y_state.hpp"
#include "ui/editor_app.hpp"
#include "ui/prototype/proto_writers.hpp"
#include "ui/prototype/interaction_section_test_support.hpp"
#include "ui/widgets/kit_test_support.hpp"

namespace sketvane::ui {
namespace {

using namespace testing;
namespace json = base::json;
using doc::Easing;
using doc::Transition;
using E = doc::Easing;

// Reduces a list to the labels that start a new group, so its whole grouping is compared in one
// expectation.
std::vector<std::string_view> after_separators(std::span<const ProtoMenuEntry> entries) {
  std::vector<std::string_view> out;
  for (const ProtoMenuEntry& e : entries)
    if (e.separator_before) out.push_back(e.label);
  return out;
}

TEST(AnimationLists, OrderSeparatorsAndLabels) {
  EXPECT_EQ(after_separators(kTransitionMenuEntries), (std::vector<std::string_view>{"Move in"}));
  EXPECT_EQ(after_separators(kEasingMenuEntries), (std::vector<std::string_view>{"Gentle", "Custom bezier"}));
  // "Slide out" and "Custom spring" close their lists, so a table that slips out of step with its
  // variant shows up at the end.
  EXPECT_EQ(transition_kind_label(Transition{Transition::SlideOut{}}), "Slide out");
  EXPECT_EQ(easing_label(Easing{E::CustomSpring{1, 2, 3}}), "Custom spring");
  EXPECT_EQ(easing_label(Easing{E::EaseInOutBack{}}), "Ease in and out back");
}

TEST(EasingForEntry, CustomEasingsKeepTheirValuesElseTheDefaults) {
  const Easing mine{E::CustomBezier{0.2, 0.1, 0.3, 0.9}};
  // The current easing is already of entry 11's kind, so its own values come back and not the
  // defaults.
  EXPECT_EQ(easing_for_entry(11, mine), mine);
  EXPECT_EQ(easing_for_entry(11, Easing{E::Linear{}}), (Easing{E::CustomBezier{0.42, 0, 0.58, 1}}));
  EXPECT_EQ(easing_for_entry(12, Easing{E::Quick{}}), (Easing{E::CustomSpring{1, 100, 15}}));
  const Easing spring{E::CustomSpring{2, 50, 5}};
  EXPECT_EQ(easing_for_entry(12, spring), spring);
  // Both easings are custom but of different kinds, so the spring's values are dropped and the
  // bezier starts from its defaults.
  EXPECT_EQ(easing_for_entry(11, spring), (Easing{E::CustomBezier{0.42, 0, 0.58, 1}}));
  // Ties all 13 menu positions to the variant's order. Slow is entry 10, so that position returns
  // the current easing while the others build a new one.
  for (std::size_t i = 0; i < kEasingMenuEntries.size(); ++i)
    EXPECT_EQ(easing_label(easing_for_entry(i, Easing{E::Slow{}})), kEasingMenuEntries[i].label);
}

TEST(TransitionWithDirection, UpAndDownWriteTopAndBottom) {
  const Transition move_out{Transition::MoveOut{doc::Direction::Top}};
  EXPECT_TRUE(transition_has_direction(move_out));
  EXPECT_EQ(transition_direction(move_out), doc::Direction::Top);
  // Comparing the JSON text checks the spelling that is stored as well as the enum value: the
  // "Down" segment has to be written as "bottom".
  EXPECT_EQ(json::to_string(transition_to_value_in_ui(transition_with_direction(move_out, doc::Direction::Bottom))),
            R"({"direction":"bottom","type":"moveOut"})");
  EXPECT_EQ(json::to_string(transition_to_value_in_ui(transition_with_direction(move_out, doc::Direction::Top))),
            R"({"direction":"top","type":"moveOut"})");
  const Transition dissolve{Transition::Dissolve{}};
  EXPECT_FALSE(transition_has_direction(dissolve));
  // Asking for Right must not turn a dissolve into something else; the copy comes back equal.
  EXPECT_EQ(transition_with_direction(dissolve, doc::Direction::Right), dissolve);
}

TEST(DurationToSend, LimitedTo1To10000AndRounded) {
  // 0 and -40 meet the lower limit and 25000 the upper one, while 250.4 and 250.5 fall on either
  // side of the rounding. Empty braces mean that nothing is sent.
  const std::pair<double, std::optional<std::uint32_t>> cases[] = {
      {0, 1}, {-40, 1}, {25000, 10000}, {250.4, 250}, {250.5, 251}, {std::nan(""), {}},
      {std::numeric_limits<double>::infinity(), {}}};
  for (const auto& [typed, sent] : cases) EXPECT_EQ(duration_to_send(typed), sent) << typed;
}

TEST(EasingWithParameter, EveryValueLimitedOnEveryEdit) {
  // One edit: control value `index` of `from` is set to `value`. An empty `sent` means the edit is
  // refused.
  struct Case {
    Easing from;
    std::size_t index;
    double value;
    std::optional<Easing> sent;
  };
  const Easing bezier{E::CustomBezier{0.2, 0.1, 0.3, 0.9}};
  // The first four cases push each bezier value past one of its limits. The spring cases do the
  // same for mass, stiffness and damping, and the last spring edit before the refusals also
  // corrects two stored values. The final four are refused: a NaN, an index past each custom
  // kind's values, and an easing that has none.
  const Case cases[] = {
      {bezier, 0, 7, Easing{E::CustomBezier{1, 0.1, 0.3, 0.9}}},
      {bezier, 3, -9, Easing{E::CustomBezier{0.2, 0.1, 0.3, -5}}},
      {bezier, 1, 6, Easing{E::CustomBezier{0.2, 5, 0.3, 0.9}}},
      {bezier, 2, -1, Easing{E::CustomBezier{0.2, 0.1, 0, 0.9}}},
      // A stored value out of range is limited by an edit of another one.
      {Easing{E::CustomBezier{3, 9, -2, -8}}, 0, 0.5, Easing{E::CustomBezier{0.5, 5, 0, -5}}},
      {Easing{E::CustomSpring{1, 100, 15}}, 0, 0.001, Easing{E::CustomSpring{0.01, 100, 15}}},
      {Easing{E::CustomSpring{1, 100, 15}}, 0, 1000, Easing{E::CustomSpring{100, 100, 15}}},
      {Easing{E::CustomSpring{1, 100, 15}}, 1, 0, Easing{E::CustomSpring{1, 1, 15}}},
      {Easing{E::CustomSpring{1, 100, 15}}, 1, 1e6, Easing{E::CustomSpring{1, 10000, 15}}},
      {Easing{E::CustomSpring{1, 100, 15}}, 2, -1, Easing{E::CustomSpring{1, 100, 0}}},
      {Easing{E::CustomSpring{500, 0, 5000}}, 2, 5000, Easing{E::CustomSpring{100, 1, 1000}}},
      {bezier, 0, std::nan(""), std::nullopt},
      {bezier, 4, 0.5, std::nullopt},
      {Easing{E::CustomSpring{1, 100, 15}}, 3, 1, std::nullopt},
      {Easing{E::Linear{}}, 0, 0.5, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(easing_with_parameter(c.from, c.index, c.value), c.sent) << c.index << " " << c.value;
}

TEST(CurveFieldWidth, SixPointsApartAtLeast36) {
  // Three gaps of 6 leave 214 of the 232 points, a quarter of which is 53.5.
  EXPECT_EQ(curve_field_width(232, 4), 53.5f);
  // Sharing would give 20.5 points each here, so the minimum takes over.
  EXPECT_EQ(curve_field_width(100, 4), 36.0f);
  EXPECT_EQ(curve_field_width(232, 3), (232.0f - 12.0f) / 3);
}

TEST(SettleTime, SpringsShowTheirSettleTimeOthersTheirDuration) {
  // An undamped spring would swing for ever, so the 10000 ms expected for damping 0 shows that the
  // settle time has a ceiling. Gentle, Bouncy and several custom springs share 920 ms, so equal
  // labels do not mean equal curves.
  const std::pair<Easing, std::string_view> springs[] = {
      {Easing{E::Gentle{}}, "920 ms"},
      {Easing{E::Bouncy{}}, "920 ms"},
      {Easing{E::Quick{}}, "690 ms"},
      {Easing{E::Slow{}}, "1664 ms"},
      {Easing{E::CustomSpring{1, 100, 15}}, "920 ms"},
      {Easing{E::CustomSpring{1, 100, 0}}, "10000 ms"},
      {Easing{E::CustomSpring{0.01, 1000000, 1000}}, "50 ms"},
      {Easing{E::CustomSpring{1, 100, 20}}, "920 ms"},
      // Stored values out of range are timed with the substitutes.
      {Easing{E::CustomSpring{1, 100, -3}}, "920 ms"},
      {Easing{E::CustomSpring{1, 100, std::nan("")}}, "920 ms"},
      {Easing{E::CustomSpring{0.001, 100, 15}}, "920 ms"},
  };
  for (const auto& [easing, label] : springs) {
    EXPECT_EQ(settle_time_label(easing), label) << label;
    // Holds for the out-of-range springs too: they still have a settle time and so still count as
    // springs.
    EXPECT_TRUE(is_spring_easing(easing));
  }
  // Without a settle time there is no label, and the preview falls back to the duration, turned
  // from 300 ms into 0.3 s.
  EXPECT_EQ(settle_time_label(Easing{E::CustomBezier{0.42, 0, 0.58, 1}}), std::nullopt);
  EXPECT_DOUBLE_EQ(preview_settle_time(Easing{E::CustomBezier{0.42, 0, 0.58, 1}}, 300), 0.3);
  // A zero duration stays zero at this stage; curve_preview_progress applies the minimum pass
  // length later.
  EXPECT_DOUBLE_EQ(preview_settle_time(Easing{E::Linear{}}, 0), 0.0);
  EXPECT_NEAR(preview_settle_time(Easing{E::Slow{}}, 300), 1.664, 0.001) << "a spring ignores the duration";
}

TEST(CurvePreviewStart, RestartsOnAChangeAGapOrThePointerEntering) {
  const std::uint64_t key = curve_preview_key(Easing{E::EaseIn{}}, 300);
  // A record written in frame 10 for a pass that began at 2.0, with the pointer away. The cases
  // use 5.0 as the present time, so an expected 2.0 means the pass goes on and 5.0 means it
  // restarts.
  const CurvePreviewState kept{key, 2.0, false, 10};
  // `stored` is what an earlier frame left behind; the key, hover flag and frame number describe
  // the frame being drawn now.
  struct Case {
    std::optional<CurvePreviewState> stored;
    std::uint64_t key;
    bool hovered;
    std::uint64_t frame;
    double start;
    std::string_view why;
  };
  // Each restart case changes one thing against the record: no record at all, a skipped frame,
  // another key, or the pointer arriving. The last two start from a hovered record, to show that
  // staying and leaving do not restart the pass.
  const Case cases[] = {
      {std::nullopt, key, false, 11, 5.0, "the first frame drawn"},
      {kept, key, false, 11, 2.0, "the next frame goes on"},
      {kept, key, false, 10, 2.0, "the same frame goes on"},
      {kept, key, false, 12, 5.0, "a frame not drawn starts afresh"},
      {kept, curve_preview_key(Easing{E::EaseIn{}}, 301), false, 11, 5.0, "a new duration"},
      {kept, key, true, 11, 5.0, "the pointer entered"},
      {CurvePreviewState{key, 2.0, true, 10}, key, true, 11, 2.0, "the pointer stays"},
      {CurvePreviewState{key, 2.0, true, 10}, key, false, 11, 2.0, "the pointer leaves"},
  };
  for (const Case& c : cases) EXPECT_EQ(curve_preview_start(c.stored, c.key, c.hovered, c.frame, 5.0), c.start) << c.why;
  // Every value and the kind are in the key.
  const Easing b{E::CustomBezier{0.1, 0.2, 0.3, 0.4}};
  // Only the last of the four control values differs, by 0.01.
  EXPECT_NE(curve_preview_key(b, 300), curve_preview_key(Easing{E::CustomBezier{0.1, 0.2, 0.3, 0.41}}, 300));
  // Named springs add no control values to the key, so the kind alone has to tell these two apart.
  EXPECT_NE(curve_preview_key(Easing{E::Gentle{}}, 300), curve_preview_key(Easing{E::Quick{}}, 300));
  // The key must repeat for equal input, or the preview would restart on each frame and never come
  // to rest.
  EXPECT_EQ(curve_preview_key(b, 300), curve_preview_key(b, 300));
}

TEST(CurvePreviewProgress, TwoPassesThenRestUnlessHovered) {
  struct Case {
    double pass, elapsed;
    bool hovered;
    CurvePreviewProgress progress;
  };
  // A 0.3 s pass takes 0.9 s with its rest. So 0.15 s is halfway, 0.45 s is resting at the end,
  // 1.05 s is halfway through the second pass and 1.8 s is the finish. When hovered, 59.55 s is 66
  // whole passes plus 0.15 s, halfway again. A pass of 0 is stretched to 0.05 s, so 0.025 s is
  // halfway and both passes end at 1.3 s.
  const Case cases[] = {
      {0.3, 0.15, false, {0.5, true}},  {0.3, 0.45, false, {1, true}},   {0.3, 1.05, false, {0.5, true}},
      {0.3, 1.79, false, {1, true}},    {0.3, 1.8, false, {1, false}},   {0.3, 60, false, {1, false}},
      {0.3, 59.55, true, {0.5, true}},  {0.0, 0.025, false, {0.5, true}}, {0.0, 1.3, false, {1, false}},
  };
  for (const Case& c : cases) {
    const CurvePreviewProgress p = curve_preview_progress(c.pass, c.elapsed, c.hovered);
    // Compared with a tolerance because decimals such as 0.9 are not exact in binary and fmod
    // keeps the small error.
    EXPECT_NEAR(p.t, c.progress.t, 1e-9) << c.pass << " " << c.elapsed;
    EXPECT_EQ(p.playing, c.progress.playing) << c.pass << " " << c.elapsed;
  }
}

TEST(EasingCurve, ZeroOnTheBottomOneOnTheTopOvershootWithinTheClip) {
  // 48 points wide, so the 49 curve points lie one point apart, and 20 high, which makes the
  // middle y 30.
  const Rect area{10, 20, 58, 40};
  const auto linear = easing_curve_points(area, Easing{E::Linear{}});
  // The start is at y 40, the larger number, because screen coordinates grow downwards.
  EXPECT_EQ(linear.front(), (Point{10, 40}));
  EXPECT_EQ(linear.back(), (Point{58, 20}));
  EXPECT_FLOAT_EQ(linear[24].y, 30);
  const Rect clip = easing_curve_clip(area);
  // 0.6 of the height of 20 is 12, so each side moves out by 12, the left one from 10 to -2.
  EXPECT_EQ(clip, (Rect{-2, 8, 70, 52}));
  // Requires the curve to stay within the clip's height and reports whether it left the area on
  // the chosen side. The report matters: a curve that never overshoots would meet the first
  // condition without testing anything.
  const auto outside = [&](const Easing& e, bool below) {
    bool left_area = false;
    for (const Point& p : easing_curve_points(area, e)) {
      EXPECT_GE(p.y, clip.min_y);
      EXPECT_LE(p.y, clip.max_y);
      left_area = left_area || (below ? p.y > area.max_y : p.y < area.min_y);
    }
    return left_area;
  };
  // Below the bottom means a y greater than max_y, hence the flag that switches the comparison.
  EXPECT_TRUE(outside(Easing{E::EaseInBack{}}, true)) << "ease in back dips below the bottom";
  EXPECT_TRUE(outside(Easing{E::EaseOutBack{}}, false)) << "ease out back rises above the top";
}

// Builds a document in which rectangle R carries one interaction with the given transition, easing
// and duration. R's id is returned with it, as the layer to edit.
SectionDoc navigation(Transition transition, Easing easing, std::uint32_t duration) {
  doc::Document d("Plan");
  // B is inserted first because the navigate action needs its id as the target.
  const doc::NodeId b =
      doc::insert_new_node(d, 1, doc::NodeKind::of_type(doc::NodeType::Frame), "B", 200, 0, 100, 100).value();
  const doc::NodeId r =
      doc::insert_new_node(d, 1, doc::NodeKind::of_type(doc::NodeType::Rectangle), "R", 0, 0, 10, 10).value();
  doc::Interaction i;
  i.actions = {doc::Action{doc::Action::Navigate{b, false}}};
  i.transition = std::move(transition);
  i.easing = std::move(easing);
  i.duration_ms = duration;
  d.node_mut(r).value()->rare_mut().interactions = {i};
  return {std::move(d), r};
}

// A rectangle R whose interaction navigates to frame B, edited by the
// animation section in a 280-point column; the frames it asks for counted.
struct Section : InteractionSectionFrames {
  // Counts the calls to frame_repaint. In this section they come from curve_preview, so a count
  // above zero also shows that the preview was drawn.
  int repaints = 0;
  // The section is always drawn for interaction 0, the only one navigation creates. A test that
  // names just a transition gets ease out over 300 ms.
  explicit Section(Transition transition, Easing easing = Easing{E::EaseOut{}}, std::uint32_t duration = 300)
      : InteractionSectionFrames(navigation(std::move(transition), std::move(easing), duration),
                      [](EditorApp& app, doc::NodeId r, const doc::Interaction& i) { animation_section(app, r, 0, i); }) {
    // Set in the body, once the base has been constructed with its app. The callback holds `this`,
    // so it counts into this very object.
    app->frame_repaint = [this](double) { ++repaints; };
  }
  // Gives the kind and the direction as one string, so a test can check both in a single
  // comparison.
  std::string transition() { return json::to_string(transition_to_value_in_ui(interaction().transition)); }
};

TEST(AnimationSection, RowsByTransitionAndEasing) {
  struct Case {
    Transition transition;
    Easing easing;
    bool direction, easing_row, duration, fields, caption;
  };
  // Instant shows none of the later rows. Gentle keeps the easing row but loses the duration,
  // being a spring. The two custom kinds add their fields, and the spring among them again has no
  // duration.
  const Case cases[] = {
      {Transition{Transition::Instant{}}, Easing{E::EaseOut{}}, false, false, false, false, false},
      {Transition{Transition::Dissolve{}}, Easing{E::EaseOut{}}, false, true, true, false, false},
      {Transition{Transition::SmartAnimate{}}, Easing{E::Gentle{}}, false, true, false, false, false},
      {Transition{Transition::Push{}}, Easing{E::CustomBezier{0.42, 0, 0.58, 1}}, true, true, true, true, false},
      {Transition{Transition::SlideOut{}}, Easing{E::CustomSpring{1, 100, 15}}, true, true, false, true, true},
  };
  for (const Case& c : cases) {
    // A new section for each case, so neither the widget memory nor the repaint count carries over
    // from the one before.
    Section s(c.transition, c.easing);
    s.ui.frame(s.body());
    const WidgetMemory& m = s.ui.memory();
    const std::string what = transition_kind_label(c.transition).data();
    EXPECT_TRUE(a11y_rect(m, A11yRole::ComboBox, "Transition")) << what;
    // "Up" stands for the whole direction row: its label belongs to no other control in the
    // section.
    EXPECT_EQ(a11y_rect(m, A11yRole::Button, "Up").has_value(), c.direction) << what;
    EXPECT_EQ(a11y_rect(m, A11yRole::ComboBox, "Easing").has_value(), c.easing_row) << what;
    EXPECT_EQ(a11y_rect(m, A11yRole::Button, "Duration").has_value(), c.duration) << what;
    // The first field is enough to show that the row exists, "X1" for a bezier or "Mass" for a
    // spring.
    EXPECT_EQ(a11y_rect(m, A11yRole::Button, "X1").has_value() || a11y_rect(m, A11yRole::Button, "Mass").has_value(),
              c.fields)
        << what;
    // The preview is drawn whenever the easing row is, and a first frame always plays, so one
    // drawn frame is enough to tell.
    EXPECT_EQ(s.repaints > 0, c.easing_row) << what << ": only a drawn preview asks for frames";
  }
}

TEST(AnimationSection, TransitionsAndDirectionsPicked) {
  Section s(Transition{Transition::SlideIn{doc::Direction::Right}});
  ASSERT_TRUE(s.click(A11yRole::ComboBox, "Transition"));
  ASSERT_TRUE(s.click(A11yRole::MenuItem, "Push"));
  // Both kinds have a direction, so the right set at the start survives the change.
  EXPECT_EQ(s.transition(), R"({"direction":"right","type":"push"})") << "push from slide in keeps the direction";
  ASSERT_TRUE(s.click(A11yRole::ComboBox, "Transition"));
  ASSERT_TRUE(s.click(A11yRole::MenuItem, "Dissolve"));
  // Dissolve stores no direction, so the earlier right is gone and the next change to push cannot
  // bring it back.
  EXPECT_EQ(s.transition(), R"({"type":"dissolve"})");
  ASSERT_TRUE(s.click(A11yRole::ComboBox, "Transition"));
  ASSERT_TRUE(s.click(A11yRole::MenuItem, "Push"));
  EXPECT_EQ(s.transition(), R"({"direction":"left","type":"push"})") << "push from dissolve starts at left";
  // Counted after the menu picks, so that only the two direction clicks below are measured.
  const std::size_t steps = s.undo_steps();
  const auto segment = [&](std::string_view label) { return s.click(A11yRole::Button, label); };
  ASSERT_TRUE(segment("Up"));
  EXPECT_EQ(s.transition(), R"({"direction":"top","type":"push"})");
  ASSERT_TRUE(segment("Down"));
  EXPECT_EQ(s.transition(), R"({"direction":"bottom","type":"push"})");
  // Each click is a step of its own; two in a row are not merged.
  EXPECT_EQ(s.undo_steps(), steps + 2);
  // The selected segment clicked again still sends.
  const std::size_t commands = s.commands();
  ASSERT_TRUE(segment("Down"));
  // Counts commands and not undo steps, because the transition already is what this click asks
  // for.
  EXPECT_EQ(s.commands(), commands + 1);
  EXPECT_EQ(s.app->engine.command_log.back().first, "proto.interaction.set");
  EXPECT_FALSE(s.app->notice) << (s.app->notice ? s.app->notice->text : "");
}

TEST(AnimationSection, EasingsPickedTypedAndTheDurationDraggedAsOneStep) {
  Section s(Transition{Transition::Dissolve{}}, Easing{E::Linear{}});
  ASSERT_TRUE(s.click(A11yRole::ComboBox, "Easing"));
  ASSERT_TRUE(s.click(A11yRole::MenuItem, "Custom bezier"));
  // The linear easing has no values to hand over, so the defaults arrive.
  EXPECT_EQ(s.interaction().easing, (Easing{E::CustomBezier{0.42, 0, 0.58, 1}}));
  s.type_into("X1", "7");
  // 7 lies past the limit of 1 for x1. The other three values stay as they were.
  EXPECT_EQ(s.interaction().easing, (Easing{E::CustomBezier{1, 0, 0.58, 1}}));
  ASSERT_TRUE(s.click(A11yRole::ComboBox, "Easing"));
  ASSERT_TRUE(s.click(A11yRole::MenuItem, "Custom bezier"));
  // The x1 typed above is the proof: a reset to the defaults would bring back 0.42.
  EXPECT_EQ(s.interaction().easing, (Easing{E::CustomBezier{1, 0, 0.58, 1}})) << "picked again it keeps its values";
  ASSERT_TRUE(s.click(A11yRole::ComboBox, "Easing"));
  ASSERT_TRUE(s.click(A11yRole::MenuItem, "Gentle"));
  EXPECT_FALSE(s.find(A11yRole::Button, "Duration")) << "a spring shows its settle time instead";
  ASSERT_TRUE(s.click(A11yRole::ComboBox, "Easing"));
  // Leaves the spring again, since the duration field typed into next does not exist for one.
  ASSERT_TRUE(s.click(A11yRole::MenuItem, "Linear"));
  s.type_into("Duration", "250.4");
  // The value is rounded to whole milliseconds.
  EXPECT_EQ(s.interaction().duration_ms, 250u);
  s.type_into("Duration", "25000");
  EXPECT_EQ(s.interaction().duration_ms, 10000u);
  // Gives the drag a known start, which the undo at the end has to bring back.
  s.type_into("Duration", "300");

  // A drag of the duration's lead: a command every frame, one step.
  const std::size_t steps = s.undo_steps();
  const std::optional<Rect> field = s.find(A11yRole::Button, "Duration");
  ASSERT_TRUE(field);
  const float y = (field->min_y + field->max_y) / 2;
  // The lead, left of the value the accessibility tree bounds.
  s.ui.move_to(field->min_x - 3, y);
  // Draws a frame with the pointer already over the lead, so the press that follows lands on a
  // field that has seen it arrive.
  s.ui.frame(s.body());
  s.ui.io().MouseDown[0] = true;
  s.ui.frame(s.body());
  // Six moves of 4 points, one frame each, so several changes fall into a single press.
  for (int i = 1; i <= 6; ++i) {
    s.ui.move_to(field->min_x - 3 + 4.0f * static_cast<float>(i), y);
    s.ui.frame(s.body());
  }
  // Read while the button is still down, which shows that the drag does not wait for the release.
  EXPECT_GT(s.interaction().duration_ms, 300u) << "the drag changes it live";
  s.ui.io().MouseDown[0] = false;
  // The release has to be seen by a drawn frame before the gesture can end, so the step is counted
  // after these.
  s.ui.frames(2, s.body());
  EXPECT_EQ(s.undo_steps(), steps + 1);
  EXPECT_EQ(s.app->engine.active_tab()->undo.back().title, "Edit");
  // A single undo has to lead back to 300, not to a duration from the middle of the drag.
  ASSERT_TRUE(engine::undo(s.app->engine).value_or(false));
  EXPECT_EQ(s.interaction().duration_ms, 300u);
}

TEST(AnimationSection, ThePreviewPlaysTwoPassesThenStopsAskingForFrames) {
  Section s(Transition{Transition::Dissolve{}}, Easing{E::EaseIn{}}, 300);
  // Keeps the pointer off the preview, where hovering would make it play without end.
  s.ui.move_to(700, 580);
  // Two passes of 0.3 s, each resting 0.6 s: 1.8 s, 108 frames of 1/60 s.
  s.ui.frames(100, s.body());
  // 100 frames of 1/60 s come to less than 1.7 s, still inside the two passes, so each frame asked
  // once.
  EXPECT_EQ(s.repaints, 100);
  // Takes the total to 120 frames, or 2 s, past the end at 1.8 s.
  s.ui.frames(20, s.body());
  const int settled = s.repaints;
  // Leaves the exact last frame open; what matters is that some of the 120 frames asked for
  // nothing.
  EXPECT_LT(settled, 120);
  s.ui.frames(30, s.body());
  EXPECT_EQ(s.repaints, settled) << "at rest the preview asks for nothing";
  // A new duration restarts it.
  s.type_into("Duration", "500");
  // Taken after the typing, so the frames that went into it are not counted.
  const int after_edit = s.repaints;
  s.ui.frames(5, s.body());
  // The new duration changes the key, so the preview plays again and all five frames ask.
  EXPECT_EQ(s.repaints, after_edit + 5);
}

}  // namespace
}  // namespace sketvane::ui
