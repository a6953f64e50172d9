// Sizing inside auto layout, resizing with content, and children's page
// transforms.

#include "engine/props/sizing.hpp"

#include "doc/tree/geometry.hpp"
#include "pathops/auto_layout.hpp"
#include "pathops/resize.hpp"

namespace sketvane::engine::props {

namespace {

using doc::NodeType;

// Keeps only the message of a layout failure, so callers handle one error type whichever step
// failed.
CommandError layout_error(const pathops::LayoutError& e) { return CommandError::failed(e.message); }

}  // namespace

// The Hug and Fill requirements are checked before the first write. After that the parent's axis
// is freed if it has to be, the sizings are normalized, and the layer's own axis is written last,
// so the chosen value is the one that stays.
std::expected<void, CommandError> set_node_sizing(std::string_view command_id, doc::Document& document, NodeId node,
                                                  doc::Sizing sizing, bool horizontal) {
  const doc::Node* n = document.node(node);
  if (!n) return std::unexpected(CommandError::no_such_node(node));
  // A layer without a parent counts as having no auto-layout parent, so Fill is refused for it.
  const doc::Node* parent = n->parent ? document.node(*n->parent) : nullptr;
  const bool parent_has_layout = parent && parent->layout.has_value();
  if (sizing == doc::Sizing::Hug && !n->layout.has_value() && !n->is(NodeType::Text))
    return std::unexpected(CommandError::invalid_params(command_id, "Hug needs auto layout or text"));
  if (sizing == doc::Sizing::Fill) {
    if (!parent_has_layout)
      return std::unexpected(CommandError::invalid_params(command_id, "Fill needs an auto layout parent"));
    // The id is copied out before the parent is made writable, so nothing below reads through `n`
    // again.
    const NodeId parent_id = *n->parent;
    doc::Node* p = document.get_node_mut(parent_id);
    if (!p) return std::unexpected(CommandError::no_such_node(parent_id));
    // Written through update(), so the records keep their summaries of the
    // sizing (see doc::ChildLayoutField).
    p->child_layout.update([&](doc::ChildLayout& pl) {
      // Only the axis being set is looked at. A parent hugging its content while the child fills
      // the parent would make each size depend on the other.
      doc::Sizing& parent_axis = horizontal ? pl.sizing_h : pl.sizing_v;
      if (parent_axis == doc::Sizing::Hug) parent_axis = doc::Sizing::Fixed;
    });
  }
  pathops::normalize_sizing(document, node);
  // Looked up afresh, because the document has been written to since `n` was read.
  doc::Node* m = document.get_node_mut(node);
  if (!m) return std::unexpected(CommandError::no_such_node(node));
  m->child_layout.update([&](doc::ChildLayout& cl) { (horizontal ? cl.sizing_h : cl.sizing_v) = sizing; });
  const doc::ChildLayout& cl = m->child_layout;
  // Both axes decide the mode, not just the one set now, and a hugging width wins: Hug by Fixed
  // gives WidthAndHeight, Fixed by Hug gives Height, Fixed by Fixed gives None.
  if (auto* text = m->as<doc::NodeKind::Text>()) {
    if (cl.sizing_h == doc::Sizing::Hug)
      text->auto_resize = doc::TextAutoResize::WidthAndHeight;
    else if (cl.sizing_v == doc::Sizing::Hug)
      text->auto_resize = doc::TextAutoResize::Height;
    else
      text->auto_resize = doc::TextAutoResize::None;
  }
  return {};
}

std::expected<void, CommandError> resize_node(doc::Document& document, NodeId id, double width, double height) {
  const doc::Node* n = document.node(id);
  if (!n) return std::unexpected(CommandError::no_such_node(id));
  // The old size has to be read before set_node_size overwrites it; both branches below measure
  // the change from it.
  const double old_w = n->width;
  const double old_h = n->height;
  const NodeType type = n->type();
  pathops::set_node_size(document, id, width, height);
  if (type == NodeType::Section) return {};
  if (type == NodeType::Group || type == NodeType::BooleanOp) {
    const doc::Node* now = document.node(id);
    // The factor follows the size now stored on the layer, not the argument: 50 to 100 gives 2. A
    // side of practically 0 has no usable ratio, so its factor is 1 and the content keeps its
    // extent.
    const double fw = old_w > pathops::kSizeEpsilon ? now->width / old_w : 1;
    const double fh = old_h > pathops::kSizeEpsilon ? now->height / old_h : 1;
    if (auto r = pathops::scale_node_tree(document, id, fw, fh); !r) return std::unexpected(layout_error(r.error()));
    return {};
  }
  // The layer already holds its new size here, so the old one is passed along for the children's
  // constraints.
  if (auto r = pathops::resize_node_tree(document, id, old_w, old_h); !r)
    return std::unexpected(layout_error(r.error()));
  return {};
}

std::vector<std::pair<NodeId, geom::Transform>> child_page_transforms(const doc::Document& document, NodeId node) {
  std::vector<std::pair<NodeId, geom::Transform>> out;
  const doc::Node* n = document.node(node);
  if (!n) return out;
  for (NodeId child : n->children) {
    const doc::Node* c = document.node(child);
    // A child id without a record is skipped, so the result can be shorter than the child list;
    // pair the entries by id, not by index.
    if (!c) continue;
    out.emplace_back(child, doc::world_transform(document, child));
  }
  return out;
}

}  // namespace sketvane::engine::props
