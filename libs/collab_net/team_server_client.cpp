/*
 * Runs the program's live sessions and its single server requests, and gathers what they report
 * for the caller to take. A session is either a hub hosted here or a guest thread that joins or
 * publishes, and it has an inbox of its own; single requests run on worker threads that report to
 * one shared inbox. take_results empties them all, with events from sessions listed by session id.
 * The session lists are used without a lock, so the calls that touch them must not overlap, while
 * the list of workers has a mutex. Stopping a guest doesn't wait for its thread: the handle is set
 * aside and joined once the thread is done, or at destruction.
 */
#include "collab_net/team_server_client.hpp"

#include <algorithm>
#include <system_error>
#include <utility>
#include <variant>

#include "base/log.hpp"
#include "base/quote_input.hpp"
#include "base/thread.hpp"
#include "base/utf8.hpp"

namespace sketvane::collab_net {

namespace {
// The reply a library fetch reports when the server's answer is of another kind.
constexpr std::string_view kSomethingElse = "the server answered something else";
}

// Members are initialised in the order the class declares them, so wake_ has to be declared before
// shared_: wake is copied into the one and then moved into the other.
TeamServerClient::TeamServerClient(NetLimits limits, WakeUp wake, HubServices hub_services, ConfigHook hook)
    : limits_(std::move(limits)),
      wake_(wake),
      hook_(std::move(hook)),
      hub_services_(std::move(hub_services)),
      shared_(std::make_shared<Shared>(std::move(wake))) {
  // Replaces whatever limits and wake-up the caller's hub services came with, so that hubs use the
  // same ones as guests.
  hub_services_.limits = limits_;
  hub_services_.wake = wake_;
}

// Guests are told to stop first and joined afterwards, so they wind down side by side instead of
// one after another.
TeamServerClient::~TeamServerClient() {
  for (const engine::SessionId id : sessions()) stop(id);
  // Nobody is left to take a publication's reports.
  for (const GuestHandle& guest : leaving_) {
    // Breaks off a server exchange that a publication is still waiting in, so the join below
    // needn't sit out its time-outs. An ordinary stop() doesn't do this, which leaves a stopped
    // publication free to finish its exchange.
    if (guest.exchanges) guest.exchanges->request();
  }
  leaving_.clear();  // joins
  std::lock_guard lock(workers_mutex_);
  workers_.clear();  // joins
}

// Returns a copy of the ids, so a caller can stop sessions while going through them, as the
// destructor does.
std::vector<engine::SessionId> TeamServerClient::sessions() const {
  std::vector<engine::SessionId> out;
  for (const auto& [id, session] : sessions_) out.push_back(id);
  return out;
}

// May move the guest's handle out of the session, so whatever is needed from it must be read
// before the call.
void TeamServerClient::stop_net_session(NetSession& session) {
  if (session.hub) stop_hub(*session.hub);
  // Drops guests set aside earlier whose threads have finished. Setting done is the last thing
  // such a thread does, so joining it takes next to no time.
  std::erase_if(leaving_, [](const GuestHandle& g) { return g.done->load(); });
  if (session.guest) {
    GuestHandle& guest = *session.guest;
    // Stop is queued before the queue is closed, so it is already there when the thread finds the
    // queue closed.
    guest.commands->push(GuestCommand{GuestCommand::Stop{}});
    guest.commands->close();
    // A thread that has ended is joined; one that still runs ends by itself
    // on the stop, without the caller waiting for it.
    if (!guest.done->load()) leaving_.push_back(std::move(guest));
  }
}

// An unknown id is ignored, so stopping twice does no harm.
void TeamServerClient::stop(engine::SessionId id) {
  auto it = sessions_.find(id);
  if (it == sessions_.end()) return;
  NetSession session = std::move(it->second);
  sessions_.erase(it);
  // A publication that is still running may have more to report, so its inbox is kept for
  // take_results under the same id. This has to come before stop_net_session, which moves the
  // guest handle away and leaves its done pointer empty.
  if (session.publication && session.guest && !session.guest->done->load())
    draining_.push_back(Draining{.id = id, .inbox = session.inbox, .done = session.guest->done});
  stop_net_session(session);
}

// Puts the session in place and then stops the one that had the id before. The older one's inbox
// goes with it, so its late reports aren't mixed with those of the new session under the same id.
void TeamServerClient::keep(engine::SessionId id, NetSession session) {
  std::optional<NetSession> older;
  if (auto it = sessions_.find(id); it != sessions_.end()) older = std::move(it->second);
  sessions_.insert_or_assign(id, std::move(session));
  if (older) stop_net_session(*older);
}

// The hub is started before anything is stored, so a failed start leaves a session already kept
// under this id running.
std::expected<engine::SessionRecord, std::string> TeamServerClient::host(engine::SessionId id,
                                                                         engine::HostRequest request) {
  auto started = start_hub(request, hub_services_);
  if (!started) return std::unexpected(std::move(started.error()));
  engine::SessionRecord record = started->record;
  keep(id, NetSession{.hub = std::move(started->hub), .guest = std::nullopt, .inbox = std::move(started->inbox)});
  return record;
}

std::expected<void, std::string> TeamServerClient::join(engine::SessionId id, std::string invite,
                                                        std::string display_name,
                                                        std::optional<collab::ResumeRecord> resume) {
  auto parsed = parse_invite_link(invite);
  if (!parsed) return std::unexpected(std::move(parsed.error()));
  // The link may hold a join code instead of a file and token; it is handed on for the guest
  // thread to deal with. The limits left blank here are filled in by start_session.
  GuestConfig config{.resume = resume,
                     .server = parsed->server,
                     .file = parsed->file,
                     .token = parsed->token,
                     .display_name = std::move(display_name),
                     .join_code = parsed->code,
                     .limits = {},
                     .reconnect = {}};
  return start_session(id, "live-guest", config, [](const GuestConfig& c, Inbox inbox, std::shared_ptr<GuestQueue> q) {
    run_live_guest(c, std::move(inbox), std::move(q));
  });
}

std::expected<void, std::string> TeamServerClient::publish(engine::SessionId id, engine::PublishRequest request) {
  auto server = parse_server_address(request.server);
  if (!server) return std::unexpected(std::move(server.error()));
  // The request's key comes first, then ?key= in the address. White space is trimmed and a blank
  // key counts as none. The address is consulted only when the request has no key at all: a
  // request key of two spaces with ?key=abc in the address ends as no key.
  std::optional<std::string> key = request.key;
  if (!key) key = query_value(*server, "key");
  if (key) key = std::string(base::utf8::trim_white_space(*key));
  if (key && key->empty()) key.reset();
  GuestConfig config{.resume = std::nullopt,
                     .server = *server,
                     .file = {},
                     .token = {},
                     .display_name = std::move(request.display_name),
                     .join_code = std::nullopt,
                     .limits = {},
                     .reconnect = {}};
  auto document = std::move(request.document);
  // Shared by the thread, which hands it to its server exchanges, and the session, through which
  // the destructor can end them.
  auto exchanges = std::make_shared<StopRequest>();
  auto started = start_session(id, "live-publish", config,
                       [key = std::move(key), name = std::move(request.name), document = std::move(document),
                        links = request.make_links,
                        exchanges](const GuestConfig& c, Inbox inbox, std::shared_ptr<GuestQueue> q) {
                         run_live_publish(LivePublish{.config = c, .key = key, .name = name, .document = document,
                                                      .make_links = links, .stop = exchanges},
                                          std::move(inbox), std::move(q));
                       });
  // On success start_session has stored the session, so at() finds it. The thread may be running
  // by now, but it has its own pointer to exchanges and doesn't read these fields.
  if (started) {
    NetSession& session = sessions_.at(id);
    session.publication = true;
    session.guest->exchanges = std::move(exchanges);
  }
  return started;
}

std::expected<void, std::string> TeamServerClient::start_session(
    engine::SessionId id, std::string name, GuestConfig& config,
    std::function<void(const GuestConfig&, Inbox, std::shared_ptr<GuestQueue>)> body) {
  // The hook may change the whole configuration, but the limits are set after it and so are always
  // this client's.
  if (hook_) config = hook_(std::move(config));
  config.limits = limits_;
  Inbox inbox(wake_);
  auto commands = std::make_shared<GuestQueue>();
  // Set by the thread as its last act. It is shared because the flag may be read from the session,
  // from leaving_ or from draining_.
  auto done = std::make_shared<std::atomic<bool>>(false);
  GuestHandle guest{.commands = commands, .thread = {}, .done = done};
  // A thread that can't be started is reported as an error before keep() is reached, so an earlier
  // session with this id goes on.
  try {
    guest.thread = base::start_named_thread(
        std::move(name), [config = std::move(config), body = std::move(body), inbox, commands, done] {
          // The thread works on its own copies of the configuration, inbox and queue pointer, not
          // on this object, so the session can be moved or erased meanwhile.
          body(config, inbox, commands);
          done->store(true);
        });
  } catch (const std::system_error& e) {
    return std::unexpected("can't start the connection: " + e.code().message());
  }
  keep(id, NetSession{.hub = nullptr, .guest = std::move(guest), .inbox = std::move(inbox)});
  return {};
}

void TeamServerClient::stop_session(engine::SessionId id) { stop(id); }

// Presence for a session that has gone is dropped without an error.
void TeamServerClient::send_presence(engine::SessionId id, const collab::Presence& presence) {
  auto it = sessions_.find(id);
  if (it == sessions_.end()) return;
  if (it->second.hub) it->second.hub->send_host_presence(presence);
  if (it->second.guest) it->second.guest->commands->push(GuestCommand{GuestCommand::Presence{presence}});
}

void TeamServerClient::send_to_session(engine::SessionId id, collab::ClientMessage message) {
  auto it = sessions_.find(id);
  if (it == sessions_.end()) return;
  // A session has a hub or a guest but not both, as host() and start_session() build it, so the
  // message is moved from once at most.
  if (it->second.hub) it->second.hub->send_host_message(std::move(message));
  if (it->second.guest) it->second.guest->commands->push(GuestCommand{GuestCommand::Send{std::move(message)}});
}

// Returns nothing when the thread has started and the error text when it hasn't. Each call first
// clears out workers that have finished, so the list doesn't grow with every request.
std::optional<std::string> TeamServerClient::start(std::string name, std::function<void()> work) {
  auto done = std::make_shared<std::atomic<bool>>(false);
  std::lock_guard lock(workers_mutex_);
  std::erase_if(workers_, [](const Worker& w) { return w.done->load(); });
  try {
    workers_.push_back(Worker{
        .thread = base::start_named_thread(std::move(name),
                                           [work = std::move(work), done] {
                                             work();
                                             done->store(true);
                                           }),
        .done = done,
    });
  } catch (const std::system_error& e) {
    return e.code().message();
  }
  return std::nullopt;
}

// Runs on the caller's thread and returns when the exchange is over; spawn_request is the way that
// doesn't block.
engine::ServerReply TeamServerClient::run_request(engine::ServerRequest request) {
  return run_server_request(request, limits_);
}

bool TeamServerClient::spawn_request(std::uint64_t job_id, engine::ServerRequest request) {
  // The work holds copies and the shared inbox, not this object.
  const auto failed = start("server-request", [shared = shared_, limits = limits_, job_id,
                                               request = std::move(request)] {
    engine::ServerReply reply = run_server_request(request, limits);
    shared->inbox.push(engine::NetEvent{engine::NetEvent::Answer{std::move(reply), job_id}});
  });
  // The job gets its answer even when its thread can't start.
  if (failed)
    shared_->inbox.push(engine::NetEvent{engine::NetEvent::Answer{
        std::unexpected("can't start a thread for the request: " + *failed), job_id}});
  // True even after a failed start, because the failure has been queued as the job's answer.
  return true;
}

void TeamServerClient::fetch_team_libraries(std::vector<engine::TeamLibraryFetch> libraries) {
  // One fetch at a time: exchange returns the old value, so a call made while one is running is
  // dropped. The empty list is tested first, since otherwise the flag would be set with no thread
  // to clear it.
  if (libraries.empty() || shared_->fetching.exchange(true)) return;
  const auto failed = start("library-fetch", [shared = shared_, limits = limits_,
                          libraries = std::move(libraries)] {
    for (const engine::TeamLibraryFetch& job : libraries) {
      engine::ServerRequest request{engine::ServerRequest::Library{
          .link = job.link,
          .operation = engine::LibraryFetch{.known_version = job.known_version, .local_state = job.local_state}}};
      engine::ServerReply reply = run_server_request(request, limits);
      // Starts out as an error, which stands if the reply is neither an error nor a library
      // answer.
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
  if (failed) {
    base::logger("sketvane_collab_net::link")->warn("team libraries: can't start a thread: {}", *failed);
    // Without this the flag would stay set and every later fetch would be dropped.
    shared_->fetching.store(false);
  }
}

engine::NetResults TeamServerClient::take_results() {
  engine::NetResults out = engine::shared_results(shared_->inbox.take());
  std::map<engine::SessionId, std::vector<engine::NetEvent>> drained;
  std::erase_if(draining_, [&](Draining& d) {
    // Read before the inbox is emptied. The other way round, a report pushed between the two steps
    // would be lost when the entry is removed.
    const bool ended = d.done->load();
    for (engine::NetEvent& event : d.inbox.take()) drained[d.id].push_back(std::move(event));
    return ended;
  });
  auto next = drained.begin();
  // Merges the stopped publications into the live sessions by id, which relies on sessions_ being
  // walked in ascending order. With drained ids 2 and 5 and a live session 3, the call for 3 gives
  // out 2, then 3 follows, and the last call, without an id, gives out 5.
  const auto drain_until = [&](std::optional<engine::SessionId> id) {
    for (; next != drained.end() && (!id || next->first < *id); ++next)
      for (engine::NetEvent& event : next->second) out.emplace_back(next->first, std::move(event));
  };
  for (auto& [id, session] : sessions_) {
    drain_until(id);
    for (engine::NetEvent& event : session.inbox.take()) out.emplace_back(id, std::move(event));
  }
  drain_until(std::nullopt);
  return out;
}

}  // namespace sketvane::collab_net
