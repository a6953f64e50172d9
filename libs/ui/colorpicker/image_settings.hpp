#pragma once

// The colour picker's rows for an image paint: how the image is laid into
// the layer (scale mode and a quarter turn), the image's colour profile,
// the adjustment presets with the row that names a new one, and the seven
// adjustment sliders. Each row edits a working copy of the image paint
// and writes it back whole into the edited paint before applying it; the
// preset rows only report what was asked, and the image section acts.

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "doc/paint/paint.hpp"
#include "doc/tree/document.hpp"
#include "ui/colorpicker/picker_widgets.hpp"
#include "ui/theme.hpp"

namespace sketvane::ui {

class EditorApp;
struct ColorTarget;

// The seven adjustments by their English names, in the sliders' order.
inline constexpr std::array<std::string_view, 7> kAdjustmentNames = {"Exposure",    "Contrast", "Saturation",
                                                                     "Temperature", "Tint",     "Highlights",
                                                                     "Shadows"};
// The adjustment a name selects (any other name: shadows).
float& adjustment_named(doc::ImageFilters& filters, std::string_view name);
float adjustment_named(const doc::ImageFilters& filters, std::string_view name);

// A built-in look: its id, English label and adjustments.
struct BuiltInPreset {
  std::string_view id;
  std::string_view label;
  doc::ImageFilters filters;
};
// The seven built-in presets, "reset" last.
std::span<const BuiltInPreset> built_in_presets();

// What the drop-down names for the adjustments: the first built-in preset
// (other than "reset") or document preset with exactly these values, else
// "No preset" when all are 0, else "Custom" (translated).
std::string preset_label(const doc::ImageFilters& filters, std::span<const doc::ImagePreset> presets);

// What the preset rows report.
struct PresetAction {
  enum class Kind : std::uint8_t { None, Apply, Delete };
  Kind kind = Kind::None;
  std::string name;
  friend bool operator==(const PresetAction&, const PresetAction&) = default;
};

// One document preset in the menu: its name and a delete button.
enum class PresetRowAction : std::uint8_t { None, Apply, Delete };
PresetRowAction adjustment_preset_row(std::string_view name);

// The name "Save as preset…" proposes.
std::string proposed_preset_name(std::size_t document_presets);
// The name with Unicode white space trimmed from both ends.
std::string trimmed_preset_name(std::string_view name);

// The profile line's text: the image's embedded profile, "Embedded
// profile" for one without a name, or "Unknown — treated as sRGB" (all
// translated) without a document or a profile the program knows.
std::string image_profile_text(const doc::Document* document, const doc::ImagePaint& image);

// The rows.
void image_fit_row(doc::ImagePaint& copy, doc::Paint& paint, EditorApp& app, const ColorTarget& target);
void image_profile_row(std::string_view profile, Rgba colour);
void preset_row(std::string_view label, PresetAction& action, std::span<const doc::ImagePreset> presets,
                std::optional<std::string>& typed, const doc::ImageFilters& filters);
void preset_menu(PresetAction& action, std::span<const doc::ImagePreset> presets, std::optional<std::string>& typed);
void preset_name_row(std::string& typed, bool& save);
void image_adjust_row(std::string_view name, Rgba colour, float value, doc::ImagePaint& copy, doc::Paint& paint,
                      EditorApp& app, const ColorTarget& target);

// A slider over -1..1 at the cursor: the state and value as the colour
// strips report them.
StripResult adjustment_slider(WidgetId id, std::string_view label, float value, float width);
// The slider's value for a pointer at `x` over its track.
float adjustment_value_at(const Rect& track, float x);

// The whole section, below the paint-kind switch.
void image_section(EditorApp& app, const UiTokens& tokens, const ColorTarget& target, doc::Paint& paint,
                   const doc::Document* document);

}  // namespace sketvane::ui
