/*
 * Maps text-layer data and styles to and from JSON with one json_describe table per type, which
 * the shared codec templates read to learn keys, their order and when a key is left out.
 * LineHeight and LetterSpacing are structs around a variant, so their codecs are written by hand
 * and forward to the variant's codec. Their reads pass through read_measure first, which turns a
 * two-element array into the object form. The explicit instantiations at the end pair with the
 * extern template declarations in the header, so the codecs are built once, here, where the tables
 * are visible.
 */
#include "doc/text/text_json.hpp"

#include <cstdint>
#include <type_traits>
#include <variant>
#include <vector>

#include "base/json/typed.hpp"

namespace sketvane::doc {
namespace {

// The measures' array form [unit, value]: both elements are needed, auto's
// value included (as null); read as the object it stands for.
template <class Variant, class N>
bool read_measure(const N& n, Variant& out, base::json::ReadContext& ctx) {
  namespace j = base::json;
  // Non-arrays go to the variant's codec unchanged. It reads the object form and words the error
  // for other kinds: 7 gives "invalid type: integer `7`, expected adjacently tagged enum
  // LineHeight".
  if (n.kind() != j::Kind::Array) return j::Codec<Variant>::read(n, out, ctx);
  const auto& elems = n.as_array();
  // Both length checks must come before elems[0] and elems[1] are touched. A short array such as
  // ["auto"] reports its length and the expected type, while a long one goes to fail_surplus,
  // whose wording differs between Value and Content.
  if (elems.size() < 2) return j::fail(ctx, n, j::msg::invalid_length(elems.size(), j::Codec<Variant>::expecting()));
  if (elems.size() > 2) return j::fail_surplus(ctx, n, 2);
  // The two tree types build objects differently, so the branch is chosen at compile time. A Value
  // is made from plain key and element pairs, while Content entries also carry source offsets.
  if constexpr (std::is_same_v<N, j::Value>) {
    // ["pixels",3.5] becomes {"unit":"pixels","value":3.5}, so the object reader does all checking
    // of the unit name and the value's type.
    j::Value object(j::Object{{"unit", elems[0]}, {"value", elems[1]}});
    return j::Codec<Variant>::read(object, out, ctx);
  } else {
    // The keys "unit" and "value" do not occur in the array's source, so each entry takes the
    // offset at which its element begins.
    j::Content object(std::vector<j::ContentEntry>{{"unit", elems[0], elems[0].begin_offset()},
                                                   {"value", elems[1], elems[1].begin_offset()}});
    // The built object takes over the array's own range, since it has no place in the source
    // itself.
    object.set_range(n.begin_offset(), n.end_offset());
    return j::Codec<Variant>::read(object, out, ctx);
  }
}

}  // namespace

// As in the other enumeration tables below, only names are passed, so they pair with the
// enumerators by position. Reordering the enum or this list alone would change what stored
// documents mean. Matching is exact, including upper and lower case.
constexpr auto json_describe(base::json::Tag<TextAutoResize>) {
  return base::json::enumeration<TextAutoResize>("TextAutoResize", "widthAndHeight", "height", "none", "truncate");
}
constexpr auto json_describe(base::json::Tag<TextAlignH>) {
  return base::json::enumeration<TextAlignH>("TextAlignH", "left", "center", "right", "justified");
}
// The centre entry is "middle", unlike "center" in the horizontal table, so {"align_v":"center"}
// is refused as an unknown variant.
constexpr auto json_describe(base::json::Tag<TextAlignV>) {
  return base::json::enumeration<TextAlignV>("TextAlignV", "top", "middle", "bottom");
}
// Serves both the text-wide "list" key and the "list" key of each paragraph, so a renamed entry
// changes both.
constexpr auto json_describe(base::json::Tag<ListStyle>) {
  return base::json::enumeration<ListStyle>("ListStyle", "none", "bulleted", "numbered");
}
constexpr auto json_describe(base::json::Tag<LeadingTrim>) {
  return base::json::enumeration<LeadingTrim>("LeadingTrim", "none", "capHeight");
}
constexpr auto json_describe(base::json::Tag<TextDecoration>) {
  return base::json::enumeration<TextDecoration>("TextDecoration", "none", "underline", "strikethrough");
}
constexpr auto json_describe(base::json::Tag<DecorationStyle>) {
  return base::json::enumeration<DecorationStyle>("DecorationStyle", "solid", "dotted", "wavy");
}
constexpr auto json_describe(base::json::Tag<TextCase>) {
  return base::json::enumeration<TextCase>("TextCase", "original", "upper", "lower", "title", "smallCaps");
}

// The variants of the two measures; LineHeight and LetterSpacing hold them
// in their `value` member.
constexpr auto json_describe(base::json::Tag<decltype(LineHeight::value)>) {
  namespace j = base::json;
  // Auto carries no number: it is written as {"unit":"auto"}, and on reading "value" may be absent
  // or null, but 3 is refused. The other two units need a number, so {"unit":"pixels"} fails with
  // "missing field `value`".
  return j::adjacently_tagged<decltype(LineHeight::value)>(
      "LineHeight", "unit", "value", j::unit<LineHeight::Auto>("auto"),
      j::newtype<LineHeight::Pixels>("pixels", &LineHeight::Pixels::value),
      j::newtype<LineHeight::Percent>("percent", &LineHeight::Percent::value));
}
constexpr auto json_describe(base::json::Tag<decltype(LetterSpacing::value)>) {
  namespace j = base::json;
  // There is no auto here, so ["auto",null], though a valid LineHeight, fails on the unit name for
  // letter spacing.
  return j::adjacently_tagged<decltype(LetterSpacing::value)>(
      "LetterSpacing", "unit", "value", j::newtype<LetterSpacing::Pixels>("pixels", &LetterSpacing::Pixels::value),
      j::newtype<LetterSpacing::Percent>("percent", &LetterSpacing::Percent::value));
}

// Every field written; none required. A missing colour is "auto".
constexpr auto json_describe(base::json::Tag<DecorationLook>) {
  namespace j = base::json;
  // Thickness and offset are LineHeight values, so they also accept the array form and default to
  // {"unit":"auto"}.
  return j::record<DecorationLook>("DecorationLook", j::field("style", &DecorationLook::style),
                                   j::field("thickness", &DecorationLook::thickness),
                                   j::field("offset", &DecorationLook::offset),
                                   j::field("skip_ink", &DecorationLook::skip_ink),
                                   j::field("color", &DecorationLook::color))
      .with_defaults();
}

// None required: an empty object is the default style. "fills" and "link"
// are always written (null when unset), so fills none and fills [] stay apart.
constexpr auto json_describe(base::json::Tag<TextStyle>) {
  namespace j = base::json;
  // The order of the fields sets both the key order in file text and the meaning of the array
  // form: ["Roboto","Bold",20] fills family, style and size and leaves the rest at defaults.
  // Moving a field therefore changes how arrays are read. An empty "variations" is dropped on
  // writing, so {} and an absent key end up the same.
  return j::record<TextStyle>(
             "TextStyle", j::field("font_family", &TextStyle::font_family),
             j::field("font_style", &TextStyle::font_style), j::field("font_size", &TextStyle::font_size),
             j::field("line_height", &TextStyle::line_height),
             j::field("letter_spacing", &TextStyle::letter_spacing),
             j::field("decoration", &TextStyle::decoration),
             j::field("decoration_look", &TextStyle::decoration_look).omit_if_none(),
             j::field("case", &TextStyle::text_case), j::field("fills", &TextStyle::fills),
             j::field("link", &TextStyle::link), j::field("variations", &TextStyle::variations).omit_if_empty(),
             j::field("style_id", &TextStyle::style_id).omit_if_none())
      .with_defaults();
}

// Every key required. Positions are taken as they stand; the text model
// brings runs in line after reading.
constexpr auto json_describe(base::json::Tag<StyleRun>) {
  namespace j = base::json;
  // Without with_defaults, {} fails on "start" and [0,3] fails on its length instead of taking a
  // default style. The positions are unsigned integers, so -1 and 1.0 are both refused.
  return j::record<StyleRun>("StyleRun", j::field("start", &StyleRun::start), j::field("end", &StyleRun::end),
                             j::field("style", &StyleRun::style));
}

constexpr auto json_describe(base::json::Tag<ParaList>) {
  namespace j = base::json;
  // Both keys are written even at their defaults. The indent is read as an 8-bit number, and 300
  // is an error, not wrapped.
  return j::record<ParaList>("ParaList", j::field("list", &ParaList::list), j::field("indent", &ParaList::indent))
      .with_defaults();
}

constexpr auto json_describe(base::json::Tag<TextPath>) {
  namespace j = base::json;
  return j::record<TextPath>("TextPath", j::field("d", &TextPath::d), j::field("start", &TextPath::start),
                             j::field("flip", &TextPath::flip).omit_if_false())
      .with_defaults();
}

// "characters" and "style" always written, every other key only when it
// differs from the default text; every key may be absent on reading. A text
// layer's kind writes these keys into the layer's own object.
constexpr auto json_describe(base::json::Tag<TextData>) {
  namespace j = base::json;
  // Keys left out come back as the member defaults, which makes those defaults part of the stored
  // format: changing one in TextData would change how existing documents read. A null "path" reads
  // as unset, but null is refused for lists such as "runs" and for numbers such as "max_lines".
  return j::record<TextData>(
             "TextData", j::field("characters", &TextData::characters), j::field("style", &TextData::style),
             j::field("runs", &TextData::runs).omit_if_empty(),
             j::field("auto_resize", &TextData::auto_resize).omit_if_default(),
             j::field("align_h", &TextData::align_h).omit_if_default(),
             j::field("align_v", &TextData::align_v).omit_if_default(),
             j::field("paragraph_spacing", &TextData::paragraph_spacing).omit_if_default(),
             j::field("paragraph_indent", &TextData::paragraph_indent).omit_if_default(),
             j::field("list", &TextData::list).omit_if_default(),
             j::field("paragraphs", &TextData::paragraphs).omit_if_empty(),
             j::field("list_spacing", &TextData::list_spacing).omit_if_default(),
             j::field("hanging_punctuation", &TextData::hanging_punctuation).omit_if_false(),
             j::field("hanging_list", &TextData::hanging_list).omit_if_false(),
             j::field("leading_trim", &TextData::leading_trim).omit_if_default(),
             j::field("max_lines", &TextData::max_lines).omit_if_default(),
             j::field("features", &TextData::features).omit_if_empty(),
             j::field("path", &TextData::path).omit_if_none())
      .with_defaults();
}

}  // namespace sketvane::doc

namespace sketvane::base::json {

// Each line here needs its extern template declaration in the header, which stops other
// translation units from building the codec themselves. Dropping a line here while the declaration
// stays can leave them with unresolved symbols at link time.
template struct EnumCodec<doc::TextAutoResize>;
template struct EnumCodec<doc::TextAlignH>;
template struct EnumCodec<doc::TextAlignV>;
template struct EnumCodec<doc::ListStyle>;
template struct EnumCodec<doc::LeadingTrim>;
template struct EnumCodec<doc::TextDecoration>;
template struct EnumCodec<doc::DecorationStyle>;
template struct EnumCodec<doc::TextCase>;
template struct TaggedCodec<decltype(doc::LineHeight::value)>;
template struct TaggedCodec<decltype(doc::LetterSpacing::value)>;

// Expected-type text comes from the variant, whose table is titled "LineHeight", so messages name
// the outer type.
std::string Codec<doc::LineHeight>::expecting() { return Codec<decltype(doc::LineHeight::value)>::expecting(); }
// The variant inside out is filled in place, and the result of read_measure is passed on
// unchanged.
bool Codec<doc::LineHeight>::read(const Value& n, doc::LineHeight& out, ReadContext& ctx) {
  return doc::read_measure(n, out.value, ctx);
}
bool Codec<doc::LineHeight>::read(const Content& n, doc::LineHeight& out, ReadContext& ctx) {
  return doc::read_measure(n, out.value, ctx);
}
// Writing always gives the object form, so a measure read from ["pixels",3.5] is written back as
// {"unit":"pixels","value":3.5}.
std::expected<Value, Error> Codec<doc::LineHeight>::to_value(const doc::LineHeight& v) {
  return Codec<decltype(doc::LineHeight::value)>::to_value(v.value);
}
void Codec<doc::LineHeight>::write_text(const doc::LineHeight& v, TextWriter& w) {
  Codec<decltype(doc::LineHeight::value)>::write_text(v.value, w);
}

std::string Codec<doc::LetterSpacing>::expecting() {
  return Codec<decltype(doc::LetterSpacing::value)>::expecting();
}
// Shares read_measure with LineHeight; only the variant type differs, and with it the units
// allowed. Negative amounts such as ["pixels",-1] are accepted.
bool Codec<doc::LetterSpacing>::read(const Value& n, doc::LetterSpacing& out, ReadContext& ctx) {
  return doc::read_measure(n, out.value, ctx);
}
bool Codec<doc::LetterSpacing>::read(const Content& n, doc::LetterSpacing& out, ReadContext& ctx) {
  return doc::read_measure(n, out.value, ctx);
}
std::expected<Value, Error> Codec<doc::LetterSpacing>::to_value(const doc::LetterSpacing& v) {
  return Codec<decltype(doc::LetterSpacing::value)>::to_value(v.value);
}
void Codec<doc::LetterSpacing>::write_text(const doc::LetterSpacing& v, TextWriter& w) {
  Codec<decltype(doc::LetterSpacing::value)>::write_text(v.value, w);
}

// A new record type needs a table above, a Codec specialisation and an extern declaration in the
// header, and a line here.
template struct RecordCodec<doc::DecorationLook>;
template struct RecordCodec<doc::TextStyle>;
template struct RecordCodec<doc::StyleRun>;
template struct RecordCodec<doc::ParaList>;
template struct RecordCodec<doc::TextPath>;
template struct RecordCodec<doc::TextData>;

}  // namespace sketvane::base::json
