#pragma once

// The live-session messages that the shared history and the hub read and
// make, as plain records. Their byte encoding belongs to the live-session
// wire format; here they are values only.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/json/value.hpp"
#include "collab/record.hpp"

namespace sketvane::collab {

// One batch as the hub confirmed it: the payload of `Changes` and an entry
// of the hub's history.
struct Accepted {
  std::uint64_t seq = 0;  // the confirmed sequence it produced
  std::uint32_t author = 0;
  std::uint64_t batch_id = 0;
  std::vector<RecordOp> changes;
  friend bool operator==(const Accepted&, const Accepted&) = default;
};

// What the hub has processed of one client's batches.
struct Processed {
  std::uint64_t last_batch = 0;
  // Refused batch ids, oldest first; at most kMaxRefusedIds.
  std::vector<std::uint64_t> refused;
  friend bool operator==(const Processed&, const Processed&) = default;
};
inline constexpr std::size_t kMaxRefusedIds = 1024;

struct Peer {
  std::uint32_t client_id = 0;
  std::string name;
  std::string color;
  friend bool operator==(const Peer&, const Peer&) = default;
};

// The cursor, selection, viewport and editing-text record of one client.
// The hub and the history store and relay it without looking inside.
struct Presence {
  base::json::Value record;
  friend bool operator==(const Presence&, const Presence&) = default;
};

struct Signal {
  std::string kind;
  std::string text;
  friend bool operator==(const Signal&, const Signal&) = default;
};

// How a joining client catches up: the operations that build the whole
// document from nothing, or the accepted batches it missed, oldest first.
struct CatchUp {
  struct Snapshot {
    std::vector<RecordOp> ops;
    friend bool operator==(const Snapshot&, const Snapshot&) = default;
  };
  struct Delta {
    std::vector<Accepted> batches;
    friend bool operator==(const Delta&, const Delta&) = default;
  };
  std::variant<Snapshot, Delta> value;
  friend bool operator==(const CatchUp&, const CatchUp&) = default;
};

// Guest (or hosting editor) to hub. The variants the hub handles; the
// requests that file-managing, library and plugin-directory connections
// send to a team server (wire indices 5 to 8 and 10 to 14) are one variant
// that carries its wire index only, since a hub refuses them unread.
struct ClientMessage {
  struct Rejoin {
    std::uint64_t session = 0;
    std::uint32_t client_id = 0;
    std::uint64_t seq = 0;
    friend bool operator==(const Rejoin&, const Rejoin&) = default;
  };
  struct Hello {
    std::optional<Rejoin> rejoin;
    std::string file;
    std::string token;
    std::string name;
    std::string color;
    // White-space separated words: the client's version, "signals",
    // "hosting".
    std::string features;
    std::uint32_t protocol = 0;
    friend bool operator==(const Hello&, const Hello&) = default;
  };
  struct Batch {
    std::uint64_t base_seq = 0;
    std::uint64_t batch_id = 0;
    std::vector<RecordOp> changes;
    friend bool operator==(const Batch&, const Batch&) = default;
  };
  struct PresenceUpdate {
    Presence presence;
    friend bool operator==(const PresenceUpdate&, const PresenceUpdate&) = default;
  };
  struct Seen {
    std::uint64_t seq = 0;
    friend bool operator==(const Seen&, const Seen&) = default;
  };
  struct Ping {
    friend bool operator==(const Ping&, const Ping&) = default;
  };
  struct TeamRequest {
    std::uint32_t wire_index = 5;
    friend bool operator==(const TeamRequest&, const TeamRequest&) = default;
  };
  struct SignalMessage {
    Signal signal;
    friend bool operator==(const SignalMessage&, const SignalMessage&) = default;
  };
  std::variant<Hello, Batch, PresenceUpdate, Seen, Ping, TeamRequest, SignalMessage> value;
  friend bool operator==(const ClientMessage&, const ClientMessage&) = default;
};

// Hub to guest, in wire order. `Admin`, `Library`, `Plugins`, `Hosting`,
// `Reported` and `Resolved` are the team server's answers; the hub of a
// live session never sends them, and their contents are the team server's.
struct ServerMessage {
  struct Welcome {
    std::uint64_t session = 0;
    std::uint32_t client_id = 0;
    std::uint64_t seq = 0;
    CatchUp catch_up;
    Processed processed;
    std::vector<Peer> peers;
    Access access = Access::Edit;
    friend bool operator==(const Welcome&, const Welcome&) = default;
  };
  struct Changes {
    Accepted accepted;
    friend bool operator==(const Changes&, const Changes&) = default;
  };
  struct Reject {
    std::uint64_t batch_id = 0;
    std::string reason;
    std::vector<RecordOp> fixes;
    friend bool operator==(const Reject&, const Reject&) = default;
  };
  struct PresenceOf {
    std::uint32_t client_id = 0;
    Presence presence;
    friend bool operator==(const PresenceOf&, const PresenceOf&) = default;
  };
  struct PeerJoined {
    Peer peer;
    friend bool operator==(const PeerJoined&, const PeerJoined&) = default;
  };
  struct PeerLeft {
    std::uint32_t client_id = 0;
    friend bool operator==(const PeerLeft&, const PeerLeft&) = default;
  };
  struct Refused {
    std::string reason;
    friend bool operator==(const Refused&, const Refused&) = default;
  };
  struct Pong {
    friend bool operator==(const Pong&, const Pong&) = default;
  };
  struct Admin {
    friend bool operator==(const Admin&, const Admin&) = default;
  };
  struct Library {
    friend bool operator==(const Library&, const Library&) = default;
  };
  struct SignalFrom {
    std::uint32_t client_id = 0;  // the sender
    Signal signal;
    friend bool operator==(const SignalFrom&, const SignalFrom&) = default;
  };
  struct Plugins {
    friend bool operator==(const Plugins&, const Plugins&) = default;
  };
  struct Hosting {
    friend bool operator==(const Hosting&, const Hosting&) = default;
  };
  struct Reported {
    friend bool operator==(const Reported&, const Reported&) = default;
  };
  struct Resolved {
    friend bool operator==(const Resolved&, const Resolved&) = default;
  };
  std::variant<Welcome, Changes, Reject, PresenceOf, PeerJoined, PeerLeft, Refused, Pong, Admin, Library,
               SignalFrom, Plugins, Hosting, Reported, Resolved>
      value;
  friend bool operator==(const ServerMessage&, const ServerMessage&) = default;
};

}  // namespace sketvane::collab
