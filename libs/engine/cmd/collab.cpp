// The live-collaboration commands whose handlers exist: "collab.peers".
//
// Only the answer for a file in no live session can be given here: the
// session layer that knows a session's status, peers and links is not part
// of this program yet, so while any session record exists the command says
// so instead of describing it wrongly.

#include "base/json/value.hpp"
#include "engine/cmd/modules.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/registry.hpp"

namespace sketvane::engine {

namespace {

using json::Value;

constexpr std::string_view kPeers = "collab.peers";

// The status object of `empty_session`: every key present, null where
// nothing applies. No program built here can host yet, so "canHost" is
// false even with team-server services.
Value no_session_status(const Engine& engine) {
  const bool available = engine.services().net != nullptr;
  json::Object out;
  for (std::string_view key : {"access", "address", "attempt", "code", "color", "document", "editing", "fileName",
                               "follow", "hosting", "link", "me", "name", "network", "pages", "published", "reason",
                               "role", "session", "share", "spotlight", "url"})
    out.insert(key, Value());
  out.insert("available", Value(available));
  out.insert("canHost", Value(false));
  out.insert("chat", Value(""));
  out.insert("peers", Value(json::Array{}));
  out.insert("readOnly", Value(false));
  out.insert("sessions", Value(json::Array{}));
  out.insert("signals", Value(false));
  out.insert("spotlighting", Value(false));
  out.insert("status", Value("off"));
  out.insert("syncing", Value(false));
  return Value(std::move(out));
}

CommandResult collab_peers(Engine& engine, const Value&) {
  if (!engine.live.sessions.empty())
    return std::unexpected(
        CommandError::not_available(std::string(kPeers), "live session status can't be described in this program yet"));
  return no_session_status(engine);
}

}  // namespace

void register_collab_commands(CommandRegistry& r) {
  r.add({.id = kPeers,
         .label = "People in this file",
         .params_help =
             "{} → the open file's session (each open file has its own or none): {available, canHost (false in the "
             "browser: it can only join), session (its id; null: this file isn't in a session), status: "
             "off|connecting|live|reconnecting|failed, reason?, role, me, name, color, fileName, pages, link, url, "
             "address, network, access: edit|view (view: a server's view link; edits are refused), readOnly (the "
             "open file can't be edited now: view only, or being published), published (a file you published: "
             "{server, file, name, edit, view}), code (the join code to give others, when the file was shared with "
             "`collab.share`; null otherwise or while it is on its way), share ({via: online|local, access, shared "
             "(false: a file of yours on a server that nobody else gets into now), editCode, viewCode, editLink, "
             "viewLink (what others join with; null when not shared)} or null), follow, syncing, document (index of "
             "the synced open document), editing (the text layer you type in: {node, layer, caret, selection}), "
             "peers: [{id, name, color, editing (theirs, same shape, or null), presence: {cursor: [page, x, y], "
             "selection, viewport: [page, x, y, w, h], editing_text}}], sessions: [{session, document (index of its "
             "open document; null for a join on its way), status, reason, role, fileName, link, peers (how many "
             "others)}] (every session of the app)}",
         .handler = collab_peers,
         .reaches_outside = true});
}

}  // namespace sketvane::engine
