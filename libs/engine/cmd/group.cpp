// Groups, frames and sections: wrapping layers in a new container, taking
// them out again, converting frames and groups into each other and fitting
// a container to its contents. Layers never move on the page.

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/json/value.hpp"
#include "doc/tree/geometry.hpp"
#include "doc/tree/search.hpp"
#include "doc/tree/tree.hpp"
#include "engine/cmd/structure_p.hpp"
#include "engine/components/instance_rules.hpp"
#include "engine/core/args.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/engine.hpp"
#include "engine/support/structure_helpers.hpp"
#include "geom/bounds.hpp"
#include "geom/transform.hpp"

namespace sketvane::engine::structure_cmd {

namespace {

using base::json::Array;
using base::json::Object;
using doc::NodeType;

// wrap_layers reports parameter errors under this name for frames and boolean groups too; just the
// check on a section's parent uses kSection.
constexpr std::string_view kGroup = "object.group";
constexpr std::string_view kSection = "object.wrapInSection";
constexpr std::string_view kUngroup = "object.ungroup";
constexpr std::string_view kResizeToFit = "object.resizeToFit";

// Room around the layers a new section wraps.
constexpr double kSectionRoom = 40;
// The smallest box "object.resizeToFit" gives.
constexpr double kSmallestFit = 0.01;

constexpr doc::Color kSectionStroke{230.0f / 255.0f, 230.0f / 255.0f, 230.0f / 255.0f, 1.0f};
// The opaque grey, about 0.85 per channel, that a boolean group gets when its source operand has
// no fills.
constexpr doc::Color kBooleanFill{217.0f / 255.0f, 217.0f / 255.0f, 217.0f / 255.0f, 1.0f};

// Keeps the order of the ids, and gives an empty array for an empty list.
Value id_list(const std::vector<NodeId>& ids) {
  Array out;
  for (NodeId id : ids) out.push_back(Value(id));
  return Value(std::move(out));
}

// Doubles as the test for a boolean wrap: Group, Frame and Section give nullopt, which kind_of and
// wrap_layers both branch on.
std::optional<doc::BoolOp> boolean_of(WrapKind kind) {
  switch (kind) {
    case WrapKind::Union: return doc::BoolOp::Union;
    case WrapKind::Subtract: return doc::BoolOp::Subtract;
    case WrapKind::Intersect: return doc::BoolOp::Intersect;
    case WrapKind::Exclude: return doc::BoolOp::Exclude;
    default: return std::nullopt;
  }
}

// The stem of a new container's name. wrap_layers uses it bare for boolean groups and has it
// numbered for the other kinds.
std::string_view base_name(WrapKind kind) {
  switch (kind) {
    case WrapKind::Group: return "Group";
    case WrapKind::Frame: return "Frame";
    case WrapKind::Section: return "Section";
    case WrapKind::Union: return "Union";
    case WrapKind::Subtract: return "Subtract";
    case WrapKind::Intersect: return "Intersect";
    case WrapKind::Exclude: return "Exclude";
  }
  // Reached only by a value outside the enumerators, since the switch returns for each of them.
  return "Group";
}

// Boolean kinds are settled first because they carry their operation along; whatever is neither
// boolean, frame nor section becomes a group.
doc::NodeKind kind_of(WrapKind kind) {
  if (const std::optional<doc::BoolOp> op = boolean_of(kind)) return doc::NodeKind{doc::NodeKind::BooleanOp{*op}};
  if (kind == WrapKind::Frame) return doc::NodeKind::of_type(NodeType::Frame);
  if (kind == WrapKind::Section) return doc::NodeKind::of_type(NodeType::Section);
  return doc::NodeKind::of_type(NodeType::Group);
}

// Whether every side and both lengths of the box are numbers.
bool box_is_finite(const geom::Bounds& b) {
  // The lengths need their own test, as two finite sides can still lie too far apart: from -1e308
  // to 1e308 the width overflows to infinity.
  return std::isfinite(b.x0) && std::isfinite(b.y0) && std::isfinite(b.x1) && std::isfinite(b.y1) &&
         std::isfinite(b.width()) && std::isfinite(b.height());
}

CommandError out_of_range_error() {
  return CommandError::failed("the layers reach out of range; they can't be wrapped");
}

// The page box of the layers taken into the parent's coordinates. A parent
// placed by a transform that has no inverse (scaled to nothing) can't take
// a page box back; the page box is used as it stands, so that no NaN or
// infinity reaches the new layer.
geom::Bounds box_in_parent(const doc::Document& d, NodeId parent, geom::Bounds page_box) {
  // With a parent merely shifted by (100, 50), a page box from (120, 60) to (180, 90) becomes (20,
  // 10) to (80, 40). Under a rotated parent the result is the upright box around the turned one,
  // so it can be larger than the layers need.
  const geom::Transform pw = doc::world_transform(d, parent);
  if (!geom::is_invertible(pw)) return page_box;
  const geom::Bounds local = geom::transformed_rect_bounds(geom::affine_inverse(pw), page_box);
  // An inverse may exist and still carry the box out of range, for instance with a tiny scale, so
  // the result is tested as well.
  return box_is_finite(local) ? local : page_box;
}

// The look a new boolean group takes from its source operand.
void take_operand_look(doc::Node& group, const doc::Node& source) {
  // An operand without fills would leave the group with nothing to paint, so the grey stands in.
  // Strokes and effects are taken as they are, even when empty, but the blend mode is reset and
  // not taken over.
  group.fills = source.fills.empty() ? doc::SharedList<doc::Paint>{doc::solid_paint(kBooleanFill)} : source.fills;
  group.strokes = source.strokes;
  group.stroke = source.stroke;
  group.cold_mut().effects = source.cold().effects;
  group.blend = doc::BlendMode::Normal;
}

// The containers that ungrouping takes apart.
bool dissolves(const doc::Node& n) {
  // Components, component sets and instances are not in this list, so ungroup_layers passes over
  // them like leaf layers.
  return n.is(NodeType::Frame) || n.is(NodeType::Group) || n.is(NodeType::Section) || n.is(NodeType::BooleanOp);
}

CommandError refusal(std::string_view command, const doc::Node& n, std::string_view reason) {
  return CommandError::invalid_params_with(command, "\"" + n.name + "\" " + std::string(reason));
}

}  // namespace

CommandError wrap_failed_error() { return CommandError::failed("wrap failed"); }

// Shared by the group, frame and section commands and by the boolean kinds. It checks the layers
// and works out place, box and name while the tree is still unchanged, then inserts the empty
// container, moves the layers into it and, for groups and booleans, fits it. The new container
// ends up as the whole selection, and its id is the result.
CommandResult wrap_layers(Engine& engine, const Value& args, WrapKind kind) {
  auto targets = target_ids(kGroup, engine, args);
  if (!targets) return std::unexpected(targets.error());
  auto dm = active_doc_mut(engine);
  if (!dm) return std::unexpected(dm.error());
  doc::Document& d = **dm;

  // The order runs from the lowest layer to the highest: back() is the one the container is placed
  // above, and front() is the base of a subtraction.
  const std::vector<NodeId> layers = in_layer_order(d, topmost_ids(d, *targets));
  if (layers.empty()) return std::unexpected(CommandError::invalid_params(kGroup, "nothing selected"));
  const NodeId top = layers.back();
  const doc::Node* top_node = d.node(top);
  if (!top_node) return std::unexpected(CommandError::no_such_node(top));
  if (!top_node->parent) return std::unexpected(CommandError::invalid_params(kGroup, "can't group a page"));
  // The layers may come from different parents; the container goes where the highest one lives,
  // and the others are brought there.
  const NodeId parent = *top_node->parent;

  // The rule has two sides: a section may only wrap layers whose own parent accepts sections, and
  // every other kind refuses to take a section in. A single layer that breaks it stops the whole
  // command.
  for (NodeId id : layers) {
    const doc::Node* n = d.node(id);
    if (kind == WrapKind::Section) {
      if (!n || !n->parent || !doc::accepts_section(d, *n->parent))
        return std::unexpected(CommandError::invalid_params(
            kSection, "only layers on the page or in a section can be wrapped in a section"));
    } else if (n && n->is(NodeType::Section)) {
      return std::unexpected(CommandError::invalid_params(kGroup, "sections can't go in groups or frames"));
    }
  }

  // Read before anything is inserted. With children A, B, C and a wrap of A and B, B has index 1
  // and the container goes in at 2, giving A, B, new, C; once A and B have moved inside, new, C
  // remain.
  const std::optional<std::size_t> top_index = doc::child_index(d, top);
  const std::optional<std::size_t> position =
      top_index ? std::optional<std::size_t>(*top_index + 1) : std::nullopt;
  // Layers without bounds of their own give a default box here, and not an error.
  geom::Bounds page_box = doc::nodes_bounds(d, layers).value_or(geom::Bounds{});
  // Layers that reach past the largest coordinates (inside a frame scaled
  // up that far) have no box a new container could take.
  if (!box_is_finite(page_box)) return std::unexpected(out_of_range_error());
  // The room is added in page units, before the box is taken into the parent's coordinates. Layers
  // from (10, 10) to (110, 60) give a section from (-30, -30) to (150, 100), so 180 by 130.
  if (kind == WrapKind::Section) {
    page_box = {page_box.x0 - kSectionRoom, page_box.y0 - kSectionRoom, page_box.x1 + kSectionRoom,
                page_box.y1 + kSectionRoom};
  }
  const geom::Bounds box = box_in_parent(d, parent, page_box);

  std::string name;
  // A name from the caller wins over both generated forms.
  if (const std::optional<std::string> given = arg_str(args, "name")) {
    name = *given;
  } else if (boolean_of(kind)) {
    name = std::string(base_name(kind));
  } else {
    name = doc::next_numbered_name(d, base_name(kind));
  }

  auto id = d.new_node_id();
  if (!id) return std::unexpected(doc::command_error_from(id.error()));
  doc::Node container = new_node(*id, kind_of(kind), name, box.width(), box.height());
  if (kind == WrapKind::Section) {
    container.strokes = {doc::solid_paint(kSectionStroke)};
    container.cold_mut().corners.radii = {2, 2, 2, 2};
  }
  if (const std::optional<doc::BoolOp> op = boolean_of(kind)) {
    // A subtraction looks like its lowest layer, the one the others are cut from; the other
    // operations look like the highest.
    const NodeId source = *op == doc::BoolOp::Subtract ? layers.front() : layers.back();
    if (const doc::Node* s = d.node(source)) take_operand_look(container, *s);
  }
  // The container gets a shift and no scale or rotation of its own, so its axes are the parent's.
  // That is why the box had to be expressed in the parent's coordinates first.
  container.transform = geom::Transform{1, 0, 0, 1, box.x0, box.y0};

  // The container has to be in the tree before the loop below, which names it as the new parent.
  // It is moved from here, so later steps reach it through its id.
  if (auto r = doc::insert_node(d, std::move(container), parent, position); !r)
    return std::unexpected(doc::command_error_from(r.error()));
  for (NodeId layer : layers) {
    if (auto r = doc::move_node(d, layer, *id); !r) return std::unexpected(doc::command_error_from(r.error()));
  }
  // Frames and sections keep the box computed above; fitting a section to its children would take
  // away the room just added around them.
  if (kind != WrapKind::Frame && kind != WrapKind::Section) {
    if (auto r = doc::fit_to_children(d, *id); !r) return std::unexpected(doc::command_error_from(r.error()));
  }
  // Looked up afresh, since the insert, the moves and the fit may have changed its geometry after
  // the first range check. The selection is set only once this passes.
  const doc::Node& made = *d.node(*id);
  if (!made.transform.is_finite() || !std::isfinite(made.width) || !std::isfinite(made.height))
    return std::unexpected(out_of_range_error());
  set_selection(engine, {*id});
  return Value(Object{{"id", Value(*id)}});
}

CommandResult group_command(Engine& engine, const Value& args) { return wrap_layers(engine, args, WrapKind::Group); }

CommandResult frame_selection(Engine& engine, const Value& args) {
  return wrap_layers(engine, args, WrapKind::Frame);
}

CommandResult wrap_in_section(Engine& engine, const Value& args) {
  return wrap_layers(engine, args, WrapKind::Section);
}

// Takes each chosen container apart by moving its children to its own place in the parent, then
// removing it. The children become the selection and the result; targets that can't be dissolved
// are passed over without an error.
CommandResult ungroup_layers(Engine& engine, const Value& args) {
  auto targets = target_ids(kUngroup, engine, args);
  if (!targets) return std::unexpected(targets.error());
  const OpenDoc* tab = engine.active_tab();
  if (!tab) return std::unexpected(CommandError::no_open_document());
  // Leaf layers are passed over; with nothing to dissolve the document is
  // not taken for editing, so no empty undo step is kept.
  if (std::ranges::none_of(*targets, [&](NodeId id) {
        const doc::Node* n = tab->document->node(id);
        // A missing node counts as work to do, so that the loop below is reached and reports it
        // instead of returning an empty list.
        return !n || (n->parent && dissolves(*n));
      })) {
    set_selection(engine, {});
    return Value(Object{{"ids", Value(Array{})}});
  }
  auto dm = active_doc_mut(engine);
  if (!dm) return std::unexpected(dm.error());
  doc::Document& d = **dm;
  std::vector<NodeId> noted;
  for (NodeId id : *targets) {
    const doc::Node* n = d.node(id);
    if (!n) return std::unexpected(CommandError::no_such_node(id));
    if (!dissolves(*n) || !n->parent) continue;
    const NodeId parent = *n->parent;
    // The children take the container's slot in order. With X, G, Y in the parent and a, b in G,
    // the index is 1: a goes to 1 and b to 2, giving X, a, b, G, Y, and removing G leaves X, a, b,
    // Y.
    const std::size_t at = doc::child_index(d, id).value_or(0);
    const float opacity = n->opacity;
    // A copy, because each move below takes a child out of the list being walked. The opacity is
    // read early for the same reason: the node is not touched again until it is removed.
    const std::vector<NodeId> children = n->children;
    for (std::size_t k = 0; k < children.size(); ++k) {
      const NodeId child = children[k];
      if (!d.node(child)) return std::unexpected(CommandError::no_such_node(child));
      if (auto r = doc::move_node(d, child, parent, at + k); !r)
        return std::unexpected(doc::command_error_from(r.error()));
      doc::Node* c = d.get_node_mut(child);
      // Cleared for every child, whatever kind of container it leaves.
      c->bool_op.reset();
      // The container's opacity would vanish with it, so it is multiplied into the children: a
      // child at 0.5 in a group at 0.5 ends at 0.25. A fully opaque container leaves them as they
      // are.
      if (opacity < 1) c->opacity *= opacity;
      noted.push_back(child);
    }
    // Comes last, when the children have already left the container.
    if (auto r = doc::remove_node(d, id); !r) return std::unexpected(doc::command_error_from(r.error()));
  }
  set_selection(engine, noted);
  return Value(Object{{"ids", id_list(noted)}});
}

namespace {

// Frame to group: what only a frame has goes; the box then hugs the
// children, which stay where they are on the page.
[[nodiscard]] std::expected<void, CommandError> frame_to_group(doc::Document& d, NodeId id) {
  // Expects a frame with at least one child, which convert_frames_groups has checked. Layout and
  // paint are cleared first and the fit is the final step.
  doc::Node* n = d.get_node_mut(id);
  if (!n) return std::unexpected(CommandError::no_such_node(id));
  n->kind = doc::NodeKind::of_type(NodeType::Group);
  n->layout = std::nullopt;
  n->clip = false;
  n->fills = doc::SharedList<doc::Paint>{};
  n->strokes = doc::SharedList<doc::Paint>{};
  n->cold_mut().corners = doc::Corners{};
  const doc::NodeRare& rare = n->rare();
  // Looks through the read-only view first, so rare_mut is called only when there is something to
  // clear. Bindings of opacity and visibility do not count, since they are kept.
  const bool rare_set = rare.overflow != doc::Overflow::None || !rare.grids.empty() || !rare.guides.empty() ||
                        rare.styles.fill || rare.styles.stroke || rare.styles.grid ||
                        std::ranges::any_of(rare.bound, [](const auto& b) {
                          return b.first != "opacity" && b.first != "visible";
                        });
  if (rare_set) {
    doc::NodeRare& r = n->rare_mut();
    r.overflow = doc::Overflow::None;
    r.grids.clear();
    r.guides.clear();
    r.styles.fill.reset();
    r.styles.stroke.reset();
    r.styles.grid.reset();
    // Only what a group can still show stays bound.
    std::erase_if(r.bound, [](const auto& b) { return b.first != "opacity" && b.first != "visible"; });
  }
  const std::vector<NodeId> children = n->children;
  for (NodeId child : children) {
    doc::Node* c = d.get_node_mut(child);
    // The flag is read first and mut() called only where it is set, which leaves the other
    // children's layout records alone.
    if (c && c->child_layout->absolute) c->child_layout.mut().absolute = false;
  }
  if (auto r = doc::fit_to_children(d, id); !r) return std::unexpected(doc::command_error_from(r.error()));
  return {};
}

// Works in two passes. The first checks all targets on the unedited document, so one refused layer
// stops the command before any is converted; the second edits those that need it. The result lists
// just the converted layers.
[[nodiscard]] CommandResult convert_frames_groups(Engine& engine, const Value& args, std::string_view command,
                                                  bool to_frame) {
  auto targets = target_ids(command, engine, args);
  if (!targets) return std::unexpected(targets.error());
  const OpenDoc* tab = engine.active_tab();
  if (!tab) return std::unexpected(CommandError::no_open_document());
  const doc::Document& before = *tab->document;
  std::vector<NodeId> taken;
  for (NodeId id : *targets) {
    const doc::Node* n = before.node(id);
    if (!n) return std::unexpected(CommandError::no_such_node(id));
    const bool frame = n->is(NodeType::Frame);
    const bool group = n->is(NodeType::Group);
    if (frame || group) {
      // The layer itself is no instance, so any instance found is above it.
      if (enclosing_instance(before, id))
        return std::unexpected(
            refusal(command, *n, "is inside an instance: edit its main component, or detach the instance"));
      if (frame && !to_frame && n->children.empty())
        return std::unexpected(refusal(command, *n, "is empty: a group needs layers"));
      // With to_frame set this takes groups, and without it frames. A layer that already is what
      // was asked for is neither converted nor refused.
      if (frame != to_frame) taken.push_back(id);
      continue;
    }
    // Components and instances are singled out ahead of the general refusal at the end, to tell
    // the user why they can't be converted.
    if (n->is(NodeType::Component))
      return std::unexpected(refusal(command, *n, "is a main component, which stays a frame"));
    if (n->is(NodeType::Instance))
      return std::unexpected(
          refusal(command, *n, "is an instance: its layers come from its main component (detach it first)"));
    return std::unexpected(refusal(command, *n, "is neither a frame nor a group"));
  }
  // Returns before the document is taken for editing, when every target already has the wanted
  // kind.
  if (taken.empty()) return Value(Object{{"ids", id_list(taken)}});
  auto dm = active_doc_mut(engine);
  if (!dm) return std::unexpected(dm.error());
  doc::Document& d = **dm;
  for (NodeId id : taken) {
    if (!to_frame) {
      if (auto r = frame_to_group(d, id); !r) return std::unexpected(r.error());
      continue;
    }
    doc::Node* n = d.get_node_mut(id);
    if (!n) return std::unexpected(CommandError::no_such_node(id));
    // The kind changes in place, so id, children, transform and size stay. Clip and paints are
    // emptied so that the new frame neither cuts off nor covers what the group showed.
    n->kind = doc::NodeKind::of_type(NodeType::Frame);
    n->clip = false;
    n->fills = doc::SharedList<doc::Paint>{};
    n->strokes = doc::SharedList<doc::Paint>{};
  }
  return Value(Object{{"ids", id_list(taken)}});
}

// Frames, sections, components and component sets with children.
bool fits_to_content(const doc::Node& n) {
  return !n.children.empty() && (n.is(NodeType::Frame) || n.is(NodeType::Section) ||
                                 n.is(NodeType::Component) || n.is(NodeType::ComponentSet));
}

// The box of the visible children in the layer's own coordinates; none
// without a visible child with finite bounds.
std::optional<geom::Bounds> visible_children_box(const doc::Document& d, const doc::Node& n) {
  std::optional<geom::Bounds> u;
  for (NodeId child : n.children) {
    const doc::Node* c = d.node(child);
    if (!c || !c->visible) continue;
    // The child's own box runs from (0, 0) to its size and is carried through its transform; a 100
    // by 20 child turned by 90 degrees counts as 20 by 100.
    const geom::Bounds b = geom::transformed_rect_bounds(c->transform, geom::Bounds{0, 0, c->width, c->height});
    if (!std::isfinite(b.x0) || !std::isfinite(b.y0) || !std::isfinite(b.x1) || !std::isfinite(b.y1)) continue;
    u = geom::unite(u, b);
  }
  return u;
}

}  // namespace

CommandResult convert_to_group(Engine& engine, const Value& args) {
  return convert_frames_groups(engine, args, "object.convertToGroup", false);
}

CommandResult convert_to_frame(Engine& engine, const Value& args) {
  return convert_frames_groups(engine, args, "object.convertToFrame", true);
}

// Handles two cases: a container with a layout is set to hug its content, and one without gets its
// box recomputed here, with its children shifted the other way so they stay put on the page.
CommandResult resize_to_fit(Engine& engine, const Value& args) {
  auto targets = target_ids(kResizeToFit, engine, args);
  if (!targets) return std::unexpected(targets.error());
  const OpenDoc* tab = engine.active_tab();
  if (!tab) return std::unexpected(CommandError::no_open_document());
  // With nothing to fit the document is not taken for editing, so no empty
  // undo step is kept.
  if (std::ranges::none_of(*targets, [&](NodeId id) {
        const doc::Node* n = tab->document->node(id);
        // A layout is enough on its own, even if no child is visible, because that case only
        // changes the sizing mode.
        return n && fits_to_content(*n) && (n->layout || visible_children_box(*tab->document, *n));
      }))
    return Value(Object{{"ids", Value(Array{})}});
  auto dm = active_doc_mut(engine);
  if (!dm) return std::unexpected(dm.error());
  doc::Document& d = **dm;
  std::vector<NodeId> resized;
  for (NodeId id : *targets) {
    const doc::Node* n = d.node(id);
    if (!n || !fits_to_content(*n)) continue;
    if (n->layout) {
      doc::ChildLayout& cl = d.get_node_mut(id)->child_layout.mut();
      cl.sizing_h = doc::Sizing::Hug;
      cl.sizing_v = doc::Sizing::Hug;
      resized.push_back(id);
      continue;
    }
    const std::optional<geom::Bounds> u = visible_children_box(d, *n);
    if (!u) continue;
    const geom::Transform& t = n->transform;
    // The corner of the children's box, taken through the layer's transform, becomes its new
    // origin. With scale 2, origin (100, 50) and a box from (10, 5) to (60, 45), the origin
    // becomes (120, 60) and the size 50 by 40.
    const double e = t.a * u->x0 + t.c * u->y0 + t.e;
    const double f = t.b * u->x0 + t.d * u->y0 + t.f;
    // A box past the range of doubles would carry everything off to
    // infinity; such a layer is left as it is.
    if (!std::isfinite(e) || !std::isfinite(f) || !std::isfinite(u->width()) || !std::isfinite(u->height()))
      continue;
    const std::vector<NodeId> children = n->children;
    doc::Node* w = d.get_node_mut(id);
    w->transform.e = e;
    w->transform.f = f;
    // Children on one vertical line give a width of 0, which is raised to 0.01.
    w->width = std::max(u->width(), kSmallestFit);
    w->height = std::max(u->height(), kSmallestFit);
    // Hidden children are shifted too, though they had no say in the box; otherwise they would
    // jump on the page. In the example above a child at (10, 5) goes to (0, 0), and 2 * 0 + 120
    // equals the former 2 * 10 + 100.
    for (NodeId child : children) {
      if (doc::Node* c = d.get_node_mut(child)) {
        c->transform.e -= u->x0;
        c->transform.f -= u->y0;
      }
    }
    resized.push_back(id);
  }
  return Value(Object{{"ids", id_list(resized)}});
}

}  // namespace sketvane::engine::structure_cmd
