/*
 * Turns what one client does (join, send a message, leave) into changes of the hub and a list of
 * events for the caller to deliver; nothing is sent from here. hub_join admits a client,
 * hub_handle_message then passes its messages on by kind, and hub_leave ends the connection's
 * part. All of them work on the same HubDocument without taking a lock, so calls for one hub must
 * not overlap. In it, peers holds the clients joined now, while clients outlives a connection and
 * lets a returning client keep its id and its batch record.
 */
#include "collab/hub_messages.hpp"

#include <limits>

#include <fmt/format.h>

#include "base/constant_time.hpp"
#include "base/overloaded.hpp"
#include "base/utf8.hpp"
#include "collab/hub_checks.hpp"

namespace sketvane::collab {

namespace {

// For ToClient the client is the receiver; for ToAll and ToOthers it is the one that caused the
// event.
HubEvent event(HubTarget target, std::uint32_t client, auto message) {
  return HubEvent{target, client, ServerMessage{std::move(message)}};
}

void journal(HubDocument& hub, JournalEntry entry) {
  if (hub.journal) hub.journal->push_back(std::move(entry));
}

// After a new client was added: the lowest known id that is not connected
// goes once the table is over its bound.
void prune_known_clients(HubDocument& hub) {
  // One client is added per call, so dropping one is enough to get back to the bound. A dropped
  // client can no longer resume and joins under a new id.
  if (hub.clients.size() <= kMaxKnownClients) return;
  for (auto it = hub.clients.begin(); it != hub.clients.end(); ++it) {
    if (!hub.peers.contains(it->first)) {
      hub.clients.erase(it);
      return;
    }
  }
}

std::vector<HubEvent> handle_batch(HubDocument& hub, std::uint32_t client, const ClientMessage::Batch& batch) {
  auto known = hub.clients.find(client);
  // Batch ids must rise for each client. A repeated or lower one gets no answer at all, so a batch
  // sent again after a reconnect isn't applied twice.
  if (known != hub.clients.end() && batch.batch_id <= known->second.last_batch) return {};

  std::expected<void, CollabError> checked;
  // A view-only client's batch takes the same path as any refused one, so it is recorded and
  // answered with fixes.
  if (hub.view_only.contains(client)) {
    checked = std::unexpected(CollabError{CollabError::Other{"you can only view this file (your link is view-only)"}});
  } else {
    checked = hub_apply_batch(hub, client, batch.base, batch.ops);
  }

  if (known != hub.clients.end()) {
    Processed& processed = known->second;
    // Refused batches count as handled too; otherwise a resend would be checked again.
    processed.last_batch = std::max(processed.last_batch, batch.batch_id);
    if (!checked) {
      processed.refused.push_back(batch.batch_id);
      if (processed.refused.size() > kMaxRefusedIds) {
        // Drops from the front, so the newest kMaxRefusedIds ids remain.
        processed.refused.erase(processed.refused.begin(),
                                processed.refused.end() - static_cast<std::ptrdiff_t>(kMaxRefusedIds));
      }
    }
  }

  std::vector<HubEvent> events;
  if (checked) {
    // hub_apply_batch has already raised the sequence, so hub.seq is this batch's own number.
    Accepted accepted{hub.seq, client, batch.batch_id, batch.ops};
    // Only a hub that keeps a journal pays for the copy of the operations.
    if (hub.journal) journal(hub, JournalEntry{accepted});
    // The history takes its copy before the event moves the record away; the other way round it
    // would store an emptied one.
    history_push(hub, accepted);
    events.push_back(event(HubTarget::ToAll, client, ServerMessage::Changes{std::move(accepted)}));
    return events;
  }
  journal(hub, JournalEntry{JournalEntry::Refused{batch.batch_id, client}});
  // The failed batch changed nothing, so the fixes describe the state before it. If they can't be
  // built, the Reject still goes out with an empty list, and the client learns of the refusal
  // either way.
  auto fixes = refusal_fixes(hub, batch.ops);
  events.push_back(event(HubTarget::ToClient, client,
                         ServerMessage::Reject{batch.batch_id, reject_reason_text(checked.error()),
                                               fixes ? std::move(*fixes) : std::vector<RecordOp>{}}));
  return events;
}

std::vector<HubEvent> handle_signal(HubDocument& hub, std::uint32_t client, const Signal& raw) {
  auto signal = sanitize_signal(raw);
  // "ready" is a signal the hub itself sends on joining, so one that comes from a client is
  // dropped.
  if (!signal || signal->kind == "ready") return {};
  if (signal->kind == "spotlight") {
    // Any client can take the spotlight over by sending "on", but only its present owner can clear
    // it in the hub's state.
    if (signal->text == "on") {
      hub.spotlight_on = true;
      hub.spotlight_owner = client;
    } else if (hub.spotlight_on && hub.spotlight_owner == client) {
      hub.spotlight_on = false;
    }
  }
  std::vector<HubEvent> events;
  // Only clients that announced the "signals" feature when they joined are in this set.
  for (const std::uint32_t to : hub.signal_clients) {
    if (to == client) continue;
    events.push_back(event(HubTarget::ToClient, to, ServerMessage::SignalFrom{client, *signal}));
  }
  return events;
}

}  // namespace

std::expected<JoinResult, std::string> hub_join(HubDocument& hub, const ClientMessage::Hello& hello, bool view_only,
                                                ConnectionId connection) {
  // Every check, and the snapshot that may fail, comes before the first change to the hub, so a
  // refused join leaves it untouched.
  if (hello.protocol != kHubProtocol) {
    return std::unexpected(
        fmt::format("protocol {} isn't supported (this server speaks {})", hello.protocol, kHubProtocol));
  }
  // The comparison takes the same time wherever the tokens differ.
  if (!base::constant_time_equal(hub.token, hello.token)) return std::unexpected(std::string("wrong session token"));

  // A resume counts only for this session and for a client still in the table. Otherwise it isn't
  // an error: the client is treated as new and gets a fresh id.
  const bool rejoining =
      hello.resume && hello.resume->session == hub.session && hub.clients.contains(hello.resume->client_id);
  // A returning client whose earlier connection hasn't left yet still holds its place, so it may
  // come back even when the session is full.
  if (hub.peers.size() >= hub.max_clients && !(rejoining && hub.peers.contains(hello.resume->client_id))) {
    return std::unexpected(std::string("the session is full"));
  }
  if (base::utf8::char_count(hello.name) > hub.max_name_chars ||
      base::utf8::char_count(hello.color) > hub.max_name_chars) {
    return std::unexpected(std::string("name or colour too long"));
  }
  // Ids are handed out upwards and not reused; stopping at the largest value keeps next_client
  // from wrapping round to 0.
  if (!rejoining && hub.next_client == std::numeric_limits<std::uint32_t>::max()) {
    return std::unexpected(std::string("no client ids left in this session"));
  }

  // The lowest sequence the history can continue from. If its first record is 2, a client that has
  // seen 1 misses nothing; with an empty history only one already at hub.seq can go on.
  const std::uint64_t earliest =
      hub.history.empty() ? hub.seq : (hub.history.front().seq > 0 ? hub.history.front().seq - 1 : 0);
  CatchUp catch_up;
  // A client that claims a sequence beyond the hub's gets a snapshot as well.
  if (rejoining && hello.resume->seq >= earliest && hello.resume->seq <= hub.seq) {
    CatchUp::Delta delta;
    for (const auto& accepted : hub.history) {
      if (accepted.seq > hello.resume->seq) delta.batches.push_back(accepted);
    }
    catch_up.value = std::move(delta);
  } else {
    auto snapshot = snapshot_operations(hub.document);
    if (!snapshot) return std::unexpected(snapshot.error().to_string());
    catch_up.value = CatchUp::Snapshot{std::move(*snapshot)};
  }

  std::uint32_t client = 0;
  if (rejoining) {
    client = hello.resume->client_id;
  } else {
    client = hub.next_client++;
    hub.clients[client] = Processed{};
    prune_known_clients(hub);
    journal(hub, JournalEntry{JournalEntry::Joined{client}});
  }

  auto known = hub.clients.find(client);
  // The entry can be missing: pruning runs before the new client is among the peers, so if all the
  // older ones are connected, the new one is dropped. It then starts with an empty record.
  Processed processed = known != hub.clients.end() ? known->second : Processed{};
  hub.presence.erase(client);

  Peer peer{client, hello.name, hello.color};
  std::vector<Peer> others;
  for (const auto& [id, p] : hub.peers) {
    if (id != client) others.push_back(p);
  }

  JoinResult result{client, {}};
  // The Welcome has to be the first event, ahead of any signal for this client. It also hands back
  // the client's last batch id and the refused ones.
  result.events.push_back(event(HubTarget::ToClient, client,
                                ServerMessage::Welcome{hub.session, client, hub.seq, std::move(catch_up),
                                                       std::move(processed), std::move(others),
                                                       view_only ? Access::View : Access::Edit}));
  hub.peers[client] = peer;
  // Replaces the binding of an earlier connection, so that a late hub_leave for that one no longer
  // removes the client.
  hub.connections[client] = connection;
  result.events.push_back(event(HubTarget::ToOthers, client, ServerMessage::PeerJoined{std::move(peer)}));

  if (view_only) {
    hub.view_only.insert(client);
  } else {
    // A client may return with other rights or features than before, so leftovers from its earlier
    // connection are cleared here and in the signals branch.
    hub.view_only.erase(client);
  }
  if (has_feature(hello.client, "signals")) {
    hub.signal_clients.insert(client);
    result.events.push_back(event(HubTarget::ToClient, client, ServerMessage::SignalFrom{client, ready_signal()}));
    // The spotlight may have been switched on before this client came, so it is told now; the
    // owner needs no notice of its own.
    if (hub.spotlight_on && hub.spotlight_owner != client) {
      result.events.push_back(
          event(HubTarget::ToClient, client, ServerMessage::SignalFrom{hub.spotlight_owner, spotlight_signal(true)}));
    }
  } else {
    hub.signal_clients.erase(client);
  }
  return result;
}

std::vector<HubEvent> hub_handle_message(HubDocument& hub, std::uint32_t client, const ClientMessage& message) {
  std::vector<HubEvent> events;
  // Being in the clients table isn't enough, since that also holds clients that have left.
  if (!hub.peers.contains(client)) {
    events.push_back(event(HubTarget::ToClient, client, ServerMessage::Refused{"say hello first"}));
    return events;
  }
  return std::visit(
      base::Overloaded{
          [&](const ClientMessage::Hello&) {
            events.push_back(event(HubTarget::ToClient, client, ServerMessage::Refused{"already joined"}));
            // The vector is captured by reference, so a plain return would copy it.
            return std::move(events);
          },
          [&](const ClientMessage::Batch& batch) { return handle_batch(hub, client, batch); },
          [&](const ClientMessage::PresenceUpdate& update) {
            hub.presence[client] = update.presence;
            events.push_back(event(HubTarget::ToOthers, client, ServerMessage::PresenceOf{client, update.presence}));
            return std::move(events);
          },
          [&](const ClientMessage::Ack& seen) {
            // Capped at the hub's sequence, so no client is recorded as having seen a batch that
            // doesn't exist yet.
            hub.seen[client] = std::min(seen.seq, hub.seq);
            return std::move(events);
          },
          [&](const ClientMessage::Ping&) {
            events.push_back(event(HubTarget::ToClient, client, ServerMessage::Pong{}));
            return std::move(events);
          },
          [&](const ClientMessage::SignalMessage& signal) { return handle_signal(hub, client, signal.signal); },
          // The other kinds open or use a team-server connection; a joined
          // guest's connection carries none of them, so they are refused
          // without being looked at.
          [&](const auto&) {
            events.push_back(event(HubTarget::ToClient, client,
                                   ServerMessage::Refused{"managing files and libraries needs a connection of its own"}));
            return std::move(events);
          },
      },
      message.value);
}

std::vector<HubEvent> hub_leave(HubDocument& hub, std::uint32_t client, ConnectionId connection) {
  auto bound = hub.connections.find(client);
  // A leave for a connection that has since been replaced must not throw out the client's newer
  // one, so it has no effect and yields no events.
  if (bound != hub.connections.end() && bound->second != connection) return {};
  if (bound != hub.connections.end()) hub.connections.erase(bound);

  hub.presence.erase(client);
  hub.seen.erase(client);
  hub.view_only.erase(client);
  hub.signal_clients.erase(client);
  if (hub.spotlight_on && hub.spotlight_owner == client) hub.spotlight_on = false;
  // If the client wasn't joined there is nobody to announce. Its entry in clients stays, which is
  // what makes a later resume possible.
  if (hub.peers.erase(client) == 0) return {};
  std::vector<HubEvent> events;
  events.push_back(event(HubTarget::ToOthers, client, ServerMessage::PeerLeft{client}));
  return events;
}

std::optional<Signal> sanitize_signal(Signal signal) {
  if (signal.kind.size() + signal.text.size() > kMaxSignalBytes) return std::nullopt;
  if (signal.kind == "chat") {
    std::string cleaned;
    std::size_t chars = 0;
    // The limit counts code points, not bytes, and cuts off the rest of a longer text instead of
    // refusing it.
    for (std::size_t pos = 0; pos < signal.text.size() && chars < kMaxChatChars; ++chars) {
      const auto decoded = base::utf8::decode(signal.text, pos);
      const char32_t cp = decoded.code_point;
      // Control characters, line breaks among them, become spaces: "a\nb" turns into "a b".
      if (cp < 0x20 || (cp >= 0x7F && cp <= 0x9F)) {
        cleaned.push_back(' ');
      } else {
        base::utf8::append(cleaned, cp);
      }
      // Moves on by at least one byte, so the loop ends even if decoding reports a length of 0.
      pos += decoded.length > 0 ? decoded.length : 1;
    }
    // Trimming comes after the replacement so that control characters at the ends go too. A text
    // made only of them ends up empty but is still passed on.
    signal.text = std::string(base::utf8::trim_white_space(cleaned));
    return signal;
  }
  if (signal.kind == "ready") return signal.text.empty() ? std::optional<Signal>(std::move(signal)) : std::nullopt;
  if (signal.kind == "spotlight") {
    if (signal.text == "on" || signal.text.empty()) return signal;
    return std::nullopt;
  }
  // Unknown kinds are dropped, so a new kind needs its own branch here before it can be relayed.
  return std::nullopt;
}

Signal ready_signal() { return Signal{"ready", ""}; }

Signal spotlight_signal(bool on) { return Signal{"spotlight", on ? "on" : ""}; }

bool has_feature(std::string_view features, std::string_view word) {
  std::size_t pos = 0;
  std::size_t word_start = 0;
  bool in_word = false;
  // Runs one step past the end, where an imagined space closes the last word. In "chat signals"
  // the word starts at 5 and is compared at position 12, the text's size. Only whole words match,
  // so "signals2" doesn't count as "signals".
  while (pos <= features.size()) {
    bool space = true;
    std::size_t len = 1;
    if (pos < features.size()) {
      const auto decoded = base::utf8::decode(features, pos);
      space = base::utf8::is_white_space(decoded.code_point);
      len = decoded.length > 0 ? decoded.length : 1;
    }
    if (space) {
      if (in_word && features.substr(word_start, pos - word_start) == word) return true;
      in_word = false;
    } else if (!in_word) {
      in_word = true;
      word_start = pos;
    }
    pos += len;
  }
  return false;
}

}  // namespace sketvane::collab
