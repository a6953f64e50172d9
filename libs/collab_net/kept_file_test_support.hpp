#pragma once

// A file kept on the stand-in team server as publishing it without the
// server's key keeps it: with an owner token, and its session stopped.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "base/json/value.hpp"
#include "collab_net/hub_test_support.hpp"
#include "collab_net/team_server_client.hpp"
#include "collab_net/team_server_test_support.hpp"

namespace sketvane::collab_net::testing {

// What the server answered; a test failure when it answered nothing.
inline engine::PublishReply publish_kept_file(const FakeTeamServer& server, const std::string& name) {
  TeamServerClient publisher;
  engine::PublishRequest request;
  request.server = server.sockets().url();
  request.name = name;
  request.document = std::make_shared<const doc::Document>(name);
  request.display_name = "Pia";
  EXPECT_TRUE(publisher.publish(1, request).has_value());
  std::optional<engine::PublishReply> reply;
  EXPECT_TRUE(eventually([&] {
    for (auto& [id, e] : publisher.take_results())
      if (auto* p = std::get_if<engine::NetEvent::Published>(&e.value)) reply = p->reply;
    return reply.has_value();
  }));
  publisher.stop_session(1);
  EXPECT_TRUE(reply && reply->owner_token);
  return reply.value_or(engine::PublishReply{});
}

// The file as "online_files" in "state.json" records it after publishing
// (the owner token in plain text, as the reader also takes it), kept on
// `server`: created at 1, opened at 2, not shared.
inline base::json::Value online_file_record(const std::string& server, const engine::PublishReply& r) {
  namespace json = base::json;
  return json::Value(json::Object{{"server", json::Value(server)},
                                  {"file", json::Value(r.file)},
                                  {"name", json::Value(r.name)},
                                  {"owner", json::Value(r.owner_token.value_or(""))},
                                  {"edit", json::Value(r.edit_link)},
                                  {"view", json::Value(r.view_link)},
                                  {"created", json::Value(1)},
                                  {"opened", json::Value(2)},
                                  {"shared", json::Value()}});
}

}  // namespace sketvane::collab_net::testing
