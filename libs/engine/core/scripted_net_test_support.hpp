#pragma once

// Network services for tests that answer team-server requests from a
// script, in order, and record what was asked. A request run at once takes
// the next scripted answer; with `spawn` set a background request is
// recorded with its job id and answered when the test says so.

#include <cstdint>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/server_request.hpp"

namespace sketvane::engine::testing {

struct ScriptedNet : NetServices {
  std::deque<ServerReply> script;
  std::vector<ServerRequest> asked;
  // The job ids of the background requests, in the order they started.
  std::vector<std::uint64_t> jobs;
  std::vector<TeamLibraryFetch> background;
  bool spawn = false;

  ServerReply run_request(ServerRequest r) override {
    asked.push_back(std::move(r));
    return next();
  }
  bool spawn_request(std::uint64_t job, ServerRequest r) override {
    if (!spawn) return false;
    asked.push_back(std::move(r));
    jobs.push_back(job);
    return true;
  }
  void fetch_team_libraries(std::vector<TeamLibraryFetch> list) override { background = std::move(list); }
  void stop_session(SessionId) override {}
  NetResults take_results() override { return {}; }

  // The next scripted answer, or an error when the script ran out.
  ServerReply next() {
    if (script.empty()) return std::unexpected(std::string("no answer scripted"));
    ServerReply a = std::move(script.front());
    script.pop_front();
    return a;
  }
};

inline ServerReply library_answer(collab::LibraryAnswer a) { return ServerAnswer{ServerAnswer::Library{std::move(a)}}; }

}  // namespace sketvane::engine::testing
