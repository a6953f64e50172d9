#pragma once

// The controls a plugin declares, as the parameters of a command or the
// controls of a panel, drawn as one two-column grid: a label cell and an
// editor cell per control. The grid draws from the values it is given and
// reports at most one thing the user did per frame; its caller turns that
// into a form value or a "plugin.event".

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/json/value.hpp"
#include "engine/json/plugin_manifest.hpp"
#include "ui/theme.hpp"

namespace sketvane::ui {

struct ControlEvent {
  struct PickColour {
    std::string name;
  };
  struct SetValue {
    std::string name;
    base::json::Value value;  // null for a button
  };
  std::variant<std::monostate, PickColour, SetValue> value;
};

// The grid's rows: a run of consecutive buttons is one row, every other
// control a row of its own. Each row holds indices into `controls`.
std::vector<std::vector<std::size_t>> control_rows(std::span<const engine::Param> controls);

// The value a control shows: its entry in `values`, else its default.
base::json::Value control_value(const engine::Param& control, const base::json::Value& values);

// What a number typed or dragged into a number control reports: a
// non-finite number is refused by the normaliser like any other bad value,
// a number past a bound is clamped. None when the value is refused.
std::optional<base::json::Value> number_report(const engine::Param& control, double typed);
// What a committed colour text reports: the normalised "#RRGGBB" or
// "#RRGGBBAA", none when it is not a colour.
std::optional<base::json::Value> colour_report(const engine::Param& control, std::string_view typed);

// Draws the grid of `controls` under the identity `key` (the plugin id for
// a panel, plugin id "/" command id for a form).
ControlEvent plugin_controls(std::string_view key, std::span<const engine::Param> controls,
                             const base::json::Value& values, const UiTokens& tokens);

}  // namespace sketvane::ui
