#pragma once

// What the engine needs of the style and variable resolution: every commit
// brings layers in line with their variables and styles. Declared here so
// that the engine can install the steps without naming the styles folder;
// they are defined with the resolution steps (styles/resolution_steps.cpp),
// and styles/resolution.hpp describes each of them.

namespace sketvane::pathops {
struct CommitSteps;
}  // namespace sketvane::pathops

namespace sketvane::engine {

// Puts the six resolution steps into the commit, each unless the owner
// brought its own, and a scope for edits of variables that reaches only
// the layers bound to what changed. The steps share one index of the
// bindings and links, kept from one commit to the next.
void install_resolution_steps(pathops::CommitSteps& steps);

}  // namespace sketvane::engine
