#pragma once

// The one road from every network thread to the engine: threads post
// events, and once per frame the engine takes them all. At most
// `kInboxCapacity` events wait (the oldest go first, with a warning each),
// so a stalled user interface pins down bounded memory; presences of other
// participants are not queued but kept, the newest per client, and handed
// out after the queued events.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "collab/wire_records.hpp"
#include "engine/core/server_request.hpp"

namespace sketvane::collab_net {

// Asks the program's user interface to run a frame soon, so that it takes
// what waits; callable from any thread.
using WakeUp = std::function<void()>;

inline constexpr std::size_t kInboxCapacity = 10'000;

// A handle: copies share one inbox, which lives as long as its last copy.
// Any thread may push and put; one thread takes.
class Inbox {
 public:
  explicit Inbox(WakeUp wake = {});

  // Queues one event; a `PeerLeft` also forgets that client's kept
  // presence. Then calls the wake-up, outside the lock.
  void push(engine::NetEvent event) const;
  // Queues one event as `push` does, without calling the wake-up: the
  // caller calls `wake` once it has done what should not wait for it.
  void push_without_waking(engine::NetEvent event) const;
  // Calls the wake-up.
  void wake() const;
  // Keeps the newest presence of one client, then calls the wake-up.
  void put_presence(std::uint32_t client_id, collab::Presence presence) const;
  // Everything held: the queued events oldest first, then one
  // `NetEvent::Presence` per kept client in ascending client id. Calls
  // nothing.
  std::vector<engine::NetEvent> take() const;
  // Whether `kInboxCapacity` events wait: the taker is not taking them, and
  // the next push drops the oldest.
  bool full() const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace sketvane::collab_net
