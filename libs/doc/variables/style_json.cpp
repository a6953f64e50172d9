/*
 * Ties the style types to the JSON layer: the json_describe tables name the keys, and the codecs
 * declared in the header are instantiated below them. Codec<StyleKind> adds no rules of its own;
 * it hands each call to the codec of the variant inside, which lets a StyleKind be flattened into
 * its style's object.
 */
#include "doc/variables/style_json.hpp"

#include "base/json/typed.hpp"

namespace sketvane::doc {

using StyleKinds = decltype(StyleKind::value);

// Each kind holds one list or record, required when the kind is read.
constexpr auto json_describe(base::json::Tag<StyleKind::Paint>) {
  namespace j = base::json;
  return j::struct_variant<StyleKind::Paint>("StyleKind::Paint",
                                             j::field("paints", &StyleKind::Paint::paints));
}
constexpr auto json_describe(base::json::Tag<StyleKind::Text>) {
  namespace j = base::json;
  return j::struct_variant<StyleKind::Text>("StyleKind::Text", j::field("style", &StyleKind::Text::style));
}
constexpr auto json_describe(base::json::Tag<StyleKind::Effect>) {
  namespace j = base::json;
  return j::struct_variant<StyleKind::Effect>("StyleKind::Effect",
                                              j::field("effects", &StyleKind::Effect::effects));
}
constexpr auto json_describe(base::json::Tag<StyleKind::Grid>) {
  namespace j = base::json;
  return j::struct_variant<StyleKind::Grid>("StyleKind::Grid", j::field("grids", &StyleKind::Grid::grids));
}

// Tagged by "type"; the tag may also be the kind's index (0 to 3).
constexpr auto json_describe(base::json::Tag<StyleKinds>) {
  namespace j = base::json;
  // The order counts: a numeric tag of 0 reads as paint and 4 is refused, and the error for an
  // unknown tag lists the names in this order.
  return j::internally_tagged<StyleKinds>(
      "StyleKind", "type", j::fields<StyleKind::Paint>("paint"), j::fields<StyleKind::Text>("text"),
      j::fields<StyleKind::Effect>("effect"), j::fields<StyleKind::Grid>("grid"));
}

// "id" and "name" required; "description" always written; the kind's keys
// stand in the style's object; "bound" written only when not empty.
constexpr auto json_describe(base::json::Tag<Style>) {
  namespace j = base::json;
  // The place of flatten puts the kind's keys between "description" and "bound" in the file's
  // text. Own keys are taken first, so a new one must not be called "type", "paints", "style",
  // "effects" or "grids", or the kind would miss its key.
  return j::record<Style>("Style", j::field("id", &Style::id), j::field("name", &Style::name),
                          j::field("description", &Style::description).defaulted(), j::flatten(&Style::kind),
                          j::field("bound", &Style::bound).defaulted().omit_if_empty());
}

// No key required; every link written, null when not set.
constexpr auto json_describe(base::json::Tag<StyleRefs>) {
  namespace j = base::json;
  // The order is also that of the array form, where ["S1"] sets fill alone. Moving a field changes
  // what such arrays mean.
  return j::record<StyleRefs>("StyleRefs", j::field("fill", &StyleRefs::fill),
                              j::field("stroke", &StyleRefs::stroke), j::field("effect", &StyleRefs::effect),
                              j::field("grid", &StyleRefs::grid), j::field("text", &StyleRefs::text))
      .with_defaults();
}

}  // namespace sketvane::doc

namespace sketvane::base::json {

using Kinds = decltype(doc::StyleKind::value);

// Matches the extern template lines of the header, which keep other translation units from
// instantiating these codecs themselves. Without the definitions here and at the end, they would
// not link.
template struct TaggedCodec<Kinds>;

std::string Codec<doc::StyleKind>::expecting() { return Codec<Kinds>::expecting(); }
// The variant is filled in place through out.value, and the result of its codec is returned as it
// is.
bool Codec<doc::StyleKind>::read(const Value& n, doc::StyleKind& out, ReadContext& ctx) {
  return Codec<Kinds>::read(n, out.value, ctx);
}
bool Codec<doc::StyleKind>::read(const Content& n, doc::StyleKind& out, ReadContext& ctx) {
  return Codec<Kinds>::read(n, out.value, ctx);
}
bool Codec<doc::StyleKind>::read_members(const Value& n, doc::StyleKind& out, ReadContext& ctx) {
  return Codec<Kinds>::read_members(n, out.value, ctx);
}
bool Codec<doc::StyleKind>::read_members(const Content& n, doc::StyleKind& out, ReadContext& ctx) {
  return Codec<Kinds>::read_members(n, out.value, ctx);
}
// Adds to an object the caller has already begun, unlike to_value, which returns a value of its
// own. An error from the variant's codec goes back unchanged.
std::expected<void, Error> Codec<doc::StyleKind>::insert_members(const doc::StyleKind& v, Object& obj) {
  return Codec<Kinds>::insert_members(v.value, obj);
}
void Codec<doc::StyleKind>::write_members(const doc::StyleKind& v, TextWriter& w) {
  Codec<Kinds>::write_members(v.value, w);
}
std::expected<Value, Error> Codec<doc::StyleKind>::to_value(const doc::StyleKind& v) {
  return Codec<Kinds>::to_value(v.value);
}
void Codec<doc::StyleKind>::write_text(const doc::StyleKind& v, TextWriter& w) {
  Codec<Kinds>::write_text(v.value, w);
}

template struct RecordCodec<doc::Style>;
template struct RecordCodec<doc::StyleRefs>;

}  // namespace sketvane::base::json
