#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace sketvane::base::json {

// JSON number and string text, shared by every writer.
//
// Floats: the fewest significant digits that read back as the same value at
// the given width, in plain decimal when the power of ten p of the first
// digit lies in [-5, 15] for 64-bit floats or [-6, 12] for 32-bit floats
// ("1.0", "0.00001", "1000000000000000.0"), otherwise "d[.ddd]e±x" ("1e+16",
// "1.5e-7"). Zero is "0.0", negative zero "-0.0". A non-finite value is
// written "null" (writers refuse such values before they get here).
void append_f64(std::string& out, double v);
void append_f32(std::string& out, float v);
void append_u64(std::string& out, std::uint64_t v);
void append_i64(std::string& out, std::int64_t v);

// A string in double quotes: \" \\ \b \t \n \f \r, other bytes below 0x20 as
// \u00xx (lower-case hex); everything else, '/', 0x7F and non-ASCII bytes
// included, as it is.
void append_quoted(std::string& out, std::string_view s);

}  // namespace sketvane::base::json
