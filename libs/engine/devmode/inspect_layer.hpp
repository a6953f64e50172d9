#pragma once

// A layer as a developer reads it: titled sections of formatted rows (size
// and position, auto layout, typography, paints, effects), each value
// written the way code would say it, with the style or variable behind it
// as the row's token. A pure function of the document, built afresh on
// every call; the section titles and row labels are those of
// inspect_labels.hpp, which every reader of the listing looks rows up by.

#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "doc/paint/effect.hpp"
#include "doc/paint/gradient.hpp"
#include "doc/paint/paint.hpp"
#include "doc/tree/document.hpp"
#include "engine/core/core_types.hpp"
#include "engine/devmode/inspect_labels.hpp"
#include "engine/json/review_json.hpp"
#include "engine/support/color_text.hpp"

namespace sketvane::engine {

// The sections of the layer in the order Layout, Auto layout, Typography,
// Fills, Strokes, Effects, each only when it has something to show; empty
// for a layer the document does not hold. Colours in paints and effects
// are written in `format`; every other row is the same in all formats.
std::vector<InspectSection> inspect_layer(const doc::Document& document, NodeId id, ColorFormat format);

// The variable bound to a property of the layer: for "fill" the first of
// the keys "fill", "fills", "fills/0", "fills/0/color" that the layer binds
// decides, for "stroke" the first of "stroke", "strokes/0/color", for any
// other key the key alone; its value names the first variable, in stored
// order, with that id or name. None when no key is bound or nothing
// matches; a later key is never tried once an earlier one is bound.
const doc::Variable* variable_for_key(const doc::Document& document, const doc::Node& layer, std::string_view key);

// The rows labelled exactly "Weight" (a stroke's weight), and all others;
// both in input order. The change description between two versions of a
// layer compares a stroke's weight apart from its paints.
std::pair<std::vector<InspectRow>, std::vector<InspectRow>> split_weight_rows(std::vector<InspectRow> rows);

// The row with its colour set to the colour's hex text (`Color::to_hex`:
// six digits, eight when not opaque); label, value and token unchanged.
InspectRow inspect_row_with_color(InspectRow row, const doc::Color& color);

// One paint as a row: "Solid" with the colour (its alpha times the paint's
// opacity), a gradient by kind ("Linear", …) with its stop texts, "Image"
// or "Pattern" with the opacity in percent. `color` is the hex text of the
// solid colour or of the first stop. No token.
InspectRow paint_inspect_row(const doc::Paint& paint, ColorFormat format);

// "<colour> <position>%" per stop, in stored order.
std::vector<std::string> gradient_stop_texts(std::span<const doc::ColorStop> stops, ColorFormat format);

// One effect as a row: its kind as the label and its settings in a short
// fixed order; shadows and single-colour noise carry the colour's hex text.
// No token.
InspectRow inspect_effect_row(const doc::Effect& effect, ColorFormat format);

// The size of a noise or texture effect: each side clamped to 0.01..1000
// (0.5 when not finite); one number when both are equal, else "w×h".
std::string effect_size_text(double width, double height);

}  // namespace sketvane::engine
