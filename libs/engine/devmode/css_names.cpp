/*
 * Builds CSS custom property names from free text or from a variable's web syntax.
 * variable_css_name keeps a web name that already has the right form and sends anything else
 * through css_variable_name. That function always returns "--" with at least one character after
 * it.
 */
#include "engine/devmode/css_names.hpp"

#include "base/utf8.hpp"

namespace sketvane::engine {

namespace {

constexpr std::size_t kNameChars = 80;

bool is_name_char(char32_t cp) { return base::utf8::is_alphanumeric(cp) || cp == U'_'; }

}  // namespace

std::string css_variable_name(std::string_view text) {
  const std::string lower = base::utf8::to_lower(text);
  // Starting from "--" means separators at the front add nothing, since out already ends in '-'.
  std::string out = "--";
  std::size_t count = 0;
  for (std::size_t i = 0; i < lower.size() && count < kNameChars; ++count) {
    const base::utf8::Decoded d = base::utf8::decode(lower, i);
    // A decoded length of 0 still moves one byte on, so the loop ends whatever the bytes are.
    const std::size_t length = d.length == 0 ? 1 : d.length;
    if (is_name_char(d.code_point)) {
      out.append(lower, i, length);
    } else if (out.back() != '-') {
      out += '-';
    }
    i += length;
  }
  while (!out.empty() && out.back() == '-') out.pop_back();
  return out.empty() ? std::string("--variable") : out;
}

std::string variable_css_name(const doc::Variable& variable) {
  const auto web = variable.code_syntax.find("WEB");
  if (web == variable.code_syntax.end()) return css_variable_name(variable.name);
  std::string_view text = base::utf8::trim_white_space(web->second);
  if (text.size() >= 4 && text.starts_with("var(")) {
    text.remove_prefix(4);
    text = base::utf8::trim_white_space(text.substr(0, text.find_first_of(",)")));
  }
  bool plain = text.size() >= 3 && text.starts_with("--");
  for (std::size_t i = 0; plain && i < text.size();) {
    const base::utf8::Decoded d = base::utf8::decode(text, i);
    i += d.length == 0 ? 1 : d.length;
    plain = base::utf8::is_alphanumeric(d.code_point) || d.code_point == U'-' || d.code_point == U'_';
  }
  if (!plain) return css_variable_name(text);
  // Here the limit includes the leading "--", which leaves 78 characters after it;
  // css_variable_name counts 80 of the source text and adds "--" on top.
  if (const std::optional<std::size_t> cut = base::utf8::char_to_byte(text, kNameChars)) text = text.substr(0, *cut);
  return std::string(text);
}

}  // namespace sketvane::engine
