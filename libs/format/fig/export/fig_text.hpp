#pragma once

// The text fields of a text layer or a shared text style: alignment and
// sizing, the fixed fields readers expect, the line limit, and textData
// with the characters, a style number per UTF-16 unit, the table of
// override styles and one record per line.

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

#include "doc/paint/paint.hpp"
#include "doc/text/text.hpp"
#include "format/fig/export/fig_export_state.hpp"
#include "format/fig/fig_value.hpp"

namespace sketvane::format {

// The most characters a text is written with.
inline constexpr std::size_t kFigMaxTextChars = 1'048'576;

inline constexpr std::string_view kFigLongTextNote = "text longer than 1,048,576 characters was cut";
inline constexpr std::string_view kFigNestedListNote = "nested list levels were written as the first level";
inline constexpr std::string_view kFigDecorationLookNote =
    "text decoration looks and variable font settings were left out";
inline constexpr std::string_view kFigTextPathNote = "text on a path was written as plain text";
inline constexpr std::string_view kFigUnlinkedPartNote =
    "parts of a linked text without a link take the text's link when the file is opened";
inline constexpr std::string_view kFigListSpacingNote =
    "list spacing, hanging punctuation, leading trim and OpenType features were left out";

inline constexpr std::string_view kFigFixedTextNote =
    "texts that resize themselves but were given a fixed size were written as fixed-size texts";

// How a text layer is written to resize itself. A reader makes a text hug
// its content on every axis it resizes itself on, so on an axis where the
// layer keeps a fixed size the text is written as fixed there: it keeps
// the size it shows rather than shrinking to its content when opened.
doc::TextAutoResize fig_text_resize(doc::TextAutoResize own, const doc::ChildLayout& sizing);

// Appends the base style's text style fields and the text fields, in the
// format's order. `layer_fills` are the fills of the layer (or what a text
// style stands in with), used by override styles without fills of their
// own when the base style has some.
// `resize` is the resizing written, the text's own unless given.
void fig_text_fields(FigExportState& state, const doc::TextData& text, std::span<const doc::Paint> layer_fills,
                     FigObject& fields, std::optional<doc::TextAutoResize> resize = std::nullopt);

}  // namespace sketvane::format
