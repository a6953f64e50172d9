// The live-session commands: hosting the open file, joining a session by
// its code or invite link, stopping or leaving the open file's session, and
// the live status of the open file.

#include <arpa/inet.h>

#include <cmath>
#include <utility>

#include "base/json/value.hpp"
#include "base/utf8.hpp"
#include "engine/cmd/collab_p.hpp"
#include "engine/cmd/modules.hpp"
#include "engine/collab/join_codes.hpp"
#include "engine/core/args.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/registry.hpp"
#include "engine/live/live.hpp"
#include "engine/online/online_files.hpp"

namespace sketvane::engine {

namespace {

using json::Object;
using json::Value;

// The ids are constants because a command's name is needed twice: kHost and kJoin go into the
// registration and also into the errors their handlers return, and the two must agree.
constexpr std::string_view kHost = "collab.host";
constexpr std::string_view kStop = "collab.stop";
constexpr std::string_view kJoin = "collab.join";
constexpr std::string_view kLeave = "collab.leave";
constexpr std::string_view kPeers = "collab.peers";

// Counted in code points, not bytes: a name of 64 four-byte characters takes up 256 bytes.
constexpr std::size_t kNameChars = 64;

// Tells three outcomes apart: no `port` gives an empty optional, which leaves the choice to the
// host; a whole number in range gives the port; everything else, a numeric string included, is an
// error. 0 is accepted and passed on as a given port.
std::expected<std::optional<std::uint16_t>, CommandError> read_port(std::string_view command, const Value& args) {
  const Value* v = arg_value(args, "port");
  if (!v) return std::nullopt;
  if (v->is_number()) {
    const std::optional<double> d = v->number_as_f64();
    // The range is tested before the cast because converting a double outside the target's range
    // is undefined. 8080.0 equals its floor and passes; 80.5 floors to 80 and is refused.
    if (d && std::isfinite(*d) && *d >= 0 && *d <= 65535 && std::floor(*d) == *d)
      return static_cast<std::uint16_t>(*d);
  }
  return std::unexpected(CommandError::invalid_params(command, "`port` must be a whole number from 0 to 65535"));
}

// The fallback is a parameter because commands differ in their default: collab.host stays on this
// machine, while the help of collab.share names the local network. It is used only when `bind`
// isn't given; a `bind` that can't be read is an error and never falls back.
std::expected<BindChoice, CommandError> read_bind(std::string_view command, const Value& args, BindChoice fallback) {
  const std::optional<std::string> given = arg_str(args, "bind");
  if (!given) return fallback;
  const std::string text(base::utf8::trim_white_space(*given));
  if (text == "lan") return BindChoice{BindChoice::Lan{}};
  if (text == "local") return BindChoice{BindChoice::Local{}};
  // 16 bytes hold an IPv6 address, the larger of the two forms. The parsed bytes are thrown away:
  // inet_pton serves only as a check, and the trimmed text is what gets kept. Host names fail it,
  // since it resolves nothing.
  unsigned char buffer[16];
  if (::inet_pton(AF_INET, text.c_str(), buffer) == 1 || ::inet_pton(AF_INET6, text.c_str(), buffer) == 1)
    return BindChoice{BindChoice::Address{text}};
  return std::unexpected(
      CommandError::invalid_params(command, "`bind` must be \"local\", \"lan\" or an IP address"));
}

// Turns whatever the user typed into a link that start_join can take. The error is a plain string,
// which collab_join wraps into its own command error.
std::expected<std::string, std::string> invite_link_from_input(const Engine& engine, std::string_view input) {
  const std::string text(base::utf8::trim_white_space(input));
  // A link is recognised by "://" or "?" and goes on as typed apart from the trimming; whether it
  // is a usable link is decided later by the join itself. All other text has to parse as a join
  // code.
  if (text.find("://") != std::string::npos || text.find('?') != std::string::npos) return text;
  auto code = parse_join_code(text);
  if (!code) return std::unexpected(std::move(code.error()));
  // A local code already carries where the host is, so it becomes a link without consulting the
  // preferences. A server's code says nothing about which server, so that has to come from the
  // preferences below.
  if (const auto* local = std::get_if<LocalInvite>(&*code)) return invite_link_for_host(*local);
  const std::string& server_code = std::get<ServerJoinCode>(*code).code;
  const std::string server(base::utf8::trim_white_space(engine.prefs.publish_server));
  if (server.empty())
    return std::unexpected(std::string(
        "that is an online join code, and online sharing is off: choose a server in Preferences (or share on the "
        "local network)"));
  return "sketvane://join?server=" + server + "&code=" + server_code;
}

// Hosts on this machine unless `bind` says otherwise, and without sharing. The id is needed only
// to detect failure: the new session belongs to the active tab, so the open file's status already
// describes it.
CommandResult collab_host(Engine& engine, const Value& args) {
  auto id = start_live_session(engine, kHost, args, BindChoice{BindChoice::Local{}}, false);
  if (!id) return std::unexpected(std::move(id.error()));
  return live_status(engine);
}

// `code` wins when both are given. Both take the same route through invite_link_from_input, so a
// link under `code` or a code under `link` works as well.
CommandResult collab_join(Engine& engine, const Value& args) {
  std::optional<std::string> text = arg_str(args, "code");
  if (!text) text = arg_str(args, "link");
  if (!text) return std::unexpected(CommandError::invalid_params(kJoin, "give the join `code` you were told, or the invite `link`"));
  auto link = invite_link_from_input(engine, *text);
  if (!link) return std::unexpected(CommandError::invalid_params_with(kJoin, std::move(link.error())));
  auto id = start_join(engine, kJoin, std::move(*link), {});
  if (!id) return std::unexpected(std::move(id.error()));
  // The new session is looked up by its id rather than through the open file, since start_join
  // gives it no tab to edit in yet. The result is an empty value if the session is already gone
  // from the map.
  auto it = engine.live.sessions.find(*id);
  return it == engine.live.sessions.end() ? Value() : live_status_json(engine, it->second);
}

// Leaving a file that is in no session is not an error: it answers {ended: false}.
CommandResult collab_leave(Engine& engine, const Value&) {
  const LiveSession* found = find_live_session(engine);
  if (!found) return Value(Object{{"ended", Value(false)}});
  // Copied out because the session is about to be taken out of the map, and its id is still needed
  // afterwards.
  const SessionId id = found->id;
  // The network side is stopped before the record goes. Without network services there is nothing
  // to stop, but the record is removed all the same.
  if (NetServices* net = engine.services().net.get()) net->stop_session(id);
  // extract unlinks the session without destroying it, so `removed` stays valid until the function
  // returns and can still be asked about its publication, connection and status.
  auto node = engine.live.sessions.extract(id);
  const LiveSession& removed = node.mapped();
  // A publication still on its way may yet keep the file on the server with
  // an owner token only this computer would know: its report is still
  // recorded among the online files.
  if (removed.publishing && !removed.published) remember_left_publication(engine, id, removed.server_address);
  if (removed.history && removed.connection && removed.connection->guest)
    engine.notice = "You left the session; your copy stays open here";
  // Tells whether the session was still active, not whether a record was removed: clearing away an
  // inactive one gives false.
  return Value(Object{{"ended", Value(removed.status.active())}});
}

// Only a file of the user's on a team server, shared from there, can stop
// being shared while the session goes on: its links are revoked and the
// user stays in the file. Sessions of this app (hosted, or shared from its
// own hub) end as when leaving them.
CommandResult collab_stop(Engine& engine, const Value& args) {
  const LiveSession& found = live_session(engine);
  // Found out before anything is sent, because it decides between the two meanings of stopping:
  // revoking links, or leaving the session.
  const bool has_links = found.share && found.share->links;
  std::vector<std::string> ids;
  if (has_links) ids = share_link_ids(*found.share);
  auto request = share_links_request(engine, std::move(ids), false);
  // Without a request to send, or without links to revoke, stopping is the same as leaving, and
  // the answer is collab_leave's.
  if (!request || !has_links) return collab_leave(engine, args);
  // If the request fails, the function returns before the online entry or the notice changes, so
  // the user isn't told that sharing stopped while the links still work.
  auto answer = run_links_request(engine, std::move(*request));
  if (!answer)
    return std::unexpected(
        CommandError::failed("couldn't stop sharing (the others can still get in): " + answer.error().to_string()));
  refresh_online_entry(engine, std::nullopt);
  engine.notice = "Sharing stopped: the file stays on the server, open only to you";
  // `ended` is false because the session goes on; only `shared` tells that the sharing is over.
  return Value(Object{{"ended", Value(false)}, {"shared", Value(false)}});
}

CommandResult collab_peers(Engine& engine, const Value&) { return live_status(engine); }

}  // namespace

// Only proposes an id and stores nothing. The callers write it to last_session_id once hosting or
// joining has succeeded, so a failed attempt uses up no number: after 4, a failed try and the next
// one both get 5.
SessionId next_session_id(const Engine& engine) {
  const SessionId next = engine.live.last_session_id + 1;
  // When the counter wraps around to 0, the highest id is returned instead, so 0 is never handed
  // out.
  return next == 0 ? ~SessionId{0} : next;
}

// Hosts the active tab's document and records the session. All checks and the host call come
// before the first change to engine.live, so an error on any path leaves the recorded sessions as
// they were.
std::expected<SessionId, CommandError> start_live_session(Engine& engine, std::string_view command,
                                                           const Value& args, BindChoice fallback, bool share) {
  // Arguments are read first, so a bad `port` or `bind` is reported even when no document is open
  // or there is no network.
  auto port = read_port(command, args);
  if (!port) return std::unexpected(std::move(port.error()));
  auto bind = read_bind(command, args, std::move(fallback));
  if (!bind) return std::unexpected(std::move(bind.error()));
  OpenDoc* tab = engine.active_tab();
  if (!tab) return std::unexpected(CommandError::no_open_document());
  NetServices* net = engine.services().net.get();
  if (!net) return std::unexpected(CommandError::not_available(std::string(command), std::string(kNoLiveHere)));
  const SessionId id = next_session_id(engine);
  HostRequest request{.host_name = announced_name(engine),
                      .document = tab->document.shared(),
                      .port = *port,
                      .share = share,
                      .bind = std::move(*bind)};
  auto record = net->host(id, std::move(request));
  if (!record) return std::unexpected(CommandError::failed("couldn't start the live session: " + record.error()));
  // From here on nothing can fail, so the id counts as used.
  engine.live.last_session_id = id;
  LiveSession session;
  session.id = id;
  session.kind = LiveKind::Hosting;
  // The hosted document is already open, so the tab the session started from and the tab it edits
  // are the same one. A guest's session starts with only the first of the two.
  session.home_tab = tab->id;
  session.edit_tab = tab->id;
  // A host is live as soon as the call returns; start_join begins with Connecting instead.
  session.status = SessionStatus{.kind = SessionStatus::Kind::Live, .attempt = 0, .reason = {}};
  session.connection = std::move(*record);
  add_live_session(engine, std::move(session));
  return id;
}

// The name shown to others, cleaned up for sending. An empty result means there is no name to
// announce: that is the case for a blank preference and for exactly "You", which would mean
// nothing to the other people. "you" in lower case is sent as it is.
std::string announced_name(const Engine& engine) {
  const std::string_view trimmed = base::utf8::trim_white_space(engine.prefs.user_name);
  if (trimmed == "You") return {};
  std::string out;
  std::size_t chars = 0;
  // Stops at 64 kept characters. Dropped ones don't count towards the limit, and because whole
  // code points are copied, the cut never splits one.
  for (std::size_t i = 0; i < trimmed.size() && chars < kNameChars;) {
    const base::utf8::Decoded d = base::utf8::decode(trimmed, i);
    // A length of 0 would leave i where it is and loop forever, so the name ends at that point.
    if (d.length == 0) break;
    const char32_t cp = d.code_point;
    // Drops control characters: 0 to 31, and 127 to 159. A name "Al", tab, "Bo" comes out as
    // "AlBo".
    if (!(cp < 32 || (cp >= 127 && cp <= 159))) {
      out.append(trimmed.substr(i, d.length));
      ++chars;
    }
    i += d.length;
  }
  return out;
}

// Joins by link and records a guest session. It needs no open document, unlike hosting. `records`
// holds what an earlier or related session knew; collab_join passes it empty.
std::expected<SessionId, CommandError> start_join(Engine& engine, std::string_view command, std::string link,
                                                  JoinRecords records) {
  const std::string name = announced_name(engine);
  const OpenDoc* tab = engine.active_tab();
  // The tab may be missing, so its id is remembered as an optional and becomes the session's home
  // tab.
  const std::optional<TabId> origin = tab ? std::optional<TabId>(tab->id) : std::nullopt;
  NetServices* net = engine.services().net.get();
  if (!net) return std::unexpected(CommandError::not_available(std::string(command), std::string(kNoLiveHere)));
  const SessionId id = next_session_id(engine);
  // A refusal is reported as invalid parameters, since the link is the user's input, whereas
  // hosting reports a plain failure. Nothing has been recorded at this point, so the id stays free
  // for the next attempt.
  if (auto joined = net->join(id, link, name, records.resume); !joined)
    return std::unexpected(CommandError::invalid_params_with(command, std::move(joined.error())));
  engine.live.last_session_id = id;
  LiveSession session;
  session.id = id;
  session.kind = LiveKind::Guest;
  session.home_tab = origin;
  session.status = SessionStatus{.kind = SessionStatus::Kind::Connecting, .attempt = 0, .reason = {}};
  // A file joined through a team server's link counts as that server's
  // file: its library questions go to the server.
  if (link.starts_with("sketvane://join?") && link.find("server=") != std::string::npos) session.link = link;
  session.published = std::move(records.published);
  // The server address is read before the next line moves the share away; the other way round it
  // would be read from a moved-from value.
  if (records.share) session.server_address = records.share->server;
  session.share = std::move(records.share);
  // Adding comes last, when the fields are filled in, since the session is moved from here and
  // collab_join reads it back through the returned id.
  add_live_session(engine, std::move(session));
  return id;
}

// Makes the commands known by id, each with its help text and handler. The help is the description
// callers go by, so a change to a handler's arguments, defaults or results has to be made there
// too.
void register_collab_commands(CommandRegistry& r) {
  // The default `bind` promised here is the Local fallback that collab_host passes to
  // start_live_session.
  r.add({.id = kHost,
         .label = "Start live session",
         .params_help = "{port? (default 47900, else any free port), bind?: \"local\" (this machine, default) | "
                        "\"lan\" (the local network) | an IP address} → the open file's session: {session, link, "
                        "url (invites: they carry the secret token), address, …}; sessions are per file, so other "
                        "files' sessions go on (a session this file was in ends)",
         .handler = collab_host,
         .reaches_outside = true});
  r.add({.id = "collab.share",
         .label = "Share with a join code",
         .params_help = "{via?: \"online\" (default: the open file is kept on the server in Preferences, "
                        "`pref.publishServer`, and the server hands out the codes) | \"local\" (this app hosts it for people "
                        "on the same network; no server), access?: \"edit\" (default) | \"view\" (online only: which code "
                        "`code` is), server? (online: another server's address, with ?key=… when it needs its key), name? "
                        "(online: the file's name there), port?, bind?: \"lan\" (default) | \"local\" (this machine only) | "
                        "an IP address (local)} → the open file's session as `collab.peers` gives it: `code` is what others "
                        "type to join (`collab.join {code}`, the Join field), `link` an invite link. Local: at once, the "
                        "code carries the host's IPv4 address, port and secret (K7M2Q-…, 20 symbols). Online: status "
                        "\"connecting\" first; once live `code` is the server's (K7M-2QX-9TD) and `share` is {via, access, "
                        "shared, editCode, viewCode, editLink, viewLink}: links made for others (the file's own links in "
                        "`published` stay yours); `code` stays null when the server is older than join codes (give "
                        "`share.editLink` / `share.viewLink` instead). Called again while shared: only switches which code "
                        "`code` is (`access`). Called after `collab.stop` on a file that is still on the server: new links "
                        "and codes for that same file (nothing is published twice). `collab.stop` stops sharing",
         .handler = collab_share,
         .reaches_outside = true});
  // The two results in the help match the two ways through collab_stop: {ended} comes from
  // collab_leave, and {ended: false, shared: false} is returned after the links were revoked.
  r.add({.id = kStop,
         .label = "Stop live session",
         .params_help =
             "{} → {ended}: the open file's session ends (a session this app hosts stops for everyone; a joined one "
             "is left). A file shared online with `collab.share` is different: its sharing stops → {ended: false, "
             "shared: false}: the links and codes others got are revoked on the server, whoever joined with them is "
             "disconnected at once (they keep their copy), and you stay in the file, which stays on the server, "
             "open only to you (`collab.share` shares it again with new codes; `collab.leave` leaves it there; "
             "`collab.manageFile {action: \"remove\"}` with its owner token takes it off the server)",
         .handler = collab_stop,
         .reaches_outside = true});
  // The status is "connecting" because start_join returns before the session is live; a later
  // failure therefore shows up in `collab.peers`, not in this command's answer.
  r.add({.id = kJoin,
         .label = "Join live session",
         .params_help =
             "{code: a join code (K7M-2QX-9TD from a server, asked at the server in Preferences; a longer one for "
             "the local network; spaces, dashes and case don't matter, O reads as 0 and I or L as 1) | link: "
             "sketvane://join?host=…&file=…&token=…, sketvane://join?server=ws(s)://…&file=…&token=… or "
             "ws(s)://host:port/?file=…&token=… (a session an app hosts, or a server's share link; a code here "
             "works too)} → the new session: {session, status: \"connecting\", …}; its file opens in a tab of its "
             "own (other files' sessions go on) and `collab.peers` tells when it's live (`sessions` lists it until "
             "then, and if it fails)",
         .handler = collab_join,
         .reaches_outside = true});
  r.add({.id = kLeave,
         .label = "Leave live session",
         .params_help = "{} (the open file's session; the synced file stays open as a local copy) → {ended}",
         .handler = collab_leave,
         .reaches_outside = true});
  r.add({.id = "collab.publish",
         .label = "Publish to server",
         .params_help = "{server: ws://host:port/?key=… or wss://host/path/?key=… (the server's address with its key; "
                        "`sketvane-server key` prints it; without a key on a server open to the public), key? (when the "
                        "address has none), name? (default: the file's name)} → status \"connecting\": the open file is "
                        "uploaded as a new file and this tab syncs through the server; `collab.peers` then has `published: "
                        "{server, file, name, edit, view, owner (published without a key: the owner token, shown once), "
                        "expires (seconds since 1970, or null)}` and `hosting` (the server's operator, terms and idle expiry)",
         .handler = collab_publish,
         .reaches_outside = true});
  r.add({.id = "collab.serverInfo",
         .label = "Server info",
         .params_help = "{server: ws://host:port/ or wss://host/path/} → {open (anyone may publish without the key), "
                        "operator, terms (a web address), idleDays (files published without the key are deleted after this "
                        "many days unopened; null: kept), maxFileMb, expires}",
         .handler = collab_server_info,
         .reaches_outside = true});
  r.add({.id = "collab.manageFile",
         .label = "Manage published file",
         .params_help = "{file (its id), server?, owner? (the server's address and the owner token you got when you "
                        "published the file without the key; each defaults to what is recorded for one of your online files, "
                        "see `collab.files`), action: links | createLink {access?: view (default) | edit, label?} | revoke "
                        "{link (a link's id)} | share (others get new links and join codes) | unshare (the links and codes "
                        "others got are revoked; the file stays yours on the server) | rename {name} | remove (the file is "
                        "deleted from the server and leaves your online files)} → {links: [{id, access, label, created}]} | "
                        "{id, access, link (a new share link, shown once)} | {shared, code, viewCode, editLink, viewLink} | "
                        "{done}",
         .handler = collab_manage_file,
         .reaches_outside = true});
  r.add({.id = "collab.report",
         .label = "Report file to server operator",
         .params_help = "{reason (a few words, at most 500 characters)} → {sent}: the file you joined on a server is "
                        "reported to its operator; the session's message says when the server kept it (servers older than "
                        "this app don't take reports)",
         .handler = collab_report,
         .reaches_outside = true});
  // The same shape is what collab.host answers, as both handlers return live_status.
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
  // Presence commands are registered from here as well, so one call to this function covers both
  // groups.
  register_collab_presence_commands(r);
}

}  // namespace sketvane::engine
