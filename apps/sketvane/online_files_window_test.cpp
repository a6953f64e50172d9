// The editor with files of its own on stand-in team servers, as
// "state.json" lists them after publishing (owner tokens in plain text,
// as the reader also takes them): a refresh asks each server what became
// of its files, a file opens again as its owner's, the next save keeps the
// token protected, and neither the token nor the owner's links reach a
// result or the editor's log. Killed with an edit the server never
// confirmed, the editor leaves a note beside the recovery copy; the next
// start joins the file again and sends the edit as one change.

#include <gtest/gtest.h>

#include <signal.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

#include "base/json/reader.hpp"
#include "base/json/writer.hpp"
#include "collab_net/kept_file_test_support.hpp"
#include "collab_net/team_server_test_support.hpp"
#include "sketvane/window_test_support.hpp"

namespace sketvane::app::testing {
namespace {

using collab_net::testing::FakeTeamServer;
using collab_net::testing::online_file_record;
using CM = collab::ClientMessage;

constexpr int kPolls = 1200;
constexpr auto kPollGap = std::chrono::milliseconds(50);

bool poll_until(const std::function<bool()>& done) {
  for (int i = 0; i < kPolls; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(kPollGap);
  }
  return done();
}

std::string read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

engine::PublishReply publish(const FakeTeamServer& server, const std::string& name) {
  return collab_net::testing::publish_kept_file(server, name);
}

class OnlineFilesWindowTest : public EditorTest {
 protected:
  // Set up by each test before the editor starts.
  void SetUp() override {}

  fs::path data_folder() const { return scratch_.path / "config" / "tallowbay UI"; }

  void start(const std::vector<json::Value>& records) {
    fs::create_directories(data_folder());
    json::Array list(records.begin(), records.end());
    std::ofstream(data_folder() / "state.json")
        << json::to_string(json::Value(json::Object{{"prefs", json::Value(json::Object{{"online_files", json::Value(list)}})}}));
    // Everything logged, so that the search for secrets sees it all.
    ASSERT_FALSE(xvfb_.display().empty()) << "Xvfb did not start";
    auto started = EditorProcess::start(xvfb_.display(), scratch_.path, {}, {"SKETVANE_LOG=debug"});
    ASSERT_TRUE(started) << started.error();
    editor_ = std::move(*started);
  }

  json::Value run(const std::string& command, const std::string& params = "{}") {
    return editor().result("engine.execute", R"({"command":")" + command + R"(","params":)" + params + "}");
  }
  bool live() {
    const json::Value peers = run("collab.peers");
    const json::Value* status = peers.find("status");
    return status && status->is_string() && status->as_string() == "live" && peers.find("syncing")->as_bool();
  }
};

TEST_F(OnlineFilesWindowTest, TheEditorRefreshesItsFilesAndOpensOneAsItsOwner) {
  FakeTeamServer a;
  FakeTeamServer b;
  const engine::PublishReply plan = publish(a, "Plan");
  const engine::PublishReply note = publish(b, "Note");
  engine::PublishReply dropped = plan;
  dropped.file = "gone1";
  start({online_file_record(a.sockets().url(), plan), online_file_record(b.sockets().url(), note),
         online_file_record(a.sockets().url(), dropped)});

  const json::Value listed = run("collab.files", R"({"refresh":true})");
  std::string states;
  for (const json::Value& f : listed.find("files")->as_array())
    states += std::string(f.find("file")->as_string()) + "=" + std::string(f.find("state")->as_string()) + ";";
  EXPECT_EQ(states, plan.file + "=online;" + note.file + "=online;gone1=gone;") << json::to_string(listed);
  EXPECT_EQ(json::to_string(*listed.find("problems")), "[]");
  const std::string text = json::to_string(listed);
  for (std::string_view secret : {FakeTeamServer::kOwner, FakeTeamServer::kToken, FakeTeamServer::kViewToken})
    EXPECT_EQ(text.find(secret), std::string::npos) << secret << " in " << text;

  // Each stand-in numbers its files from one: the server says which. The
  // file opens beside the new one the start made.
  const std::size_t files = open_file_count(editor());
  const json::Value opened = run("collab.openFile", R"({"file":")" + note.file + R"(","server":")" +
                                                        b.sockets().url() + R"("})");
  ASSERT_NE(opened.find("status"), nullptr) << json::to_string(opened);
  EXPECT_EQ(json::to_string(*opened.find("status")), R"("connecting")") << json::to_string(opened);
  ASSERT_TRUE(poll_until([&] { return live(); })) << json::to_string(run("collab.peers"));
  EXPECT_EQ(json::to_string(*run("collab.peers").find("fileName")), R"("Note")");
  EXPECT_EQ(open_file_count(editor()), files + 1);
  // It is the first file now, and its record is saved with the token
  // protected.
  EXPECT_EQ(json::to_string(*run("collab.files").find("files")->as_array()[0].find("server")),
            json::to_string(json::Value(b.sockets().url())));
  ASSERT_TRUE(poll_until([&] {
    const std::string saved = read(data_folder() / "state.json");
    return saved.find(b.sockets().url()) < saved.find(a.sockets().url()) &&
           saved.find(FakeTeamServer::kOwner) == std::string::npos;
  })) << read(data_folder() / "state.json");
  EXPECT_NE(read(data_folder() / "state.json").find(R"("owner":"sketvane-protected:)"), std::string::npos);
  EXPECT_EQ(editor().log().find(FakeTeamServer::kOwner), std::string::npos) << editor().log();
}

TEST_F(OnlineFilesWindowTest, AnEditTheServerNeverHadIsSentAfterACrash) {
  // The server takes the session's batches only once the editor restarted.
  std::atomic<bool> swallow{true};
  FakeTeamServer a([&](int, const CM& m) -> std::optional<std::vector<collab::ServerMessage>> {
    if (swallow && std::holds_alternative<CM::Batch>(m.value)) return std::vector<collab::ServerMessage>{};
    return std::nullopt;
  });
  const engine::PublishReply plan = publish(a, "Plan");
  start({online_file_record(a.sockets().url(), plan)});
  run("collab.openFile", R"({"file":")" + plan.file + R"("})");
  ASSERT_TRUE(poll_until([&] { return live(); })) << json::to_string(run("collab.peers"));
  run("node.create", R"({"type":"rectangle","name":"Unsent","width":10,"height":10})");

  // The recovery copy and its note, within the writer's ten seconds.
  const fs::path recovery = data_folder() / "Recovery";
  fs::path note;
  ASSERT_TRUE(poll_until([&] {
    for (const auto& folder : instance_recovery_folders(recovery, editor().pid())) {
      std::error_code ec;
      for (fs::directory_iterator it(folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
        if (it->path().extension() == ".online" && fs::exists(fs::path(it->path()).replace_extension(".sketvane")))
          note = it->path();
    }
    return !note.empty();
  })) << recovery;
  const std::string text = read(note);
  EXPECT_EQ(text.substr(0, text.find('\n')), a.sockets().url()) << text;
  EXPECT_EQ(text.find(FakeTeamServer::kOwner), std::string::npos);

  ::kill(editor().pid(), SIGKILL);
  (void)editor().wait_for_end();
  swallow = false;
  auto again = EditorProcess::start(xvfb_.display(), scratch_.path, {}, {"SKETVANE_LOG=debug"});
  ASSERT_TRUE(again) << again.error();
  editor_ = std::move(*again);
  EXPECT_TRUE(editor().wait_for_notice("Recovered your changes to Plan that hadn't reached the server"))
      << editor().log();
  ASSERT_TRUE(poll_until([&] {
    const auto kept = a.session_document(plan.file);
    if (!kept) return false;
    for (const auto& [id, node] : kept->document.nodes())
      if (node->name == "Unsent") return true;
    return false;
  }));
  // The dead instance's copy and note are gone once settled.
  EXPECT_TRUE(poll_until([&] { return !fs::exists(note); }));
  EXPECT_EQ(editor().log().find(FakeTeamServer::kOwner), std::string::npos) << editor().log();
}

// The invite-link opener in the editor's own scratch home: the start keeps
// another program's registration (the preference says off), and two
// switches come back to where they began.
TEST_F(OnlineFilesWindowTest, TwoSwitchesOfTheInviteLinkOpenerComeBack) {
  const fs::path mimeapps = scratch_.path / "config" / "mimeapps.list";
  const std::string others = "[Default Applications]\nx-scheme-handler/sketvane=other.desktop;\n";
  fs::create_directories(data_folder());
  std::ofstream(mimeapps) << others;
  std::ofstream(data_folder() / "state.json") << R"({"prefs":{"invite_links":false}})";
  EditorTest::SetUp();
  (void)run("collab.peers");  // the start is over
  EXPECT_EQ(read(mimeapps), others);
  const fs::path entry = scratch_.path / "data" / "applications" / "sketvane-invite-link.desktop";
  EXPECT_EQ(json::to_string(run("collab.registerLinks")), R"({"on":true,"registered":true})");
  EXPECT_TRUE(fs::exists(entry));
  EXPECT_EQ(json::to_string(run("collab.registerLinks", R"({"on":"perhaps"})")), R"({"on":false,"registered":false})");
  EXPECT_FALSE(fs::exists(entry));
  EXPECT_EQ(read(mimeapps).find("x-scheme-handler/sketvane"), std::string::npos) << read(mimeapps);
}

}  // namespace
}  // namespace sketvane::app::testing
