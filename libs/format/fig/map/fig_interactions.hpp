#pragma once

// A layer's prototype interactions in the REST form: each interaction's
// trigger, and its actions (navigations with their transitions and easing,
// links, back and close, variable changes and conditionals) as far as the
// REST form has words for them.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "base/json/value.hpp"
#include "format/fig/map/fig_context.hpp"
#include "format/fig/map/fig_readers.hpp"

namespace sketvane::format {

// Conditional actions are expanded down to this nesting depth; one deeper
// is dropped as an action kind that is not read.
inline constexpr std::uint32_t kFigConditionalDepthLimit = 15;

// The finite numbers of a list, in order; nothing for other kinds.
std::vector<double> numbers_from_list(const FigValue& value);
// {"type"} and, for a custom curve of at least four numbers, its points.
base::json::Value map_fig_easing(const FigValue& action);
// The transition of a navigation, or none (instant, unknown or missing).
std::optional<base::json::Value> map_fig_transition(const FigValue& action);
// One action, or none when the REST form can't hold it (kinds it has no
// word for add a loss warning; actions lacking what they need don't).
std::optional<base::json::Value> map_fig_action(FigContext& context, const FigValue& action, std::uint32_t depth);
// Writes "interactions" when at least one interaction keeps an action.
void map_fig_interactions(FigContext& context, base::json::Object& layer, FigStack stack);

}  // namespace sketvane::format
