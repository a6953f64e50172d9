#pragma once

// Prototype interactions as .fig PrototypeInteraction messages: the
// trigger as an event, each action that the format can hold as an action,
// with the interaction's animation on every action that leads to a layer;
// and the layer fields that follow the layout fields: export settings,
// interactions, scrolling, a flow starting there, the overlay settings of
// an overlay, and the component properties it consumes.

#include <optional>
#include <string_view>

#include "doc/prototype/prototype.hpp"
#include "doc/tree/node.hpp"
#include "format/fig/export/fig_export_state.hpp"
#include "format/fig/fig_value.hpp"

namespace sketvane::format {

inline constexpr std::string_view kFigMissingDestinationNote =
    "prototype actions whose destination isn't written were left out";
inline constexpr std::string_view kFigSpringNote = "spring animations other than Gentle were written as ease out";
inline constexpr std::string_view kFigKeyCodeNote = "key triggers on keys the format has no code for were left out";
inline constexpr std::string_view kFigScrollOffsetNote = "scroll-to offsets were left out";
inline constexpr std::string_view kFigUnplacedAnimationNote =
    "animations of interactions without an action that leads to a layer were left out";
inline constexpr std::string_view kFigVariableActionNote =
    "variable and conditional prototype actions were left out";
inline constexpr std::string_view kFigWebpNote = "WebP export settings were written as PNG";
inline constexpr std::string_view kFigExportOptionsNote = "print and SVG options of export settings were left out";

// The linked fields of an action that leads to `dest`; none, with a note,
// when the destination has no record.
std::optional<FigValue> fig_navigation_action(FigExportState& state, const doc::Interaction& animation,
                                              doc::NodeId dest, std::string_view navigation_type);

// One action; none when the format cannot hold it.
std::optional<FigValue> fig_prototype_action(FigExportState& state, const doc::Interaction& interaction,
                                             const doc::Action& action);

// One interaction; none when its trigger has no form in the format or no
// action is left.
std::optional<FigValue> fig_prototype_interaction(FigExportState& state, const doc::Interaction& interaction);

// The KeyTrigger message of a key text; none for a key without a code.
std::optional<FigValue> fig_key_trigger(std::string_view key);

// exportSettings, prototypeInteractions, scrollDirection, scrollBehavior,
// prototypeStartingPoint, the overlay fields and parameterConsumptionMap.
void fig_export_and_prototype_fields(FigExportState& state, const doc::Node& node, FigObject& fields);

}  // namespace sketvane::format
