#pragma once

// Layer and style effects as .fig Effect messages: shadows, blurs, noise
// and texture field by field; a glass effect keeps only its frost, as a
// blur radius.

#include <cstdint>
#include <string_view>

#include "doc/paint/effect.hpp"
#include "format/fig/export/fig_export_state.hpp"
#include "format/fig/export/fig_fields.hpp"
#include "format/fig/fig_value.hpp"

namespace sketvane::format {

inline constexpr std::string_view kFigGlassNote = "glass effects keep only their frost";

// The Effect message of the effect at `index` of its list; the bindings are
// the (effect index, field name) table of the layer or style written.
FigValue fig_effect_message(FigExportState& state, const doc::Effect& effect, std::uint64_t index,
                            const FigFieldBindings& bindings);

// type, radius and, for a progressive blur only, its kind, start radius
// and the two offsets.
void fig_blur_fields(FigObject& fields, std::string_view type, const doc::Blur& blur);

}  // namespace sketvane::format
