/*
 * Reads the tag of a variable value from JSON and returns its place in a fixed list of names; the
 * two public functions share one template and differ in their input type and the buffered flag.
 */
#include "doc/variables/variable_tags_json.hpp"

#include <array>
#include <string_view>
#include <utility>

namespace sketvane::doc {
namespace {

// In the order of `VariableValue::value`.
constexpr std::array<std::string_view, 5> kValueTags{"color", "number", "string", "boolean", "alias"};

template <class N>
std::expected<std::size_t, base::json::Error> read_tag(const N& n, bool buffered) {
  base::json::ReadContext ctx;
  ctx.buffered = buffered;
  std::size_t index = 0;
  // On success index holds the place of the name in kValueTags, so "alias" gives 4; on failure the
  // context's message becomes the error.
  if (base::json::read_unit_name(n, kValueTags.data(), kValueTags.size(), nullptr, 0, index, ctx, buffered)) return index;
  return std::unexpected(base::json::Error{std::move(ctx.message)});
}

}  // namespace

std::expected<std::size_t, base::json::Error> variable_value_tag_from_value(const base::json::Value& v) {
  return read_tag(v, false);
}

std::expected<std::size_t, base::json::Error> variable_value_tag_from_content(const base::json::Content& c) {
  return read_tag(c, true);
}

}  // namespace sketvane::doc
