#pragma once

// An editor application for tests of the command runner and the UI
// requests: the product's commands plus a few that queue UI requests, fail
// on request, count previews or wait for a fake team server; and a log sink
// that keeps the warnings.

#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>

#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "base/json/value.hpp"
#include "base/log.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/registry.hpp"
#include "engine/core/server_requests.hpp"
#include "ui/editor_app.hpp"

namespace sketvane::ui::testing {

using base::json::Array;
using base::json::Object;
using base::json::Value;

// Spawned requests wait until the test finishes them.
struct FakeNet : engine::NetServices {
  std::vector<std::pair<std::uint64_t, engine::ServerRequest>> spawned;
  std::vector<engine::NetEvent> queue;
  // Answers `can_host` as the desktop program's services do.
  bool hosting = false;

  bool can_host() const override { return hosting; }

  engine::ServerReply run_request(engine::ServerRequest) override;
  bool spawn_request(std::uint64_t job, engine::ServerRequest r) override;
  void fetch_team_libraries(std::vector<engine::TeamLibraryFetch>) override;
  void stop_session(engine::SessionId) override;
  engine::NetResults take_results() override;

  // The newest spawned request gets the answer, or fails with `error`.
  void answer_last(std::string body, std::optional<std::string> error = std::nullopt);
};

struct PreviewCounts {
  int previews = 0;
  int ends = 0;
  bool fail_previews = false;
};
PreviewCounts& preview_counts();

// {"requests": [[name, args], ...], "fail"?: text}: queues the requests in
// order, then fails with the text when one is given.
engine::CommandResult cmd_queue(engine::Engine& e, const Value& args);

// Waits for the team server, then answers with its body; queues
// "panel.prototype" in the run that has the answer.
engine::CommandResult cmd_ask(engine::Engine& e, const Value&);

engine::CommandResult cmd_preview(engine::Engine&, const Value&);
engine::CommandResult cmd_end_preview(engine::Engine&, const Value&);

// The product's commands with "test.queue" and "test.ask".
const engine::CommandRegistry& test_registry();

// The same, with "text.preview" and "text.endPreview" replaced by counters.
const engine::CommandRegistry& counting_preview_registry();

struct AppFixture : ::testing::Test {
  std::shared_ptr<FakeNet> net = std::make_shared<FakeNet>();
  // The engine's plugin sandbox; none unless a fixture sets one before
  // SetUp.
  std::shared_ptr<const engine::PluginSandbox> plugins;
  std::ostringstream log;
  int prefs_saved = 0;
  std::unique_ptr<EditorApp> app;

  void SetUp() override;
  void TearDown() override;

  std::unique_ptr<EditorApp> make_app(std::optional<doc::Document> document);

  // Runs "test.queue" with the requests.
  std::optional<Value> queue(std::vector<std::pair<std::string, Value>> requests,
                             std::optional<std::string> fail = std::nullopt);
  std::optional<Value> queue_one(std::string name, Value args = Value(Object{}));

  std::string notice_text() const;
};

}  // namespace sketvane::ui::testing
