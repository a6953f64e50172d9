#pragma once

// JSON forms of variables: VariableValue, Mode, Collection, Variable and the
// document's Variables. One table per type serves both the change history's
// values and the document file's text (base::json::to_value / to_text /
// from_value / from_content / from_text). A variable's type ("resolvedType")
// has its form in variable_tags_json.hpp.
//
// A value is {"type": kind, "value": content}, "type" written first; it is
// also read from the array [kind, content], and from buffered content the
// kind may be given by its index (0 to 4). Every kind needs its content, so a
// missing "value" is an error. A colour is written as {"r","g","b","a"} and
// read in every shape a colour is read in.
//
// The variable's keys "resolvedType", "hiddenFromPublishing" and "codeSyntax"
// are camelCase and have no other spelling.

#include <string>
#include <vector>

#include "base/json/typed_codec.hpp"
#include "doc/paint/color_json.hpp"
#include "doc/tree/shared_field_json.hpp"
#include "doc/variables/variable.hpp"

namespace sketvane::base::json {

// The kinds of a value, which VariableValue holds in its `value` member.
template <>
struct Codec<decltype(doc::VariableValue::value)> : TaggedCodec<decltype(doc::VariableValue::value)> {};

template <>
struct Codec<doc::VariableValue> {
  static std::string expecting();
  static bool read(const Value& n, doc::VariableValue& out, ReadContext& ctx);
  static bool read(const Content& n, doc::VariableValue& out, ReadContext& ctx);
  [[nodiscard]] static std::expected<Value, Error> to_value(const doc::VariableValue& v);
  static void write_text(const doc::VariableValue& v, TextWriter& w);
};

template <>
struct Codec<doc::Mode> : RecordCodec<doc::Mode> {};
template <>
struct Codec<doc::Collection> : RecordCodec<doc::Collection> {};
template <>
struct Codec<doc::Variable> : RecordCodec<doc::Variable> {};
// A list of variables reads and writes as the sequence it holds.
template <>
struct Codec<doc::VariableList> {
  using Items = std::vector<doc::Variable>;
  static std::string expecting() { return Codec<Items>::expecting(); }
  template <class N>
  static bool read(const N& n, doc::VariableList& out, ReadContext& ctx) {
    return Codec<Items>::read(n, out.edit(), ctx);
  }
  [[nodiscard]] static std::expected<Value, Error> to_value(const doc::VariableList& v) {
    return Codec<Items>::to_value(v.items());
  }
  static void write_text(const doc::VariableList& v, TextWriter& w) { Codec<Items>::write_text(v.items(), w); }
};
template <>
struct Codec<doc::Variables> : RecordCodec<doc::Variables> {};

extern template struct TaggedCodec<decltype(doc::VariableValue::value)>;
extern template struct RecordCodec<doc::Mode>;
extern template struct RecordCodec<doc::Collection>;
extern template struct RecordCodec<doc::Variable>;
extern template struct RecordCodec<doc::Variables>;

}  // namespace sketvane::base::json
