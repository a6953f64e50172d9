#pragma once

// A small hub and the messages its tests send.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "collab/hub_messages.hpp"
#include "collab/hub_record.hpp"
#include "collab/test_support_p.hpp"

namespace sketvane::collab::testing {

// A hub over a document with one page (1) holding one rectangle (2),
// session 77, token "secret", clients numbered from 1.
inline HubDocument small_hub() {
  doc::Document d("shared");
  add(d, 1);
  HubDocument hub;
  hub.document = keyed_document(std::move(d));
  hub.token = "secret";
  hub.session = 77;
  hub.next_client = 1;
  hub.journal.emplace();
  return hub;
}

inline ClientMessage::Hello hello(std::string name = "Ann", std::string client = "1.0 signals hosting") {
  ClientMessage::Hello h;
  h.token = "secret";
  h.name = std::move(name);
  h.color = "#ff0000";
  h.client = std::move(client);
  h.protocol = 2;
  return h;
}

inline ClientMessage::Hello rejoin_hello(std::uint32_t client, std::uint64_t seq, std::uint64_t session = 77) {
  ClientMessage::Hello h = hello();
  h.resume = ResumeRecord{session, client, seq};
  return h;
}

// Joins and returns the new id; fails the test on a refusal.
inline std::uint32_t join(HubDocument& hub, ClientMessage::Hello h = hello(), bool view_only = false,
                          ConnectionId connection = 0) {
  auto joined = hub_join(hub, h, view_only, connection);
  EXPECT_TRUE(joined.has_value()) << (joined ? "" : joined.error());
  return joined ? joined->client : 0;
}

inline ClientMessage batch(std::uint64_t batch_id, std::vector<RecordOp> changes, std::uint64_t base_seq = 0) {
  return ClientMessage{ClientMessage::Batch{base_seq, batch_id, std::move(changes)}};
}

inline RecordOp set_name(NodeId id, std::string name) {
  return RecordOp{RecordOp::Set{id, NodeField::Name, base::json::Value(name)}};
}

template <class T>
const T* only(const std::vector<HubEvent>& events, HubTarget target, std::uint32_t client) {
  if (events.size() != 1) return nullptr;
  if (events[0].target != target || events[0].client != client) return nullptr;
  return std::get_if<T>(&events[0].message.value);
}

}  // namespace sketvane::collab::testing
