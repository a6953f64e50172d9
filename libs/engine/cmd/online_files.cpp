// The commands about the files this computer keeps on team servers: listing
// them (and asking each server once what became of them), opening one
// again as its owner, forgetting one here, and joining one again after a
// crash with the unsaved changes of its recovery copy.

#include <utility>
#include <variant>

#include "base/json/value.hpp"
#include "base/utf8.hpp"
#include "engine/cmd/collab_p.hpp"
#include "engine/collab/join_codes.hpp"
#include "engine/cmd/modules.hpp"
#include "engine/collab/collab_ops.hpp"
#include "engine/core/args.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/library_fetch.hpp"
#include "engine/core/registry.hpp"
#include "engine/core/server_requests.hpp"
#include "engine/files/recovery.hpp"
#include "engine/json/live_session_json.hpp"
#include "engine/live/live.hpp"
#include "engine/online/online_files.hpp"

namespace sketvane::engine {

namespace {

using json::Object;
using json::Value;

// Works on the records in engine.prefs.online_files, which the commands find by file id and, where
// needed, by server. A refresh asks each server about its records, writes the answers into them
// and keeps failures in engine.online_problems; the listing then renders both. Opening and
// recovering share join_online_file, which starts the session and moves the record to the front,
// so an index found earlier no longer points at the same record afterwards. Recovering also parks
// the copy in engine.pending_recoveries, to be settled once the join has an outcome.
constexpr std::string_view kFiles = "collab.files";
constexpr std::string_view kOpenFile = "collab.openFile";
constexpr std::string_view kForgetFile = "collab.forgetFile";
constexpr std::string_view kRecoverFile = "collab.recoverFile";

// What a server says when it can't read a request it is too old for.
constexpr std::string_view kUnreadable = "couldn't be read";

// An absent code becomes JSON null rather than an empty string.
Value or_null(const std::optional<std::string>& code) { return code ? Value(format_join_code(*code)) : Value(); }

// The index of the tab that shows the session's document.
std::optional<std::size_t> session_tab(const Engine& engine, const LiveSession& session) {
  // A session that is still connecting has no tab yet, so the callers report a null document for
  // it.
  if (!session.edit_tab) return std::nullopt;
  for (std::size_t i = 0; i < engine.tabs.size(); ++i)
    if (engine.tabs[i].id == *session.edit_tab) return i;
  return std::nullopt;
}

// Tests the optional and not the number, because index 0 is a real tab.
Value index_or_null(std::optional<std::size_t> i) { return i ? Value(static_cast<std::uint64_t>(*i)) : Value(); }

// One entry of the list: never the owner token, nor the owner's own links.
Value online_file_json(const Engine& engine, const OnlineFile& f) {
  // Both "session" and "document" hang on this lookup: with no session for the record they are
  // null, and with a session but no tab only "document" is.
  const LiveSession* session = session_of_online_file(engine, f);
  return Value(Object{
      {"server", Value(f.server)},
      {"host", Value(server_address_text(f.server))},
      {"file", Value(f.file)},
      {"name", Value(f.name)},
      {"created", Value(f.created)},
      {"opened", Value(f.opened)},
      {"shared", Value(f.shared.has_value())},
      {"code", f.shared ? or_null(f.shared->edit.code) : Value()},
      {"viewCode", f.shared && f.shared->view ? or_null(f.shared->view->code) : Value()},
      {"state", online_status_to_value(f.state)},
      {"expires", f.expires ? Value(*f.expires) : Value()},
      {"session", session ? Value(session->id) : Value()},
      {"document", session ? index_or_null(session_tab(engine, *session)) : Value()},
      {"hasOwnerToken", Value(true)},
  });
}

// The reason is given for an offline server only; "unsupported" says it all by itself, so its
// reason is null.
Value server_problem_json(const std::string& server, const ServerProblem& p) {
  const bool offline = p.kind == ServerProblem::Kind::Offline;
  return Value(Object{{"server", Value(server)},
                      {"host", Value(server_address_text(server))},
                      {"state", Value(offline ? "offline" : "unsupported")},
                      {"reason", offline ? Value(p.reason) : Value()}});
}

// Applies what the server said of one of its files.
void apply_owned_entry(Engine& engine, const std::string& server, const std::string& file,
                       const std::optional<collab::OwnedFile>& entry) {
  auto& list = engine.prefs.online_files;
  auto it = std::ranges::find_if(list, [&](const OnlineFile& r) { return r.file == file && same_server(r.server, server); });
  if (it == list.end()) return;  // forgotten meanwhile
  // No entry means that the server no longer has the file. The record stays in the list, marked as
  // gone, until the user forgets it; its expiry and its share links are cleared.
  if (!entry) {
    it->state = OnlineState::Gone;
    it->expires.reset();
    if (it->shared) record_share_links(engine, server, file, std::nullopt);
    return;
  }
  it->state = OnlineState::Online;
  it->expires = entry->expires;
  // A name that is empty after cleaning keeps the recorded one. Only a real rename reports a
  // change of the list here; a new state or expiry alone doesn't.
  const std::string name = clean_file_name(entry->name);
  if (!name.empty() && name != it->name) {
    it->name = name;
    online_files_changed(engine);
  }
  // The recorded links count as one set: with edit link L1 and view link L2 recorded, a server
  // that lists only L1 clears both. A record without a view link needs just its edit link listed.
  if (it->shared) {
    const auto listed = [&](const std::string& id) { return std::ranges::find(entry->links, id) != entry->links.end(); };
    const bool kept = listed(it->shared->edit.id) && (!it->shared->view || listed(it->shared->view->id));
    if (!kept) record_share_links(engine, server, file, std::nullopt);
  }
}

// Asks one server about its files; the problem it has, if any, or the
// command's failure (waiting for the answer, or no network at all).
std::expected<std::optional<ServerProblem>, CommandError> refresh_server(Engine& engine, const std::string& server) {
  // Each pair is a file id and its owner token, in list order. The answer carries no ids, so this
  // order is what ties its entries back to the records.
  std::vector<std::pair<std::string, std::string>> pairs;
  for (const OnlineFile& r : engine.prefs.online_files)
    if (same_server(r.server, server)) pairs.emplace_back(r.file, r.owner);
  // `pairs` is copied into the request, not moved, because its ids are needed again when the
  // answer is applied.
  const std::size_t asked = pairs.size();
  ServerRequest request{ServerRequest::Ask{
      .server = server, .file = {}, .owner = {}, .request = collab::AdminRequest{collab::AdminRequest::OwnedFiles{pairs}}}};
  auto answer = start_server_request(engine, std::move(request));
  if (!answer) {
    // Only the server's own failure is a problem of the server: waiting, or
    // a program without the network, fail the command.
    const auto* failed = std::get_if<CommandError::Failed>(&answer.error().value);
    // Any other kind of error, or an engine without a network service, says nothing about this
    // server and is passed up as the command's own failure.
    if (!failed || !engine.services().net) return std::unexpected(std::move(answer.error()));
    // An older server is told apart only by the wording of its message, so kUnreadable has to stay
    // in step with the text servers send.
    if (failed->message.find(kUnreadable) != std::string::npos)
      return ServerProblem{.kind = ServerProblem::Kind::Unsupported, .reason = {}};
    return ServerProblem{.kind = ServerProblem::Kind::Offline, .reason = failed->message};
  }
  // Used for an answer of the wrong kind and for one with the wrong number of entries.
  const ServerProblem other{.kind = ServerProblem::Kind::Offline, .reason = "the server answered something else"};
  const auto* asked_reply = std::get_if<ServerAnswer::Asked>(&answer->value);
  if (!asked_reply || !asked_reply->reply.answer) return other;
  const collab::ServerAnswer& reply = *asked_reply->reply.answer;
  // The request got through but the server declined it. This is reported as offline too, with the
  // server's own words as the reason.
  if (const auto* refused = std::get_if<collab::ServerAnswer::Failed>(&reply.value))
    return ServerProblem{.kind = ServerProblem::Kind::Offline, .reason = refused->reason};
  const auto* owned = std::get_if<collab::ServerAnswer::Owned>(&reply.value);
  // Checked before anything is applied: with two files asked and one entry returned, there is no
  // telling which file it describes, so no record changes.
  if (!owned || owned->files.size() != asked) return other;
  for (std::size_t i = 0; i < asked; ++i) apply_owned_entry(engine, server, pairs[i].first, owned->files[i]);
  return std::nullopt;
}

std::expected<void, CommandError> refresh_online_files(Engine& engine) {
  // One spelling for each server, that of its first record. Three records at a:443, b and a make
  // two requests, not three.
  std::vector<std::string> servers;
  for (const OnlineFile& r : engine.prefs.online_files)
    if (std::ranges::none_of(servers, [&](const std::string& s) { return same_server(s, r.server); }))
      servers.push_back(r.server);
  for (const std::string& server : servers) {
    auto problem = refresh_server(engine, server);
    // Ends the whole refresh, as the failure isn't about one server. Servers handled before it
    // keep their results in the records.
    if (!problem) return std::unexpected(std::move(problem.error()));
    // The old problem goes first, whatever the answer was, so a good answer leaves none. It is
    // matched with same_server because the key may be another spelling of this address than the
    // one used now.
    std::erase_if(engine.online_problems, [&](const auto& entry) { return same_server(entry.first, server); });
    if (*problem) engine.online_problems[server] = std::move(**problem);
  }
  return {};
}

CommandResult collab_files(Engine& engine, const Value& args) {
  bool refresh = false;
  // A missing "refresh" means false, but a null or a number is an error and not read as false.
  if (const Value* given = args.find("refresh")) {
    if (!given->is_bool()) return std::unexpected(CommandError::invalid_params(kFiles, "`refresh` must be true or false"));
    refresh = given->as_bool();
  }
  if (refresh)
    if (auto done = refresh_online_files(engine); !done) return std::unexpected(std::move(done.error()));
  json::Array files;
  for (const OnlineFile& f : engine.prefs.online_files) files.push_back(online_file_json(engine, f));
  json::Array problems;
  // These are the problems left by the last refresh, so a plain listing still shows them without
  // asking a server.
  for (const auto& [server, problem] : engine.online_problems) problems.push_back(server_problem_json(server, problem));
  return Value(Object{{"files", Value(std::move(files))},
                      {"problems", Value(std::move(problems))},
                      {"max", Value(static_cast<std::uint64_t>(kMaxOnlineFiles))}});
}

std::expected<std::size_t, CommandError> online_file_arg(const Engine& engine, std::string_view command,
                                                          const Value& args) {
  auto file = arg_str_required(command, args, "file");
  if (!file) return std::unexpected(std::move(file.error()));
  std::optional<std::string> server = arg_str(args, "server");
  // Both the id and the server are trimmed, so " f1 " finds f1. Without a server the lookup gets
  // none, and it fails when several servers have the id.
  if (server) server = std::string(base::utf8::trim_white_space(*server));
  return online_file_by_id(engine.prefs.online_files, command, base::utf8::trim_white_space(*file),
                           server ? std::optional<std::string_view>(*server) : std::nullopt);
}

// Joins the recorded file as its owner, with its own edit link, and moves
// its record to the front.
std::expected<SessionId, CommandError> join_online_file(Engine& engine, std::string_view command, std::size_t index,
                                                        std::optional<collab::ResumeRecord> resume) {
  // A reference into the list, valid only until the erase below. All that the join needs is copied
  // into `records` before that.
  const OnlineFile& f = engine.prefs.online_files[index];
  JoinRecords records{
      .published = PublishReply{.expires = f.expires, .server = f.server, .file = f.file, .name = f.name,
                                .edit_link = f.edit, .view_link = f.view, .owner_token = std::nullopt},
      .share = ShareState{.server = f.server, .links = f.shared, .local = false, .access = collab::Access::Edit},
      .resume = std::move(resume)};
  // The list is touched only after the join has started, so a refused one leaves the order and the
  // opened time as they were.
  auto id = start_join(engine, command, f.edit, std::move(records));
  if (!id) return std::unexpected(std::move(id.error()));
  auto& list = engine.prefs.online_files;
  // Taken out, stamped and put back in front: opening index 2 of [A, B, C] gives [C, A, B]. Each
  // index found before this call has to be seen as stale.
  OnlineFile moved = std::move(list[index]);
  list.erase(list.begin() + static_cast<std::ptrdiff_t>(index));
  const EngineServices& services = engine.services();
  moved.opened = unix_seconds(services);
  list.insert(list.begin(), std::move(moved));
  online_files_changed(engine);
  return *id;
}

CommandResult collab_open_file(Engine& engine, const Value& args) {
  auto index = online_file_arg(engine, kOpenFile, args);
  if (!index) return std::unexpected(std::move(index.error()));
  // A copy, since the join moves the record and the result is built from it afterwards.
  const OnlineFile f = engine.prefs.online_files[*index];
  // Refused before any session is looked up or started, as a join to a file known to be gone can't
  // succeed.
  if (f.state == OnlineState::Gone)
    return std::unexpected(CommandError::invalid_params(
        kOpenFile, "this file is no longer on its server (it was removed or expired): `collab.forgetFile` clears it "
                   "from the list"));
  const auto result = [&](SessionId session, SessionStatus::Kind status, std::optional<std::size_t> document,
                           bool open) {
    return open_file_result(OpenFileResult{.session = session,
                                           .status = status,
                                           .document = document,
                                           .already_open = open,
                                           .file = f.file,
                                           .server = f.server,
                                           .name = f.name});
  };
  // A second join would bring the user into the same file twice, so the session at hand is
  // returned with its present status.
  if (const LiveSession* open = session_of_online_file(engine, f)) {
    const std::optional<std::size_t> tab = session_tab(engine, *open);
    // While the session is connecting there is no tab to show, and the active tab stays as it is.
    if (tab) engine.active = *tab;
    return result(open->id, open->status.kind, tab, true);
  }
  auto id = join_online_file(engine, kOpenFile, *index, std::nullopt);
  if (!id) return std::unexpected(std::move(id.error()));
  return result(*id, SessionStatus::Kind::Connecting, std::nullopt, false);
}

CommandResult collab_forget_file(Engine& engine, const Value& args) {
  auto index = online_file_arg(engine, kForgetFile, args);
  if (!index) return std::unexpected(std::move(index.error()));
  auto& list = engine.prefs.online_files;
  // Moved out before the erase, because the result still names the file and its server.
  const OnlineFile f = std::move(list[*index]);
  list.erase(list.begin() + static_cast<std::ptrdiff_t>(*index));
  online_files_changed(engine);
  // "onServer" is false only for a file known to be gone. A record whose state was never asked
  // counts as still there, and no server is told of the forgetting.
  return Value(Object{{"forgotten", Value(true)},
                      {"file", Value(f.file)},
                      {"server", Value(f.server)},
                      {"onServer", Value(f.state != OnlineState::Gone)}});
}

CommandResult collab_recover_file(Engine& engine, const Value& args) {
  auto path = arg_str_required(kRecoverFile, args, "path");
  if (!path) return std::unexpected(std::move(path.error()));
  auto index = online_file_arg(engine, kRecoverFile, args);
  if (!index) return std::unexpected(std::move(index.error()));
  auto client = arg_whole_required(args, "client");
  if (!client) return std::unexpected(std::move(client.error()));
  // The client id is narrowed to 32 bits below: 4294967295 still fits, while 4294967296 would wrap
  // to 0.
  if (*client > 0xFFFF'FFFFull)
    return std::unexpected(CommandError::invalid_params(kRecoverFile, "`client` must be a client id"));
  auto session = arg_whole_required(args, "session");
  if (!session) return std::unexpected(std::move(session.error()));
  auto seq = arg_whole_required(args, "seq");
  if (!seq) return std::unexpected(std::move(seq.error()));
  // Also covers a session that is only connecting, so running the command twice in a row can't
  // start two recoveries of one file.
  if (session_of_online_file(engine, engine.prefs.online_files[*index]))
    return std::unexpected(CommandError::invalid_params(kRecoverFile, "this file is open already"));
  // The copy is read before the join, so an unreadable path fails with no session started and the
  // list unchanged.
  auto tab = recover_file(*path);
  if (!tab) return std::unexpected(std::move(tab.error()));
  const auto client_id = static_cast<std::uint32_t>(*client);
  // The server's last change the copy had is not asked for: the hub then
  // sends its whole document, which the recovery compares with the copy.
  auto id = join_online_file(engine, kRecoverFile, *index,
                             collab::ResumeRecord{.session = *session, .client_id = client_id, .seq = ~std::uint64_t{0}});
  if (!id) return std::unexpected(std::move(id.error()));
  // Added only once the join has started, as `live` ties the copy to the new session. `session`,
  // `seq` and `client` describe the one that wrote it; `seq` is the value from the arguments, not
  // the maximum sent with the join.
  engine.pending_recoveries.push_back(
      PendingRecovery{.tab = std::move(*tab), .live = *id, .session = *session, .seq = *seq, .client = client_id});
  return Value(Object{{"session", Value(*id)}, {"status", Value("connecting")}});
}

}  // namespace

// The ids are the same constants that the handlers put into their error texts. The help strings
// spell out parameters and result fields by hand, so a changed field has to be changed there as
// well.
void register_online_file_commands(CommandRegistry& r) {
  r.add({.id = kFiles,
         .label = "Your online files",
         .params_help =
             "{refresh? (true: ask each server once what became of its files; default false: no network)} → {files: "
             "[{server, host, file (its id), name, created, opened (seconds since 1970), shared (others get in with a "
             "code now), code, viewCode (the join codes, while shared), state: unknown | online | gone (the server no "
             "longer has it: removed or expired), expires, session, document (the session and open document it is in "
             "now, or null), hasOwnerToken: true}], problems: [{server, host, state: offline | unsupported (a server "
             "older than this request), reason}], max}: the files you published or shared without a server key, most "
             "recently opened first, as recorded on this computer with the preferences. Owner tokens and your own "
             "links are never in the result",
         .handler = collab_files,
         .reaches_outside = true});
  r.add({.id = kOpenFile,
         .label = "Open online file",
         .params_help =
             "{file (its id, from `collab.files`), server? (when files on several servers have that id)} → {session, "
             "status: \"connecting\", document, alreadyOpen, file, server, name}: joins the file as its owner in a tab "
             "of its own (`collab.peers` tells when it's live; `collab.share` and `collab.stop` there start and stop "
             "its sharing); a file that is open already comes to the front instead (alreadyOpen: true)",
         .handler = collab_open_file,
         .reaches_outside = true});
  r.add({.id = kForgetFile,
         .label = "Forget online file",
         .params_help =
             "{file, server?} → {forgotten, file, server, onServer}: drops the file from the list on this computer "
             "only. The file stays on its server until it expires, and without its owner token it can't be managed "
             "from here again (`collab.manageFile {action: \"remove\"}` takes it off the server instead)",
         .handler = collab_forget_file,
         .reaches_outside = true});
  r.add({.id = kRecoverFile,
         .label = "Recover online file",
         .params_help =
             "{path (a recovery copy of one of your online files), file, server?, session, client, seq (who the app "
             "was in the file when the copy was written, and the server's last change it had: from the note beside "
             "the copy)} → {session, status: \"connecting\"}: joins the file again as its owner and keeps the copy "
             "until the file arrives. Then: the server has everything in the copy → nothing more; the copy has "
             "changes of yours the server never confirmed and nothing else changed there → they are applied on top "
             "as one edit (\"Recovered changes\", synced to everyone); anything else changed meanwhile → the copy "
             "opens beside the file as “<name> (recovered copy)”; the file can't be joined → the copy opens as an "
             "unsaved document. The session's message says which",
         .handler = collab_recover_file,
         .reaches_outside = true});
}

}  // namespace sketvane::engine
