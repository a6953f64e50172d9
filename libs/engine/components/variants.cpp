/*
 * Reads property and value pairs out of layer names and builds the component set operations on
 * that one parser: each_variant_pair feeds both the value maps used for matching and conflicts and
 * the ordered list of properties. The queries take a const document, pass over child ids that
 * resolve to no node and keep nothing between calls. Only grow_set_to_fit and make_component_set
 * change the document; the second checks the selection and works out box and name before it
 * inserts the set and moves the layers in. prop_value_from_json fits a JSON value to a property
 * definition and goes through default_variant when a swap names a set.
 */
#include "engine/components/variants.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <variant>

#include <fmt/format.h>

#include "base/json/writer.hpp"
#include "base/quote_input.hpp"
#include "base/utf8.hpp"
#include "doc/tree/geometry.hpp"
#include "doc/tree/tree.hpp"
#include "engine/components/component_rules.hpp"
#include "geom/bounds.hpp"
#include "geom/transform.hpp"

namespace sketvane::engine {

namespace {

// f(property, value) for each part of the name that holds an "=", in order.
template <class F>
void each_variant_pair(std::string_view name, F&& f) {
  // The clamp to name.size() is what ends the loop: an unclamped npos plus one would wrap to 0 and
  // start over. For "A=1, B=2" (8 chars) the parts are "A=1" and " B=2", after which from is 9 and
  // the loop stops.
  std::size_t from = 0;
  while (from <= name.size()) {
    const std::size_t comma = std::min(name.find(',', from), name.size());
    const std::string_view part = name.substr(from, comma - from);
    // Trimming comes after the split, so blanks around the "," and around the "=" both go: " State
    // = On" gives "State" and "On".
    if (const auto pair = split_variant_pair(part))
      f(base::utf8::trim_white_space(pair->first), base::utf8::trim_white_space(pair->second));
    from = comma + 1;
  }
}

// Walks the wanted pairs, so extra properties in values cost nothing. The result is at most
// wanted.size(), and reaching it means a full match; with nothing wanted, 0 is already full.
std::size_t match_count(const VariantValues& values, const VariantValues& wanted) {
  std::size_t n = 0;
  for (const auto& [property, value] : wanted) {
    const auto it = values.find(property);
    if (it != values.end() && it->second == value) ++n;
  }
  return n;
}

constexpr std::string_view kCombine = "component.combineVariants";
constexpr std::size_t kMaxPropertyNameChars = 200;

// Whether key a = (x + y, y, x) of one position is strictly smaller than
// key b, element by element; a NaN met on the way counts as not smaller.
bool top_left_of(const std::array<double, 3>& a, const std::array<double, 3>& b) {
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::isnan(a[i]) || std::isnan(b[i])) return false;
    if (a[i] < b[i]) return true;
    if (a[i] > b[i]) return false;
  }
  return false;
}

// Only the node's own transform is applied, so the box is in the parent's coordinates, and a
// rotated node gives the bounds of its turned rectangle.
geom::Bounds box_of(const doc::Node& n) {
  return geom::transformed_rect_bounds(n.transform, geom::Bounds{0, 0, n.width, n.height});
}

bool is_instance_layer(const doc::Document& document, NodeId id) {
  const doc::Node* n = document.node(id);
  return n && n->is(doc::NodeType::Instance);
}

}  // namespace

VariantValues parse_variant_values(std::string_view name) {
  VariantValues out;
  // The callback receives views, so both texts are copied into the map.
  each_variant_pair(name, [&](std::string_view property, std::string_view value) {
    out.insert_or_assign(std::string(property), std::string(value));
  });
  return out;
}

std::vector<VariantProperty> variant_properties(const doc::Document& document, NodeId set) {
  std::vector<VariantProperty> out;
  const doc::Node* s = document.node(set);
  if (!s) return out;
  for (NodeId child : s->children) {
    const doc::Node* c = document.node(child);
    if (!c) continue;
    // A name that repeats a property adds both values here: "Size=Small, Size=Large" lists Small
    // and Large, while parse_variant_values keeps Large alone. The linear searches keep the order
    // of first meeting, which a map would lose.
    each_variant_pair(c->name, [&](std::string_view property, std::string_view value) {
      auto it = std::ranges::find(out, property, &VariantProperty::name);
      // The insert may reallocate the vector, so the iterator it returns replaces the old one
      // before the values are touched.
      if (it == out.end()) it = out.insert(out.end(), VariantProperty{std::string(property), {}});
      if (std::ranges::find(it->values, value) == it->values.end()) it->values.emplace_back(value);
    });
  }
  return out;
}

std::optional<NodeId> find_variant(const doc::Document& document, NodeId set, const VariantValues& wanted) {
  const doc::Node* s = document.node(set);
  if (!s) return std::nullopt;
  std::optional<NodeId> closest;
  std::size_t closest_count = 0;
  for (NodeId child : s->children) {
    // Children are not filtered by type here, unlike in default_variant; a child of another type
    // can be found too.
    const std::optional<std::size_t> matched = variant_match_count(document, wanted, child);
    if (!matched) continue;
    const std::size_t count = *matched;
    if (count == wanted.size()) return child;
    // A count of 0 still makes a candidate. When no child matches anything, each later one
    // replaces the one before, so the last present child is returned, not none.
    if (!closest || count >= closest_count) {
      closest = child;
      closest_count = count;
    }
  }
  return closest;
}

std::vector<std::string> variant_property_names(const doc::Document& document, NodeId set) {
  std::vector<std::string> out;
  // The list is a temporary owned by this loop, so its names can be moved out.
  for (VariantProperty& p : variant_properties(document, set)) out.push_back(std::move(p.name));
  return out;
}

std::optional<std::size_t> variant_match_count(const doc::Document& document, const VariantValues& wanted,
                                               NodeId variant) {
  const doc::Node* v = document.node(variant);
  if (!v) return std::nullopt;
  return match_count(parse_variant_values(v->name), wanted);
}

std::optional<NodeId> default_variant(const doc::Document& document, NodeId set) {
  const doc::Node* s = document.node(set);
  if (!s) return std::nullopt;
  std::optional<NodeId> best;
  std::array<double, 3> best_key{};
  for (NodeId child : s->children) {
    const doc::Node* c = document.node(child);
    if (!c || !c->is(doc::NodeType::Component)) continue;
    // The translation part of the transform is the position compared, not the bounds, so a rotated
    // component counts by where its origin lies.
    const double x = c->transform.e;
    const double y = c->transform.f;
    // Sorting by the sum first favours the corner: (0, 200) gives {200, 200, 0} and (200, 0) gives
    // {200, 0, 200}, so the sums tie and the second wins on the smaller y.
    const std::array<double, 3> key{x + y, y, x};
    if (!best || top_left_of(key, best_key)) {
      best = child;
      best_key = key;
    }
  }
  return best;
}

std::string variant_name(const VariantValues& values, std::span<const std::string> order) {
  std::string out;
  // Holds views into order and values, both of which outlive it. It stops the second pass from
  // repeating what the first wrote, and also absorbs a property listed twice in order.
  std::set<std::string_view> written;
  auto add = [&](std::string_view property) {
    const std::optional<std::string> pair = variant_pair_text(property, values);
    if (!pair || !written.insert(property).second) return;
    if (!out.empty()) out += ", ";
    out += *pair;
  };
  // With order {"State"} and the values A=1 and State=On, the first pass writes "State=On" and the
  // second appends ", A=1", giving "State=On, A=1".
  for (const std::string& property : order) add(property);
  for (const auto& entry : values) add(entry.first);
  return out;
}

// Equality is that of the parsed maps, so "A=1, B=2" and "B=2,A=1" are one entry, and all children
// whose names hold no pair share the single empty map.
std::set<VariantValues> existing_variant_values(const doc::Document& document, std::span<const NodeId> children) {
  std::set<VariantValues> out;
  for (NodeId child : children)
    if (const doc::Node* c = document.node(child)) out.insert(parse_variant_values(c->name));
  return out;
}

void grow_set_to_fit(doc::Document& document, NodeId set) {
  const doc::Node* s = document.node(set);
  if (!s) return;
  // Starting at 0, the set's own origin, means that children lying wholly to the left of or above
  // it ask for no room.
  double right = 0;
  double bottom = 0;
  for (NodeId child : s->children) {
    const doc::Node* c = document.node(child);
    if (!c) continue;
    const geom::Bounds b = box_of(*c);
    right = geom::nan_max(right, b.x1 + kVariantSetMargin);
    bottom = geom::nan_max(bottom, b.y1 + kVariantSetMargin);
  }
  doc::Node* m = document.get_node_mut(set);
  m->width = std::max(m->width, right);
  m->height = std::max(m->height, bottom);
}

std::expected<NodeId, CommandError> make_component_set(doc::Document& document, std::span<const NodeId> ids) {
  if (ids.empty()) return std::unexpected(CommandError::invalid_params(kCombine, "nothing selected"));
  // The last id decides the parent and the place of the new set; the first one only supplies the
  // name.
  const NodeId last = ids.back();
  const doc::Node* l = document.node(last);
  if (!l) return std::unexpected(CommandError::no_such_node(last));
  if (!l->parent) return std::unexpected(CommandError::invalid_params(kCombine, "page"));
  const NodeId parent = *l->parent;

  const std::vector<NodeId> own_chain = instance_scope_chain(document, last);
  const std::vector<NodeId> parent_chain = instance_scope_chain(document, parent);
  // The layer's own chain is checked from its second entry, so that an instance can itself be
  // combined; the parent's chain is checked in full, which catches a layer directly inside an
  // instance. The min keeps the start within an empty chain.
  const bool in_instance =
      std::any_of(own_chain.begin() + std::min<std::size_t>(1, own_chain.size()), own_chain.end(),
                  [&](NodeId id) { return is_instance_layer(document, id); }) ||
      std::ranges::any_of(parent_chain, [&](NodeId id) { return is_instance_layer(document, id); });
  if (in_instance)
    return std::unexpected(CommandError::not_available(std::string(kCombine),
                                                       "components inside an instance can't be combined"));

  std::optional<geom::Bounds> united;
  for (NodeId id : ids) {
    // Layers without world bounds are left out of the box but are still moved into the set below.
    const std::optional<geom::Bounds> b = doc::world_bounds(document, id);
    if (!b) continue;
    united = united ? united->united(*b) : *b;
  }
  geom::Bounds page_box = united.value_or(geom::Bounds{});
  page_box = {page_box.x0 - kVariantSetMargin, page_box.y0 - kVariantSetMargin, page_box.x1 + kVariantSetMargin,
              page_box.y1 + kVariantSetMargin};
  // A parent scaled to nothing has no inverse; the page box then stands as
  // it is rather than letting NaN or infinity into the new layer.
  const geom::Transform parent_world = doc::world_transform(document, parent);
  // The box so far is in page coordinates, while the set's position and size must be in the
  // parent's, hence the inverse. Under a rotated parent this yields the upright bounds in the
  // parent's own axes.
  const geom::Bounds box = geom::is_invertible(parent_world)
                               ? geom::transformed_rect_bounds(geom::affine_inverse(parent_world), page_box)
                               : page_box;

  std::string name;
  if (const doc::Node* first = document.node(ids.front())) {
    const std::string_view full = first->name;
    // Cuts at the first "=" or "/", or keeps the whole name if it has neither: "Button=Primary"
    // and "Button/Secondary" both give "Button". The text is copied, so it no longer depends on
    // the node.
    name = base::utf8::trim_white_space(full.substr(0, std::min(full.find_first_of("=/"), full.size())));
  }
  if (name.empty() || name.find(',') != std::string::npos) name = "Component";

  auto id = document.new_node_id();
  if (!id) return std::unexpected(doc::command_error_from(id.error()));
  doc::Node set = doc::Node::make(*id, doc::NodeKind::of_type(doc::NodeType::ComponentSet), name, box.width(), box.height());
  set.transform = geom::Transform{1, 0, 0, 1, box.x0, box.y0};
  set.fills = doc::SharedList<doc::Paint>();
  // The index is read while the layers are still in their old places; one past it puts the set
  // directly after the last layer.
  const std::optional<std::size_t> index = doc::child_index(document, last);
  const std::optional<std::size_t> position = index ? std::optional<std::size_t>(*index + 1) : std::nullopt;
  if (auto r = doc::insert_node(document, std::move(set), parent, position); !r)
    return std::unexpected(doc::command_error_from(r.error()));
  // The set must already be in the tree to receive the layers, so the moves follow the insertion;
  // going through ids in order gives the set's child order.
  for (NodeId member : ids)
    if (auto r = doc::move_node(document, member, *id); !r) return std::unexpected(doc::command_error_from(r.error()));
  return *id;
}

std::expected<std::string, CommandError> check_property_name(std::string_view command, std::string_view name) {
  const std::string_view trimmed = base::utf8::trim_white_space(name);
  // A "," or "=" inside a property name would be taken for a separator when the variant's name is
  // parsed again. The length is counted in characters after trimming, not in bytes.
  if (trimmed.empty() || trimmed.find_first_of(",=") != std::string_view::npos ||
      base::utf8::char_count(trimmed) > kMaxPropertyNameChars)
    return std::unexpected(
        CommandError::invalid_params(command, "property names must be non-empty, without ',' or '='"));
  return std::string(trimmed);
}

std::expected<json::Value, CommandError> prop_value_from_json(std::string_view command,
                                                              const doc::Document& document, std::string_view name,
                                                              const doc::PropDef& definition,
                                                              const json::Value& value) {
  auto refuse = [&](std::string detail) {
    return std::unexpected(CommandError::invalid_params_with(command, std::move(detail)));
  };
  const std::string quoted = base::quote_input(name);
  if (std::holds_alternative<doc::BooleanProp>(definition)) {
    if (value.is_bool()) return value;
    // Only these two lower-case spellings are converted; "True", "yes" and the number 1 are
    // refused.
    if (value.is_string() && (value.as_string() == "true" || value.as_string() == "false"))
      return json::Value(value.as_string() == "true");
    return refuse(fmt::format("`{}` is a boolean property", quoted));
  }
  if (std::holds_alternative<doc::TextProp>(definition)) {
    if (value.is_string()) return value;
    // A number is stored as its JSON text, so 12 becomes the string "12".
    if (value.is_number()) return json::Value(json::to_string(value));
    return refuse(fmt::format("`{}` is a text property", quoted));
  }
  if (std::holds_alternative<doc::InstanceSwapProp>(definition)) {
    std::optional<NodeId> id;
    // Only the unsigned integer kind is read as an id; -3 or a number written with a fraction
    // leaves id empty and ends in the refusal below.
    if (value.kind() == json::Kind::U64) {
      id = value.as_u64();
    } else if (value.is_string()) {
      if (auto parsed = doc::parse_node_id(value.as_string())) id = *parsed;
    }
    const doc::Node* n = id ? document.node(*id) : nullptr;
    // A set without a component child has no default variant, which clears id and n and leads to
    // the same refusal.
    if (n && n->is(doc::NodeType::ComponentSet)) {
      id = default_variant(document, *id);
      n = id ? document.node(*id) : nullptr;
    }
    if (!n || !n->is(doc::NodeType::Component)) return refuse(fmt::format("`{}` takes a component id", quoted));
    return json::Value(*id);
  }
  if (const auto* variant = std::get_if<doc::VariantProp>(&definition)) {
    // Options are texts, so a value that is not a string is compared by its JSON form: the number
    // 2 matches the option "2". The comparison is exact, without trimming or case folding.
    const std::string text = value.is_string() ? std::string(value.as_string()) : json::to_string(value);
    if (std::ranges::find(variant->options, text) == variant->options.end())
      return refuse(fmt::format("`{}` must be one of {}", quoted, variant_options_text(variant->options)));
    return json::Value(text);
  }
  return refuse(fmt::format("`{}` is a slot: fill it with instance.slotInsert or by adding layers to it", quoted));
}

std::string variant_options_text(std::span<const std::string> options) {
  std::string out = "[";
  for (std::size_t i = 0; i < options.size(); ++i) {
    if (i) out += ", ";
    out += json::to_string(json::Value(options[i]));
  }
  return out + "]";
}

std::vector<std::vector<NodeId>> variant_conflicts(const doc::Document& document, NodeId set) {
  std::map<VariantValues, std::vector<NodeId>> groups;
  const doc::Node* s = document.node(set);
  if (!s) return {};
  // Components whose names hold no pair all fall under the empty map and so conflict with one
  // another; that group sorts before the rest.
  for (NodeId child : s->children) {
    const doc::Node* c = document.node(child);
    if (c && c->is(doc::NodeType::Component)) groups[parse_variant_values(c->name)].push_back(child);
  }
  std::vector<std::vector<NodeId>> out;
  for (auto& [values, members] : groups)
    if (members.size() >= 2) out.push_back(std::move(members));
  return out;
}

}  // namespace sketvane::engine
