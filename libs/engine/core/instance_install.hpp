#pragma once

// What the engine needs of the instance rules: every commit keeps instances
// in step with their main components, and every edit is checked against
// what an instance locks. Declared here so that the engine can install the
// steps without naming the components folder; they are defined with the
// instance steps (components/instance_install.cpp).

namespace sketvane::engine {

struct EngineServices;

// Puts the commit's instance synchronisation and the dispatcher's two
// instance rules in place, each unless the owner brought its own.
void install_instance_steps(EngineServices& services);

}  // namespace sketvane::engine
