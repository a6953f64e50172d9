// Sharing the open file with a join code (from this app's own hub on the
// local network, or through a team server), publishing it to a team
// server, asking a server what it offers, managing a file the user keeps
// there, and reporting a joined file to its server's operator.

#include <utility>
#include <variant>

#include "base/json/value.hpp"
#include "base/utf8.hpp"
#include "collab/record.hpp"
#include "engine/collab/collab_ops.hpp"
#include "engine/collab/join_codes.hpp"
#include "engine/core/args.hpp"
#include "engine/core/library_fetch.hpp"
#include "engine/core/server_requests.hpp"
#include "engine/live/live.hpp"
#include "engine/online/online_files.hpp"
#include "engine/support/result_rows.hpp"

namespace sketvane::engine {

namespace {

using base::json::Array;
using base::json::Object;
using base::json::Value;
using Kind = SessionStatus::Kind;
using SA = collab::ServerAnswer;

// These ids serve as the command name in error values, and the helpers that several commands share
// take them as an argument, so that an error names the command the user ran.
constexpr std::string_view kShare = "collab.share";
constexpr std::string_view kPublish = "collab.publish";
constexpr std::string_view kServerInfo = "collab.serverInfo";
constexpr std::string_view kManage = "collab.manageFile";
constexpr std::string_view kReport = "collab.report";

// Used in two places of `collab_share`: when the file is already shared locally and when a new
// local share is asked for.
constexpr std::string_view kLocalIsEdit =
    "everyone who joins a file shared on the local network can edit it: share it online for a view-only code";
constexpr std::string_view kSharingOff =
    "online sharing is off: choose a server in Preferences (or share on the local network)";

// Returns a copy of its own, so the result outlives the argument it was cut from.
std::string trimmed(std::string_view text) { return std::string(base::utf8::trim_white_space(text)); }

const char* access_text(collab::Access access) { return access == collab::Access::View ? "view" : "edit"; }

// Uploads the active document as a new file and syncs the tab through it.
std::expected<SessionId, CommandError> start_publish(Engine& engine, std::string_view command, std::string server,
                                                     const Value& args, bool share) {
  // A key of white space alone counts as no key: "  " is trimmed to nothing and reset, and the
  // server is then asked without one.
  std::optional<std::string> key = arg_str(args, "key");
  if (key) {
    *key = trimmed(*key);
    if (key->empty()) key.reset();
  }
  OpenDoc* tab = engine.active_tab();
  if (!tab) return std::unexpected(CommandError::no_open_document());
  // The name is cleaned and cut to 256 before the test for empty, so a missing name and one of
  // which cleaning leaves nothing both fall back to the document's own name.
  std::string name = clean_file_name(arg_str(args, "name").value_or(std::string()), 256);
  if (name.empty()) name = tab->document->name;
  const std::string display = announced_name(engine);
  const std::string address = trimmed(server);
  // An engine without a network service can't publish at all, so this is reported as not available
  // rather than as a bad argument.
  NetServices* net = engine.services().net.get();
  if (!net) return std::unexpected(CommandError::not_available(std::string(command), std::string(kNoLiveHere)));
  const SessionId id = next_session_id(engine);
  // `make_links` is what sets sharing apart from plain publishing here: the same upload, with or
  // without links for others. The address is copied and not moved, because the session below keeps
  // it too.
  PublishRequest request{.server = address,
                         .key = std::move(key),
                         .name = std::move(name),
                         .document = tab->document.shared(),
                         .display_name = display,
                         .make_links = share};
  if (auto started = net->publish(id, std::move(request)); !started)
    return std::unexpected(CommandError::invalid_params_with(command, std::move(started.error())));
  // Reached only once the upload has started. When `publish` refuses, the function has returned
  // before this line, and neither the last id nor the list of sessions has changed.
  engine.live.last_session_id = id;
  // The tab the file came from is both home and edit tab. `server_address` has to be kept here:
  // when the server's reply arrives, `apply_published` takes the server from it to record the file
  // and its owner token.
  LiveSession session;
  session.id = id;
  session.kind = LiveKind::Hosting;
  session.publishing = true;
  session.home_tab = tab->id;
  session.edit_tab = tab->id;
  session.status = SessionStatus{.kind = Kind::Connecting, .attempt = 0, .reason = {}};
  session.server_address = address;
  add_live_session(engine, std::move(session));
  return id;
}

// The server's answer to a management request, its hosting terms made safe
// to show, or why there is none.
std::expected<AskReply, CommandError> manage_request(Engine& engine, std::string_view command, std::string server,
                                                     std::string file, std::string owner,
                                                     std::optional<collab::AdminRequest> action) {
  // The file, the owner and the action may all be empty, as `collab_server_info` passes them; the
  // reply is then of use for its hosting terms alone.
  ServerRequest request{ServerRequest::Ask{
      .server = std::move(server), .file = std::move(file), .owner = std::move(owner), .request = std::move(action)}};
  auto answer = start_server_request(engine, std::move(request));
  if (!answer) return std::unexpected(std::move(answer.error()));
  // An answer of another kind than the one asked for is an error naming the command, so that
  // callers can rely on having an `AskReply`.
  auto* asked = std::get_if<ServerAnswer::Asked>(&answer->value);
  if (!asked) return std::unexpected(CommandError::failed(std::string(command) + ": the server answered something else"));
  // A failure the server reports becomes the command's error with the server's reason. Callers
  // therefore don't meet `Failed`, but still have to handle a reply without any answer.
  if (asked->reply.answer)
    if (const auto* failed = std::get_if<SA::Failed>(&asked->reply.answer->value))
      return std::unexpected(CommandError::failed(failed->reason));
  // The terms come from the server and are shown to the user: the name is cut to 120 characters,
  // and the terms are dropped unless they are an http or https link without white space.
  asked->reply.host = sanitize_host_info(std::move(asked->reply.host));
  return std::move(asked->reply);
}

std::expected<std::string, CommandError> required_trimmed(std::string_view command, const Value& args,
                                                          std::string_view key) {
  auto text = arg_str_required(command, args, key);
  if (!text) return std::unexpected(std::move(text.error()));
  return trimmed(*text);
}

}  // namespace

// Builds the request that drops the links in `ids`, makes new ones if `share` is set, or does
// both. Nothing comes back unless the file is shared online, its upload has been answered and the
// session is live: a local share has no links on a server, and before the answer there is no file
// id to name.
std::optional<ServerRequest::Share> share_links_request(const Engine& engine, std::vector<std::string> ids, bool share) {
  const LiveSession& s = live_session(engine);
  if (!s.share || s.share->local || !s.published || s.status.kind != Kind::Live) return std::nullopt;
  std::string owner;
  // The token from this session's own upload comes first. Otherwise it is looked up among the
  // recorded online files, where file and server both have to match; servers are compared with
  // `same_server`, not as plain text.
  if (s.published->owner_token) {
    owner = *s.published->owner_token;
  } else {
    for (const OnlineFile& r : engine.prefs.online_files)
      if (r.file == s.published->file && same_server(r.server, s.share->server)) {
        owner = r.owner;
        break;
      }
  }
  return ServerRequest::Share{
      .server = s.share->server, .file = s.published->file, .owner = std::move(owner), .drop = std::move(ids), .make_links = share};
}

// Three outcomes: an error, links, or success with an empty optional when the server made none.
// The last is normal after dropping links, so callers that asked for new ones have to check for it
// themselves, as `share_online_file` and `collab_share` do.
std::expected<std::optional<Shared>, CommandError> run_links_request(Engine& engine, ServerRequest::Share request) {
  auto answer = start_server_request(engine, ServerRequest{std::move(request)});
  if (!answer) return std::unexpected(std::move(answer.error()));
  auto* shared = std::get_if<ServerAnswer::Shared>(&answer->value);
  if (!shared) return std::unexpected(CommandError::failed(std::string(kServerAnsweredSomethingElse)));
  if (!shared->links) return std::optional<Shared>();
  return std::optional<Shared>(shared_links(*shared->links));
}

CommandResult share_online_file(Engine& engine, const std::string& server, const std::string& file,
                                const std::string& owner, bool share) {
  // Points into the list of online files. It is read for the last time before the request goes
  // out, and must not be used after `record_share_links`, which may change that list.
  const OnlineFile* record = nullptr;
  for (const OnlineFile& r : engine.prefs.online_files)
    if (r.file == file && same_server(r.server, server)) {
      record = &r;
      break;
    }
  // When the record already shows the wanted state, it is the answer and the server isn't asked:
  // sharing twice gives the same links again, and unsharing a file without links answers that
  // there are none.
  if (share && record && record->shared) return share_state_json(record->shared);
  if (!share && record && !record->shared) return share_state_json(std::nullopt);
  if (!share && !record)
    return std::unexpected(CommandError::invalid_params(
        kManage,
        "the links others got aren't recorded on this computer: revoke them by id (action: links, then revoke)"));
  // Ids to drop are gathered only for unsharing; there is an edit link in any case and a view link
  // perhaps. When sharing, the list stays empty and the request just makes links.
  std::vector<std::string> ids;
  if (!share && record && record->shared) {
    ids.push_back(record->shared->edit.id);
    if (record->shared->view) ids.push_back(record->shared->view->id);
  }
  auto links = run_links_request(
      engine, ServerRequest::Share{.server = server, .file = file, .owner = owner, .drop = std::move(ids), .make_links = share});
  if (!links) return std::unexpected(std::move(links.error()));
  // No links is a failure only if links were asked for. After unsharing, the empty value goes on
  // to the record and replaces the old links there.
  if (!*links && share) return std::unexpected(CommandError::failed(std::string(kServerMadeNoLinks)));
  record_share_links(engine, server, file, *links);
  return share_state_json(*links);
}

// The ids in the form `share_links_request` takes them for dropping. A local share's edit link has
// an empty id, but that function turns local shares away before using the list.
std::vector<std::string> share_link_ids(const ShareState& share) {
  std::vector<std::string> ids;
  if (!share.links) return ids;
  ids.push_back(share.links->edit.id);
  if (share.links->view) ids.push_back(share.links->view->id);
  return ids;
}

// Matches on the node in the others' presence. Outside a live session the list is empty, and a
// presence whose sender is no longer among the peers is passed over, since there would be no name
// to show.
std::vector<collab::Peer> peers_editing_text(const Engine& engine, NodeId node) {
  std::vector<collab::Peer> out;
  if (!live_role(engine)) return out;
  const LiveSession& s = live_session(engine);
  for (const auto& [client, presence] : s.presence) {
    if (!presence.editing_text || presence.editing_text->node != node) continue;
    if (auto peer = s.peers.find(client); peer != s.peers.end()) out.push_back(peer->second);
  }
  return out;
}

// The wording depends on the number of peers: "Ada is", "Ada and Bo are", and for three "Ada and 2
// others are", the first one named and the rest counted. With nobody else in the text, the notice
// on screen is left as it was.
void warn_concurrent_text_edit(Engine& engine, NodeId node) {
  const std::vector<collab::Peer> peers = peers_editing_text(engine, node);
  if (peers.empty()) return;
  std::string text = peers.front().name;
  if (peers.size() == 1) text += " is ";
  else if (peers.size() == 2) text += " and " + peers[1].name + " are ";
  else text += " and " + std::to_string(peers.size() - 1) + " others are ";
  engine.notice = text + "editing this text too: the version finished last is kept";
}

CommandResult collab_share(Engine& engine, const Value& args) {
  // Three states: unset means the user has no preference. That agrees with whichever way the file
  // is shared already, and stands for online when a new share is started.
  std::optional<bool> local;
  if (auto via = arg_str(args, "via")) {
    const std::string v = trimmed(*via);
    if (v == "local") local = true;
    else if (v == "online") local = false;
    else return std::unexpected(CommandError::invalid_params(kShare, "`via` must be \"online\" or \"local\""));
  }
  // Both arguments are checked before anything is started, so a misspelt value has no side
  // effects.
  std::optional<collab::Access> access;
  if (auto given = arg_str(args, "access")) {
    access = collab::parse_access(*given);
    if (!access) return std::unexpected(CommandError::invalid_params(kShare, "`access` must be \"edit\" or \"view\""));
  }

  const LiveSession& current = live_session(engine);
  // The file is shared already: nothing is uploaded or hosted again. The call can renew links that
  // were dropped or change the chosen access, and otherwise just reports the state. A share whose
  // session is no longer active goes on to a new start below.
  if (current.share && current.status.active()) {
    if (local && *local != current.share->local)
      return std::unexpected(CommandError::invalid_params(
          kShare,
          "this file is shared the other way already: stop sharing it first (collab.stop), or leave its session "
          "(collab.leave)"));
    if (access == collab::Access::View && current.share->local)
      return std::unexpected(CommandError::invalid_params(kShare, kLocalIsEdit));
    // Shared again after `collab.stop`: new links for the same file, never
    // a second upload.
    if (auto request = share_links_request(engine, {}, true); request && !current.share->links) {
      auto links = run_links_request(engine, std::move(*request));
      if (!links) return std::unexpected(std::move(links.error()));
      if (!*links) return std::unexpected(CommandError::failed(std::string(kServerMadeNoLinks)));
      // Passes the new links on so that the file's entry and this session show them.
      refresh_online_entry(engine, *links);
    }
    if (access)
      if (const LiveSession* found = find_live_session(engine); found && found->share)
        engine.live.sessions.at(found->id).share->access = *access;
    return live_status(engine);
  }

  const bool is_local = local.value_or(false);
  if (is_local && access == collab::Access::View)
    return std::unexpected(CommandError::invalid_params(kShare, kLocalIsEdit));
  std::string server;
  // The 0 only fills the variable until one of the two branches below assigns the real id or an
  // error.
  std::expected<SessionId, CommandError> id = SessionId{0};
  if (is_local) {
    id = start_live_session(engine, kShare, args, BindChoice{BindChoice::Lan{}}, true);
  } else {
    // The preference stands in only when `server` is missing altogether. Whatever was chosen is
    // trimmed, and if nothing is left, sharing is reported as off before any upload starts.
    server = trimmed(arg_str(args, "server").value_or(engine.prefs.publish_server));
    if (server.empty()) return std::unexpected(CommandError::not_available(std::string(kShare), std::string(kSharingOff)));
    id = start_publish(engine, kShare, server, args, true);
  }
  if (!id) return std::unexpected(std::move(id.error()));
  // `share` has to be set before the server's reply is handled: `apply_published` uses it to tell
  // a share from a plain publication, and `apply_share_links` puts the links into it.
  if (LiveSession* s = find_session(engine, *id)) {
    ShareState share{.server = server, .links = std::nullopt, .local = is_local, .access = collab::Access::Edit};
    if (is_local) {
      // A local share can have its link at once, since the invite link comes with the connection;
      // it is split into link and code, with no id and no view link. An online share starts
      // without links, which come with the server's reply.
      if (s->connection) {
        const ShareRecord record = share_record_for_link(s->connection->invite_link);
        share.links = Shared{.edit = SharedLink{.id = {}, .link = record.link, .code = record.code}, .view = std::nullopt};
      }
    } else {
      share.access = access.value_or(collab::Access::Edit);
    }
    s->share = std::move(share);
  }
  return live_status(engine);
}

// The same upload as an online share, but without links and without a `share` on the session. That
// is why `apply_published` shows its "Published" notice for this one.
CommandResult collab_publish(Engine& engine, const Value& args) {
  auto server = arg_str_required(kPublish, args, "server");
  if (!server) return std::unexpected(std::move(server.error()));
  auto id = start_publish(engine, kPublish, std::move(*server), args, false);
  if (!id) return std::unexpected(std::move(id.error()));
  return live_status(engine);
}

CommandResult collab_server_info(Engine& engine, const Value& args) {
  auto server = required_trimmed(kServerInfo, args, "server");
  if (!server) return std::unexpected(std::move(server.error()));
  // No file, owner or action: the request serves to fetch the hosting terms, cleaned by
  // `manage_request`.
  auto reply = manage_request(engine, kServerInfo, std::move(*server), {}, {}, std::nullopt);
  if (!reply) return std::unexpected(std::move(reply.error()));
  return host_info_json(reply->host);
}

CommandResult collab_manage_file(Engine& engine, const Value& args) {
  using AR = collab::AdminRequest;
  auto file = required_trimmed(kManage, args, "file");
  if (!file) return std::unexpected(std::move(file.error()));
  std::optional<std::string> server = arg_str(args, "server");
  std::optional<std::string> owner = arg_str(args, "owner");
  if (server) server = trimmed(*server);
  if (owner) owner = trimmed(*owner);
  // Either value may be left out if the file is among the recorded online files. A given server
  // narrows the search, which matters when two servers have a file with the same id.
  if (!server || !owner) {
    auto index = online_file_by_id(engine.prefs.online_files, kManage, *file,
                                   server ? std::optional<std::string_view>(*server) : std::nullopt);
    // A failed search is reported together with the argument that made it necessary: `server` if
    // that was missing, otherwise `owner`. Other kinds of error pass through unchanged.
    if (!index) {
      const auto* invalid = std::get_if<CommandError::InvalidParams>(&index.error().value);
      if (!invalid) return std::unexpected(std::move(index.error()));
      return std::unexpected(CommandError::invalid_params_with(
          kManage, std::string(server ? "`owner`" : "`server`") + " is missing, and " + invalid->detail));
    }
    // Fills in just what the user left out; a given server or owner wins over the record.
    const OnlineFile& record = engine.prefs.online_files[*index];
    if (!server) server = record.server;
    if (!owner) owner = record.owner;
  }
  auto action = required_trimmed(kManage, args, "action");
  if (!action) return std::unexpected(std::move(action.error()));
  std::optional<AR> request;
  std::optional<std::string> rename;
  // These two return here: they go out as a links request with the recorded links taken into
  // account, not as an `AdminRequest` like the actions below.
  if (*action == "share" || *action == "unshare") {
    return share_online_file(engine, *server, *file, *owner, *action == "share");
  } else if (*action == "links") {
    request = AR{AR::ListLinks{.file = *file}};
  } else if (*action == "createLink") {
    // Without `access` the new link is for viewing only; editing has to be asked for.
    collab::Access access = collab::Access::View;
    if (auto given = arg_str(args, "access")) {
      const std::string a = trimmed(*given);
      if (a == "edit") access = collab::Access::Edit;
      else if (a != "view")
        return std::unexpected(CommandError::invalid_params(kManage, "`access` must be \"edit\" or \"view\""));
    }
    request = AR{AR::MakeLink{.file = *file, .access = access, .label = arg_str(args, "label").value_or(std::string())}};
  } else if (*action == "revoke") {
    auto link = required_trimmed(kManage, args, "link");
    if (!link) return std::unexpected(std::move(link.error()));
    request = AR{AR::DropLink{.file = *file, .link = std::move(*link)}};
  } else if (*action == "rename") {
    auto name = arg_str_required(kManage, args, "name");
    if (!name) return std::unexpected(std::move(name.error()));
    // Copied before the name is moved into the request, because the local record needs it once the
    // server has agreed.
    rename = *name;
    request = AR{AR::RenameFile{.file = *file, .name = std::move(*name)}};
  } else if (*action == "remove") {
    request = AR{AR::RemoveFile{.file = *file}};
  } else {
    return std::unexpected(CommandError::invalid_params(
        kManage, "`action` must be links, createLink, revoke, share, unshare, rename or remove"));
  }
  // Has to be read before the next line moves the request away. The request is set at this point,
  // as every branch without one has returned.
  const bool removing = std::holds_alternative<AR::RemoveFile>(request->value);
  auto reply = manage_request(engine, kManage, *server, *file, *owner, std::move(request));
  if (!reply) return std::unexpected(std::move(reply.error()));
  if (!reply->answer) return std::unexpected(CommandError::invalid_params(kManage, "the server answered something else"));
  const SA& answer = *reply->answer;
  if (std::holds_alternative<SA::Done>(answer.value)) {
    // The local records follow only after the server has answered `Done`, so a refused rename or
    // removal leaves them as they were. A removal passes no name, and also stops the sessions on
    // that file, which has nothing left to sync with.
    if (rename) update_online_file(engine, *server, *file, *rename);
    if (removing) {
      update_online_file(engine, *server, *file, std::nullopt);
      stop_online_file_sessions(engine, *server, *file);
    }
    return Value(Object{{"done", Value(true)}});
  }
  // The rows carry id, access, label and creation time but not the link itself. The `Link` answer
  // below does hand out the link's token, next to the id that `revoke` takes.
  if (const auto* links = std::get_if<SA::Links>(&answer.value)) {
    std::vector<ShareLinkRow> rows;
    for (const collab::LinkInfo& l : links->links)
      rows.push_back(ShareLinkRow{
          .id = l.id, .view_only = l.access == collab::Access::View, .label = l.label, .created = l.created});
    return Value(Object{{"links", Value(share_link_rows(rows))}});
  }
  if (const auto* link = std::get_if<SA::Link>(&answer.value))
    return Value(Object{{"access", Value(access_text(link->link.link.access))},
                        {"id", Value(link->link.link.id)},
                        {"link", Value(link->link.token)}});
  return std::unexpected(CommandError::invalid_params(kManage, "the server answered something else"));
}

CommandResult collab_report(Engine& engine, const Value& args) {
  auto given = arg_str_required(kReport, args, "reason");
  if (!given) return std::unexpected(std::move(given.error()));
  // White space at the ends is cut first, so it doesn't use up any of the 500 characters.
  const std::string_view text = base::utf8::trim_white_space(*given);
  std::string reason;
  std::size_t chars = 0;
  // Counts characters, not bytes: 500 letters of two bytes each are kept whole as 1000 bytes, and
  // a character isn't cut in the middle. Control characters, 0x7F to 0x9F included, become spaces.
  // A position that decodes to nothing ends the copy, as the loop couldn't move on from it.
  for (std::size_t i = 0; i < text.size() && chars < 500; ++chars) {
    const base::utf8::Decoded d = base::utf8::decode(text, i);
    if (d.length == 0) break;
    const char32_t cp = d.code_point;
    if (cp < 0x20 || (cp >= 0x7F && cp <= 0x9F)) reason += ' ';
    else reason.append(text.substr(i, d.length));
    i += d.length;
  }
  // Trimmed a second time because the copy can consist of spaces alone: a reason of two control
  // characters has become two spaces by now and says nothing.
  if (trimmed(reason).empty())
    return std::unexpected(
        CommandError::invalid_params(kReport, "say in a few words what is wrong with the file (`reason`)"));
  // A report needs a live session that the user joined as a guest; the host of a file has nobody
  // to report it to here.
  const LiveSession& s = live_session(engine);
  if (s.status.kind != Kind::Live || !s.connection || !s.connection->guest)
    return std::unexpected(CommandError::invalid_params(
        kReport, "join a file on a tallowbay UI server first: reports go to that server's operator"));
  // A server that has sent no hosting terms is taken as one that can't receive reports, so the
  // user is told instead of the report being sent.
  if (!s.hosting)
    return std::unexpected(CommandError::invalid_params(
        kReport, "this server doesn't take reports (it is older than this app); contact its operator another way"));
  emit_event(engine, s.id, collab::ClientMessage{collab::ClientMessage::Report{.reason = std::move(reason)}});
  // Says that the report was handed over for sending; no reply from the server is waited for.
  return Value(Object{{"sent", Value(true)}});
}

}  // namespace sketvane::engine
