/*
 * Plugs the instance synchronisation and the two instance edit rules into the commit and dispatch
 * services, filling only slots that are still empty, so a handler set beforehand stays in place
 * and a repeated call changes nothing.
 */
#include "engine/core/instance_install.hpp"

#include "engine/components/instance_edit_rules.hpp"
#include "engine/components/instance_sync.hpp"
#include "engine/core/services.hpp"

namespace sketvane::engine {

void install_instance_steps(EngineServices& services) {
  if (!services.commit.sync_instances)
    services.commit.sync_instances = [](doc::Document& d, const doc::Document& old, const std::vector<NodeId>& live,
                                        std::span<const NodeId> changed) { sync_instances(d, old, live, changed); };
  if (!services.dispatch.instance_structure_rule) services.dispatch.instance_structure_rule = instance_structure_rule;
  if (!services.dispatch.instance_property_rule) services.dispatch.instance_property_rule = instance_property_rule;
}

}  // namespace sketvane::engine
