/*
 * Feeds hand-built .fig action and interaction values to the prototype mappers and compares what
 * comes out, as JSON text, with the exact text expected. Most checks are tables whose rows hold a
 * label, an input and the expected text, with "-" standing for no result. The cases build up from
 * transitions and easings, through single actions and nested conditionals, to whole interaction
 * lists on a layer. Loss warnings gather in the FigContext, so a table row gets a fresh one, while
 * the checks on repeated warnings share one across calls.
 */
#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <string>
#include <vector>

#include "format/fig/map/fig_interactions.hpp"
#include "format/fig/map/fig_map_test_support.hpp"

namespace sketvane::format {
namespace {

namespace json = base::json;
using namespace testing;

// The id pair is expected back as "1:4" for a local of 4. No connectionType is set, so rows built
// on this also show that a destination alone makes a NODE action.
FigValue navigate_to(std::uint64_t local) { return obj().add("transitionNodeID", id_of(1, local)); }
// Takes the value by copy, so a base value can be reused from row to row without one row's field
// showing up in another. Nested calls read from the inside out.
FigValue with(FigValue v, std::string_view field, FigValue value) {
  v.add(field, std::move(value));
  return v;
}

// A mapped action is a JSON object and its text starts with a brace, so "-" can't be mistaken for
// one. Warnings stay in the caller's context, to be checked after the call.
std::string action_text(FigContext& context, const FigValue& action, std::uint32_t depth = 0) {
  auto mapped = map_fig_action(context, action, depth);
  return mapped ? json_text(*mapped) : "-";
}

// Transition kinds that come FROM a side are expected with the direction of movement, so the side
// flips (RIGHT gives LEFT), while OUT_TO kinds keep the side they name. Durations are in seconds
// on the way in and milliseconds on the way out: 1.25 gives 1250.0.
TEST(FigTransitions, KindsDirectionsDurationsAndEasings) {
  struct Case {
    const char* what;
    FigValue action;
    // Compared character by character: keys stand in alphabetical order and numbers carry a
    // decimal point, as in 300.0. A key added to the output has to go into these strings at its
    // sorted place.
    std::string_view transition;
  };
  const FigValue none = obj();
  // Sets the kind and nothing else, so the 300.0 and EASE_OUT in these rows are the values used
  // when the action gives no duration or easing.
  const auto kind = [](std::string_view k) { return obj().add("transitionType", en(k)); };
  // A side that is missing or not in capitals falls back to TOP, and the lowercase row also shows
  // that a kind given as plain text is read. For durations, integers and booleans count as numbers
  // (true gives 1000.0), text does not and leaves 300.0, and a negative value is not clamped.
  const Case cases[] = {
      {"instant", with(with(kind("INSTANT_TRANSITION"), "transitionDuration", num(1)), "easingType", en("LINEAR")), "-"},
      {"no kind", none, "-"},
      {"an unknown kind", kind("WARP"), "-"},
      {"slide in from the top moves down", kind("SLIDE_FROM_TOP"),
       R"({"direction":"BOTTOM","duration":300.0,"easing":{"type":"EASE_OUT"},"type":"SLIDE_IN"})"},
      {"slide out to the top", kind("SLIDE_OUT_TO_TOP"),
       R"({"direction":"TOP","duration":300.0,"easing":{"type":"EASE_OUT"},"type":"SLIDE_OUT"})"},
      {"push from the right", kind("PUSH_FROM_RIGHT"),
       R"({"direction":"LEFT","duration":300.0,"easing":{"type":"EASE_OUT"},"type":"PUSH"})"},
      {"move out to the left", kind("MOVE_OUT_TO_LEFT"),
       R"({"direction":"LEFT","duration":300.0,"easing":{"type":"EASE_OUT"},"type":"MOVE_OUT"})"},
      {"move in from the bottom", kind("MOVE_FROM_BOTTOM"),
       R"({"direction":"TOP","duration":300.0,"easing":{"type":"EASE_OUT"},"type":"MOVE_IN"})"},
      {"a bare prefix", kind("PUSH_FROM_"), R"({"direction":"TOP","duration":300.0,"easing":{"type":"EASE_OUT"},"type":"PUSH"})"},
      {"a lowercase side", with(obj(), "transitionType", str("PUSH_FROM_left")),
       R"({"direction":"TOP","duration":300.0,"easing":{"type":"EASE_OUT"},"type":"PUSH"})"},
      {"fade", kind("FADE"), R"({"duration":300.0,"easing":{"type":"EASE_OUT"},"type":"DISSOLVE"})"},
      {"magic move", kind("MAGIC_MOVE"), R"({"duration":300.0,"easing":{"type":"EASE_OUT"},"type":"SMART_ANIMATE"})"},
      {"scroll", kind("SCROLL_ANIMATE"), R"({"duration":300.0,"easing":{"type":"EASE_OUT"},"type":"SCROLL_ANIMATE"})"},
      {"the integer 2 is 2000 ms", with(kind("FADE"), "transitionDuration", FigValue::integer(2)),
       R"({"duration":2000.0,"easing":{"type":"EASE_OUT"},"type":"DISSOLVE"})"},
      {"true is 1000 ms", with(kind("FADE"), "transitionDuration", yes()),
       R"({"duration":1000.0,"easing":{"type":"EASE_OUT"},"type":"DISSOLVE"})"},
      {"1.25 s", with(kind("FADE"), "transitionDuration", num(1.25)),
       R"({"duration":1250.0,"easing":{"type":"EASE_OUT"},"type":"DISSOLVE"})"},
      {"a text duration", with(kind("FADE"), "transitionDuration", str("2")),
       R"({"duration":300.0,"easing":{"type":"EASE_OUT"},"type":"DISSOLVE"})"},
      {"a negative duration stays negative", with(kind("FADE"), "transitionDuration", num(-0.5)),
       R"({"duration":-500.0,"easing":{"type":"EASE_OUT"},"type":"DISSOLVE"})"},
  };
  for (const Case& c : cases) {
    // The transition mapper takes no context, so an unknown kind such as WARP vanishes without a
    // loss warning.
    auto t = map_fig_transition(c.action);
    EXPECT_EQ(t ? json_text(*t) : "-", c.transition) << c.what;
  }

  struct Easing {
    std::string_view fig;
    std::string_view rest;
  };
  // GENTLE_SPRING loses its ending but SLOW_SPRING becomes EASE_OUT, the same word a missing
  // easing gets, so the mapping is by known name and not by cutting off a suffix.
  const Easing easings[] = {{"LINEAR", "LINEAR"},
                            {"EASE_IN", "EASE_IN"},
                            {"IN_CUBIC", "EASE_IN"},
                            {"OUT_CUBIC", "EASE_OUT"},
                            {"INOUT_CUBIC", "EASE_IN_AND_OUT"},
                            {"IN_BACK_CUBIC", "EASE_IN_BACK"},
                            {"OUT_BACK_CUBIC", "EASE_OUT_BACK"},
                            {"INOUT_BACK_CUBIC", "EASE_IN_AND_OUT_BACK"},
                            {"GENTLE_SPRING", "GENTLE"},
                            {"SLOW_SPRING", "EASE_OUT"}};
  // Each easing also carries four usable curve numbers, yet the expected text holds only the type:
  // the points are written for a custom curve alone.
  for (const Easing& e : easings)
    EXPECT_EQ(json_text(map_fig_easing(obj().add("easingType", en(e.fig)).add("easingFunction", arr({num(1), num(2), num(3), num(4)})))),
              R"({"type":")" + std::string(e.rest) + R"("})")
        << e.fig;
  EXPECT_EQ(json_text(map_fig_easing(obj())), R"({"type":"EASE_OUT"})");
  // The text entry is dropped before the points are assigned, leaving 0.25, 0, 0.5, 1, 3. The
  // first four become x1, y1, x2, y2 and the fifth is ignored.
  const FigValue curve = arr({num(0.25), str("a"), num(0), num(0.5), num(1), num(3)});
  EXPECT_EQ(json_text(map_fig_easing(obj().add("easingType", en("CUSTOM_CUBIC")).add("easingFunction", curve))),
            R"({"easingFunctionCubicBezier":{"x1":0.25,"x2":0.5,"y1":0.0,"y2":1.0},"type":"CUSTOM_CUBIC_BEZIER"})");
  // Three numbers are one short of a curve, so the custom type stays but no points are written.
  EXPECT_EQ(json_text(map_fig_easing(obj().add("easingType", en("CUSTOM_CUBIC")).add("easingFunction", arr({num(0), num(1), num(2)})))),
            R"({"type":"CUSTOM_CUBIC_BEZIER"})");
  // The boolean counts as 1, while infinity and text are left out, so four entries give two
  // numbers.
  EXPECT_EQ(numbers_from_list(arr({num(1), yes(), FigValue::raw_float(std::numeric_limits<float>::infinity()), str("x")})),
            (std::vector<double>{1, 1}));
}

TEST(FigActions, EachKindAndWhatItNeeds) {
  struct Case {
    const char* what;
    FigValue action;
    std::string_view mapped;
  };
  // Both halves are the largest 32-bit unsigned value. The row using it expects 1:2 from
  // targetVariableID, so such an id counts as no id.
  const FigValue target_all_ones = obj().add("id", nested_id(4294967295u, 4294967295u));
  // What a missing part does depends on the kind: a navigation without a destination or a link
  // without a url is dropped, but a variable action stays with a null id. Scroll keeping needs a
  // real boolean, unlike durations, so the integer 1 is ignored. A condition that is no object
  // becomes {}, while a block without one gets no condition key.
  const Case cases[] = {
      {"a navigation without a kind", navigate_to(4), R"({"destinationId":"1:4","navigation":"NAVIGATE","type":"NODE"})"},
      {"swap state is change to", with(navigate_to(4), "navigationType", en("SWAP_STATE")),
       R"({"destinationId":"1:4","navigation":"CHANGE_TO","type":"NODE"})"},
      {"overlay", with(with(navigate_to(4), "connectionType", en("INTERNAL_NODE")), "navigationType", en("OVERLAY")),
       R"({"destinationId":"1:4","navigation":"OVERLAY","type":"NODE"})"},
      {"an unknown navigation passes", with(navigate_to(4), "navigationType", en("TELEPORT")),
       R"({"destinationId":"1:4","navigation":"TELEPORT","type":"NODE"})"},
      {"without a destination", obj().add("navigationType", en("NAVIGATE")), "-"},
      {"the integer 1 keeps no scroll position", with(navigate_to(4), "transitionPreserveScroll", FigValue::integer(1)),
       R"({"destinationId":"1:4","navigation":"NAVIGATE","type":"NODE"})"},
      {"a kept scroll position and overlay position",
       with(with(navigate_to(4), "transitionPreserveScroll", yes()), "overlayRelativePosition",
            obj().add("x", str("a")).add("y", num(3))),
       R"({"destinationId":"1:4","navigation":"NAVIGATE","overlayRelativePosition":{"x":null,"y":3.0},"preserveScrollPosition":true,"type":"NODE"})"},
      {"an overlay position that is no object", with(navigate_to(4), "overlayRelativePosition", num(2)),
       R"({"destinationId":"1:4","navigation":"NAVIGATE","overlayRelativePosition":{"x":null,"y":null},"type":"NODE"})"},
      {"a transition", with(navigate_to(4), "transitionType", en("FADE")),
       R"({"destinationId":"1:4","navigation":"NAVIGATE","transition":{"duration":300.0,"easing":{"type":"EASE_OUT"},"type":"DISSOLVE"},"type":"NODE"})"},
      {"a link kept as written", obj().add("connectionType", en("URL")).add("connectionURL", str("javascript:alert(1)")),
       R"j({"type":"URL","url":"javascript:alert(1)"})j"},
      {"an empty link", obj().add("connectionType", en("URL")).add("connectionURL", str("")), R"({"type":"URL","url":""})"},
      {"a link without its url", obj().add("connectionType", en("URL")), "-"},
      {"back", obj().add("connectionType", en("BACK")), R"({"type":"BACK"})"},
      {"close", obj().add("connectionType", en("CLOSE")), R"({"type":"CLOSE"})"},
      {"none", obj().add("connectionType", en("NONE")), "-"},
      {"an empty action", obj(), "-"},
      {"no object", num(1), "-"},
      {"a set variable falls back to the plain id",
       obj().add("connectionType", en("SET_VARIABLE")).add("targetVariable", target_all_ones).add("targetVariableID", id_of(1, 2)),
       R"({"type":"SET_VARIABLE","variableId":"1:2"})"},
      {"a set variable without any id", obj().add("connectionType", en("SET_VARIABLE")),
       R"({"type":"SET_VARIABLE","variableId":null})"},
      {"a set variable with a value",
       obj()
           .add("connectionType", en("SET_VARIABLE"))
           .add("targetVariable", obj().add("id", nested_id(3, 4)))
           .add("targetVariableData", obj().add("dataType", en("BOOLEAN")).add("value", obj().add("boolValue", yes()))),
       R"({"type":"SET_VARIABLE","variableId":"3:4","variableValue":{"type":"BOOLEAN","value":true}})"},
      {"a set mode", obj().add("connectionType", en("SET_VARIABLE_MODE")).add("targetVariableSetID", nested_id(5, 6)),
       R"({"type":"SET_VARIABLE_MODE","variableCollectionId":"5:6","variableModeId":null})"},
      {"a conditional without blocks", obj().add("connectionType", en("CONDITIONAL")),
       R"({"conditionalBlocks":[],"type":"CONDITIONAL"})"},
      {"blocks with and without a condition",
       obj().add("connectionType", en("CONDITIONAL"))
           .add("conditionalActions", arr({obj().add("actions", arr({navigate_to(4)})).add("condition", num(1)),
                                           obj().add("actions", arr({obj().add("connectionType", en("BACK"))}))})),
       R"({"conditionalBlocks":[{"actions":[{"destinationId":"1:4","navigation":"NAVIGATE","type":"NODE"}],"condition":{}},{"actions":[{"type":"BACK"}]}],"type":"CONDITIONAL"})"},
  };
  for (const Case& c : cases) {
    FigContext context;
    EXPECT_EQ(action_text(context, c.action), c.mapped) << c.what;
    // The rows that expect "-" are covered too: an action dropped because it is empty, is of kind
    // NONE or lacks a needed part must not report a loss.
    EXPECT_TRUE(context.warnings.empty()) << c.what;
  }

  FigContext context;
  // The kind is spoken in the warning in lower case with spaces for underscores, so A_B reads "a
  // b".
  const FigValue unknown = obj().add("connectionType", en("A_B"));
  // Three drops in one context must leave a single line for this kind, which shows that equal
  // warnings are kept once.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(action_text(context, unknown), "-");
  EXPECT_EQ(action_text(context, obj().add("connectionType", str(""))), "-");
  EXPECT_EQ(context.warnings, (std::vector<std::string>{"a b prototype actions are not imported from .fig files yet",
                                                        " prototype actions are not imported from .fig files yet"}));
}

TEST(FigActions, ConditionalsExpandSixteenLevels) {
  // Seventeen conditionals, each the first action of the one before, with
  // a sibling navigation at every level.
  FigValue inner = obj().add("connectionType", en("CONDITIONAL"));
  // Builds from the inside out: the starting conditional has no blocks, and 16 wraps around it
  // make 17. The first wrap puts navigation 1:10 next to the innermost conditional, and the
  // outermost holds 1:25.
  for (int level = 0; level < 16; ++level)
    inner = obj().add("connectionType", en("CONDITIONAL"))
                .add("conditionalActions", arr({obj().add("actions", arr({std::move(inner), navigate_to(level + 10)}))}));
  FigContext context;
  auto mapped = map_fig_action(context, inner, 0);
  // Stops the test here on failure, since the walk below dereferences the result.
  ASSERT_TRUE(mapped.has_value());
  const json::Value* at = &*mapped;
  int expanded = 0;
  std::size_t last_count = 0;
  // Follows the first action of the first block down. Where the nested conditional was dropped,
  // its sibling moves up to index 0, its type is NODE, and the walk ends.
  while (at != nullptr && at->find("type")->as_string() == "CONDITIONAL") {
    ++expanded;
    const json::ArrayView actions = at->find("conditionalBlocks")->as_array()[0].find("actions")->as_array();
    last_count = actions.size();
    at = actions[0].find("type")->as_string() == "CONDITIONAL" ? &actions[0] : nullptr;
  }
  // The outermost conditional is at depth 0 and the limit of 15 is itself still expanded, so
  // depths 0 to 15 give 16 levels.
  EXPECT_EQ(expanded, 16);
  // The seventeenth is gone; its sibling navigation stays.
  EXPECT_EQ(last_count, 1u);
  // A conditional past the limit is reported with the same wording as a kind that can't be read,
  // although the 16 above it were mapped.
  EXPECT_EQ(context.warnings, (std::vector<std::string>{"conditional prototype actions are not imported from .fig files yet"}));
}

TEST(FigInteractions, TriggersAndWhichInteractionsStay) {
  struct Case {
    const char* what;
    FigValue interactions;
    std::string_view mapped;
  };
  const FigValue go = arr({navigate_to(4)});
  // Gives an interaction an event and the shared navigation, so rows built with it differ only in
  // their trigger.
  const auto on = [&](FigValue event) { return obj().add("event", std::move(event)).add("actions", go); };
  const std::string_view nav = R"({"destinationId":"1:4","navigation":"NAVIGATE","type":"NODE"})";
  const auto reaction = [&](std::string_view trigger) {
    return "[{\"actions\":[" + std::string(nav) + "],\"trigger\":" + std::string(trigger) + "}]";
  };
  // These texts are named variables because the table holds only string views: the string that
  // reaction() returns would be gone by the time the loop reads a view of it.
  const std::string click = reaction(R"({"type":"ON_CLICK"})");
  const std::string mouse_leave = reaction(R"({"type":"MOUSE_LEAVE"})");
  // The timeout is converted like a transition duration, so 0.8 seconds in the row below is
  // expected as 800.0.
  const std::string after = reaction(R"({"timeout":800.0,"type":"AFTER_TIMEOUT"})");
  // A key trigger is expected to list keyCodes even when it has none, whereas the device key
  // appears only when a device is given.
  const std::string empty_key = reaction(R"({"keyCodes":[],"type":"ON_KEY_DOWN"})");
  const std::string keyboard = reaction(R"({"device":"KEYBOARD","keyCodes":[65.0,13.0],"type":"ON_KEY_DOWN"})");
  const std::string gamepad = reaction(R"({"device":"XBOX_ONE","keyCodes":[],"type":"ON_KEY_DOWN"})");
  // Only a boolean true in isDeleted removes an interaction; the integer 1 does not. A timeout
  // that is no number is left out and the trigger stays. In a list of key codes the text entry is
  // skipped and the others keep their order.
  const Case cases[] = {
      {"no event is a click", arr({obj().add("actions", go)}), click},
      {"deleted is skipped", arr({with(obj().add("actions", go), "isDeleted", yes())}), "-"},
      {"deleted as 1 stays", arr({with(obj().add("actions", go), "isDeleted", FigValue::integer(1))}), click},
      {"deleted false stays", arr({with(obj().add("actions", go), "isDeleted", yes(false))}), click},
      {"mouse out", arr({on(obj().add("interactionType", en("MOUSE_OUT")))}), mouse_leave},
      {"after a timeout", arr({on(obj().add("interactionType", en("AFTER_TIMEOUT")).add("transitionTimeout", num(0.8)))}), after},
      {"a timeout that is no number",
       arr({on(obj().add("interactionType", en("ON_CLICK")).add("transitionTimeout", str("x")))}), click},
      {"an empty key trigger", arr({on(obj().add("interactionType", en("ON_KEY_DOWN")).add("keyTrigger", obj()))}), empty_key},
      {"keys on a keyboard",
       arr({on(obj().add("interactionType", en("ON_KEY_DOWN"))
                   .add("keyTrigger", obj().add("keyCodes", arr({num(65), str("x"), num(13)})).add("triggerDevice", en("KEYBOARD"))))}),
       keyboard},
      {"another device is copied",
       arr({on(obj().add("interactionType", en("ON_KEY_DOWN")).add("keyTrigger", obj().add("triggerDevice", en("XBOX_ONE"))))}),
       gamepad},
      {"actions that all map to nothing drop the interaction",
       arr({obj().add("actions", arr({obj().add("connectionType", en("NONE"))}))}), "-"},
      {"no list", num(3), "-"},
  };
  for (const Case& c : cases) {
    FigContext context;
    json::Object layer;
    const FigValue node = obj().add("prototypeInteractions", c.interactions);
    // The stack holds a pointer to the node, not a copy, so the node has to stay alive until the
    // mapper returns.
    const std::array<const FigValue*, 1> stack{&node};
    map_fig_interactions(context, layer, stack);
    EXPECT_EQ(key_text(layer, "interactions"), c.mapped) << c.what;
  }
  // Two interactions of one trigger stay two, in file order.
  FigContext context;
  json::Object layer;
  // The first interaction has no event and neither has the second, so both become ON_CLICK. Their
  // actions differ, so a merge or a swap of the two would change the text.
  const FigValue node =
      obj().add("prototypeInteractions", arr({obj().add("actions", go), obj().add("actions", arr({obj().add("connectionType", en("BACK"))}))}));
  const std::array<const FigValue*, 1> stack{&node};
  map_fig_interactions(context, layer, stack);
  EXPECT_EQ(key_text(layer, "interactions"),
            "[{\"actions\":[" + std::string(nav) +
                R"(],"trigger":{"type":"ON_CLICK"}},{"actions":[{"type":"BACK"}],"trigger":{"type":"ON_CLICK"}}])");
}

}  // namespace
}  // namespace sketvane::format
