#pragma once

#include <cstddef>
#include <cstdint>

namespace sketvane::doc {

// The fields of a layer record that the change history names one at a time:
// the property a set operation changes, and the name of each entry of a
// create operation's property list. The order is fixed: a field's index is
// also its byte in the compact encoding of record operations.
enum class NodeField : std::uint8_t {
  Parent,
  Position,
  Name,
  Kind,
  Visible,
  Locked,
  Opacity,
  Blend,
  Transform,
  Width,
  Height,
  Fills,
  Strokes,
  Stroke,
  Effects,
  Corners,
  Constraints,
  Layout,
  ChildLayout,
  Clip,
  IsMask,
  MaskType,
  Grids,
  Guides,
  Exports,
  Interactions,
  Overflow,
  ScrollPosition,
  Styles,
  Bound,
  VarModes,
  BoolOp,
  ConstrainProportions,
  Source,
  Exposed,
  DevStatus,
  DevChanged,
  DevNote,
  Overrides,
  PropRefs,
  PluginData,
  Annotations,
  CodeLinks,
  DevResources,
};

inline constexpr std::size_t kNodeFieldCount = 44;

}  // namespace sketvane::doc
