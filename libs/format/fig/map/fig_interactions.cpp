/*
 * Turns the prototype interactions of a decoded .fig layer into JSON reactions, each pairing one
 * trigger with a list of actions. map_fig_interactions is the outermost step: it builds the
 * trigger itself and passes each action to map_fig_action, which calls itself for conditional
 * blocks and uses map_fig_transition, and through it map_fig_easing, for moves to another node. An
 * action that can't be mapped comes back as nullopt and is left out by its caller, and an
 * interaction left with no actions is dropped too. The FigContext is only passed along so that
 * unsupported action kinds can add a warning.
 */
#include "format/fig/map/fig_interactions.hpp"

#include <array>
#include <cmath>
#include <string>
#include <utility>

#include "format/fig/map/fig_variables.hpp"

namespace sketvane::format {

namespace json = base::json;

namespace {

// Seconds as whole milliseconds, halves away from zero.
double milliseconds(double seconds) { return std::round(seconds * 1000); }

// Keeps the key in the output with a JSON null when there is no id, where other optional fields
// here are left out altogether.
json::Value id_or_null(const std::optional<std::string>& id) { return id ? json::Value(*id) : json::Value(); }

std::optional<std::string> guid_entry(const FigValue& value, std::string_view name) {
  const FigValue* v = first_entry(value, name);
  return v ? guid_from_fields(*v) : std::nullopt;
}

// Doubles as the check that a side is known: anything but the four exact names gives nullopt,
// which map_fig_transition relies on for its fallback.
std::optional<std::string_view> opposite_side(std::string_view side) {
  if (side == "LEFT") return "RIGHT";
  if (side == "RIGHT") return "LEFT";
  if (side == "TOP") return "BOTTOM";
  if (side == "BOTTOM") return "TOP";
  return std::nullopt;
}

json::Value coordinate(const FigValue* value) {
  auto n = fig_finite_number(value);
  return n ? fig_json_number(*n) : json::Value();
}

}  // namespace

// Entries that give no finite number are skipped without leaving a gap, so the result can be
// shorter than the list and later numbers move up. A value that isn't an array gives an empty
// vector.
std::vector<double> numbers_from_list(const FigValue& value) {
  std::vector<double> out;
  if (const FigArray* items = value.as_array())
    for (const FigValue& item : *items)
      if (auto n = fig_finite_number(&item)) out.push_back(*n);
  return out;
}

// Always returns an object with a type. Names are matched exactly against the table, so
// INOUT_CUBIC becomes EASE_IN_AND_OUT, while a missing or unlisted name keeps the EASE_OUT
// default.
json::Value map_fig_easing(const FigValue& action) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 9> kNames{{
      {"LINEAR", "LINEAR"},
      {"EASE_IN", "EASE_IN"},
      {"IN_CUBIC", "EASE_IN"},
      {"INOUT_CUBIC", "EASE_IN_AND_OUT"},
      {"IN_BACK_CUBIC", "EASE_IN_BACK"},
      {"OUT_BACK_CUBIC", "EASE_OUT_BACK"},
      {"INOUT_BACK_CUBIC", "EASE_IN_AND_OUT_BACK"},
      {"CUSTOM_CUBIC", "CUSTOM_CUBIC_BEZIER"},
      {"GENTLE_SPRING", "GENTLE"},
  }};
  std::string_view type = "EASE_OUT";
  if (auto name = fig_text(first_entry(action, "easingType")))
    for (const auto& [fig, rest] : kNames)
      if (*name == fig) type = rest;
  json::Object easing{{"type", json::Value(type)}};
  if (type == "CUSTOM_CUBIC_BEZIER") {
    const FigValue* function = first_entry(action, "easingFunction");
    auto points = function ? numbers_from_list(*function) : std::vector<double>();
    // The four control values are read by index, so a shorter list must not get past here. The
    // easing then keeps its CUSTOM_CUBIC_BEZIER type but carries no points.
    if (points.size() >= 4)
      easing.insert("easingFunctionCubicBezier",
                    json::Value(json::Object{{"x1", fig_json_number(points[0])},
                                             {"y1", fig_json_number(points[1])},
                                             {"x2", fig_json_number(points[2])},
                                             {"y2", fig_json_number(points[3])}}));
  }
  return json::Value(std::move(easing));
}

// Returns nullopt when there is nothing to animate, and map_fig_action then writes the node action
// without a transition key. Direction is set only for the prefixed kinds, so dissolve, smart and
// scroll animations have none.
std::optional<json::Value> map_fig_transition(const FigValue& action) {
  auto kind = fig_text(first_entry(action, "transitionType"));
  if (!kind) return std::nullopt;
  std::string_view type;
  std::optional<std::string_view> direction;
  if (*kind == "FADE" || *kind == "DISSOLVE") {
    type = "DISSOLVE";
  } else if (*kind == "MAGIC_MOVE" || *kind == "SMART_ANIMATE") {
    type = "SMART_ANIMATE";
  } else if (*kind == "SCROLL_ANIMATE") {
    type = "SCROLL_ANIMATE";
  } else {
    struct Prefix {
      std::string_view prefix, type;
      bool entering;
    };
    static constexpr std::array<Prefix, 5> kPrefixes{{{"SLIDE_FROM_", "SLIDE_IN", true},
                                                      {"PUSH_FROM_", "PUSH", true},
                                                      {"MOVE_FROM_", "MOVE_IN", true},
                                                      {"SLIDE_OUT_TO_", "SLIDE_OUT", false},
                                                      {"MOVE_OUT_TO_", "MOVE_OUT", false}}};
    // No prefix in the table begins another, so at most one can match and the table order doesn't
    // matter. SLIDE_FROM_LEFT gives SLIDE_IN with direction RIGHT, SLIDE_OUT_TO_LEFT gives
    // SLIDE_OUT with direction LEFT, and an unknown side gives TOP in both cases.
    for (const Prefix& p : kPrefixes) {
      if (!kind->starts_with(p.prefix)) continue;
      const std::string_view side = kind->substr(p.prefix.size());
      type = p.type;
      // Entering motions are named by where they come from, the REST form
      // by where they move to.
      if (auto opposite = opposite_side(side))
        direction = p.entering ? *opposite : side;
      else
        direction = "TOP";
      break;
    }
    // Instant and unknown kinds have no transition to show.
    if (type.empty()) return std::nullopt;
  }
  // The REST side bounds the duration; a negative one reaches it as read.
  const auto seconds = fig_finite_number(first_entry(action, "transitionDuration"));
  // The source holds seconds, so 0.25 becomes 250; a missing or unusable duration becomes 300 ms.
  const double duration = seconds ? milliseconds(*seconds) : 300.0;
  json::Object out{{"type", json::Value(type)}, {"duration", fig_json_number(duration)}, {"easing", map_fig_easing(action)}};
  if (direction) out.insert("direction", json::Value(*direction));
  return json::Value(std::move(out));
}

// Depth counts the conditionals around this action: map_fig_interactions starts at 0 and each
// nested block adds one. A missing connectionType is handled like INTERNAL_NODE and goes on to the
// node mapping at the end.
std::optional<json::Value> map_fig_action(FigContext& context, const FigValue& action, std::uint32_t depth) {
  const FigObject* fields = action.as_object();
  if (fields == nullptr || fields->empty()) return std::nullopt;
  const std::optional<std::string_view> kind = fig_text(first_entry(action, "connectionType"));
  if (kind && *kind != "INTERNAL_NODE") {
    if (*kind == "URL") {
      auto url = fig_text(first_entry(action, "connectionURL"));
      if (!url) return std::nullopt;
      // Kept as written: the player checks the scheme when it opens one.
      return json::Value(json::Object{{"type", json::Value("URL")}, {"url", json::Value(*url)}});
    }
    if (*kind == "BACK" || *kind == "CLOSE") return json::Value(json::Object{{"type", json::Value(*kind)}});
    if (*kind == "NONE") return std::nullopt;
    if (*kind == "SET_VARIABLE") {
      std::optional<std::string> id;
      if (const FigValue* target = first_entry(action, "targetVariable")) {
        if (const FigValue* inner = first_entry(*target, "id")) id = nested_guid_from_fields(*inner);
      }
      // The id nested in targetVariable wins; targetVariableID is read only when that gave
      // nothing. If both fail the action is still written, with a null variableId.
      if (!id) id = guid_entry(action, "targetVariableID");
      json::Object out{{"type", json::Value("SET_VARIABLE")}, {"variableId", id_or_null(id)}};
      if (const FigValue* data = first_entry(action, "targetVariableData"))
        if (auto value = map_fig_variable_data(*data, 0)) out.insert("variableValue", std::move(*value));
      return json::Value(std::move(out));
    }
    if (*kind == "SET_VARIABLE_MODE") {
      const FigValue* set = first_entry(action, "targetVariableSetID");
      return json::Value(json::Object{{"type", json::Value("SET_VARIABLE_MODE")},
                                      {"variableCollectionId", id_or_null(set ? nested_guid_from_fields(*set) : std::nullopt)},
                                      {"variableModeId", id_or_null(guid_entry(action, "targetVariableModeID"))}});
    }
    // The depth test bounds the recursion on deeply nested input. A conditional beyond the limit
    // skips this branch and ends at the warning below, like an unsupported kind.
    if (*kind == "CONDITIONAL" && depth <= kFigConditionalDepthLimit) {
      json::Array blocks;
      if (const FigValue* list = first_entry(action, "conditionalActions"); list && list->as_array()) {
        // Every list entry yields a block, even one that is empty or not an object, which gets an
        // empty actions array. The output blocks therefore keep the number and order of the source
        // blocks.
        for (const FigValue& block : *list->as_array()) {
          json::Array actions;
          const FigObject* block_fields = block.as_object();
          if (block_fields != nullptr && !block_fields->empty())
            if (const FigValue* inner = first_entry(block, "actions"); inner && inner->as_array())
              for (const FigValue& a : *inner->as_array())
                if (auto mapped = map_fig_action(context, a, depth + 1)) actions.push_back(std::move(*mapped));
          json::Object out{{"actions", json::Value(std::move(actions))}};
          // A condition that is present but can't be mapped becomes an empty object, so the block
          // stays distinct from one that has no condition at all, where the key is missing.
          if (const FigValue* condition = first_entry(block, "condition"))
            out.insert("condition", map_fig_variable_data(*condition, 0).value_or(json::Value(json::Object())));
          blocks.push_back(json::Value(std::move(out)));
        }
      }
      return json::Value(
          json::Object{{"type", json::Value("CONDITIONAL")}, {"conditionalBlocks", json::Value(std::move(blocks))}});
    }
    add_named_warning(context, fig_spoken_name(*kind), " prototype actions are not imported from .fig files yet");
    return std::nullopt;
  }

  // A node action needs a destination, so without a readable id the whole action is dropped, with
  // no warning.
  auto destination = guid_entry(action, "transitionNodeID");
  if (!destination) return std::nullopt;
  std::string_view navigation = fig_text(first_entry(action, "navigationType")).value_or("NAVIGATE");
  if (navigation == "SWAP_STATE") navigation = "CHANGE_TO";
  json::Object out{{"type", json::Value("NODE")},
                   {"destinationId", json::Value(*destination)},
                   {"navigation", json::Value(navigation)}};
  if (auto transition = map_fig_transition(action)) out.insert("transition", std::move(*transition));
  // Written only when the source holds a real bool, so an explicit false is kept and an absent
  // value stays absent.
  if (const FigValue* keep = first_entry(action, "transitionPreserveScroll"))
    if (const bool* b = std::get_if<bool>(&keep->kind)) out.insert("preserveScrollPosition", json::Value(*b));
  if (const FigValue* position = first_entry(action, "overlayRelativePosition"))
    out.insert("overlayRelativePosition",
               json::Value(json::Object{{"x", coordinate(first_entry(*position, "x"))},
                                        {"y", coordinate(first_entry(*position, "y"))}}));
  return json::Value(std::move(out));
}

// Adds the interactions key to the layer only when at least one reaction survives; otherwise the
// layer is left untouched.
void map_fig_interactions(FigContext& context, json::Object& layer, FigStack stack) {
  const FigValue* list = stack_entry(stack, "prototypeInteractions");
  const FigArray* items = list ? list->as_array() : nullptr;
  if (items == nullptr) return;
  json::Array reactions;
  for (const FigValue& interaction : *items) {
    if (fig_is_true(first_entry(interaction, "isDeleted"))) continue;
    const FigValue* event = first_entry(interaction, "event");
    // An event that isn't an object is treated as missing, which leaves a plain ON_CLICK trigger
    // with no timeout or key data.
    if (event != nullptr && event->as_object() == nullptr) event = nullptr;
    std::string_view type = "ON_CLICK";
    if (auto kind = fig_text(first_entry(event, "interactionType"))) {
      // Three names are translated and any other is passed through unchanged, so a new interaction
      // type reaches the output under its .fig name.
      type = *kind == "DRAG" ? "ON_DRAG" : *kind == "MOUSE_IN" ? "MOUSE_ENTER" : *kind == "MOUSE_OUT" ? "MOUSE_LEAVE" : *kind;
    }
    json::Object trigger{{"type", json::Value(type)}};
    if (event != nullptr) {
      if (auto timeout = fig_finite_number(first_entry(*event, "transitionTimeout")))
        trigger.insert("timeout", fig_json_number(milliseconds(*timeout)));
      if (const FigValue* key = first_entry(*event, "keyTrigger")) {
        json::Array codes;
        if (const FigValue* list_of_codes = first_entry(*key, "keyCodes"); list_of_codes && list_of_codes->as_array())
          for (double code : numbers_from_list(*list_of_codes)) codes.push_back(fig_json_number(code));
        // Added whenever keyTrigger exists, so the array may be empty.
        trigger.insert("keyCodes", json::Value(std::move(codes)));
        // Any device name containing KEYBOARD is reduced to KEYBOARD; other names are kept as
        // read.
        if (auto device = fig_text(first_entry(*key, "triggerDevice")))
          trigger.insert("device",
                         json::Value(device->find("KEYBOARD") != std::string_view::npos ? std::string_view("KEYBOARD") : *device));
      }
    }
    json::Array actions;
    if (const FigValue* list_of_actions = first_entry(interaction, "actions"); list_of_actions && list_of_actions->as_array())
      for (const FigValue& action : *list_of_actions->as_array())
        if (auto mapped = map_fig_action(context, action, 0)) actions.push_back(std::move(*mapped));
    // A trigger with no mapped action would do nothing, so the interaction is skipped.
    if (actions.empty()) continue;
    reactions.push_back(json::Value(json::Object{{"trigger", json::Value(std::move(trigger))},
                                                 {"actions", json::Value(std::move(actions))}}));
  }
  if (!reactions.empty()) layer.insert("interactions", json::Value(std::move(reactions)));
}

}  // namespace sketvane::format
