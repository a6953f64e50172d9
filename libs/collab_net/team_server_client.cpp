#include "collab_net/team_server_client.hpp"

#include <algorithm>
#include <utility>
#include <variant>

#include "base/thread.hpp"

namespace sketvane::collab_net {

namespace {
constexpr std::string_view kSomethingElse = "the server answered something else";
}

TeamServerClient::TeamServerClient(NetLimits limits, WakeUp wake)
    : limits_(std::move(limits)), shared_(std::make_shared<Shared>(std::move(wake))) {}

TeamServerClient::~TeamServerClient() {
  std::lock_guard lock(workers_mutex_);
  workers_.clear();  // joins
}

void TeamServerClient::start(std::string name, std::function<void()> work) {
  auto done = std::make_shared<std::atomic<bool>>(false);
  std::lock_guard lock(workers_mutex_);
  std::erase_if(workers_, [](const Worker& w) { return w.done->load(); });
  workers_.push_back(Worker{
      .thread = base::start_named_thread(std::move(name),
                                         [work = std::move(work), done] {
                                           work();
                                           done->store(true);
                                         }),
      .done = done,
  });
}

engine::ServerReply TeamServerClient::run_request(engine::ServerRequest request) {
  return run_server_request(request, limits_);
}

bool TeamServerClient::spawn_request(std::uint64_t job_id, engine::ServerRequest request) {
  start("server-request", [shared = shared_, limits = limits_, job_id,
                           request = std::move(request)] {
    engine::ServerReply reply = run_server_request(request, limits);
    shared->inbox.push(engine::NetEvent{engine::NetEvent::Answer{std::move(reply), job_id}});
  });
  return true;
}

void TeamServerClient::fetch_team_libraries(std::vector<engine::LibraryFetchJob> libraries) {
  if (shared_->fetching.exchange(true)) return;
  start("library-fetch", [shared = shared_, limits = limits_,
                          libraries = std::move(libraries)] {
    for (const engine::LibraryFetchJob& job : libraries) {
      engine::ServerRequest request{engine::ServerRequest::Library{
          .link = job.link,
          .operation = engine::LibraryFetch{.known_version = job.known_version, .local_state = job.local_state}}};
      engine::ServerReply reply = run_server_request(request, limits);
      engine::NetEvent::LibraryFetched fetched{.link = job.link,
                                               .reply = std::unexpected(std::string(kSomethingElse))};
      if (!reply) {
        fetched.reply = std::unexpected(std::move(reply.error()));
      } else if (auto* library = std::get_if<engine::ServerAnswer::Library>(&reply->value)) {
        fetched.reply = std::move(library->answer);
      }
      shared->inbox.push(engine::NetEvent{std::move(fetched)});
    }
    shared->fetching.store(false);
  });
}

std::vector<engine::NetEvent> TeamServerClient::take_results() { return shared_->inbox.take(); }

}  // namespace sketvane::collab_net
