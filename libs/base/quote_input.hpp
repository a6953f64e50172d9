#pragma once

// Outside input echoed in a message. Input may hold anything: control
// characters that would reach a terminal, a NUL that ends the message where
// it is printed, or megabytes of text. Quoted through these helpers it is
// shown safely and briefly, under one rule for every message:
//
// - control characters (U+0000 to U+001F, U+007F and U+0080 to U+009F) are
//   written as JSON escapes: \b \t \n \f \r, or \u followed by four
//   lower-case hexadecimal digits (ESC is \u001b);
// - a byte that does not begin well-formed UTF-8 is written \x and two
//   lower-case hexadecimal digits;
// - everything else is kept as it is, so ordinary input reads unchanged;
// - at most kQuotedInputMax bytes of the result are kept, never cutting a
//   character or an escape, and "…" marks input left out.

#include <cstddef>
#include <string>
#include <string_view>

namespace sketvane::base {

inline constexpr std::size_t kQuotedInputMax = 200;

// The input as it goes between a message's own quotes ("unknown option
// `…`").
std::string quote_input(std::string_view input);

// The input as a JSON string, double quotes included: `"` and `\` are
// escaped as well.
std::string quote_input_json(std::string_view input);

// The input under the same escapes, uncut: for a message that cuts what it
// quotes by its own measure first.
std::string escape_input(std::string_view input);

}  // namespace sketvane::base
