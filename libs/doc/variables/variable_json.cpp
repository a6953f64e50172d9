#include "doc/variables/variable_json.hpp"

#include <iterator>
#include <set>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/json/text_set_codec.hpp"
#include "base/json/typed.hpp"
#include "doc/variables/variable_tags_json.hpp"

namespace sketvane::doc {
namespace {

namespace j = base::json;

using ValueKinds = decltype(VariableValue::value);

// The array form [kind, content]: both elements are needed; read as the
// object it stands for, so both forms share every rule and message.
template <class N>
bool read_value_array(const N& n, ValueKinds& out, j::ReadContext& ctx) {
  const auto& elems = n.as_array();
  if (elems.size() < 2) {
    return j::fail(ctx, n, j::msg::invalid_length(elems.size(), j::Codec<ValueKinds>::expecting()));
  }
  if (elems.size() > 2) return j::fail_surplus(ctx, n, 2);
  if constexpr (std::is_same_v<N, j::Value>) {
    j::Value object(j::Object{{"type", elems[0]}, {"value", elems[1]}});
    return j::Codec<ValueKinds>::read(object, out, ctx);
  } else {
    j::Content object(std::vector<j::ContentEntry>{{"type", elems[0], elems[0].begin_offset()},
                                                   {"value", elems[1], elems[1].begin_offset()}});
    object.set_range(n.begin_offset(), n.end_offset());
    return j::Codec<ValueKinds>::read(object, out, ctx);
  }
}

template <class N>
bool read_variable_value(const N& n, VariableValue& out, j::ReadContext& ctx) {
  ValueKinds kinds;
  if (n.kind() == j::Kind::Array) {
    if (!read_value_array(n, kinds, ctx)) return false;
  } else if (!j::Codec<ValueKinds>::read(n, kinds, ctx)) {
    return false;
  }
  out.value = std::move(kinds);
  return true;
}

}  // namespace

constexpr auto json_describe(base::json::Tag<ValueKinds>) {
  return j::adjacently_tagged<ValueKinds>(
      "VariableValue", "type", "value",
      j::newtype<VariableValue::Color>("color", &VariableValue::Color::value),
      j::newtype<VariableValue::Number>("number", &VariableValue::Number::value),
      j::newtype<VariableValue::String>("string", &VariableValue::String::value),
      j::newtype<VariableValue::Boolean>("boolean", &VariableValue::Boolean::value),
      j::newtype<VariableValue::Alias>("alias", &VariableValue::Alias::id));
}

// Both keys required; array form [id, name].
constexpr auto json_describe(base::json::Tag<Mode>) {
  return j::record<Mode>("Mode", j::field("id", &Mode::id), j::field("name", &Mode::name));
}

// "id", "name" and "modes" required, in that order; "extends" written only
// when set, absent or null reading as none. Array form [id, name, modes,
// extends] of at least three elements.
constexpr auto json_describe(base::json::Tag<Collection>) {
  return j::record<Collection>("Collection", j::field("id", &Collection::id),
                               j::field("name", &Collection::name), j::field("modes", &Collection::modes),
                               j::field("extends", &Collection::extends).defaulted().omit_if_none());
}

// The first five keys required, in that order; "description" always
// written; the rest only when they hold something. "scopes" absent or null
// is none, unlike [] (hidden from every picker), which is written.
constexpr auto json_describe(base::json::Tag<Variable>) {
  return j::record<Variable>(
      "Variable", j::field("id", &Variable::id), j::field("name", &Variable::name),
      j::field("collection", &Variable::collection), j::field("resolvedType", &Variable::resolved_type),
      j::field("values", &Variable::values), j::field("description", &Variable::description).defaulted(),
      j::field("scopes", &Variable::scopes).defaulted().omit_if_none(),
      j::field("hiddenFromPublishing", &Variable::hidden_from_publishing).defaulted().omit_if_false(),
      j::field("extends", &Variable::extends).defaulted().omit_if_none(),
      j::field("overrides", &Variable::overrides).defaulted().omit_if_empty().with_codec<j::TextSetCodec>(),
      j::field("codeSyntax", &Variable::code_syntax).defaulted().omit_if_empty());
}

// Both lists always written; either may be absent (or missing from the end
// of the array form).
constexpr auto json_describe(base::json::Tag<Variables>) {
  return j::record<Variables>("Variables", j::field("collections", &Variables::collections),
                              j::field("variables", &Variables::variables))
      .with_defaults();
}

}  // namespace sketvane::doc

namespace sketvane::base::json {

template struct TaggedCodec<decltype(doc::VariableValue::value)>;

std::string Codec<doc::VariableValue>::expecting() {
  return Codec<decltype(doc::VariableValue::value)>::expecting();
}
bool Codec<doc::VariableValue>::read(const Value& n, doc::VariableValue& out, ReadContext& ctx) {
  return doc::read_variable_value(n, out, ctx);
}
bool Codec<doc::VariableValue>::read(const Content& n, doc::VariableValue& out, ReadContext& ctx) {
  return doc::read_variable_value(n, out, ctx);
}
std::expected<Value, Error> Codec<doc::VariableValue>::to_value(const doc::VariableValue& v) {
  return Codec<decltype(doc::VariableValue::value)>::to_value(v.value);
}
void Codec<doc::VariableValue>::write_text(const doc::VariableValue& v, TextWriter& w) {
  Codec<decltype(doc::VariableValue::value)>::write_text(v.value, w);
}

template struct RecordCodec<doc::Mode>;
template struct RecordCodec<doc::Collection>;
template struct RecordCodec<doc::Variable>;
template struct RecordCodec<doc::Variables>;

}  // namespace sketvane::base::json
