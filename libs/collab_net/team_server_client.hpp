#pragma once

// The engine's network services: the live sessions it hosts, each under the
// engine's session id with an inbox of its own, and the requests to team
// servers: each runs on a "server-request" thread of its own and each
// background library fetch on a "library-fetch" thread; their results wait
// in the shared inbox. The engine drains every inbox on its own thread.

#include <atomic>
#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "collab_net/guest.hpp"
#include "collab_net/hub.hpp"
#include "collab_net/inbox.hpp"
#include "collab_net/net_limits.hpp"
#include "collab_net/team_server_requests.hpp"
#include "engine/core/server_request.hpp"

namespace sketvane::collab_net {

class TeamServerClient final : public engine::NetServices {
 public:
  // Applied to every join's configuration before its thread starts; the
  // limits are set after it, so it can't change them.
  using ConfigHook = std::function<GuestConfig(GuestConfig)>;

  // `hub_services` are what each hosted hub gets; its limits and wake-up
  // are this object's own.
  explicit TeamServerClient(NetLimits limits = {}, WakeUp wake = {}, HubServices hub_services = {},
                            ConfigHook hook = {});
  // Stops every session in ascending id without waiting for any, then waits
  // for the threads still running: a stop ends a guest's connecting or
  // waiting at once and its leaving within a second; request threads are
  // bounded by their time-outs. No thread outlives the object.
  ~TeamServerClient() override;

  bool can_host() const override { return true; }
  std::expected<engine::SessionRecord, std::string> host(engine::SessionId session,
                                                         engine::HostRequest request) override;
  std::expected<void, std::string> join(engine::SessionId session, std::string invite, std::string display_name,
                                        std::optional<collab::ResumeRecord> resume) override;
  // The key is the request's or the address's, trimmed; a blank one counts
  // as none, and the file is then kept as an open server allows.
  std::expected<void, std::string> publish(engine::SessionId session, engine::PublishRequest request) override;
  engine::ServerReply run_request(engine::ServerRequest request) override;
  bool spawn_request(std::uint64_t job_id, engine::ServerRequest request) override;
  // Ignored while an earlier background fetch still runs.
  void fetch_team_libraries(std::vector<engine::TeamLibraryFetch> libraries) override;
  void stop_session(engine::SessionId session) override;
  void send_presence(engine::SessionId session, const collab::Presence& presence) override;
  void send_to_session(engine::SessionId session, collab::ClientMessage message) override;
  engine::NetResults take_results() override;

  // The sessions kept, in ascending id.
  std::vector<engine::SessionId> sessions() const;

 private:
  // A joined session's thread and its command queue.
  struct GuestHandle {
    std::shared_ptr<GuestQueue> commands;
    std::jthread thread;
    std::shared_ptr<std::atomic<bool>> done;
    // A publication's exchanges with its server: leaving lets them finish,
    // so that their reports still come; only the end of this object cuts
    // them short.
    std::shared_ptr<StopRequest> exchanges;
  };
  struct NetSession {
    std::unique_ptr<HubHandle> hub;
    std::optional<GuestHandle> guest;
    Inbox inbox;
    // A publication: stopped before its thread ended, its reports are still
    // taken, since a file it kept carries an owner token nothing else has.
    bool publication = false;
  };
  // The inbox of a publication that was stopped, until its thread ended and
  // the inbox was emptied.
  struct Draining {
    engine::SessionId id = 0;
    Inbox inbox;
    std::shared_ptr<std::atomic<bool>> done;
  };
  // Starts a guest session's thread `name` running `body` and keeps it
  // under `id`; the configuration hook and this object's limits are
  // applied to `config` first.
  std::expected<void, std::string> start_session(
      engine::SessionId id, std::string name, GuestConfig& config,
      std::function<void(const GuestConfig&, Inbox, std::shared_ptr<GuestQueue>)> body);
  // Keeps `session` under `id`, then stops the one it replaces.
  void keep(engine::SessionId id, NetSession session);
  // Sends the stop; a guest thread that still runs is kept among the
  // leaving ones until it ends.
  void stop_net_session(NetSession& session);
  // Takes the session out of the table and stops it.
  void stop(engine::SessionId session);

  struct Shared {
    explicit Shared(WakeUp wake) : inbox(std::move(wake)) {}
    Inbox inbox;
    std::atomic<bool> fetching{false};
  };
  struct Worker {
    std::jthread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };
  // Starts a named thread for `work`; the system's text when it can't.
  std::optional<std::string> start(std::string name, std::function<void()> work);

  NetLimits limits_;
  WakeUp wake_;
  ConfigHook hook_;
  HubServices hub_services_;
  std::map<engine::SessionId, NetSession> sessions_;
  // Stopped guests whose threads had not ended yet.
  std::vector<GuestHandle> leaving_;
  std::vector<Draining> draining_;
  std::shared_ptr<Shared> shared_;
  std::mutex workers_mutex_;
  std::vector<Worker> workers_;
};

}  // namespace sketvane::collab_net
