// Readers of enumeration texts, number lists, sides and texts, and the
// helpers every property handler shares.

#include "engine/props/value_readers.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "base/json/typed_codec.hpp"
#include "base/json/writer.hpp"
#include "base/utf8.hpp"
#include "doc/layout/layout_json.hpp"
#include "doc/paint/stroke_json.hpp"
#include "doc/text/text_json.hpp"
#include "doc/tree/scroll_json.hpp"
#include "doc/values/unit_enums_json.hpp"
#include "engine/core/args.hpp"

namespace sketvane::engine::props {

namespace utf8 = base::utf8;

CommandError prop_error(const PropContext& ctx, std::string_view message) {
  return CommandError::invalid_params(ctx.command_id, message);
}

// Quotes the key held by the context, so the same helper serves whichever property is being set.
CommandError must_be_number(const PropContext& ctx) {
  return CommandError::invalid_params_with(ctx.command_id, fmt::format("`{}` must be a number", ctx.key));
}

std::expected<double, CommandError> prop_number(const PropContext& ctx, const json::Value& v) {
  if (auto n = value_as_number(v)) return *n;
  return std::unexpected(must_be_number(ctx));
}

std::expected<doc::Node*, CommandError> prop_node(PropContext& ctx) {
  // This lookup already marks the node as changed, so a handler that reads its value first leaves
  // the node untouched when the value is refused. A returned pointer is never null.
  doc::Node* n = ctx.document.get_node_mut(ctx.node);
  if (!n) return std::unexpected(CommandError::no_such_node(ctx.node));
  return n;
}

namespace {

bool is_separator(char32_t c) { return c == U' ' || c == U'-' || c == U'_'; }

// A letter that upper-casing changes and that is not itself upper case.
bool is_lower_letter(char32_t c) {
  // ASCII is settled by range, without building a string for the common case.
  if (c < 0x80) return c >= U'a' && c <= U'z';
  if (!utf8::is_alphabetic(c) || utf8::is_uppercase(c)) return false;
  // Compared as UTF-8 text because upper-casing one letter can give several code points. "é"
  // counts as lower case, while a letter without case, such as "中", comes back unchanged and does
  // not.
  std::string one;
  utf8::append(one, c);
  return utf8::to_upper(one) != one;
}

}  // namespace

// Takes two passes, because how the first word is treated depends on whether a lower-case letter
// occurs anywhere later. "SPACE_BETWEEN" has none, so "PACE" and "ETWEEN" are lowered; in
// "spaceBetween" the capital B is kept.
std::string lower_camel_case(std::string_view text) {
  bool has_lower = false;
  for (std::size_t at = 0; at < text.size();) {
    const utf8::Decoded d = utf8::decode(text, at);
    if (d.length == 0) break;
    if (is_lower_letter(d.code_point)) {
      has_lower = true;
      break;
    }
    at += d.length;
  }
  std::string out;
  out.reserve(text.size());
  bool upper_next = false;
  for (std::size_t at = 0; at < text.size();) {
    const utf8::Decoded d = utf8::decode(text, at);
    // A length of 0 would leave `at` in place and loop forever; stopping returns what has been
    // built so far.
    if (d.length == 0) break;
    const std::string_view ch = text.substr(at, d.length);
    // Taken before `at` moves on, and true only at byte 0. After a leading separator the next
    // letter is not first: "-left" gives "Left".
    const bool first = at == 0;
    at += d.length;
    if (is_separator(d.code_point)) {
      // The flag stays set through a run of separators, so "a--b" gives "aB".
      upper_next = true;
      continue;
    }
    if (first) {
      out += utf8::to_lower(ch);
    } else if (upper_next) {
      out += utf8::to_upper(ch);
    } else {
      out += has_lower ? std::string(ch) : utf8::to_lower(ch);
    }
    upper_next = false;
  }
  return out;
}

// Accepted names are those of the enumeration's own JSON reader, so there is no second table of
// names to keep in step here. The reader's error is dropped, leaving the message to the caller.
template <class E>
std::optional<E> parse_prop_enum(const json::Value& value) {
  if (!value.is_string()) return std::nullopt;
  // Trimming must come first: a leading space would otherwise count as a separator, and " left"
  // would become "Left".
  const std::string name = lower_camel_case(utf8::trim_white_space(value.as_string()));
  auto read = json::from_value<E>(json::Value(name));
  if (!read) return std::nullopt;
  return *read;
}

// The template body is visible in this source file alone, so an enumeration used by other sources
// needs a line here or it fails to link.
template std::optional<doc::BoolOp> parse_prop_enum(const json::Value&);
template std::optional<doc::LeadingTrim> parse_prop_enum(const json::Value&);
template std::optional<doc::TextDecoration> parse_prop_enum(const json::Value&);
template std::optional<doc::TextCase> parse_prop_enum(const json::Value&);
template std::optional<doc::ListStyle> parse_prop_enum(const json::Value&);
template std::optional<doc::StrokeJoin> parse_prop_enum(const json::Value&);
template std::optional<doc::HConstraint> parse_prop_enum(const json::Value&);
template std::optional<doc::VConstraint> parse_prop_enum(const json::Value&);
template std::optional<doc::StrokeCap> parse_prop_enum(const json::Value&);
template std::optional<doc::StrokeAlign> parse_prop_enum(const json::Value&);
template std::optional<doc::Overflow> parse_prop_enum(const json::Value&);
template std::optional<doc::ScrollPosition> parse_prop_enum(const json::Value&);
// Auto layout alignments and a grid child's cell alignment.
template std::optional<doc::MainAlign> parse_prop_enum(const json::Value&);
template std::optional<doc::CrossAlign> parse_prop_enum(const json::Value&);
template std::optional<doc::ContentAlign> parse_prop_enum(const json::Value&);
template std::optional<doc::GridCellAlign> parse_prop_enum(const json::Value&);

// Skipped elements close the gap, so positions may not match the input: [1, "x", 3] gives {1, 3}.
std::vector<double> values_as_numbers(json::ArrayView elements) {
  std::vector<double> out;
  out.reserve(elements.size());
  for (const json::Value& e : elements)
    if (auto n = value_as_number(e)) out.push_back(*n);
  return out;
}

std::vector<double> values_as_lengths(json::ArrayView elements) {
  std::vector<double> out = values_as_numbers(elements);
  // Negative elements become 0 instead of being dropped, so the count matches `values_as_numbers`:
  // [-5, 2] gives {0, 2}.
  for (double& v : out) v = std::max(v, 0.0);
  return out;
}

std::optional<std::array<double, 4>> value_as_sides(const json::Value& value) {
  if (!value.is_array()) {
    auto n = value_as_number(value);
    if (!n) return std::nullopt;
    return std::array<double, 4>{*n, *n, *n, *n};
  }
  // The count below is of readable numbers, not of elements: [1, "x", 2] is taken as a pair and
  // gives {1, 2, 1, 2}.
  const std::vector<double> v = values_as_numbers(value.as_array());
  switch (v.size()) {
    case 1:
      return std::array<double, 4>{v[0], v[0], v[0], v[0]};
    case 2:
      return std::array<double, 4>{v[0], v[1], v[0], v[1]};
    case 4:
      return std::array<double, 4>{v[0], v[1], v[2], v[3]};
    // Reached with no readable number, with three, or with more than four.
    default:
      return std::nullopt;
  }
}

std::optional<std::string> value_as_text(const json::Value& value) {
  // The text is returned as written, without trimming; booleans, null, arrays and objects give
  // none.
  if (value.is_string()) return std::string(value.as_string());
  if (value.is_number()) return json::to_string(value);
  return std::nullopt;
}

double opacity_from_number(double value) {
  // Exactly 1 stays a fraction and means fully opaque. 200 becomes 2 and is then clamped to 1, and
  // -5 is clamped to 0.
  const double fraction = value > 1 ? value / 100 : value;
  return std::clamp(fraction, 0.0, 1.0);
}

}  // namespace sketvane::engine::props
