#pragma once

// Keeping the shared text style references of a text sound when shared
// styles change: each operation visits the base style and every run, never
// a character range, and then normalises the runs so that runs which now
// equal the base style disappear. Setting a reference on a range is the
// style reference edit (`set_style_reference`) run by range styling.

#include <map>
#include <string>
#include <string_view>

#include "doc/text/text.hpp"
#include "doc/variables/text_styles.hpp"

namespace sketvane::engine::props {

// Old id -> new id.
using StyleIdTable = std::map<std::string, std::string, std::less<>>;
// Style id -> the shared style's current values.
using TextStyleTable = doc::TextStyleTable;

// A deleted style: references to `id` are removed.
void clear_text_style_id(doc::TextData& text, std::string_view id);
// A library swapped for another: ids in the table are replaced, others kept.
void swap_text_style_ids(doc::TextData& text, const StyleIdTable& table);
// Layers copied between documents: ids in the table are replaced, others removed.
void rebind_text_style_ids(doc::TextData& text, const StyleIdTable& table);
// After an edit: a reference stays only while its characters' typography
// (fills, link and the id aside) equals the named style's current value.
void drop_stale_text_style_ids(doc::TextData& text, const TextStyleTable& styles);

}  // namespace sketvane::engine::props
