// The console program as shipped: every command it registers runs once,
// each in a new document of its own, and none may answer as if its feature
// were missing when the code for it is in the program. The table below is
// the program's wiring: a service that the program installs has a row
// that shows it working; a command whose feature is not built yet has a row
// with its refusal, word for word. Installing a service or building a
// dialog changes its row; a new command that refuses without a row fails.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "base/json/reader.hpp"
#include "base/json/value.hpp"
#include "base/json/writer.hpp"
#include "cli_test_program.hpp"

namespace sketvane::cli {
namespace {

namespace json = base::json;
using testing::ScratchTest;

// What an answer says when the feature behind a command is missing.
constexpr std::array<std::string_view, 5> kMissingFeature = {
    "isn't available yet", "needs the desktop app", "not available in this program", "isn't in this build yet",
    "can't talk to team servers"};

bool says_missing(std::string_view text) {
  return std::any_of(kMissingFeature.begin(), kMissingFeature.end(),
                     [&](std::string_view p) { return text.find(p) != std::string_view::npos; });
}

struct Row {
  std::string_view command;
  // The arguments, as JSON text.
  std::string_view params;
  // A service at work: a piece of the compact result that only the
  // installed service gives.
  std::string_view result_has = {};
  // A feature not built yet: the exact error.
  std::string_view refusal = {};
};

const std::vector<Row>& wiring() {
  static const std::vector<Row> rows = {
      // The team-server client.
      {.command = "collab.peers", .params = "{}", .result_has = R"("available":true)"},
      // The dialogs the editor draws: the commands ask the window for them.
      {.command = "help.about", .params = "{}", .result_has = R"("ok":true)"},
      {.command = "app.preferences", .params = "{}", .result_has = R"("ok":true)"},
      // The version history panel, with the versions it shows.
      {.command = "file.versionHistory", .params = "{}", .result_has = "[]"},
  };
  return rows;
}

std::vector<std::string> registered_commands(const testing::ProgramRun& listing) {
  std::vector<std::string> ids;
  auto parsed = json::parse(listing.out);
  EXPECT_TRUE(parsed.has_value()) << listing.out.substr(0, 200);
  if (!parsed || !parsed->is_array()) return ids;
  for (const json::Value& entry : parsed->as_array()) {
    const json::Value* id = entry.is_object() ? entry.find("id") : nullptr;
    if (id && id->is_string()) ids.emplace_back(id->as_string());
  }
  return ids;
}

struct Answer {
  bool ok = false;
  std::string text;  // the compact result, or the error
};

class WiringProgramTest : public ScratchTest {
 protected:
  // Runs the commands from `first` up to `last`, each after "file.new", in
  // the folder `dir`, until one fails; their answers go into `answers`.
  // Returns the index after the last command that answered.
  static std::size_t run_from(const std::string& dir, const std::vector<std::string>& ids, std::size_t first,
                              std::size_t last, std::map<std::string, Answer>& answers) {
    const std::string script = dir + "/wiring.jsonl";
    {
      std::ofstream out(script);
      for (std::size_t i = first; i < last; ++i) {
        out << R"({"command":"file.new"})" << "\n";
        out << R"({"command":)" << json::to_string(json::Value(ids[i])) << R"(,"params":)" << params_of(ids[i])
            << "}\n";
      }
    }
    const testing::ProgramRun run = testing::run_program(dir, {"run", script});
    std::size_t next = first;
    std::size_t start = 0;
    while (start < run.out.size()) {
      const std::size_t end = std::min(run.out.find('\n', start), run.out.size());
      auto line = json::parse(std::string_view(run.out).substr(start, end - start));
      start = end + 1;
      if (!line || !line->is_object()) continue;
      const json::Value* command = line->find("command");
      const json::Value* ok = line->find("ok");
      if (!command || !command->is_string() || !ok || !ok->is_bool()) continue;
      const bool is_step = next < last && command->as_string() == ids[next];
      if (!is_step && command->as_string() == "file.new" && ok->as_bool()) continue;
      if (!is_step) {
        ADD_FAILURE() << "unexpected answer before " << (next < last ? ids[next] : "the end") << ": "
                      << json::to_string(*line);
        return next + 1;
      }
      Answer a{.ok = ok->as_bool()};
      if (a.ok && line->find("result")) a.text = json::to_string(*line->find("result"));
      if (!a.ok && line->find("error") && line->find("error")->is_string())
        a.text = std::string(line->find("error")->as_string());
      answers[ids[next]] = a;
      ++next;
    }
    // A command that ended the program without an answer is an answer too.
    if (next < last && run.status != 1) {
      ADD_FAILURE() << ids[next] << " ended the program (status " << run.status << "): " << run.err;
      ++next;
    }
    return next;
  }

  static std::string params_of(std::string_view id) {
    for (const Row& row : wiring())
      if (row.command == id) return std::string(row.params);
    return "{}";
  }
};

TEST_F(WiringProgramTest, EveryCommandFindsWhatItsCodeNeeds) {
  const std::vector<std::string> ids = registered_commands(run({"commands", "--json"}));
  ASSERT_GT(ids.size(), 100u) << "the listing has too few commands";
  for (const Row& row : wiring())
    EXPECT_NE(std::find(ids.begin(), ids.end(), row.command), ids.end()) << row.command << " is not registered";

  // A failing step ends a script: the rest runs again in a new session.
  // Each refusal so costs a program start, and one after another those
  // starts outlast the test's time limit on a busy machine, so slices of
  // the list run side by side, each in a folder of its own.
  constexpr std::size_t kSlices = 8;
  std::vector<std::map<std::string, Answer>> slice_answers(kSlices);
  std::vector<std::string> stalled(kSlices);
  {
    std::vector<std::thread> workers;
    for (std::size_t k = 0; k < kSlices; ++k) {
      const std::string dir = path("slice" + std::to_string(k));
      std::filesystem::create_directory(dir);
      workers.emplace_back([&, k, dir] {
        const std::size_t last = ids.size() * (k + 1) / kSlices;
        for (std::size_t next = ids.size() * k / kSlices; next < last;) {
          const std::size_t after = run_from(dir, ids, next, last, slice_answers[k]);
          if (after <= next) {
            stalled[k] = ids[next];
            return;
          }
          next = after;
        }
      });
    }
    for (std::thread& worker : workers) worker.join();
  }
  for (const std::string& id : stalled) ASSERT_TRUE(id.empty()) << "no progress at " << id;
  std::map<std::string, Answer> answers;
  for (auto& slice : slice_answers) answers.merge(slice);

  for (const Row& row : wiring()) {
    auto it = answers.find(std::string(row.command));
    ASSERT_NE(it, answers.end()) << row.command << " gave no answer";
    const Answer& a = it->second;
    if (!row.refusal.empty()) {
      EXPECT_FALSE(a.ok) << row.command << " answered " << a.text;
      EXPECT_EQ(a.text, row.refusal) << row.command;
      continue;
    }
    EXPECT_TRUE(a.ok) << row.command << ": " << a.text;
    EXPECT_NE(a.text.find(row.result_has), std::string::npos) << row.command << " answered " << a.text;
  }
  for (const auto& [id, a] : answers) {
    const bool listed = std::any_of(wiring().begin(), wiring().end(),
                                    [&](const Row& r) { return r.command == id && !r.refusal.empty(); });
    if (listed) continue;
    EXPECT_FALSE(says_missing(a.text)) << id << " answers as if its feature were missing: " << a.text;
  }
}

}  // namespace
}  // namespace sketvane::cli
