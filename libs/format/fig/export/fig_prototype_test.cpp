/*
 * Builds small documents in memory, exports parts of them as .fig values and compares the results,
 * often as debug text, which pins field names, values and order at once. A state is numbered with
 * number_fig_records before anything is exported from it, because destinations, flow starts and
 * property ids are looked up in what numbering found. What the format cannot keep shows up as text
 * in the state's notes, so many tests compare that list too. Tests that loop over rows and read
 * notes make a new state for each row, since notes pile up in a state and would leak into the next
 * row.
 */
#include "format/fig/export/fig_prototype.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "format/fig/export/fig_component_props.hpp"
#include "format/fig/export/fig_export_test_support.hpp"

namespace sketvane::format {
namespace {

using doc::NodeId;
using doc::NodeType;
using namespace testing;

// A document with one frame directly on the page, which has id 1. The frame is the destination for
// tests that need a layer with a record.
struct Fixture {
  doc::Document d{"Doc"};
  NodeId target = 0;
  Fixture() { target = add_layer(d, 1, NodeType::Frame); }
  // Each call makes a new state and numbers it again, so callers get the same record ids but an
  // empty start for the notes.
  FigExportState numbered() {
    FigExportState state(d);
    number_fig_records(state);
    return state;
  }
};

// Sets only the trigger and the actions. Transition, easing, duration and delay keep their
// defaults, and the tests count on that: an untouched interaction is the plain one that causes no
// animation note.
doc::Interaction on_click(std::vector<doc::Action> actions) {
  doc::Interaction i;
  i.trigger = doc::Trigger{doc::Trigger::OnClick{}};
  i.actions = std::move(actions);
  return i;
}

doc::Action navigate(NodeId dest) { return doc::Action{doc::Action::Navigate{dest, false}}; }

// The animation fields in the expected text come from an interaction that sets none of them, so
// this test also pins how the defaults are written: an instant transition, 0.3 seconds and an ease
// out. A change to those defaults in the document model shows up here first.
TEST(FigPrototype, ClickToNavigateWritesEveryLinkedField) {
  Fixture f;
  FigExportState state = f.numbered();
  const auto v = fig_prototype_interaction(state, on_click({navigate(f.target)}));
  ASSERT_TRUE(v);
  // The whole message is compared as one text, so a field that is added, dropped or moved fails
  // the test even when its value is right.
  EXPECT_EQ(fig_debug_text(*v),
            "Object((event, Object((interactionType, Enum(ON_CLICK)))), (actions, Array([Object((transitionNodeID, "
            "Object((sessionID, Uint(1)), (localID, Uint(2)))), (connectionType, Enum(INTERNAL_NODE)), "
            "(navigationType, Enum(NAVIGATE)), (transitionType, Enum(INSTANT_TRANSITION)), (transitionDuration, "
            "Float(0.3)), (easingType, Enum(OUT_CUBIC)), (transitionPreserveScroll, Bool(false)))])))");
  // An action that is written in full must not leave a note behind.
  EXPECT_TRUE(state.notes.empty());
}

// Moving in and pushing name the opposite side in the format: a layer that moves in towards the
// left is written as MOVE_FROM_RIGHT, and a push to the top as PUSH_FROM_BOTTOM. Moving and
// sliding out keep the side, so out to the left stays MOVE_OUT_TO_LEFT. Of the springs here only
// Gentle has a form of its own; Bouncy and a custom spring fall back to OUT_CUBIC.
TEST(FigPrototype, TransitionsAndEasings) {
  Fixture f;
  struct Row {
    doc::Transition transition;
    doc::Easing easing;
    std::string type, easing_type;
    std::string_view note;
  } rows[] = {
      {{doc::Transition::MoveIn{doc::Direction::Left}}, {doc::Easing::Linear{}}, "MOVE_FROM_RIGHT", "LINEAR", {}},
      {{doc::Transition::MoveOut{doc::Direction::Left}}, {doc::Easing::EaseIn{}}, "MOVE_OUT_TO_LEFT", "IN_CUBIC", {}},
      {{doc::Transition::Push{doc::Direction::Top}}, {doc::Easing::EaseInOutBack{}}, "PUSH_FROM_BOTTOM",
       "INOUT_BACK_CUBIC", {}},
      {{doc::Transition::SlideOut{doc::Direction::Bottom}}, {doc::Easing::Gentle{}}, "SLIDE_OUT_TO_BOTTOM",
       "GENTLE_SPRING", {}},
      {{doc::Transition::SmartAnimate{}}, {doc::Easing::Bouncy{}}, "SMART_ANIMATE", "OUT_CUBIC", kFigSpringNote},
      {{doc::Transition::Dissolve{}}, {doc::Easing::CustomSpring{1, 2, 3}}, "DISSOLVE", "OUT_CUBIC", kFigSpringNote},
  };
  for (const Row& r : rows) {
    FigExportState state = f.numbered();
    // No actions are needed, because fig_navigation_action takes the animation from the
    // interaction and the destination as a separate argument.
    doc::Interaction i = on_click({});
    i.transition = r.transition;
    i.easing = r.easing;
    const auto v = fig_navigation_action(state, i, f.target, "SWAP");
    ASSERT_TRUE(v);
    EXPECT_EQ(enum_of(field(*v, "transitionType")), r.type);
    EXPECT_EQ(enum_of(field(*v, "easingType")), r.easing_type);
    // Compares whether there is a note at all, with the type name printed to tell which row
    // failed. Rows with an empty note expect none.
    EXPECT_EQ(state.notes.empty(), r.note.empty()) << r.type;
  }
  // A custom curve needs its own check, since it adds a field that named easings do without: the
  // four control numbers, unchanged and in order.
  FigExportState state = f.numbered();
  doc::Interaction i = on_click({});
  i.easing = doc::Easing{doc::Easing::CustomBezier{0.25, 0.1, 0.25, 1}};
  const auto v = fig_navigation_action(state, i, f.target, "NAVIGATE");
  // Reading the last field makes the position part of the check: easingFunction has to come after
  // all the other fields of the action.
  EXPECT_EQ(v->as_object()->back().name, "easingFunction");
  EXPECT_EQ(fig_debug_text(v->as_object()->back().value), "Array([Float(0.25), Float(0.1), Float(0.25), Float(1)])");
  EXPECT_EQ(enum_of(field(*v, "easingType")), "CUSTOM_CUBIC");
}

// The delay of an interaction is in milliseconds and the timeout is written in seconds, so 250
// becomes 0.25. It is written only for some triggers: hover drops its 500, and a delay of 0 writes
// no field for mouse up. The mouse-leave row is capped, 900,000 ms giving 600 rather than 900.
// AfterDelay uses the time in the trigger itself and ignores delay_ms, so {0} with a delay of 700
// writes 0, and its 900 seconds are not capped.
TEST(FigPrototype, EventsByTrigger) {
  Fixture f;
  using T = doc::Trigger;
  struct Row {
    T trigger;
    std::uint32_t delay_ms;
    std::string event;  // the debug text, or empty when the interaction is dropped
  } rows[] = {
      {{T::OnHover{}}, 500, "Object((interactionType, Enum(ON_HOVER)))"},
      {{T::OnPress{}}, 0, "Object((interactionType, Enum(ON_PRESS)))"},
      {{T::OnDrag{}}, 0, "Object((interactionType, Enum(DRAG)))"},
      {{T::MouseEnter{}}, 0, "Object((interactionType, Enum(MOUSE_IN)))"},
      {{T::MouseLeave{}}, 900'000, "Object((interactionType, Enum(MOUSE_OUT)), (transitionTimeout, Float(600)))"},
      {{T::MouseDown{}}, 250, "Object((interactionType, Enum(MOUSE_DOWN)), (transitionTimeout, Float(0.25)))"},
      {{T::MouseUp{}}, 0, "Object((interactionType, Enum(MOUSE_UP)))"},
      {{T::AfterDelay{0}}, 700, "Object((interactionType, Enum(AFTER_TIMEOUT)), (transitionTimeout, Float(0)))"},
      {{T::AfterDelay{900'000}}, 0,
       "Object((interactionType, Enum(AFTER_TIMEOUT)), (transitionTimeout, Float(900)))"},
      {{T::KeyPress{"Shift+Ctrl+K"}}, 0,
       "Object((interactionType, Enum(ON_KEY_DOWN)), (keyTrigger, Object((keyCodes, Array([Int(16), Int(17), "
       "Int(75)])), (triggerDevice, Enum(KEYBOARD)))))"},
      {{T::KeyPress{"Ctrl+Home"}}, 0, ""},
  };
  for (const Row& r : rows) {
    FigExportState state = f.numbered();
    // Going back needs no destination and is always writable here, so an interaction that is
    // dropped can only have been dropped for its trigger.
    doc::Interaction i = on_click({doc::Action{doc::Action::Back{}}});
    i.trigger = r.trigger;
    i.delay_ms = r.delay_ms;
    const auto v = fig_prototype_interaction(state, i);
    if (r.event.empty()) {
      EXPECT_FALSE(v);
      // The dropped row must give exactly this note, which shows that the key and not the action
      // was the reason.
      EXPECT_EQ(state.notes, (std::vector<std::string>{std::string(kFigKeyCodeNote)}));
      continue;
    }
    ASSERT_TRUE(v) << r.event;
    EXPECT_EQ(fig_debug_text(*field(*v, "event")), r.event);
  }
}

// Modifiers come out in a fixed order, whatever order the text has them in, and the key itself
// comes last: "Cmd+Alt+a" gives 18, 91, 65. Names are matched whole, so "escape" has a code and
// "esc" has none. Gamepad buttons use a different device with codes of its own, tolerate spaces
// around the text, and give nothing when combined with a keyboard modifier.
TEST(FigPrototype, KeyCodesIgnoreCaseAndOrder) {
  struct Row {
    std::string key;
    std::string codes;  // empty for none
  } rows[] = {
      {"Shift+Ctrl+K", "Array([Int(16), Int(17), Int(75)]) KEYBOARD"},
      {"ctrl+shift+k", "Array([Int(16), Int(17), Int(75)]) KEYBOARD"},
      {"Cmd+Alt+a", "Array([Int(18), Int(91), Int(65)]) KEYBOARD"},
      {"escape", "Array([Int(27)]) KEYBOARD"},
      {"f5", "Array([Int(116)]) KEYBOARD"},
      {"esc", ""},
      {"  Gamepad a ", "Array([Int(0)]) UNKNOWN_CONTROLLER"},
      {"GAMEPAD HOME", "Array([Int(16)]) UNKNOWN_CONTROLLER"},
      {"Shift+Gamepad A", ""},
  };
  for (const Row& r : rows) {
    const auto v = fig_key_trigger(r.key);
    // Codes and device are joined into one text so that a row needs a single comparison; a key
    // without a trigger becomes the empty text.
    const std::string got =
        v ? fig_debug_text(*field(*v, "keyCodes")) + " " + enum_of(field(*v, "triggerDevice")) : std::string();
    EXPECT_EQ(got, r.codes) << r.key;
  }
}

// Actions are dropped one by one: with a mode change and a Back, the Back is still written and the
// note tells of the other. Only when none is left does the whole interaction go, as in the rows
// whose written text is empty.
TEST(FigPrototype, ActionsThatTheFormatCannotHoldAreDropped) {
  Fixture f;
  // No layer is ever added under this id, so numbering cannot give it a record.
  const NodeId instance_child = 999;  // no record
  using A = doc::Action;
  struct Row {
    std::vector<A> actions;
    std::string written;  // debug text of the actions, empty when dropped
    std::vector<std::string_view> notes;
  } rows[] = {
      {{A{A::SetVariable{"v", std::nullopt, std::nullopt}}}, "", {kFigVariableActionNote}},
      {{A{A::SetVariableMode{"c", "m"}}, A{A::Back{}}}, "Array([Object((connectionType, Enum(BACK)))])",
       {kFigVariableActionNote}},
      {{A{A::CloseOverlay{}}, A{A::OpenUrl{"https://a.example/x"}}},
       "Array([Object((connectionType, Enum(CLOSE))), Object((connectionType, Enum(URL)), (connectionURL, "
       "Str(\"https://a.example/x\")))])",
       {}},
      {{navigate(instance_child)}, "", {kFigMissingDestinationNote}},
  };
  for (const Row& r : rows) {
    FigExportState state = f.numbered();
    const auto v = fig_prototype_interaction(state, on_click(r.actions));
    // An interaction that was dropped and a row with empty text both turn into the empty string,
    // so one comparison covers both outcomes.
    EXPECT_EQ(v ? fig_debug_text(*field(*v, "actions")) : std::string(), r.written);
    std::vector<std::string> notes(r.notes.begin(), r.notes.end());
    EXPECT_EQ(state.notes, notes) << r.written;
  }
}

// The format keeps an interaction's animation on its actions that lead to
// a layer: one without such an action loses an animation other than the
// plain one, and says so.
TEST(FigPrototype, AnAnimationWithoutALayerToLeadToIsNoted) {
  Fixture f;
  using A = doc::Action;
  struct Row {
    std::string_view what;
    std::vector<A> actions;
    bool animated;
    bool noted;
  } rows[] = {
      {"back, animated", {A{A::Back{}}}, true, true},
      {"a link and closing, animated", {A{A::OpenUrl{"https://a.example"}}, A{A::CloseOverlay{}}}, true, true},
      {"back, plain", {A{A::Back{}}}, false, false},
      {"back and a navigation, animated", {A{A::Back{}}, navigate(f.target)}, true, false},
  };
  for (const Row& r : rows) {
    FigExportState state = f.numbered();
    doc::Interaction i = on_click(r.actions);
    // Both the transition and the duration move away from their defaults. The plain row leaves
    // them alone, and so has nothing to lose.
    if (r.animated) {
      i.transition = doc::Transition{doc::Transition::Dissolve{}};
      i.duration_ms = 800;
    }
    // Losing the animation must not lose the interaction: it is still written in every row,
    // including the noted ones.
    ASSERT_TRUE(fig_prototype_interaction(state, i)) << r.what;
    // Searches for this one note instead of comparing the whole list, so the rows stay valid if
    // another note is added to them.
    const bool noted = std::find(state.notes.begin(), state.notes.end(), kFigUnplacedAnimationNote) != state.notes.end();
    EXPECT_EQ(noted, r.noted) << r.what;
  }
}

// A file keeps a flow as the starting point of a top-level layer, one per
// layer, without a description: the others are noted.
TEST(FigPrototype, FlowsTheFileCantKeepAreNoted) {
  struct Row {
    std::string_view what;
    bool nested, twice;
    std::string description;
    std::vector<std::string_view> notes;
  } rows[] = {
      {"a top-level start", false, false, "", {}},
      {"a start inside a frame", true, false, "", {kFigFlowStartNote}},
      {"two flows from one layer", false, true, "", {kFigFlowStartNote}},
      {"a description", false, false, "Checkout", {kFigFlowDescriptionNote}},
  };
  for (const Row& r : rows) {
    doc::Document d("Doc");
    const NodeId frame = add_layer(d, 1, NodeType::Frame);
    // The inner frame is a child of the first one, not of the page, which makes a flow that starts
    // there a nested start.
    const NodeId inner = add_layer(d, frame, NodeType::Frame);
    auto* page = mut(d, 1).as<doc::kinds::Page>();
    page->flows = {{"Flow 1", r.nested ? inner : frame, r.description}};
    // The second flow begins at the outer frame, where the first one already starts in this row,
    // so they compete for the one place that a layer has.
    if (r.twice) page->flows.push_back({"Flow 2", frame, ""});
    FigExportState state(d);
    number_fig_records(state);
    // Nothing but numbering has run at this point, so the flow notes have to come from
    // number_fig_records and not from writing the layer fields.
    EXPECT_EQ(state.notes, std::vector<std::string>(r.notes.begin(), r.notes.end())) << r.what;
    // A nested start is left out completely, while of two flows on one layer one remains. A flow
    // with a description is kept too, without the text.
    EXPECT_EQ(state.flow_starts.size(), r.nested ? 0u : 1u) << r.what;
  }
}

// The copy inside the instance stands for a layer of the component. It gets no record of its own,
// so an action that leads to it is dropped with the missing-destination note, even though the
// layer exists in the document.
TEST(FigPrototype, ADestinationInsideAnInstanceHasNoRecord) {
  doc::Document d("Doc");
  const NodeId component = add_layer(d, 1, NodeType::Component);
  const NodeId part = add_layer(d, component, NodeType::Frame);
  const NodeId instance = add_layer(d, 1, NodeType::Instance);
  mut(d, instance).kind = doc::NodeKind{doc::kinds::Instance{component, {}}};
  const NodeId copy = add_layer(d, instance, NodeType::Frame);
  // Ties the copy to the component's part that it mirrors. The exporter must not quietly lead to
  // that part instead, which is what the EXPECT_FALSE below guards.
  mut(d, copy).cold_mut().source = part;
  FigExportState state(d);
  number_fig_records(state);
  EXPECT_FALSE(fig_prototype_interaction(state, on_click({navigate(copy)})));
  EXPECT_EQ(state.notes, (std::vector<std::string>{std::string(kFigMissingDestinationNote)}));
  // The part of the component itself is written, and so can be led to.
  EXPECT_TRUE(fig_prototype_interaction(state, on_click({navigate(part)})));
}

// One state serves all three actions, so the order matters: the notes have to be empty after the
// overlays, before the scroll action adds its own.
TEST(FigPrototype, ExtraFieldsOfScrollAndOverlayActions) {
  Fixture f;
  using A = doc::Action;
  FigExportState state = f.numbered();
  const doc::Interaction i = on_click({});
  A manual{A::OpenOverlay{f.target, doc::OverlayPosition::Manual, true, std::nullopt, geom::Point{10, 20}}};
  EXPECT_EQ(fig_debug_text(*field(*fig_prototype_action(state, i, manual), "overlayRelativePosition")),
            "Object((x, Float(10)), (y, Float(20)))");
  // The same point is given as before, but a centred overlay has no use for it: the field is
  // absent and no note is made.
  A centred{A::OpenOverlay{f.target, doc::OverlayPosition::Center, true, std::nullopt, geom::Point{10, 20}}};
  EXPECT_EQ(field(*fig_prototype_action(state, i, centred), "overlayRelativePosition"), nullptr);
  EXPECT_TRUE(state.notes.empty());
  // An offset with a NaN in it is not taken for zero: the action is written without the offset and
  // the loss is noted.
  A scroll{A::ScrollTo{f.target, geom::Point{0, std::nan("")}}};
  const auto written = fig_prototype_action(state, i, scroll);
  ASSERT_TRUE(written);
  EXPECT_EQ(enum_of(field(*written, "navigationType")), "SCROLL_TO");
  EXPECT_EQ(state.notes, (std::vector<std::string>{std::string(kFigScrollOffsetNote)}));
}

// Exports two frames from one state, to show which fields a layer gets from itself and which from
// elsewhere in the document: its flow comes from the page, and its overlay settings from the
// actions that open it.
TEST(FigPrototype, LayerFieldsAfterTheLayout) {
  doc::Document d("Doc");
  const NodeId a = add_layer(d, 1, NodeType::Frame);
  const NodeId b = add_layer(d, 1, NodeType::Frame);
  auto* page = d.get_node_mut(1)->as<doc::kinds::Page>();
  // The flows are deliberately not in layer order, so that the positions checked below can be seen
  // to follow the page's list of flows.
  page->flows = {{"First", b, ""}, {"Second", a, ""}, {"Again", b, ""}};
  doc::NodeRare& rare = mut(d, a).rare_mut();
  doc::ExportSetting webp;
  webp.format = doc::ExportFormat::Webp;
  webp.size = doc::ExportByScale{2};
  webp.suffix = "large";
  rare.exports = {webp};
  rare.overflow = doc::Overflow::Both;
  rare.scroll_position = doc::ScrollPosition::Sticky;
  // The only action has no form in the format, so the interaction disappears and the layer must
  // have no prototypeInteractions field at all, not an empty one.
  rare.interactions = {on_click({doc::Action{doc::Action::SetVariableMode{"c", "m"}}})};
  // b is opened twice, the first time without a background.
  using A = doc::Action;
  mut(d, b).rare_mut().interactions = {
      on_click({A{A::OpenOverlay{b, doc::OverlayPosition::TopLeft, false, std::nullopt, std::nullopt}}}),
      on_click({A{A::OpenOverlay{b, doc::OverlayPosition::Center, true, doc::Color{1, 0, 0, 1}, std::nullopt}}})};
  FigExportState state(d);
  number_fig_records(state);
  FigObject fa, fb;
  fig_export_and_prototype_fields(state, *d.node(a), fa);
  fig_export_and_prototype_fields(state, *d.node(b), fb);
  // Names are compared in order, so the list also shows that prototypeInteractions is missing.
  EXPECT_EQ(field_names(fa), (std::vector<std::string>{"exportSettings", "scrollDirection", "scrollBehavior",
                                                       "prototypeStartingPoint"}));
  EXPECT_EQ(fig_debug_text(*field(fa, "exportSettings")),
            "Array([Object((suffix, Str(\"large\")), (imageType, Enum(PNG)), (constraint, Object((type, "
            "Enum(CONTENT_SCALE)), (value, Float(2)))))])");
  // "Second" sorts after "First" by its position text, although its layer was added to the page
  // first.
  EXPECT_EQ(fig_debug_text(*field(fa, "prototypeStartingPoint")),
            "Object((name, Str(\"Second\")), (position, Str(\"!!!\"\")))");
  EXPECT_EQ(fig_debug_text(*field(fb, "prototypeStartingPoint")),
            "Object((name, Str(\"First\")), (position, Str(\"!!!!\")))");
  // The settings of the first opening win: TOP_LEFT and no background, not the centred red one of
  // the second. The overlay's own layer carries them, so two openings cannot differ, and the
  // conflict is noted.
  EXPECT_EQ(enum_of(field(fb, "overlayPositionType")), "TOP_LEFT");
  EXPECT_EQ(enum_of(field(fb, "overlayBackgroundInteraction")), "NONE");
  EXPECT_EQ(fig_debug_text(*field(fb, "overlayBackgroundAppearance")), "Object((backgroundType, Enum(NONE)))");
  // The flow "Again" starts where "First" does: only one is kept.
  EXPECT_EQ(state.notes, (std::vector<std::string>{std::string(kFigFlowStartNote), std::string(kFigOverlaySettingsNote),
                                                   std::string(kFigWebpNote), std::string(kFigVariableActionNote)}));
}

// A setting keeps its size, suffix and format; any print or SVG option a
// reader would not assume is reported, once per export.
TEST(FigPrototype, ExportOptionsTheFormatCantHoldAreNoted) {
  using S = doc::ExportSetting;
  // The setter is a plain function pointer, so the lambdas in the table cannot capture anything.
  struct Case {
    std::string_view what;
    void (*set)(S&);
    bool noted;
  };
  const Case cases[] = {
      {"defaults", [](S& s) { s.suffix = "@2x"; s.format = doc::ExportFormat::Svg; s.size = doc::ExportByWidth{9}; }, false},
      {"bleed", [](S& s) { s.print.bleed = 3; }, true},
      {"crop marks", [](S& s) { s.print.crop_marks = true; }, true},
      {"cmyk", [](S& s) { s.print.cmyk = true; }, true},
      {"whole layer", [](S& s) { s.contents_only = false; }, true},
      {"bounding box", [](S& s) { s.include_bounding_box = true; }, true},
      {"text kept as text", [](S& s) { s.svg_outline_text = false; }, true},
      {"id attributes", [](S& s) { s.svg_id_attribute = true; }, true},
      {"strokes kept", [](S& s) { s.svg_simplify_stroke = false; }, true},
  };
  for (const Case& c : cases) {
    doc::Document d("Doc");
    const NodeId a = add_layer(d, 1, NodeType::Frame);
    S s;
    c.set(s);
    // The changed setting appears twice, after a default one, so the single note expected below
    // proves that repeats are merged.
    mut(d, a).rare_mut().exports = {S{}, s, s};
    FigExportState state(d);
    number_fig_records(state);
    FigObject fields;
    fig_export_and_prototype_fields(state, *d.node(a), fields);
    ASSERT_NE(field(fields, "exportSettings"), nullptr) << c.what;
    // An option that cannot be kept never costs the setting: all three are written in each case.
    EXPECT_EQ(field(fields, "exportSettings")->as_array()->size(), 3u) << c.what;
    EXPECT_EQ(state.notes, c.noted ? std::vector<std::string>{std::string(kFigExportOptionsNote)}
                                   : std::vector<std::string>{})
        << c.what;
  }
}

// Definitions are exported first, then references to them, each from its own state, because the
// references are added to the component in between.
TEST(FigComponentProps, DefinitionsAndReferences) {
  doc::Document d("Doc");
  const NodeId component = add_layer(d, 1, NodeType::Component);
  // The default of the swap property points at this id, which is why that definition cannot be
  // written.
  const NodeId loose = 4242;  // no record
  auto* c = mut(d, component).as<doc::kinds::Component>();
  c->props["Show"] = doc::BooleanProp{true};
  c->props["Label"] = doc::TextProp{"OK"};
  c->props["Icon"] = doc::InstanceSwapProp{loose, {component}};
  c->props["Size"] = doc::VariantProp{{"S", "M"}, "S"};
  c->props["Body"] = doc::SlotProp{};
  FigExportState state(d);
  number_fig_records(state);
  std::vector<std::string> defs;
  for (const auto& [name, def] : c->props)
    if (auto v = fig_component_prop_def(state, name, def)) defs.push_back(fig_debug_text(*v));
  // The numbers are looked up by name and type rather than fixed in the text, so the test does not
  // depend on the order in which numbering hands them out.
  const auto id_of = [&](const char* name, const char* type) {
    return std::to_string(state.prop_def_ids.at({name, type}));
  };
  // Label comes before Show although it was set later: the properties are walked by name. Of five
  // definitions only these two are written.
  EXPECT_EQ(defs, (std::vector<std::string>{
                      "Object((id, Object((sessionID, Uint(2)), (localID, Uint(" + id_of("Label", "TEXT") +
                          ")))), (name, Str(\"Label\")), (initialValue, Object((textValue, Object((characters, "
                          "Str(\"OK\")))))), (type, Enum(TEXT)))",
                      "Object((id, Object((sessionID, Uint(2)), (localID, Uint(" + id_of("Show", "BOOL") +
                          ")))), (name, Str(\"Show\")), (initialValue, Object((boolValue, Bool(true)))), (type, "
                          "Enum(BOOL)))"}));
  // The swap definition loses its preferred values, with their note, and,
  // its default being no layer of the file, itself without one; the variant
  // definition has no type and goes without a note too.
  EXPECT_EQ(state.notes, std::vector<std::string>{std::string(kFigPreferredSwapNote)});

  // References in field order; the dropped swap definition is still referred to.
  doc::NodeRare& rare = mut(d, component).rare_mut();
  rare.prop_refs = {{"visible", "Show"}, {"characters", "Label"}, {"mainComponent", "Icon"}, {"visible", "Nobody"}};
  // A new state is numbered after the references were set, which also starts the notes afresh for
  // the checks that follow.
  FigExportState refs(d);
  number_fig_records(refs);
  std::vector<std::string> fields;
  for (const auto& [field_name, property] : d.node(component)->rare().prop_refs)
    if (auto v = fig_prop_ref_entry(refs, field_name, property))
      fields.push_back(enum_of(field(*v, "variableField")) + " " +
                       enum_of(field(*field(*v, "variableData"), "resolvedDataType")));
  EXPECT_EQ(fields, (std::vector<std::string>{"TEXT_DATA TEXT_DATA", "OVERRIDDEN_SYMBOL_ID SYMBOL_ID",
                                              "VISIBLE BOOLEAN"}));
  // A slot reference is the opposite case to an unknown property: it gives nothing either, but
  // says so in a note.
  EXPECT_EQ(fig_prop_ref_entry(refs, "slot", "Body"), std::nullopt);
  EXPECT_EQ(refs.notes.back(), kFigSlotLayerNote);
  // A reference to a property no component defines is left out without a
  // note.
  const std::vector<std::string> before = refs.notes;
  EXPECT_EQ(fig_prop_ref_entry(refs, "visible", "Nobody"), std::nullopt);
  EXPECT_EQ(refs.notes, before);
}

}  // namespace
}  // namespace sketvane::format
