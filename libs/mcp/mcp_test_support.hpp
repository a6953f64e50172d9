#pragma once

// A backend that answers from a script and records what it was asked, for
// the tests of the server, the tools and the picture forms.

#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "mcp/backend.hpp"

namespace sketvane::mcp::testing {

class FakeBackend final : public McpBackend {
 public:
  using Answer = std::function<CallResult(std::string_view method, const json::Value& params)>;

  explicit FakeBackend(Answer answer = {}) : answer_(std::move(answer)) {}

  CallResult call(std::string_view method, json::Value params) override {
    calls.emplace_back(std::string(method), params);
    if (answer_) return answer_(method, params);
    return json::Value(json::Object{});
  }
  void step() override { steps_at.push_back(calls.size()); }
  bool has_window() const override { return true; }
  std::string describe() const override { return "fake"; }

  std::vector<std::pair<std::string, json::Value>> calls;
  // For every step, how many calls had come before it.
  std::vector<std::size_t> steps_at;

 private:
  Answer answer_;
};

}  // namespace sketvane::mcp::testing
