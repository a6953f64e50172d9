// Opening invite links ("sketvane://") in this program: the registration is
// switched on or off through the registrar the desktop program hands over,
// and the choice is kept in the `invite_links` preference, which start-up
// applies again. Programs without a registrar refuse instead of pretending.

#include <fmt/format.h>

#include "base/json/value.hpp"
#include "engine/cmd/modules.hpp"
#include "engine/core/args.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/registry.hpp"
#include "platform/url_protocol.hpp"

namespace sketvane::engine {

namespace {

namespace json = base::json;

constexpr std::string_view kRegisterLinks = "collab.registerLinks";

CommandResult collab_register_links(Engine& engine, const json::Value& args) {
  platform::UrlProtocolRegistrar* registrar = engine.url_protocol.get();
  if (!registrar)
    return std::unexpected(CommandError::not_available(
        std::string(kRegisterLinks), "this app doesn't register link openers itself (the Windows desktop app does; "
                                     "the macOS and Linux packages declare sketvane:// when installed)"));
  std::optional<bool> wanted;
  if (const json::Value* on = args.find("on"); on && !on->is_null()) wanted = value_as_bool(*on);
  if (!wanted) wanted = !engine.prefs.invite_links.value_or(registrar->installed());
  if (auto done = registrar->set_registered(*wanted); !done)
    return std::unexpected(CommandError::failed(
        fmt::format("couldn't {} invite links: {}", *wanted ? "register" : "unregister", done.error())));
  const bool registered = registrar->is_registered();
  engine.prefs.invite_links = *wanted;
  return json::Value(json::Object{{"on", json::Value(*wanted)}, {"registered", json::Value(registered)}});
}

}  // namespace

void register_invite_link_command(CommandRegistry& r) {
  r.add({.id = kRegisterLinks,
         .label = "Open invite links in tallowbay UI",
         .params_help = "{on? (default: switch)} → {on, registered}: make this app the opener of sketvane:// invite "
                        "links (or stop); also the Preferences checkbox",
         .handler = collab_register_links,
         .reaches_outside = true});
}

}  // namespace sketvane::engine
