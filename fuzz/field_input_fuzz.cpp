// Text typed into a numeric field (and into line height and letter spacing
// fields): plain numbers, units, small arithmetic,
// relative operators and percentages. Whatever the text, reading it ends
// (bounded length and nesting), and what a commit or an arrow step reports
// is a finite number; a value's own text reads back as that value.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "fuzz_check.hpp"
#include "ui/typography/entry_values.hpp"
#include "ui/typography/numeric_entry.hpp"
#include "ui/widgets/field_number.hpp"

namespace ui = sketvane::ui;

namespace {

bool finite_change(const ui::FieldResponse& change) {
  if (const auto* set = std::get_if<ui::FieldEdit>(&change)) return std::isfinite(set->value);
  if (const auto* op = std::get_if<ui::FieldArithmetic>(&change)) {
    return std::isfinite(op->value) && !(op->op == ui::ArithOp::Divide && op->value == 0.0);
  }
  return true;
}

// A typed line height or letter spacing is a finite number or a text.
bool finite_or_text(const std::optional<sketvane::base::json::Value>& v) {
  if (!v) return true;
  if (v->is_string()) return true;
  const auto n = v->number_as_f64();
  return n && std::isfinite(*n);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (const auto unit : {ui::LineHeightUnit::Mixed, ui::LineHeightUnit::Auto, ui::LineHeightUnit::Pixels,
                          ui::LineHeightUnit::Percent}) {
    SKETVANE_FUZZ_CHECK(finite_or_text(ui::parse_line_height_entry(text, unit, 24)));
  }
  for (const auto unit : {ui::LetterSpacingUnit::Pixels, ui::LetterSpacingUnit::Percent, ui::LetterSpacingUnit::Mixed}) {
    SKETVANE_FUZZ_CHECK(finite_or_text(ui::parse_letter_spacing_entry(text, unit, -1.5)));
  }
  for (const bool percent : {false, true}) {
    const ui::NumericEntry input = ui::parse_numeric_entry(text, percent);
    // Whatever the parser accepts is a finite number.
    if (!input.rejected()) SKETVANE_FUZZ_CHECK(text.size() > 0 && std::isfinite(input.operand));
    const std::string_view unit = percent ? "%" : "";
    for (const std::optional<double> value : {std::optional<double>(12.5), std::optional<double>()}) {
      SKETVANE_FUZZ_CHECK(finite_change(ui::commit_field_text(text, "12.5", value, unit)));
      const ui::FieldTextStep step = ui::step_field_text(text, value, unit, 1.0);
      SKETVANE_FUZZ_CHECK(finite_change(step.change));
      if (step.text) {
        // The new text is the stepped value's own text.
        SKETVANE_FUZZ_CHECK(ui::parse_numeric_entry(*step.text, percent).is_set());
      }
    }
    if (input.is_set() && std::fabs(input.operand) < 1e15) {
      const std::string shown = ui::format_field_number(input.operand);
      const ui::NumericEntry back = ui::parse_numeric_entry(shown, percent);
      SKETVANE_FUZZ_CHECK(back.is_set());
      const double rounded = std::round(input.operand * 100.0) / 100.0;
      SKETVANE_FUZZ_CHECK(std::fabs(back.operand - rounded) <= 1e-9 * (1 + std::fabs(rounded)));
    }
  }
  return 0;
}
