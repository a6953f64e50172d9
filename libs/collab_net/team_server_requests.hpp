#pragma once

// The engine's requests to team servers, each run on the channels of its
// kind: asking a server about itself (with one management request on a
// file), the plugin directory, a library channel's fetch, usage report or
// publication, keeping a document as a file on the server, and sharing a
// kept file through links and join codes. No request keeps anything
// between calls.

#include <chrono>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "collab/wire_codec.hpp"
#include "collab_net/server_address.hpp"
#include "collab_net/server_channel.hpp"
#include "engine/core/server_request.hpp"

namespace sketvane::collab_net {

// One request, start to finish, on the calling thread.
[[nodiscard]] engine::ServerReply run_server_request(const engine::ServerRequest& request, const NetLimits& limits);

// What keeping a file needs when its address carries no key.
inline constexpr std::string_view kNeedsServerKey = engine::kNeedsServerKey;
inline constexpr std::string_view kNowhere = "the server didn't say where the file is";
inline constexpr std::string_view kNoLinks = "the server didn't make the links";

// A document just kept on a server, with what the thread that then joins
// its session needs: the edit link's invite, and what the server said about
// itself when the exchange asked.
struct PublishedFile {
  engine::PublishReply reply;
  Invite invite;
  std::optional<collab::HostInfo> host;
};

// Keeps `document` as the file `name`: on a file-management channel with a
// key, else on a server channel that asks about no particular file. A
// `stop` request ends it wherever it waits, here and in `make_links`.
[[nodiscard]] std::expected<PublishedFile, std::string> publish_document(
    const ServerAddress& server, const std::optional<std::string>& key, const std::string& name,
    const doc::Document& document, const NetLimits& limits, std::chrono::milliseconds connect_timeout,
    std::shared_ptr<StopRequest> stop = nullptr);

// Drops the links `drop` of the kept file and, with `make`, makes an edit
// and a view link and asks for their join codes. None when no links were
// asked for; a drop the server no longer knows ("no such link") is passed
// over.
[[nodiscard]] std::expected<std::optional<engine::ShareLinks>, std::string> make_links(
    const ServerAddress& server, const std::optional<std::string>& key, const std::string& file,
    const std::string& owner, const std::vector<std::string>& drop, bool make, const NetLimits& limits,
    std::chrono::milliseconds connect_timeout, std::shared_ptr<StopRequest> stop = nullptr);

// One made link as the user sees it, with the join code of `code` when it
// is one.
engine::ShareLinks::Link shared_link(const ServerAddress& server, const std::string& file, const collab::NewLink& link,
                              const collab::ServerAnswer* code);

}  // namespace sketvane::collab_net
