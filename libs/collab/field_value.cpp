/*
 * Turns parts of a document into the JSON values that record operations carry.
 * `record_field_value` visits the three shapes of a key: a layer field goes on to
 * `node_field_value`, a document field to `doc_field_value` and an entry to `entry_value`. Those
 * pick the member and hand it to a small encoder, which returns a value or a `CollabError`.
 * Absence travels apart from failure: an empty optional means the layer or entry isn't there,
 * while a JSON null is a real value. Nothing here keeps state or changes the document, so the
 * functions can be called in any order.
 */
#include "collab/field_value.hpp"

#include <fmt/format.h>

#include "base/base64.hpp"
#include "base/json/typed_codec.hpp"
#include "base/overloaded.hpp"
#include "doc/layout/grid_json.hpp"
#include "doc/layout/guide_json.hpp"
#include "doc/layout/layout_json.hpp"
#include "doc/paint/blend_json.hpp"
#include "doc/paint/color_json.hpp"
#include "doc/paint/effect_json.hpp"
#include "doc/paint/paint_json.hpp"
#include "doc/paint/paint_json_preset.hpp"
#include "doc/paint/stroke_json.hpp"
#include "doc/prototype/prototype_json.hpp"
#include "doc/tree/library_json.hpp"
#include "doc/tree/node_kind_json.hpp"
#include "doc/tree/scroll_json.hpp"
#include "doc/values/comment_json.hpp"
#include "doc/values/dev_json.hpp"
#include "doc/values/dev_snapshot_json.hpp"
#include "doc/values/export_json.hpp"
#include "doc/values/geometry_json.hpp"
#include "doc/values/image_json.hpp"
#include "doc/values/unit_enums_json.hpp"
#include "doc/variables/style_json.hpp"
#include "doc/variables/variable_json.hpp"

namespace sketvane::collab {

namespace j = base::json;

namespace {

// Only the writer's message text survives; callers tell this failure from the others by the
// `Encode` alternative.
CollabError encode_error(const j::Error& e) { return CollabError{CollabError::Encode{e.to_string()}}; }

// A value through its type's JSON writer, a writer failure as Encode.
template <class T>
std::expected<j::Value, CollabError> encode(const T& v) {
  auto value = j::to_value(v);
  if (!value) return std::unexpected(encode_error(value.error()));
  // The explicit move is needed because `*value` is an lvalue, which a plain return would copy.
  return std::move(*value);
}

// `from_f64` refuses NaN and the infinities, and that refusal is what keeps a bad number from
// turning into null. A whole number keeps its fraction: 4 is written as 4.0.
std::expected<j::Value, CollabError> encode_number(double v) {
  auto value = j::Value::from_f64(v);
  if (!value) return std::unexpected(encode_error(value.error()));
  return *value;
}

// The array follows the set's own iteration order, not the order of insertion: overrides given as
// fills, effects come out as effects, fills.
template <class Set>
j::Value text_set_to_value(const Set& set) {
  j::Array a;
  a.reserve(set.size());
  for (const auto& s : set) a.emplace_back(s);
  return j::Value(std::move(a));
}

// Projects each item to its id through `id`, keeping list order and repeats: two styles that share
// the id S:1 give ["S:1","S:1"].
template <class List, class Id>
j::Value id_list_to_value(const List& list, Id id) {
  j::Array a;
  a.reserve(list.size());
  for (const auto& item : list) a.emplace_back(id(item));
  return j::Value(std::move(a));
}

// Meant for the two fields a node can't answer alone; any field other than `Parent` would be named
// Position in the text.
CollabError not_a_field(NodeField field) {
  return CollabError{CollabError::Other{
      fmt::format("{} is not a field", field == NodeField::Parent ? "Parent" : "Position")}};
}

// Scans from the front, so with duplicate ids the earliest item wins. The pointer aims into `list`
// and holds only while that list is unchanged; the callers encode it at once.
template <class List, class Match>
const typename List::value_type* first_match(const List& list, Match match) {
  for (const auto& item : list) {
    if (match(item)) return &item;
  }
  return nullptr;
}

// Three outcomes: a null pointer gives an empty optional, a writer failure gives the error, and
// anything else gives a filled optional. This lets a lookup result be passed straight in without a
// check at the call site.
template <class T>
std::expected<std::optional<j::Value>, CollabError> encode_if(const T* v) {
  if (!v) return std::optional<j::Value>();
  auto value = encode(*v);
  if (!value) return std::unexpected(std::move(value.error()));
  return std::optional<j::Value>(std::move(*value));
}

}  // namespace


// This has no failure path of its own; it returns an expected so that the field switch can return
// its result directly. Map keys are unique, so no insert meets an existing member.
std::expected<j::Value, CollabError> text_map_to_value(
    const std::map<std::string, std::string, std::less<>>& map) {
  j::Object o;
  o.reserve(map.size());
  for (const auto& [k, v] : map) o.insert(j::Key(k), j::Value(v));
  return j::Value(std::move(o));
}

// Reads one field straight from the node or from its rare and cold parts. The switch has no
// default, so a compiler that warns about unhandled enumerators can point out a new field that
// lacks a case here.
std::expected<j::Value, CollabError> node_field_value(const doc::Node& node, NodeField field) {
  using F = NodeField;
  const doc::NodeRare& rare = node.rare();
  switch (field) {
    case F::Parent:
    case F::Position:
      // A parent or position needs the keyed document around the node; `record_field_value`
      // answers both before it would get here.
      return std::unexpected(not_a_field(field));
    case F::Name:
      return j::Value(node.name);
    case F::Kind:
      return encode(node.kind.get());
    case F::Visible:
      return j::Value(node.visible);
    case F::Locked:
      return j::Value(node.locked);
    // The 32-bit value widened exactly: 0.1f is 0.10000000149011612.
    case F::Opacity:
      return encode_number(static_cast<double>(node.opacity));
    case F::Blend:
      return encode(node.blend);
    case F::Transform:
      return encode(node.transform);
    case F::Width:
      return encode_number(node.width);
    case F::Height:
      return encode_number(node.height);
    case F::Fills:
      return encode(node.fills.get());
    case F::Strokes:
      return encode(node.strokes.get());
    case F::Stroke:
      return encode(node.stroke.get());
    case F::Effects:
      return encode(node.cold().effects);
    case F::Corners:
      return encode(node.cold().corners);
    case F::Constraints:
      return encode(node.constraints);
    case F::Layout:
      return encode(node.layout.get());
    case F::ChildLayout:
      return encode(node.child_layout.get());
    case F::Clip:
      return j::Value(node.clip);
    case F::IsMask:
      return j::Value(node.is_mask);
    case F::MaskType:
      return encode(node.mask_type);
    case F::Grids:
      return encode(rare.grids);
    case F::Guides:
      return encode(rare.guides);
    case F::Exports:
      return encode(rare.exports);
    case F::Interactions:
      return encode(rare.interactions);
    case F::Overflow:
      return encode(rare.overflow);
    case F::ScrollPosition:
      return encode(rare.scroll_position);
    case F::Styles:
      return encode(rare.styles);
    case F::Bound:
      return text_map_to_value(rare.bound);
    case F::VarModes:
      return text_map_to_value(rare.var_modes);
    case F::BoolOp:
      return encode(node.bool_op);
    case F::ConstrainProportions:
      return j::Value(node.constrain_proportions);
    case F::Source:
      // Tests whether a source is set, not its value: a source of 0 is written as 0, and only an
      // unset one as null.
      return node.cold().source ? j::Value(*node.cold().source) : j::Value();
    case F::Exposed:
      return j::Value(node.exposed);
    case F::DevStatus:
      return encode(rare.dev_status);
    case F::DevChanged:
      return j::Value(rare.dev_changed);
    case F::DevNote:
      return j::Value(rare.dev_note);
    case F::Overrides:
      return text_set_to_value(rare.overrides);
    case F::PropRefs:
      return text_map_to_value(rare.prop_refs);
    case F::PluginData:
      return text_map_to_value(rare.plugin_data);
    case F::Annotations:
      return encode(rare.annotations);
    case F::CodeLinks:
      return encode(rare.code_links);
    case F::DevResources:
      return encode(rare.dev_resources);
  }
  // Reached only when `field` holds a number that matches no case, for example after a cast from
  // an integer.
  return std::unexpected(CollabError{CollabError::Other{"unknown node field"}});
}

std::expected<j::Value, CollabError> doc_field_value(const doc::Document& d, DocField field) {
  using F = DocField;
  switch (field) {
    case F::Name:
      return j::Value(d.name);
    case F::CurrentPage:
      // A document without a current page yields null, which is still a value and not an absence.
      return d.current_page ? j::Value(*d.current_page) : j::Value();
    case F::DocumentColors:
      return encode(d.document_colors);
    case F::ColorProfile:
      // Any profile other than DisplayP3 is written as srgb, so a new profile needs its own branch
      // here.
      return j::Value(d.color_profile == doc::ColorProfile::DisplayP3 ? "displayP3" : "srgb");
    case F::ImagePresets:
      return encode(d.image_presets);
    case F::AnnotationCategories:
      return encode(d.annotation_categories);
    case F::Libraries:
      return encode(d.libraries.get());
    case F::Styles:
      return encode(d.styles);
    case F::StyleOrder:
      // The order fields walk the same list as the field that carries the whole records, so
      // position i in one is position i in the other. Ids are copied out by the lambda.
      return id_list_to_value(d.styles, [](const doc::Style& s) { return s.id; });
    case F::Comments:
      return encode(d.comments.get());
    case F::CommentOrder:
      return id_list_to_value(d.comments, [](const doc::Comment& c) { return c.id; });
    case F::Collections:
      return encode(d.variables.collections);
    case F::CollectionOrder:
      return id_list_to_value(d.variables.collections, [](const doc::Collection& c) { return c.id; });
    case F::Variables:
      return encode(d.variables.variables);
    case F::VariableOrder:
      return id_list_to_value(d.variables.variables, [](const doc::Variable& v) { return v.id; });
  }
  return std::unexpected(CollabError{CollabError::Other{"unknown document field"}});
}

// The wire form differs from the stored form: raw bytes become Base64 text. A 2 by 3 image holding
// the single byte 0xfb gives width 2, height 3 and bytes "+w==".
std::expected<j::Value, CollabError> image_entry_value(const doc::ImageValue& image) {
  doc::ImageValueRecord record{image.width, image.height, {}};
  // `image.bytes` may be null; the record then keeps its default bytes and the size is still
  // written.
  if (image.bytes) record.bytes = base::base64_encode(*image.bytes);
  return encode(record);
}

// Styles, comments, collections and variables are searched by a linear scan, snapshots and images
// by a map lookup. Either way a miss ends as an empty optional, never as an error.
std::expected<std::optional<j::Value>, CollabError> entry_value(const doc::Document& d,
                                                                const EntryKey& entry) {
  using R = std::expected<std::optional<j::Value>, CollabError>;
  // `std::visit` needs one return type from every alternative, hence the explicit `R` on each
  // lambda. A new kind of entry doesn't compile until it has a lambda here.
  return std::visit(
      base::Overloaded{
          [&](const EntryKey::Style& k) -> R {
            return encode_if(first_match(d.styles, [&](const doc::Style& s) { return s.id == k.id; }));
          },
          [&](const EntryKey::Comment& k) -> R {
            return encode_if(first_match(d.comments, [&](const doc::Comment& c) { return c.id == k.id; }));
          },
          [&](const EntryKey::Collection& k) -> R {
            return encode_if(
                first_match(d.variables.collections, [&](const doc::Collection& c) { return c.id == k.id; }));
          },
          [&](const EntryKey::Variable& k) -> R {
            return encode_if(
                first_match(d.variables.variables, [&](const doc::Variable& v) { return v.id == k.id; }));
          },
          [&](const EntryKey::DevSnapshot& k) -> R {
            const auto it = d.dev_snapshots.find(k.id);
            // The end test must come before `it->second` is touched; the null pointer then becomes
            // an empty optional in `encode_if`.
            return encode_if(it == d.dev_snapshots.end() ? nullptr : &it->second);
          },
          [&](const EntryKey::Image& k) -> R {
            const auto it = d.images.find(k.hash);
            if (it == d.images.end()) return std::optional<j::Value>();
            // Images go through `image_entry_value` rather than `encode_if`, because the stored
            // value has to be converted before it can be written.
            auto value = image_entry_value(it->second);
            if (!value) return std::unexpected(std::move(value.error()));
            return std::optional<j::Value>(std::move(*value));
          },
      },
      entry.value);
}

std::expected<std::optional<j::Value>, CollabError> record_field_value(const KeyedDocument& keyed,
                                                                       const FieldKey& key) {
  using R = std::expected<std::optional<j::Value>, CollabError>;
  // Lifts a plain result into the optional form. A JSON null becomes a filled optional that holds
  // null, so a field set to null isn't mistaken for a missing layer.
  auto some = [](std::expected<j::Value, CollabError> v) -> R {
    if (!v) return std::unexpected(std::move(v.error()));
    return std::optional<j::Value>(std::move(*v));
  };
  return std::visit(
      base::Overloaded{
          [&](const FieldKey::Field& k) -> R {
            // The node is looked up before the field is examined, so a missing layer gives none
            // for every field, `Parent` and `Position` included.
            const doc::Node* node = keyed.document.node(k.id);
            if (!node) return std::optional<j::Value>();
            // `Parent` and `Position` have to be caught ahead of `node_field_value`, which refuses
            // both. A layer without a parent gives a present null.
            if (k.field == NodeField::Parent) {
              return std::optional<j::Value>(node->parent ? j::Value(*node->parent) : j::Value());
            }
            if (k.field == NodeField::Position) {
              // Position keys live beside the document, not in the node, so a layer can exist
              // without one. It then reads as the empty string rather than as none.
              const std::string* position = keyed.position_keys.find(k.id);
              return std::optional<j::Value>(j::Value(position ? *position : std::string()));
            }
            return some(node_field_value(*node, k.field));
          },
          [&](const FieldKey::Doc& k) -> R { return some(doc_field_value(keyed.document, k.field)); },
          [&](const FieldKey::Entry& k) -> R { return entry_value(keyed.document, k.entry); },
      },
      key.value);
}

}  // namespace sketvane::collab
