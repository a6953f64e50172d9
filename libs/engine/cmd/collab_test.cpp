#include <gtest/gtest.h>

#include "base/json/reader.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/engine.hpp"

namespace sketvane::engine {
namespace {

using json::Value;

// Outside any live session the answer is the fixed "no session" status,
// whatever the arguments and whether or not a file is open.
TEST(CollabPeers, NoSessionAnswer) {
  const Value expected = json::parse(
      R"({"access": null, "address": null, "attempt": null, "available": false, "canHost": false, "chat": "",
          "code": null, "color": null, "document": null, "editing": null, "fileName": null, "follow": null,
          "hosting": null, "lastLeft": null, "link": null, "me": null, "name": null, "network": null, "pages": null,
          "peers": [],
          "published": null, "readOnly": false, "reason": null, "role": null, "session": null, "sessions": [],
          "share": null, "signals": false, "spotlight": null, "spotlighting": false, "status": "off",
          "syncing": false, "url": null})").value();
  Engine none;
  Engine open = Engine::from_document(doc::Document("F"));
  for (Engine* e : {&none, &open}) {
    for (const char* args : {"{}", "null", R"({"x": 1})"}) {
      auto r = execute_command(*e, "collab.peers", json::parse(args).value());
      ASSERT_TRUE(r.has_value()) << r.error().to_string();
      EXPECT_EQ(*r, expected) << args;
    }
  }
}

// A session record is described, not refused: a join on its way has no
// document yet and lists itself among the app's sessions.
TEST(CollabPeers, ASessionOnItsWayIsDescribed) {
  Engine e = Engine::from_document(doc::Document("F"));
  e.live.sessions[4] = LiveSession{.id = 4, .home_tab = e.tabs[0].id, .status = {.kind = SessionStatus::Kind::Connecting}};
  auto r = execute_command(e, "collab.peers", Value());
  ASSERT_TRUE(r.has_value()) << r.error().to_string();
  EXPECT_EQ(*r->find("session"), Value(4));
  EXPECT_EQ(*r->find("status"), Value("connecting"));
  EXPECT_EQ(*r->find("document"), Value());
  EXPECT_EQ(*r->find("sessions"), json::parse(R"([{"document": null, "fileName": null, "link": null, "peers": 0,
      "reason": null, "role": null, "session": 4, "status": "connecting"}])").value());
}

}  // namespace
}  // namespace sketvane::engine
