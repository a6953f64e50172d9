/*
 * Holds what waits for the engine behind one mutex: a capped queue of events and, beside it, a map
 * with one presence per client. Posting changes these under the lock, and the wake-up is called
 * only after the lock is released. Taking empties both at once and puts the result together
 * afterwards.
 */
#include "collab_net/inbox.hpp"

#include <deque>
#include <map>
#include <mutex>
#include <utility>

#include "base/log.hpp"

namespace sketvane::collab_net {

struct Inbox::State {
  std::mutex mutex;
  std::deque<engine::NetEvent> queue;
  std::map<std::uint32_t, collab::Presence> presences;
  WakeUp wake;
};

// The wake-up is set here and never changed, so it can be read later without the lock.
Inbox::Inbox(WakeUp wake) : state_(std::make_shared<State>()) { state_->wake = std::move(wake); }

void Inbox::push(engine::NetEvent event) const {
  push_without_waking(std::move(event));
  wake();
}

void Inbox::push_without_waking(engine::NetEvent event) const {
  std::lock_guard lock(state_->mutex);
  // `take` hands out presences after the queued events, so one kept past its client's leave would
  // arrive behind the `PeerLeft`.
  if (const auto* left = std::get_if<engine::NetEvent::PeerLeft>(&event.value))
    state_->presences.erase(left->client_id);
  if (state_->queue.size() >= kInboxCapacity) {
    state_->queue.pop_front();
    base::logger("sketvane_collab_net::inbox")
        ->warn("live session: {} events not taken; dropping the oldest", kInboxCapacity);
  }
  state_->queue.push_back(std::move(event));
}

void Inbox::wake() const {
  // Outside the lock: the wake-up may take locks of its own, or post again.
  if (state_->wake) state_->wake();
}

void Inbox::put_presence(std::uint32_t client_id, collab::Presence presence) const {
  {
    std::lock_guard lock(state_->mutex);
    state_->presences.insert_or_assign(client_id, std::move(presence));
  }
  if (state_->wake) state_->wake();
}

bool Inbox::full() const {
  std::lock_guard lock(state_->mutex);
  return state_->queue.size() >= kInboxCapacity;
}

std::vector<engine::NetEvent> Inbox::take() const {
  std::deque<engine::NetEvent> queued;
  std::map<std::uint32_t, collab::Presence> presences;
  {
    // Posters wait only for two swaps; the allocation and the moves happen after the lock is
    // released.
    std::lock_guard lock(state_->mutex);
    queued.swap(state_->queue);
    presences.swap(state_->presences);
  }
  std::vector<engine::NetEvent> out;
  out.reserve(queued.size() + presences.size());
  for (engine::NetEvent& event : queued) out.push_back(std::move(event));
  for (auto& [client_id, presence] : presences)
    out.push_back(engine::NetEvent{engine::NetEvent::Presence{client_id, std::move(presence)}});
  return out;
}

}  // namespace sketvane::collab_net
