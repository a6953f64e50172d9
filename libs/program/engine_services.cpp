/*
 * Takes the complete service set from collab_net, moving `wake` into it, then replaces only its
 * `plugins` member.
 */
#include "program/engine_services.hpp"

#include <utility>

#include "plugin/sandbox.hpp"

namespace sketvane::program {

engine::EngineServices engine_services(collab_net::WakeUp wake) {
  engine::EngineServices services = collab_net::program_engine_services(std::move(wake));
  services.plugins = plugin::plugin_sandbox();
  return services;
}

}  // namespace sketvane::program
