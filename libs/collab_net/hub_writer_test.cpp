// The connection writer over a socket pair: frames in order, the close
// sequence with the hub's codes and reasons, and the ends of its life.

#include <gtest/gtest.h>

#include <sys/socket.h>

#include "base/utf8.hpp"
#include "collab_net/hub_state_p.hpp"
#include "collab_net/hub_test_support.hpp"

namespace sketvane::collab_net::testing {
namespace {

using namespace hub_detail;

// Runs a real writer thread on one end of a socket pair while the test reads the other end as the
// websocket peer. Members are destroyed in reverse order, so the thread is joined first, while the
// handle may still hold its sender. For that join to return, a test has to bring the writer to its
// end beforehand, with a close request or by resetting the handle's queue.
struct WriterRig {
  WriterRig(std::size_t capacity = 16) {
    int pair[2];
    EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    peer = WsClient::adopt(pair[1]);
    socket = Fd(pair[0]);
    auto transport = wrap_transport(socket.get());
    EXPECT_TRUE(transport.has_value());
    auto [sender, receiver] = make_channel<WriterItem>(capacity);
    handle = WriterHandle{std::move(sender), new_counter(), new_counter(), new_counter()};
    auto started = spawn_connection_writer(std::move(receiver), *transport, *socket.duplicate());
    EXPECT_TRUE(started.has_value());
    thread = std::move(*started);
  }
  // Each call makes a new `ChargeRecord`, so each text is charged as a frame of its own.
  QueueOutcome queue(std::string text) {
    auto bytes = std::make_shared<const std::vector<std::uint8_t>>(text.begin(), text.end());
    ChargeRecord record;
    return try_queue(handle, bytes, record, false);
  }
  Fd socket;
  WsClient peer;
  WriterHandle handle;
  HubThread thread;
};

TEST(HubWriter, FramesThenTheCloseRequestAndNothingAfterIt) {
  WriterRig rig;
  for (const char* text : {"one", "two", "three"}) EXPECT_EQ(rig.queue(text), QueueOutcome::Queued);
  // The request waits in the same queue as the three frames and behind them, which is why the peer
  // reads them first. The outcome of the late frame is ignored, because the writer may or may not
  // be done with the queue by then.
  ASSERT_EQ(rig.handle.queue.try_push(WriterItem{CloseRequest{CloseFrame{1008, "go away"}}}), PushResult::Ok);
  (void)rig.queue("late");
  for (const char* text : {"one", "two", "three"}) {
    auto frame = rig.peer.read_frame();
    ASSERT_TRUE(frame.has_value());
    EXPECT_EQ(frame->opcode, 2);
    EXPECT_EQ(std::string(frame->payload.begin(), frame->payload.end()), text);
  }
  auto close = rig.peer.read_frame();
  ASSERT_TRUE(close.has_value());
  EXPECT_EQ(close->opcode, 8);
  EXPECT_EQ(close->close_code(), 1008);
  EXPECT_EQ(close->close_reason(), "go away");
  // The sending side is shut: the stream ends, with no late frame.
  EXPECT_FALSE(rig.peer.read_frame().has_value());
  // Joining before the counters are read means the writer can no longer change them.
  rig.handle.queue.reset();
  rig.thread.join();
  // Every charge went back, the dropped frame's too.
  EXPECT_EQ(rig.handle.connection_queued->load(), 0u);
  EXPECT_EQ(rig.handle.hub_queued->load(), 0u);
}

TEST(HubWriter, ReleasedHandlesCloseWith1000AndASilentPeerEndsItAfterTwoSeconds) {
  {
    WriterRig rig;
    rig.handle.queue.reset();
    auto close = rig.peer.read_frame();
    ASSERT_TRUE(close.has_value());
    EXPECT_EQ(close->close_code(), 1000);
    EXPECT_EQ(close->close_reason(), "");
    rig.thread.join();
  }
  // This time a sender stays alive, so the channel does not close by itself; the close request and
  // the wait for the peer have to end the thread.
  WriterRig rig;
  Sender<WriterItem> held = rig.handle.queue;  // someone still holds a sender
  ASSERT_EQ(rig.handle.queue.try_push(WriterItem{CloseRequest{CloseFrame{1001, "The host ended the session"}}}),
            PushResult::Ok);
  const auto sent = std::chrono::steady_clock::now();
  auto close = rig.peer.read_frame();
  ASSERT_TRUE(close.has_value());
  EXPECT_EQ(close->close_code(), 1001);
  rig.thread.join();
  const auto took = std::chrono::steady_clock::now() - sent;
  // The clock starts after the push, when the writer may already be waiting, so the bound sits 100
  // ms under two seconds.
  EXPECT_GE(took, 1900ms);
}

TEST(HubWriter, ARefusalCutsALongReasonAtACharacterBoundary) {
  std::string reason;
  for (int i = 0; i < 100; ++i) reason += "\xC3\xA9";  // 200 bytes of two-byte characters
  WriterRig rig;
  refuse_connection(rig.handle, reason);
  auto refused = rig.peer.read_message();
  ASSERT_TRUE(refused.has_value());
  EXPECT_EQ(std::get<collab::ServerMessage::Refused>(refused->value).reason, reason);
  auto close = rig.peer.read_frame();
  ASSERT_TRUE(close.has_value());
  EXPECT_EQ(close->close_code(), 1008);
  // A websocket control frame carries at most 125 bytes and the close code takes 2, which leaves
  // 123 for the reason. At two bytes a character, 61 characters fill 122, and a 123rd byte would
  // be half of the next one. The `Refused` message is not cut and carries all 200.
  EXPECT_EQ(close->close_reason(), reason.substr(0, 122));
  EXPECT_TRUE(base::utf8::is_valid(close->close_reason()));
}

TEST(HubWriter, AFullQueueRefusesAFrameAndKeepsNoBytesOfIt) {
  int pair[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  Fd a(pair[0]);
  Fd b(pair[1]);
  // No writer takes from this channel, so four frames fill it and the fifth is refused every time.
  auto [sender, receiver] = make_channel<WriterItem>(4);
  WriterHandle handle{std::move(sender), new_counter(), new_counter(), new_counter()};
  auto bytes = std::make_shared<const std::vector<std::uint8_t>>(100, 7);
  for (int i = 0; i < 4; ++i) {
    ChargeRecord record;
    EXPECT_EQ(try_queue(handle, bytes, record, false), QueueOutcome::Queued);
  }
  ChargeRecord record;
  EXPECT_EQ(try_queue(handle, bytes, record, false), QueueOutcome::CannotKeepUp);
  EXPECT_EQ(handle.connection_queued->load(), 400u);
  // Dropping the receiver destroys the four waiting items, which takes their 400 charged bytes
  // back to 0.
  receiver.reset();
  ChargeRecord after;
  EXPECT_EQ(try_queue(handle, bytes, after, false), QueueOutcome::Closed);
  EXPECT_EQ(handle.connection_queued->load(), 0u);
}

TEST(HubWriter, AnswersOfOneFrameChargeAnAddressAndTheHubOnce) {
  Counter address = new_counter();
  Counter hub = new_counter();
  std::vector<WriterHandle> handles;
  std::vector<Receiver<WriterItem>> receivers;
  for (int i = 0; i < 5; ++i) {
    auto [s, r] = make_channel<WriterItem>(8);
    handles.push_back(WriterHandle{std::move(s), new_counter(), address, hub, kUnlimited, 150, kUnlimited});
    receivers.push_back(std::move(r));
  }
  auto bytes = std::make_shared<const std::vector<std::uint8_t>>(100, 7);
  {
    ChargeRecord record;
    // One record serves all five calls, so only the first adds 100 bytes to the shared counters.
    // With a record each, the second call would reach 200, over the address budget of 150, as the
    // new record below does.
    for (auto& h : handles) EXPECT_EQ(try_queue(h, bytes, record, false), QueueOutcome::Queued);
    EXPECT_EQ(address->load(), 100u);
    EXPECT_EQ(hub->load(), 100u);
  }
  // Over the address budget now, except for a welcome.
  ChargeRecord next;
  EXPECT_EQ(try_queue(handles[0], bytes, next, false), QueueOutcome::CannotKeepUp);
  ChargeRecord welcome;
  welcome.address_exempt = true;
  EXPECT_EQ(try_queue(handles[0], bytes, welcome, false), QueueOutcome::Queued);
  receivers.clear();
  EXPECT_EQ(address->load(), 0u);
}

}  // namespace
}  // namespace sketvane::collab_net::testing
