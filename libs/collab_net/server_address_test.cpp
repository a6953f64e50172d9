/*
 * Checks the parsers, the host tests and the link writers from outside, mostly through tables
 * whose rows pair a text with the values or the exact refusal it must give. Round trips then write
 * an accepted value and read it again, which ties the writers to the parsers' limits and filled-in
 * defaults. Texts with a NUL in them use the "s" suffix or a view of a given length, because a
 * plain literal would be cut at the NUL.
 */
#include "collab_net/server_address.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sketvane::collab_net {
namespace {

// The messages in server_address.cpp are out of reach in its unnamed namespace, so they're
// repeated here word for word; a change of wording has to be made in both places.
constexpr std::string_view kHostError =
    "the address's host isn't a host name or IP address with a port (like 192.168.1.20:47900)";
constexpr std::string_view kPathError = "the address's path has characters a server path can't have";
constexpr std::string_view kNotAddress = "that's not a server address: expected ws://host:port/ or wss://host/";
constexpr std::string_view kControlAddress = "the address has a control character in it";
constexpr std::string_view kControlInvite = "the invite link has a control character in it";
constexpr std::string_view kControlEscape = "a %-escape stands for a control character";

using namespace std::string_literals;

TEST(ServerAddress, AddressesAreReadAsTheyArePasted) {
  struct Case {
    std::string text;
    // The address, path and secure flag, or the refusal.
    std::string address, path;
    bool secure = false;
    // Empty means that the text must be read. A refusal is compared in full, which shows that the
    // intended check made it.
    std::string error;
  };
  // Two rows tell the limits apart: 300 letters fit the 2048 bytes for the text but not the 256
  // for the path, while 2100 break the first and give the general refusal. The "[::\xff]" row has
  // no control character, so it gets as far as the host check, unlike the one with a NUL in it.
  const std::vector<Case> cases = {
      {"ws://192.168.1.20", "192.168.1.20:80", "/", false, ""},
      {"WSS://10.0.0.5/team", "10.0.0.5:443", "/team/", true, ""},
      {"ws://[::1]/", "[::1]:80", "/", false, ""},
      {"ws://[::1]:47900/", "[::1]:47900", "/", false, ""},
      {"  <\"ws://team.example:8080/a/b/\">\n", "team.example:8080", "/a/b/", false, ""},
      {"ws://h?x=1", "h:80", "/", false, ""},
      {"ws://localhost:0/", "", "", false, std::string(kHostError)},
      {"ws://-localhost:47900/", "", "", false, std::string(kHostError)},
      {"ws://h:70000/", "", "", false, std::string(kHostError)},
      {"ws:///path", "", "", false, std::string(kHostError)},
      {"ws://h/a b", "", "", false, std::string(kPathError)},
      // Nothing that could end a line of the upgrade request, nor a NUL
      // that ends the text for the C functions that read the host.
      {"ws://h/p\r\nX-Injected: 1", "", "", false, std::string(kControlAddress)},
      {"ws://h\n/", "", "", false, std::string(kControlAddress)},
      {"ws://1.2.3.4\0evil:80/"s, "", "", false, std::string(kControlAddress)},
      {"ws://[::\0\xff]/"s, "", "", false, std::string(kControlAddress)},
      {"ws://h/\x7f", "", "", false, std::string(kControlAddress)},
      {"ws://h/?key=a\u0085b", "", "", false, std::string(kControlAddress)},
      {"ws://h/?key=%00", "", "", false, std::string(kControlEscape)},
      {"ws://h/?key=a%0Ab", "", "", false, std::string(kControlEscape)},
      {"ws://h/?key=%C2%9B", "", "", false, std::string(kControlEscape)},
      {"ws://[::\xff]/"s, "", "", false, std::string(kHostError)},
      {"ws://h/" + std::string(300, 'a'), "", "", false, std::string(kPathError)},
      {"http://h/", "", "", false, std::string(kNotAddress)},
      {"h:80", "", "", false, std::string(kNotAddress)},
      {"ws://h/" + std::string(2100, 'a'), "", "", false, std::string(kNotAddress)},
      {"ws://h/?key=%4", "", "", false, "a broken %-escape"},
      {"ws://h/?key=%zz", "", "", false, "a broken %-escape"},
  };
  for (const Case& c : cases) {
    auto parsed = parse_server_address(c.text);
    if (!c.error.empty()) {
      // An ASSERT, since calling error() on a result that holds a value is undefined.
      ASSERT_FALSE(parsed.has_value()) << c.text;
      EXPECT_EQ(parsed.error(), c.error) << c.text;
      continue;
    }
    ASSERT_TRUE(parsed.has_value()) << c.text << ": " << parsed.error();
    EXPECT_EQ(parsed->address, c.address) << c.text;
    EXPECT_EQ(parsed->path, c.path) << c.text;
    EXPECT_EQ(parsed->secure, c.secure) << c.text;
  }
  // "a" has no "=" and gives an empty value, which differs from the null of the absent "b". The
  // first "key" wins and decodes from "a%2Fb+c" to "a/b c".
  auto keyed = parse_server_address("ws://h:1/?a&key=a%2Fb+c&key=second");
  ASSERT_TRUE(keyed.has_value());
  EXPECT_EQ(query_value(*keyed, "key"), "a/b c");
  EXPECT_EQ(query_value(*keyed, "a"), "");
  EXPECT_EQ(query_value(*keyed, "b"), std::nullopt);
}

// A path is at most 256 bytes as it is kept, with the "/" that closes it:
// every address that reads writes a URL that reads back to it.
TEST(ServerAddress, APathAtTheLimitReadsBackThroughItsUrl) {
  const std::string full = "/" + std::string(254, 'p') + "/";  // 256 with its "/"
  const std::string open = "/" + std::string(255, 'p');         // 256, one more once closed
  const struct {
    std::string text;
    bool taken;
  } cases[] = {
      {"ws://h:1" + full, true},
      {"ws://h:1" + full.substr(0, full.size() - 1), true},  // closed to 256
      {"ws://h:1" + open, false},
      {"wss://h" + open + "?key=k", false},
  };
  for (const auto& c : cases) {
    auto parsed = parse_server_address(c.text);
    ASSERT_EQ(parsed.has_value(), c.taken) << c.text;
    if (!parsed) {
      EXPECT_EQ(parsed.error(), kPathError);
      continue;
    }
    // Both accepted texts end at the same kept path: 256 bytes as given, and 255 plus the added
    // "/".
    EXPECT_EQ(parsed->path.size(), 256u);
    // The written URL already holds the closing "/", so reading it adds no byte; a path at the
    // limit would be refused if it did.
    auto again = parse_server_address(url_form(*parsed));
    ASSERT_TRUE(again.has_value()) << again.error();
    EXPECT_EQ(again->path, parsed->path);
    EXPECT_EQ(again->address, parsed->address);
  }
}

TEST(ServerAddress, AHostAndPortIsCheckedToItsLastByte) {
  EXPECT_TRUE(is_host_and_port("1.2.3.4:80"));
  EXPECT_TRUE(is_host_and_port("[::1]:80"));
  // A reader that stops at a NUL would see a whole address in some of these, such as "h:80" in the
  // last, so the full length has to be looked at.
  for (const std::string& text :
       {"1.2.3.4\0evil:80"s, "[::1\0evil]:80"s, "[::\0\xff]:80"s, "h\t:80"s, "h:80\0"s})
    EXPECT_FALSE(is_host_and_port(text)) << text;
}

TEST(ServerAddress, AMessageNamesAServerWithoutItsQuery) {
  // The servers are a plain one at "/", a plain one with a path and a secure one at "/"; the first
  // alone is named by its bare address. The last also shows the default port 443 filled in.
  EXPECT_EQ(address_text(*parse_server_address("ws://192.168.1.20:47900/?key=k")), "192.168.1.20:47900");
  EXPECT_EQ(address_text(*parse_server_address("ws://192.168.1.20:47900/team?key=k")),
            "ws://192.168.1.20:47900/team/");
  EXPECT_EQ(address_text(*parse_server_address("wss://h/")), "wss://h:443/");
}

TEST(InviteLink, BothFormsNameAFileAndAToken) {
  const std::string token = "abcdefghijklmnop";  // 16, the fewest
  struct Case {
    std::string text;
    std::string url;  // of the server; empty when refused
    std::string file;
    std::string error;
  };
  // The limits are met from both sides: a token of 15 is refused and one of 128 taken, a file id
  // of 65 refused and one of 64 taken. In the row with both "server" and "host", "server" wins. A
  // "%00" inside the "server" value is refused while the link's own query is decoded, before that
  // value is read as an address.
  const std::vector<Case> cases = {
      {"ws://1.2.3.4:5/?file=f-1&token=" + token, "ws://1.2.3.4:5/", "f-1", ""},
      {"'sketvane://join?host=1.2.3.4:5&file=f&token=" + token + "'", "ws://1.2.3.4:5/", "f", ""},
      {"sketvane://JOIN/?host=1.2.3.4:5&file=f&token=" + token, "ws://1.2.3.4:5/", "f", ""},
      {"sketvane://join?server=wss%3A%2F%2Fh%2Fteam&host=1.2.3.4:5&file=f&token=" + token,
       "wss://h:443/team/", "f", ""},
      {"sketvane://join/x?host=1.2.3.4:5&file=f&token=" + token, "", "",
       "that's not a live session invite: expected sketvane://join?host=\u2026&file=\u2026&token=\u2026 or "
       "ws://host:port/?file=\u2026&token=\u2026"},
      {"sketvane://join?host=nope&file=f&token=" + token, "", "",
       "the invite link's host isn't an address with a port (like 192.168.1.20:47900)"},
      {"sketvane://join?server=http://h/&file=f&token=" + token, "", "",
       "the invite link's server isn't a ws:// or wss:// address"},
      {"ws://h:1/?file=f&token=" + token.substr(1), "", "", "the invite link has no valid token"},
      {"ws://h:1/?file=" + std::string(65, 'f') + "&token=" + token, "", "",
       "the invite link has no valid file id"},
      {"ws://h:1/?file=" + std::string(64, 'f') + "&token=" + std::string(128, 't'), "ws://h:1/",
       std::string(64, 'f'), ""},
      {"ws://h:1/?file=f.1&token=" + token, "", "", "the invite link has no valid file id"},
      {"ws://h:1/?file=f&code=abc", "", "", "the link's join code isn't one"},
      {"ws://localhost:0/?file=f&token=" + token, "", "", std::string(kHostError)},
      // A control character anywhere, as written or %-escaped, refuses the
      // link before any part of it is read.
      {"ws://[::\0\xff]?file=f&token="s + token, "", "", std::string(kControlInvite)},
      {"sketvane://join?host=1.2.3.4\0evil:80&file=f&token="s + token, "", "", std::string(kControlInvite)},
      {"sketvane://join?host=1.2.3.4:5&file=f&token=" + token + "\x1b[2J", "", "",
       std::string(kControlInvite)},
      {"sketvane://join?host=1.2.3.4%00evil:80&file=f&token=" + token, "", "", std::string(kControlEscape)},
      {"sketvane://join?server=ws%3A%2F%2F1.2.3.4%00evil%3A80&file=f&token=" + token, "", "",
       std::string(kControlEscape)},
      {"ws://h:1/?file=f&token=" + token + "&note=%07", "", "", std::string(kControlEscape)},
  };
  for (const Case& c : cases) {
    auto invite = parse_invite_link(c.text);
    if (!c.error.empty()) {
      ASSERT_FALSE(invite.has_value()) << c.text;
      EXPECT_EQ(invite.error(), c.error) << c.text;
      continue;
    }
    ASSERT_TRUE(invite.has_value()) << c.text << ": " << invite.error();
    // The URL form compares scheme, address and path in one go, with the port and closing "/"
    // filled in.
    EXPECT_EQ(url_form(invite->server), c.url) << c.text;
    EXPECT_TRUE(invite->server.query.empty()) << c.text;
    EXPECT_EQ(invite->file, c.file) << c.text;
    EXPECT_FALSE(invite->code.has_value()) << c.text;
  }

  // A code wins over a file; a file invite refuses it.
  auto code = parse_invite_link("sketvane://join?host=1.2.3.4:5&file=f&token=" + token + "&code=abc-def-ghi");
  ASSERT_TRUE(code.has_value());
  // Nine symbols once the dashes are gone, in upper case, with the "i" read as "1".
  EXPECT_EQ(code->code, "ABCDEFGH1");
  EXPECT_EQ(parse_file_invite_link("ws://h:1/?code=abcdefghj").error(),
            "that names a join code, not a file: join with it first");
}

TEST(InviteLink, WrittenLinksReadBackToTheSameInvite) {
  // The first is written in the "host" form; the other two need "server", one for its path and one
  // for its scheme.
  for (const std::string server : {"ws://10.0.0.2:47900/", "ws://h:1/team/", "wss://h:443/"}) {
    const Invite invite{.server = *parse_server_address(server),
                        .file = "file_1",
                        .token = "tok-tok-tok-tok-tok",
                        .code = std::nullopt};
    const std::string link = format_invite_link(invite);
    // Compares whole invites, so a lost path or scheme, or a leftover query pair, would show.
    EXPECT_EQ(parse_invite_link(link), invite) << link;
  }
  // The token "t" is too short to be read back; the writer doesn't check lengths, so this is about
  // the text alone.
  EXPECT_EQ(format_invite_link({.server = *parse_server_address("ws://10.0.0.2:47900"),
                                .file = "f",
                                .token = "t",
                                .code = std::nullopt}),
            "sketvane://join?host=10.0.0.2:47900&file=f&token=t");
  EXPECT_EQ(format_invite_link(
                {.server = *parse_server_address("wss://h/x"), .file = "f", .token = "t", .code = std::nullopt}),
            "sketvane://join?server=wss://h:443/x/&file=f&token=t");
}

TEST(InviteLink, TheDirectFormReadsBackToTheSameInvite) {
  // These are already in their complete form, port and closing "/" included, so the link must
  // begin with the very same text.
  for (const std::string server : {"ws://10.0.0.2:47900/", "ws://h:1/team/", "wss://h:443/", "ws://[::1]:80/"}) {
    const Invite invite{.server = *parse_server_address(server),
                        .file = "f-1_x",
                        .token = "tok-tok_tok-tok-tok",
                        .code = std::nullopt};
    const std::string link = format_ws_invite_link(invite);
    EXPECT_EQ(link, server + "?file=f-1_x&token=tok-tok_tok-tok-tok");
    EXPECT_EQ(parse_invite_link(link), invite) << link;
  }
}

TEST(ServerAddress, LoopbackAddressesAreThisMachine) {
  struct Case {
    std::string_view text;
    bool loopback;
  };
  const std::vector<Case> cases = {
      {"127.0.0.1:47900", true},
      {"127.255.3.4:1", true},
      {"[::1]:80", true},
      {"LocalHost:80", true},
      {"localhost:47900", true},
      {"128.0.0.1:80", false},
      {"10.0.0.5:80", false},
      {"[::2]:80", false},
      {"[::ffff:127.0.0.1]:80", false},  // only ::1 among IPv6 addresses
      {"127.0.0.1:0", true},  // where it is, whatever the port
      {"127.0.0.1", false},
      {"localhost.example:80", false},
      {"mylocalhost:80", false},
      {"localhost", false},
      {std::string_view("localhost\0:80", 13), false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_loopback_address(c.text), c.loopback) << c.text;
}

}  // namespace
}  // namespace sketvane::collab_net
