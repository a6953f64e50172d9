/*
 * Turns one element of a layer's interactions into a document interaction. rest_interaction maps
 * the trigger first, then hands each action to map_rest_action, which picks a helper by type and
 * recurses with map_rest_conditional for nested blocks. They share the import context, used for id
 * lookups and counted notes, and one `slot` pointer that keeps the first transition found at any
 * nesting level. The transition is therefore built last, once all actions were read. Layers and
 * variables must already be in the context, because an id that isn't found there drops its action.
 */
#include <algorithm>
#include <cmath>
#include <limits>

#include "base/utf8.hpp"
#include "doc/prototype/key_trigger.hpp"
#include "format/rest/proto/rest_prototype.hpp"
#include "format/rest/rest_names.hpp"
#include "format/rest/rest_readers.hpp"
#include "format/rest/variables_json.hpp"

namespace sketvane::format {

namespace {

using base::json::Value;
using doc::Action;

// Blocks past this count are ignored without a note.
constexpr std::size_t kMaxBlocks = 64;
// Bounds each axis of a manual overlay offset, in both directions.
constexpr double kOffsetLimit = 100'000;
// In milliseconds. It also keeps the cast in clamped_ms inside the 32-bit range.
constexpr double kTimeLimit = 60'000;

// Used both for a missing type and for an unknown one, so the two add up under one note.
constexpr std::string_view kUnknownAction = "prototype actions of unknown types were skipped";
constexpr std::string_view kVideoAction = "video actions are not supported and were skipped";
constexpr std::string_view kNoDestination =
    "prototype actions without a destination in the file were skipped";
constexpr std::string_view kUnknownNavigation = "prototype navigations of unknown types were skipped";
constexpr std::string_view kTooDeep = "conditional prototype actions nested too deeply were skipped";
constexpr std::string_view kBadCondition =
    "conditional prototype actions with conditions that can't be evaluated were skipped";
constexpr std::string_view kSetUnknownVariable =
    "set-variable actions on variables that aren't in the variables JSON were skipped";
constexpr std::string_view kSetWithoutValue = "set-variable actions without a value were skipped";
constexpr std::string_view kSetBadExpression =
    "set-variable actions with values that can't be evaluated were skipped";
constexpr std::string_view kSetWrongValue =
    "set-variable actions with values that don't fit the variable were skipped";
constexpr std::string_view kUnknownMode =
    "set-variable-mode actions on collections or modes that aren't in the variables JSON were skipped";

// A missing member or one that isn't an array gives an empty span, so callers can loop without
// checking. The span doesn't own its elements, so `object` has to outlive it.
std::span<const Value> first_elements(const Value& object, std::string_view key) {
  return rest_member(object, key).is_array() ? rest_array(object, key) : std::span<const Value>{};
}

// Checks the destination before the navigation kind, so an action that fails on both counts only
// the destination note.
std::optional<Action> node_action(RestImportContext& state, const Value& action) {
  const auto ref = rest_string(action, "destinationId");
  const auto found = ref ? state.layer_ids.find(*ref) : std::nullopt;
  if (!found) {
    bump_name_use(state.warnings, kNoDestination);
    return std::nullopt;
  }
  const doc::NodeId dest = *found;
  const auto navigation = rest_string(action, "navigation");
  // A missing navigation means a plain navigate. A "preserveScrollPosition" that isn't a boolean,
  // such as "yes", reads as false.
  if (!navigation || *navigation == "NAVIGATE")
    return Action{Action::Navigate{dest, rest_bool(action, "preserveScrollPosition").value_or(false)}};
  if (*navigation == "SWAP") return Action{Action::SwapOverlay{dest}};
  if (*navigation == "SCROLL_TO") return Action{Action::ScrollTo{dest, std::nullopt}};
  if (*navigation == "CHANGE_TO") return Action{Action::ChangeTo{dest}};
  if (*navigation != "OVERLAY") {
    bump_name_use(state.warnings, kUnknownNavigation);
    return std::nullopt;
  }
  Action::OpenOverlay overlay{.dest = dest};
  // The overlay's look is stored on the destination layer, not on the action. A destination
  // without an entry here keeps the defaults of OpenOverlay.
  if (const auto target = state.overlay_ids.find(*ref); target != state.overlay_ids.end()) {
    const Value& layer = *target->second;
    if (const auto position = rest_string(layer, "overlayPositionType"))
      overlay.position = overlay_position_from_name(*position).value_or(doc::OverlayPosition::Center);
    const auto outside = rest_string(layer, "overlayBackgroundInteraction");
    // A missing setting closes on an outside click; a present one does so only with this exact
    // value.
    overlay.close_on_outside = !outside || *outside == "CLOSE_ON_CLICK_OUTSIDE";
    const Value& background = rest_member(layer, "overlayBackground");
    if (rest_text(background, "type") == "SOLID_COLOR")
      overlay.background = rest_color(rest_member(background, "color"));
  }
  // Runs after the layer was read, because the position comes from there. Other positions ignore
  // the offset. An x of 250000 becomes 100000, while a y of -3 stays.
  if (overlay.position == doc::OverlayPosition::Manual) {
    if (const auto point = rest_point(rest_member(action, "overlayRelativePosition")))
      overlay.offset = geom::Point{std::clamp(point->x, -kOffsetLimit, kOffsetLimit),
                                   std::clamp(point->y, -kOffsetLimit, kOffsetLimit)};
  }
  return Action{std::move(overlay)};
}

// Sets either a literal or an expression, never both. The literal is read by the variable's
// declared type, not by the type named in the action.
std::optional<Action> set_variable(RestImportContext& state, const Value& action) {
  const auto id = rest_string(action, "variableId");
  // A missing id and an unknown id both end at end(), so one check covers them.
  const auto type = id ? state.variable_types.find(*id) : state.variable_types.end();
  if (type == state.variable_types.end()) {
    bump_name_use(state.warnings, kSetUnknownVariable);
    return std::nullopt;
  }
  const Value& given = rest_member(action, "variableValue");
  if (!given.is_object()) {
    bump_name_use(state.warnings, kSetWithoutValue);
    return std::nullopt;
  }
  // Null when the object has no "value"; that case falls through to the note on values that don't
  // fit.
  const Value* value = given.find("value");
  const bool alias = value && rest_alias_id(*value);
  if (alias || (value && rest_string(*value, "expressionFunction"))) {
    // Passes `given` and not `value`, because map_rest_expression looks up "value" itself.
    auto expr = map_rest_expression(state, given, 0);
    if (!expr) {
      // Comes on top of a note the expression may have counted: an alias to an unknown variable
      // gives two notes.
      bump_name_use(state.warnings, kSetBadExpression);
      return std::nullopt;
    }
    return Action{Action::SetVariable{type->first, std::nullopt, std::move(*expr)}};
  }
  auto read = value ? rest_variable_value(type->second, *value) : std::nullopt;
  // A text such as "three" for a number variable ends here. An alias result is refused too, since
  // usable aliases took the expression path above.
  if (!read || std::holds_alternative<doc::VariableValue::Alias>(read->value)) {
    bump_name_use(state.warnings, kSetWrongValue);
    return std::nullopt;
  }
  return Action{Action::SetVariable{type->first, std::move(*read), std::nullopt}};
}

// The mode has to be listed under the named collection; a mode of another collection is refused
// with the same note as an unknown one.
std::optional<Action> set_variable_mode(RestImportContext& state, const Value& action) {
  const auto collection = rest_string(action, "variableCollectionId");
  const auto mode = rest_string(action, "variableModeId");
  const auto modes = collection ? state.collection_modes.find(*collection) : state.collection_modes.end();
  if (!mode || modes == state.collection_modes.end() ||
      std::ranges::find(modes->second, *mode) == modes->second.end()) {
    bump_name_use(state.warnings, kUnknownMode);
    return std::nullopt;
  }
  return Action{Action::SetVariableMode{std::string(*collection), std::string(*mode)}};
}

// Limits the value to 0 through 60000 and drops the fraction: 100000 gives 60000, -5 gives 0 and
// 0.7 gives 0. The fallback is used only when there is no number, and is returned unclamped.
std::uint32_t clamped_ms(std::optional<double> value, std::uint32_t fallback) {
  if (!value) return fallback;
  return static_cast<std::uint32_t>(std::clamp(*value, 0.0, kTimeLimit));
}

// Has to list the same codes as the flags set in key_of; a code missing here would be taken for
// the main key.
bool is_modifier(std::int64_t code) {
  return code == 16 || code == 17 || code == 18 || code == 91 || code == 92 || code == 93 || code == 224;
}

// The code without its fraction; NaN is 0 and codes past the 64-bit range
// are its ends.
std::int64_t whole(double code) {
  // A double holds 2^63 exactly but not the largest 64-bit integer, so the upper test uses >=
  // against this value. Casting a double outside the range is undefined behaviour.
  constexpr double kEnd = 9223372036854775808.0;  // 2^63
  // Has to come first: NaN fails both comparisons below and would reach the cast.
  if (std::isnan(code)) return 0;
  if (code >= kEnd) return std::numeric_limits<std::int64_t>::max();
  // Strict, because -2^63 itself fits.
  if (code < -kEnd) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(code);
}

// Gives the key text of a trigger: a button name for a gamepad, or a combination such as
// "Ctrl+Shift+A" for a keyboard.
std::optional<std::string> key_of(RestImportContext& state, const Value& trigger) {
  std::vector<double> codes;
  for (const Value& element : first_elements(trigger, "keyCodes")) {
    // A number that can't be read as a double stays in the list as NaN. It still counts as a code,
    // so a gamepad trigger holding it is refused.
    if (element.is_number()) codes.push_back(element.number_as_f64().value_or(NAN));
  }
  // A missing device counts as a keyboard.
  if (const auto device = rest_string(trigger, "device"); device && *device != "KEYBOARD") {
    // Proves that the single code is a whole number from 0 to 16 before it is cast to an index;
    // 2.5 or two codes fail. The name table needs at least 17 entries for this.
    const bool one = codes.size() == 1 && codes[0] >= 0 && codes[0] <= 16 && std::floor(codes[0]) == codes[0];
    if (!one) {
      bump_name_use(state.warnings,
                    "gamepad triggers without exactly one known controller button were skipped");
      return std::nullopt;
    }
    return std::string(doc::kGamepadButtonNames[static_cast<std::size_t>(codes[0])]);
  }
  std::optional<std::string> name;
  // Searches from the end for the last code that isn't a modifier: [65, 17] skips 17 and takes 65.
  for (auto it = codes.rbegin(); it != codes.rend(); ++it) {
    const std::int64_t code = whole(*it);
    if (is_modifier(code)) continue;
    name = key_name_from_code(static_cast<double>(code));
    // Stops even when the code has no name, so an earlier key never stands in for an unsupported
    // last one.
    break;
  }
  if (!name) {
    bump_name_use(state.warnings, "key triggers without a supported key were skipped");
    return std::nullopt;
  }
  doc::KeyCombo combo{.key = std::move(*name)};
  // Modifiers count wherever they stand in the list, before or after the main key.
  for (const double c : codes) {
    const std::int64_t code = whole(c);
    combo.ctrl = combo.ctrl || code == 17;
    combo.alt = combo.alt || code == 18;
    combo.shift = combo.shift || code == 16;
    combo.cmd = combo.cmd || code == 91 || code == 92 || code == 93 || code == 224;
  }
  return doc::key_trigger_text(combo);
}

// Each path that returns none has counted a note, here or in key_of, so the caller drops the
// interaction without adding one.
std::optional<doc::Trigger> trigger_of(RestImportContext& state, const Value& trigger) {
  const std::string_view type = rest_text(trigger, "type");
  using T = doc::Trigger;
  if (type == "ON_CLICK") return T{T::OnClick{}};
  if (type == "ON_HOVER") return T{T::OnHover{}};
  if (type == "ON_PRESS") return T{T::OnPress{}};
  if (type == "ON_DRAG") return T{T::OnDrag{}};
  if (type == "MOUSE_ENTER") return T{T::MouseEnter{}};
  if (type == "MOUSE_LEAVE") return T{T::MouseLeave{}};
  if (type == "MOUSE_DOWN") return T{T::MouseDown{}};
  if (type == "MOUSE_UP") return T{T::MouseUp{}};
  if (type == "AFTER_TIMEOUT") return T{T::AfterDelay{clamped_ms(rest_number(trigger, "timeout"), 0)}};
  if (type == "ON_KEY_DOWN" || type == "ON_KEY_UP") {
    auto key = key_of(state, trigger);
    if (!key) return std::nullopt;
    // Counted only once the key was read, so a dropped trigger isn't also reported as imported.
    if (type == "ON_KEY_UP") bump_name_use(state.warnings, "key up triggers import as key presses");
    return T{T::KeyPress{std::move(*key)}};
  }
  if (type == "ON_MEDIA_HIT" || type == "ON_MEDIA_END") {
    bump_name_use(state.warnings, "video triggers are not supported and were skipped");
    return std::nullopt;
  }
  bump_name_use(state.warnings, "prototype triggers of unknown types were skipped");
  return std::nullopt;
}

doc::Direction direction_of(std::string_view name) {
  if (name == "RIGHT") return doc::Direction::Right;
  if (name == "TOP") return doc::Direction::Top;
  if (name == "BOTTOM") return doc::Direction::Bottom;
  // Covers "LEFT" as well as a missing or unknown name.
  return doc::Direction::Left;
}

}  // namespace

// `depth` is the number of conditionals around this action, 0 at the top. `slot` may be filled
// here and is never reset, so the same pointer has to be passed to all actions of an interaction.
void map_rest_action(RestImportContext& state, const Value& action, std::vector<Action>& list,
                     const Value*& slot, std::size_t depth) {
  const auto type = rest_string(action, "type");
  if (!type) {
    bump_name_use(state.warnings, kUnknownAction);
    return;
  }
  if (*type == "BACK") {
    list.push_back(Action{Action::Back{}});
  } else if (*type == "CLOSE") {
    list.push_back(Action{Action::CloseOverlay{}});
  } else if (*type == "URL") {
    const auto url = rest_string(action, "url");
    // A missing or blank URL is dropped without a note. Trimming serves only this test; the kept
    // text has its spaces.
    if (!url || base::utf8::trim_white_space(*url).empty()) return;
    std::string_view kept = *url;
    // The limit counts characters, so it is turned into a byte offset first and the cut can't
    // split a multi-byte character.
    if (const auto cut = base::utf8::char_to_byte(kept, kRestUrlLimit)) kept = kept.substr(0, *cut);
    list.push_back(Action{Action::OpenUrl{std::string(kept)}});
  } else if (*type == "NODE") {
    auto made = node_action(state, action);
    // Leaves before the slot is touched, so a dropped navigation doesn't give its transition to
    // the interaction.
    if (!made) return;
    list.push_back(std::move(*made));
    // The slot points into the JSON, which has to stay alive until rest_interaction has read the
    // transition.
    if (!slot) {
      if (const Value* transition = action.find("transition"); transition && transition->is_object())
        slot = transition;
    }
  } else if (*type == "CONDITIONAL") {
    // Depths 0 to 15 pass, which allows 16 conditionals inside each other; the 17th is dropped.
    if (depth > kRestConditionalDepth) {
      bump_name_use(state.warnings, kTooDeep);
      return;
    }
    const std::span<const Value> blocks = first_elements(action, "conditionalBlocks");
    // A lone block without a condition runs in every case, so its actions go straight onto the
    // list. The depth still grows, which keeps chains of such wrappers bounded.
    if (blocks.size() == 1 && rest_member(blocks[0], "condition").is_null()) {
      for (const Value& inner : first_elements(blocks[0], "actions"))
        map_rest_action(state, inner, list, slot, depth + 1);
      return;
    }
    if (auto conditional = map_rest_conditional(state, blocks, slot, depth))
      list.push_back(std::move(*conditional));
  } else if (*type == "SET_VARIABLE") {
    if (auto made = set_variable(state, action)) list.push_back(std::move(*made));
  } else if (*type == "SET_VARIABLE_MODE") {
    if (auto made = set_variable_mode(state, action)) list.push_back(std::move(*made));
  } else if (*type == "UPDATE_MEDIA_RUNTIME") {
    bump_name_use(state.warnings, kVideoAction);
  } else {
    bump_name_use(state.warnings, kUnknownAction);
  }
}

// Keeps the order of the blocks and ends at the first one without a condition.
std::optional<Action> map_rest_conditional(RestImportContext& state, std::span<const Value> blocks,
                                           const Value*& slot, std::size_t depth) {
  Action::Conditional out;
  for (std::size_t i = 0; i < blocks.size() && i < kMaxBlocks; ++i) {
    const Value& block = blocks[i];
    doc::ConditionalBlock read;
    const Value& condition = rest_member(block, "condition");
    if (!condition.is_null()) {
      read.condition = map_rest_expression(state, condition, 0);
      // One condition that can't be mapped drops the whole conditional, including blocks already
      // read.
      if (!read.condition) {
        bump_name_use(state.warnings, kBadCondition);
        return std::nullopt;
      }
    }
    for (const Value& inner : first_elements(block, "actions"))
      map_rest_action(state, inner, read.actions, slot, depth + 1);
    // Read before the move below, which may leave `read` without its condition. Blocks after this
    // one aren't looked at and count no notes.
    const bool last = !read.condition;
    out.blocks.push_back(std::move(read));
    if (last) break;
  }
  // An empty block stays in its place as long as another block has an action. With no blocks at
  // all the test also holds and gives none.
  if (std::ranges::none_of(out.blocks, [](const doc::ConditionalBlock& b) { return !b.actions.empty(); }))
    return std::nullopt;
  return Action{std::move(out)};
}

std::optional<doc::Interaction> rest_interaction(RestImportContext& state, const Value& value) {
  const Value& trigger_value = rest_member(value, "trigger");
  // A missing or malformed trigger drops the interaction without a note.
  if (!trigger_value.is_object()) return std::nullopt;
  auto trigger = trigger_of(state, trigger_value);
  if (!trigger) return std::nullopt;
  doc::Interaction out;
  out.trigger = std::move(*trigger);
  const auto delay = rest_number(trigger_value, "delay");
  // "delay" wins over "timeout" when both are numbers.
  const std::uint32_t delay_ms = clamped_ms(delay ? delay : rest_number(trigger_value, "timeout"), 0);
  using T = doc::Trigger;
  const auto& t = out.trigger.value;
  // Only these four triggers take the delay; a click with a delay of 250 leaves it unset.
  if (std::holds_alternative<T::MouseEnter>(t) || std::holds_alternative<T::MouseLeave>(t) ||
      std::holds_alternative<T::MouseDown>(t) || std::holds_alternative<T::MouseUp>(t))
    out.delay_ms = delay_ms;
  const Value* slot = nullptr;
  for (const Value& action : first_elements(value, "actions"))
    map_rest_action(state, action, out.actions, slot, 0);
  // Adds to the notes of the dropped actions, so one unknown action in an interaction counts twice
  // under different texts.
  if (out.actions.empty()) {
    bump_name_use(state.warnings, "prototype interactions without supported actions were skipped");
    return std::nullopt;
  }
  // No kept navigation had a transition object, so fixed values stand in.
  if (!slot) {
    out.transition = doc::Transition{doc::Transition::Instant{}};
    out.duration_ms = 300;
    out.easing = doc::Easing{doc::Easing::EaseOut{}};
    return out;
  }
  const doc::Direction direction = direction_of(rest_text(*slot, "direction"));
  const std::string_view kind = rest_text(*slot, "type");
  using X = doc::Transition;
  if (kind == "DISSOLVE")
    out.transition = X{X::Dissolve{}};
  else if (kind == "SMART_ANIMATE" || kind == "SCROLL_ANIMATE")
    out.transition = X{X::SmartAnimate{}};
  else if (kind == "MOVE_IN")
    out.transition = X{X::MoveIn{direction}};
  else if (kind == "MOVE_OUT")
    out.transition = X{X::MoveOut{direction}};
  else if (kind == "PUSH")
    out.transition = X{X::Push{direction}};
  else if (kind == "SLIDE_IN")
    out.transition = X{X::SlideIn{direction}};
  else if (kind == "SLIDE_OUT")
    out.transition = X{X::SlideOut{direction}};
  else {
    // A missing type lands here too. Duration and easing are still read below, so an unknown type
    // with a duration of 70000 plays instantly but stores 60000.
    out.transition = X{X::Instant{}};
    bump_name_use(state.warnings, "prototype transitions of unknown types play instantly");
  }
  out.duration_ms = clamped_ms(rest_number(*slot, "duration"), 300);
  const Value* easing = slot->find("easing");
  // An easing that isn't an object counts as missing, so rest_easing gets no name and no
  // parameters.
  if (easing && !easing->is_object()) easing = nullptr;
  out.easing = rest_easing(easing ? rest_string(*easing, "type") : std::nullopt, easing);
  return out;
}

}  // namespace sketvane::format
