/*
 * Checks the command line's parsing through tables of arguments and expected results, then the
 * choice between its port and the environment's, and the version and help queries. No test opens a
 * file or a port; each passes its arguments, and the environment's value where needed, directly to
 * the functions.
 */
#include "sketvane/command_line.hpp"

#include <gtest/gtest.h>

namespace sketvane::app {
namespace {

// One row: the arguments, then what the parsed line must hold. An empty optional means that the
// field must stay unset.
struct Case {
  std::vector<std::string> args;
  std::vector<std::string> paths;
  std::optional<std::string> invite;
  std::optional<std::uint16_t> port;
};

TEST(CommandLineTest, ArgumentsTable) {
  // The first row shows a trailing "--control" undoing port 9000. Rows with a broken escape, a
  // foreign host or invalid UTF-8 expect the URL back unchanged.
  const std::vector<Case> cases = {
      {{"--control", "9000", "--control"}, {}, {}, std::nullopt},
      {{"--control", "abc"}, {}, {}, std::nullopt},
      {{"--control", "+8080", "a.sketvane"}, {"a.sketvane"}, {}, 8080},
      {{"--control=9000"}, {}, {}, std::nullopt},
      {{"--Control", "1"}, {"1"}, {}, std::nullopt},
      {{"SKETVANE:join/abc"}, {}, "SKETVANE:join/abc", std::nullopt},
      {{"sketvane"}, {"sketvane"}, {}, std::nullopt},
      {{"sketvane:a", "sketvane:b"}, {}, "sketvane:b", std::nullopt},
      {{"file:///C:/My%20Designs/a.sketvane"}, {"C:/My Designs/a.sketvane"}, {}, std::nullopt},
      {{"file://localhost/C:/a.sketvane"}, {"C:/a.sketvane"}, {}, std::nullopt},
      {{"FILE:///tmp/a"}, {"/tmp/a"}, {}, std::nullopt},
      {{"file://server/share/a.sketvane"}, {"file://server/share/a.sketvane"}, {}, std::nullopt},
      {{"file:///C:/a%2"}, {"file:///C:/a%2"}, {}, std::nullopt},
      {{"file:///C:/a%ZZ"}, {"file:///C:/a%ZZ"}, {}, std::nullopt},
      {{"file:///a%FF"}, {"file:///a%FF"}, {}, std::nullopt},
      {{"file://"}, {"file://"}, {}, std::nullopt},
      {{"", "-", "--other"}, {"", "-"}, {}, std::nullopt},
  };
  for (const auto& c : cases) {
    auto line = parse_command_line(c.args);
    // Only the first argument names a failing row, so several rows share the label "--control".
    // The check for empty arguments is needed because front() requires an element.
    std::string label = c.args.empty() ? "" : c.args.front();
    EXPECT_EQ(line.paths, c.paths) << label;
    EXPECT_EQ(line.invite_link, c.invite) << label;
    EXPECT_EQ(line.control_port, c.port) << label;
  }
}

TEST(CommandLineTest, PortNumbers) {
  // 65535 and 65536 stand on either side of the limit, and the twenty-digit number would overflow
  // 32 bits if the digits were all summed before the check.
  const std::vector<std::pair<std::string, std::optional<std::uint16_t>>> cases = {
      {"+8080", 8080}, {"0", 0},          {"65535", 65535}, {"65536", std::nullopt}, {"8080x", std::nullopt},
      {"-1", std::nullopt}, {"", std::nullopt}, {"+", std::nullopt}, {"99999999999999999999", std::nullopt}};
  for (const auto& [text, port] : cases) EXPECT_EQ(parse_port_number(text), port) << text;
}

TEST(CommandLineTest, EnvironmentPortOnlyWhenTheLineHasNone) {
  // "abc" leaves the line without a port, so 7000 from the environment is used.
  CommandLine bad = parse_command_line(std::vector<std::string>{"--control", "abc"});
  EXPECT_EQ(effective_control_port(bad, "7000"), 7000);
  CommandLine good = parse_command_line(std::vector<std::string>{"--control", "9000"});
  EXPECT_EQ(effective_control_port(good, "7000"), 9000);
  EXPECT_EQ(effective_control_port(CommandLine{}, std::nullopt), std::nullopt);
  // A variable that is set but empty gives no port, just like one that is unset.
  EXPECT_EQ(effective_control_port(CommandLine{}, ""), std::nullopt);
}

TEST(CommandLineTest, VersionAnywhere) {
  EXPECT_TRUE(wants_version(std::vector<std::string>{"a.sketvane", "-V"}));
  EXPECT_TRUE(wants_version(std::vector<std::string>{"--version"}));
  // Matching is exact: letter case counts and a longer word does not match.
  EXPECT_FALSE(wants_version(std::vector<std::string>{"-v", "--versions"}));
  EXPECT_EQ(version_line("abc"), "tallowbay UI 0.6.3 (abc)");
}

TEST(CommandLineTest, HelpAnywhere) {
  EXPECT_TRUE(wants_help(std::vector<std::string>{"a.sketvane", "-h"}));
  // Help is found even when other options follow it.
  EXPECT_TRUE(wants_help(std::vector<std::string>{"--help", "--control", "9000"}));
  EXPECT_FALSE(wants_help(std::vector<std::string>{"-H", "--helps", "help", "-help"}));
}

}  // namespace
}  // namespace sketvane::app
