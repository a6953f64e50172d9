#pragma once

// Reading back the records the .fig writers build, for their tests.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "doc/tree/node.hpp"
#include "doc/tree/tree.hpp"
#include "format/fig/fig_value.hpp"

namespace sketvane::format::testing {

// Every loss note a .fig export may give, written out here rather than
// taken from the writers' constants, so that a typo in one of them shows.
inline constexpr std::string_view kFigNoteTexts[] = {
    "Dev Mode annotations, statuses, resources and code links were left out",
    "WebP export settings were written as PNG",
    "bindings to variables that aren't in the document were written as their values",
    "boolean groups whose layers combine in different ways use the group's operation",
    "alignments of layers within their grid cells were left out",
    "auto layout and layout grids of layers other than frames were left out",
    "auto-layout sizing, size limits and cells that a .fig file can't hold were left out",
    "auto layouts spaced around or evenly are read back as spaced between",
    "brush strokes were written as plain strokes",
    "comments were left out",
    "extended variable collections were written as collections of their own",
    "glass effects keep only their frost",
    "gradients with handles on one line were written with the default direction",
    "grid tracks of fixed or content size were written as equal tracks",
    "grid tracks of unequal shares were written as equal tracks",
    "image adjustments (exposure, contrast, …) were left out",
    "image fills whose image isn't in the document were written without one",
    "images larger than 256 MB were left out",
    "instance layers that don't come from their main component were left out",
    "instances of components that aren't in the file were written as frames",
    "key triggers on keys the format has no code for were left out",
    "layers nested deeper than 256 levels were left out",
    "lines with different stroke ends use the start's at both ends",
    "links to shared styles that aren't in the document were left out (their layers keep the values)",
    "list spacing, hanging punctuation, leading trim and OpenType features were left out",
    "nested list levels were written as the first level",
    "overlays opened with different settings keep the first one's",
    "pattern fills were left out",
    "places in a grid beyond its last column or row were left out",
    "plugin data was left out",
    "preferred values of instance swap properties were left out",
    "print and SVG options of export settings were left out",
    "prototype actions whose destination isn't written were left out",
    "prototype device settings were left out",
    "reversed triangle stroke ends were written as triangle arrows",
    "ruler guides were left out",
    "scroll-to offsets were left out",
    "slot layers were written as plain layers",
    "slot properties were left out",
    "spring animations other than Gentle were written as ease out",
    "strokes wider on one side of their path were written as filled outlines (the stroke itself is kept for tallowbay UI)",
    "strokes wider on one side of their path were written with that width on both sides",
    "text decoration looks and variable font settings were left out",
    "text longer than 1,048,576 characters was cut",
    "text on a path was written as plain text",
    "text styles applied to part of a text were written as their values",
    "the document has more layers than a .fig file is read with; the rest were left out",
    "variable aliases to variables that aren't in the document were left out",
    "variable and conditional prototype actions were left out",
    "variable collections, modes and variables without a name are named by number when the file is opened",
    "variable modes of collections that aren't in the document were left out",
    "variable scopes the format has no name for were left out",
    "variables bound to properties the format has no field for were written as their values",
    "variables whose collection isn't in the document were left out",
    "variables' publishing, code syntax and inheritance settings were left out",
    "vector data too large for the format was left out",
    "vector networks too large for the format were written as outlines",
    "vectors whose filled areas use different winding rules use the first one's in their outline",
    "parts of a linked text without a link take the text's link when the file is opened",
    "animations of interactions without an action that leads to a layer were left out",
    "flow descriptions were left out",
    "texts that resize themselves but were given a fixed size were written as fixed-size texts",
    "instance property values without a property or component to name in the file were left out",
    "flows that don't start at a top-level layer of their own were left out",
    "the hidden page of library components was left out",
    "instances whose own size equals their main component's follow its size when the file is opened",
    "layers inside instances whose own text, visibility or component a component property of the instance sets follow the property when the file is opened",
};

// The whole text has to match, including punctuation and figures; a prefix or a note with
// something appended is not accepted. A linear search is enough for a list this short.
inline bool is_fig_note_text(std::string_view text) {
  for (std::string_view n : kFigNoteTexts)
    if (n == text) return true;
  return false;
}

// Gives null both for a value that isn't an object and for an object without the name. If a name
// occurs twice, the first entry wins. The pointer leads into the object passed in, so that object
// has to outlive it and must not be a temporary whose field is used in a later statement.
inline const FigValue* field(const FigValue& object, std::string_view name) {
  const FigObject* fields = object.as_object();
  if (!fields) return nullptr;
  for (const FigEntry& e : *fields)
    if (e.name == name) return &e.value;
  return nullptr;
}

// Same lookup for a bare field list, as the writers that append to a FigObject produce. Adding
// fields to the list afterwards can invalidate the pointer.
inline const FigValue* field(const FigObject& fields, std::string_view name) {
  for (const FigEntry& e : fields)
    if (e.name == name) return &e.value;
  return nullptr;
}

// Names come in the order they were written, duplicates included, so a test can check order and
// repeated fields, which field() would hide. They are copied as strings and stay valid after the
// record is gone.
inline std::vector<std::string> field_names(const FigObject& fields) {
  std::vector<std::string> out;
  for (const FigEntry& e : fields) out.emplace_back(e.name);
  return out;
}

// The bracketed results keep an absent field and a field of another kind apart in a failure
// message, and neither looks like the format's upper-case enum names.
inline std::string enum_of(const FigValue* v) {
  if (!v) return "(none)";
  const auto* e = std::get_if<FigEnum>(&v->kind);
  return e ? std::string(e->name) : "(not an enum)";
}

// An absent value and one of any other kind, such as an integer, both give -12345. Returning 0
// would let a missing field pass a test that expects 0.
inline float float_of(const FigValue* v) {
  const auto* f = v ? std::get_if<float>(&v->kind) : nullptr;
  return f ? *f : -12345.0f;
}

// The result is dereferenced unchecked, so the id must belong to a node of this document.
inline doc::Node& mut(doc::Document& d, doc::NodeId id) { return *d.get_node_mut(id); }

// Size can be chosen here, unlike name and position, for tests whose expected record depends on
// it. The parent must exist, as value() relies on the insertion succeeding.
inline doc::NodeId add_layer(doc::Document& d, doc::NodeId parent, doc::NodeType type, double w = 10,
                             double h = 10) {
  return doc::insert_new_node(d, parent, doc::NodeKind::of_type(type), "L", 0, 0, w, h).value();
}

}  // namespace sketvane::format::testing
