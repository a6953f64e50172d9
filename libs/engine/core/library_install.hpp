#pragma once

// What the engine needs of the team-library rules: every edit is checked
// against the rule that keeps a library's copies read-only in the file that
// uses them. Declared here so that the engine can install the rule without
// naming the library folder; it is defined with the rule
// (library/library_install.cpp).

namespace sketvane::engine {

struct EngineServices;

// Puts the dispatcher's library rule in place unless the owner brought its
// own.
void install_library_rule(EngineServices& services);

}  // namespace sketvane::engine
