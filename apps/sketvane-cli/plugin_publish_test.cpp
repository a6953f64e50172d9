/*
 * Checks the text functions behind `plugin publish` directly, with no server and no child process.
 * The first test follows the way in, from a typed server text and an environment key to the
 * address used; the second follows the way out, from a result's JSON to the printed line. They
 * share no state, so either can run alone.
 */
#include "plugin_publish.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/json/reader.hpp"

namespace sketvane::cli {
namespace {

// Where the key comes from, and what the result line names: never the
// query, so never a key.
TEST(PluginPublish, TheKeyComesFromTheAddressOrTheEnvironment) {
  struct Case {
    std::string server;
    std::optional<std::string> env;
    std::string address;
    std::string base;
  };
  // With "k1" set, "?x=1" has no "key=", so x=1 is dropped and "?key=k1" follows the base;
  // "?x=1&key=mine" passes unchanged, so a typed key wins.
  const std::vector<Case> cases = {
      {"ws://h:1/", "k1", "ws://h:1/?key=k1", "ws://h:1/"},
      {"ws://h:1/?key=mine", "k1", "ws://h:1/?key=mine", "ws://h:1/"},
      {"ws://h:1/team?x=1&key=mine", "k1", "ws://h:1/team?x=1&key=mine", "ws://h:1/team"},
      {"ws://h:1/?x=1", "k1", "ws://h:1/?key=k1", "ws://h:1/"},
      {"ws://h:1/?x=1", std::nullopt, "ws://h:1/?x=1", "ws://h:1/"},
      {"wss://h:1/a/b/", std::nullopt, "wss://h:1/a/b/", "wss://h:1/a/b/"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(publish_address(c.server, c.env), c.address) << c.server;
    EXPECT_EQ(publish_base_address(c.server), c.base) << c.server;
  }
  // Only the ends are trimmed; the inner space stays part of the key.
  EXPECT_EQ(server_key_from("  spaced key \t"), "spaced key");
  EXPECT_EQ(server_key_from(" \t\n"), std::nullopt);
  EXPECT_EQ(server_key_from(""), std::nullopt);
  // std::getenv gives null for an unset variable.
  EXPECT_EQ(server_key_from(nullptr), std::nullopt);
  EXPECT_EQ(server_key_from("k\xff"), std::nullopt);
}

TEST(PluginPublish, TheLineShowsWhatTheDirectoryPublished) {
  const auto line = [](std::string_view json) {
    return published_line(base::json::parse(json).value(), "ws://h:1/");
  };
  EXPECT_EQ(line(R"({"published":{"name":"Grid","version":"1.2.0","id":"p7","bytes":2048,"sha256":"ab12"},)"
                 R"("server":"ws://h:1/"})"),
            "Published Grid 1.2.0 (p7) to ws://h:1/: 2048 bytes, SHA-256 ab12\n");
  EXPECT_EQ(line(R"({"published":{"name":"Grid","version":"1.2.0","bytes":5,"sha256":"ab"}})"),
            "Published Grid 1.2.0 () to ws://h:1/: 5 bytes, SHA-256 ab\n");
  EXPECT_EQ(line(R"({"published":{"name":"Grid","version":"1.2.0","id":"p7","sha256":"ab"}})"),
            "Published Grid 1.2.0 (p7) to ws://h:1/: null bytes, SHA-256 ab\n");
  // Members of another kind read as empty; bytes is written as it stands.
  EXPECT_EQ(line(R"({"published":{"name":3,"version":"1","id":"p","bytes":"12","sha256":null}})"),
            "Published  1 (p) to ws://h:1/: \"12\" bytes, SHA-256 \n");
  // Three spaces remain because the separators around the empty name and version are still
  // written.
  EXPECT_EQ(line(R"([1,2])"), "Published   () to ws://h:1/: null bytes, SHA-256 \n");
  // The address printed is the base argument, not the result's "server".
  EXPECT_EQ(line(R"({"server":"x"})"), "Published   () to ws://h:1/: null bytes, SHA-256 \n");
}

}  // namespace
}  // namespace sketvane::cli
