#pragma once

// The hub's record of one shared document: the confirmed document with its
// sequence, the bounded history of accepted batches, the limits its owner
// sets, and what it knows of every client. The hub's operations
// (hub_checks.hpp, hub_messages.hpp) fill it and return the messages to
// send as HubEvents.

#include <cstdint>
#include <deque>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <variant>
#include <vector>

#include "collab/record.hpp"
#include "collab/wire_records.hpp"

namespace sketvane::collab {

// One line of the hub's journal, in the order things happen.
struct JournalEntry {
  struct Joined {
    std::uint32_t client = 0;
    friend bool operator==(const Joined&, const Joined&) = default;
  };
  struct Refused {
    std::uint64_t batch_id = 0;
    std::uint32_t client = 0;
    friend bool operator==(const Refused&, const Refused&) = default;
  };
  std::variant<Accepted, Joined, Refused> value;
  friend bool operator==(const JournalEntry&, const JournalEntry&) = default;
};

// The connection a client is bound to, as the hub's connection code numbers
// them. A client that rejoins on a new connection is bound to the new one,
// so that the end of its old connection does not take it out of the room.
using ConnectionId = std::uint64_t;

struct HubDocument {
  KeyedDocument document;
  std::string token;
  std::deque<Accepted> history;
  // Absent: nothing is recorded.
  std::optional<std::vector<JournalEntry>> journal;
  bool spotlight_on = false;
  std::uint32_t spotlight_owner = 0;
  std::uint64_t session = 0;
  std::uint64_t seq = 0;

  // Limits; the hub's owner sets them.
  std::uint64_t max_batch_changes = 100000;
  std::uint64_t max_layers = 1000000;
  std::uint64_t max_clients = 64;
  std::uint64_t max_name_chars = 64;
  std::uint64_t history_max_batches = 1000;
  std::uint64_t history_max_changes = 200000;
  std::uint64_t history_max_bytes = 64ull << 20;

  std::map<std::uint32_t, Peer> peers;
  std::map<std::uint32_t, Presence> presence;
  std::map<std::uint32_t, std::uint64_t> seen;
  std::set<NodeId> deleted_nodes;
  std::set<EntryKey> deleted_entries;
  std::map<std::uint32_t, Processed> clients;
  std::uint64_t history_changes = 0;
  std::uint64_t history_bytes = 0;
  std::set<std::uint32_t> view_only;
  std::set<std::uint32_t> signal_clients;
  // The owner starts it one above the highest client number the document's
  // ids use; it stops at the largest 32-bit value.
  std::uint32_t next_client = 1;
  // The connection each connected client is bound to now.
  std::map<std::uint32_t, ConnectionId> connections;
};

enum class HubTarget : std::uint8_t {
  ToClient,  // only the named client
  ToAll,     // every connected client, the named one included
  ToOthers,  // every connected client but the named one
};

struct HubEvent {
  HubTarget target = HubTarget::ToClient;
  std::uint32_t client = 0;
  ServerMessage message;
  friend bool operator==(const HubEvent&, const HubEvent&) = default;
};

// The only protocol version a hub speaks.
inline constexpr std::uint32_t kHubProtocol = 2;

}  // namespace sketvane::collab
