// The decoders' memory budget: what one message may build while it decodes,
// measured by a counting allocator rather than the process size.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "base/heap_counter_test_support.hpp"
#include "base/json/value.hpp"
#include "base/leb128.hpp"
#include "collab/wire_codec.hpp"

namespace sketvane::collab {
namespace {

using Bytes = std::vector<std::uint8_t>;

const std::string kOverBudget = "can't decode: " + std::string(kWireOverBudget);

void put(Bytes& out, std::uint64_t v) { base::encode_uleb128(v, out); }

// A batch frame of `n` operations "delete layer 0", two bytes each.
Bytes batch_of_deletes(std::size_t n) {
  Bytes out{kWireVersion, 1, 0, 0};
  put(out, n);
  for (std::size_t i = 0; i < n; ++i) out.insert(out.end(), {2, 0});
  return out;
}

TEST(WireBudget, AMessageOverItsBudgetFailsWithItsOwnWords) {
  const std::uint64_t three_ops = 3 * 3 * sizeof(RecordOp);
  struct Case {
    Bytes frame;
    std::uint64_t budget;
    bool decodes;
  };
  const Case cases[] = {
      // A list is charged for its count before its elements are built.
      {batch_of_deletes(3), three_ops, true},
      {batch_of_deletes(3), three_ops - 1, false},
      // Texts at their length: "Refused" of ten bytes.
      {Bytes{kWireVersion, 6, 10, 'a', 'a', 'a', 'a', 'a', 'a', 'a', 'a', 'a', 'a'}, 10, true},
      {Bytes{kWireVersion, 6, 10, 'a', 'a', 'a', 'a', 'a', 'a', 'a', 'a', 'a', 'a'}, 9, false},
  };
  for (const Case& c : cases) {
    // The batches are client messages, the refusals server messages.
    const auto outcome = [&]() -> std::string {
      if (c.frame[1] == 1) {
        auto r = decode_client_message(c.frame, 1 << 20, c.budget);
        return r ? "decoded" : r.error().to_string();
      }
      auto r = decode_server_message(c.frame, 1 << 20, c.budget);
      return r ? "decoded" : r.error().to_string();
    }();
    EXPECT_EQ(outcome, c.decodes ? "decoded" : kOverBudget) << testing::PrintToString(c.frame) << " " << c.budget;
  }
  // A document value at what its parsed tree may take: a batch of one
  // "set the name to 1234" needs more than its text.
  const Bytes set_name{kWireVersion, 1, 0, 0, 1, 3, 0, 4, '1', '2', '3', '4'};
  EXPECT_TRUE(decode_client_message(set_name, 100, 4096).has_value());
  EXPECT_EQ(decode_client_message(set_name, 100, 3 * sizeof(RecordOp) + 4 + 8).error().to_string(), kOverBudget);
}

// The fault the budget mends: a guest's 64 MiB frame of minimal operations
// built gigabytes while it decoded. Split over many batches, so that no one
// count gives it away, it now fails once it has built its budget.
TEST(WireBudget, A64MiBFrameOfTinyOperationsBuildsAtMostTheBudget) {
  constexpr std::size_t kBatches = 1024;
  constexpr std::size_t kOpsPerBatch = 32 * 1024;
  Bytes frame{kWireVersion, 0};  // Welcome
  frame.insert(frame.end(), {0, 0, 0});  // session, client id, sequence
  frame.push_back(1);                    // catch-up: a delta
  put(frame, kBatches);
  for (std::size_t b = 0; b < kBatches; ++b) {
    frame.insert(frame.end(), {0, 0, 0});  // sequence, author, batch id
    put(frame, kOpsPerBatch);
    for (std::size_t i = 0; i < kOpsPerBatch; ++i) frame.insert(frame.end(), {2, 0});
  }
  frame.insert(frame.end(), {0, 0, 0, 0});  // processed, no peers, access edit
  ASSERT_GE(frame.size(), 64u << 20);
  // Unbudgeted, this frame holds 2^25 operations of sizeof(RecordOp) each.
  ASSERT_GT(kBatches * kOpsPerBatch * sizeof(RecordOp), std::uint64_t(3) << 30);

  constexpr std::uint64_t kBudget = 64ull << 20;
  base::heap_counter::start();
  auto decoded = decode_server_message(frame, 65ull << 20, kBudget);
  base::heap_counter::stop();
  ASSERT_FALSE(decoded.has_value());
  EXPECT_EQ(decoded.error().to_string(), kOverBudget);
  EXPECT_LE(base::heap_counter::peak(), static_cast<std::int64_t>(kBudget));
  // It did build, up to its budget.
  EXPECT_GT(base::heap_counter::peak(), static_cast<std::int64_t>(kBudget / 8));
}

// What a Welcome's snapshot holds is counted without building it, for the
// words of a budget refusal: its layers, pages not among them; any other
// frame counts nothing.
TEST(WireBudget, AWelcomesLayersAreCountedWithoutTheBudget) {
  ServerMessage::Welcome welcome;
  CatchUp::Snapshot snapshot;
  const auto create = [](NodeId id, std::optional<NodeId> parent) {
    RecordOp::Create c;
    c.id = id;
    c.kind = base::json::Value("RECTANGLE");
    c.parent = parent;
    c.props.emplace_back(NodeField::Name, base::json::Value(std::string(64, 'n')));
    return RecordOp{c};
  };
  snapshot.ops.push_back(create(1, std::nullopt));
  for (NodeId id = 2; id < 12; ++id) snapshot.ops.push_back(create(id, 1));
  snapshot.ops.push_back(RecordOp{RecordOp::SetDoc{DocField::Name, base::json::Value("File")}});
  welcome.catch_up.value = snapshot;
  const Bytes frame = frame_server_message(ServerMessage{welcome}).value();
  ASSERT_FALSE(decode_server_message(frame, 1 << 20, 1024).has_value());
  EXPECT_EQ(welcome_snapshot_layers(frame), 10u);

  ServerMessage::Welcome caught_up;
  caught_up.catch_up.value = CatchUp::Delta{};
  EXPECT_EQ(welcome_snapshot_layers(frame_server_message(ServerMessage{caught_up}).value()), std::nullopt);
  EXPECT_EQ(welcome_snapshot_layers(frame_server_message(ServerMessage{ServerMessage::Pong{}}).value()), std::nullopt);
  EXPECT_EQ(welcome_snapshot_layers(Bytes(frame.begin(), frame.begin() + frame.size() / 2)), std::nullopt);
  EXPECT_EQ(welcome_snapshot_layers(Bytes{}), std::nullopt);
}

}  // namespace
}  // namespace sketvane::collab
