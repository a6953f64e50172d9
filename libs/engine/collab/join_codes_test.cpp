/*
 * Checks that local invites survive the way through a link and through a typed code, that altered
 * links and codes are refused, and how codes are grouped for display. Fixed cases pin the exact
 * text, while random_invites feeds the round trips with the same values on each run. Another test
 * tries each single-symbol change of one code to measure how many the parser catches.
 */
#include "engine/collab/join_codes.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace sketvane::engine {
namespace {

// Both constants repeat ones that join_codes.cpp keeps to itself, so a change of the message or
// the alphabet there has to be made here too.
constexpr std::string_view kTypingMistake = "that local network code has a typing mistake: check it and try again";
constexpr std::string_view kAlphabet = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";

// Invites over the whole range of each field, from a fixed seed.
std::vector<LocalInvite> random_invites(std::size_t n) {
  // The standard fixes this generator's output, and the fields are cut from it by plain arithmetic
  // rather than by library distributions, so a failure comes back with the same invites on another
  // platform.
  std::mt19937_64 random(173);
  std::vector<LocalInvite> out;
  // Address and port are kept from zero, by the lowest bit set and by a range of 1 to 65535,
  // because the readers refuse zero in either.
  for (std::size_t i = 0; i < n; ++i)
    out.push_back({.ip = static_cast<std::uint32_t>(random()) | 1u,
                   .port = static_cast<std::uint16_t>(random() % 65535 + 1),
                   .token = random() & ((std::uint64_t(1) << 44) - 1)});
  // The largest and smallest values follow the random ones, so n = 500 gives 502 invites.
  out.push_back({.ip = 0xFFFFFFFF, .port = 65535, .token = (std::uint64_t(1) << 44) - 1});
  out.push_back({.ip = 1, .port = 1, .token = 0});
  return out;
}

TEST(LocalLinks, TheHostLinkHoldsElevenTokenDigitsAndReadsBack) {
  struct Case {
    LocalInvite invite;
    std::string link;
  };
  const std::vector<Case> cases = {
      {{.ip = 0xC0A80114, .port = 47900, .token = 0xabc},
       "sketvane://join?host=192.168.1.20:47900&file=local&token=local-00000000abc"},
      {{.ip = 0x0A000001, .port = 1, .token = 0}, "sketvane://join?host=10.0.0.1:1&file=local&token=local-00000000000"},
      {{.ip = 0xFFFFFFFF, .port = 65535, .token = (std::uint64_t(1) << 44) - 1},
       "sketvane://join?host=255.255.255.255:65535&file=local&token=local-fffffffffff"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(invite_link_for_host(c.invite), c.link);
    EXPECT_EQ(parse_invite_query(c.link), c.invite) << c.link;
  }
  for (const LocalInvite& invite : random_invites(500)) {
    const std::string link = invite_link_for_host(invite);
    // Six characters of "local-" and 11 digits: a small token must be padded, or the reader would
    // refuse the link.
    EXPECT_EQ(link.size() - link.rfind("local-"), 17u) << link;
    EXPECT_EQ(parse_invite_query(link), invite) << link;
  }
}

TEST(LocalLinks, TheStrictReaderRefusesNearMisses) {
  const std::string good = invite_link_for_host({.ip = 0xC0A80114, .port = 47900, .token = 0xabc});
  struct Case {
    std::string from, to;
  };
  // In turn: a parameter name in another case, a token one digit short, and port zero.
  const std::vector<Case> cases = {
      {"&file=", "&File="},
      {"local-00000000abc", "local-0000000abc"},
      {":47900", ":0"},
  };
  for (const auto& c : cases) {
    std::string bad = good;
    // Each `from` has to occur in the good link, since replace throws when find returns npos.
    bad.replace(bad.find(c.from), c.from.size(), c.to);
    EXPECT_FALSE(parse_invite_query(bad).has_value()) << bad;
  }
}

// A pair without "=" names no parameter: it is passed over, so a bare
// "token" before the real one neither hides it nor reads as an empty token.
TEST(LocalLinks, APairWithoutAnEqualsSignIsPassedOver) {
  const LocalInvite invite{.ip = 0xC0A80114, .port = 47900, .token = 0xabc};
  EXPECT_EQ(parse_invite_query("sketvane://join?token&host=192.168.1.20:47900&file=local&token=local-00000000abc"),
            invite);
  EXPECT_FALSE(parse_invite_query("sketvane://join?host=192.168.1.20:47900&file=local&token").has_value());
}

TEST(LocalJoinCodes, EveryWrittenCodeParsesBack) {
  for (const LocalInvite& invite : random_invites(500)) {
    const std::string code = encode_local_join_code(invite);
    ASSERT_EQ(code.size(), 20u);
    auto back = parse_join_code(code);
    // An assertion that ends the test, as the next line reads the value.
    ASSERT_TRUE(back.has_value()) << code << ": " << back.error();
    EXPECT_EQ(std::get<LocalInvite>(*back), invite) << code;
    // As people see it and type it back.
    auto grouped = parse_join_code(format_join_code(code));
    ASSERT_TRUE(grouped.has_value());
    EXPECT_EQ(std::get<LocalInvite>(*grouped), invite);
  }
}

TEST(LocalJoinCodes, AOneSymbolChangeIsCaught) {
  const LocalInvite invite{.ip = 0xC0A80114, .port = 47900, .token = 0xABCDEF01234};
  const std::string code = encode_local_join_code(invite);
  std::size_t caught = 0;
  for (std::size_t at = 0; at < code.size(); ++at) {
    for (char symbol : kAlphabet) {
      if (symbol == code[at]) continue;
      std::string typo = code;
      typo[at] = symbol;
      auto parsed = parse_join_code(typo);
      // A changed code never stands for the same session; the check byte
      // catches nearly every change, and every change of the check symbol.
      if (parsed) {
        EXPECT_NE(std::get<LocalInvite>(*parsed), invite) << typo;
        // The last symbol holds only bits of the check byte, so changing it leaves the payload and
        // its expected check byte as they were, and the two must differ.
        EXPECT_NE(at, code.size() - 1) << typo;
        continue;
      }
      EXPECT_EQ(parsed.error(), kTypingMistake) << typo;
      ++caught;
    }
  }
  // 20 places with 31 other symbols each make 620 changes, of which at least 558 must be caught.
  // All of them cannot be demanded, as different payloads can share a check byte.
  EXPECT_GE(caught, 20u * 31u * 9 / 10);
}

TEST(LocalJoinCodes, PortZeroAndAddressZeroAreRefusedWithAGoodCheckByte) {
  for (const LocalInvite& invite : {LocalInvite{.ip = 0xC0A80114, .port = 0, .token = 1},
                                    LocalInvite{.ip = 0, .port = 47900, .token = 1},
                                    LocalInvite{.ip = 0, .port = 0, .token = 0}}) {
    // The encoder writes these invites without objection and with a matching check byte, so the
    // refusal comes from the parser's own test for zero.
    auto parsed = parse_join_code(encode_local_join_code(invite));
    ASSERT_FALSE(parsed.has_value());
    EXPECT_EQ(parsed.error(), kTypingMistake);
  }
}

TEST(JoinCodeDisplay, GroupsByTheCodesLength) {
  struct Case {
    std::string_view code, shown;
  };
  // Lengths that no join code has are included, because the formatter only cuts the text and
  // checks nothing.
  const std::vector<Case> cases = {
      {"ABCDEFGH1", "ABC-DEF-GH1"},
      {"K7M2QX9TD", "K7M-2QX-9TD"},
      {"ABCDEFGHJKMNPQRSTVWX", "ABCDE-FGHJK-MNPQR-STVWX"},
      {"0123456789ABCDEFGHJK", "01234-56789-ABCDE-FGHJK"},
      {"ABCDEFG", "ABCDE-FG"},
      {"AB", "AB"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(format_join_code(c.code), c.shown) << c.code;
}

}  // namespace
}  // namespace sketvane::engine
