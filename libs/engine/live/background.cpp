// The one place where finished network and background work enters the
// engine: requests resume their commands, fetched libraries go to the
// library cache, and live-session events go to their records; then the
// frame's live steps that depend on fresh session state run.

#include <algorithm>
#include <utility>
#include <variant>

#include "engine/core/library_fetch.hpp"
#include "engine/core/server_requests.hpp"
#include "engine/live/live.hpp"
#include "engine/live/live_recovery.hpp"

namespace sketvane::engine {

std::vector<FinishedCommand> apply_background_results(Engine& engine) {
  std::vector<FinishedCommand> finished;
  NetServices* net = engine.services().net.get();
  if (!net) return finished;
  NetResults results = net->take_results();
  if (results.empty()) return finished;
  for (auto& [session, event] : results) {
    if (auto* done = std::get_if<NetEvent::Answer>(&event.value)) {
      auto it = std::ranges::find_if(engine.waiting_commands,
                                     [&](const WaitingCommand& w) { return w.job_id == done->job_id; });
      if (it == engine.waiting_commands.end()) continue;
      std::string command = it->command;
      if (auto outcome = resume_waiting_command(engine, done->job_id, std::move(done->reply)))
        finished.push_back({std::move(command), std::move(*outcome)});
      continue;
    }
    if (auto* fetched = std::get_if<NetEvent::LibraryFetched>(&event.value)) {
      (void)store_library_answer(engine, fetched->link, std::move(fetched->reply));
      continue;
    }
    // A result for a session that has gone meanwhile is dropped unseen.
    apply_session_event(engine, session, std::move(event));
  }
  close_orphaned_sessions(engine);
  std::vector<SessionId> ids;
  for (const auto& [id, s] : engine.live.sessions) ids.push_back(id);
  for (SessionId id : ids) {
    live_check_in_step(engine, id);
    apply_followed_view(engine, id);
  }
  apply_recovered_changes(engine);
  return finished;
}

}  // namespace sketvane::engine
