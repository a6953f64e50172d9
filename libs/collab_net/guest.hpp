#pragma once

// The guest's side of a live session, on a hub or a team server: one
// session thread owns the connection for the life of the session, keeps it
// alive across drops and resumes from the last sequence it saw. Its reads
// and writes run as operations on the thread's own io_context, so no two
// threads are ever inside one TLS session and a read that waits never
// delays a write. The engine's messages, presence and stop reach it through
// its command queue; everything it learns goes to the session's inbox.

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "collab/wire_records.hpp"
#include "collab_net/inbox.hpp"
#include "collab_net/net_limits.hpp"
#include "collab_net/server_channel.hpp"
#include "collab_net/team_server_requests.hpp"

namespace sketvane::collab_net {

struct GuestCommand {
  // The user's newest presence.
  struct Presence {
    collab::Presence presence;
  };
  // One message of the engine's (a batch, a signal, …).
  struct Send {
    collab::ClientMessage message;
  };
  struct Stop {};
  std::variant<Presence, Send, Stop> value;
};

// How one connection ended.
struct ConnectionEnd {
  // The link broke or the host closed it; another attempt may follow.
  struct Lost {
    std::string text;
  };
  // The host refused this guest or sent something this version can't take.
  struct Refused {
    std::string text;
  };
  // The host ended the session.
  struct Ended {
    std::string text;
  };
  // The session could not start.
  struct Failed {
    std::string text;
  };
  // The user left.
  struct Stopped {};
  std::variant<Lost, Refused, Ended, Failed, Stopped> value;
};

// The session's command queue: any thread pushes, the session thread takes.
// Closing it (its sender is gone) counts as a stop. A stop or the close
// also raises the queue's stop request, which ends a team-server exchange
// the session thread is waiting in.
class GuestQueue {
 public:
  void push(GuestCommand command);
  void close();
  // Everything queued, and whether the queue was closed.
  std::pair<std::vector<GuestCommand>, bool> take();
  // Called after every push and the close, under the queue's lock: it must
  // not block. The session thread sets it while it can take notices and
  // clears it before it ends.
  void set_notify(std::function<void()> notify);
  const std::shared_ptr<StopRequest>& stop_request() const { return stop_; }

 private:
  std::shared_ptr<StopRequest> stop_ = std::make_shared<StopRequest>();
  std::mutex mutex_;
  std::deque<GuestCommand> commands_;
  bool closed_ = false;
  std::function<void()> notify_;
};

// A close frame's code and reason as the end of a connection.
ConnectionEnd end_from_close(std::uint16_t code, std::string_view reason);

// The Hello of the next connection: the configuration's file, token and
// display name, no colour (the host chooses it), this program's version and
// capabilities, and the resume record when there is one.
collab::ClientMessage build_hello(const GuestConfig& config, const std::optional<collab::ResumeRecord>& resume);

// What the end of a connection means for the session.
struct JoinOutcome {
  // Post this event; the session is over.
  struct Final {
    engine::NetEvent event;
  };
  // The session is over; nothing to say.
  struct Silent {};
  // Connect again after this long.
  struct Retry {
    std::chrono::milliseconds delay;
  };
  std::variant<Final, Silent, Retry> value;
};

// The wait before reconnect attempt `attempt` (from 1): the first delay
// doubled for each attempt before it, at most the cap.
std::chrono::milliseconds backoff_delay(const ReconnectPolicy& policy, std::uint32_t attempt);

// Decides what follows a connection's end; a retry raises `attempts` and
// posts the reconnecting status.
JoinOutcome join_outcome(const ConnectionEnd& end, const GuestConfig& config, bool welcomed_before,
                         std::uint32_t& attempts, const Inbox& inbox);

// Runs one guest session to its end on the calling thread.
void run_guest(GuestConfig config, Inbox inbox, std::shared_ptr<GuestQueue> commands);

// The body of a join's "live-guest" thread: with a join code, first asks
// the server which file and token it stands for, then runs the session.
void run_live_guest(GuestConfig config, Inbox inbox, std::shared_ptr<GuestQueue> commands);

// What a publish hands its "live-publish" thread: the session to join
// once the file is kept (its server and display name; publishing fills in
// the file and its token), the server key if any, the file's name, the
// document and whether share links are made too.
struct LivePublish {
  GuestConfig config;
  std::optional<std::string> key;
  std::string name;
  std::shared_ptr<const doc::Document> document;
  bool make_links = false;
  // Ends the publication's exchanges wherever they wait, as the program
  // ends; none for exchanges nobody can stop. Leaving the session is no
  // such stop: the reports of a publication under way still come.
  std::shared_ptr<StopRequest> stop;
};

// Keeps the request's document on its server; on success the request's
// configuration names the new file and its edit link's token.
[[nodiscard]] std::expected<PublishedFile, std::string> publish_file(LivePublish& request);

// The body of a publish's "live-publish" thread: keeps the file, makes its
// links when asked, reports Hosting, Published and Links in that order
// (also when the user left meanwhile), then stays in the new file's
// session as a guest, unless the user left.
void run_live_publish(LivePublish request, Inbox inbox, std::shared_ptr<GuestQueue> commands);

// Whether a join code's answer names a file: an id of 1 to 64 and a token
// of 16 to 128 letters, digits, '-' and '_'.
bool is_file_answer(std::string_view file, std::string_view token);

}  // namespace sketvane::collab_net
