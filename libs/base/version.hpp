#pragma once

#include <string_view>

namespace sketvane::base {

// The version of both programs; one source tree, one number.
std::string_view version();

}  // namespace sketvane::base
