#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "doc/text/text.hpp"

// Edits of a text that work on character ranges: replacing characters with
// the style runs and list settings kept in step, binding a range to a shared
// text style or detaching it, carrying a changed shared style into a text,
// and the letter-case transformation applied when text is laid out. Every
// position is a character index; none of these edits fails.
namespace sketvane::doc {

// Replaces characters [start, end) by `new_text` (UTF-8). Both positions are
// clamped to the text; an end before the start is the empty range at the
// start. Inserted characters take the style of the run that reaches the edit
// point from before it, else of a run starting there, else the base style.
// A typed newline copies its paragraph's list settings to the new
// paragraph; a removed newline merges the following paragraph into the one
// before it. Leaves the runs normalised.
void replace_text_range(TextData& text, std::uint64_t start, std::uint64_t end, std::string_view new_text);

// Applies `edit` to the styles of characters [start, end): with an empty
// text, or a range from 0 to the end or past it, to the base style and every
// run (run boundaries kept, runs then normalised); otherwise to the style in
// force at each character of the range (end cut to the text), after which
// the runs are rebuilt from stretches of equal styles. An empty or reversed
// range changes nothing. `edit` must give equal styles for equal styles.
void apply_text_range_style(TextData& text, std::uint64_t start, std::uint64_t end,
                            const std::function<void(TextStyle&)>& edit);

// Binds characters [start, end) to the shared text style `id` whose values
// are `source` (each character keeps its fills and link). The whole text
// (start 0 and end at or past its end, or an empty text) binds the base
// style and every run; otherwise the runs of the range are rebuilt.
void apply_style_to_range(TextData& text, std::uint64_t start, std::uint64_t end, const TextStyle& source,
                          std::string_view id);

// Detaches characters [start, end) from their shared text style: clears the
// style id and keeps every value.
void remove_style_from_range(TextData& text, std::uint64_t start, std::uint64_t end);

// Carries the new values `source` of shared text style `id` into the base
// style and every run bound to it; run positions do not change.
void update_style_runs(TextData& text, std::string_view id, const TextStyle& source);

// The characters transformed by `text_case`. `previous` is the character just
// before them in the whole text (none at its start), so that a title-cased
// piece knows whether it starts inside a word.
std::string apply_text_case(std::string_view characters, TextCase text_case, std::optional<char32_t> previous);

}  // namespace sketvane::doc
