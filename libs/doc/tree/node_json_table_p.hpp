#pragma once

// The table of a layer record's own JSON keys, in declaration order (the
// kind, declared third, is not among them: its keys are the kind's form).
// One entry per key: how to reach the field, how to replace it, when the
// writers leave it out, and the codec of its value. The node form reads and
// writes through it, and so does the field applier, so a key's reading is
// the same in a whole layer and in a single field.

#include <algorithm>
#include <array>
#include <cstddef>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/json/key_index.hpp"
#include "base/json/text_set_codec.hpp"
#include "base/json/typed_codec.hpp"
#include "doc/tree/node.hpp"
#include "doc/tree/node_json.hpp"

namespace sketvane::doc::node_form {

namespace j = base::json;

using j::TextSetCodec;

template <class T, class C, class Get, class Set, class Omit>
struct Key {
  using type = T;
  using codec = C;
  std::string_view key;
  Get get;
  Set set;
  Omit omitted;
};

template <class T, class C = j::Codec<T>, class Get, class Set, class Omit>
constexpr Key<T, C, Get, Set, Omit> key(std::string_view k, Get g, Set s, Omit o) {
  return {k, g, s, o};
}

// A field of the record itself, and one of its rare fields.
#define SKETVANE_NODE_KEY(k, member, omit_expr)                                                       \
  key<std::remove_cvref_t<decltype(std::declval<const Node&>().member)>>(                             \
      k, [](const Node& n) -> const auto& { return n.member; },                                       \
      [](Node& n, auto&& v) { n.member = std::forward<decltype(v)>(v); },                             \
      []([[maybe_unused]] const Node& n) { return omit_expr; })
#define SKETVANE_NODE_SHARED_KEY(k, member, T, omit_expr)                                             \
  key<T>(                                                                                             \
      k, [](const Node& n) -> const T& { return n.member.get(); },                                    \
      [](Node& n, auto&& v) { n.member = std::forward<decltype(v)>(v); },                             \
      []([[maybe_unused]] const Node& n) { return omit_expr; })
#define SKETVANE_NODE_COLD_KEY(k, member, omit_expr)                                 \
  key<std::remove_cvref_t<decltype(std::declval<const NodeCold&>().member)>>(        \
      k, [](const Node& n) -> const auto& { return n.cold().member; },               \
      [](Node& n, auto&& v) { n.cold_mut().member = std::forward<decltype(v)>(v); }, \
      []([[maybe_unused]] const Node& n) { return omit_expr; })
#define SKETVANE_NODE_RARE_KEY(k, member, omit_expr, ...)                                             \
  key<std::remove_cvref_t<decltype(std::declval<const NodeRare&>().member)> __VA_OPT__(, ) __VA_ARGS__>( \
      k, [](const Node& n) -> const auto& { return n.rare().member; },                                \
      [](Node& n, auto&& v) { n.rare_mut().member = std::forward<decltype(v)>(v); },                  \
      []([[maybe_unused]] const Node& n) { return omit_expr; })

inline constexpr auto kTable = std::make_tuple(
    SKETVANE_NODE_KEY("id", id, false), SKETVANE_NODE_KEY("name", name, false),
    SKETVANE_NODE_KEY("parent", parent, !n.parent),
    SKETVANE_NODE_KEY("children", children, n.children.empty()),
    SKETVANE_NODE_KEY("visible", visible, n.visible), SKETVANE_NODE_KEY("locked", locked, !n.locked),
    SKETVANE_NODE_KEY("opacity", opacity, n.opacity == 1.0f),
    SKETVANE_NODE_KEY("blend", blend, n.blend == BlendMode::PassThrough),
    SKETVANE_NODE_KEY("transform", transform,
                      n.transform.a == 1 && n.transform.b == 0 && n.transform.c == 0 && n.transform.d == 1 &&
                          n.transform.e == 0 && n.transform.f == 0),
    SKETVANE_NODE_KEY("width", width, false), SKETVANE_NODE_KEY("height", height, false),
    SKETVANE_NODE_SHARED_KEY("fills", fills, std::vector<Paint>, paint_list_is_default(n.fills.get())),
    SKETVANE_NODE_SHARED_KEY("strokes", strokes, std::vector<Paint>, paint_list_is_default(n.strokes.get())),
    SKETVANE_NODE_SHARED_KEY("stroke", stroke, StrokeProps, stroke_props_is_default(n.stroke.get())),
    SKETVANE_NODE_COLD_KEY("effects", effects, n.cold().effects.empty()),
    SKETVANE_NODE_COLD_KEY("corners", corners,
                           n.cold().corners.radii[0] == 0 && n.cold().corners.radii[1] == 0 &&
                               n.cold().corners.radii[2] == 0 && n.cold().corners.radii[3] == 0 &&
                               n.cold().corners.smoothing == 0),
    SKETVANE_NODE_KEY("constraints", constraints, n.constraints == Constraints{}),
    SKETVANE_NODE_SHARED_KEY("layout", layout, std::optional<AutoLayout>, !n.layout.has_value()),
    SKETVANE_NODE_SHARED_KEY("child_layout", child_layout, ChildLayout,
                             child_layout_is_default(n.child_layout.get())),
    SKETVANE_NODE_KEY("clip", clip, !n.clip), SKETVANE_NODE_KEY("is_mask", is_mask, !n.is_mask),
    SKETVANE_NODE_KEY("mask_type", mask_type, n.mask_type == MaskType::Alpha),
    SKETVANE_NODE_RARE_KEY("grids", grids, n.rare().grids.empty()),
    // A page's guides are written with its kind.
    SKETVANE_NODE_RARE_KEY("guides", guides, n.rare().guides.empty() || n.is(NodeType::Page)),
    SKETVANE_NODE_RARE_KEY("exports", exports, n.rare().exports.empty()),
    SKETVANE_NODE_RARE_KEY("interactions", interactions, n.rare().interactions.empty()),
    SKETVANE_NODE_RARE_KEY("overflow", overflow, n.rare().overflow == Overflow::None),
    SKETVANE_NODE_RARE_KEY("scroll_position", scroll_position,
                           n.rare().scroll_position == ScrollPosition::Scrolls),
    SKETVANE_NODE_RARE_KEY("styles", styles, style_refs_is_default(n.rare().styles)),
    SKETVANE_NODE_RARE_KEY("bound", bound, n.rare().bound.empty()),
    SKETVANE_NODE_RARE_KEY("var_modes", var_modes, n.rare().var_modes.empty()),
    SKETVANE_NODE_KEY("bool_op", bool_op, !n.bool_op),
    SKETVANE_NODE_KEY("constrain_proportions", constrain_proportions, !n.constrain_proportions),
    SKETVANE_NODE_COLD_KEY("source", source, !n.cold().source),
    SKETVANE_NODE_KEY("exposed", exposed, !n.exposed),
    SKETVANE_NODE_RARE_KEY("dev_status", dev_status, n.rare().dev_status == DevStatus::None),
    SKETVANE_NODE_RARE_KEY("dev_changed", dev_changed, !n.rare().dev_changed),
    SKETVANE_NODE_RARE_KEY("dev_note", dev_note, n.rare().dev_note.empty()),
    SKETVANE_NODE_RARE_KEY("overrides", overrides, n.rare().overrides.empty(), TextSetCodec),
    SKETVANE_NODE_RARE_KEY("prop_refs", prop_refs, n.rare().prop_refs.empty()),
    SKETVANE_NODE_RARE_KEY("plugin_data", plugin_data, n.rare().plugin_data.empty()),
    SKETVANE_NODE_RARE_KEY("annotations", annotations, n.rare().annotations.empty()),
    SKETVANE_NODE_RARE_KEY("code_links", code_links, n.rare().code_links.empty()),
    SKETVANE_NODE_RARE_KEY("dev_resources", dev_resources, n.rare().dev_resources.empty()));

#undef SKETVANE_NODE_KEY
#undef SKETVANE_NODE_SHARED_KEY
#undef SKETVANE_NODE_RARE_KEY

inline constexpr std::size_t kKeyCount = std::tuple_size_v<decltype(kTable)>;
static_assert(kKeyCount == 44, "the layer record's 45 fields less its kind");

inline constexpr std::array<std::string_view, kKeyCount> kKeys = [] {
  std::array<std::string_view, kKeyCount> out{};
  std::apply([&](const auto&... k) {
    std::size_t i = 0;
    ((out[i++] = k.key), ...);
  }, kTable);
  return out;
}();

constexpr std::size_t index_of(std::string_view k) {
  for (std::size_t i = 0; i < kKeyCount; ++i) {
    if (kKeys[i] == k) return i;
  }
  return kKeyCount;
}

inline constexpr std::size_t kGuidesIndex = index_of("guides");
inline constexpr std::size_t kTransformIndex = index_of("transform");
inline constexpr std::size_t kNameIndex = index_of("name");
// Checked in this order once the object's keys have been read.
inline constexpr std::array<std::size_t, 4> kRequired = {index_of("id"), index_of("name"), index_of("width"),
                                                         index_of("height")};

// The keys in byte order with their indexes, for a binary search per key
// read (most objects hold several keys no layer field has).
inline constexpr j::KeyIndex<kKeyCount> kKeyIndex(kKeys);

// The key's index in the table, or kKeyCount for any other key.
inline std::size_t key_index(std::string_view k) { return kKeyIndex.find(k); }

// Calls fn(entry, index) for every key in declaration order.
template <class Fn>
void for_each_key(Fn&& fn) {
  std::apply([&](const auto&... k) {
    std::size_t i = 0;
    (fn(k, i++), ...);
  }, kTable);
}

template <class K, class N>
bool read_one(const K& k, const N& value, Node& node, j::ReadContext& ctx) {
  typename K::type v{};
  if (!K::codec::read(value, v, ctx)) return false;
  k.set(node, std::move(v));
  return true;
}

// The reader of each key's value, by table index: one call through a table
// rather than a test per key before it.
template <class N, std::size_t... I>
constexpr auto key_readers(std::index_sequence<I...>) {
  using Reader = bool (*)(const N&, Node&, j::ReadContext&);
  return std::array<Reader, sizeof...(I)>{+[](const N& value, Node& node, j::ReadContext& ctx) {
    return read_one(std::get<I>(kTable), value, node, ctx);
  }...};
}

// Reads the value of the key at `idx` into a new value, and only when that
// succeeds replaces the node's field with it.
template <class N>
bool read_key(std::size_t idx, const N& value, Node& node, j::ReadContext& ctx) {
  static constexpr auto kReaders = key_readers<N>(std::make_index_sequence<kKeyCount>{});
  return idx < kKeyCount && kReaders[idx](value, node, ctx);
}

// Where an error about an entry's key stands: after the key in text.
inline std::size_t key_end(const j::Member&) { return j::ReadContext::npos; }
inline std::size_t key_end(const j::ContentEntry& e) { return e.key_end; }

}  // namespace sketvane::doc::node_form
