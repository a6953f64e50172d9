#pragma once

// The document's text styles by id. Opening a file (which binds a text
// layer's characters to the style its link names) and the re-application of
// text styles after an edit both read them through here, so the two agree on
// the style a doubled id names.

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "doc/text/text.hpp"
#include "doc/tree/document.hpp"

namespace sketvane::doc {

// (style id, text style) of each text style, in list order.
std::vector<std::pair<std::string, TextStyle>> text_styles_by_id(const Document& document);

// Style id -> text style; of two text styles with one id the later one in
// the list wins.
using TextStyleTable = std::map<std::string, TextStyle, std::less<>>;
TextStyleTable text_style_table(const Document& document);

}  // namespace sketvane::doc
