/*
 * Carries requests from the connection threads to the UI's held list, tying each call's answer to
 * the promise its connection thread waits on.
 */
#include "sketvane/control_bridge.hpp"

#include <algorithm>
#include <mutex>

namespace sketvane::app {

ui::control::ControlCall to_control_call(ControlRequestPtr request) {
  ui::control::ControlCall call;
  call.method = request->method;
  call.id = request->id;
  call.params = request->params;
  call.abandoned = request->abandoned;
  // The lambda owns the request, so dropping it unanswered breaks the promise and ends the
  // connection thread's wait early.
  std::shared_ptr<ControlRequest> shared(std::move(request));
  call.answer = [shared](ui::control::Outcome outcome) {
    try {
      shared->reply.set_value(ControlReply{shared->id, std::move(outcome)});
    } catch (const std::future_error&) {
      // Answered before: the connection has its reply.
    }
  };
  return call;
}

void take_control_requests(ControlQueue& queue, std::vector<ui::control::ControlCall>& held) {
  std::erase_if(held, [](const ui::control::ControlCall& call) { return call.is_abandoned(); });
  std::lock_guard lock(queue.mutex);
  // Nulls go too, since to_control_call dereferences the request.
  std::erase_if(queue.requests, [](const ControlRequestPtr& r) { return !r || r->abandoned->load(); });
  // The comparison keeps the unsigned subtraction from wrapping; with 6 held and 5 queued, 2 move
  // and 3 stay queued.
  const std::size_t room = held.size() >= kMaxHeldControlRequests ? 0 : kMaxHeldControlRequests - held.size();
  const std::size_t k = std::min(room, queue.requests.size());
  for (std::size_t i = 0; i < k; ++i) {
    held.push_back(to_control_call(std::move(queue.requests.front())));
    queue.requests.pop_front();
  }
}

}  // namespace sketvane::app
