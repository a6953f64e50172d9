#pragma once

// The schema every exported ".fig" file carries, in the schema language:
// the enum values and field numbers are the ones readers of ".fig" files
// expect, and every record the writers build must name its fields and enum
// values as they stand here (the encoder refuses any other name).

#include <string_view>

namespace sketvane::format {

// 111 definitions, one per line; starts with a line feed and every line
// ends with one.
extern const std::string_view kBuiltinFigSchema;

}  // namespace sketvane::format
