#pragma once

// Fill and stroke paints as .fig Paint messages: solid colours, the four
// gradient kinds with the transform into the format's unit square, and
// image fills that name an image stored once in the archive by its hash.
// Pattern fills have no counterpart and are dropped with a note.

#include <cstdint>
#include <map>
#include <tuple>
#include <utility>

#include "doc/paint/gradient.hpp"
#include "doc/paint/paint.hpp"
#include "format/fig/export/fig_export_state.hpp"
#include "format/fig/fig_value.hpp"
#include "geom/transform.hpp"

namespace sketvane::format {

// Which list of a layer a paint comes from; the numbers are the format's
// list selector.
enum class FigPaintList : std::uint8_t { Stroke = 0, Fill = 1 };

// Colour bindings of solid paints, keyed by (list, paint index), and of
// gradient stops, keyed by (list, paint index, stop index); each value is
// written as the paint's or stop's colorVar.
struct FigPaintBindings {
  std::map<std::pair<FigPaintList, std::size_t>, FigValue> colors;
  std::map<std::tuple<FigPaintList, std::size_t, std::size_t>, FigValue> stops;
};

inline constexpr std::string_view kFigPatternNote = "pattern fills were left out";
inline constexpr std::string_view kFigGradientLineNote =
    "gradients with handles on one line were written with the default direction";
inline constexpr std::string_view kFigMissingImageNote =
    "image fills whose image isn't in the document were written without one";
inline constexpr std::string_view kFigLargeImageNote = "images larger than 256 MB were left out";
inline constexpr std::string_view kFigImageFiltersNote = "image adjustments (exposure, contrast, …) were left out";

// The most bytes an image may have to be stored in the archive.
inline constexpr std::size_t kFigMaxImageBytes = 268'435'456;

// One Paint message per paint that the format can carry, in order. The
// paint index that keys the bindings counts the dropped paints too.
FigValue fig_paint_list(FigExportState& state, std::span<const doc::Paint> paints, FigPaintList list,
                        const FigPaintBindings& bindings);

// The transform from the layer's unit box to the format's gradient square
// (a linear gradient from (0, 0.5) to (1, 0.5), the others centred at
// (0.5, 0.5) with radius 0.5); none when the handles lie on one line or are
// not finite.
std::optional<geom::Transform> fig_gradient_transform(const doc::Gradient& gradient);

// The image's hash bytes, storing the image in the state's image list on
// first use; empty when the image is missing or too large (noted once).
FigBytes fig_image_hash(FigExportState& state, const std::string& key);

}  // namespace sketvane::format
