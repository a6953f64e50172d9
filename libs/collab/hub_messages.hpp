#pragma once

// What the hub does with each message of a connected client: joining with a
// welcome and a catch-up, batches, presence, acknowledgements, pings,
// signals, and leaving. Every operation works on the HubDocument in memory
// and returns the messages to send; delivering them is the caller's.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "collab/hub_record.hpp"
#include "collab/wire_records.hpp"

namespace sketvane::collab {

struct JoinResult {
  std::uint32_t client = 0;
  std::vector<HubEvent> events;
};

// Admits a client on `connection`; the error is the text of the refusal,
// and on a refusal nothing of the hub changes. The name comes in already
// cleaned by the caller.
[[nodiscard]] std::expected<JoinResult, std::string> hub_join(HubDocument& hub, const ClientMessage::Hello& hello,
                                                              bool view_only, ConnectionId connection);

// Handles one message of a joined client. Never fails; refusals are events.
std::vector<HubEvent> hub_handle_message(HubDocument& hub, std::uint32_t client, const ClientMessage& message);

// The end of `connection` of a client. Nothing happens when the client has
// since rejoined on another connection: the newer connection owns it.
std::vector<HubEvent> hub_leave(HubDocument& hub, std::uint32_t client, ConnectionId connection);

// The checked and cleaned signal; none when it is invalid.
std::optional<Signal> sanitize_signal(Signal signal);
Signal ready_signal();
Signal spotlight_signal(bool on);

// Whether the white-space separated `features` hold `word` as a whole word
// (white space as Unicode defines it).
bool has_feature(std::string_view features, std::string_view word);

inline constexpr std::size_t kMaxKnownClients = 65536;
inline constexpr std::size_t kMaxSignalBytes = 1024;
inline constexpr std::size_t kMaxChatChars = 100;

}  // namespace sketvane::collab
