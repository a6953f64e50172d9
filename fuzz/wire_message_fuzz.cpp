// A live-session or team-server frame from a peer. The first byte picks the
// reader: even for a client message (what a hub reads), odd for a server
// message (what a guest or a team-server request reads); the rest is the
// frame. A frame that decodes writes out again, and the written frame reads
// back and writes the same bytes once more; a server message's text form
// stays short. A tight memory budget, picked by the first byte's other
// bits, changes nothing but the outcome: the same message, or the budget's
// own failure.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

#include "collab/wire_codec.hpp"
#include "collab/wire_debug.hpp"
#include "fuzz_check.hpp"

namespace collab = sketvane::collab;

namespace {

template <class Decode, class Frame>
void check(std::span<const std::uint8_t> frame, std::uint64_t budget, Decode decode_within, Frame write) {
  const auto decode = [&](std::span<const std::uint8_t> bytes, std::uint64_t limit) {
    return decode_within(bytes, limit, collab::kDefaultDecodeBudget);
  };
  auto message = decode(frame, frame.size());
  auto tight = decode_within(frame, frame.size(), budget);
  if (tight) {
    // Compared by their bytes: a float of the message may be NaN.
    SKETVANE_FUZZ_CHECK(message.has_value() && write(*tight) == write(*message));
  } else if (message) {
    SKETVANE_FUZZ_CHECK(tight.error().to_string() == "can't decode: " + std::string(collab::kWireOverBudget));
  }
  if (!message) {
    SKETVANE_FUZZ_CHECK(!message.error().to_string().empty());
    return;
  }
  if constexpr (std::is_same_v<std::decay_t<decltype(*message)>, collab::ServerMessage>) {
    // Lists show 16 items and texts 200 bytes, whatever the frame holds.
    SKETVANE_FUZZ_CHECK(collab::debug_text(*message).size() < 1024 * 1024);
  }
  // Decoded document values nest no deeper than the reader takes, so they
  // write again; a value read from text may be written in another form
  // (white space, number spelling), so bytes compare only from here on.
  auto written = write(*message);
  SKETVANE_FUZZ_CHECK(written.has_value() && (*written)[0] == collab::kWireVersion);
  auto again = decode(*written, written->size());
  SKETVANE_FUZZ_CHECK(again.has_value());
  auto rewritten = write(*again);
  SKETVANE_FUZZ_CHECK(rewritten.has_value() && *rewritten == *written);
  // One byte less is always too little.
  auto cut = decode(std::span<const std::uint8_t>(*written).first(written->size() - 1), written->size());
  SKETVANE_FUZZ_CHECK(!cut.has_value());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::span<const std::uint8_t> frame(data + 1, size - 1);
  const std::uint64_t budget = std::uint64_t(data[0] >> 1) * 64 * frame.size();
  if (data[0] % 2 == 0) {
    check(frame, budget, collab::decode_client_message, collab::frame_client_message);
  } else {
    check(frame, budget, collab::decode_server_message, collab::frame_server_message);
  }
  return 0;
}
