#include "doc/tree/node_json.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "base/json/typed_codec.hpp"
#include "doc/layout/grid_json.hpp"
#include "doc/layout/guide_json.hpp"
#include "doc/layout/layout_json.hpp"
#include "doc/paint/blend_json.hpp"
#include "doc/paint/effect_json.hpp"
#include "doc/paint/paint_json.hpp"
#include "doc/paint/stroke_json.hpp"
#include "doc/prototype/prototype_json.hpp"
#include "doc/tree/node_defaults_p.hpp"
#include "doc/tree/layer_reader_p.hpp"
#include "doc/tree/node_json_table_p.hpp"
#include "doc/tree/node_kind_json.hpp"
#include "doc/tree/scroll_json.hpp"
#include "doc/values/dev_json.hpp"
#include "doc/values/export_json.hpp"
#include "doc/values/geometry_json.hpp"
#include "doc/values/unit_enums_json.hpp"
#include "doc/variables/style_json.hpp"

namespace sketvane::doc::node_form {

namespace j = base::json;

namespace {

// The kind's keys are read in buffered mode, as every flattened member is:
// a variant's index names it, and from text every error inside stands at the
// end of the node's object.
struct KindScope {
  j::ReadContext& ctx;
  bool old_buffered;
  std::size_t old_pinned;
  template <class N>
  KindScope(j::ReadContext& c, const N& region) : ctx(c), old_buffered(c.buffered), old_pinned(c.pinned) {
    ctx.buffered = true;
    if constexpr (std::is_same_v<N, j::Content>) {
      if (ctx.pinned == j::ReadContext::npos && ctx.from_text) ctx.pinned = region.end_offset();
    }
  }
  ~KindScope() {
    ctx.buffered = old_buffered;
    ctx.pinned = old_pinned;
  }
  KindScope(const KindScope&) = delete;
  KindScope& operator=(const KindScope&) = delete;
};

using KindValue = decltype(NodeKind::value);

// The kind as written: a page's layer-level guides (which no edit makes)
// follow the kind's own, so a writer never drops them.
template <class Fn>
auto with_written_kind(const Node& n, Fn&& fn) {
  const auto* page = n.as<kinds::Page>();
  if (!page || n.rare().guides.empty()) return fn(n.kind->value);
  KindValue merged{*page};
  auto& guides = std::get<kinds::Page>(merged).guides;
  guides.insert(guides.end(), n.rare().guides.begin(), n.rare().guides.end());
  return fn(merged);
}

const NodeKindField& plain_kind(std::size_t index) {
  static const std::array<NodeKindField, kNodeTypeCount> records = [] {
    std::array<NodeKindField, kNodeTypeCount> out;
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = NodeKindField(NodeKind::of_type(static_cast<NodeType>(i)));
    return out;
  }();
  return records[index < records.size() ? index : 0];
}

// The shared record of a kind that has no keys of its own (a frame, group,
// rectangle, line or slice) when `tag` names one; none for any other tag.
template <class N>
const NodeKindField* plain_unit_kind_of_tag(const N& tag) {
  if (tag.kind() != j::Kind::String) return nullptr;
  const std::optional<NodeType> type = node_type_from_name(tag.as_string());
  return type ? node_form::plain_unit_kind(*type) : nullptr;
}

// The table indexes of the shared fields a layer may repeat, in the order
// of RepeatedFields' slots.
constexpr std::array<std::size_t, 5> kRepeatedKeys = {index_of("fills"), index_of("strokes"), index_of("stroke"),
                                                      index_of("layout"), index_of("child_layout")};

// The slot of each table index, kRepeatedKeys.size() for keys without one.
constexpr auto kRepeatSlots = [] {
  std::array<std::uint8_t, kKeyCount + 1> out{};
  out.fill(static_cast<std::uint8_t>(kRepeatedKeys.size()));
  for (std::size_t i = 0; i < kRepeatedKeys.size(); ++i) out[kRepeatedKeys[i]] = static_cast<std::uint8_t>(i);
  return out;
}();

constexpr std::size_t repeat_slot(std::size_t key) {
  return key < kRepeatSlots.size() ? kRepeatSlots[key] : kRepeatedKeys.size();
}

}  // namespace

const NodeKindField* plain_unit_kind(NodeType type) {
  static const std::array<bool, kNodeTypeCount> units = [] {
    std::array<bool, kNodeTypeCount> out{};
    for (std::size_t i = 0; i < out.size(); ++i) {
      out[i] = std::visit([](const auto& k) { return std::is_empty_v<std::decay_t<decltype(k)>>; },
                          NodeKind::of_type(static_cast<NodeType>(i)).value);
    }
    return out;
  }();
  const auto i = static_cast<std::size_t>(type);
  return i < units.size() && units[i] ? &plain_kind(i) : nullptr;
}

bool is_repeated_key(std::size_t idx) { return repeat_slot(idx) < kRepeatedKeys.size(); }

bool read_field(std::size_t idx, const j::Value& value, Node& node, j::ReadContext& ctx) {
  return read_key(idx, value, node, ctx);
}

namespace {

// `node` is the record read into: a default one. With `repeats`, `n` was
// parsed from `text`, and shared fields whose text repeats the last layer's
// take its records.
template <class N>
bool read_node_into(const N& n, Node& node, j::ReadContext& ctx, std::string_view text = {},
                    RepeatedFields* repeats = nullptr) {
  if (n.kind() != j::Kind::Object) return j::fail_type(ctx, n, "struct Node");
  j::DepthGuard g(ctx, &n);
  if (!j::enter(g, n)) return false;

  std::array<bool, kKeyCount> seen{};
  std::vector<Guide> guides;
  // The values of repeatable fields read here rather than taken.
  std::array<const N*, kRepeatedKeys.size()> read_here{};
  // The keys outside the table, and the kind's tag among them.
  std::size_t kind_keys = 0;
  const N* tag = nullptr;
  for (const auto& e : n.as_object()) {
    const std::size_t idx = key_index(e.key);
    if (idx == kKeyCount) {  // the kind's keys, or unknown ones
      ++kind_keys;
      if (std::string_view(e.key) == "type") tag = &e.value;
      continue;
    }
    if (seen[idx]) return ctx.fail_at(key_end(e), j::msg::duplicate_field(kKeys[idx]));
    seen[idx] = true;
    if (idx == kGuidesIndex) {
      if (!j::Codec<std::vector<Guide>>::read(e.value, guides, ctx)) return false;
      continue;
    }
    if constexpr (std::is_same_v<N, j::Content>) {
      if (repeats != nullptr) {
        if (const std::size_t slot = repeat_slot(idx); slot < kRepeatedKeys.size()) {
          if (repeats->take(idx, e.value, text, node)) continue;
          read_here[slot] = &e.value;
        }
      }
    }
    if (!read_key(idx, e.value, node, ctx)) return false;
  }
  for (std::size_t idx : kRequired) {
    if (!seen[idx]) return j::fail(ctx, n, j::msg::missing_field(kKeys[idx]));
  }
  if (const NodeKindField* unit = kind_keys == 1 && tag != nullptr ? plain_unit_kind_of_tag(*tag) : nullptr) {
    // A kind without keys of its own, named by its tag alone: what the
    // kind's form would read is its type's shared record.
    if (!guides.empty()) node.rare_mut().guides = std::move(guides);
    node.kind = *unit;
  } else {
    KindScope scope(ctx, n);
    KindValue kind;
    if (!j::Codec<KindValue>::read_members(n, kind, ctx)) return false;
    if (auto* page = std::get_if<kinds::Page>(&kind)) {
      page->guides = std::move(guides);
    } else if (!guides.empty()) {
      node.rare_mut().guides = std::move(guides);
    }
    // A kind at its type's defaults (every frame, group, rectangle...) shares
    // one record, so a large file's plain layers hold no kind data of their own.
    const NodeKindField& plain = plain_kind(kind.index());
    if (kind == plain->value) {
      node.kind = plain;
    } else {
      node.kind = NodeKind{std::move(kind)};
    }
  }
  // Paints and stroke settings as new layers have them share one record too
  // (one taken from the layer before was shared as that layer was read, and
  // a field left out holds no record of its own).
  if constexpr (std::is_same_v<N, j::Content>) {
    if (repeats == nullptr || read_here[0] != nullptr || read_here[1] != nullptr || read_here[2] != nullptr) {
      share_made_defaults(node);
    }
  } else {
    share_made_defaults(node);
  }
  // Kept once shared, so a layer that repeats them takes the shared record.
  if constexpr (std::is_same_v<N, j::Content>) {
    if (repeats != nullptr) {
      for (std::size_t slot = 0; slot < read_here.size(); ++slot) {
        if (read_here[slot] != nullptr) repeats->keep(kRepeatedKeys[slot], *read_here[slot], text, node);
      }
    }
  }
  return true;
}

template <class N>
bool read_node(const N& n, Node& out, j::ReadContext& ctx) {
  Node node;
  if (!read_node_into(n, node, ctx)) return false;
  out = std::move(node);
  return true;
}

// Copies the shared field of slot `slot` from one record to another: the
// copy shares the record.
void copy_shared_field(std::size_t slot, const Node& from, Node& to) {
  switch (slot) {
    case 0: to.fills = from.fills; break;
    case 1: to.strokes = from.strokes; break;
    case 2: to.stroke = from.stroke; break;
    case 3: to.layout = from.layout; break;
    case 4: to.child_layout = from.child_layout; break;
    default: break;
  }
}

// The text a value was parsed from, or none when its range is not known.
std::optional<std::string_view> value_text(const j::Content& value, std::string_view text) {
  const std::size_t b = value.begin_offset();
  const std::size_t e = value.end_offset();
  if (b == j::Content::npos || e == j::Content::npos || b > e || e > text.size()) return std::nullopt;
  return text.substr(b, e - b);
}

}  // namespace

}  // namespace sketvane::doc::node_form

namespace sketvane::doc {

bool RepeatedFields::take(std::size_t key, const base::json::Content& value, std::string_view text,
                          Node& node) const {
  const std::size_t slot = node_form::repeat_slot(key);
  if (slot >= kSlots || !kept_[slot]) return false;
  const auto bytes = node_form::value_text(value, text);
  if (!bytes || *bytes != texts_[slot]) return false;
  node_form::copy_shared_field(slot, last_, node);
  return true;
}

std::size_t RepeatedFields::take_text(std::size_t key, std::string_view from_value, Node& node) const {
  const std::size_t slot = node_form::repeat_slot(key);
  if (slot >= kSlots || !kept_[slot] || !from_value.starts_with(texts_[slot])) return 0;
  node_form::copy_shared_field(slot, last_, node);
  return texts_[slot].size();
}

RepeatedFields::RepeatedFields() {
  for (std::size_t i = 0; i < kSlots; ++i) known_[i].key = node_form::kKeys[node_form::kRepeatedKeys[i]];
}

void RepeatedFields::keep(std::size_t key, const base::json::Content& value, std::string_view text,
                          const Node& node) {
  const std::size_t slot = node_form::repeat_slot(key);
  if (slot >= kSlots) return;
  const auto bytes = node_form::value_text(value, text);
  kept_[slot] = bytes.has_value();
  known_[slot].text = {};
  if (!bytes) return;
  texts_[slot].assign(*bytes);
  node_form::copy_shared_field(slot, node, last_);
  const char first = texts_[slot].empty() ? '\0' : texts_[slot].front();
  if (first == '{' || first == '[') known_[slot].text = texts_[slot];
}

bool read_layer_in_place(const base::json::Content& n, std::string_view text, Node& out,
                         base::json::ReadContext& ctx, RepeatedFields& repeats) {
  return node_form::read_node_into(n, out, ctx, text, &repeats);
}

}  // namespace sketvane::doc

namespace sketvane::doc {

bool node_from_value(const base::json::Value& value, Node& out, base::json::ReadContext& ctx) {
  return node_form::read_node(value, out, ctx);
}

bool deserialize_node(const base::json::Content& input, Node& out, base::json::ReadContext& ctx) {
  return node_form::read_node(input, out, ctx);
}

std::expected<base::json::Value, base::json::Error> node_to_value(const Node& node) {
  using namespace node_form;
  base::json::Object obj;
  obj.reserve(16);
  std::expected<void, base::json::Error> result;
  for_each_key([&](const auto& k, std::size_t i) {
    if (!result) return;
    if (i == 2) {
      result = with_written_kind(node, [&](const KindValue& kind) { return base::json::Codec<KindValue>::insert_members(kind, obj); });
      if (!result) return;
    }
    if (k.omitted(node)) return;
    using K = std::remove_cvref_t<decltype(k)>;
    auto v = K::codec::to_value(k.get(node));
    if (!v) {
      result = std::unexpected(std::move(v.error()));
      return;
    }
    obj.insert(std::string(k.key), std::move(*v));
  });
  if (!result) return std::unexpected(std::move(result.error()));
  return base::json::Value(std::move(obj));
}

void serialize_node(const Node& node, base::json::TextWriter& w) {
  using namespace node_form;
  w.begin_object();
  for_each_key([&](const auto& k, std::size_t i) {
    if (i == 2) with_written_kind(node, [&](const KindValue& kind) { base::json::Codec<KindValue>::write_members(kind, w); });
    if (k.omitted(node)) return;
    using K = std::remove_cvref_t<decltype(k)>;
    w.key(k.key);
    K::codec::write_text(k.get(node), w);
  });
  w.end_object();
}

}  // namespace sketvane::doc

namespace sketvane::base::json {

std::string Codec<doc::Node>::expecting() { return "struct Node"; }
bool Codec<doc::Node>::read(const Value& n, doc::Node& out, ReadContext& ctx) {
  return doc::node_from_value(n, out, ctx);
}
bool Codec<doc::Node>::read(const Content& n, doc::Node& out, ReadContext& ctx) {
  return doc::deserialize_node(n, out, ctx);
}
std::expected<Value, Error> Codec<doc::Node>::to_value(const doc::Node& v) { return doc::node_to_value(v); }
void Codec<doc::Node>::write_text(const doc::Node& v, TextWriter& w) { doc::serialize_node(v, w); }

namespace {
template <class N>
bool read_shared(const N& n, std::shared_ptr<const doc::Node>& out, ReadContext& ctx) {
  auto node = std::make_shared<doc::Node>();
  if (!Codec<doc::Node>::read(n, *node, ctx)) return false;
  out = std::move(node);
  return true;
}
}  // namespace

std::string Codec<std::shared_ptr<const doc::Node>>::expecting() { return "struct Node"; }
bool Codec<std::shared_ptr<const doc::Node>>::read(const Value& n, std::shared_ptr<const doc::Node>& out,
                                                  ReadContext& ctx) {
  return read_shared(n, out, ctx);
}
bool Codec<std::shared_ptr<const doc::Node>>::read(const Content& n, std::shared_ptr<const doc::Node>& out,
                                                  ReadContext& ctx) {
  return read_shared(n, out, ctx);
}
std::expected<Value, Error> Codec<std::shared_ptr<const doc::Node>>::to_value(
    const std::shared_ptr<const doc::Node>& v) {
  if (!v) return std::unexpected(Error{std::string(doc::kNullNodeRecord)});
  return doc::node_to_value(*v);
}
void Codec<std::shared_ptr<const doc::Node>>::write_text(const std::shared_ptr<const doc::Node>& v, TextWriter& w) {
  if (!v) {
    w.fail(Error{std::string(doc::kNullNodeRecord)});
    w.null();
    return;
  }
  doc::serialize_node(*v, w);
}

}  // namespace sketvane::base::json

namespace sketvane::doc {

bool paint_list_is_default(const std::vector<Paint>& paints) { return paints.empty(); }
bool stroke_props_is_default(const StrokeProps& stroke) { return stroke == StrokeProps{}; }
bool child_layout_is_default(const ChildLayout& child_layout) { return child_layout == ChildLayout{}; }
bool style_refs_is_default(const StyleRefs& styles) { return styles == StyleRefs{}; }

}  // namespace sketvane::doc
