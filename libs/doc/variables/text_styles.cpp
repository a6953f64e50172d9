/*
 * Gathers a document's text styles in list order and builds the table by id from that same list.
 */
#include "doc/variables/text_styles.hpp"

#include <variant>

#include "doc/variables/style.hpp"

namespace sketvane::doc {

std::vector<std::pair<std::string, TextStyle>> text_styles_by_id(const Document& document) {
  std::vector<std::pair<std::string, TextStyle>> out;
  for (const Style& s : document.styles)
    if (const auto* text = std::get_if<StyleKind::Text>(&s.kind.value)) out.emplace_back(s.id, text->style);
  return out;
}

TextStyleTable text_style_table(const Document& document) {
  TextStyleTable out;
  // insert_or_assign overwrites an earlier entry, where emplace would keep it; moving is fine
  // because the list is a temporary.
  for (auto& [id, style] : text_styles_by_id(document)) out.insert_or_assign(std::move(id), std::move(style));
  return out;
}

}  // namespace sketvane::doc
