/*
 * Carries out the engine's requests to team servers and turns the answers into engine replies.
 * run_server_request picks a handler by the kind of request; the handlers for asking, publishing
 * and sharing parse the address before they open an exchange with the limits given.
 * publish_document and make_links do the longer work and also take a stop request, for callers
 * that may have to cut them short. Failures travel back as text in the expected's error. Links
 * handed out are built from the address without its query, so a server key in it never ends up in
 * a link.
 */
#include "collab_net/team_server_requests.hpp"

#include <charconv>
#include <utility>
#include <variant>

#include "base/log.hpp"
#include "base/overloaded.hpp"
#include "collab/hub_checks.hpp"
#include "collab/record.hpp"
#include "collab_net/plugin_directory_request.hpp"
#include "collab_net/team_server_channels.hpp"

namespace sketvane::collab_net {

namespace {

using engine::ServerAnswer;
using engine::ServerReply;
using engine::ServerRequest;
using SA = collab::ServerAnswer;

// Takes the text only if all of it is one number that fits 64 bits: "12x" stops at the x, "-1" has
// a sign and 18446744073709551616 is out of range, so each gives nothing. Leading zeros pass, so
// "007" is 7.
std::optional<std::uint64_t> decimal(std::string_view text) {
  std::uint64_t v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return v;
}

// The address as links name it: without its query, so no key goes into a
// link.
ServerAddress bare(const ServerAddress& server) {
  ServerAddress out = server;
  out.query.clear();
  return out;
}

std::string invite_link(const ServerAddress& server, const std::string& file, const std::string& token) {
  return format_invite_link(Invite{.server = bare(server), .file = file, .token = token, .code = std::nullopt});
}

// The key of the address's query when it is there and not empty.
std::optional<std::string> address_key(const ServerAddress& server) {
  auto key = query_value(server, "key");
  if (!key || key->empty()) return std::nullopt;
  return key;
}

// The channel's error text goes on unchanged; an answer is wrapped as the engine's Library answer.
ServerReply library_reply(std::expected<collab::LibraryAnswer, std::string> answer) {
  if (!answer) return std::unexpected(std::move(answer.error()));
  return ServerAnswer{ServerAnswer::Library{std::move(*answer)}};
}

// The library channel's request for an engine operation: a fetch carries
// the file's use report when the engine made one.
collab::LibraryRequest library_request_of(const engine::LibraryOperation& operation) {
  // Each operation becomes exactly one request. The visitor names every kind without a catch-all,
  // so a new kind of operation won't compile until it is handled here.
  return std::visit(
      base::Overloaded{
          [](const engine::LibraryUsage&) { return collab::LibraryRequest{collab::LibraryRequest::Usage{}}; },
          [](const engine::LibraryPublish& publish) {
            return collab::LibraryRequest{collab::LibraryRequest::Publish{.archive = publish.pack}};
          },
          [](const engine::LibraryFetch& fetch) {
            collab::LibraryRequest::Fetch out{.have = fetch.known_version, .usage = std::nullopt};
            // Once the engine made a report it is sent even if none of its keys is a number; its
            // component list is then empty, which is not the same as sending no report.
            if (fetch.local_state) {
              collab::Usage usage{.file = fetch.local_state->name, .components = {}};
              usage.components.reserve(fetch.local_state->components.size());
              // Component keys are the library's layer ids, written in decimal.
              for (const auto& [key, count] : fetch.local_state->components)
                if (const std::optional<std::uint64_t> id = decimal(key)) usage.components.emplace_back(*id, count);
              out.usage = std::move(usage);
            }
            return collab::LibraryRequest{std::move(out)};
          },
      },
      operation);
}

// Without a request in `request` the exchange is still made, with an empty list: the reply then
// tells about the host and has no answer.
ServerReply ask_server(const ServerRequest::Ask& request, const NetLimits& limits) {
  auto server = parse_server_address(request.server);
  if (!server) return std::unexpected(std::move(server.error()));
  std::vector<collab::AdminRequest> requests;
  if (request.request) requests.push_back(*request.request);
  auto exchanged = server_exchange(*server, request.file, request.owner, requests, limits, kServerConnectTimeout);
  if (!exchanged) return std::unexpected(std::move(exchanged.error()));
  engine::AskReply reply{.host = std::move(exchanged->host), .answer = std::nullopt};
  // At most one request was sent, so the first answer is the only one of interest.
  if (!exchanged->answers.empty()) {
    reply.answer = std::move(exchanged->answers.front());
    // A made link is shown as the invite it makes, never as its bare token.
    if (auto* link = std::get_if<SA::Link>(&reply.answer->value))
      link->link.token = invite_link(*server, link->link.link.file, link->link.token);
  }
  return ServerAnswer{ServerAnswer::Asked{std::move(reply)}};
}

ServerReply publish_to_server(const ServerRequest::Publish& request, const NetLimits& limits) {
  auto server = parse_server_address(request.server);
  if (!server) return std::unexpected(std::move(server.error()));
  std::optional<std::string> key = request.key;
  // The request's key goes first; the address is searched only when the request has none. An empty
  // key is refused below like a missing one, before anything is sent.
  if (!key) key = query_value(*server, "key");
  if (!key || key->empty()) return std::unexpected(std::string(kNeedsServerKey));
  // The document comes as a shared pointer that may be null, and it is dereferenced in the next
  // call.
  if (!request.document) return std::unexpected(std::string("there is no document to keep on the server"));
  auto published = publish_document(*server, key, request.name, *request.document, limits, kServerConnectTimeout);
  if (!published) return std::unexpected(std::move(published.error()));
  return ServerAnswer{ServerAnswer::Published{std::move(published->reply)}};
}

// The key can come only from the address here, and an empty one counts as none. The request's
// owner token is passed beside it, so the request can go out without a key.
ServerReply share_on_server(const ServerRequest::Share& request, const NetLimits& limits) {
  auto server = parse_server_address(request.server);
  if (!server) return std::unexpected(std::move(server.error()));
  auto links = make_links(*server, address_key(*server), request.file, request.owner, request.drop,
                          request.make_links, limits, kServerConnectTimeout);
  if (!links) return std::unexpected(std::move(links.error()));
  return ServerAnswer{ServerAnswer::Shared{std::move(*links)}};
}

}  // namespace

// With a key the document is published through the server's management exchange; without one it is
// offered as to an open server, whose answer can add an expiry and an owner token. Whether `key`
// holds a value decides, not its text, so a caller without a key must pass nullopt and not an
// empty string.
std::expected<PublishedFile, std::string> publish_document(const ServerAddress& server,
                                                           const std::optional<std::string>& key,
                                                           const std::string& name, const doc::Document& document,
                                                           const NetLimits& limits,
                                                           std::chrono::milliseconds connect_timeout,
                                                           std::shared_ptr<StopRequest> stop) {
  // The whole document as the operations that build it from nothing, taken
  // from a copy: the session may go on changing meanwhile.
  auto ops = collab::snapshot_operations(collab::keyed_document(document));
  if (!ops) return std::unexpected(ops.error().to_string());
  const std::vector<collab::AdminRequest> requests = {
      {collab::AdminRequest::Publish{.name = name, .ops = std::move(*ops)}}};
  std::vector<SA> answers;
  std::optional<collab::HostInfo> host;
  // The management exchange gives only answers. Information about the host comes from the other
  // branch alone, so `out.host` stays empty for a file kept with a key.
  if (key) {
    auto managed = manage_exchange(server, *key, requests, limits, connect_timeout, std::move(stop));
    if (!managed) return std::unexpected(std::move(managed.error()));
    answers = std::move(*managed);
  } else {
    auto exchanged = server_exchange(server, "", "", requests, limits, connect_timeout, std::move(stop));
    if (!exchanged) return std::unexpected(std::move(exchanged.error()));
    answers = std::move(exchanged->answers);
    host = std::move(exchanged->host);
  }
  if (answers.empty()) return std::unexpected(std::string(kNowhere));
  // One request was sent, so its answer is the first, and a refusal by the server arrives as an
  // answer of the kind Failed, not as a failed exchange.
  const SA& first = answers.front();
  if (const auto* failed = std::get_if<SA::Failed>(&first.value)) return std::unexpected(failed->reason);
  // These point into `answers`, which must therefore stay alive and unchanged until the reply is
  // filled in. Both kinds of answer accepted below set all three.
  const collab::FileInfo* file = nullptr;
  const collab::NewLink* edit = nullptr;
  const collab::NewLink* view = nullptr;
  PublishedFile out;
  if (const auto* p = std::get_if<SA::Published>(&first.value)) {
    file = &p->file;
    edit = &p->edit;
    view = &p->view;
  } else if (const auto* h = std::get_if<SA::Hosted>(&first.value)) {
    file = &h->file;
    edit = &h->edit;
    view = &h->view;
    out.reply.expires = h->expires;
    // The owner token is passed on only for a file hosted without a key. It has to reach the
    // caller with this reply, since nothing here stores it.
    out.reply.owner_token = h->owner;
  } else {
    return std::unexpected(std::string(kNowhere));
  }
  out.reply.server = address_text(server);
  out.reply.file = file->id;
  out.reply.name = file->name;
  out.reply.edit_link = invite_link(server, file->id, edit->token);
  out.reply.view_link = invite_link(server, file->id, view->token);
  // The invite carries the edit token, so a session joined with it can change the file.
  out.invite = Invite{.server = bare(server), .file = file->id, .token = edit->token, .code = std::nullopt};
  out.host = std::move(host);
  return out;
}

// `code` may be null or an answer of another kind, such as a failure; the link is then returned
// without a join code, as it works by its token alone.
engine::ShareLinks::Link shared_link(const ServerAddress& server, const std::string& file, const collab::NewLink& link,
                              const SA* code) {
  engine::ShareLinks::Link out{.id = link.link.id, .link = invite_link(server, file, link.token), .code = std::nullopt};
  if (code)
    if (const auto* c = std::get_if<SA::Code>(&code->value)) out.code = c->code;
  return out;
}

// Works in two exchanges: the first drops the old links and makes the new pair, the second asks
// for their join codes. Without `make` it only drops, and returns an empty optional as its
// success.
std::expected<std::optional<engine::ShareLinks>, std::string> make_links(
    const ServerAddress& server, const std::optional<std::string>& key, const std::string& file,
    const std::string& owner, const std::vector<std::string>& drop, bool make, const NetLimits& limits,
    std::chrono::milliseconds connect_timeout, std::shared_ptr<StopRequest> stop) {
  std::vector<collab::AdminRequest> requests;
  // The drops go first and the new links last, edit before view. Both the check on failures and
  // the choice of the pair below rely on this order.
  for (const std::string& link : drop) requests.push_back({collab::AdminRequest::DropLink{.file = file, .link = link}});
  if (make) {
    requests.push_back({collab::AdminRequest::MakeLink{.file = file, .access = collab::Access::Edit, .label = "Shared (edit)"}});
    requests.push_back({collab::AdminRequest::MakeLink{.file = file, .access = collab::Access::View, .label = "Shared (view)"}});
  }
  // `stop` is copied into the call, not moved, because it is needed again before and during the
  // second exchange.
  auto answers = run_admin_requests(server, key, file, owner, requests, limits, connect_timeout, stop);
  if (!answers) return std::unexpected(std::move(answers.error()));
  std::vector<collab::NewLink> made;
  // For one link to drop and a new pair, the answers are one for the drop, then two links. If the
  // drop failed with "no such link", `made` is still empty and the loop goes on; after the first
  // made link, or for another reason, a failure ends the call.
  for (const SA& answer : *answers) {
    if (const auto* link = std::get_if<SA::Link>(&answer.value)) {
      made.push_back(link->link);
    } else if (const auto* failed = std::get_if<SA::Failed>(&answer.value)) {
      // A link to drop that the server no longer knows is gone already.
      if (made.empty() && failed->reason.find("no such link") != std::string::npos) continue;
      return std::unexpected(failed->reason);
    }
  }
  // Fewer than two links is the normal end when only drops were asked for, but an error when a
  // pair was to be made.
  if (made.size() < 2) {
    if (make) return std::unexpected(std::string(kNoLinks));
    return std::nullopt;
  }
  // The last two links are the pair asked for, in the order of the requests: edit, then view.
  const collab::NewLink& edit = made[made.size() - 2];
  const collab::NewLink& view = made.back();
  const std::vector<collab::AdminRequest> code_requests = {
      {collab::AdminRequest::MakeCode{.file = file, .token = edit.token}},
      {collab::AdminRequest::MakeCode{.file = file, .token = view.token}}};
  // A stop that came during the first exchange is noticed here, before a second connection is
  // opened for the codes.
  if (stop && stop->requested()) return std::unexpected(std::string(kStoppedText));
  auto codes = run_admin_requests(server, key, file, owner, code_requests, limits, connect_timeout, stop);
  // Codes are an extra: the links exist by now and are usable without them. A failure is therefore
  // only logged, and the empty list makes both lookups below give null.
  if (!codes) {
    base::logger("sketvane_collab_net::manage")
        ->info("live session: no join codes from {}: {}", address_text(server), codes.error());
    codes = std::vector<SA>{};
  }
  // Answer 0 belongs to the edit link and 1 to the view link, as in `code_requests`. A list that
  // came back shorter gives null instead of reading past its end.
  const auto code_at = [&](std::size_t i) -> const SA* { return i < codes->size() ? &(*codes)[i] : nullptr; };
  return engine::ShareLinks{.edit = shared_link(server, file, edit, code_at(0)),
                            .view = shared_link(server, file, view, code_at(1))};
}

// Blocks the calling thread until the server has answered or a time-out ends the exchange, so a
// caller that must not wait runs it on a thread of its own. The lambdas name ServerReply as their
// result because std::visit needs one type from all of them.
ServerReply run_server_request(const ServerRequest& request, const NetLimits& limits) {
  return std::visit(
      base::Overloaded{
          [&](const ServerRequest::Ask& r) -> ServerReply { return ask_server(r, limits); },
          [&](const ServerRequest::PluginDirectory& r) -> ServerReply { return plugin_directory_request(r, limits); },
          [&](const ServerRequest::Library& r) -> ServerReply {
            return library_reply(
                open_library_channel(r.link, library_request_of(r.operation), limits, kServerConnectTimeout));
          },
          [&](const ServerRequest::Publish& r) -> ServerReply { return publish_to_server(r, limits); },
          [&](const ServerRequest::Share& r) -> ServerReply { return share_on_server(r, limits); },
      },
      request.value);
}

}  // namespace sketvane::collab_net
