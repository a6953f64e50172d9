/*
 * Generates the memberwise copies, moves and destructor of `Prefs`, new fields included.
 */
#include "engine/core/prefs_defaults.hpp"

namespace sketvane::engine {

Prefs::Prefs(const Prefs&) = default;
// The moved-from record is not reset to the defaults.
Prefs::Prefs(Prefs&&) noexcept = default;
Prefs& Prefs::operator=(const Prefs&) = default;
Prefs& Prefs::operator=(Prefs&&) noexcept = default;
Prefs::~Prefs() = default;

}  // namespace sketvane::engine
