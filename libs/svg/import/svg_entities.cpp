/*
 * Entity references are expanded by plain text replacement. The declarations are first collected
 * into a map; an Expander then walks the text after the document type declaration and recurses
 * into each entity value, with all levels writing to one output string. The Expander holds the map
 * by reference, so the map has to outlive it. A document without a readable internal subset or
 * without entities gives nullopt, and only passing the limit gives an error.
 */
#include "svg/import/svg_entities_p.hpp"

#include <map>

namespace sketvane::svg::detail {
namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Bytes from 0x80 up count, so UTF-8 names stay whole; the cast is needed where char is signed,
// since such bytes are negative there.
bool is_name_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
         c == '.' || c == ':' || static_cast<unsigned char>(c) >= 0x80;
}

using Entities = std::map<std::string, std::string, std::less<>>;

// The declarations of the internal subset between '[' and ']'.
void read_declarations(std::string_view subset, Entities& out) {
  std::size_t i = 0;
  while ((i = subset.find("<!ENTITY", i)) != std::string_view::npos) {
    i += 8;
    while (i < subset.size() && is_space(subset[i])) ++i;
    if (i < subset.size() && subset[i] == '%') continue;  // a parameter entity
    const std::size_t name_start = i;
    while (i < subset.size() && is_name_char(subset[i])) ++i;
    const std::string name(subset.substr(name_start, i - name_start));
    while (i < subset.size() && is_space(subset[i])) ++i;
    if (name.empty() || i >= subset.size() || (subset[i] != '"' && subset[i] != '\'')) continue;  // external
    const char quote = subset[i++];
    const std::size_t end = subset.find(quote, i);
    if (end == std::string_view::npos) return;
    out.emplace(name, std::string(subset.substr(i, end - i)));  // the first declaration binds
    // Going on after the closing quote keeps a "<!ENTITY" inside a value from being read as a
    // declaration.
    i = end + 1;
  }
}

class Expander {
 public:
  Expander(const Entities& entities, std::size_t limit) : entities_(entities), limit_(limit) {}

  // Appends the text with its references expanded; false past the limit.
  bool append(std::string_view text, int depth) {
    std::size_t i = 0;
    while (i < text.size()) {
      const std::size_t amp = text.find('&', i);
      const std::size_t stop = amp == std::string_view::npos ? text.size() : amp;
      if (!put(text.substr(i, stop - i))) return false;
      if (amp == std::string_view::npos) break;
      std::size_t j = amp + 1;
      while (j < text.size() && is_name_char(text[j])) ++j;
      const std::string_view name = text.substr(amp + 1, j - amp - 1);
      // A '#' is no name character, so "&#65;" gives an empty name and is never looked up.
      const auto it = j < text.size() && text[j] == ';' && !name.empty() ? entities_.find(name) : entities_.end();
      // The depth test also ends cycles: with a declared as "&a;", the reference is followed eight
      // times and the innermost "&a;" is written as text.
      if (it == entities_.end() || depth >= kMaxEntityDepth) {
        // Predefined entities, character references and anything unknown
        // go to the parser as they are.
        if (!put("&")) return false;
        i = amp + 1;
        continue;
      }
      if (!append(it->second, depth + 1)) return false;
      i = j + 1;
    }
    return true;
  }

  std::string out;

 private:
  bool put(std::string_view s) {
    // Tested before appending, so a refused piece adds nothing; the declaration text already in
    // `out` counts too.
    if (out.size() + s.size() > limit_) return false;
    out.append(s);
    return true;
  }
  const Entities& entities_;
  std::size_t limit_;
};

}  // namespace

std::expected<std::optional<std::string>, std::string> expand_internal_entities(std::string_view text,
                                                                               std::size_t limit) {
  const std::size_t doctype = text.find("<!DOCTYPE");
  if (doctype == std::string_view::npos) return std::nullopt;
  const std::size_t tag_end = text.find('>', doctype);
  const std::size_t open = text.find('[', doctype);
  // In "<!DOCTYPE svg>" the tag ends before any '[', so a later bracket belongs to the content.
  if (open == std::string_view::npos || (tag_end != std::string_view::npos && tag_end < open)) return std::nullopt;
  const std::size_t close = text.find("]", open);
  if (close == std::string_view::npos) return std::nullopt;
  Entities entities;
  read_declarations(text.substr(open + 1, close - open - 1), entities);
  if (entities.empty()) return std::nullopt;
  const std::size_t body = text.find('>', close);
  if (body == std::string_view::npos) return std::nullopt;
  Expander e(entities, limit);
  // The document type declaration stays; the parser skips it.
  e.out.append(text.substr(0, body + 1));
  if (!e.append(text.substr(body + 1), 0))
    return std::unexpected("entities expand past " + std::to_string(limit >> 20) + " MiB");
  // A member is not moved implicitly on return; without the move the whole text would be copied.
  return std::move(e.out);
}

}  // namespace sketvane::svg::detail
