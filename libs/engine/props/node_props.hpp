#pragma once

// The property setter: one JSON object of layer properties applied to one
// layer, key by key, in a fixed order. Every command that sets layer
// properties from an object goes through it ("node.set", pasting
// properties, width profiles, layer creation, text and variable commands,
// tools, plugins).

#include <expected>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "base/json/value.hpp"
#include "doc/tree/document.hpp"
#include "engine/core/core_types.hpp"

namespace sketvane::engine::props {

// The vocabulary of the setter, as "node.set" shows it in its parameter
// help and as the unknown-properties error quotes it.
inline constexpr std::string_view kNodeSetHelp =
    "name, visible, locked, opacity (0-1), blend, x, y (relative to the parent frame; groups don't count), width, "
    "height, rotation (degrees), fills (paints or colours), fill (colour), strokes, stroke (colour), strokeWeight, "
    "strokeAlign (inside|center|outside), strokeSides [t,r,b,l], strokeTopWeight / strokeRightWeight / "
    "strokeBottomWeight / strokeLeftWeight (one side; turns on individual strokes), strokeCap / startCap / endCap, "
    "strokeJoin, miterAngle (degrees: sharper joins bevel; or miterLimit as a ratio), dashes [..], widthProfile "
    "(preset uniform|wedge|taper|eye|rounded|pinch, [[t, scale], ...] or null), brush (preset id, {preset, "
    "spacing, sizeJitter, rotationJitter, scatter, seed} or null), cornerRadius (n or [tl,tr,br,bl]), "
    "cornerSmoothing (0-1), effects, clip, isMask, layout (null|horizontal|vertical|grid|{...}), gap, crossGap, "
    "padding (n or [t,r,b,l]), paddingTop/Right/Bottom/Left, mainAlign (min|center|max, or the auto gaps "
    "spaceBetween|spaceAround|spaceEvenly), crossAlign (min|center|max|baseline: first text baselines, horizontal "
    "layouts), contentAlign (wrapped lines: auto = packed where crossAlign says | spaceBetween), wrap (rows of a "
    "horizontal layout, columns of a vertical one), strokesIncluded (the frame's inside stroke takes up space), "
    "reverseZ (canvas stacking: true = first on top), columnGap / rowGap (aliases of gap / crossGap), gridColumns, "
    "gridRows, columnTracks / rowTracks ([120 | \"1fr\" | \"auto\" | {sizing, value}]), gridColumn / gridRow "
    "(0-based cell anchor, null = auto), gridColumnSpan, gridRowSpan, gridAlignH / gridAlignV (a grid child's "
    "alignment in its cell: min|center|max, auto/null = the frame's), sizingH / sizingV (fixed|hug|fill), absolute "
    "(ignore auto layout; follows constraints), minWidth, maxWidth, minHeight, maxHeight (null removes), "
    "constraints {horizontal, vertical}, grids, exports, characters, fontFamily, fontStyle, fontSize, lineHeight "
    "(auto|px|\"150%\"), letterSpacing (px|\"2%\"), textAlign (left|center|right|justified), textAlignVertical, "
    "textAutoResize (widthAndHeight|height|none|truncate), textDecoration, textDecorationStyle "
    "(solid|dotted|wavy), textDecorationThickness / textDecorationOffset (auto|px|\"10%\" of the font size; the "
    "offset runs from the baseline down to an underline's top edge), textDecorationSkipInk (underlines break "
    "around descenders), textDecorationColor (colour, or auto/null: the text's), textCase "
    "(original|upper|lower|title|smallCaps), paragraphSpacing, paragraphIndent, listStyle "
    "(none|bulleted|numbered; with start/end: the paragraphs those chars touch), indentation (list nesting level "
    "0-8, same range rule), listSpacing (px between list items, in place of paragraphSpacing), "
    "hangingPunctuation, hangingList (markers outside the box), leadingTrim (vertical trim: none|capHeight), "
    "maxLines, features ({tag: bool}, e.g. {\"liga\": false, \"tnum\": true}), fontVariations / "
    "variationSettings ({axis: number}, e.g. {\"wght\": 550, \"wdth\": 85}; null = none), pointCount, "
    "innerRadius, arcStart, arcSweep, arcInner, booleanOperation (a boolean group's operation, or an operand's "
    "own; null: the group's), operandOperation (a layer in a boolean group: how it combines with the operands "
    "below it; null: the group's), constrainProportions, description, interactions, overflow, pluginData {k: v}";

// Applies the properties of `props` (a JSON object) to the layer, writing
// straight into `document` (the caller's working copy): the size keys first,
// then the others in byte order, then "rotation", then "x" and "y". A failing
// property stops the run and is the error; what was applied before it stays
// (the dispatcher rolls the whole command back). Unknown keys are collected
// and reported together after every known key was applied: "unknown
// properties: a, b (known: <kNodeSetHelp>)". On a layer that mirrors a main
// component the groups of the keys applied join its overrides.
[[nodiscard]] std::expected<void, CommandError> apply_node_props(std::string_view command_id,
                                                                 doc::Document& document, NodeId node,
                                                                 const json::Value& props);

// Whether `key` is a property the setter applies (not "start" or "end",
// which only bound the characters that text keys style).
bool is_node_prop_key(std::string_view key);

// The operation the layer list shows beside a layer in a boolean group: its
// own operation, unless it has none, it is the group's, or the layer is the
// first operand (the base the others combine with).
std::optional<doc::BoolOp> operand_operation_shown(const doc::Document& document, NodeId layer);
// The visible operands of the nearest boolean group above each layer, and
// above `extra` (a hovered layer), in the groups' order, each once. A
// boolean group is not its own operand's group.
std::vector<NodeId> boolean_operands_of(const doc::Document& document, std::span<const NodeId> layers,
                                        std::optional<NodeId> extra);

// The kinds whose corners can be rounded (doc/tree/node.hpp):
// "cornerRadius" and "cornerSmoothing" shape them, and the Design tab
// offers them.
using doc::has_corner_radius;

}  // namespace sketvane::engine::props
