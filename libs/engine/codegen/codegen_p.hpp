#pragma once

// What the code writers share beside the public header.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/utf8.hpp"
#include "doc/paint/paint.hpp"
#include "doc/text/text.hpp"
#include "engine/codegen/codegen.hpp"
#include "geom/transform.hpp"

namespace sketvane::engine {

// Calls f(c) for each of the first `limit` characters of the text, a
// malformed byte as U+FFFD.
template <class F>
void each_char(std::string_view text, std::size_t limit, F&& f) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < text.size() && count < limit; ++count) {
    const base::utf8::Decoded d = base::utf8::decode(text, i);
    i += d.length == 0 ? 1 : d.length;
    f(d.valid ? d.code_point : U'\uFFFD');
  }
}
// The characters of a text that a literal or element holds at the most.
inline constexpr std::size_t kCodeTextChars = 10000;
inline constexpr std::size_t kAllChars = static_cast<std::size_t>(-1);

// The layer's turn in degrees, −180 < r ≤ 180; |r| below 1e-9 is 0.
double rotation_degrees(const geom::Transform& t);

// The first visible solid stroke's colour with the paint's opacity applied
// twice, each time clamped to 0..1 (not finite as 0); none without one.
std::optional<doc::Color> first_solid_stroke_color(const std::vector<doc::Paint>& strokes);

// A finite "wght" axis rounded and clamped to 1..1000, else the weight of
// the style name.
int text_weight(const doc::TextStyle& style);

// A CSS string of a document text: '"' as "'", "\" doubled, control
// characters as code point escapes, and in html mode "<" as "\3c ".
std::string css_string(std::string_view text, CssMode mode);

}  // namespace sketvane::engine

namespace sketvane::engine {

// The identifier of the model's parameter that the layer's `prop_refs`
// binds under the key (the first parameter of that name); none without a
// model or a match.
std::optional<std::string> bound_param(const MarkupContext& context, const doc::Node& layer, std::string_view key);

}  // namespace sketvane::engine

namespace sketvane::engine {

// Containers write no children more than this many levels below the start,
// and at most this many children.
inline constexpr unsigned kCodeMaxLevels = 12;
inline constexpr std::size_t kCodeMaxChildren = 200;

// The layer an instance-swap value names: a text that `parse_node_id`
// accepts, or a non-negative integer.
std::optional<NodeId> swap_target(const base::json::Value& value);

// What a text or a block comment writes as an escape: the characters
// `code_escapes` names but the white space they hold as it is (tab, line
// feed, form feed, carriage return).
inline bool escapes_in_text(char32_t c) {
  return code_escapes(c) && c != U'\t' && c != U'\n' && c != U'\f' && c != U'\r';
}

// A layer name inside a line comment: line breaks and other controls as
// spaces, so the name cannot end the comment.
std::string comment_text(std::string_view name);

// The children a view writer writes: existing, visible or with "visible"
// bound to a parameter, the first 200.
std::vector<const doc::Node*> code_children(const MarkupContext& context, const doc::Node& n);

// The layer's first visible drop shadow.
const doc::DropShadow* first_drop_shadow(const doc::Node& n);

// "Page", "Vector", "Union", …: the kind of a layer exported as an image.
std::string_view asset_kind_label(const doc::Node& n);

}  // namespace sketvane::engine
