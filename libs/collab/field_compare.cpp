/*
 * Compares layer records one field at a time and uses the same comparison to describe a new layer
 * compactly. The create operation is built by making a default layer of the same kind and keeping
 * the fields in which the real one differs. What counts as a difference therefore also decides
 * what a Create carries, and a change to one case of the switch affects both.
 */
#include "collab/field_compare.hpp"

#include <utility>
#include <vector>

#include "collab/field_value.hpp"

namespace sketvane::collab {

// Each case picks the field's own equality, reading from the record itself or from its cold or
// rare part. A new NodeField needs a case here, or its changes go unnoticed and a Create leaves it
// out.
bool node_field_differs(NodeField field, const doc::Node& a, const doc::Node& b) {
  using F = NodeField;
  const doc::NodeRare& ra = a.rare();
  const doc::NodeRare& rb = b.rare();
  switch (field) {
    case F::Parent:
    case F::Position:
      return false;
    case F::Name:
      return a.name != b.name;
    case F::Kind:
      // Covers the type and its data, so an edit to a text's characters or a vector's vertices
      // counts as a change of Kind.
      return !(a.kind == b.kind);
    case F::Visible:
      return a.visible != b.visible;
    case F::Locked:
      return a.locked != b.locked;
    case F::Opacity:
      return !(a.opacity == b.opacity);
    case F::Blend:
      return a.blend != b.blend;
    case F::Transform:
      return !(a.transform == b.transform);
    case F::Width:
      return !(a.width == b.width);
    case F::Height:
      return !(a.height == b.height);
    case F::Fills:
      return !paints_eq(a.fills.get(), b.fills.get());
    case F::Strokes:
      return !paints_eq(a.strokes.get(), b.strokes.get());
    case F::Stroke:
      return !doc::strokes_eq(a.stroke.get(), b.stroke.get());
    case F::Effects:
      return !(a.cold().effects == b.cold().effects);
    case F::Corners:
      return !doc::corners_eq(a.cold().corners, b.cold().corners);
    case F::Constraints:
      return !(a.constraints == b.constraints);
    case F::Layout:
      return !(a.layout.get() == b.layout.get());
    case F::ChildLayout:
      return !doc::child_layout_eq(a.child_layout.get(), b.child_layout.get());
    case F::Clip:
      return a.clip != b.clip;
    case F::IsMask:
      return a.is_mask != b.is_mask;
    case F::MaskType:
      return a.mask_type != b.mask_type;
    case F::Grids:
      return !doc::grid_list_eq(ra.grids, rb.grids);
    case F::Guides:
      return !(ra.guides == rb.guides);
    case F::Exports:
      return !doc::exports_eq(ra.exports, rb.exports);
    case F::Interactions:
      return !(ra.interactions == rb.interactions);
    case F::Overflow:
      return ra.overflow != rb.overflow;
    case F::ScrollPosition:
      return ra.scroll_position != rb.scroll_position;
    case F::Styles:
      return !doc::style_refs_eq(ra.styles, rb.styles);
    case F::Bound:
      return ra.bound != rb.bound;
    case F::VarModes:
      return ra.var_modes != rb.var_modes;
    case F::BoolOp:
      return a.bool_op != b.bool_op;
    case F::ConstrainProportions:
      return a.constrain_proportions != b.constrain_proportions;
    case F::Source:
      return a.cold().source != b.cold().source;
    case F::Exposed:
      return a.exposed != b.exposed;
    case F::DevStatus:
      return ra.dev_status != rb.dev_status;
    case F::DevChanged:
      return ra.dev_changed != rb.dev_changed;
    case F::DevNote:
      return ra.dev_note != rb.dev_note;
    case F::Overrides:
      return ra.overrides != rb.overrides;
    case F::PropRefs:
      return ra.prop_refs != rb.prop_refs;
    case F::PluginData:
      return ra.plugin_data != rb.plugin_data;
    case F::Annotations:
      return !(ra.annotations == rb.annotations);
    case F::CodeLinks:
      return !doc::code_links_eq(ra.code_links, rb.code_links);
    case F::DevResources:
      return !doc::text_pairs_eq(ra.dev_resources, rb.dev_resources);
  }
  // Reached only by a value that matches no case, which counts as no difference.
  return false;
}

// Broader than asking about every field in turn: a layer with just another parent differs here,
// while no single field reports it.
bool node_differs(const doc::Node& a, const doc::Node& b) { return !(a == b); }

std::expected<RecordOp, CollabError> node_create_op(const doc::Node& node, std::string position) {
  // Shares the node's id and kind, so only the remaining fields can differ. A rectangle with an
  // empty name, width 3 and height 0 ends up with width as its single prop.
  const doc::Node fresh = doc::Node::make(node.id, node.kind.get(), "", 0, 0);
  std::vector<std::pair<NodeField, base::json::Value>> props;
  for (std::size_t i = kFirstDiffableField; i < doc::kNodeFieldCount; ++i) {
    const auto field = static_cast<NodeField>(i);
    // Kind travels as its own member of the Create, so it must not appear among the props as well.
    if (field == NodeField::Kind || !node_field_differs(field, fresh, node)) continue;
    // The value is read from `node`, not from `fresh`. A NaN width differs from the fresh 0, gets
    // this far and makes the whole call fail.
    auto value = node_field_value(node, field);
    if (!value) return std::unexpected(std::move(value.error()));
    props.emplace_back(field, std::move(*value));
  }
  // Encoded even for a layer with no props, since a Create always carries its kind.
  auto kind = node_field_value(node, NodeField::Kind);
  if (!kind) return std::unexpected(std::move(kind.error()));
  return RecordOp{
      RecordOp::Create{node.id, std::move(*kind), node.parent, std::move(position), std::move(props)}};
}

}  // namespace sketvane::collab
