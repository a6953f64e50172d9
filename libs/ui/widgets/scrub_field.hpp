#pragma once

// The numeric field of the property panels: one 24-point row showing a
// number and its unit, changed by dragging its lead sideways, by typing a
// number or a small expression, by the arrow keys, or bound to a variable.
// The field changes nothing itself: it reports what the user did this
// frame and the panel turns that into commands.

#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "ui/icons.hpp"
#include "ui/widget_memory.hpp"
#include "ui/widgets/field_number.hpp"
#include "ui/widgets/variable_chip.hpp"
#include "ui/window_model.hpp"

namespace sketvane::ui {

struct LeadText {
  std::string text;  // "W", "H", "X", ...
};
struct LeadIcon {
  Icon icon = Icon::CornerRadius;
  std::string name;
};
struct LeadNone {};
struct LeadHidden {
  std::string name;
};
using FieldLead = std::variant<LeadText, LeadIcon, LeadNone, LeadHidden>;

// max(12 + 7 × characters, 24) for a text, 24 for an icon, else 6.
float lead_width(const FieldLead& lead);
// The name announced for the field; "W" and "H" become "Width" and
// "Height", translated.
std::string lead_accessible_name(const FieldLead& lead);

struct NotBindable {};
struct Unbound {};
struct BoundVariable {
  std::string name;  // the bound variable's display name
};
using FieldBinding = std::variant<NotBindable, Unbound, BoundVariable>;

struct ScrubResult {
  FieldResponse change = FieldUnchanged{};
  BindAction bind = NoBindAction{};
};

// Draws the field in the current layout and reports this frame's action.
// `value` is absent when the selected layers differ; `mixed_text` is shown
// then, and a drag starts from `mixed_start` when one is given (the first
// layer's value). The same `id` must be passed every frame.
ScrubResult scrub_field(WidgetId id, const FieldLead& lead, std::optional<double> value,
                        std::string_view unit, float width, double step, const FieldBinding& binding,
                        std::string_view mixed_text, std::optional<double> mixed_start = std::nullopt);

// The pointer's raw horizontal motion this frame in points, which the
// window shell stores when the system reports it; scrubbing uses it while
// the pointer is pinned at a window edge.
// Whether one of the kit's typed fields (a numeric field or a one-line text
// field) was typed into in this frame or the one before: its Tab and
// Shift+Tab are its own then.
bool numeric_field_typing(const WidgetMemory& memory);

void store_raw_pointer_motion(WidgetMemory& memory, float dx_points);

// What the chip of a bound field shows for the field's lead.
ChipLabel chip_label_of(const FieldLead& lead);

}  // namespace sketvane::ui
