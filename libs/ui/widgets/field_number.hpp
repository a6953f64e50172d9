#pragma once

// Numbers in the property panels' fields: how a value is written, what a
// typed entry (read by `parse_numeric_entry`) does to the field's value, and
// the arithmetic of scrubbing and stepping. Nothing here draws; the numeric
// field and its tests share these rules.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "ui/typography/numeric_entry.hpp"
#include "ui/widget_memory.hpp"

namespace sketvane::ui {

// The one rule by which fields turn numbers into text: rounded to two
// decimals; a whole result as a 64-bit integer (saturating), any other in
// the shortest plain decimal that reads back exactly. Not finite: empty.
std::string format_field_number(double value);

// What a numeric field reports for one frame (these were `SetValue`,
// `ApplyOp`, `NoChange` and `ValueChange`):
// - `FieldEdit`: a value in the field's display unit, committed at once
//   (kind Set: `scrubbing` false) or the value while the field is dragged
//   (kind Scrub: `scrubbing` true, `released` on the frame the drag ends);
// - `FieldArithmetic`: a typed operation for layers whose values differ
//   (the field shows "Mixed"): each layer's own value `op` `value`;
// - `FieldUnchanged`: nothing to do.
// A response carrying a `FieldEdit` is the `Direct` response.
struct FieldEdit {
  double value = 0;
  bool scrubbing = false;  // from a drag on the lead
  bool released = false;   // the drag ended this frame
  friend bool operator==(const FieldEdit&, const FieldEdit&) = default;
};
struct FieldArithmetic {
  ArithOp op = ArithOp::Add;
  double value = 0;
  friend bool operator==(const FieldArithmetic&, const FieldArithmetic&) = default;
};
struct FieldUnchanged {
  friend bool operator==(const FieldUnchanged&, const FieldUnchanged&) = default;
};
using FieldResponse = std::variant<FieldEdit, FieldArithmetic, FieldUnchanged>;

// What committing the typed `buffer` reports: nothing when it equals
// `kept` or cannot be read; an absolute number or an operator applied to
// the value as `FieldEdit`; an operator without a value as `FieldArithmetic`.
FieldResponse commit_field_text(std::string_view buffer, std::string_view kept, std::optional<double> value,
                                std::string_view unit);

// An arrow key while typing: the typed text (or the value changed by a
// typed operator) moved by `delta`. `text` is the new buffer when the
// buffer changes.
struct FieldTextStep {
  FieldResponse change = FieldUnchanged{};
  std::optional<std::string> text;
};
FieldTextStep step_field_text(std::string_view buffer, std::optional<double> value, std::string_view unit,
                              double delta);

// value op operand; none when dividing by 0, when the operand is not finite
// or when the result is not finite.
std::optional<double> apply_field_op(double value, ArithOp op, double operand);

// round(v × 10⁶) / 10⁶ when that is finite, else v.
double round_to_micro(double v);

// The value of a drag that began at `start` and has moved the value by
// `accumulated`, snapped to the quantum (step, or step / 10 with Alt). The
// start value when the quantum is not a positive finite number or the
// result is not finite.
double scrub_value(double start, double accumulated, double step, bool alt);

// Change per point of drag: ×10 with Shift, ×0.1 with Alt, ×1 with both
// or neither.
double scrub_rate(bool shift, bool alt);

struct FieldSteps {
  double small = 1;
  double large = 10;
  friend bool operator==(const FieldSteps&, const FieldSteps&) = default;
};
// The arrow-key steps of a field: `step` and 10 × `step`, or the nudge
// amounts of the preferences for a plain unitless field of step 1.
FieldSteps field_steps(double step, std::string_view unit, std::optional<std::pair<double, double>> nudge);

// value + delta rounded to six decimals; the old value when the sum is not
// finite.
double stepped_value(double value, double delta);

// ---- the edit state of numeric fields in the widget memory

// Starts text editing: the buffer (empty when absent) under `edit_id`, the
// value's text under `kept_id` (empty without a finite value), and the
// field's "selectall" flag set unless the edit starts by typing.
void begin_field_edit(WidgetMemory& memory, WidgetId edit_id, std::optional<std::string> initial,
                      WidgetId kept_id, std::optional<double> value, WidgetId field_id, bool typing);
// Stores `text` as the kept text and asks for the whole buffer to be
// selected on the next frame.
void store_field_edit_text(WidgetMemory& memory, WidgetId kept_id, std::string text, WidgetId field_id);
// The field's "selectall" flag; false when none is stored.
bool read_select_all(const WidgetMemory& memory, WidgetId field_id);

// The preferences' small and large nudge amounts under "field_nudge", which
// the editor frame stores every frame.
void store_field_nudge(WidgetMemory& memory, double small, double large);
std::optional<std::pair<double, double>> read_field_nudge(const WidgetMemory& memory);

}  // namespace sketvane::ui
