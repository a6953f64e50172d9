// `plugin publish` run as a user runs it: its failures are the command's
// own texts, with exit status 1, and the server's key shows in none of
// them.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "cli_test_program.hpp"
#include "collab_net/team_server_test_support.hpp"

namespace sketvane::cli {
namespace {

class PluginPublishProgramTest : public testing::ScratchTest {};

TEST_F(PluginPublishProgramTest, FailuresAreTheCommandsWithStatusOne) {
  collab_net::testing::FakeTeamServer server;
  ::setenv("SKETVANE_SERVER_KEY", "  env-secret-key  ", 1);
  const std::string address = server.sockets().url();
  for (const std::string& server_text : {address, address + "?key=typed-secret-key"}) {
    const auto got = run({"plugin", "publish", path("no-such-plugin"), "--server", server_text});
    EXPECT_EQ(got.status, 1) << got.err;
    EXPECT_EQ(got.out, "");
    EXPECT_TRUE(got.err.starts_with("error: ") && got.err.ends_with("\n") && got.err.size() > 8) << got.err;
    EXPECT_EQ(got.err.find("secret-key"), std::string::npos) << got.err;
  }
  ::unsetenv("SKETVANE_SERVER_KEY");
}

}  // namespace
}  // namespace sketvane::cli
