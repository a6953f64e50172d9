#pragma once

// The engine's network services for team servers: each request runs on a
// "server-request" thread of its own and each background library fetch on a
// "library-fetch" thread; their results wait in the shared inbox that the
// engine drains on its own thread.

#include <atomic>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "collab_net/inbox.hpp"
#include "collab_net/net_limits.hpp"
#include "collab_net/team_server_requests.hpp"
#include "engine/core/server_request.hpp"

namespace sketvane::collab_net {

class TeamServerClient final : public engine::NetServices {
 public:
  explicit TeamServerClient(NetLimits limits = {}, WakeUp wake = {});
  // Waits for the threads still running; each is bounded by the time-outs.
  ~TeamServerClient() override;

  engine::ServerReply run_request(engine::ServerRequest request) override;
  bool spawn_request(std::uint64_t job_id, engine::ServerRequest request) override;
  // Ignored while an earlier background fetch still runs.
  void fetch_team_libraries(std::vector<engine::LibraryFetchJob> libraries) override;
  // This object runs no live sessions.
  void stop_session(engine::SessionId) override {}
  std::vector<engine::NetEvent> take_results() override;

 private:
  struct Shared {
    explicit Shared(WakeUp wake) : inbox(std::move(wake)) {}
    Inbox inbox;
    std::atomic<bool> fetching{false};
  };
  struct Worker {
    std::jthread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };
  void start(std::string name, std::function<void()> work);

  NetLimits limits_;
  std::shared_ptr<Shared> shared_;
  std::mutex workers_mutex_;
  std::vector<Worker> workers_;
};

}  // namespace sketvane::collab_net
