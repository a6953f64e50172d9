#include "base/version.hpp"

namespace sketvane::base {

std::string_view version() { return SKETVANE_VERSION; }

}  // namespace sketvane::base
