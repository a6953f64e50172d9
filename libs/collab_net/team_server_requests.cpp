#include "collab_net/team_server_requests.hpp"

#include <charconv>
#include <utility>
#include <variant>

#include "base/json/value.hpp"
#include "base/overloaded.hpp"
#include "collab/hub_checks.hpp"
#include "collab_net/plugin_directory_request.hpp"
#include "collab_net/team_server_channels.hpp"

namespace sketvane::collab_net {

namespace {

namespace json = base::json;
using engine::ServerAnswer;
using engine::ServerReply;
using engine::ServerRequest;

constexpr std::string_view kNowhere = "the server didn't say where the file is";

std::optional<std::uint64_t> decimal(std::string_view text) {
  std::uint64_t v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return v;
}

ServerReply library_reply(std::expected<collab::LibraryAnswer, std::string> answer) {
  if (!answer) return std::unexpected(std::move(answer.error()));
  return ServerAnswer{ServerAnswer::Library{std::move(*answer)}};
}

// The kept file as the engine reads it: its id and its two invite links.
json::Value kept_file(const ServerAddress& server, const collab::FileInfo& file, const collab::NewLink& edit,
                      const collab::NewLink& view) {
  ServerAddress bare = server;
  bare.query.clear();
  const auto link = [&](const collab::NewLink& l) {
    return format_invite_link(Invite{.server = bare, .file = file.id, .token = l.token, .code = std::nullopt});
  };
  return json::Value(json::Object{{"file", file.id}, {"edit", link(edit)}, {"view", link(view)}});
}

ServerReply keep_file(const ServerRequest::OnlineFile& request, const NetLimits& limits) {
  auto server = parse_server_address(request.server);
  if (!server) return std::unexpected(std::move(server.error()));
  std::optional<std::string> key = request.key;
  if (!key) key = query_value(*server, "key");
  if (!key || key->empty()) return std::unexpected(std::string(kNeedsServerKey));
  if (!request.document) return std::unexpected(std::string("there is no document to keep on the server"));

  // The whole document as the operations that build it from nothing.
  auto ops = collab::snapshot_operations(collab::keyed_document(*request.document));
  if (!ops) return std::unexpected(ops.error().to_string());
  const std::vector<collab::AdminRequest> requests = {
      {collab::AdminRequest::Publish{.name = request.file, .ops = std::move(*ops)}}};
  auto answers = manage_exchange(*server, *key, requests, limits, kServerConnectTimeout);
  if (!answers) return std::unexpected(std::move(answers.error()));
  if (answers->empty()) return std::unexpected(std::string(kNowhere));
  const collab::ServerAnswer& first = answers->front();
  if (const auto* p = std::get_if<collab::ServerAnswer::Published>(&first.value))
    return ServerAnswer{ServerAnswer::Json{kept_file(*server, p->file, p->edit, p->view)}};
  if (const auto* h = std::get_if<collab::ServerAnswer::Hosted>(&first.value))
    return ServerAnswer{ServerAnswer::Json{kept_file(*server, h->file, h->edit, h->view)}};
  // The engine shows a refusal escaped and cut.
  if (const auto* f = std::get_if<collab::ServerAnswer::Failed>(&first.value))
    return ServerAnswer{ServerAnswer::Json{json::Value(json::Object{{"refused", f->reason}})}};
  return std::unexpected(std::string(kNowhere));
}

// The library channel's request for an engine operation: a fetch carries
// the file's use report when the engine made one.
collab::LibraryRequest library_request_of(const engine::LibraryOperation& operation) {
  if (std::holds_alternative<engine::LibraryUsage>(operation))
    return collab::LibraryRequest{collab::LibraryRequest::Usage{}};
  const auto& fetch = std::get<engine::LibraryFetch>(operation);
  collab::LibraryRequest::Fetch out{.have = fetch.known_version, .usage = std::nullopt};
  if (fetch.local_state) {
    collab::Usage usage{.file = fetch.local_state->name, .components = {}};
    usage.components.reserve(fetch.local_state->components.size());
    // Component keys are the library's layer ids, written in decimal.
    for (const auto& [key, count] : fetch.local_state->components)
      if (const std::optional<std::uint64_t> id = decimal(key)) usage.components.emplace_back(*id, count);
    out.usage = std::move(usage);
  }
  return collab::LibraryRequest{std::move(out)};
}

collab::LibraryRequest library_publish_request(std::vector<std::uint8_t> pack) {
  return collab::LibraryRequest{collab::LibraryRequest::Publish{.archive = std::move(pack)}};
}

}  // namespace

ServerReply run_server_request(const ServerRequest& request, const NetLimits& limits) {
  return std::visit(
      base::Overloaded{
          [&](const ServerRequest::Library& r) -> ServerReply {
            return library_reply(
                open_library_channel(r.link, library_request_of(r.operation), limits, kServerConnectTimeout));
          },
          [&](const ServerRequest::PublishLibrary& r) -> ServerReply {
            return library_reply(
                open_library_channel(r.server, library_publish_request(r.pack), limits, kServerConnectTimeout));
          },
          [&](const ServerRequest::OnlineFile& r) -> ServerReply { return keep_file(r, limits); },
          [&](const ServerRequest::PluginDirectory& r) -> ServerReply { return plugin_directory_request(r, limits); },
          [&](const ServerRequest::OnlineFileValue&) -> ServerReply {
            return std::unexpected(std::string("managing files kept on a server isn't in this build yet"));
          },
      },
      request.value);
}

}  // namespace sketvane::collab_net
