/*
 * Compares the document before and after an edit and gives a message when the edit touches what an
 * instance takes from its main component. The rule functions go through `after.changed` in id
 * order and stop at the first refusal, so the same edit gives the same message. A changed position
 * or size is refused only when the layer's source did not change with it and
 * `layout_explains_change` finds no cause in layout. `layout_gives_geometry` asks a similar
 * question of one document, against the copied layer, with a looser tolerance.
 */
#include "engine/components/instance_edit_rules.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "doc/tree/tree.hpp"
#include "doc/tree/walk_limits.hpp"
#include "engine/components/instance_nesting.hpp"
#include "engine/components/instance_rules.hpp"
#include "engine/components/instance_scope.hpp"

namespace sketvane::engine {

namespace {

using doc::Document;
using doc::Node;
using doc::NodeType;

// Sizes closer than this are the same size.
constexpr double kSizeEpsilon = 1e-6;

bool size_differs(const Node& a, const Node& b) {
  return std::abs(a.width - b.width) > kSizeEpsilon || std::abs(a.height - b.height) > kSizeEpsilon;
}

// The settings an instance may not override: the auto layout with gaps,
// padding and alignments (which it may) set aside.
std::optional<doc::AutoLayout> locked_settings(const Node& n) {
  // None for a layer without auto layout, so two such layers compare equal and gaining or losing
  // auto layout is a difference.
  if (!n.layout) return std::nullopt;
  doc::AutoLayout l = *n.layout;
  l.gap = 0;
  l.cross_gap = 0;
  l.padding = {0, 0, 0, 0};
  l.main_align = {};
  l.cross_align = {};
  l.content_align = {};
  return l;
}

bool direction_differs(const Node& a, const Node& b) {
  if (a.layout.has_value() != b.layout.has_value()) return true;
  return a.layout && a.layout->mode != b.layout->mode;
}

bool settings_differ(const Node& a, const Node& b) { return locked_settings(a) != locked_settings(b); }

// The layer's scope chain holds an instance and it is not slot content.
bool locked_in(const Document& d, NodeId id) { return enclosing_instance(d, id) && !is_in_slot(d, id); }

// The parent of the layer and its index in the parent's list (none when
// the list does not name it); no parent for a missing or parentless layer.
struct Place {
  std::optional<NodeId> parent;
  std::optional<std::size_t> index;
};
Place place_of(const Document& d, NodeId id) {
  const Node* n = d.node(id);
  if (!n || !n->parent) return {};
  Place out{n->parent, std::nullopt};
  // A parent that does not list the layer, or has no record, leaves the index empty while the
  // parent id is still given.
  if (const Node* p = d.node(*n->parent)) {
    auto it = std::find(p->children.begin(), p->children.end(), id);
    if (it != p->children.end()) out.index = static_cast<std::size_t>(it - p->children.begin());
  }
  return out;
}

}  // namespace

std::optional<std::string> check_instance_children(const Document& before, const Document& after) {
  for (NodeId id : after.changed.sorted()) {
    const Node* a = after.node(id);
    const Node* b = before.node(id);
    if (!a || !b || a->children == b->children) continue;
    if (doc::in_library_components_page(after, id)) continue;
    // Locked on both sides is required, so a layer that leaves an instance's scope, or enters it,
    // in the same edit is not refused here.
    if (!locked_in(before, id) || !locked_in(after, id)) continue;
    const std::optional<NodeId> instance = enclosing_instance(after, id);
    const Node* named = instance ? after.node(*instance) : nullptr;
    return fmt::format(
        "layers can't be added, removed or reordered inside the instance \"{}\": edit its main component, or "
        "detach the instance first",
        named ? named->name : std::string());
  }
  return std::nullopt;
}

std::optional<std::string> check_instance_properties(const Document& before, const Document& after) {
  for (NodeId id : after.changed.sorted()) {
    if (auto phrase = instance_locked_property(before, after, id))
      return fmt::format(
          "{} comes from the main component in an instance: edit the main component, or detach the instance",
          *phrase);
  }
  return std::nullopt;
}

std::optional<std::string> instance_locked_property(const Document& before, const Document& after, NodeId id) {
  const Node* a = after.node(id);
  const Node* b = before.node(id);
  if (!a || !b) return std::nullopt;
  if (doc::in_library_components_page(after, id)) return std::nullopt;
  // With another source, the old and new values came from different layers and can't be compared.
  if (a->cold().source != b->cold().source) return std::nullopt;
  if (!enclosing_instance(before, id) || !enclosing_instance(after, id)) return std::nullopt;
  if (!a->cold().source) return std::nullopt;
  const Node* sa = after.node(*a->cold().source);
  const Node* sb = before.node(*a->cold().source);
  if (!sa || !sb) return std::nullopt;

  // Asked before the settings: those include the mode, so a changed direction would otherwise get
  // the vaguer phrase. In this and the checks below, a source that changed in the same property
  // lets the copy pass, whatever the two new values are.
  if (direction_differs(*a, *b) && !direction_differs(*sa, *sb)) return "The auto layout direction";
  if (settings_differ(*a, *b) && !settings_differ(*sa, *sb)) return "This auto layout setting";
  // An instance that lies in no other may be moved, resized and constrained freely, so it is held
  // only to the two checks above.
  if (!is_inside_instance(after, id) || !is_inside_instance(before, id)) return std::nullopt;
  if (!(a->transform == b->transform) && sa->transform == sb->transform &&
      !layout_explains_change(after, before, id, OverrideGroup::Position))
    return "A layer's position";
  if (size_differs(*a, *b) && sa->width == sb->width && sa->height == sb->height &&
      !layout_explains_change(after, before, id, OverrideGroup::Size))
    return "A layer's size";
  if (!(a->constraints == b->constraints) && sa->constraints == sb->constraints) return "A layer's constraints";
  if (!(a->child_layout.get() == b->child_layout.get()) && sa->child_layout.get() == sb->child_layout.get())
    return "A layer's resizing";
  return std::nullopt;
}

bool layout_explains_change(const Document& after, const Document& before, NodeId id, OverrideGroup group) {
  const Node* n = after.node(id);
  // The walk doesn't stop at the instance: a resize of a frame around it also explains a change
  // inside. An ancestor with no earlier record is passed over.
  if (n) {
    std::optional<NodeId> up = n->parent;
    for (std::size_t step = 0; up && step <= doc::kMaxAncestors; ++step) {
      const Node* a = after.node(*up);
      const Node* b = before.node(*up);
      if (!a) break;
      // How far the layer moved isn't compared with how much the ancestor grew: a resize above is
      // enough.
      if (b && size_differs(*a, *b)) return true;
      up = a->parent;
    }
  }
  if (!n) return true;
  if (group == OverrideGroup::Size) {
    if (const auto* text = n->as<doc::NodeKind::Text>()) {
      const Node* b = before.node(id);
      // Automatic height covers only the height. A text going from 40 by 20 to 40 by 32 is
      // explained; one going to 52 by 20 is not.
      const bool width_kept = !b || std::abs(b->width - n->width) <= kSizeEpsilon;
      switch (text->auto_resize) {
        case doc::TextAutoResize::WidthAndHeight: return true;
        case doc::TextAutoResize::Height: return width_kept;
        case doc::TextAutoResize::None:
        case doc::TextAutoResize::Truncate: return false;
      }
    }
    return false;
  }
  // Only the direct parent places a layer; an absolute one is out of its flow.
  if (group == OverrideGroup::Position && n->parent) {
    const Node* p = after.node(*n->parent);
    return p && p->layout.has_value() && !n->child_layout.get().absolute;
  }
  return false;
}

namespace {

// The layer a layer of an instance's tree is measured against.
const Node* copied_layer(const Document& d, const Node& n) {
  // The source comes first, so a nested instance's copy is measured against the nested instance in
  // the main component, and only an instance without a source against its own main component.
  if (const std::optional<NodeId> source = n.cold().source) return d.node(*source);
  if (const auto* instance = n.as<doc::NodeKind::Instance>()) return d.node(instance->component);
  return nullptr;
}

// Lengths this close are the same after a trip through a file's 32-bit
// floats.
bool same_length(double a, double b) { return std::abs(a - b) <= 1e-3 * std::max({1.0, std::abs(a), std::abs(b)}); }

// Whether a layer around `n`, up to the outermost instance holding it, is
// resized from the layer it copies.
bool resized_around(const Document& d, const Node& n) {
  std::optional<NodeId> up = n.parent;
  for (std::size_t step = 0; up && step <= doc::kMaxAncestors; ++step) {
    const Node* above = d.node(*up);
    if (!above) return false;
    const Node* copied = copied_layer(d, *above);
    // The outermost instance is itself compared before the next check ends the walk, so resizing
    // the instance counts but resizing a frame around it does not.
    if (copied && (!same_length(above->width, copied->width) || !same_length(above->height, copied->height)))
      return true;
    if (above->is(NodeType::Instance) && !is_inside_instance(d, *up)) return false;
    up = above->parent;
  }
  return false;
}

}  // namespace

bool layout_gives_geometry(const Document& d, NodeId id, OverrideGroup group) {
  const Node* n = d.node(id);
  const Node* copied = n ? copied_layer(d, *n) : nullptr;
  if (!n || !copied) return false;
  const bool inside = is_inside_instance(d, id);
  const Node* parent = n->parent ? d.node(*n->parent) : nullptr;
  const doc::ChildLayout& own = n->child_layout.get();
  const bool placed = parent && parent->layout.has_value() && !own.absolute;
  if (group == OverrideGroup::Position) {
    const double x = n->transform.e, y = n->transform.f;
    // Only the offset is compared, within a thousandth of the longer length and at least 0.001:
    // 1000 and 1000.5 are the same, 10 and 10.5 are not.
    if (same_length(x, copied->transform.e) && same_length(y, copied->transform.f)) return false;
    return placed || (inside && resized_around(d, *n));
  }
  if (group != OverrideGroup::Size) return false;
  // A copy of a nested instance is rebuilt from its own main component:
  // where it differs from that one counts as well.
  const auto* instance = n->as<doc::NodeKind::Instance>();
  const Node* main = instance ? d.node(instance->component) : nullptr;
  const bool wider = !same_length(n->width, copied->width) || (main && !same_length(n->width, main->width));
  const bool taller = !same_length(n->height, copied->height) || (main && !same_length(n->height, main->height));
  if (!wider && !taller) return false;
  if (inside && resized_around(d, *n)) return true;
  const auto* text = n->as<doc::NodeKind::Text>();
  const auto given = [&](doc::Sizing sizing, bool width) {
    if (n->layout && sizing == doc::Sizing::Hug) return true;
    if (text && (text->auto_resize == doc::TextAutoResize::WidthAndHeight ||
                 (!width && text->auto_resize == doc::TextAutoResize::Height)))
      return true;
    return inside && placed && sizing == doc::Sizing::Fill;
  };
  // Each axis that differs needs its own cause. A text of automatic height copied at 100 by 20 and
  // now 120 by 40 has its height given but not its width, and with no other cause for the width
  // the answer is false.
  return (!wider || given(own.sizing_h, true)) && (!taller || given(own.sizing_v, false));
}

bool reparent_allowed(const Document& first, const Document& second, NodeId id) {
  const Place p1 = place_of(first, id);
  const Place p2 = place_of(second, id);
  // Checked first, so a layer that stayed put is allowed even inside a locked frame.
  if (p1.parent && p2.parent && *p1.parent == *p2.parent && p1.index == p2.index) return true;
  // The parent is tested, not the layer, since it is the parent's list that changes; each side is
  // tested in its own document.
  if (p1.parent && locked_in(first, *p1.parent)) return false;
  if (p2.parent && locked_in(second, *p2.parent)) return false;
  return true;
}

bool refuses_dropped_layers(const Document& document, NodeId id) {
  const Node* n = document.node(id);
  if (n && (n->is(NodeType::Group) || n->is(NodeType::BooleanOp))) return true;
  return is_instance_locked(document, id);
}

std::optional<std::string> check_component_nesting(const Document& before, const Document& after) {
  // A layer that is new or has another parent, with its tree: a moved or
  // pasted instance may land inside its own main component, or carry a
  // copy of a component it now lies in. Layers below another such layer
  // are looked at with that layer's tree.
  const auto placed = [&](NodeId id) {
    const Node* a = after.node(id);
    const Node* b = before.node(id);
    return a && (!b || a->parent != b->parent);
  };
  for (NodeId id : after.changed.sorted()) {
    if (!placed(id)) continue;
    const std::optional<NodeId> parent = after.node(id)->parent;
    // When a frame holding an instance is pasted, only the frame is looked at: the instance's
    // parent is new as well and its tree covers it.
    if (parent && after.changed.contains(*parent) && placed(*parent)) continue;
    if (auto refused = nesting_refusal(after, id, false)) return std::string(*refused);
  }
  return std::nullopt;
}

std::optional<std::string> instance_structure_rule(const Document& before, const Document& after,
                                                   std::string_view) {
  if (auto message = check_instance_children(before, after)) return message;
  return check_component_nesting(before, after);
}

std::optional<std::string> instance_property_rule(const Document& before, const Document& after,
                                                  std::string_view) {
  return check_instance_properties(before, after);
}

}  // namespace sketvane::engine
