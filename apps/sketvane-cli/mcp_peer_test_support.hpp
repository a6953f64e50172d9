#pragma once

// One `sketvane-cli mcp` process driven over standard input and output, as
// an agent drives it, for tests between real programs: every request has a
// deadline, every wait a bounded number of polls, and the process is killed
// and reaped however the test ends.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "base/json/reader.hpp"
#include "base/json/writer.hpp"
#include "base/pipe_child_test_support.hpp"

namespace sketvane::cli::testing {

namespace json = base::json;
using json::Value;

using Clock = std::chrono::steady_clock;

// Generous for a machine under load; a healthy run takes well under a
// second per wait. A request fails once its process went this long without
// making progress, or after the limit in all.
constexpr auto kRequestDeadline = std::chrono::seconds(60);
constexpr auto kRequestLimit = std::chrono::seconds(600);
constexpr int kPolls = 600;
constexpr auto kPollGap = std::chrono::milliseconds(50);

// One `sketvane-cli mcp` process.
class McpPeer {
 public:
  McpPeer(std::string name, const std::string& dir)
      : name_(std::move(name)),
        child_({SKETVANE_CLI_PATH, "mcp"}, {.env = {}, .err_file = dir + "/" + name_ + ".err", .dir = dir}) {}

  bool started() const { return child_.started(); }

  // Writes a tool call without waiting for its answer.
  void send_only(const std::string& tool, const std::string& arguments) {
    (void)child_.write(R"({"jsonrpc":"2.0","id":)" + std::to_string(++id_) +
                       R"(,"method":"tools/call","params":{"name":")" + tool + R"(","arguments":)" + arguments + "}}\n");
  }
  // Ends the process at once, as a crash would.
  void kill_now() { child_.kill_now(); }
  const std::string& name() const { return name_; }

  // One tool call; its result object, or null when the process gave no
  // answer before the deadline.
  Value call(const std::string& tool, const std::string& arguments) {
    const std::string line = R"({"jsonrpc":"2.0","id":)" + std::to_string(++id_) +
                             R"(,"method":"tools/call","params":{"name":")" + tool + R"(","arguments":)" + arguments +
                             "}}\n";
    if (!child_.write(line)) return Value();
    base::testing::ProgressDeadline deadline(child_.pid(), kRequestDeadline, kRequestLimit);
    while (true) {
      const auto slice_end = Clock::now() + std::chrono::seconds(5);
      std::optional<std::string> answer = child_.read_line(slice_end);
      // A slice that ran out while the process still makes progress: the
      // answer is on its way. An output that ended fails at once.
      if (!answer && Clock::now() >= slice_end && !deadline.due()) continue;
      if (!answer) {
        ADD_FAILURE() << name_ << ": no answer to " << line;
        return Value();
      }
      auto parsed = json::parse(*answer);
      if (!parsed) continue;
      const Value* id = parsed->find("id");
      if (!id || !id->is_number() || id->as_u64() != id_) continue;
      const Value* result = parsed->find("result");
      return result ? *result : Value();
    }
  }

  // A command's answer as JSON; failures are the error text as a string
  // under "error".
  Value command(const std::string& id, const std::string& params = "{}") {
    const Value result = call("run_command", R"({"command":")" + id + R"(","params":)" + params + "}");
    const std::string text = text_of(result);
    const Value* error = result.find("isError");
    if (!error || error->as_bool()) return Value(json::Object{{"error", Value(text)}});
    auto parsed = json::parse(text);
    return parsed ? *parsed : Value(text);
  }

  Value status() { return command("collab.peers"); }

  // The layer names of the active document, in tree order, read alone: the
  // read itself takes in what the session brought.
  std::vector<std::string> layers() {
    const Value doc = json::parse(text_of(call("inspect_document", R"({"depth": 8})"))).value_or(Value());
    std::vector<std::string> names;
    std::function<void(const Value&)> walk = [&](const Value& v) {
      if (v.is_object()) {
        const Value* type = v.find("type");
        const Value* name = v.find("name");
        if (type && name && name->is_string() && type->is_string() && type->as_string() != "PAGE")
          names.emplace_back(name->as_string());
        for (const auto& [k, child] : v.as_object()) walk(child);
      } else if (v.is_array()) {
        for (const Value& child : v.as_array()) walk(child);
      }
    };
    walk(doc);
    return names;
  }

  std::string notice() {
    const Value ui = json::parse(text_of(call("inspect_ui", "{}"))).value_or(Value());
    const Value* message = ui.find("message");
    return message && message->is_string() ? std::string(message->as_string()) : std::string();
  }

  static std::string text_of(const Value& result) {
    const Value* content = result.find("content");
    if (!content || !content->is_array() || content->as_array().empty()) return {};
    const Value* text = content->as_array().back().find("text");
    return text && text->is_string() ? std::string(text->as_string()) : std::string();
  }

 private:
  std::string name_;
  base::testing::PipeChild child_;
  std::uint64_t id_ = 0;
};

inline std::string text_field(const Value& v, std::string_view key) {
  const Value* f = v.find(key);
  return f && f->is_string() ? std::string(f->as_string()) : std::string();
}

// Where two texts part, with some of each from there.
inline std::string first_difference(const std::string& a, const std::string& b) {
  std::size_t at = 0;
  while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
  const std::size_t from = at > 60 ? at - 60 : 0;
  return "byte " + std::to_string(at) + ":\n" + a.substr(from, 160) + "\n---\n" + b.substr(from, 160);
}

// Polls until `done` holds, a bounded number of times; false when it never
// did.
inline bool wait_for(const std::function<bool()>& done) {
  for (int i = 0; i < kPolls; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(kPollGap);
  }
  return done();
}

inline bool is_live(McpPeer& p) {
  const Value s = p.status();
  const Value* syncing = s.find("syncing");
  return text_field(s, "status") == "live" && syncing && syncing->as_bool();
}

}  // namespace sketvane::cli::testing
