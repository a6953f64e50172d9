/*
 * Compares the registration of the invite links with the preference and calls set_registered only
 * when something has to change.
 */
#include "engine/collab/url_protocol_sync.hpp"

#include "base/log.hpp"
#include "platform/url_protocol.hpp"

namespace sketvane::engine {

void sync_url_protocol(Engine& engine) {
  platform::UrlProtocolRegistrar* registrar = engine.url_protocol.get();
  if (!registrar) return;
  bool wanted = false;
  // An unset preference is not the same as false: it can add a registration but never removes one.
  if (!engine.prefs.invite_links) {
    if (!registrar->installed() || registrar->is_registered()) return;
    wanted = true;
  } else {
    wanted = *engine.prefs.invite_links;
    if (registrar->is_registered() == wanted) return;
  }
  if (auto done = registrar->set_registered(wanted); !done)
    base::logger("sketvane_engine::invite_links")->warn("invite links: {}", done.error());
}

}  // namespace sketvane::engine
