#pragma once

// The names under which variables appear as CSS custom properties, shared by
// generated code and by the variables export so both name a variable alike.

#include <string>
#include <string_view>

#include "doc/variables/variable.hpp"

namespace sketvane::engine {

// "--" and the first 80 characters of the lower-cased text with letters,
// digits and "_" kept and every run of other characters one "-"; no
// trailing "-"; "--variable" when nothing is kept.
std::string css_variable_name(std::string_view text);

// The variable's "WEB" code syntax when it already is a custom property name
// (also inside "var(...)"), else a name made from it; without one, a name
// made from the variable's name.
std::string variable_css_name(const doc::Variable& variable);

}  // namespace sketvane::engine
