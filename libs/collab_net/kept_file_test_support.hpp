#pragma once

// A file kept on the stand-in team server as publishing it without the
// server's key keeps it: with an owner token, and its session stopped.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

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

}  // namespace sketvane::collab_net::testing
