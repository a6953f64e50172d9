// Instance commands: making instances of a main component (at a position
// or centred on a page point in the container under it), pointing
// instances at other main components, and setting their property values,
// a variant property switching the instance to another variant.
//
// Handlers change the document target after target and stop at the first
// failure; the dispatcher then puts back the document and the selection,
// so a command that fails part-way leaves nothing behind.

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "base/json/value.hpp"
#include "base/json/writer.hpp"
#include "base/quote_input.hpp"
#include "doc/tree/geometry.hpp"
#include "doc/tree/tree.hpp"
#include "engine/canvas/layout_queries.hpp"
#include "engine/cmd/component_p.hpp"
#include "engine/cmd/instance_commands.hpp"
#include "engine/components/instance_helpers.hpp"
#include "engine/components/instance_nesting.hpp"
#include "engine/components/instance_swap.hpp"
#include "engine/components/instance_sync.hpp"
#include "engine/components/variants.hpp"
#include "engine/core/args.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/engine.hpp"
#include "geom/transform.hpp"

namespace sketvane::engine {

namespace {

using base::json::Array;
using base::json::Object;
using base::json::Value;
using doc::NodeType;

// Each of these names is handed to the argument readers and error constructors, so that a failure
// is reported under the command that was called.
constexpr std::string_view kCreate = "instance.create";
constexpr std::string_view kPlace = "instance.place";
constexpr std::string_view kSwap = "instance.swap";
constexpr std::string_view kSwapAt = "instance.swapAt";
constexpr std::string_view kSetProperties = "instance.setProperties";

// Without a position, a new instance goes this far right of its main
// component, top-aligned with it.
constexpr double kBesideMainGap = 40;

constexpr std::string_view kNotAComponent = "`component` must be a component or component set";

CommandError not_a_component(std::string_view command) {
  return CommandError::invalid_params(command, kNotAComponent);
}

// A page-space point together with the id as the caller sent it. The id is not yet checked: both
// users pass it through resolve_component_arg before using it.
struct PagePoint {
  NodeId component = 0;
  double x = 0;
  double y = 0;
};

// {component, x, y}, in the order their errors arise.
[[nodiscard]] std::expected<PagePoint, CommandError> read_page_point(std::string_view command,
                                                                     const Value& args) {
  // Each read returns on its own error, so when `component` and `x` are both missing, only the
  // error for `component` is reported.
  auto component = arg_node_id_required(command, args, "component");
  if (!component) return std::unexpected(component.error());
  auto x = arg_number_required(command, args, "x");
  if (!x) return std::unexpected(x.error());
  auto y = arg_number_required(command, args, "y");
  if (!y) return std::unexpected(y.error());
  return PagePoint{*component, *x, *y};
}

}  // namespace

namespace component_cmd {

// Makes one instance and selects it. A given x and y go to create_instance unchanged; the
// conversion from page space to the parent's space is done only in instance_place.
CommandResult instance_create(Engine& engine, const Value& args) {
  auto requested = arg_node_id_required(kCreate, args, "component");
  if (!requested) return std::unexpected(requested.error());
  const OpenDoc* tab = engine.active_tab();
  if (!tab) return std::unexpected(CommandError::no_open_document());
  // An explicit parent wins, then the active tab's page, then 0 when the tab has no page.
  const NodeId parent = arg_node_id(args, "parent").value_or(tab->page.value_or(0));
  auto dm = active_doc_mut(engine);
  if (!dm) return std::unexpected(dm.error());
  doc::Document& d = **dm;
  // The argument may name a component set as well as a component, so the rest of the handler uses
  // the resolved id and not the requested one.
  const std::optional<NodeId> component = resolve_component_arg(d, *requested);
  if (!component) return std::unexpected(not_a_component(kCreate));

  const std::optional<double> x = arg_number_opt(args, "x");
  const std::optional<double> y = arg_number_opt(args, "y");
  double px = 0;
  double py = 0;
  // A position counts only as a whole: with x = 100 and no y, or with an infinite y, both are
  // ignored and the place beside the main component is used.
  if (x && y && std::isfinite(*x) && std::isfinite(*y)) {
    px = *x;
    py = *y;
  } else if (const std::optional<geom::Bounds> b = doc::world_bounds(d, *component)) {
    // A main component reaching from x 100 to 300 with its top at y 50 gives 340, 50. If it has no
    // bounds, the position stays 0, 0.
    px = b->x1 + kBesideMainGap;
    py = b->y0;
  }
  auto made = create_instance(d, *component, parent, px, py);
  if (!made) return std::unexpected(doc::command_error_from(made.error()));
  set_selection(engine, {*made});
  return Value(Object{{"id", Value(*made)}});
}

// Points every target at one component. The component is resolved once before the loop, so a wrong
// id fails before any target has changed. The selection is left alone here; instance_swap_at sets
// it itself.
CommandResult instance_swap(Engine& engine, const Value& args) {
  auto requested = arg_node_id_required(kSwap, args, "component");
  if (!requested) return std::unexpected(requested.error());
  auto targets = target_ids(kSwap, engine, args);
  if (!targets) return std::unexpected(targets.error());
  auto dm = active_doc_mut(engine);
  if (!dm) return std::unexpected(dm.error());
  doc::Document& d = **dm;
  const std::optional<NodeId> component = resolve_component_arg(d, *requested);
  if (!component) return std::unexpected(not_a_component(kSwap));
  for (NodeId target : *targets)
    if (auto r = swap_instance(d, target, *component); !r)
      return std::unexpected(CommandError::invalid_params_with(kSwap, std::move(r.error())));
  return ok_result();
}

namespace {

// "unknown property `{name}` (known: {names})": the definitions' names in
// name order, then the set's variant properties.
CommandError unknown_property_error(const std::map<std::string, doc::PropDef, std::less<>>* definitions,
                                    std::span<const VariantProperty> variant_props, std::string_view command,
                                    std::string_view name) {
  std::string known;
  auto add = [&](std::string_view n) {
    if (!known.empty()) known += ", ";
    known += n;
  };
  // Null when the instance's main component is gone or is not a component; the list then holds
  // just the variant properties. With definitions Label and Icon and a variant property Size it
  // reads "Icon, Label, Size".
  if (definitions)
    for (const auto& [n, def] : *definitions) add(n);
  for (const VariantProperty& p : variant_props) add(p.name);
  return CommandError::invalid_params_with(
      command,
      fmt::format("unknown property `{}` (known: {})", base::quote_input(name), base::quote_input(known)));
}

// The instance's new main component and its converted values.
[[nodiscard]] std::expected<void, CommandError> set_instance_properties(doc::Document& d, NodeId target,
                                                                        base::json::ObjectView properties) {
  // Works in two passes: variant properties first pick the main component, then the remaining keys
  // are checked against the definitions of the one picked. Keys and values are all checked before
  // the node is opened for writing; only the nesting check has to wait until the instance has
  // changed.
  const doc::Node* node = d.node(target);
  const auto* instance = node ? node->as<doc::NodeKind::Instance>() : nullptr;
  if (!instance)
    return std::unexpected(
        CommandError::invalid_params_with(kSetProperties, fmt::format("{} is not an instance", target)));
  const NodeId main = instance->component;
  const doc::Node* m = d.node(main);
  // Stays empty for a component outside a set. There are then no variant properties, and every key
  // is treated as an ordinary property.
  std::optional<NodeId> set;
  if (m && m->parent) {
    const doc::Node* p = d.node(*m->parent);
    if (p && p->is(NodeType::ComponentSet)) set = *m->parent;
  }
  const std::vector<VariantProperty> variant_props =
      set ? variant_properties(d, *set) : std::vector<VariantProperty>{};
  // The variant values are read from the main component's name. The request starts as a copy of
  // them, so properties the caller leaves out keep their value: from Size=S, State=On, a request
  // for Size=L looks for Size=L, State=On.
  const VariantValues current = m ? parse_variant_values(m->name) : VariantValues{};
  VariantValues requested = current;

  // Ordinary properties wait here until all variant keys are read, because the definitions they
  // must match belong to the new main component. The order of keys in the request therefore
  // doesn't matter. The pointers refer into `properties`, which outlives the call.
  std::vector<const base::json::Member*> kept;
  for (const base::json::Member& member : properties) {
    const std::string_view key = member.key.view();
    const auto variant =
        std::ranges::find_if(variant_props, [&](const VariantProperty& p) { return p.name == key; });
    if (variant == variant_props.end()) {
      kept.push_back(&member);
      continue;
    }
    // Variant values are compared as text, so a JSON true matches the option "true".
    const std::string text = member.value.is_string() ? std::string(member.value.as_string())
                                                      : base::json::to_string(member.value);
    if (std::ranges::find(variant->values, text) == variant->values.end())
      return std::unexpected(CommandError::invalid_params_with(
          kSetProperties, fmt::format("`{}` must be one of {}", base::quote_input(key),
                                      variant_options_text(variant->values))));
    requested.insert_or_assign(std::string(key), text);
  }

  NodeId new_main = main;
  // The set is searched only when a variant value really changes. If it holds no variant with the
  // combination, the instance keeps its main component and the other properties are still applied.
  if (set && requested != current)
    if (const std::optional<NodeId> found = find_variant(d, *set, requested)) new_main = *found;
  // Without a component node here every ordinary key fails as unknown, while a request with no
  // such keys still goes through.
  const doc::Node* nm = d.node(new_main);
  const auto* defs = nm ? nm->as<doc::NodeKind::Component>() : nullptr;

  std::vector<std::pair<std::string, Value>> converted;
  for (const base::json::Member* member : kept) {
    const std::string_view key = member->key.view();
    // The empty iterator only gives the expression a type when there are no definitions; the next
    // test checks `defs` first, so it is never compared.
    const auto def = defs ? defs->props.find(key) : decltype(defs->props.find(key)){};
    if (!defs || def == defs->props.end())
      return std::unexpected(
          unknown_property_error(defs ? &defs->props : nullptr, variant_props, kSetProperties, key));
    // The definition decides how the JSON value is read, which is why the conversion can't happen
    // before the main component is settled.
    auto value = prop_value_from_json(kSetProperties, d, key, def->second, member->value);
    if (!value) return std::unexpected(value.error());
    converted.emplace_back(std::string(key), std::move(*value));
  }

  auto n = d.node_mut(target);
  if (!n) return std::unexpected(doc::command_error_from(n.error()));
  auto* payload = (*n)->as<doc::NodeKind::Instance>();
  payload->component = new_main;
  // Requested values replace stored ones. Stored values for names the new main component doesn't
  // define are not removed here.
  for (auto& [key, value] : converted) payload->props.insert_or_assign(std::move(key), std::move(value));
  if (defs) {
    // The main component is looked up again after the mutable access instead of being reached
    // through the earlier pointer. try_emplace then fills gaps only: with Label "Buy" stored and
    // defaults Label "OK" and Icon 7, the instance ends with Label "Buy" and Icon 7.
    const doc::Node* fresh = d.node(new_main);
    for (auto& [name, value] : default_property_values(*fresh))
      payload->props.try_emplace(name, std::move(value));
  }
  // A variant switch or a swapped nested instance must not bring a copy of
  // a component the instance lies in (the dispatcher drops the change).
  if (auto refused = nesting_refusal(d, target, true, kShowsItsContainer))
    return std::unexpected(CommandError::invalid_params_with(kSetProperties, std::string(*refused)));
  return {};
}

}  // namespace

// The shape of `properties` is checked before the document is opened for writing. An empty object
// is accepted; it gives each target the defaults it has no value for yet.
CommandResult instance_set_properties(Engine& engine, const Value& args) {
  auto targets = target_ids(kSetProperties, engine, args);
  if (!targets) return std::unexpected(targets.error());
  const Value* properties = arg_value(args, "properties");
  if (!properties || !properties->is_object())
    return std::unexpected(CommandError::invalid_params(kSetProperties, "`properties` object required"));
  auto dm = active_doc_mut(engine);
  if (!dm) return std::unexpected(dm.error());
  // Each target is checked against its own main component and set, so the same properties must fit
  // every one of them: a key that a single target doesn't know fails the command.
  for (NodeId target : *targets)
    if (auto r = set_instance_properties(**dm, target, properties->as_object()); !r)
      return std::unexpected(r.error());
  return ok_result();
}

}  // namespace component_cmd

// Takes the point as the centre of the new instance. The container is chosen first, then replaced
// by the page if it can't hold the instance, and only then is the position worked out, since it
// depends on the parent.
CommandResult instance_place(Engine& engine, const Value& args) {
  auto point = read_page_point(kPlace, args);
  if (!point) return std::unexpected(point.error());
  const OpenDoc* tab = engine.active_tab();
  if (!tab) return std::unexpected(CommandError::no_open_document());
  const NodeId page = tab->page.value_or(0);
  auto dm = active_doc_mut(engine);
  if (!dm) return std::unexpected(dm.error());
  doc::Document& d = **dm;
  const std::optional<NodeId> component = resolve_component_arg(d, point->component);
  if (!component) return std::unexpected(not_a_component(kPlace));

  const Placement placement = place_at_point(d, page, point->x, point->y);
  NodeId parent = placement.target;
  std::optional<std::size_t> index;
  // The index is set only when the placement names an insertion slot; otherwise create_instance
  // gets none.
  if (placement.insertion) index = static_cast<std::size_t>(placement.insertion->index);
  // An instance never lands inside its own main component, nor where its
  // tree would hold a copy of a component it lies in: it goes on the page.
  if (doc::is_ancestor_or_self(d, *component, parent)) {
    parent = page;
    // The index counted among the children of the refused container and means nothing on the page.
    index.reset();
  }
  const doc::Node* main = d.node(*component);
  const double w = main ? main->width : 0;
  const double h = main ? main->height : 0;
  // With pixel snapping on, the instance's origin lands on whole units of
  // its parent, as a drawn layer's does: the centre of a drop or of the view
  // is seldom a whole point.
  const bool whole = tab->view.snap_pixel;
  // Takes the top-left corner in page space and carries it into the parent's space. A point at
  // 200, 100 with a 50 by 20 main component gives 175, 90; in a container shifted by 30, 40 that
  // becomes 145, 50. It is a function because a second try on the page needs its own conversion.
  auto place_in = [&](NodeId into, std::optional<std::size_t> at_index) {
    geom::Point at = geom::affine_inverse(doc::world_transform(d, into))
                         .apply(geom::Point{point->x - w / 2, point->y - h / 2});
    // Rounding comes after the conversion, since it is the parent's units that must be whole.
    // Halves go away from zero: 144.5 becomes 145 and -144.5 becomes -145.
    if (whole && std::isfinite(at.x) && std::isfinite(at.y)) at = {std::round(at.x), std::round(at.y)};
    return create_instance(d, *component, into, at.x, at.y, at_index);
  };
  auto made = place_in(parent, index);
  // Only this one refusal leads to a second try on the page; any other error is returned as it is.
  // The match is on the whole error, so it depends on create_instance reporting it with the same
  // constant.
  if (!made && parent != page && made.error() == doc::DocError::other(std::string(kHoldsItsContainer))) {
    parent = page;
    made = place_in(parent, std::nullopt);
  }
  if (!made) return std::unexpected(doc::command_error_from(made.error()));
  set_selection(engine, {*made});
  // The parent is returned because it can be the page instead of the container under the point.
  return Value(Object{{"id", Value(*made)}, {"parent", Value(parent)}});
}

// Finds the instance under the point and hands it to instance_swap. The search reads the tab's
// document, so a wrong component or an empty spot returns before the document is opened for
// writing.
CommandResult instance_swap_at(Engine& engine, const Value& args) {
  auto point = read_page_point(kSwapAt, args);
  if (!point) return std::unexpected(point.error());
  const OpenDoc* tab = engine.active_tab();
  if (!tab) return std::unexpected(CommandError::no_open_document());
  const NodeId page = tab->page.value_or(0);
  const doc::Document& read = *tab->document;
  const std::optional<NodeId> component = resolve_component_arg(read, point->component);
  if (!component) return std::unexpected(not_a_component(kSwapAt));
  const std::optional<NodeId> target =
      instance_at_point(read, page, point->x, point->y, component_set_name_of(read, *component), *component);
  if (!target)
    return std::unexpected(
        CommandError::not_available(std::string(kSwapAt), "there is no instance at that point to swap"));

  auto dm = active_doc_mut(engine);
  if (!dm) return std::unexpected(dm.error());
  // This changes the document before the swap has succeeded, so a failure below relies on the
  // dispatcher putting the overrides back.
  drop_overrides_for_swap(**dm, *target);
  // The call goes through the ordinary handler with arguments built for it, so errors from here
  // carry the name of instance.swap.
  auto swapped = component_cmd::instance_swap(
      engine, Value(Object{{"ids", Value(Array{Value(*target)})}, {"component", Value(*component)}}));
  if (!swapped) return std::unexpected(swapped.error());
  set_selection(engine, {*target});
  return Value(Object{{"id", Value(*target)}, {"component", Value(*component)}});
}

}  // namespace sketvane::engine
