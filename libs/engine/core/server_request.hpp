#pragma once

// Requests to team servers, their answers, and the network services that
// carry them. The engine owns these types; the network module implements
// `NetServices` and hands it to each engine through its services object.

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "base/json/value.hpp"
#include "collab/wire_records.hpp"
#include "engine/core/core_types.hpp"
#include "engine/core/library_texts.hpp"

namespace sketvane::engine {

// ---- Requests ---------------------------------------------------------------

// What a file sends with a library fetch: its name and how many instances it
// has of each of the library's components (by component key).
struct LibraryLocalState {
  std::string name;
  std::vector<std::pair<std::string, std::uint32_t>> components;
  friend bool operator==(const LibraryLocalState&, const LibraryLocalState&) = default;
};
// The most component keys a local state carries.
inline constexpr std::size_t kLocalStateMaxComponents = 10'000;

struct LibraryFetch {
  std::optional<std::uint64_t> known_version;
  std::optional<LibraryLocalState> local_state;
  friend bool operator==(const LibraryFetch&, const LibraryFetch&) = default;
};
struct LibraryUsage {
  friend bool operator==(const LibraryUsage&, const LibraryUsage&) = default;
};
// Sends a library pack to be kept as the link's next version.
struct LibraryPublish {
  std::vector<std::uint8_t> pack;
  friend bool operator==(const LibraryPublish&, const LibraryPublish&) = default;
};
using LibraryOperation = std::variant<LibraryFetch, LibraryUsage, LibraryPublish>;

// The five kinds of request, in this order. Each kind says which of its
// fields identify it: a stored answer is reused for a new request of the
// same kind whose identifying fields are equal. Server addresses are texts
// as the user gave them, a "?key=" query included.
struct ServerRequest {
  // Asks a server about itself and, with `request`, runs one management
  // request on the file `file` whose owner token is `owner` (both empty
  // when the request is about no particular file). Identified by server,
  // file and request.
  struct Ask {
    std::string server;
    std::string file;
    std::string owner;
    std::optional<collab::AdminRequest> request;
  };
  // One plugin-directory request to `server`. Identified by the server and
  // the request's kind.
  struct PluginDirectory {
    std::string server;
    collab::PluginRequest request;
  };
  // One request on the library channel of the invite link `link`.
  // Identified by the link and the kind of library operation.
  struct Library {
    std::string link;
    LibraryOperation operation;
  };
  // Keeps `document` as a file named `name` on a server, with `key` or the
  // address's own. `note` is carried along and read by no operation.
  // Identified by server, key and name; the document itself is not
  // compared, so a command run again after an edit finds its answer.
  struct Publish {
    std::string server;
    std::string name;
    std::string note;
    std::optional<std::string> key;
    std::shared_ptr<const doc::Document> document;
  };
  // Drops the links `drop` of a kept file and, with `make_links`, makes an
  // edit and a view link with their join codes. Identified by server, file,
  // the links to drop and the flag.
  struct Share {
    std::string server;
    std::string file;
    std::string owner;
    std::vector<std::string> drop;
    bool make_links = false;
  };
  std::variant<Ask, PluginDirectory, Library, Publish, Share> value;

  std::size_t kind() const { return value.index(); }
};

// Why a document can't be kept on a server whose address carries no key.
inline constexpr std::string_view kNeedsServerKey =
    "the server address needs the server's key (ws://host:port/?key=\u2026; `sketvane-server key` prints it)";

// Whether a stored answer to `stored` answers `wanted` too.
bool same_request(const ServerRequest& stored, const ServerRequest& wanted);

// What a server says about itself, and its answer to the request asked
// with it, if any; a made link carries its invite link text in place of
// its token.
struct AskReply {
  collab::HostInfo host;
  std::optional<collab::ServerAnswer> answer;
};

// A document just kept as a file on a team server.
struct PublishReply {
  std::optional<std::uint64_t> expires;
  std::string server;
  std::string file;
  std::string name;
  std::string edit_link;
  std::string view_link;
  std::optional<std::string> owner_token;
  friend bool operator==(const PublishReply&, const PublishReply&) = default;
};

// The edit and view links made for a kept file: each with its id on the
// server, its invite link and its join code when the server made one.
struct ShareLinks {
  struct Link {
    std::string id;
    std::string link;
    std::optional<std::string> code;
    friend bool operator==(const Link&, const Link&) = default;
  };
  Link edit;
  Link view;
  friend bool operator==(const ShareLinks&, const ShareLinks&) = default;
};

// A team server's answer, of the request's kind. `Json` is a plain body,
// which the engine's own stand-ins give.
struct ServerAnswer {
  struct Json {
    base::json::Value body;
  };
  struct Library {
    collab::LibraryAnswer answer;
  };
  struct Plugins {
    collab::PluginAnswer answer;
  };
  struct Asked {
    AskReply reply;
  };
  struct Published {
    PublishReply reply;
  };
  // None when no links were asked for.
  struct Shared {
    std::optional<ShareLinks> links;
  };
  std::variant<Json, Library, Plugins, Asked, Published, Shared> value;
};

// A finished request: the answer, or why there is none (the server could
// not be reached, answered with an error status or sent something
// unreadable).
using ServerReply = std::expected<ServerAnswer, std::string>;

// ---- Network services -------------------------------------------------------

// One library that a background fetch asks for.
struct TeamLibraryFetch {
  std::string link;
  std::optional<std::uint64_t> known_version;
  std::optional<LibraryLocalState> local_state;
};

// ---- Events of the network threads -----------------------------------------

// The plain states of a session's connection: the network threads post
// connecting and reconnecting; the engine records connected itself when the
// session is joined, and takes closed as its end.
struct SessionState {
  struct Closed {
    friend bool operator==(const Closed&, const Closed&) = default;
  };
  struct Connecting {
    friend bool operator==(const Connecting&, const Connecting&) = default;
  };
  struct Connected {
    friend bool operator==(const Connected&, const Connected&) = default;
  };
  struct Reconnecting {
    std::uint32_t attempt = 0;
    friend bool operator==(const Reconnecting&, const Reconnecting&) = default;
  };
  std::variant<Closed, Connecting, Connected, Reconnecting> value;
  friend bool operator==(const SessionState&, const SessionState&) = default;
};

// What a participant knows of its own place in a session once it is in.
struct SessionRecord {
  std::string name;
  // "#RRGGBB"; empty until the hub names it.
  std::string color;
  // The document's name and its pages (name, id) in order: the host's own;
  // a guest leaves them empty.
  std::string document_name;
  std::vector<std::pair<std::string, doc::NodeId>> pages;
  std::string invite_link;
  std::string ws_link;
  // "host:port" for a plain server at "/", else the scheme, "://", the
  // host and port, and the path.
  std::string server_text;
  std::uint32_t client_id = 0;
  bool guest = false;
  // The other side is on another machine.
  bool remote = false;
  collab::Access access = collab::Access::Edit;
  friend bool operator==(const SessionRecord&, const SessionRecord&) = default;
};

// One event a network thread posts to an inbox, in the kinds' fixed order.
struct NetEvent {
  struct Status {
    // The state, or a failure text for the user.
    std::variant<SessionState, std::string> state;
  };
  struct Joined {
    SessionRecord record;
    std::vector<collab::Peer> peers;
  };
  struct PeerJoined {
    collab::Peer peer;
  };
  struct PeerLeft {
    std::uint32_t client_id = 0;
  };
  // From the hub of a hosted file, just before that guest's `PeerLeft`:
  // why it left, as it said.
  struct PeerLeaving {
    std::uint32_t client_id = 0;
    std::string why;
  };
  // Made only by the inbox, from the newest presence it kept per client.
  struct Presence {
    std::uint32_t client_id = 0;
    collab::Presence presence;
  };
  struct Signal {
    std::uint32_t client_id = 0;
    collab::Signal signal;
  };
  // Welcome, Changes or Reject, for the change history.
  struct Message {
    collab::ServerMessage message;
  };
  // Why the host ended the session.
  struct Ended {
    std::string reason;
  };
  struct Published {
    PublishReply reply;
  };
  // The share links made, with their ids and join codes, or a failure
  // text.
  struct Links {
    std::expected<ShareLinks, std::string> links;
  };
  struct Hosting {
    collab::HostInfo info;
  };
  // The outcome of a report sent to the server: absent when it was taken.
  struct Reported {
    std::optional<std::string> error;
  };
  struct LibraryFetched {
    std::string link;
    // The library answer, or an error text.
    std::expected<collab::LibraryAnswer, std::string> reply;
  };
  // The reply to a request started with `spawn_request`, and its job id.
  struct Answer {
    ServerReply reply;
    std::uint64_t job_id = 0;
  };
  std::variant<Status, Joined, PeerJoined, PeerLeft, Presence, Signal, Message, Ended, Published, Links, Hosting,
               Reported, LibraryFetched, Answer, PeerLeaving>
      value;
};

// What hosting a live session hands the network services: the user's
// display name, the shared document of the hosted tab (a copy is taken),
// the user's port if any, whether the file is shared through the local hub
// rather than hosted (the key and token then take the local hub's form),
// and where the hub listens, never on the network by default.
struct BindChoice {
  // 127.0.0.1.
  struct Local {};
  // This machine's address on the local network.
  struct Lan {};
  // An IPv4 or IPv6 address the user gave.
  struct Address {
    std::string ip;
  };
  std::variant<Local, Lan, Address> value;
};
struct HostRequest {
  std::string host_name;
  std::shared_ptr<const doc::Document> document;
  std::optional<std::uint16_t> port;
  bool share = false;
  BindChoice bind{BindChoice::Local{}};
};

// What publishing a file and staying in its session hands the network
// services: the server's address text (its key in the query, or `key`
// apart), the file's name, the document to keep (a copy is taken), the
// user's display name in the session, and whether share links are made
// too.
struct PublishRequest {
  std::string server;
  std::optional<std::string> key;
  std::string name;
  std::shared_ptr<const doc::Document> document;
  std::string display_name;
  bool make_links = false;
};

// Every event taken in one frame with the session it belongs to: 0 for
// the results of requests and library fetches.
using NetResults = std::vector<std::pair<SessionId, NetEvent>>;

// Events of the shared inbox, as `take_results` gives them.
inline NetResults shared_results(std::vector<NetEvent> events) {
  NetResults out;
  out.reserve(events.size());
  for (NetEvent& event : events) out.emplace_back(SessionId{0}, std::move(event));
  return out;
}

// The one object through which the engine reaches the network. Called on
// the engine's thread only; nothing here waits on the network except
// `run_request`.
class NetServices {
 public:
  virtual ~NetServices() = default;
  // Whether this program can host live sessions.
  virtual bool can_host() const { return false; }
  // Starts a hub for the request's document and keeps it under `session`,
  // stopping an older session of that id. The host's own record, or why
  // the hub did not start.
  virtual std::expected<SessionRecord, std::string> host(SessionId session, HostRequest request);
  // Joins the session an invite link names and keeps it under `session`,
  // resuming from `resume` when given; its events follow through
  // `take_results`.
  virtual std::expected<void, std::string> join(SessionId session, std::string invite, std::string display_name,
                                                std::optional<collab::ResumeRecord> resume = std::nullopt);
  // Keeps the request's document as a file on a team server, then joins
  // that file's session under `session`, stopping an older session of that
  // id; the reports (Hosting, Published, Links) and then the session's
  // events follow through `take_results`. Why nothing started, otherwise.
  virtual std::expected<void, std::string> publish(SessionId session, PublishRequest request);
  // Runs the request on the calling thread.
  virtual ServerReply run_request(ServerRequest request) = 0;
  // One kind of request each, on the calling thread like `run_request`,
  // with the answer of that kind.
  [[nodiscard]] std::expected<AskReply, std::string> ask_server(ServerRequest::Ask request);
  [[nodiscard]] std::expected<collab::PluginAnswer, std::string> plugin_directory_request(
      ServerRequest::PluginDirectory request);
  [[nodiscard]] std::expected<collab::LibraryAnswer, std::string> library_request(std::string link,
                                                                                  LibraryOperation operation);
  [[nodiscard]] std::expected<PublishReply, std::string> publish_to_server(ServerRequest::Publish request);
  [[nodiscard]] std::expected<std::optional<ShareLinks>, std::string> share_on_server(ServerRequest::Share request);
  // Starts the request on a "server-request" thread; false when it did not
  // start. The reply arrives later as `NetEvent::Answer` with the job id.
  virtual bool spawn_request(std::uint64_t job_id, ServerRequest request) = 0;
  // Fetches each library on a "library-fetch" thread; each answer arrives
  // as `NetEvent::LibraryFetched`.
  virtual void fetch_team_libraries(std::vector<TeamLibraryFetch> libraries) = 0;
  // Ends one live session and its threads; an unknown id does nothing.
  virtual void stop_session(SessionId session) = 0;
  // The user's presence and messages for a running session; dropped for an
  // unknown id or a session that has ended.
  virtual void send_presence(SessionId session, const collab::Presence& presence);
  virtual void send_to_session(SessionId session, collab::ClientMessage message);
  // Everything the network threads posted since the last call: the shared
  // inbox's events (session 0) first, then each session's in ascending id,
  // each group in the order it was posted.
  virtual NetResults take_results() = 0;
};

// ---- Waiting commands -------------------------------------------------------

// One command run that waits for team-server answers.
struct WaitingCommand {
  // The tab that was active when the command started.
  std::optional<TabId> tab;
  std::string command;
  // Received so far, in arrival order.
  std::vector<std::pair<ServerRequest, ServerReply>> answers;
  std::optional<ServerRequest> pending;
  base::json::Value params;
  std::uint64_t job_id = 0;
};

// Present only while a waiting command runs.
struct RequestContext {
  std::vector<std::pair<ServerRequest, ServerReply>> answers;
  std::vector<bool> used;
  std::optional<ServerRequest> started;
  std::uint64_t job_id = 0;
};

}  // namespace sketvane::engine
