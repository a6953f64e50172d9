/*
 * Moves hub frames over blocking sockets and keeps the byte counts that decide which connection
 * has to go. An outgoing frame is first offered to the socket without waiting; otherwise it is
 * charged to its connection, address and hub and queued for the writer. A frame the socket took
 * only in part stays in the transport under its write mutex, and the next blocking write finishes
 * it first. Incoming bytes are charged once a stream is attached and given back when a message
 * completes or the stream is released. The streams share a registry, through which one
 * connection's thread can shut down another's socket.
 */
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "base/log.hpp"
#include "collab_net/hub_net_p.hpp"
#include "collab_net/spin_wait_p.hpp"

namespace sketvane::collab_net::hub_detail {

namespace {

std::string system_text(int error) { return std::system_category().message(error); }

// Rounds up to whole milliseconds, because a zero timeval means no timeout at all: 0.4 ms becomes
// 1 ms, and 1500 ms becomes 1 s and 500000 us. Nothing left gives false, which read_into treats as
// timed out.
bool set_timeout(int fd, int option, std::chrono::nanoseconds timeout) {
  auto ms = std::chrono::ceil<std::chrono::milliseconds>(timeout).count();
  if (ms <= 0) return false;
  timeval tv{};
  tv.tv_sec = static_cast<time_t>(ms / 1000);
  tv.tv_usec = static_cast<suseconds_t>((ms % 1000) * 1000);
  return ::setsockopt(fd, SOL_SOCKET, option, &tv, sizeof tv) == 0;
}

class BusyCategory final : public boost::system::error_category {
 public:
  const char* name() const noexcept override { return "hub-busy"; }
  std::string message(int) const override { return std::string(kBusyText); }
};

boost::asio::io_context& idle_context() {
  // Only the synchronous websocket operations run on hub streams; the
  // executor they must name never runs anything.
  static boost::asio::io_context context;
  return context;
}

}  // namespace

// Error codes keep a pointer to their category, so this one object has to outlive them.
const boost::system::error_category& busy_category() {
  static const BusyCategory category;
  return category;
}

// The header is 2, 4 or 10 bytes, with the length in network byte order and no mask, as a server
// sends it. A binary frame of 300 bytes gets 82 7E 01 2C: 126 says that two length bytes follow,
// 127 that eight do.
std::vector<std::uint8_t> server_frame_header(std::uint8_t opcode, std::uint64_t size) {
  std::vector<std::uint8_t> h{static_cast<std::uint8_t>(0x80 | opcode)};
  if (size < 126) {
    h.push_back(static_cast<std::uint8_t>(size));
  } else if (size <= 0xFFFF) {
    h.push_back(126);
    h.push_back(static_cast<std::uint8_t>(size >> 8));
    h.push_back(static_cast<std::uint8_t>(size));
  } else {
    h.push_back(127);
    for (int shift = 56; shift >= 0; shift -= 8) h.push_back(static_cast<std::uint8_t>(size >> shift));
  }
  return h;
}

// The record belongs to one frame and is passed again for each connection the frame goes to, so
// its bytes count once per address and once for the hub however many queues hold it. Only the
// connection's own count grows each time. With force the hub's budget is skipped, but not the
// connection's or the address's.
QueueOutcome try_queue(WriterHandle& handle, const FrameBytes& frame, ChargeRecord& record, bool force) {
  const std::uint64_t n = frame->size();
  const std::uint64_t queued = handle.connection_queued->load();
  // An empty queue takes a frame of any size, or one larger than the limit could never be sent.
  // With a limit of 100, 500 bytes pass at 0 queued, while 50 bytes at 60 queued do not.
  if (queued > 0 && saturating_add(queued, n) > handle.max_connection_queued_bytes) return QueueOutcome::CannotKeepUp;

  // Only the hub's passes, one at a time, add to the connection's count,
  // and the writer takes a frame's bytes off only once it is written: at 0
  // nothing of this connection is ahead of the frame, so it may go out here
  // and now.
  bool rest = false;
  if (queued == 0 && handle.transport) {
    switch (handle.transport->send_without_waiting(frame)) {
      case BlockingTransport::Sent::Whole:
        // Nothing is charged here, as no queue holds the frame for this connection.
        return QueueOutcome::Queued;
      case BlockingTransport::Sent::Part:
        // The rest must still be charged and sent: the writer's item for
        // it holds the frame's bytes as any queued frame does.
        rest = true;
        force = true;
        break;
      case BlockingTransport::Sent::None:
        break;
    }
  }

  std::shared_ptr<ByteCharge> address_charge;
  if (!record.address_exempt) {
    auto held = std::find_if(record.address_charges.begin(), record.address_charges.end(),
                             [&](const auto& c) { return c.first == handle.address_queued.get(); });
    if (held != record.address_charges.end()) {
      address_charge = held->second;
    } else {
      const std::uint64_t at = handle.address_queued->load();
      if (at > 0 && saturating_add(at, n) > handle.max_address_queued_bytes) return QueueOutcome::CannotKeepUp;
      handle.address_queued->fetch_add(n);
      address_charge = std::make_shared<ByteCharge>(handle.address_queued, n);
      // Kept in the record even if the hub's check below answers OverHub, so a second try with the
      // same record finds this charge and does not count the address twice.
      record.address_charges.emplace_back(handle.address_queued.get(), address_charge);
    }
  }

  if (!record.hub_charge) {
    if (!force && saturating_add(handle.hub_queued->load(), n) > handle.max_queued_bytes) return QueueOutcome::OverHub;
    handle.hub_queued->fetch_add(n);
    record.hub_charge = std::make_shared<ByteCharge>(handle.hub_queued, n);
  }

  // Counted before the push: the writer may take the item at once, and subtracting first would
  // wrap the unsigned count.
  handle.connection_queued->fetch_add(n);
  FrameItem item(frame, handle.connection_queued, n, record.hub_charge, std::move(address_charge));
  item.rest = rest;
  switch (handle.queue.try_push(WriterItem{std::move(item)})) {
    case PushResult::Ok:
      return QueueOutcome::Queued;
    case PushResult::Full:
      // The queue is bounded in items as well as bytes, so many tiny frames can also fill it.
      return QueueOutcome::CannotKeepUp;
    case PushResult::Closed:
      return QueueOutcome::Closed;
  }
  return QueueOutcome::Closed;
}

void Fd::close() noexcept {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

std::expected<Fd, std::string> Fd::duplicate() const {
  const int copy = ::dup(fd_);
  if (copy < 0) return std::unexpected(system_text(errno));
  return Fd(copy);
}

// Shutdown acts on the socket and not on the one descriptor, so calling it through a duplicate
// also wakes a thread blocked in recv on another.
void shutdown_both(int fd) noexcept {
  if (fd >= 0) ::shutdown(fd, SHUT_RDWR);
}
void shutdown_send(int fd) noexcept {
  if (fd >= 0) ::shutdown(fd, SHUT_WR);
}
bool set_read_timeout(int fd, std::chrono::nanoseconds timeout) { return set_timeout(fd, SO_RCVTIMEO, timeout); }
bool set_write_timeout(int fd, std::chrono::nanoseconds timeout) { return set_timeout(fd, SO_SNDTIMEO, timeout); }

// An IPv4 peer on a dual-stack socket shows up as a mapped IPv6 address; without this it would get
// IPv6 prefix keys in address_keys, which mapped peers would share.
boost::asio::ip::address unmapped(const boost::asio::ip::address& address) {
  if (address.is_v6() && address.to_v6().is_v4_mapped()) {
    return boost::asio::ip::make_address_v4(boost::asio::ip::v4_mapped, address.to_v6());
  }
  return address;
}

std::string socket_address_text(const boost::asio::ip::address& address, std::uint16_t port) {
  if (address.is_v6()) return "[" + address.to_string() + "]:" + std::to_string(port);
  return address.to_string() + ":" + std::to_string(port);
}

BlockingTransport::Sent BlockingTransport::send_without_waiting(
    const std::shared_ptr<const std::vector<std::uint8_t>>& frame) {
  // The hub's pass must not wait for a writer blocked in a send, so a held lock means None. A
  // pending rest does too: a new frame would land in the middle of the unfinished one.
  std::unique_lock lock(write_mutex, std::try_to_lock);
  if (!lock.owns_lock() || closing_ || rest_payload_) return Sent::None;
  std::vector<std::uint8_t> header = server_frame_header(2, frame->size());
  std::array<iovec, 2> iov{iovec{header.data(), header.size()},
                           iovec{const_cast<std::uint8_t*>(frame->data()), frame->size()}};
  msghdr message{};
  message.msg_iov = iov.data();
  message.msg_iovlen = iov.size();
  // MSG_DONTWAIT covers this call alone and leaves the socket blocking for the writer.
  // MSG_NOSIGNAL turns a closed peer into an error instead of a SIGPIPE.
  const ssize_t sent = ::sendmsg(write_.get(), &message, MSG_NOSIGNAL | MSG_DONTWAIT);
  // An error is left to the writer, which meets it on its next write.
  if (sent <= 0) return Sent::None;
  const auto took = static_cast<std::size_t>(sent);
  const std::size_t head = header.size();
  if (took == head + frame->size()) return Sent::Whole;
  // For 300 bytes behind a 4-byte header, 2 bytes taken leave 2 of the header and the whole
  // payload; 104 taken leave no header and the payload from byte 100.
  if (took < head) {
    header.erase(header.begin(), header.begin() + static_cast<std::ptrdiff_t>(took));
    rest_header_ = std::move(header);
  }
  rest_payload_ = frame;
  rest_from_ = took > head ? took - head : 0;
  return Sent::Part;
}

// The caller must hold write_mutex, which guards the rest that send_without_waiting leaves. With
// no buffers given, this just finishes that rest.
boost::system::error_code BlockingTransport::write_all_locked(std::span<const boost::asio::const_buffer> buffers) {
  // A rest is written ahead of these, and let go of whatever happens: after
  // a failed write the connection is at its end.
  const std::vector<std::uint8_t> rest_header = std::exchange(rest_header_, {});
  const auto rest_payload = std::exchange(rest_payload_, nullptr);
  std::vector<iovec> iov;
  if (!rest_header.empty()) iov.push_back(iovec{const_cast<std::uint8_t*>(rest_header.data()), rest_header.size()});
  // False for an empty payload whose header was cut short: only header bytes are then owed.
  if (rest_payload && rest_from_ < rest_payload->size()) {
    iov.push_back(iovec{const_cast<std::uint8_t*>(rest_payload->data() + rest_from_), rest_payload->size() - rest_from_});
  }
  for (const auto& b : buffers) {
    if (b.size() != 0) iov.push_back(iovec{const_cast<void*>(b.data()), b.size()});
  }
  std::size_t first = 0;
  while (first < iov.size()) {
    msghdr message{};
    message.msg_iov = iov.data() + first;
    // The kernel refuses a call with more than IOV_MAX pieces, so a longer list goes out over
    // several.
    message.msg_iovlen = std::min<std::size_t>(iov.size() - first, IOV_MAX);
    const ssize_t sent = ::sendmsg(write_.get(), &message, MSG_NOSIGNAL);
    if (sent < 0) {
      if (errno == EINTR) continue;
      return {errno, boost::system::system_category()};
    }
    // Steps over the pieces sent whole and trims the one cut short: with pieces of 4 and 100 bytes
    // and 54 sent, the second goes on from byte 50.
    auto left = static_cast<std::size_t>(sent);
    while (first < iov.size() && left >= iov[first].iov_len) left -= iov[first++].iov_len;
    if (left > 0) {
      iov[first].iov_base = static_cast<char*>(iov[first].iov_base) + left;
      iov[first].iov_len -= left;
    }
  }
  return {};
}

// The caller keeps its own socket. The first duplicate is owned before the second is made, so a
// failure there closes it.
std::expected<std::shared_ptr<BlockingTransport>, std::string> wrap_transport(int socket) {
  auto transport = std::make_shared<BlockingTransport>();
  const int read = ::dup(socket);
  if (read < 0) return std::unexpected(system_text(errno));
  Fd read_fd(read);
  const int write = ::dup(socket);
  if (write < 0) return std::unexpected(system_text(errno));
  transport->read_ = std::move(read_fd);
  transport->write_ = Fd(write);
  return transport;
}

// An IPv4 address gives one key. An IPv6 address gives three, for its /64, /56 and /48, since one
// subscriber commonly has a whole /64 to pick addresses from. The copy takes 8, 7 and 6 bytes, so
// prefixes must be multiples of 8.
std::vector<AddressKey> address_keys(const boost::asio::ip::address& raw) {
  const boost::asio::ip::address address = unmapped(raw);
  std::vector<AddressKey> keys;
  if (address.is_v4()) {
    AddressKey key;
    const auto b = address.to_v4().to_bytes();
    std::copy(b.begin(), b.end(), key.bytes.begin());
    keys.push_back(key);
    return keys;
  }
  const auto b = address.to_v6().to_bytes();
  for (const auto& [prefix, weight] : {std::pair{64, 1u}, {56, 2u}, {48, 4u}}) {
    AddressKey key;
    key.v6 = true;
    key.prefix = static_cast<std::uint8_t>(prefix);
    key.weight = weight;
    std::copy(b.begin(), b.begin() + prefix / 8, key.bytes.begin());
    keys.push_back(key);
  }
  return keys;
}

HubStream::HubStream(std::shared_ptr<BlockingTransport> transport) : transport_(std::move(transport)) {}

// A moved-from optional still holds a value, so the accounting is exchanged for nullopt; otherwise
// the old stream's destructor would drop the registry entry this one relies on.
HubStream::HubStream(HubStream&& o) noexcept
    : transport_(std::move(o.transport_)),
      prefix_(std::move(o.prefix_)),
      prefix_used_(o.prefix_used_),
      accounting_(std::exchange(o.accounting_, std::nullopt)),
      deadline_(o.deadline_),
      spin_(o.spin_) {}

HubStream::~HubStream() { release(); }

HubStream::executor_type HubStream::get_executor() noexcept { return idle_context().get_executor(); }

void HubStream::attach(ReadAccounting accounting, Fd control) {
  // Must come before the new entry goes in, since with the same connection id it would erase that
  // one. Prefix bytes are never charged, attached or not.
  release();
  {
    std::lock_guard lock(accounting.registry->mutex);
    auto& entries = accounting.registry->entries;
    entries.erase(accounting.connection_id);
    entries.emplace(accounting.connection_id, ReaderRegistry::Entry{accounting.reading, accounting.shed,
                                                                    accounting.address_reading, std::move(control)});
  }
  accounting_ = std::move(accounting);
}

void HubStream::message_complete() {
  if (!accounting_) return;
  // The exchange hands each counted byte to one taker: if another thread sheds this connection
  // first, 0 comes back here and the shared totals are not lowered twice.
  const std::uint64_t held = accounting_->reading->exchange(0);
  accounting_->address_reading->fetch_sub(held);
  accounting_->hub_reading->fetch_sub(held);
}

void HubStream::release() {
  if (!accounting_) return;
  message_complete();
  {
    std::lock_guard lock(accounting_->registry->mutex);
    accounting_->registry->entries.erase(accounting_->connection_id);
  }
  accounting_.reset();
}

std::size_t HubStream::read_into(boost::asio::mutable_buffer buffer, boost::system::error_code& ec) {
  ec = {};
  if (prefix_used_ < prefix_.size()) {
    const std::size_t n = std::min(buffer.size(), prefix_.size() - prefix_used_);
    std::memcpy(buffer.data(), prefix_.data() + prefix_used_, n);
    prefix_used_ += n;
    return n;
  }
  if (accounting_ && accounting_->shed->load()) {
    ec = busy_error();
    return 0;
  }
  if (deadline_) {
    // The deadline is a fixed moment, so the timeout shrinks with each read: 5 s away and 3 s
    // spent leaves 2 s. Bytes arriving slowly do not extend it.
    const auto left = *deadline_ - Clock::now();
    if (left <= Clock::duration::zero() || !set_read_timeout(transport_->read_fd(), left)) {
      ec = boost::asio::error::timed_out;
      return 0;
    }
  }
  // A peer that answers within tens of microseconds is polled for before
  // the read blocks. A stop or a shed shuts the socket down, so the next
  // look finds its end, as the blocking read would.
  const int fd = transport_->read_fd();
  const auto asked = net_detail::SpinClock::now();
  ssize_t got = -1;
  const bool polled = net_detail::spin_until(spin_.next(), [&] {
    got = ::recv(fd, buffer.data(), buffer.size(), MSG_DONTWAIT);
    // Data, the peer's end and real errors finish the polling; "nothing yet" and an interrupted
    // call go on. EAGAIN after this point can therefore only be the blocking read's timeout.
    return got >= 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
  });
  if (!polled) {
    do {
      got = ::recv(fd, buffer.data(), buffer.size(), 0);
    } while (got < 0 && errno == EINTR);
  }
  spin_.waited(net_detail::SpinClock::now() - asked);
  if (got < 0) {
    ec = (errno == EAGAIN || errno == EWOULDBLOCK) ? boost::system::error_code(boost::asio::error::timed_out)
                                                   : boost::system::error_code(errno, boost::system::system_category());
    return 0;
  }
  if (got == 0) {
    ec = boost::asio::error::eof;
    return 0;
  }
  if (!charge(static_cast<std::uint64_t>(got))) {
    ec = busy_error();
    return 0;
  }
  return static_cast<std::size_t>(got);
}

// Counts bytes already received, then tests the limits. Over the address's limit only this
// connection fails. Over the hub's, the biggest reader is shed until the total fits: at a limit of
// 100 with 10 here and 60 and 35 elsewhere, shedding the 60 leaves 45. On false the bytes stay
// counted until message_complete or release.
bool HubStream::charge(std::uint64_t n) {
  if (!accounting_) return true;
  ReadAccounting& a = *accounting_;
  a.reading->fetch_add(n);
  const std::uint64_t address_total = add_to(*a.address_reading, n);
  const std::uint64_t hub_total = add_to(*a.hub_reading, n);
  if (address_total > a.max_address_reading_bytes) return false;
  if (hub_total <= a.max_reading_bytes) return true;

  // Held through the shutdown below: release needs this mutex to erase an entry, so the control
  // descriptor cannot be closed and its number reused meanwhile.
  std::lock_guard lock(a.registry->mutex);
  for (;;) {
    ReaderRegistry::Entry* biggest = nullptr;
    std::uint64_t biggest_id = 0;
    for (auto& [id, entry] : a.registry->entries) {
      if (entry.shed->load()) continue;
      if (biggest == nullptr || entry.reading->load() > biggest->reading->load()) {
        biggest = &entry;
        biggest_id = id;
      }
    }
    // This connection goes itself when it holds the most, and a biggest holder at 0 means shedding
    // would free nothing. Shed entries are skipped above, so the loop ends.
    if (biggest == nullptr || biggest_id == a.connection_id || biggest->reading->load() == 0) return false;
    base::logger("sketvane_collab_net::net")->info("event=shed conn={} reason=reading_bytes", biggest_id);
    // Set before the shutdown, so that a reader woken by it finds the flag on its next read and
    // reports busy.
    biggest->shed->store(true);
    const std::uint64_t held = biggest->reading->exchange(0);
    biggest->address_reading->fetch_sub(held);
    a.hub_reading->fetch_sub(held);
    shutdown_both(biggest->control.get());
    if (a.hub_reading->load() <= a.max_reading_bytes) return true;
  }
}

}  // namespace sketvane::collab_net::hub_detail
