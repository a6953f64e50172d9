/*
 * Compiled helpers for typed reading: ASCII capitalisation, and a variant lookup that runs the
 * shared reader on a fresh context.
 */
#include "base/json/typed.hpp"

namespace sketvane::base::json {

namespace detail {
std::string capitalized(std::string_view name) {
  std::string out(name);
  // Ignores the locale: "guide" becomes "Guide", while an empty name or "9p" comes back unchanged.
  if (!out.empty() && out[0] >= 'a' && out[0] <= 'z') out[0] = static_cast<char>(out[0] - 'a' + 'A');
  return out;
}
}  // namespace detail

std::expected<std::size_t, Error> variant_name_from_value(const Value& v, const std::string_view* names,
                                                          std::size_t count) {
  ReadContext ctx;
  std::size_t index = 0;
  // With no aliases and indexes refused, the number 0 fails instead of choosing names[0].
  if (read_variant_name(v, names, count, nullptr, 0, false, index, ctx)) return index;
  return std::unexpected(Error{std::move(ctx.message)});
}

}  // namespace sketvane::base::json
