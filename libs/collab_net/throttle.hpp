#pragma once

// Lets one stream of values (a participant's presence) through at most once
// per interval without ever losing the newest: a value offered too soon is
// held, a newer one replaces it, and the held one goes as soon as the
// interval has passed. The owner passes the monotonic clock's `now` to every
// call, so one step hands the same instant to all its throttles; a throttle
// belongs to one thread.

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace sketvane::collab_net {

// The interval of every presence stream.
inline constexpr std::chrono::milliseconds kPresenceInterval{33};

template <class T>
class Throttle {
 public:
  using Clock = std::chrono::steady_clock;
  using Instant = Clock::time_point;

  explicit Throttle(Clock::duration interval) : interval_(interval) {}

  // The value when it may be sent now; otherwise it is held, in place of
  // any value held before.
  std::optional<T> offer(T value, Instant now) {
    if (last_release_ && elapsed_since_release(now) < interval_) {
      pending_ = std::move(value);
      return std::nullopt;
    }
    last_release_ = now;
    pending_.reset();
    return value;
  }

  // When the held value may go; none while nothing is held.
  std::optional<Instant> due_at() const {
    if (!pending_) return std::nullopt;
    return *last_release_ + interval_;
  }

  // The held value when it is due at `now`.
  std::optional<T> take_due(Instant now) {
    const std::optional<Instant> due = due_at();
    if (!due || *due > now) return std::nullopt;
    last_release_ = now;
    return std::exchange(pending_, std::nullopt);
  }

 private:
  Clock::duration elapsed_since_release(Instant now) const {
    return now < *last_release_ ? Clock::duration::zero() : now - *last_release_;
  }

  // Held only while `last_release_` is set: the first value goes at once.
  std::optional<T> pending_;
  Clock::duration interval_;
  std::optional<Instant> last_release_;
};

// Every due value of the throttles, in ascending client id.
template <class T>
std::vector<std::pair<std::uint32_t, T>> take_due_all(std::map<std::uint32_t, Throttle<T>>& throttles,
                                                      typename Throttle<T>::Instant now) {
  std::vector<std::pair<std::uint32_t, T>> out;
  for (auto& [client_id, throttle] : throttles)
    if (std::optional<T> value = throttle.take_due(now)) out.emplace_back(client_id, std::move(*value));
  return out;
}

// The earliest instant at which any of the throttles has a value due; none
// when none holds one. `throttles` is any range of throttles, or of pairs
// whose second member is one.
template <class Range>
auto earliest_due(const Range& throttles) -> std::optional<std::chrono::steady_clock::time_point> {
  std::optional<std::chrono::steady_clock::time_point> earliest;
  for (const auto& item : throttles) {
    const auto& throttle = [&]() -> const auto& {
      if constexpr (requires { item.second.due_at(); })
        return item.second;
      else
        return item;
    }();
    if (auto due = throttle.due_at(); due && (!earliest || *due < *earliest)) earliest = due;
  }
  return earliest;
}

}  // namespace sketvane::collab_net
