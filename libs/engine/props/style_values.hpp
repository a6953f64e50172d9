#pragma once

// Shared styles whose fields are bound to variables: which fields of each
// kind of style can be bound and to what type of variable, the long form of
// a binding key, and the value a style shows in a choice of modes. Also the
// writers of one variable value into an effect list, which layers and
// styles share.
//
// Binding keys take the layer's key forms: "fills/<i>/color" (or "fill",
// "fills", "fills/0"), "fills/<i>/stops/<j>/color", "effects/<i>/<field>",
// "layoutGrids/<i>/<field>", and for a text style its plain field names
// ("fontSize", "fontStyle", "lineHeight", "fontFamily", "letterSpacing").
// A paint style's paints are always addressed as "fills", whatever they
// paint on a layer.

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "doc/paint/effect.hpp"
#include "doc/tree/document.hpp"
#include "doc/tree/node.hpp"
#include "doc/variables/style.hpp"
#include "doc/variables/variable.hpp"

namespace sketvane::engine {

// The type of variable the field `key` of the style takes, judged against
// the style's current value (a paint that is not solid has no bindable
// colour, an index past the list none at all); none when it is not
// bindable. Styles never bind booleans.
std::optional<doc::VariableType> style_field_type(const doc::Style& style, std::string_view key);

// A list key in its long form ("fill" gives "fills/0/color", "stroke"
// "strokes/0/color"); any other key unchanged.
std::string canonical_binding_key(std::string_view key);

// Removes the bindings whose field the style's value no longer has.
void prune_style_bindings(doc::Style& style);

// The bindings a style made from a layer's link takes over from the
// layer's own: "fillStyle" and "strokeStyle" the fill or stroke keys
// (written under "fills/"), "effectStyle" the effect keys, "gridStyle" the
// layout-grid keys and "textStyle" the keys that name no list; each kept
// only where the style can bind it. A later key for the same field wins.
std::map<std::string, std::string, std::less<>> style_bindings_from_layer(const doc::Node& layer,
                                                                          std::string_view link_kind,
                                                                          const doc::Style& style);

// The style's value with every bound field that resolves in `modes` (an
// empty selection: every collection in its first mode) replaced by the
// variable's value; bindings that resolve to nothing, or to a value that
// does not fit the field, are passed over.
doc::StyleKind resolve_style_value(const doc::Document& document, const doc::Style& style,
                                   const doc::ModeSelection& modes);

// Writes one variable value into field `field` of effect `index`: a
// shadow's "color", "offsetX", "offsetY", "radius" (at least 0) and
// "spread", a blur's "radius" and "startRadius" (at least 0). Any other
// field, kind, index or type of value (numbers must be finite) changes
// nothing.
void apply_bound_value(std::vector<doc::Effect>& effects, std::uint64_t index, std::string_view field,
                       const doc::VariableValue& value);

// Same length and, pair by pair, the same kind, visibility and field
// values, numbers compared as numbers (a NaN is never equal).
bool effects_equal(std::span<const doc::Effect> a, std::span<const doc::Effect> b);

// Writes a colour into paint `index` of the list: into stop `stop` of a
// gradient with more than that many stops, or, without a stop, by making
// the paint solid in that colour (its opacity, visibility and blend kept).
// At index 0 of an empty list a whole-paint colour adds a solid paint of
// the colour's red, green and blue whose opacity is the colour's alpha.
// Anything else changes nothing.
void write_paint_color(std::vector<doc::Paint>& paints, std::uint64_t index, std::optional<std::uint64_t> stop,
                       const doc::Color& color);

}  // namespace sketvane::engine
