#pragma once

// JSON forms of shared styles and of a layer's links to them: Style,
// StyleKind and StyleRefs. One table per type serves both the change
// history's values and the document file's text (base::json::to_value /
// to_text / from_value / from_content / from_text).
//
// A style is one object: "id", "name", "description", then its kind's tag
// "type" ("paint", "text", "effect" or "grid") and the kind's one key
// ("paints", "style", "effects" or "grids"), then "bound" when not empty. The
// style's own keys are settled first; every other key is kept for the kind,
// which reads the key it needs and drops the rest. A style has no array form.
//
// Style links are {"fill", "stroke", "effect", "grid", "text"}, each a style
// id or null; all five are always written. They are also read from an array
// of up to five, in that order.

#include <string>

#include "base/json/typed_codec.hpp"
#include "doc/layout/grid_json.hpp"
#include "doc/paint/effect_json.hpp"
#include "doc/paint/paint_json.hpp"
#include "doc/text/text_json.hpp"
#include "doc/values/component_records.hpp"
#include "doc/variables/style.hpp"

namespace sketvane::base::json {

// The kinds of a style, which StyleKind holds in its `value` member.
template <>
struct Codec<decltype(doc::StyleKind::value)> : TaggedCodec<decltype(doc::StyleKind::value)> {};

// A style's kind: the tagged kinds, whose keys stand in the style's object.
template <>
struct Codec<doc::StyleKind> {
  static std::string expecting();
  static bool read(const Value& n, doc::StyleKind& out, ReadContext& ctx);
  static bool read(const Content& n, doc::StyleKind& out, ReadContext& ctx);
  static bool read_members(const Value& n, doc::StyleKind& out, ReadContext& ctx);
  static bool read_members(const Content& n, doc::StyleKind& out, ReadContext& ctx);
  [[nodiscard]] static std::expected<void, Error> insert_members(const doc::StyleKind& v, Object& obj);
  static void write_members(const doc::StyleKind& v, TextWriter& w);
  [[nodiscard]] static std::expected<Value, Error> to_value(const doc::StyleKind& v);
  static void write_text(const doc::StyleKind& v, TextWriter& w);
};

template <>
struct Codec<doc::Style> : RecordCodec<doc::Style> {};
template <>
struct Codec<doc::StyleRefs> : RecordCodec<doc::StyleRefs> {};

extern template struct TaggedCodec<decltype(doc::StyleKind::value)>;
extern template struct RecordCodec<doc::Style>;
extern template struct RecordCodec<doc::StyleRefs>;

}  // namespace sketvane::base::json
