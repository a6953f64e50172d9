/*
 * Checks how interactions, with their triggers, transitions and actions, are written to JSON and
 * read back, down to the exact error texts. Inputs go through three readers (a parsed value,
 * buffered content and raw text), and the shared helpers demand one answer from the three; where
 * the readers differ, a test calls them one by one. Output is compared as value text, with keys in
 * byte order, and as file text, with keys in declaration order. Conditional actions are nested up
 * to kMaxConditionalNesting, one level past it and ten thousand levels deep. Last, a seeded
 * generator makes random interactions for round trips, and the run must also reach the nesting
 * depth the generator aims for.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/json/reader.hpp"
#include "doc/json_form_test_support.hpp"
#include "doc/prototype/prototype_json.hpp"
#include "doc/variables/expr_json.hpp"

namespace sketvane::doc {
namespace {

using namespace sketvane::doc::form_test;

// The names stand in the order of the action's alternatives, and an index tag counts through them
// from 0: 0 is `navigate`, 1 is `back`, 5 is `closeOverlay`. There are eleven, which is why index
// 11 is the first one refused. The error texts are compared whole, so a new action has to be added
// here at its right place.
constexpr std::string_view kActionTags =
    "one of `navigate`, `back`, `scrollTo`, `openOverlay`, `swapOverlay`, `closeOverlay`, `openUrl`, "
    "`changeTo`, `setVariable`, `setVariableMode`, `conditional`";
// Same order as the alternatives of Trigger. The first eight carry no data and are checked by
// index in TriggerJson.FormsAndErrors; the last two, `afterDelay` and `keyPress`, each require a
// field.
constexpr std::string_view kTriggerTags =
    "one of `onClick`, `onHover`, `onPress`, `onDrag`, `mouseEnter`, `mouseLeave`, `mouseDown`, `mouseUp`, "
    "`afterDelay`, `keyPress`";
// Counted from 0, `moveIn` is number 3, which is what the buffered content `{"type":3}` reads as
// in TransitionJson.
constexpr std::string_view kTransitionTags =
    "one of `instant`, `dissolve`, `smartAnimate`, `moveIn`, `moveOut`, `push`, `slideIn`, `slideOut`";

// The error of reading `in` as T through every reader (the change history's
// value, buffered content, document text); all three must agree, or the
// disagreement is returned.
template <class T>
std::string agreed_error(std::string_view in) {
  const std::string value = error_of(read_value<T>(in));
  const std::string content = error_of(read_content<T>(in));
  const std::string text = error_of(read_text<T>(in));
  // Two comparisons are enough to prove three strings equal. On a disagreement the joined string
  // is returned, which matches no expected error, so the caller's EXPECT_EQ fails and prints what
  // each reader said.
  if (value != content || text != value) return "value: " + value + " | content: " + content + " | text: " + text;
  return value;
}

// Reads `in` through the value reader and holds the content and text readers to that result. The
// checks are EXPECT, not ASSERT, so a disagreement is recorded with the input and the value
// reader's result is still returned for the caller's own comparison.
template <class T>
T read_all(std::string_view in) {
  T v = read_ok<T>(Via::Value, in);
  EXPECT_EQ(read_ok<T>(Via::Content, in), v) << in;
  EXPECT_EQ(read_ok<T>(Via::Text, in), v) << in;
  return v;
}

// `preserve` defaults to false, the value that is left out of the written text, so `navigate(4)`
// stands for `{"type":"navigate","dest":4}` with no second key.
Action navigate(NodeId dest, bool preserve = false) { return {Action::Navigate{dest, preserve}}; }

// Sets the destination alone and leaves the other fields at the struct's defaults. Tests that use
// it therefore pin those defaults too: centred, closing on an outside click, no background and no
// offset.
Action::OpenOverlay overlay(NodeId dest) {
  Action::OpenOverlay o;
  o.dest = dest;
  return o;
}

// ---- interactions

TEST(InteractionJson, KeysWrittenAndDefaultsLeftOut) {
  // Only the actions are set, so the rest of the expected text spells out the defaults of
  // Interaction.
  Interaction i;
  i.actions = {navigate(7)};
  // "duration_ms" always, "delay_ms" only when not 0; values list keys in
  // byte order, the file in declaration order.
  EXPECT_EQ(value_text(i),
            R"({"actions":[{"dest":7,"type":"navigate"}],"duration_ms":300,"easing":"easeOut",)"
            R"("transition":{"type":"instant"},"trigger":{"type":"onClick"}})");
  EXPECT_EQ(file_text(i),
            R"({"trigger":{"type":"onClick"},"actions":[{"type":"navigate","dest":7}],)"
            R"("transition":{"type":"instant"},"duration_ms":300,"easing":"easeOut"})");
  // A duration of 0 has to be written, because a reader that misses the key fills in 300. A delay
  // of 0 can be left out without loss, because a missing delay reads as 0.
  i.delay_ms = 1;
  i.duration_ms = 0;
  EXPECT_EQ(value_text(i),
            R"({"actions":[{"dest":7,"type":"navigate"}],"delay_ms":1,"duration_ms":0,"easing":"easeOut",)"
            R"("transition":{"type":"instant"},"trigger":{"type":"onClick"}})");
  expect_round_trip(i);
}

TEST(InteractionJson, DefaultsAliasesAndArrayForm) {
  // Written out field by field, so a changed default in the struct cannot alter the expected side
  // along with the reader's result.
  const Interaction defaults{Trigger{Trigger::OnClick{}}, {}, Transition{Transition::Instant{}}, 300,
                             Easing{Easing::EaseOut{}}, 0};
  // `actions` is the one key an interaction must have; the other five fall back to the defaults
  // above.
  EXPECT_EQ(read_all<Interaction>(R"({"actions":[]})"), defaults);
  Interaction hover = defaults;
  hover.trigger = Trigger{Trigger::OnHover{}};
  // In the array form the elements are fields by position: first the trigger, then the actions.
  // The four that are missing at the end take their defaults.
  EXPECT_EQ(read_all<Interaction>(R"([{"type":"onHover"},[]])"), hover);
  Interaction timed = defaults;
  timed.duration_ms = 120;
  timed.delay_ms = 40;
  // The camelCase spellings are accepted on reading, and the unknown key `other` is skipped
  // together with its nested value.
  EXPECT_EQ(read_all<Interaction>(R"({"actions":[],"durationMs":120,"delayMs":40,"other":[1,{}]})"), timed);
  EXPECT_EQ(read_all<Interaction>(R"({"actions":[],"duration_ms":120,"delay_ms":40})"), timed);
  // Every field by position; the custom curve's numbers by position too.
  const Interaction full = read_all<Interaction>(
      R"([["keyPress","Gamepad A"],[["back"]],["push","top"],0,{"customBezier":[0.42,0,0.58,1]},5])");
  // The input was positional and the output is keyed, so a value put into the wrong position would
  // show under the wrong name. The curve's integers 0 and 1 come out as 0.0 and 1.0, since these
  // fields hold floating point numbers.
  EXPECT_EQ(file_text(full),
            R"({"trigger":{"type":"keyPress","key":"Gamepad A"},"actions":[{"type":"back"}],)"
            R"("transition":{"type":"push","direction":"top"},"duration_ms":0,)"
            R"("easing":{"customBezier":{"x1":0.42,"y1":0.0,"x2":0.58,"y2":1.0}},"delay_ms":5})");
}

TEST(InteractionJson, RefusedInteractions) {
  // Both spellings of a key fill one field, so giving both is a duplicate, reported under the
  // snake_case name whichever came first. 4294967296 is 2^32, one more than a u32 holds, and 300.0
  // is refused although it is a whole number. The empty array reports length 1, not 0: the trigger
  // at position 0 may be missing, and the first required element, `actions`, is at position 1.
  const std::vector<std::pair<std::string_view, std::string>> cases = {
      {"{}", "missing field `actions`"},
      {R"({"trigger":{"type":"onClick"},"transition":{"type":"instant"},"duration_ms":1,"easing":"linear"})",
       "missing field `actions`"},
      {R"({"actions":[],"durationMs":200,"duration_ms":100})", "duplicate field `duration_ms`"},
      {R"({"actions":[],"delay_ms":1,"delayMs":2})", "duplicate field `delay_ms`"},
      {R"({"actions":[],"duration_ms":-1})", "invalid value: integer `-1`, expected u32"},
      {R"({"actions":[],"duration_ms":4294967296})", "invalid value: integer `4294967296`, expected u32"},
      {R"({"actions":[],"duration_ms":300.0})", "invalid type: floating point `300.0`, expected u32"},
      {R"({"actions":[],"duration_ms":"300"})", "invalid type: string \"300\", expected u32"},
      {R"({"actions":null})", "invalid type: null, expected a sequence"},
      {R"({"actions":[],"trigger":"onClick"})", "invalid type: string \"onClick\", expected internally tagged enum Trigger"},
      {R"({"actions":[],"easing":"customSpring"})", "invalid type: unit variant, expected struct variant"},
      {R"({"actions":[],"easing":{"customSpring":{"mass":1,"stiffness":100}}})", "missing field `damping`"},
      {R"({"actions":[{"type":"navigate"}]})", "missing field `dest`"},
      {"[]", "invalid length 1, expected struct Interaction with 6 elements"},
      {"7", "invalid type: integer `7`, expected struct Interaction"},
  };
  for (const auto& [input, error] : cases) EXPECT_EQ(agreed_error<Interaction>(input), error) << input;
  // Surplus elements: each reader words it its own way.
  const std::string seven = R"([{"type":"onClick"},[],{"type":"instant"},300,"easeOut",0,1])";
  // Six elements fill the struct. The value reader knows the size of the whole array and reports
  // 7, while the text reader stops at the first thing after the sixth element.
  EXPECT_EQ(error_of(read_value<Interaction>(seven)), "invalid length 7, expected fewer elements in array");
  EXPECT_EQ(error_of(read_text<Interaction>(seven)), "trailing characters");
  // The easing's one-key form takes null only.
  EXPECT_EQ(error_of(read_value<Interaction>(R"({"actions":[],"easing":{"easeIn":null,"linear":null}})")),
            "invalid value: map, expected map with a single key");
  // Only the first 14 characters, the length of `expected value`, are compared, so whatever the
  // text reader adds after them does not matter here.
  EXPECT_EQ(error_of(read_text<Interaction>(R"({"actions":[],"easing":{"easeIn":null,"linear":null}})")).substr(0, 14),
            "expected value");
  EXPECT_EQ(read_value<Interaction>(R"({"actions":[],"easing":{"bouncy":null}})")->easing, Easing{Easing::Bouncy{}});
}

// ---- triggers and transitions

TEST(TriggerJson, FormsAndErrors) {
  EXPECT_EQ(value_text(Trigger{Trigger::AfterDelay{500}}), R"({"ms":500,"type":"afterDelay"})");
  EXPECT_EQ(file_text(Trigger{Trigger::KeyPress{"Shift+K"}}), R"({"type":"keyPress","key":"Shift+K"})");
  // The loop takes a name's position as the expected index of its alternative, so `mouseUp` at
  // position 7 must read as alternative 7. Reordering either this list or the alternatives of
  // Trigger breaks the check.
  const std::vector<std::string_view> units = {"onClick", "onHover", "onPress", "onDrag",
                                               "mouseEnter", "mouseLeave", "mouseDown", "mouseUp"};
  for (std::size_t i = 0; i < units.size(); ++i) {
    const std::string written = R"({"type":")" + std::string(units[i]) + R"("})";
    const Trigger t = read_all<Trigger>(written);
    EXPECT_EQ(t.value.index(), i);
    EXPECT_EQ(file_text(t), written);
    // In the object form a stray `ms` on a trigger without data is ignored. The array form is
    // stricter: the first case below shows `["onClick",1]` refused.
    EXPECT_EQ(read_all<Trigger>(R"({"type":")" + std::string(units[i]) + R"(","ms":500})"), t);
  }
  EXPECT_EQ(read_all<Trigger>(R"(["afterDelay",800])"), Trigger{Trigger::AfterDelay{800}});
  // Lengths in these errors count what follows the tag: `["onClick",1]` has length 1 and
  // `["afterDelay"]` has length 0. An empty array has no tag at all and so fails like an object
  // without `type`. A bare string is not accepted for a trigger, although an easing may be written
  // that way.
  const std::vector<std::pair<std::string_view, std::string>> cases = {
      {R"(["onClick",1])", "invalid length 1, expected 0 elements in sequence"},
      {R"({"type":"afterDelay"})", "missing field `ms`"},
      {R"({"type":"keyPress"})", "missing field `key`"},
      {R"({"type":"afterDelay","ms":1.5})", "invalid type: floating point `1.5`, expected u32"},
      {R"({"type":"afterDelay","ms":5.0})", "invalid type: floating point `5.0`, expected u32"},
      {R"({"type":"afterDelay","ms":-1})", "invalid value: integer `-1`, expected u32"},
      {R"(["afterDelay"])", "invalid length 0, expected struct variant Trigger::AfterDelay with 1 element"},
      {R"(["keyPress"])", "invalid length 0, expected struct variant Trigger::KeyPress with 1 element"},
      {R"({"type":"click"})", "unknown variant `click`, expected " + std::string(kTriggerTags)},
      {R"({"ms":1})", "missing field `type`"},
      {"[]", "missing field `type`"},
      {R"("onClick")", "invalid type: string \"onClick\", expected internally tagged enum Trigger"},
  };
  for (const auto& [input, error] : cases) EXPECT_EQ(agreed_error<Trigger>(input), error) << input;
}

TEST(TransitionJson, FormsAndErrors) {
  // The five moving transitions always write their direction; the others
  // drop a stray one.
  EXPECT_EQ(file_text(read_all<Transition>(R"({"type":"moveIn"})")), R"({"type":"moveIn","direction":"left"})");
  EXPECT_EQ(value_text(Transition{Transition::Push{Direction::Bottom}}), R"({"direction":"bottom","type":"push"})");
  EXPECT_EQ(file_text(read_all<Transition>(R"({"type":"dissolve","direction":"top"})")), R"({"type":"dissolve"})");
  EXPECT_EQ(read_all<Transition>(R"(["slideOut","top"])"), Transition{Transition::SlideOut{Direction::Top}});
  // A missing direction reads as `left` in the array form just as it does in the object form.
  EXPECT_EQ(read_all<Transition>(R"(["slideOut"])"), Transition{Transition::SlideOut{Direction::Left}});
  // A direction may also be given as a map with one key that names it. Both null and an empty map
  // pass as that key's value, whereas the easing takes null only.
  EXPECT_EQ(read_all<Transition>(R"({"type":"moveOut","direction":{"right":null}})"),
            Transition{Transition::MoveOut{Direction::Right}});
  EXPECT_EQ(read_all<Transition>(R"({"type":"moveOut","direction":{"right":{}}})"),
            Transition{Transition::MoveOut{Direction::Right}});
  // Leaving `direction` out gives `left`, but writing it as null is an error, so null does not
  // stand for a missing key here. The surplus element is counted with the direction:
  // `["slideOut","top",1]` has length 2 after the tag.
  const std::vector<std::pair<std::string_view, std::string>> cases = {
      {R"("dissolve")", "invalid type: string \"dissolve\", expected internally tagged enum Transition"},
      {R"({"type":true})", "invalid type: boolean `true`, expected variant identifier"},
      {R"({"direction":"left"})", "missing field `type`"},
      {R"(["instant","top"])", "invalid length 1, expected 0 elements in sequence"},
      {R"(["slideOut","top",1])", "invalid length 2, expected 1 element in sequence"},
      {R"({"type":"slideOut","direction":null})", "invalid type: null, expected string or map"},
      {R"({"type":"moveIn","direction":"up"})", "unknown variant `up`, expected one of `left`, `right`, `top`, `bottom`"},
      {R"({"type":"fade"})", "unknown variant `fade`, expected " + std::string(kTransitionTags)},
  };
  for (const auto& [input, error] : cases) EXPECT_EQ(agreed_error<Transition>(input), error) << input;
  // A number names a variant only in buffered content.
  EXPECT_EQ(error_of(read_value<Transition>(R"({"type":3})")), "invalid type: integer `3`, expected variant identifier");
  // The content carries no direction, so the result also shows that the default `left` applies
  // when the variant is named by number.
  EXPECT_EQ(read_content<Transition>(R"({"type":3})"), Transition{Transition::MoveIn{}});
}

// ---- actions

TEST(ActionJson, WrittenForms) {
  // Each row pairs an action with its exact file text. What is left out differs by field: a false
  // `preserve_scroll`, a missing `offset`, `expr` or `condition` drop their keys, while an
  // overlay's missing background and a variable's missing value are written as null. A scroll
  // offset of zero is dropped, and -0.0 counts as zero because the two compare equal. A block's
  // `actions` are written even when empty.
  const std::vector<std::pair<Action, std::string_view>> cases = {
      {navigate(4), R"({"type":"navigate","dest":4})"},
      {navigate(4, true), R"({"type":"navigate","dest":4,"preserve_scroll":true})"},
      {{Action::Back{}}, R"({"type":"back"})"},
      {{Action::ScrollTo{3, std::nullopt}}, R"({"type":"scrollTo","dest":3})"},
      {{Action::ScrollTo{3, geom::Point{0, 0}}}, R"({"type":"scrollTo","dest":3})"},
      {{Action::ScrollTo{3, geom::Point{-0.0, 0}}}, R"({"type":"scrollTo","dest":3})"},
      {{Action::ScrollTo{3, geom::Point{0, 12.5}}}, R"({"type":"scrollTo","dest":3,"offset":[0.0,12.5]})"},
      {{overlay(3)},
       R"({"type":"openOverlay","dest":3,"position":"center","close_on_outside":true,"background":null})"},
      {{Action::OpenOverlay{3, OverlayPosition::Manual, false, Color{1, 0, 0, 1}, geom::Point{5, 6}}},
       R"({"type":"openOverlay","dest":3,"position":"manual","close_on_outside":false,)"
       R"("background":{"r":1.0,"g":0.0,"b":0.0,"a":1.0},"offset":[5.0,6.0]})"},
      {{Action::SwapOverlay{9}}, R"({"type":"swapOverlay","dest":9})"},
      {{Action::CloseOverlay{}}, R"({"type":"closeOverlay"})"},
      {{Action::OpenUrl{"https://example.com"}}, R"({"type":"openUrl","url":"https://example.com"})"},
      {{Action::ChangeTo{2}}, R"({"type":"changeTo","dest":2})"},
      {{Action::SetVariable{"v", std::nullopt, std::nullopt}}, R"({"type":"setVariable","variable":"v","value":null})"},
      {{Action::SetVariable{"v", VariableValue{VariableValue::Number{2}}, Expr::alias("w")}},
       R"({"type":"setVariable","variable":"v","value":{"type":"number","value":2.0},)"
       R"("expr":{"value":{"type":"alias","value":"w"}}})"},
      {{Action::SetVariableMode{"c", "m"}}, R"({"type":"setVariableMode","collection":"c","mode":"m"})"},
      {{Action::Conditional{}}, R"({"type":"conditional","blocks":[]})"},
      {{Action::Conditional{{ConditionalBlock{Expr::boolean(true), {navigate(1)}}, ConditionalBlock{}}}},
       R"({"type":"conditional","blocks":[{"condition":{"value":{"type":"boolean","value":true}},)"
       R"("actions":[{"type":"navigate","dest":1}]},{"actions":[]}]})"},
  };
  for (const auto& [action, text] : cases) {
    EXPECT_EQ(file_text(action), text);
    // A zero offset is no offset: it reads back as none.
    const bool zero_offset = action.value.index() == 2 && text.find("offset") == std::string_view::npos;
    // Alternative 2 is ScrollTo. The rows with {0, 0} and {-0.0, 0} have no `offset` in their text
    // and are expected back as nullopt; the row with {0, 12.5} has one and is expected back as it
    // stands. The destination is fixed at 3 here, so a new scrollTo row without an offset has to
    // use 3 as well.
    const Action expected = zero_offset ? Action{Action::ScrollTo{3, std::nullopt}} : action;
    EXPECT_EQ(read_all<Action>(text), expected) << text;
  }
  // The history value: the same keys in byte order.
  EXPECT_EQ(value_text(Action{overlay(3)}),
            R"({"background":null,"close_on_outside":true,"dest":3,"position":"center","type":"openOverlay"})");
  EXPECT_EQ(value_text(Action{Action::SetVariable{"v", std::nullopt, std::nullopt}}),
            R"({"type":"setVariable","value":null,"variable":"v"})");
  // A number that is not finite never enters the model, and is never
  // written as one.
  const Action nan{Action::ScrollTo{3, geom::Point{std::nan(""), 1}}};
  // NaN is not equal to zero, so the point is not dropped like a zero offset. One bad coordinate
  // is enough to fail the whole action, even though the other is 1.
  EXPECT_EQ(file_text(nan), "error: float must be finite (got NaN or +/-inf)");
  EXPECT_EQ(value_text(nan), "error: float must be finite (got NaN or +/-inf)");
}

TEST(ActionJson, ReadDefaultsAndAliases) {
  // Fields of other variants are ignored in the object form, here a `dest` on an action that has
  // none.
  EXPECT_EQ(read_all<Action>(R"({"type":"back","dest":5})"), Action{Action::Back{}});
  EXPECT_EQ(read_all<Action>(R"(["back"])"), Action{Action::Back{}});
  // The variants without data take no notice of what follows their name.
  EXPECT_EQ(read_all<Action>(R"(["back",5])"), Action{Action::Back{}});
  EXPECT_EQ(read_all<Action>(R"(["closeOverlay",null,{"x":1}])"), Action{Action::CloseOverlay{}});
  // The same holds for an action in an interaction's list. Triggers and transitions behave
  // differently: `["onClick",1]` and `["instant","top"]` are refused for their length.
  EXPECT_EQ(read_all<Interaction>(R"({"actions":[["back",5]]})").actions, std::vector<Action>{Action{Action::Back{}}});
  // The tag need not come first, so a reader has to keep `dest` until it knows which variant it
  // belongs to.
  EXPECT_EQ(read_all<Action>(R"({"dest":7,"type":"navigate"})"), navigate(7));
  EXPECT_EQ(read_all<Action>(R"(["navigate",7])"), navigate(7));
  EXPECT_EQ(read_all<Action>(R"({"type":"navigate","dest":3,"preserveScroll":true,"url":"x"})"), navigate(3, true));
  EXPECT_EQ(read_all<Action>(R"({"type":"scrollTo","dest":3})"), (Action{Action::ScrollTo{3, std::nullopt}}));
  EXPECT_EQ(read_all<Action>(R"({"type":"scrollTo","dest":3,"offset":[0,5]})"),
            (Action{Action::ScrollTo{3, geom::Point{0, 5}}}));
  // The three readings that follow, with keys missing, with nulls and in the array form, must all
  // give this one value.
  const Action plain{overlay(3)};
  EXPECT_EQ(read_all<Action>(R"({"type":"openOverlay","dest":3})"), plain);
  // For openOverlay a null offset means none. For scrollTo it does not: RefusedActions expects
  // `"offset":null` there to fail, and only a missing key gives no offset.
  EXPECT_EQ(read_all<Action>(R"({"type":"openOverlay","dest":3,"background":null,"offset":null})"), plain);
  EXPECT_EQ(read_all<Action>(R"(["openOverlay",3])"), plain);
  // A colour may be an array of three numbers, in which case its alpha becomes 1.
  EXPECT_EQ(read_all<Action>(R"({"type":"openOverlay","dest":3,"closeOnOutside":false,"background":[1,0,0]})"),
            (Action{Action::OpenOverlay{3, OverlayPosition::Center, false, Color{1, 0, 0, 1}, std::nullopt}}));
  EXPECT_EQ(read_all<Action>(R"({"type":"setVariable","variable":"v","value":null})"),
            (Action{Action::SetVariable{"v", std::nullopt, std::nullopt}}));
  // Both parts of a block are optional, so `{}` is a block without a condition and without
  // actions.
  EXPECT_EQ(read_all<Action>(R"({"type":"conditional","blocks":[{}]})"),
            (Action{Action::Conditional{{ConditionalBlock{}}}}));
  // A null condition is the same as none, and a block written as an empty array equals one written
  // as an empty object.
  EXPECT_EQ(read_all<Action>(R"({"type":"conditional","blocks":[{"condition":null,"actions":[]},[]]})"),
            (Action{Action::Conditional{{ConditionalBlock{}, ConditionalBlock{}}}}));
}

TEST(ActionJson, RefusedActions) {
  // Tags must match exactly, so `Navigate`, `open_url` and `OpenUrl` are all unknown, while fields
  // accept two spellings. In the array form the reported length is the number of elements present
  // before the first missing required one: `["setVariable","v"]` gives 1, because `value` may be
  // null but must be there. The last case nests a faulty action two conditionals deep and shows
  // that its error comes out unchanged, with nothing added about where it was found.
  const std::vector<std::pair<std::string_view, std::string>> cases = {
      {R"({"dest":5})", "missing field `type`"},
      {"[]", "missing field `type`"},
      {R"("back")", "invalid type: string \"back\", expected internally tagged enum Action"},
      {"null", "invalid type: null, expected internally tagged enum Action"},
      {R"({"type":"navigate"})", "missing field `dest`"},
      {R"({"type":"Navigate","dest":1})", "unknown variant `Navigate`, expected " + std::string(kActionTags)},
      {R"({"type":"open_url","url":"x"})", "unknown variant `open_url`, expected " + std::string(kActionTags)},
      {R"({"type":"OpenUrl","url":"x"})", "unknown variant `OpenUrl`, expected " + std::string(kActionTags)},
      {R"({"type":"navigate","dest":3,"preserve_scroll":true,"preserveScroll":true})",
       "duplicate field `preserve_scroll`"},
      {R"({"type":"openOverlay","dest":3,"closeOnOutside":true,"close_on_outside":true})",
       "duplicate field `close_on_outside`"},
      {R"({"type":"navigate","dest":3,"preserve_scroll":null})", "invalid type: null, expected a boolean"},
      {R"({"type":"navigate","dest":null})", "invalid type: null, expected u64"},
      {R"({"type":"navigate","dest":-4})", "invalid value: integer `-4`, expected u64"},
      {R"({"type":"navigate","dest":5.0})", "invalid type: floating point `5.0`, expected u64"},
      {R"({"type":"scrollTo","dest":3,"offset":[1]})", "invalid length 1, expected a tuple of size 2"},
      {R"({"type":"scrollTo","dest":3,"offset":null})", "invalid type: null, expected a tuple of size 2"},
      {R"({"type":"openOverlay","dest":3,"position":null})", "invalid type: null, expected string or map"},
      {R"({"type":"openOverlay","dest":3,"position":"middle"})",
       "unknown variant `middle`, expected one of `center`, `topLeft`, `topCenter`, `topRight`, `bottomLeft`, "
       "`bottomCenter`, `bottomRight`, `manual`"},
      {R"(["navigate"])", "invalid length 0, expected struct variant Action::Navigate with 2 elements"},
      {R"(["scrollTo"])", "invalid length 0, expected struct variant Action::ScrollTo with 2 elements"},
      {R"(["openOverlay"])", "invalid length 0, expected struct variant Action::OpenOverlay with 5 elements"},
      {R"(["swapOverlay"])", "invalid length 0, expected struct variant Action::SwapOverlay with 1 element"},
      {R"(["openUrl"])", "invalid length 0, expected struct variant Action::OpenUrl with 1 element"},
      {R"(["changeTo"])", "invalid length 0, expected struct variant Action::ChangeTo with 1 element"},
      {R"(["setVariable","v"])", "invalid length 1, expected struct variant Action::SetVariable with 3 elements"},
      {R"(["setVariableMode","c"])",
       "invalid length 1, expected struct variant Action::SetVariableMode with 2 elements"},
      {R"(["conditional"])", "invalid length 0, expected struct variant Action::Conditional with 1 element"},
      {R"(["navigate",1,true,3])", "invalid length 3, expected 2 elements in sequence"},
      {R"({"type":"setVariable","variable":"v","expr":{"value":{"type":"number","value":1}}})",
       "missing field `value`"},
      {R"({"type":"setVariableMode","mode":"m"})", "missing field `collection`"},
      {R"({"type":"openUrl"})", "missing field `url`"},
      {R"({"type":"conditional"})", "missing field `blocks`"},
      {R"({"type":"conditional","blocks":{}})", "invalid type: map, expected a sequence"},
      {R"({"type":"conditional","blocks":[7]})", "invalid type: integer `7`, expected struct ConditionalBlock"},
      {R"({"type":"conditional","blocks":[{"actions":null}]})", "invalid type: null, expected a sequence"},
      {R"({"type":"conditional","blocks":[[null,[],1]]})", "invalid length 3, expected 2 elements in sequence"},
      {R"({"type":"conditional","blocks":[{"actions":[{"type":"conditional","blocks":[{"actions":[{"type":"navigate"}]}]}]}]})",
       "missing field `dest`"},
  };
  for (const auto& [input, error] : cases) EXPECT_EQ(agreed_error<Action>(input), error) << input;
  // A key given twice: the text and content readers see both; a parsed
  // value keeps the last.
  const std::vector<std::pair<std::string_view, std::string>> twice = {
      {R"({"type":"navigate","type":"back"})", "duplicate field `type`"},
      {R"({"type":"navigate","dest":1,"dest":2})", "duplicate field `dest`"},
      {R"({"type":"conditional","blocks":[{"actions":[],"actions":[]}]})", "duplicate field `actions`"},
      {R"({"type":"conditional","blocks":[{"condition":null,"condition":null}]})", "duplicate field `condition`"},
  };
  // Two spellings of one field are a different matter: `preserve_scroll` and `preserveScroll` are
  // distinct keys that both survive in a parsed value, so the table above can expect that
  // duplicate from all three readers.
  for (const auto& [input, error] : twice) {
    EXPECT_EQ(error_of(read_text<Action>(input)), error) << input;
    EXPECT_EQ(error_of(read_content<Action>(input)), error) << input;
  }
  EXPECT_EQ(error_of(read_text<Trigger>(R"({"type":"afterDelay","ms":1,"ms":2})")), "duplicate field `ms`");
}

TEST(ActionJson, IndexTagsOnlyInsideConditionalBlocks) {
  // At the top, in the object or the array form, the tag is a name.
  const std::vector<std::pair<std::string_view, std::string>> top = {
      {R"({"type":0,"dest":1})", "invalid type: integer `0`, expected variant identifier"},
      {R"([0,1])", "invalid type: integer `0`, expected variant identifier"},
      {R"({"type":1})", "invalid type: integer `1`, expected variant identifier"},
  };
  // The content reader is left out of this loop because it accepts such tags, as the next check
  // shows.
  for (const auto& [input, error] : top) {
    EXPECT_EQ(error_of(read_value<Action>(input)), error) << input;
    EXPECT_EQ(error_of(read_text<Action>(input)), error) << input;
  }
  // Buffered content is what a block's actions are read from: there a number
  // names the variant.
  EXPECT_EQ(read_content<Action>(R"([0,1])"), navigate(1));
  // An interaction's own list does not count as a block, so its actions need names in both the
  // object and the array form. Through content, 1 would have meant `back`.
  EXPECT_EQ(error_of(read_value<Interaction>(R"({"actions":[{"type":1}]})")),
            "invalid type: integer `1`, expected variant identifier");
  EXPECT_EQ(error_of(read_value<Interaction>(R"({"actions":[[5]]})")),
            "invalid type: integer `5`, expected variant identifier");
  // Counted from 0, 8 would be `afterDelay`, with 500 as its delay, but a trigger read from a
  // value needs a name too.
  EXPECT_EQ(error_of(read_value<Trigger>(R"([8,500])")), "invalid type: integer `8`, expected variant identifier");

  // Inside a block, through every reader.
  const std::string nested =
      R"({"type":"conditional","blocks":[{"actions":[{"type":1},{"type":5},[0,7],{"type":0,"dest":3}]}]})";
  // Index 1 is `back` and 5 is `closeOverlay`. Index 0 is `navigate`, once with its destination by
  // position, giving 7, and once by key, giving 3.
  const Action expected{Action::Conditional{
      {ConditionalBlock{std::nullopt, {{Action::Back{}}, {Action::CloseOverlay{}}, navigate(7), navigate(3)}}}}};
  EXPECT_EQ(read_all<Action>(nested), expected);
  // The outer conditional sits in the interaction's list and is tagged by name; the numbers are
  // accepted one level further in, inside its block.
  EXPECT_EQ(read_value<Interaction>(R"({"actions":[)" + nested + "]}")->actions.at(0), expected);
  // With eleven actions the indices run from 0 to 10, so 11 is the first past the end. A boolean
  // is neither a name nor an index and fails even inside a block.
  const std::vector<std::pair<std::string_view, std::string>> cases = {
      {R"({"type":"conditional","blocks":[{"actions":[{"type":11}]}]})",
       "invalid value: integer `11`, expected variant index 0 <= i < 11"},
      {R"({"type":"conditional","blocks":[{"actions":[{"type":true}]}]})",
       "invalid type: boolean `true`, expected variant identifier"},
  };
  for (const auto& [input, error] : cases) EXPECT_EQ(agreed_error<Action>(input), error) << input;
  // The back action by its index, what follows it passed over.
  EXPECT_EQ(read_all<Action>(R"({"type":"conditional","blocks":[{"actions":[[1,5]]}]})"),
            (Action{Action::Conditional{{ConditionalBlock{std::nullopt, {{Action::Back{}}}}}}}));
}

// ---- deep nesting

// {"type":"conditional","blocks":[{"actions":[ ... ]}]} `levels` times around
// a back action, built from the inside out without recursion.
base::json::Value nested_value(std::size_t levels) {
  using base::json::Value;
  Value v{base::json::Object{}};
  v.mut_object().insert("type", Value("back"));
  for (std::size_t i = 0; i < levels; ++i) {
    base::json::Array actions;
    // `v` is moved into the list and given a new value at the end of the pass, so the tree built
    // so far is handed on instead of being copied at each level. Each pass wraps it in four
    // containers: action object, `blocks` array, block object and `actions` array. At ten thousand
    // levels that makes forty thousand containers around the innermost object.
    actions.push_back(std::move(v));
    base::json::Object block;
    block.insert("actions", Value(std::move(actions)));
    base::json::Array blocks;
    blocks.push_back(Value(std::move(block)));
    base::json::Object action;
    action.insert("type", Value("conditional"));
    action.insert("blocks", Value(std::move(blocks)));
    v = Value(std::move(action));
  }
  return v;
}

// The text counterpart of nested_value. Each opening piece leaves four brackets open, and `]}]}`
// closes them from the inside out: actions, block, blocks, action. With 0 levels the result is the
// bare back action.
std::string nested_text(std::size_t levels) {
  std::string s;
  for (std::size_t i = 0; i < levels; ++i) s += R"({"type":"conditional","blocks":[{"actions":[)";
  s += R"({"type":"back"})";
  for (std::size_t i = 0; i < levels; ++i) s += "]}]}";
  return s;
}

// The same tree as model objects; 0 levels give a plain back action. It is called with the bound
// and one more, while the ten-thousand-level inputs are made as JSON values and text.
Action nested_action(std::size_t levels) {
  Action a{Action::Back{}};
  for (std::size_t i = 0; i < levels; ++i) {
    Action outer{Action::Conditional{}};
    std::get<Action::Conditional>(outer.value).blocks.push_back(ConditionalBlock{std::nullopt, {std::move(a)}});
    a = std::move(outer);
  }
  return a;
}

TEST(ActionJson, DeepestWrittenTreeReadsBack) {
  // Exactly at the bound, writing and reading must both work. Together with the next test, which
  // starts one level higher, this fixes the limit from both sides.
  const Action deepest = nested_action(kMaxConditionalNesting);
  expect_round_trip(deepest);
  // This text comes from plain string building, so the readers are checked at the bound without
  // relying on the writer.
  EXPECT_EQ(read_all<Action>(nested_text(kMaxConditionalNesting)), deepest);
}

TEST(ActionJson, DeeperTreesAreRefusedNotOverflowed) {
  // One level more than the bound: writers refuse it, readers too.
  const Action too_deep = nested_action(kMaxConditionalNesting + 1);
  EXPECT_EQ(base::json::to_value(too_deep).error().message, kActionsTooDeep);
  EXPECT_EQ(base::json::to_text(too_deep).error().message, kActionsTooDeep);
  // The bound also covers an action held by an interaction: the writer fails as a whole, with the
  // same message.
  Interaction holding;
  holding.actions = {too_deep};
  EXPECT_EQ(base::json::to_value(holding).error().message, kActionsTooDeep);
  EXPECT_EQ(base::json::from_content<Action>(base::json::Content::from_value(nested_value(kMaxConditionalNesting + 1)))
                .error()
                .message,
            kActionsTooDeep);
  EXPECT_EQ(base::json::from_value<Action>(nested_value(kMaxConditionalNesting + 1)).error().message,
            kActionsTooDeep);

  // Ten thousand levels from a peer's value, from text and from content.
  const base::json::Value deep = nested_value(10'000);
  auto from_value = base::json::from_value<Action>(deep);
  // Ends the test if the read went through, so that error() is not asked of a result that holds
  // none.
  ASSERT_FALSE(from_value.has_value());
  EXPECT_EQ(from_value.error().message, kActionsTooDeep);
  base::json::Object interaction;
  {
    base::json::Array actions;
    // `deep` is copied here because it is const and is read once more as content further down.
    actions.push_back(deep);
    interaction.insert("actions", base::json::Value(std::move(actions)));
  }
  base::json::Array list;
  list.push_back(base::json::Value(std::move(interaction)));
  auto in_interaction = base::json::from_value<std::vector<Interaction>>(base::json::Value(std::move(list)));
  ASSERT_FALSE(in_interaction.has_value());
  // Wrapped in an interaction list, the same tree fails with the general recursion limit, not with
  // kActionsTooDeep as the bare action does. Code that tells the two messages apart has to expect
  // either for input nested this far.
  EXPECT_EQ(in_interaction.error().message, "recursion limit exceeded");
  auto from_content = base::json::from_content<Action>(base::json::Content::from_value(deep));
  ASSERT_FALSE(from_content.has_value());
  EXPECT_EQ(from_content.error().message, kActionsTooDeep);
  const std::string text = nested_text(10'000);
  // `recursion limit exceeded` is 24 characters long; what the text reader may append to it is not
  // compared.
  EXPECT_EQ(error_of(read_text<Action>(text)).substr(0, 24), "recursion limit exceeded");
  EXPECT_EQ(error_of(read_text<Interaction>(R"({"actions":[)" + text + "]}")).substr(0, 24),
            "recursion limit exceeded");
}

// ---- randomised round trips

// Generated conditionals nest this deep at most: an interaction list opens
// three containers and the innermost actions' values and conditions up to
// fifteen, which the JSON reading budget must still hold.
constexpr std::size_t kDeepest = kMaxConditionalNesting - 5;

// How deep the actions' conditionals nest (0 for none).
std::size_t nesting(const std::vector<Action>& actions) {
  std::size_t deepest = 0;
  for (const Action& a : actions) {
    if (const auto* c = std::get_if<Action::Conditional>(&a.value)) {
      // Each block adds one level even when it has no actions, while a conditional without blocks
      // adds none. A block that holds a conditional with one empty block gives 1 + (1 + 0) = 2.
      for (const ConditionalBlock& b : c->blocks) deepest = std::max(deepest, 1 + nesting(b.actions));
    }
  }
  return deepest;
}

// Builds random interactions whose parts all draw from the one `r_`, seeded in the constructor.
// Adding, removing or moving a draw shifts what later draws give for the same seed, and with it
// whether the fixed seeds still reach kDeepest.
class Generator {
 public:
  explicit Generator(std::uint32_t seed) : r_(seed) {}

  Interaction interaction() {
    Interaction i;
    i.trigger = trigger();
    i.actions = actions(0);
    i.transition = transition();
    // One side of the flip gives the default 300 and the other an arbitrary u32. The delay below
    // is drawn the same way, so the form without `delay_ms` comes up as well as the one with it.
    i.duration_ms = r_.flip() ? 300 : r_.u32();
    i.easing = easing();
    i.delay_ms = r_.flip() ? 0 : r_.u32();
    return i;
  }

 private:
  Trigger trigger() {
    // The bound equals the number of alternatives, and `default` stands for the last one. A new
    // trigger needs a case and a higher bound, or it is not generated; the same goes for the
    // transitions and easings below.
    switch (r_.below(10)) {
      case 0: return {Trigger::OnClick{}};
      case 1: return {Trigger::OnHover{}};
      case 2: return {Trigger::OnPress{}};
      case 3: return {Trigger::OnDrag{}};
      case 4: return {Trigger::MouseEnter{}};
      case 5: return {Trigger::MouseLeave{}};
      case 6: return {Trigger::MouseDown{}};
      case 7: return {Trigger::MouseUp{}};
      case 8: return {Trigger::AfterDelay{r_.u32()}};
      default: return {Trigger::KeyPress{r_.text()}};
    }
  }
  Transition transition() {
    // Drawn before the switch, so a direction is taken from the random stream even when the
    // transition chosen has none.
    const auto d = r_.pick<Direction>(4);
    switch (r_.below(8)) {
      case 0: return {Transition::Instant{}};
      case 1: return {Transition::Dissolve{}};
      case 2: return {Transition::SmartAnimate{}};
      case 3: return {Transition::MoveIn{d}};
      case 4: return {Transition::MoveOut{d}};
      case 5: return {Transition::Push{d}};
      case 6: return {Transition::SlideIn{d}};
      default: return {Transition::SlideOut{d}};
    }
  }
  Easing easing() {
    switch (r_.below(13)) {
      case 0: return {Easing::Linear{}};
      case 1: return {Easing::EaseIn{}};
      case 2: return {Easing::EaseOut{}};
      case 3: return {Easing::EaseInOut{}};
      case 4: return {Easing::EaseInBack{}};
      case 5: return {Easing::EaseOutBack{}};
      case 6: return {Easing::EaseInOutBack{}};
      case 7: return {Easing::Gentle{}};
      case 8: return {Easing::Quick{}};
      case 9: return {Easing::Bouncy{}};
      case 10: return {Easing::Slow{}};
      case 11: return {Easing::CustomBezier{r_.f64(), r_.f64(), r_.f64(), r_.f64()}};
      default: return {Easing::CustomSpring{r_.f64(), r_.f64(), r_.f64()}};
    }
  }
  std::optional<geom::Point> offset() {
    if (r_.flip()) return std::nullopt;
    geom::Point p{r_.f64(), r_.f64()};
    // The test also catches -0.0, which equals 0 and which the writer drops just the same.
    if (p.x == 0 && p.y == 0) p.x = 1;  // a zero offset reads back as none
    return p;
  }
  std::optional<Color> color() {
    if (r_.flip()) return std::nullopt;
    return Color{r_.f32(), r_.f32(), r_.f32(), r_.f32()};
  }
  VariableValue variable_value() {
    switch (r_.below(5)) {
      case 0: return {VariableValue::Color{Color{r_.f32(), r_.f32(), r_.f32(), r_.f32()}}};
      case 1: return {VariableValue::Number{r_.f64()}};
      case 2: return {VariableValue::String{r_.text()}};
      case 3: return {VariableValue::Boolean{r_.flip()}};
      default: return {VariableValue::Alias{r_.text()}};
    }
  }
  Expr expr(int depth) {
    // Past depth 3 the operator case is out of range, which is what ends the recursion. Operators
    // can thus sit at depths 0 to 3, four inside one another, and the arguments of the innermost
    // are plain values or modes at depth 4.
    switch (depth > 3 ? r_.below(3) : r_.below(4)) {
      case 0: return {Expr::Value{variable_value()}};
      case 1: return Expr::mode(r_.text());
      case 2: return Expr::in_mode(r_.text(), r_.text());
      default: {
        std::vector<Expr> args;
        // Up to two arguments are made without regard to which operator is picked, so the round
        // trip must hold for any pairing of operator and argument count.
        for (int n = r_.below(3); n > 0; --n) args.push_back(expr(depth + 1));
        return Expr::op(r_.pick<ExprOp>(14), std::move(args));
      }
    }
  }
  // A list of actions; with `chain`, its first action is a conditional that
  // continues the chain one level deeper.
  std::vector<Action> actions(std::size_t depth, bool chain = false) {
    std::vector<Action> out;
    if (chain) out.push_back(action(depth, true));
    // The top list gets up to three random actions and the deeper ones up to two, besides the one
    // that carries a chain. The smaller number keeps the tree from growing too fast with depth.
    for (int n = r_.below(depth == 0 ? 4 : 3); n > 0; --n) out.push_back(action(depth, false));
    return out;
  }

  Action action(std::size_t depth, bool chain) {
    // Selector 10 is the conditional. A chain forces it until kDeepest; otherwise it is one choice
    // of eleven, and at kDeepest the range shrinks to 0 to 9, which rules it out. A conditional at
    // depth kDeepest - 1 puts its actions at depth kDeepest, so the nesting comes to kDeepest and
    // no further. A chain that arrives there ends in an ordinary action.
    switch (chain && depth < kDeepest ? 10 : r_.below(depth < kDeepest ? 11 : 10)) {
      case 0: return navigate(r_.u64(), r_.flip());
      case 1: return {Action::Back{}};
      case 2: return {Action::ScrollTo{r_.u64(), offset()}};
      case 3:
        return {Action::OpenOverlay{r_.u64(), r_.pick<OverlayPosition>(8), r_.flip(), color(), r_.flip() ? std::nullopt : std::optional(geom::Point{r_.f64(), r_.f64()})}};
      case 4: return {Action::SwapOverlay{r_.u64()}};
      case 5: return {Action::CloseOverlay{}};
      case 6: return {Action::OpenUrl{r_.text()}};
      case 7: return {Action::ChangeTo{r_.u64()}};
      case 8: {
        Action::SetVariable s{r_.text(), std::nullopt, std::nullopt};
        // Value and expression are drawn independently, so all four combinations of present and
        // absent can come up.
        if (r_.flip()) s.value = variable_value();
        if (r_.flip()) s.expr = expr(0);
        return {std::move(s)};
      }
      case 9: return {Action::SetVariableMode{r_.text(), r_.text()}};
      default: {
        // Now and then a chain of conditionals right down to the deepest.
        const bool deeper = chain || r_.below(6) == 0;
        Action::Conditional c;
        // The random count may be 0, so a chain adds one block to be sure there is somewhere to
        // continue.
        for (int n = r_.below(3) + (deeper ? 1 : 0); n > 0; --n) {
          ConditionalBlock b;
          if (r_.flip()) b.condition = expr(0);
          // `c.blocks` is empty only while the first block is being built, so the chain goes on in
          // that block alone. Passing `deeper` to each block would send several branches to full
          // depth and multiply the size of the tree at every level. The check has to come before
          // the push_back below.
          b.actions = actions(depth + 1, deeper && c.blocks.empty());
          c.blocks.push_back(std::move(b));
        }
        return {std::move(c)};
      }
    }
  }

  Rand r_;
};

TEST(InteractionJson, RandomInteractionsRoundTripEveryForm) {
  std::size_t deepest = 0;
  for (std::uint32_t seed = 1; seed <= 300; ++seed) {
    // Puts the seed into failure messages, so a failing case can be built again from that one
    // number.
    SCOPED_TRACE(seed);
    Generator g(seed);
    std::vector<Interaction> list;
    for (int n = 0; n < 3; ++n) list.push_back(g.interaction());
    for (const Interaction& i : list) {
      expect_round_trip(i);
      deepest = std::max(deepest, nesting(i.actions));
    }
    // The three interactions were checked alone; as a list they sit one container deeper, which
    // uses up more of the JSON nesting allowance.
    expect_round_trip(list);
    // Stops at the first seed that fails instead of repeating similar failures. After such a break
    // the depth check below may fail as well, simply because later seeds did not run.
    if (HasFailure()) break;
  }
  // The seeds reach the deepest chains the generator makes.
  EXPECT_EQ(deepest, kDeepest);
}

}  // namespace
}  // namespace sketvane::doc
