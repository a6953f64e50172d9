// The component commands: turning layers into main components, combining
// them into component sets and adding variants, binding layers to
// component properties, and the answer that lists a component's
// properties. The property definitions themselves are edited in
// component_props.cpp.
//
// Handlers change the document step by step and stop at the first failure;
// the dispatcher puts back the document and the selection of a command that
// fails, so none of them undoes its own earlier steps.

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <fmt/format.h>

#include "base/json/value.hpp"
#include "base/quote_input.hpp"
#include "base/utf8.hpp"
#include "doc/tree/tree.hpp"
#include "engine/cmd/component_p.hpp"
#include "engine/cmd/instance_commands.hpp"
#include "engine/cmd/modules.hpp"
#include "engine/cmd/structure_p.hpp"
#include "engine/components/component_properties.hpp"
#include "engine/components/component_rules.hpp"
#include "engine/components/instance_rules.hpp"
#include "engine/components/variants.hpp"
#include "engine/core/args.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/registry.hpp"
#include "engine/json/searches.hpp"
#include "engine/support/structure_helpers.hpp"
#include "geom/bounds.hpp"

namespace sketvane::engine::component_cmd {

namespace {

using base::json::Array;
using base::json::Object;
using doc::NodeType;

// These constants go into the error messages of the handlers below. The registration at the end of
// the file spells the same ids as literals, so a renamed command has to be changed in both places.
constexpr std::string_view kCreate = "component.create";
constexpr std::string_view kCreateMultiple = "component.createMultiple";
constexpr std::string_view kCombine = "component.combineVariants";
constexpr std::string_view kAddVariant = "component.addVariant";
constexpr std::string_view kBind = "component.bindProperty";
constexpr std::string_view kProperties = "component.properties";

// The search for a free "VariantN" name stops here.
constexpr std::size_t kVariantNumberLimit = 10001;
// A new variant goes this far below the lowest one.
constexpr double kNewVariantGap = 20;

// A missing node counts as not being of the kind, so callers can pass an id they haven't looked up
// yet.
bool is_kind(const doc::Document& d, NodeId id, NodeType type) {
  const doc::Node* n = d.node(id);
  return n && n->is(type);
}

// Whether a layer above the layer itself, within its instance scope, is an
// instance.
bool below_an_instance(const doc::Document& d, NodeId id) {
  // The chain starts with the layer itself, so the search skips its first entry: an instance
  // nested in a plain frame passes, while a text layer inside that instance doesn't. The min with
  // the chain's size keeps the start iterator valid when the chain is empty.
  const std::vector<NodeId> chain = instance_scope_chain(d, id);
  return std::any_of(chain.begin() + std::min<std::size_t>(1, chain.size()), chain.end(),
                     [&](NodeId at) { return is_kind(d, at, NodeType::Instance); });
}

// The answer shape shared by the handlers that make one layer. component_create_multiple reads
// this `id` back out of component_create's answer, so the key has to stay the same in both.
Value id_object(NodeId id) { return Value(Object{{"id", Value(id)}}); }

// Builds the `{"ids": [...]}` arguments for a handler called from code, which lets one command
// reuse another through the same argument parsing a caller from outside goes through.
Value ids_args(std::span<const NodeId> ids) {
  Array list;
  for (NodeId id : ids) list.push_back(Value(id));
  return Value(Object{{"ids", Value(std::move(list))}});
}

// The ids once each, first occurrence kept.
std::vector<NodeId> without_repeats(std::span<const NodeId> ids) {
  // Each id is looked up in the result built so far. This is quadratic in the number of ids, but
  // it keeps the given order, which a sort would lose.
  std::vector<NodeId> out;
  for (NodeId id : ids)
    if (std::ranges::find(out, id) == out.end()) out.push_back(id);
  return out;
}

// Wraps the layers in one new frame through "object.frameSelection".
[[nodiscard]] std::expected<NodeId, CommandError> frame_around(Engine& engine, std::span<const NodeId> layers) {
  // The handler is found by id at run time and called directly, so the wrap runs as part of the
  // calling command. A registry without the entry, or an entry without a handler, becomes an
  // ordinary command error.
  const CommandEntry* frame = find_command("object.frameSelection");
  if (!frame || !frame->handler) return std::unexpected(CommandError::failed("frame selection unavailable"));
  auto r = frame->handler(engine, ids_args(layers));
  if (!r) return std::unexpected(r.error());
  // The new frame is known only through the JSON answer. An answer without a readable node id is
  // treated as a failed wrap, because the caller has nothing to turn into a component.
  const Value* id = r->find("id");
  const std::optional<NodeId> made = id ? value_as_node_id(*id) : std::nullopt;
  if (!made) return std::unexpected(structure_cmd::wrap_failed_error());
  return *made;
}

// A single frame or group is converted in place and keeps its id. Anything else, meaning several
// layers or one layer of another kind, is first wrapped in a new frame, and that frame becomes the
// component. Both paths meet at the change of kind below and answer with the component's id.
[[nodiscard]] CommandResult component_create(Engine& engine, const Value& args) {
  // The code further down takes the front of this list without a check, so a successful answer has
  // to hold at least one id.
  auto targets = target_ids(kCreate, engine, args);
  if (!targets) return std::unexpected(targets.error());
  auto dm = active_doc_mut(engine);
  if (!dm) return std::unexpected(dm.error());
  // Every target is checked before the first edit, so a selection with one layer inside an
  // instance is refused as a whole.
  for (NodeId id : *targets)
    if (below_an_instance(**dm, id))
      return std::unexpected(
          CommandError::not_available(std::string(kCreate), "layers inside an instance can't become components"));
  // Repeats have to go before the count is taken: `[7, 7]` becomes `[7]`, so frame 7 is converted
  // in place instead of being wrapped as if two layers were selected.
  const std::vector<NodeId> layers = in_layer_order(**dm, without_repeats(*targets));

  NodeId made = layers.front();
  // `only` is null when there are several layers, which sends them to the wrapping branch together
  // with a single layer that is neither a frame nor a group.
  const doc::Node* only = layers.size() == 1 ? (*dm)->node(made) : nullptr;
  if (!only || !(only->is(NodeType::Frame) || only->is(NodeType::Group))) {
    // The name is copied out before the wrap because `only` points into the document as it was
    // before it. A lone text layer called "Title" thus gives a component called "Title"; with
    // several layers the frame keeps the name the wrap gave it.
    std::optional<std::string> name;
    if (only && !only->name.empty()) name = only->name;
    auto frame = frame_around(engine, layers);
    if (!frame) return std::unexpected(frame.error());
    // The wrap may have replaced the tab's document; look it up again.
    dm = active_doc_mut(engine);
    if (!dm) return std::unexpected(dm.error());
    // The wrapper loses its fills, so the new component paints nothing of its own behind the
    // layers it was made to hold.
    auto f = (*dm)->node_mut(*frame);
    if (!f) return std::unexpected(doc::command_error_from(f.error()));
    (*f)->fills = doc::SharedList<doc::Paint>();
    if (name) (*f)->name = std::move(*name);
    made = *frame;
  }

  // Only the kind is replaced, on the same node, so the id stays valid for the selection and the
  // answer.
  auto c = (*dm)->node_mut(made);
  if (!c) return std::unexpected(doc::command_error_from(c.error()));
  doc::Node& n = **c;
  // This has to be read before the next line overwrites the kind; afterwards the node would no
  // longer report itself as a group.
  const bool was_group = n.is(NodeType::Group);
  n.kind = doc::NodeKind{doc::NodeKind::Component{}};
  // A former group gets empty fills, no clipping and pass-through blending set explicitly, so its
  // content isn't cut off at the bounds or given a background. A former frame skips this and keeps
  // the settings it had.
  if (was_group) {
    n.fills = doc::SharedList<doc::Paint>();
    n.clip = false;
    n.blend = doc::BlendMode::PassThrough;
  }
  set_selection(engine, {made});
  return id_object(made);
}

// Runs component_create once per target, so three selected layers give three components where
// component.create would wrap them into one. Each call looks up the active document again, so a
// document replaced by one wrap doesn't affect the next.
[[nodiscard]] CommandResult component_create_multiple(Engine& engine, const Value& args) {
  auto targets = target_ids(kCreateMultiple, engine, args);
  if (!targets) return std::unexpected(targets.error());
  Array answers;
  std::vector<NodeId> selection;
  for (NodeId target : *targets) {
    // The span covers just the loop variable, which outlives the call.
    auto r = component_create(engine, ids_args({&target, 1}));
    if (!r) return std::unexpected(r.error());
    const Value* id = r->find("id");
    // Null takes the place of an answer without an id, so the list stays aligned with the targets.
    // The selection leaves such an entry out.
    answers.push_back(id ? *id : Value());
    if (const std::optional<NodeId> made = id ? value_as_node_id(*id) : std::nullopt) selection.push_back(*made);
  }
  // Each component_create call has selected its own result, so without this only the last
  // component would end up selected.
  set_selection(engine, std::move(selection));
  return Value(Object{{"ids", Value(std::move(answers))}});
}

// The kinds are checked first, then the set is made, and the names are changed last. The ids
// collected before the set was made are still used to reach the variants after it.
[[nodiscard]] CommandResult component_combine_variants(Engine& engine, const Value& args) {
  auto targets = target_ids(kCombine, engine, args);
  if (!targets) return std::unexpected(targets.error());
  auto dm = active_doc_mut(engine);
  if (!dm) return std::unexpected(dm.error());
  doc::Document& d = **dm;
  for (NodeId id : *targets)
    if (!is_kind(d, id, NodeType::Component))
      return std::unexpected(CommandError::invalid_params(kCombine, "select components only"));
  // Layer order, not selection order, decides which component counts as the first and gets the
  // Default name below.
  const std::vector<NodeId> ordered = in_layer_order(d, *targets);
  auto set = make_component_set(d, ordered);
  if (!set) return std::unexpected(set.error());
  // Names containing '=' are taken to be variant names already and stay as they are, but they
  // still use up a number. With the names "Button", "Size=L" and "Icon", the result is "Property
  // 1=Default", "Size=L" and "Property 1=Variant3".
  for (std::size_t i = 0; i < ordered.size(); ++i) {
    auto n = d.node_mut(ordered[i]);
    if (!n) return std::unexpected(doc::command_error_from(n.error()));
    if ((*n)->name.find('=') != std::string::npos) continue;
    (*n)->name = i == 0 ? std::string("Property 1=Default") : fmt::format("Property 1=Variant{}", i + 1);
  }
  set_selection(engine, {*set});
  return id_object(*set);
}

// Duplicates a template variant, gives the copy a combination of values and places it below the
// others. The values start from the template's name, so only one property differs from the
// template and the rest carry over.
[[nodiscard]] CommandResult component_add_variant(Engine& engine, const Value& args) {
  const std::vector<NodeId> ids = arg_ids(engine, args);
  if (ids.empty()) return std::unexpected(CommandError::invalid_params(kAddVariant, "select a component set or variant"));
  auto dm = active_doc_mut(engine);
  if (!dm) return std::unexpected(dm.error());
  doc::Document& d = **dm;
  // Only the first id counts; further ids in the selection are ignored.
  const NodeId given = ids.front();
  const doc::Node* g = d.node(given);
  if (!g) return std::unexpected(CommandError::no_such_node(given));

  // Both ids are settled by the branches below. A variant is its own template and its parent is
  // the set; a set uses its last child as the template. A component outside a set is refused, and
  // so is a set without children, since there would be nothing to copy.
  NodeId set = 0;
  NodeId templ = 0;
  if (g->is(NodeType::Component)) {
    if (!g->parent || !is_kind(d, *g->parent, NodeType::ComponentSet))
      return std::unexpected(
          CommandError::invalid_params(kAddVariant, "the component isn't a variant (combine as variants first)"));
    set = *g->parent;
    templ = given;
  } else if (g->is(NodeType::ComponentSet)) {
    if (g->children.empty()) return std::unexpected(CommandError::invalid_params(kAddVariant, "the component set is empty"));
    set = given;
    templ = g->children.back();
  } else {
    return std::unexpected(CommandError::invalid_params(kAddVariant, "select a component set or variant"));
  }

  // The property order belongs to the set as a whole. It supplies the default property, checks the
  // requested one and is handed to variant_name for the copy's name.
  const std::vector<std::string> order = variant_property_names(d, set);
  const doc::Node* t = d.node(templ);
  if (!t) return std::unexpected(CommandError::no_such_node(templ));
  VariantValues values = parse_variant_values(t->name);
  const doc::Node* s = d.node(set);
  // The combinations in use are kept as a std::set, so two variants with the same values count
  // once in its size, which the numbering below starts from.
  const std::set<VariantValues> existing = existing_variant_values(d, s->children.to_vector());

  // Without `property`, a free value is picked for the first property, and a `value` given alone
  // is not looked at. With `property`, both are required and a combination already in use is an
  // error.
  const std::optional<std::string> property = arg_str(args, "property");
  if (!property) {
    const std::string name = order.empty() ? std::string("Property 1") : order.front();
    // Counting starts just past the number of combinations. With "Property 1=Default" and
    // "Property 1=Variant2" in the set, the first try is Variant3; if that is taken with the
    // template's other values, Variant4 follows. The comparison covers the whole combination, so
    // Variant3 may already occur beside other values.
    for (std::size_t n = existing.size() + 1;; ++n) {
      values.insert_or_assign(name, fmt::format("Variant{}", n));
      if (!existing.contains(values) || n >= kVariantNumberLimit) break;
    }
  } else {
    const std::optional<std::string> value = arg_str(args, "value");
    if (!value) return std::unexpected(CommandError::invalid_params(kAddVariant, "`value` is required with `property`"));
    // Trimming comes before the lookup and the empty check, so " Size " finds the property "Size"
    // and a value of spaces alone is refused.
    const std::string name(base::utf8::trim_white_space(*property));
    const std::string text(base::utf8::trim_white_space(*value));
    if (std::ranges::find(order, name) == order.end())
      return std::unexpected(
          CommandError::invalid_params_with(kAddVariant, fmt::format("unknown variant property `{}`", base::quote_input(name))));
    // The value becomes part of a layer name that is parsed back into property and value pairs, so
    // a ',' or '=' inside it would change how that name is read.
    if (text.empty() || text.find_first_of(",=") != std::string::npos)
      return std::unexpected(
          CommandError::invalid_params(kAddVariant, "`value` must be non-empty without ',' or '='"));
    // Setting a property to the value the template already has gives the template's own
    // combination, which the next check then refuses as a duplicate.
    values.insert_or_assign(name, text);
    if (existing.contains(values))
      return std::unexpected(CommandError::invalid_params(kAddVariant, "that variant already exists"));
  }
  // The name and the bottom edge are worked out before the copy is made. After that point no node
  // pointer taken earlier is used again, so the edits can't leave one of them dangling in this
  // function.
  const std::string new_name = variant_name(values, order);

  // Finds the lowest edge among the variants in the set's own coordinates, using transformed
  // bounds so that a rotated variant counts with its full extent. Starting from 0 keeps the result
  // from going above the set's top edge. Variants ending at 100 and 240 put the copy at 260.
  double bottom = 0;
  for (NodeId child : s->children)
    if (const doc::Node* c = d.node(child))
      bottom = geom::nan_max(
          bottom, geom::transformed_rect_bounds(c->transform, geom::Bounds{0, 0, c->width, c->height}).y1);

  auto copy = doc::duplicate_subtree(d, templ, set, std::nullopt);
  if (!copy) return std::unexpected(doc::command_error_from(copy.error()));
  // Only the name and the vertical offset are written here; the horizontal position is left as the
  // duplication set it.
  auto c = d.node_mut(*copy);
  if (!c) return std::unexpected(doc::command_error_from(c.error()));
  (*c)->name = new_name;
  (*c)->transform.f = bottom + kNewVariantGap;
  // This has to follow the placement, because the copy has just been moved below the previous
  // lowest variant.
  grow_set_to_fit(d, set);
  set_selection(engine, {*copy});
  return id_object(*copy);
}

// The field of the layer that a property of the type controls; none for
// variant properties.
std::optional<std::string_view> natural_field(const doc::PropDef& definition) {
  // The views point at string literals, so callers can keep the result after the document has
  // changed. bind_layer_to_property relies on that: it stores the field after the node has been
  // opened for editing.
  if (std::holds_alternative<doc::BooleanProp>(definition)) return "visible";
  if (std::holds_alternative<doc::TextProp>(definition)) return "characters";
  if (std::holds_alternative<doc::InstanceSwapProp>(definition)) return "mainComponent";
  if (std::holds_alternative<doc::SlotProp>(definition)) return "slot";
  return std::nullopt;
}

// These have to match the strings natural_field returns. A field missing here would be refused
// before the binding code could compare it.
constexpr std::string_view kFields[] = {"visible", "characters", "mainComponent", "slot"};

// Sorts out the arguments and leaves the rules to bind_layer_to_property. `layer` wins over the
// general ids, of which only the first is used. An absent `property` is passed on as none, which
// unbinds.
[[nodiscard]] CommandResult component_bind_property(Engine& engine, const Value& args) {
  std::optional<NodeId> layer = arg_node_id(args, "layer");
  if (!layer) {
    const std::vector<NodeId> ids = arg_ids(engine, args);
    if (!ids.empty()) layer = ids.front();
  }
  if (!layer) return std::unexpected(CommandError::invalid_params(kBind, "`layer` required"));
  const std::optional<std::string> property = arg_str(args, "property");
  const std::optional<std::string> field = arg_str(args, "field");
  // An unknown field is refused here even when unbinding, so a misspelled field gives an error
  // instead of silently removing nothing.
  if (field && std::ranges::find(kFields, *field) == std::end(kFields))
    return std::unexpected(CommandError::invalid_params(kBind, "field: visible|characters|mainComponent|slot"));
  auto dm = active_doc_mut(engine);
  if (!dm) return std::unexpected(dm.error());
  auto r = bind_layer_to_property(kBind, **dm, *layer, property, field);
  if (!r) return std::unexpected(r.error());
  return ok_result();
}

// Reads through the active tab instead of asking for a document to edit, and answers for the first
// id only.
[[nodiscard]] CommandResult component_properties(Engine& engine, const Value& args) {
  const std::vector<NodeId> ids = arg_ids(engine, args);
  if (ids.empty()) return std::unexpected(CommandError::invalid_params(kProperties, "select a component or instance"));
  const OpenDoc* tab = engine.active_tab();
  if (!tab) return std::unexpected(CommandError::no_open_document());
  return component_properties_json(*tab->document, ids.front());
}

}  // namespace

// Binds a layer to a property of the component that owns it, or removes bindings when no property
// is given. `command` is the id shown in the errors, so other commands can call this and still
// report under their own name. All checks come before the node is opened for editing, so a refusal
// changes nothing.
std::expected<void, CommandError> bind_layer_to_property(std::string_view command, doc::Document& d, NodeId layer,
                                                         std::optional<std::string_view> property,
                                                         std::optional<std::string_view> field) {
  auto refuse = [&](std::string detail) {
    return std::unexpected(CommandError::invalid_params_with(command, std::move(detail)));
  };
  const doc::Node* n = d.node(layer);
  if (!n) return std::unexpected(CommandError::no_such_node(layer));
  // A nested instance passes this check because only the layers above it are looked at; the layers
  // within it are refused.
  if (below_an_instance(d, layer))
    return refuse("layers inside an instance can't be bound (bind the nested instance itself, or edit its main)");
  const std::optional<NodeId> owner = owning_component(d, layer);
  if (!owner) return refuse("the layer isn't inside a component");

  // None and an empty string both mean unbind. With a field, only that field's binding goes, and
  // one that isn't there is no error; without a field, all bindings of the layer are cleared. The
  // layer still has to be inside a component.
  if (!property || property->empty()) {
    auto m = d.node_mut(layer);
    if (!m) return std::unexpected(doc::command_error_from(m.error()));
    auto& refs = (*m)->rare_mut().prop_refs;
    if (field) {
      if (const auto it = refs.find(*field); it != refs.end()) refs.erase(it);
    } else {
      refs.clear();
    }
    return {};
  }

  // Neither the node nor its kind is checked here, so owning_component has to name an existing
  // node of the Component kind.
  const auto* component = d.node(*owner)->as<doc::NodeKind::Component>();
  const auto def = component->props.find(*property);
  if (def == component->props.end()) return refuse(fmt::format("the component has no property `{}`", base::quote_input(*property)));
  // The property's type alone decides the field. A boolean property binds to "visible" when no
  // field is given, and asking it to control "characters" is refused below instead of being
  // adjusted.
  const std::optional<std::string_view> natural = natural_field(def->second);
  if (!natural) return refuse("variant properties pick a variant; they can't be bound to a layer");
  if (field && *field != *natural) return refuse(fmt::format("`{}` can only control `{}`", base::quote_input(*property), *natural));

  // A slot property belongs to one frame per component, so the owner's whole subtree is searched
  // for another one. The layer itself is passed along, so that binding the same frame again can be
  // told apart from a second slot.
  if (*natural == "slot") {
    if (!n->is(NodeType::Frame)) return refuse("slot properties bind to frames inside the component");
    if (slot_bound_elsewhere(d, doc::subtree_ids(d, *owner), layer, *property))
      return refuse(fmt::format("another frame of the component is already the slot `{}`", base::quote_input(*property)));
  } else if (*natural == "mainComponent") {
    if (!n->is(NodeType::Instance)) return refuse("instance swap properties bind to instances");
  } else if (*natural == "visible") {
    // Any layer kind can be hidden, so the component itself is the only exception here.
    if (layer == *owner) return refuse("the component itself can't be hidden by its own property");
  } else if (!n->is(NodeType::Text)) {
    // Of the four fields only "characters" gets this far, so this branch can demand a text layer
    // without testing the field.
    return refuse("text properties bind to text layers");
  }

  // The binding is stored on the layer, keyed by field. A second property for the same field
  // replaces the first, while bindings of other fields stay: an instance can have both "visible"
  // and "mainComponent" bound.
  auto m = d.node_mut(layer);
  if (!m) return std::unexpected(doc::command_error_from(m.error()));
  (*m)->rare_mut().prop_refs.insert_or_assign(std::string(*natural), std::string(*property));
  return {};
}

}  // namespace sketvane::engine::component_cmd

namespace sketvane::engine {

// The using directive brings in the handler names, including those in the unnamed namespace above.
// Entries whose commands change the document set edits_document; a new editing command needs it
// too.
void register_component_commands(CommandRegistry& r) {
  using namespace component_cmd;
  r.add({.id = "component.create",
         .label = "Create component",
         .params_help = "{ids?}  (one frame/group becomes a component; several layers are wrapped in one)",
         .handler = component_create,
         .edits_document = true});
  r.add({.id = "component.createMultiple",
         .label = "Create multiple components",
         .params_help = "{ids?}",
         .handler = component_create_multiple,
         .edits_document = true});
  // Unlike component.create, this doesn't convert plain layers: one target that isn't a component
  // makes the handler refuse them all.
  r.add({.id = "component.combineVariants",
         .label = "Combine as variants",
         .params_help = "{ids? (components)}",
         .handler = component_combine_variants,
         .edits_document = true});
  r.add({.id = "component.addVariant",
         .label = "Add variant",
         .params_help = "{id? (component set or variant), property?, value?}  (duplicates the variant; "
                        "`property`=`value` names the new one)",
         .handler = component_add_variant,
         .edits_document = true});
  r.add({.id = "instance.create",
         .label = "Create instance",
         .params_help = "{component (component or set: its default variant), x?, y?, parent?}",
         .handler = instance_create,
         .edits_document = true});
  r.add({.id = "instance.place",
         .label = "Place instance",
         .params_help = "{component, x, y (page point: the instance is centred there, inside the frame under it; "
                        "auto layout frames insert by position)}",
         .handler = instance_place,
         .edits_document = true});
  r.add({.id = "component.exposeInstance",
         .label = "Expose nested instance",
         .params_help = "{id? (an instance inside a main component), exposed? (default true)} — its properties then "
                        "show on the main's instances",
         .handler = component_expose_instance,
         .edits_document = true});
  r.add({.id = "instance.exposed",
         .label = "Exposed nested instances",
         .params_help = "{id? (instance)} → the nested instance copies whose properties it exposes",
         .handler = instance_exposed});
  r.add({.id = "component.makeSlot",
         .label = "Make slot",
         .params_help = "{id? (a frame inside a main component), name? (the slot property's name; the frame's by "
                        "default), preferred? [component or set ids]}  (its instances take any content there)",
         .handler = component_make_slot,
         .edits_document = true});
  r.add({.id = "component.removeSlot",
         .label = "Remove slot",
         .params_help = "{id? (a slot frame of a main component)}  (instances lose their own content in it)",
         .handler = component_remove_slot,
         .edits_document = true});
  r.add({.id = "instance.slotInsert",
         .label = "Insert into slot",
         .params_help = "{id? (a slot inside an instance, or the instance with `slot`), slot? (slot property name), "
                        "component, index? (child index; on top when omitted), replace? (clear the slot first)}",
         .handler = instance_slot_insert,
         .edits_document = true});
  r.add({.id = "instance.resetSlot",
         .label = "Reset slot",
         .params_help = "{id? (a slot inside an instance, or the instance with `slot`), slot?}  (back to the main's "
                        "default content)",
         .handler = instance_reset_slot,
         .edits_document = true});
  r.add({.id = "component.hideWhenPublishing",
         .label = "Hide when publishing",
         .params_help = "{ids? (components, sets or layers in them; default the selection), on? (default: toggle, "
                        "hiding unless all are hidden)}  keeps them out of the library this file publishes, the way "
                        "a name starting with `.` or `_` does: hiding puts a `.` before the name, showing takes the "
                        "leading `.` and `_` away → {ids, hidden}",
         .handler = component_hide_when_publishing,
         .edits_document = true});
  r.add({.id = "component.detach",
         .label = "Detach instance",
         .params_help = "{ids?}",
         .handler = component_detach,
         .edits_document = true});
  r.add({.id = "component.resetInstance",
         .label = "Reset all changes",
         .params_help = "{ids?}",
         .handler = component_reset_instance,
         .edits_document = true});
  r.add({.id = "component.resetOverride",
         .label = "Reset override",
         .params_help = "{id?, group? (fills|strokes|effects|opacity|visible|name|corners|characters|textStyle|"
                        "padding|gap|alignment|grids|exports|interactions|size|position|component|props|slot; all "
                        "when omitted)}",
         .handler = component_reset_override,
         .edits_document = true});
  r.add({.id = "component.goToMain",
         .label = "Go to main component",
         .params_help = "{id?}",
         .handler = component_go_to_main});
  r.add({.id = "component.pushChanges",
         .label = "Push changes to main component",
         .params_help = "{id?}",
         .handler = component_push_changes,
         .edits_document = true});
  r.add({.id = "component.restoreMain",
         .label = "Restore main component",
         .params_help = "{id?}  (an instance whose main was deleted becomes the main again, in its place)",
         .handler = component_restore_main,
         .edits_document = true});
  r.add({.id = "instance.swap",
         .label = "Swap instance",
         .params_help = "{ids?, component}",
         .handler = instance_swap,
         .edits_document = true});
  r.add({.id = "instance.swapAt",
         .label = "Swap instance at point",
         .params_help = "{component (component or set: its default variant), x, y (page point)}  swaps the instance "
                        "there (preferring one showing the same component set; Alt-drop from the Assets panel); only "
                        "text layers keep their overrides (by matching names)",
         .handler = instance_swap_at,
         .edits_document = true});
  r.add({.id = "instance.setProperties",
         .label = "Set instance properties",
         .params_help = "{ids?, properties {name: value}} (variant properties switch variants)",
         .handler = instance_set_properties,
         .edits_document = true});
  r.add({.id = "component.addProperty",
         .label = "Add component property",
         .params_help = "{id? (component, set, or a layer inside a component: it gets bound), name, type: "
                        "boolean|text|instanceSwap|variant|slot, default?, layer? (node bound to it; a frame for "
                        "slots), preferred? (instance swap and slot properties: component or set ids offered "
                        "first)}",
         .handler = component_add_property,
         .edits_document = true});
  r.add({.id = "component.editProperty",
         .label = "Edit component property",
         .params_help = "{id? (component or set), name, newName?, default? (variant properties: that variant takes "
                        "the top-left place), value? + newValue? (rename a variant value), index? (variant "
                        "properties: move to this place; the variants' names follow), preferred? (instance swap "
                        "and slot properties: component or set ids offered first)}",
         .handler = component_edit_property,
         .edits_document = true,
         // A name committed unchanged from the panel still comes here.
         .unchanged_is_no_step = true});
  r.add({.id = "component.deleteProperty",
         .label = "Delete component property",
         .params_help = "{id? (component or set), name}",
         .handler = component_delete_property,
         .edits_document = true});
  // Leaving `property` out has the same effect as null or "": the handler unbinds. A caller that
  // forgets it therefore removes bindings and gets no error.
  r.add({.id = "component.bindProperty",
         .label = "Bind layer to property",
         .params_help = "{layer?, property (null/\"\" unbinds), field?: visible|characters|mainComponent|slot}",
         .handler = component_bind_property,
         .edits_document = true});
  // The handler only reads, so edits_document is not set here.
  r.add({.id = "component.properties",
         .label = "Component properties",
         .params_help = "{id? (component, set or instance)}",
         .handler = component_properties});
  r.add({.id = "component.list",
         .label = "List components",
         .params_help = "{} → [{id, name, type, page, instances, folder (the Assets panel's folders: page, frames, "
                        "slash names), label, library?}]",
         .handler = component_list});
}

}  // namespace sketvane::engine
