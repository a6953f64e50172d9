#pragma once

// The hub's tables and the commands that reach them, the driver that runs
// the hub's passes over them, and the connection side's shared parts. Only
// a thread that holds the driver's lock touches `HubState`.

#include <boost/asio/ip/address.hpp>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "collab/hub_record.hpp"
#include "collab/wire_records.hpp"
#include "collab_net/hub_net_p.hpp"
#include "collab_net/hub_thread_p.hpp"
#include "collab_net/inbox.hpp"
#include "collab_net/net_limits.hpp"
#include "collab_net/throttle.hpp"

namespace sketvane::collab_net::hub_detail {

struct HubCommand {
  struct NewConnection {
    WriterHandle writer;
    collab::ClientMessage first;
    Fd socket;
    std::uint64_t connection_id = 0;
    std::uint64_t size = 0;
    boost::asio::ip::address address;
  };
  struct ConnectionMessage {
    collab::ClientMessage message;
    std::uint64_t connection_id = 0;
    std::uint64_t size = 0;
  };
  struct ConnectionClosed {
    std::uint64_t connection_id = 0;
    // Why the guest left, when it said so in its close frame.
    std::string why;
  };
  struct HostPresence {
    collab::Presence presence;
  };
  struct HostMessage {
    collab::ClientMessage message;
  };
  struct Stop {};
  std::variant<NewConnection, ConnectionMessage, ConnectionClosed, HostPresence, HostMessage, Stop> value;
};

using HubSender = Sender<HubCommand>;
using HubReceiver = Receiver<HubCommand>;

struct HubSession {
  std::string key;
  collab::HubDocument history;
  std::map<std::uint32_t, std::uint64_t> clients;
  std::map<std::uint32_t, Throttle<collab::Presence>> presence_throttles;
  std::map<std::uint32_t, collab::Presence> last_presences;
  std::uint32_t host_client_id = 0;
  std::optional<Inbox> host_inbox;
  std::uint32_t guest_counter = 0;
};

struct HubConnection {
  struct Guest {
    std::uint32_t client_id = 0;
    std::string session_key;
  };
  struct Library {
    collab::Access access = collab::Access::Edit;
    std::string session_key;
  };
  struct PluginDirectory {};
  WriterHandle writer;
  std::variant<Guest, Library, PluginDirectory> kind;
  Fd socket;
  boost::asio::ip::address address;
};

struct OutboxItem {
  collab::HubEvent event;
  std::string session_key;
};

struct HubState {
  std::string session_id;
  std::string token;
  std::vector<OutboxItem> outbox;
  std::optional<std::string> host_session_key;
  Counter pending_bytes = new_counter();
  std::unordered_map<std::string, HubSession> sessions;
  std::unordered_map<std::uint64_t, HubConnection> connections;

  // The monotonic clock; tests set their own.
  std::function<Clock::time_point()> now = [] { return Clock::now(); };
  // Seen by tests: frames encoded, and the commands handled in each pass.
  std::uint64_t frames_encoded = 0;
  std::function<void(std::size_t)> on_pass;
};

// Runs the hub's passes over its state, one at a time under one lock: each
// pass takes up to `kPassCommands` waiting commands in the order they were
// queued, then hands on the presences that are due and sends the outbox.
// A connection thread that queues a command runs the passes itself when no
// other thread is running one, so that a batch is confirmed on the thread
// that read it, without waking another; "live-hub" runs the passes nobody
// else does: the host's commands, presences coming due, and what a
// connection thread left so as to go back to its own socket.
class HubDriver {
 public:
  HubDriver(std::shared_ptr<HubState> state, HubReceiver receiver);

  // The "live-hub" body, until the hub is stopped or every sender is gone.
  void run();
  // Queues a connection's command, then runs the passes if no other thread
  // is running one. Never waits for the lock.
  PushResult push(HubSender& sender, HubCommand command);

 private:
  void pass_locked();
  void end_locked();
  void help();

  std::mutex mutex_;
  // Null once the hub has ended.
  std::shared_ptr<HubState> state_;
  HubReceiver receiver_;
  // When "live-hub" wakes next for presences; none while it sleeps until a
  // command comes.
  std::optional<Clock::time_point> hub_wakes_at_;
};

// The parts every connection thread shares with the accept loop.
struct ConnectionShared {
  std::shared_ptr<std::atomic<std::uint64_t>> live_connections;
  HubSender hub;
  // Runs the passes a connection's commands call for; none to leave them
  // all to the thread that receives from `hub`.
  std::shared_ptr<HubDriver> driver;
  std::shared_ptr<AddressCounts> address_counts = std::make_shared<AddressCounts>();
  std::shared_ptr<AddressTrackers> address_trackers = std::make_shared<AddressTrackers>();
  std::shared_ptr<ReaderRegistry> readers = std::make_shared<ReaderRegistry>();
  Counter hub_queued = new_counter();
  Counter hub_reading = new_counter();
  Counter pending_bytes;
};

// ---- The hub's passes ----------------------------------------------------

// Queues a connection's command through the driver, or as it is without one.
PushResult push_to_hub(ConnectionShared& shared, HubCommand command);
void flush_outbox(HubState& state);
// Hands the history every held presence that is due now.
void presence_step(HubState& state);
void send_to_connection(HubState& state, std::uint64_t connection_id, const collab::ServerMessage& message);
void refuse_connection(WriterHandle& writer, const std::string& reason);
// Ends a connection; a guest's leaving reaches its session. `why` (the
// guest's own word on why it left) goes to the host first.
void remove_connection(HubState& state, std::uint64_t connection_id, std::string_view why = {});
void drop_connections(HubState& state, const std::vector<std::uint64_t>& ids);
std::optional<FrameBytes> encode_frame(const collab::ServerMessage& message);
bool queue_frame(HubState& state, std::uint64_t connection_id, const FrameBytes& frame, ChargeRecord& record,
                 std::vector<std::uint64_t>& shed);

// A name with white space trimmed from both ends, cut to its first
// `max_chars` characters.
std::string trimmed_name(std::string_view name, std::size_t max_chars);

// Admission and request connections.
void admit_connection(HubState& state, HubCommand::NewConnection command);
std::expected<collab::Access, std::string> check_invite(const HubState& state, const std::string& file,
                                                        const std::string& token);
void request_connection_message(HubState& state, std::uint64_t connection_id, const collab::ClientMessage& message);

// Session traffic.
void guest_message(HubState& state, std::uint64_t connection_id, const collab::ClientMessage& message);
void host_presence(HubState& state, collab::Presence presence);
void host_message(HubState& state, collab::ClientMessage message);
void hub_client_input(HubState& state, const std::string& key, std::uint32_t client,
                      const collab::ClientMessage& message);
void hub_presence(HubState& state, const std::string& key, std::uint32_t client, collab::Presence presence);
collab::Presence clean_presence(collab::Presence presence);

inline constexpr std::size_t kMaxPresenceSelection = 10000;
inline constexpr std::size_t kPassCommands = 256;

// ---- Connection threads ------------------------------------------------

// Whether a request line asks for the health probe: its path (the target
// up to any "?") is at least 8 bytes long and ends in "/healthz".
bool is_health_probe_line(std::string_view line);
// The client address an X-Forwarded-For value names: its first entry, an
// IPv4 or IPv6 address or socket address; none for a value holding a byte
// outside printable ASCII and tabs, or a first entry that is no address.
std::optional<boost::asio::ip::address> forwarded_address(std::string_view value);

// Starts "live-write": writes the queue's frames in order, then closes the
// connection politely (a close frame, the sending side shut, up to 2 s of
// draining) when asked to or when every sender is gone.
[[nodiscard]] std::expected<HubThread, std::string> spawn_connection_writer(
    Receiver<WriterItem> queue, std::shared_ptr<BlockingTransport> transport, Fd socket);

// The "live-conn" body: from the accepted socket to its end. Lowers the
// live connections on every path.
void serve_hub_connection(Fd socket, std::uint64_t connection_id, const NetLimits& limits,
                          ConnectionShared shared);

}  // namespace sketvane::collab_net::hub_detail
