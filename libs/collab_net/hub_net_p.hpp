#pragma once

// The pieces a hub's threads share: queues with many senders and one
// receiver, byte counters and the charges that give bytes back, the
// blocking socket stream of one connection with its read accounting, and the
// lock-protected tables of addresses and readers. Nothing here blocks on
// another thread's lock while it waits for a socket.

#include <boost/asio/buffer.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/address.hpp>
#include <boost/beast/core/role.hpp>
#include <boost/system/error_code.hpp>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <expected>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "collab_net/net_limits.hpp"
#include "collab_net/spin_wait_p.hpp"

namespace sketvane::collab_net::hub_detail {

using Clock = std::chrono::steady_clock;

// ---- Queues -----------------------------------------------------------------

enum class PushResult { Ok, Full, Closed };

// Many senders (every copy of a `Sender`), one receiver. The queue counts
// as closed for the receiver when every sender is gone, and for senders
// when the receiver is gone. A capacity of 0 is unbounded.
template <class T>
struct ChannelState {
  std::mutex mutex;
  std::condition_variable ready;
  std::deque<T> items;
  std::size_t capacity = 0;
  std::size_t senders = 0;
  bool receiver_gone = false;
  // Set by `Receiver::wake`, taken by the next `Receiver::wait`.
  bool woken = false;
};

template <class T>
class Sender {
 public:
  Sender() = default;
  explicit Sender(std::shared_ptr<ChannelState<T>> state) : state_(std::move(state)) { attach(); }
  Sender(const Sender& other) : state_(other.state_) { attach(); }
  Sender(Sender&& other) noexcept : state_(std::move(other.state_)) {}
  Sender& operator=(Sender other) noexcept {
    std::swap(state_, other.state_);
    return *this;
  }
  ~Sender() { reset(); }

  void reset() {
    if (!state_) return;
    {
      std::lock_guard lock(state_->mutex);
      --state_->senders;
    }
    state_->ready.notify_all();
    state_.reset();
  }
  explicit operator bool() const { return state_ != nullptr; }

  // Releases every item that waits, so that what they hold goes back now
  // rather than when the receiver gets round to it.
  void clear() {
    if (!state_) return;
    std::deque<T> dropped;
    std::lock_guard lock(state_->mutex);
    dropped.swap(state_->items);
  }

  // Never waits: a full queue refuses the item, which is released here.
  PushResult try_push(T item) {
    const PushResult pushed = try_push_unannounced(std::move(item));
    if (pushed == PushResult::Ok) state_->ready.notify_one();
    return pushed;
  }
  // As `try_push`, but a receiver that sleeps sleeps on: for a sender that
  // takes the item out itself, or makes sure another thread does.
  PushResult try_push_unannounced(T item) {
    if (!state_) return PushResult::Closed;
    std::lock_guard lock(state_->mutex);
    if (state_->receiver_gone) return PushResult::Closed;
    if (state_->capacity != 0 && state_->items.size() >= state_->capacity) return PushResult::Full;
    state_->items.push_back(std::move(item));
    return PushResult::Ok;
  }

 private:
  void attach() {
    if (!state_) return;
    std::lock_guard lock(state_->mutex);
    ++state_->senders;
  }
  std::shared_ptr<ChannelState<T>> state_;
};

template <class T>
class Receiver {
 public:
  enum class Status { Item, TimedOut, Closed };
  struct Popped {
    Status status = Status::Closed;
    std::optional<T> item;
  };

  Receiver() = default;
  explicit Receiver(std::shared_ptr<ChannelState<T>> state) : state_(std::move(state)) {}
  Receiver(Receiver&&) noexcept = default;
  Receiver& operator=(Receiver&&) noexcept = default;
  ~Receiver() { reset(); }

  // Ends the receiving side: senders see the queue closed, and what waits
  // in it is released.
  void reset() {
    if (!state_) return;
    std::deque<T> dropped;
    {
      std::lock_guard lock(state_->mutex);
      state_->receiver_gone = true;
      dropped.swap(state_->items);
    }
    state_.reset();
  }

  // Ends the receiving side as `reset` does, but keeps the queue: another
  // thread may be waiting on it, and wakes as it would for an item.
  void close() {
    std::deque<T> dropped;
    {
      std::lock_guard lock(state_->mutex);
      state_->receiver_gone = true;
      dropped.swap(state_->items);
    }
    state_->ready.notify_all();
  }

  // Waits, without taking anything, until an item waits (Item), every
  // sender is gone or the queue was closed (Closed), `wake` was called
  // (TimedOut, as when `deadline` passes).
  Status wait(std::optional<Clock::time_point> deadline) {
    std::unique_lock lock(state_->mutex);
    const auto ready = [&] {
      return !state_->items.empty() || state_->senders == 0 || state_->receiver_gone || state_->woken;
    };
    if (deadline) {
      (void)state_->ready.wait_until(lock, *deadline, ready);
    } else {
      state_->ready.wait(lock, ready);
    }
    state_->woken = false;
    if (!state_->items.empty()) return Status::Item;
    if (state_->senders == 0 || state_->receiver_gone) return Status::Closed;
    return Status::TimedOut;
  }
  // Ends a `wait` now, or the next one at once.
  void wake() {
    {
      std::lock_guard lock(state_->mutex);
      state_->woken = true;
    }
    state_->ready.notify_all();
  }
  bool has_items() {
    std::lock_guard lock(state_->mutex);
    return !state_->items.empty();
  }

  // The next item; waits until `deadline` when given, else without limit.
  Popped pop(std::optional<Clock::time_point> deadline = std::nullopt) {
    std::unique_lock lock(state_->mutex);
    const auto ready = [&] { return !state_->items.empty() || state_->senders == 0; };
    if (deadline) {
      if (!state_->ready.wait_until(lock, *deadline, ready)) return {Status::TimedOut, std::nullopt};
    } else {
      state_->ready.wait(lock, ready);
    }
    if (state_->items.empty()) return {Status::Closed, std::nullopt};
    Popped out{Status::Item, std::move(state_->items.front())};
    state_->items.pop_front();
    return out;
  }
  // The next item if one waits now.
  std::optional<T> try_pop() {
    std::lock_guard lock(state_->mutex);
    if (state_->items.empty()) return std::nullopt;
    std::optional<T> out(std::move(state_->items.front()));
    state_->items.pop_front();
    return out;
  }

 private:
  std::shared_ptr<ChannelState<T>> state_;
};

template <class T>
std::pair<Sender<T>, Receiver<T>> make_channel(std::size_t capacity = 0) {
  auto state = std::make_shared<ChannelState<T>>();
  state->capacity = capacity;
  return {Sender<T>(state), Receiver<T>(state)};
}

// ---- Counters and charges ------------------------------------------------

using Counter = std::shared_ptr<std::atomic<std::uint64_t>>;
inline Counter new_counter() { return std::make_shared<std::atomic<std::uint64_t>>(0); }

inline std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  return a > kUnlimited - b ? kUnlimited : a + b;
}
// Adds and gives the new total, the largest value when it overflows.
inline std::uint64_t add_to(std::atomic<std::uint64_t>& counter, std::uint64_t n) {
  return saturating_add(counter.fetch_add(n), n);
}

// Bytes charged to one counter, given back when the last holder lets go.
struct ByteCharge {
  ByteCharge(Counter c, std::uint64_t n) : counter(std::move(c)), bytes(n) {}
  ByteCharge(const ByteCharge&) = delete;
  ByteCharge& operator=(const ByteCharge&) = delete;
  ~ByteCharge() { counter->fetch_sub(bytes); }
  Counter counter;
  std::uint64_t bytes;
};

// The charges of one answer, shared by every queued copy of its frame: one
// per address counter and one on the hub's counter.
struct ChargeRecord {
  std::vector<std::pair<std::atomic<std::uint64_t>*, std::shared_ptr<ByteCharge>>> address_charges;
  std::shared_ptr<ByteCharge> hub_charge;
  bool address_exempt = false;
};

// ---- Writer items ------------------------------------------------------

using FrameBytes = std::shared_ptr<const std::vector<std::uint8_t>>;

// One binary message; its charges go back when it is written or dropped.
// A rest item stands for a message a hub pass began to send itself:
// what the socket did not take waits in the transport, and the writer
// sends that when it meets the item (or sooner, ahead of any other write).
struct FrameItem {
  FrameBytes bytes;
  Counter connection;  // holds `size` of this frame while queued; may be null
  std::uint64_t size = 0;
  std::shared_ptr<ByteCharge> hub;
  std::shared_ptr<ByteCharge> address;
  bool rest = false;

  FrameItem() = default;
  FrameItem(FrameBytes b, Counter c, std::uint64_t n, std::shared_ptr<ByteCharge> h, std::shared_ptr<ByteCharge> a)
      : bytes(std::move(b)), connection(std::move(c)), size(n), hub(std::move(h)), address(std::move(a)) {}
  FrameItem(FrameItem&& o) noexcept = default;
  FrameItem& operator=(FrameItem&& o) noexcept {
    release();
    bytes = std::move(o.bytes);
    connection = std::move(o.connection);
    size = o.size;
    hub = std::move(o.hub);
    address = std::move(o.address);
    rest = o.rest;
    return *this;
  }
  ~FrameItem() { release(); }
  void release() {
    if (connection) connection->fetch_sub(size);
    connection.reset();
    hub.reset();
    address.reset();
  }
};

struct CloseFrame {
  std::uint16_t code = 1000;
  std::string reason;
};
// A close request without a frame ends the writer at once.
struct CloseRequest {
  std::optional<CloseFrame> frame;
};

using WriterItem = std::variant<FrameItem, CloseRequest>;

class BlockingTransport;

// The sending side of a connection's writer queue and its byte counters.
struct WriterHandle {
  Sender<WriterItem> queue;
  Counter connection_queued;
  Counter address_queued;
  Counter hub_queued;
  std::uint64_t max_connection_queued_bytes = kUnlimited;
  std::uint64_t max_address_queued_bytes = kUnlimited;
  std::uint64_t max_queued_bytes = kUnlimited;
  // The connection's socket, which the hub's passes write to themselves while
  // nothing of the connection waits for its writer; none to always queue.
  std::shared_ptr<BlockingTransport> transport;
};

enum class QueueOutcome { Queued, CannotKeepUp, OverHub, Closed };

// Queues one encoded frame with accounting; `force` skips the hub-wide
// check. While none of the connection's frames waits or is being written,
// the frame goes straight to the socket as far as it takes it at once, and
// only what is left is queued: a message then reaches the guest without a
// wake-up of the writer thread. Never waits.
QueueOutcome try_queue(WriterHandle& handle, const FrameBytes& frame, ChargeRecord& record, bool force);

// ---- Sockets -------------------------------------------------------------

// One file descriptor, closed with its owner.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  Fd(Fd&& o) noexcept : fd_(std::exchange(o.fd_, -1)) {}
  Fd& operator=(Fd o) noexcept {
    std::swap(fd_, o.fd_);
    return *this;
  }
  ~Fd() { close(); }
  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  void close() noexcept;
  // A second handle of the same socket; the system's text on failure.
  [[nodiscard]] std::expected<Fd, std::string> duplicate() const;

 private:
  int fd_ = -1;
};

void shutdown_both(int fd) noexcept;
void shutdown_send(int fd) noexcept;
// Read and write time-outs in whole milliseconds, a remainder counting as
// one more; false when the system refuses (a zero time-out included).
bool set_read_timeout(int fd, std::chrono::nanoseconds timeout);
bool set_write_timeout(int fd, std::chrono::nanoseconds timeout);

// The IPv4 address inside an IPv4-mapped IPv6 address; others unchanged.
boost::asio::ip::address unmapped(const boost::asio::ip::address& address);
// "127.0.0.1:47900", "[::1]:80".
std::string socket_address_text(const boost::asio::ip::address& address, std::uint16_t port);

// One connected socket as a reader's and a writer's stream: each has a
// handle of its own, and whole writes of either happen under one lock, so
// the reader's control answers never split a writer's frame.
class BlockingTransport {
 public:
  int read_fd() const { return read_.get(); }
  int write_fd() const { return write_.get(); }
  // Writes the rest of a message begun without waiting, if any, then every
  // byte of the buffers, or fails with the socket's error. The caller holds
  // `write_mutex`.
  boost::system::error_code write_all_locked(std::span<const boost::asio::const_buffer> buffers);
  // After this, under the same lock, the close frame is out: nothing is
  // sent without waiting any more.
  void mark_closing_locked() { closing_ = true; }

  enum class Sent { Whole, Part, None };
  // Sends `frame` as one binary message without waiting: Whole when the
  // socket took all of it, Part when it took a beginning (the rest is kept
  // and goes out first with the next write under the lock), None when
  // nothing was sent: the lock is held elsewhere, a rest or the close is
  // ahead, or the socket takes nothing now.
  Sent send_without_waiting(const std::shared_ptr<const std::vector<std::uint8_t>>& frame);

  std::mutex write_mutex;

 private:
  friend std::expected<std::shared_ptr<BlockingTransport>, std::string> wrap_transport(int socket);
  Fd read_;
  Fd write_;
  // Under write_mutex: what a message sent without waiting has still to
  // send, the end of its header and its payload from `rest_from_` on.
  std::vector<std::uint8_t> rest_header_;
  std::shared_ptr<const std::vector<std::uint8_t>> rest_payload_;
  std::size_t rest_from_ = 0;
  bool closing_ = false;
};

// The header of an unmasked server frame of `size` payload bytes.
std::vector<std::uint8_t> server_frame_header(std::uint8_t opcode, std::uint64_t size);

// The stream of a plain TCP socket (the hub has no TLS): handles of its own
// for reading and writing; the system's text when they cannot be made.
[[nodiscard]] std::expected<std::shared_ptr<BlockingTransport>, std::string> wrap_transport(int socket);

// ---- Addresses and readers ---------------------------------------------------

struct AddressKey {
  bool v6 = false;
  std::array<std::uint8_t, 16> bytes{};
  std::uint8_t prefix = 32;
  std::uint32_t weight = 1;
  auto operator<=>(const AddressKey& o) const {
    return std::tie(v6, bytes, prefix) <=> std::tie(o.v6, o.bytes, o.prefix);
  }
  bool operator==(const AddressKey& o) const { return (*this <=> o) == 0; }
};

// IPv4: the address itself; IPv6: its /64, /56 and /48 networks.
std::vector<AddressKey> address_keys(const boost::asio::ip::address& address);

struct AddressCounts {
  std::mutex mutex;
  std::map<AddressKey, std::uint64_t> counts;
};

struct AddressTrackers {
  struct Entry {
    Counter queued = new_counter();
    Counter reading = new_counter();
  };
  std::mutex mutex;
  std::map<AddressKey, Entry> entries;
};

struct ReaderRegistry {
  struct Entry {
    Counter reading;
    std::shared_ptr<std::atomic<bool>> shed;
    Counter address_reading;
    Fd control;  // shuts the connection's socket down when it is shed
  };
  std::mutex mutex;
  std::map<std::uint64_t, Entry> entries;
};

// The counters a connection's reads are charged to.
struct ReadAccounting {
  Counter reading = new_counter();
  std::shared_ptr<std::atomic<bool>> shed = std::make_shared<std::atomic<bool>>(false);
  Counter address_reading;
  Counter hub_reading;
  std::shared_ptr<ReaderRegistry> registry;
  std::uint64_t connection_id = 0;
  std::uint64_t max_address_reading_bytes = kUnlimited;
  std::uint64_t max_reading_bytes = kUnlimited;
};

// The error of a read refused because the hub is reading too much at once.
const boost::system::error_category& busy_category();
inline boost::system::error_code busy_error() { return {1, busy_category()}; }
inline constexpr std::string_view kBusyText = "the server is busy reading from others: try again in a moment";

// The blocking stream under a hub connection's websocket: reads from the
// socket, charging the bytes of a message still being read to the
// connection, its address and the hub, and shedding the biggest reader when
// the hub is over its budget; writes whole buffers under the transport's
// lock. Bytes read ahead by the upgrade are served first.
class HubStream {
 public:
  using executor_type = boost::asio::io_context::executor_type;

  explicit HubStream(std::shared_ptr<BlockingTransport> transport);
  HubStream(HubStream&&) noexcept;
  HubStream& operator=(HubStream&&) = delete;
  ~HubStream();

  executor_type get_executor() noexcept;

  void set_prefix(std::vector<std::uint8_t> bytes) {
    prefix_ = std::move(bytes);
    prefix_used_ = 0;
  }
  // Enters the connection into the registry under its id (releasing an
  // older entry), with `control` as the handle that sheds it.
  void attach(ReadAccounting accounting, Fd control);
  // The message is complete: its bytes are no longer being read.
  void message_complete();
  // Reads fail as timed out once `deadline` has passed, however the bytes
  // trickle in: a peer that sends one byte every few seconds can't hold
  // a connection it has not been admitted to. None lifts it.
  void read_by(std::optional<Clock::time_point> deadline) { deadline_ = deadline; }

  template <class MutableBufferSequence>
  std::size_t read_some(const MutableBufferSequence& buffers, boost::system::error_code& ec) {
    for (auto it = boost::asio::buffer_sequence_begin(buffers); it != boost::asio::buffer_sequence_end(buffers);
         ++it) {
      boost::asio::mutable_buffer b(*it);
      if (b.size() != 0) return read_into(b, ec);
    }
    ec = {};
    return 0;
  }
  template <class MutableBufferSequence>
  std::size_t read_some(const MutableBufferSequence& buffers) {
    boost::system::error_code ec;
    const std::size_t n = read_some(buffers, ec);
    if (ec) throw boost::system::system_error(ec);
    return n;
  }
  template <class ConstBufferSequence>
  std::size_t write_some(const ConstBufferSequence& buffers, boost::system::error_code& ec) {
    std::vector<boost::asio::const_buffer> list;
    std::size_t total = 0;
    for (auto it = boost::asio::buffer_sequence_begin(buffers); it != boost::asio::buffer_sequence_end(buffers);
         ++it) {
      list.emplace_back(*it);
      total += list.back().size();
    }
    // The websocket layer's own close frames (after a failed read, or in
    // answer to the peer's close) never go out: the connection's writer
    // closes it, with the hub's code and reason, after any refusal it still
    // has to send.
    for (const auto& b : list) {
      if (b.size() == 0) continue;
      if (*static_cast<const std::uint8_t*>(b.data()) == 0x88) {
        ec = {};
        return total;
      }
      break;
    }
    std::lock_guard lock(transport_->write_mutex);
    ec = transport_->write_all_locked(list);
    return ec ? 0 : total;
  }
  template <class ConstBufferSequence>
  std::size_t write_some(const ConstBufferSequence& buffers) {
    boost::system::error_code ec;
    const std::size_t n = write_some(buffers, ec);
    if (ec) throw boost::system::system_error(ec);
    return n;
  }

  BlockingTransport& transport() { return *transport_; }
  const std::shared_ptr<BlockingTransport>& shared_transport() const { return transport_; }

 private:
  std::size_t read_into(boost::asio::mutable_buffer buffer, boost::system::error_code& ec);
  bool charge(std::uint64_t n);
  void release();

  std::shared_ptr<BlockingTransport> transport_;
  std::vector<std::uint8_t> prefix_;
  std::size_t prefix_used_ = 0;
  std::optional<ReadAccounting> accounting_;
  std::optional<Clock::time_point> deadline_;
  net_detail::SpinBudget spin_;
};

// The websocket layer's close after a failed read: the connection's own
// clean-up ends the socket.
inline void teardown(boost::beast::role_type, HubStream&, boost::system::error_code& ec) { ec = {}; }

}  // namespace sketvane::collab_net::hub_detail
