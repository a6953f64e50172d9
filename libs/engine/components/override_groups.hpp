#pragma once

// The twenty override groups into which a layer's properties fall, and the
// operations on them that rebuilding, synchronising, resetting and pushing
// instances share: which groups two versions of a layer differ in, carrying
// one group (with its variable bindings) from one record onto another, and
// small edits of the `overrides` set, the variable bindings and the
// property references. All of them work on records the caller holds; none
// looks anything up in a document.
//
// A layer's `overrides` stays the ordered set of texts the file stores, so
// that a hand-edited name no group knows survives a save; the groups
// themselves are the enumeration below, whose JSON form is that text.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/json/typed_codec.hpp"
#include "doc/tree/node.hpp"

namespace sketvane::engine {

// The groups in the order their names are listed everywhere else.
enum class OverrideGroup : std::uint8_t {
  Fills,
  Strokes,
  Effects,
  Opacity,
  Visible,
  Name,
  Corners,
  Characters,
  TextStyle,
  Padding,
  Gap,
  Alignment,
  Grids,
  Exports,
  Interactions,
  Size,
  Position,
  Component,
  Props,
  Slot,
};
inline constexpr std::size_t kOverrideGroupCount = 20;

// "fills", "strokes", ..., "textStyle", ..., "slot".
std::string_view override_group_name(OverrideGroup group);
// The group a text names, byte for byte; none for any other text.
std::optional<OverrideGroup> override_group_from_name(std::string_view name);

using OverrideSet = std::set<std::string, std::less<>>;
using BindingMap = std::map<std::string, std::string, std::less<>>;
using OverrideGroups = std::vector<OverrideGroup>;

bool has_group(const OverrideSet& set, OverrideGroup group);

// The groups in which the two layers differ, each once, always in this
// order: fills, strokes, effects, opacity, visible, name, corners, size,
// position, characters, textStyle, padding, gap, alignment, grids, exports,
// interactions, component, props. Symmetric. Sizes differ only past 1e-6; text groups only between
// two text layers, layout groups only between two layers with auto layout,
// "component" and "props" only between two instances.
OverrideGroups changed_override_groups(const doc::Node& a, const doc::Node& b);

// Makes `to` take `from`'s properties of the group and its variable
// bindings of the group (dropping those of `to` that `from` lacks).
void copy_override_group(const doc::Node& from, doc::Node& to, OverrideGroup group);
// The same by name; a text that names no group changes nothing.
void copy_override_group(const doc::Node& from, doc::Node& to, std::string_view group);

// The group a variable binding's key belongs to: none for component
// property bindings ("componentProperties/..."), the list's group for a
// paint path (none for a layout-grid path), else the property key's group.
std::optional<OverrideGroup> binding_group_of_key(std::string_view key);

// The binding groups of the bindings of `a` that `b` has with the same key
// and variable, in the order first met, each once.
OverrideGroups shared_binding_groups(const doc::Node& a, const doc::Node& b);

// The group a property reference's field controls: "mainComponent" the
// component, "characters" and "visible" their own; none for other fields
// (such as "slot").
std::optional<OverrideGroup> prop_ref_group(std::string_view field);
// Appends prop_ref_group of each entry, in key order.
void prop_ref_groups(const BindingMap& refs, std::vector<std::optional<OverrideGroup>>& into);

void remove_override_groups(OverrideSet& set, std::span<const OverrideGroup> groups);
// Removes every name the list does not hold; an empty list empties the set.
void keep_override_groups(OverrideSet& set, std::span<const OverrideGroup> groups);
// Removes "position", "component" and "props".
void remove_top_level_groups(OverrideSet& set);

// Remove and hand back: the bindings of one binding group; the component
// property bindings; the property references to one property.
BindingMap take_group_bindings(BindingMap& bound, OverrideGroup group);
BindingMap take_component_property_bindings(BindingMap& bound);
BindingMap take_property_references_to(BindingMap& refs, std::string_view property);

// Two prototype interactions are equal when trigger, actions (through
// conditional branches), transition, duration, delay and easing are; floats
// compare exactly.
bool interactions_equal(const doc::Interaction& a, const doc::Interaction& b);

}  // namespace sketvane::engine

namespace sketvane::base::json {
template <>
struct Codec<engine::OverrideGroup> : EnumCodec<engine::OverrideGroup> {};
extern template struct EnumCodec<engine::OverrideGroup>;
}  // namespace sketvane::base::json
