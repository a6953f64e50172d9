// Properties of some layer kinds only: the corners of polygons and stars,
// the arc of ellipses, boolean operations, a page's background, a
// component's description, a section's hidden contents and an instance's
// property values. Each names the kinds it applies to when given another.

#include "engine/props/kind_props_p.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "doc/tree/tree.hpp"

#include "engine/core/args.hpp"
#include "engine/core/cmd_args.hpp"
#include "engine/props/prop_handler_p.hpp"
#include "engine/props/value_readers.hpp"

namespace sketvane::engine::props {

namespace {

using json::Value;

// Setters for properties that only certain layer kinds have, listed in a table that the shared
// property setter merges with those of the other groups and searches by key. A typical setter
// reads the value, fetches the layer through prop_node, asks it for the kind it needs and writes
// one field, so a bad value or a wrong kind leaves the layer unchanged. Operand operations take a
// separate path, because they belong to the child while their validity depends on its parent. The
// two functions at the end only read the tree, and answer which operation to show for an operand
// and which operands surround a set of layers.
constexpr double kRadiansPerDegree = 0.017453292519943295;
constexpr double kDefaultInnerRatio = 0.38;
constexpr std::string_view kBoolOpValues =
    "booleanOperation / operandOperation: union|subtract|intersect|exclude (null: the group's, for operands)";

// Above 1 a ratio is read as a percentage (50 is half).
double ratio_from_number(double v) { return v > 1 ? v / 100 : v; }

PropStatus set_point_count(PropContext& ctx, const Value& value) {
  const std::expected<double, CommandError> v = prop_number(ctx, value);
  if (!v) return std::unexpected(v.error());
  auto node = prop_node(ctx);
  if (!node) return std::unexpected(node.error());
  // Rounding comes before the clamp, and the clamp before the cast, so negative or huge input
  // never reaches the unsigned conversion. For a star, 4.5 gives 5, 2.4 gives 3 and 200 gives 60.
  const double count = std::round(*v);
  if (auto* polygon = (*node)->as<doc::NodeKind::Polygon>()) {
    polygon->count = static_cast<std::uint32_t>(std::clamp(count, 3.0, 120.0));
    return {};
  }
  if (auto* star = (*node)->as<doc::NodeKind::Star>()) {
    star->count = static_cast<std::uint32_t>(std::clamp(count, 3.0, 60.0));
    return {};
  }
  return std::unexpected(prop_error(ctx, "pointCount applies to polygons and stars"));
}

// A value that is not a number gives the usual star's ratio.
PropStatus set_inner_radius(PropContext& ctx, const Value& value) {
  // The percentage reading comes before the clamp below: 50 gives 0.5, exactly 1 stays 1, and 250
  // becomes 2.5 and is then cut to 1.
  const double v = ratio_from_number(value_as_number(value).value_or(kDefaultInnerRatio));
  auto node = prop_node(ctx);
  if (!node) return std::unexpected(node.error());
  auto* star = (*node)->as<doc::NodeKind::Star>();
  if (!star) return std::unexpected(prop_error(ctx, "innerRadius applies to stars"));
  star->inner_ratio = std::clamp(v, 0.0, 1.0);
  return {};
}

// One field of an ellipse's arc from a number already brought into range.
template <class Convert, class Write>
PropStatus set_arc(PropContext& ctx, const Value& value, Convert&& convert, Write&& write) {
  // The number and the layer's kind are both checked before anything is written; convert holds the
  // caller's unit and range rules, and write picks the field.
  const std::expected<double, CommandError> v = prop_number(ctx, value);
  if (!v) return std::unexpected(v.error());
  auto node = prop_node(ctx);
  if (!node) return std::unexpected(node.error());
  auto* ellipse = (*node)->as<doc::NodeKind::Ellipse>();
  if (!ellipse) return std::unexpected(prop_error(ctx, "arc applies to ellipses"));
  write(*ellipse, convert(*v));
  return {};
}

// The start angle has no range limit and is not wrapped: 90 is stored as about 1.571 and 450 as
// about 7.854.
PropStatus set_arc_start(PropContext& ctx, const Value& value) {
  return set_arc(
      ctx, value, [](double deg) { return deg * kRadiansPerDegree; },
      [](doc::NodeKind::Ellipse& e, double v) { e.start = v; });
}
// The sign survives, so a sweep can run either way; the limit is one full turn, and -400 is stored
// as -360 degrees in radians, about -6.283.
PropStatus set_arc_sweep(PropContext& ctx, const Value& value) {
  return set_arc(
      ctx, value, [](double deg) { return std::clamp(deg, -360.0, 360.0) * kRadiansPerDegree; },
      [](doc::NodeKind::Ellipse& e, double v) { e.sweep = v; });
}
// The ratio stops at 0.99, so the inner radius never equals the outer one: 50 gives 0.5, while
// both 1 and 100 end at 0.99.
PropStatus set_arc_inner(PropContext& ctx, const Value& value) {
  return set_arc(
      ctx, value, [](double v) { return std::clamp(ratio_from_number(v), 0.0, 0.99); },
      [](doc::NodeKind::Ellipse& e, double v) { e.inner = v; });
}

PropStatus set_boolean_operation(PropContext& ctx, const Value& value) {
  const doc::Node* seen = ctx.document.node(ctx.node);
  if (!seen) return std::unexpected(CommandError::no_such_node(ctx.node));
  // On a layer inside a boolean group the key sets that operand's own
  // operation.
  if (!seen->is(doc::NodeType::BooleanOp)) return set_operand_operation(ctx.command_id, ctx.document, ctx.node, value);
  auto node = prop_node(ctx);
  if (!node) return std::unexpected(node.error());
  const std::optional<doc::BoolOp> op = parse_prop_enum<doc::BoolOp>(value);
  if (!op) return std::unexpected(prop_error(ctx, kBoolOpValues));
  (*node)->as<doc::NodeKind::BooleanOp>()->op = *op;
  return {};
}

PropStatus set_operand(PropContext& ctx, const Value& value) {
  return set_operand_operation(ctx.command_id, ctx.document, ctx.node, value);
}

PropStatus set_background(PropContext& ctx, const Value& value) {
  const std::optional<doc::Color> colour = value_as_color(value);
  if (!colour) return std::unexpected(prop_error(ctx, "`background` must be a colour"));
  auto node = prop_node(ctx);
  if (!node) return std::unexpected(node.error());
  auto* page = (*node)->as<doc::NodeKind::Page>();
  if (!page) return std::unexpected(prop_error(ctx, "background applies to pages"));
  page->background = *colour;
  return {};
}

// Text, or a number's JSON text; anything else clears the description.
PropStatus set_description(PropContext& ctx, const Value& value) {
  auto node = prop_node(ctx);
  if (!node) return std::unexpected(node.error());
  std::string* description = nullptr;
  if (auto* component = (*node)->as<doc::NodeKind::Component>()) description = &component->description;
  if (auto* set = (*node)->as<doc::NodeKind::ComponentSet>()) description = &set->description;
  if (!description) return std::unexpected(prop_error(ctx, "description applies to components"));
  *description = value_as_text(value).value_or(std::string());
  return {};
}

// Other kinds are left alone: a panel sets this on a mixed selection.
PropStatus set_section_contents_hidden(PropContext& ctx, const Value& value) {
  auto node = prop_node(ctx);
  if (!node) return std::unexpected(node.error());
  // Only a JSON true hides the contents; the number 1 or the text "true" stores false without an
  // error.
  if (auto* section = (*node)->as<doc::NodeKind::Section>()) section->contents_hidden = value.is_bool() && value.as_bool();
  return {};
}

// The values are kept as given; the component's definitions decide later
// what they mean.
PropStatus set_component_properties(PropContext& ctx, const Value& value) {
  auto node = prop_node(ctx);
  if (!node) return std::unexpected(node.error());
  const std::optional<json::ObjectView> entries = value.if_object();
  // A value that is not an object, an empty object and a layer that is not an instance all succeed
  // without a change, though a failed prop_node above is still an error.
  if (!entries || entries->empty() || !(*node)->is(doc::NodeType::Instance)) return {};
  auto& props = (*node)->as<doc::NodeKind::Instance>()->props;
  // Entries are merged into the stored ones: a name given again is overwritten, names not
  // mentioned keep their values, and a null is stored like any other value rather than removing
  // the entry.
  for (const json::Member& m : *entries) props.insert_or_assign(std::string(m.key.view()), m.value);
  return {};
}

// Keys match exactly, including case. The merged table is sorted stably and searched for the first
// match, so a key that an earlier group also lists would never reach its setter here.
constexpr PropHandler kHandlers[] = {
    {"pointCount", set_point_count},
    {"innerRadius", set_inner_radius},
    {"ratio", set_inner_radius},
    {"arcStart", set_arc_start},
    {"arcSweep", set_arc_sweep},
    {"arcInner", set_arc_inner},
    {"booleanOperation", set_boolean_operation},
    {"operandOperation", set_operand},
    {"background", set_background},
    {"description", set_description},
    {"sectionContentsHidden", set_section_contents_hidden},
    {"componentProperties", set_component_properties},
};

}  // namespace

std::expected<void, CommandError> set_operand_operation(std::string_view command_id, doc::Document& document,
                                                        NodeId node, const json::Value& value) {
  const doc::Node* n = document.node(node);
  // A missing layer, a layer without a parent and a parent of another type all end in the same
  // error below, before the value is looked at.
  const doc::Node* parent = n && n->parent ? document.node(*n->parent) : nullptr;
  if (!parent || !parent->is(doc::NodeType::BooleanOp))
    return std::unexpected(CommandError::invalid_params(command_id, "not a boolean group or a layer in one"));
  // Stays empty for null, and storing it empty is what makes the operand follow its group again.
  std::optional<doc::BoolOp> op;
  if (!value.is_null()) {
    op = parse_prop_enum<doc::BoolOp>(value);
    if (!op) return std::unexpected(CommandError::invalid_params(command_id, kBoolOpValues));
  }
  // Write access is requested only once the parent and the value have passed, so a rejected call
  // does not touch the layer.
  auto editable = document.node_mut(node);
  if (!editable) return std::unexpected(CommandError::no_such_node(node));
  (*editable)->bool_op = op;
  return {};
}

std::span<const PropHandler> kind_prop_handlers() { return kHandlers; }

std::optional<doc::BoolOp> operand_operation_shown(const doc::Document& document, NodeId layer) {
  const doc::Node* n = document.node(layer);
  const doc::Node* parent = n && n->parent ? document.node(*n->parent) : nullptr;
  const auto* group = parent ? parent->as<doc::kinds::BooleanOp>() : nullptr;
  // A non-null group implies that n is non-null too. In a subtract group, an operand set to
  // subtract shows nothing, while one set to union shows union.
  if (!group || !n->bool_op || *n->bool_op == group->op) return std::nullopt;
  // The first operand is what the others combine with: it has no operation.
  if (!parent->children.empty() && parent->children.front() == layer) return std::nullopt;
  return n->bool_op;
}

std::vector<NodeId> boolean_operands_of(const doc::Document& document, std::span<const NodeId> layers,
                                        std::optional<NodeId> extra) {
  // The vector keeps the order in which operands are found, which the set, sorted by id, would
  // lose; the set only answers whether an id was already added.
  std::vector<NodeId> out;
  std::set<NodeId> seen;
  const auto add_operands_of = [&](NodeId layer) {
    for (NodeId up : doc::ancestor_ids(document, layer)) {
      const doc::Node* group = document.node(up);
      if (!group || !group->is(doc::NodeType::BooleanOp)) continue;
      for (NodeId child : group->children) {
        const doc::Node* operand = document.node(child);
        // Hidden operands are skipped. Two layers of the same group yield its operands once, since
        // the second pass finds them all in the set.
        if (operand && operand->visible && seen.insert(child).second) out.push_back(child);
      }
      // Ends the walk at the first boolean group met, even if it added nothing, so a layer in a
      // nested group does not bring in the outer group's operands.
      return;
    }
  };
  for (NodeId id : layers) add_operands_of(id);
  if (extra) add_operands_of(*extra);
  return out;
}

}  // namespace sketvane::engine::props
