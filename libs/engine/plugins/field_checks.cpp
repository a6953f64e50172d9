/*
 * Cuts, counts and checks the text fields of plugin records. `check_text_field` hands back a
 * trimmed copy of free-form text, while `check_identifier` passes or refuses the text as given. A
 * refusal is message text that starts with the caller's label, and an echoed value goes through
 * `shorten_for_message` first.
 */
#include <fmt/format.h>

#include "base/control_chars.hpp"
#include "base/quote_input.hpp"
#include "base/utf8.hpp"
#include "engine/plugins/field_checks_p.hpp"
#include "engine/plugins/plugins.hpp"

namespace sketvane::engine {

namespace plugin_checks {

std::string shown(std::string_view text, bool mark_cut) {
  // `cut` is a byte offset, so a multi-byte character is never split. Text of exactly 40
  // characters is shown whole.
  const std::optional<std::size_t> cut = base::utf8::char_to_byte(text, kShownChars);
  const bool longer = cut && *cut < text.size();
  std::string out = base::quote_input(longer ? text.substr(0, *cut) : text);
  if (longer && mark_cut) out += "…";
  return out;
}

bool only_identifier_chars(std::string_view text, std::string_view extra) {
  for (const char c : text) {
    const bool ascii_alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!ascii_alnum && extra.find(c) == std::string_view::npos) return false;
  }
  return true;
}

std::size_t char_count(std::string_view text) { return base::utf8::char_count(text); }

}  // namespace plugin_checks

std::string shorten_for_message(std::string_view text) { return plugin_checks::shown(text, true); }

std::expected<std::string, std::string> check_text_field(std::string_view label, std::string_view text,
                                                         std::size_t max) {
  // Trimmed before counting, so white space at the ends doesn't use up `max`. Empty text passes; a
  // caller that needs a value has to refuse it itself.
  const std::string_view trimmed = base::utf8::trim_white_space(text);
  if (plugin_checks::char_count(trimmed) > max) {
    return std::unexpected(fmt::format("{} is longer than {} characters", label, max));
  }
  if (base::has_control(trimmed)) return std::unexpected(fmt::format("{} contains control characters", label));
  return std::string(trimmed);
}

std::expected<void, std::string> check_identifier(std::string_view label, std::string_view text, std::size_t max) {
  // `max` is compared with bytes, which equal characters in any text that passes, since the
  // allowed characters are all ASCII.
  if (!text.empty() && text.size() <= max && plugin_checks::only_identifier_chars(text, ".-_")) return {};
  return std::unexpected(fmt::format("{} `{}` must be 1–{} letters, digits, `.`, `-` or `_`", label,
                                     shorten_for_message(text), max));
}

}  // namespace sketvane::engine
