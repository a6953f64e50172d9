/*
 * Checks the collaboration helpers together with the join code functions they rely on. Most tests
 * run a table of inputs through one function and attach the input or its index to a failure, so
 * that the failing row can be found. Codes and links are also sent through encoding and parsing
 * again, which ties the two directions together. JSON answers are compared as text or read back
 * member by member.
 */
#include "engine/collab/collab_ops.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/json/value.hpp"
#include "base/json/writer.hpp"
#include "engine/collab/join_codes.hpp"

namespace sketvane::engine {
namespace {

using base::json::Object;
using base::json::Value;

TEST(ServerAddressKey, ComparesAddressesAsTheSameServer) {
  struct Case {
    std::string_view address, key;
  };
  // Port 80 is dropped for ws and for an address without a scheme, but kept for wss, where 443 is
  // the default. Addresses with nothing left after trimming give an empty key.
  const std::vector<Case> cases = {
      {"WSS://Host.Example:443/?token=x", "wss://host.example"},
      {"wss://host.example", "wss://host.example"},
      {"  ws://10.0.0.5:80  ", "ws://10.0.0.5"},
      {"ws://10.0.0.5:80///", "ws://10.0.0.5"},
      {"https://host:443/", "https://host:443"},  // only wss drops 443
      {"wss://host:8443/", "wss://host:8443"},
      {"ws://host:8080", "ws://host:8080"},
      {"wss://host:80", "wss://host:80"},
      {":80", ""},
      {"/", ""},
      {"", ""},
      {"?only=query", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(server_address_key(c.address), c.key) << c.address;
  EXPECT_TRUE(same_server("WSS://a.b:443/?x", "wss://a.b"));
  EXPECT_FALSE(same_server("wss://a.b:8443", "wss://a.b"));
}

// Normalising cleans up what a person typed and accepts any length; parsing then demands 9 or 20
// characters and decodes the longer kind.
TEST(JoinCodes, NormaliseAndParse) {
  struct Case {
    std::string text;
    std::string normalised;  // empty: refused with `error`
    std::string error;
  };
  // Separators such as spaces, dots, underscores and dashes are dropped, and look-alike letters
  // become digits: "IlOo" gives 1100. The size limit is tested before the content, so 128 spaces
  // count as an empty entry and 129 as too long. The explicit length of 11 keeps the text after
  // the NUL, which would otherwise be cut to a valid "abc".
  const std::vector<Case> cases = {
      {"abc-def-ghj", "ABCDEFGHJ", ""},
      {" a.b_c\tdef\u2013gh\u2014j ", "ABCDEFGHJ", ""},
      {"IlOo", "1100", ""},
      {"abU", "", "a join code has only letters and digits (and no U): check it and try again"},
      {"abu", "", "a join code has only letters and digits (and no U): check it and try again"},
      {"ab!", "", "a join code has only letters and digits (and no U): check it and try again"},
      {std::string(128, ' '), "", "type the join code you were given"},
      {std::string(129, ' '), "", "that is too long to be a join code"},
      {"\xff", "", "a join code has only letters and digits (and no U): check it and try again"},
      {std::string("abc\0def-ghj", 11), "",
       "a join code has only letters and digits (and no U): check it and try again"},
      {"abc\x1b[2Jdefghj", "", "a join code has only letters and digits (and no U): check it and try again"},
  };
  for (const auto& c : cases) {
    auto r = normalize_join_code(c.text);
    if (c.normalised.empty()) {
      // ASSERT leaves the test on failure, so error() is not called on a result that holds a
      // value, nor is the result dereferenced below when it holds an error.
      ASSERT_FALSE(r.has_value()) << c.text;
      EXPECT_EQ(r.error(), c.error) << c.text;
    } else {
      ASSERT_TRUE(r.has_value()) << c.text;
      EXPECT_EQ(*r, c.normalised);
    }
  }

  // Six valid characters would pass normalising; only the parser refuses them, and its message
  // reports the count.
  auto wrong_length = parse_join_code("abcdef");
  ASSERT_FALSE(wrong_length.has_value());
  EXPECT_EQ(wrong_length.error(), "a join code has 9 characters (20 on the local network); that one has 6");

  // The address is packed with its first part in the highest byte: C0, A8, 01, 14 are
  // 192.168.1.20.
  const LocalInvite invite{.ip = 0xC0A80114, .port = 47900, .token = 0xABCDEF01234};
  const std::string code = encode_local_join_code(invite);
  ASSERT_EQ(code.size(), 20u);
  auto back = parse_join_code(code);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(std::get<LocalInvite>(*back), invite);
  std::string typo = code;
  // Picks a digit that differs from the one in place, so the code really changes. Its length stays
  // 20, so it is the check, not the length, that refuses it.
  typo[3] = typo[3] == '7' ? '8' : '7';
  ASSERT_FALSE(parse_join_code(typo).has_value());
  EXPECT_EQ(parse_join_code(typo).error(), "that local network code has a typing mistake: check it and try again");
  // A correct check byte does not save a port or an address of zero.
  EXPECT_FALSE(parse_join_code(encode_local_join_code({.ip = 0xC0A80114, .port = 0, .token = 1})).has_value());
  EXPECT_FALSE(parse_join_code(encode_local_join_code({.ip = 0, .port = 1, .token = 1})).has_value());
}

TEST(JoinCodes, InviteQueryReadsOnlyLocalLinks) {
  const std::string good = "sketvane://join?host=192.168.1.20:47900&file=local&token=local-00000000abc";
  auto invite = parse_invite_query(good);
  ASSERT_TRUE(invite.has_value());
  EXPECT_EQ(invite->ip, 0xC0A80114u);
  EXPECT_EQ(invite->port, 47900);
  EXPECT_EQ(invite->token, 0xabcu);
  // Each entry differs from the good link in one respect: the case of a key or of the scheme, a
  // token one digit short or with a hyphen in it, a port of 0 or 65536, an address with three
  // parts or a part of 256, or another file name.
  for (std::string_view bad : {
           "sketvane://join?host=192.168.1.20:47900&File=local&token=local-00000000abc",
           "sketvane://join?host=192.168.1.20:47900&file=local&token=local-0000000abc",
           "sketvane://join?host=192.168.1.20:0&file=local&token=local-00000000abc",
           "sketvane://join?host=192.168.1:47900&file=local&token=local-00000000abc",
           "sketvane://join?host=192.168.1.256:47900&file=local&token=local-00000000abc",
           "sketvane://join?host=192.168.1.20:65536&file=local&token=local-00000000abc",
           "sketvane://join?host=192.168.1.20:47900&file=other&token=local-00000000abc",
           "SKETVANE://join?host=192.168.1.20:47900&file=local&token=local-00000000abc",
           "sketvane://join?host=192.168.1.20:47900&file=local&token=local-0000000-abc",
       })
    EXPECT_FALSE(parse_invite_query(bad).has_value()) << bad;
}

TEST(TakeJoinCode, KeepsOnlyUsableServerCodes) {
  struct Case {
    std::optional<std::string> pending, kept;
  };
  // The kept code is the normalised one. The second row is valid but too short, the third holds
  // the refused letter U, and an absent code stays absent.
  const std::vector<Case> cases = {
      {"abc-def-ghj", "ABCDEFGHJ"},
      {"abc-def", std::nullopt},
      {"abc-deU-ghj", std::nullopt},
      {std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    CollabState s{.pending_join_code = c.pending};
    take_join_code(s);
    EXPECT_EQ(s.pending_join_code, c.kept);
  }
}

TEST(ShareState, JsonAndLinkRecords) {
  auto text = [](const Value& v) { return base::json::to_string(v); };
  // The writer puts the keys in alphabetical order, whatever order the object was built in, so the
  // expected text can be fixed.
  EXPECT_EQ(text(share_state_json(std::nullopt)),
            R"({"code":null,"editLink":null,"shared":false,"viewCode":null,"viewLink":null})");
  // The view link has no code, which must leave viewCode null without hiding viewLink.
  const Shared links{.edit = {.id = "e", .link = "wss://s/?file=f&token=t", .code = "ABCDEFGHJ"},
                     .view = SharedLink{.id = "v", .link = "wss://s/?file=f&token=v", .code = std::nullopt}};
  EXPECT_EQ(text(share_state_json(links)),
            R"({"code":"ABC-DEF-GHJ","editLink":"wss://s/?file=f&token=t","shared":true,"viewCode":null,)"
            R"("viewLink":"wss://s/?file=f&token=v"})");

  // The token needs its eleven hex digits for the link to be read as a local invite; the record's
  // code is then parsed back to show that the port survived.
  const std::string local = "sketvane://join?host=10.0.0.2:4000&file=local&token=local-00000000001";
  const ShareRecord from_local = share_record_for_link(local);
  EXPECT_EQ(from_local.link, local);
  ASSERT_TRUE(from_local.code.has_value());
  EXPECT_EQ(from_local.code->size(), 20u);
  EXPECT_EQ(std::get<LocalInvite>(*parse_join_code(*from_local.code)).port, 4000);
  EXPECT_FALSE(from_local.view.has_value());
  // A server link carries no local invite, so no code can be worked out from it.
  EXPECT_FALSE(share_record_for_link("wss://s/?file=f&token=t").code.has_value());
}

TEST(OpenFileResult, Members) {
  // The status is left out on purpose of the default: a new result must report "connecting".
  OpenFileResult r{.session = 7, .document = std::nullopt, .already_open = false, .file = "f", .server = "wss://s/",
                   .name = "Doc"};
  EXPECT_EQ(base::json::to_string(open_file_result(r)),
            R"({"alreadyOpen":false,"document":null,"file":"f","name":"Doc","server":"wss://s/","session":7,)"
            R"("status":"connecting"})");
  r.status = SessionStatus::Kind::Reconnecting;
  r.document = 1;
  r.already_open = true;
  // Read by member this time, since only the status name and the tab index are of interest.
  const Value v = open_file_result(r);
  EXPECT_EQ(v.as_object().find("status")->as_string(), "reconnecting");
  EXPECT_EQ(v.as_object().find("document")->as_u64(), 1u);
}

TEST(ArgWholeRequired, AcceptsOnlyNonNegativeIntegerNumbers) {
  struct Case {
    Value args;
    std::optional<std::uint64_t> read;
  };
  // The largest 64-bit value must come through unchanged. A floating-point 3.0 is refused although
  // its value is whole, because the kind of the number decides, and a null member is refused like
  // a missing one.
  const std::vector<Case> cases = {
      {Value(Object{{"seq", 12}}), 12},
      {Value(Object{{"seq", std::uint64_t{18446744073709551615u}}}), 18446744073709551615u},
      {Value(Object{{"seq", "12"}}), std::nullopt},
      {Value(Object{{"seq", Value::f64_or_null(3.0)}}), std::nullopt},
      {Value(Object{{"seq", -1}}), std::nullopt},
      {Value(Object{{"seq", true}}), std::nullopt},
      {Value(Object{}), std::nullopt},
      {Value(Object{{"seq", Value()}}), std::nullopt},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    auto r = arg_whole_required(cases[i].args, "seq");
    if (cases[i].read) {
      ASSERT_TRUE(r.has_value()) << i;
      EXPECT_EQ(*r, *cases[i].read);
      // Accepted rows end here; the checks below expect an error.
      continue;
    }
    ASSERT_FALSE(r.has_value()) << i;
    EXPECT_EQ(r.error().to_string(), "invalid parameters for `collab.recoverFile`: `seq` must be a whole number") << i;
  }
}

TEST(UniqueBranchId, MovesPastIdsInUse) {
  std::vector<BranchRecord> branches;
  EXPECT_EQ(unique_branch_id(branches, 1000), "1000");
  branches.push_back({.id = "1000", .name = "a"});
  EXPECT_EQ(unique_branch_id(branches, 1000), "1001");
  branches.push_back({.id = "1001", .name = "b"});
  // With 1000 and 1001 both taken, the search steps twice from 1000 and stops at 1002.
  EXPECT_EQ(unique_branch_id(branches, 1000), "1002");
  // Only a clash moves the id: 999 is free and is used as it is, even though higher ids exist.
  EXPECT_EQ(unique_branch_id(branches, 999), "999");
  // This time does not fit in 32 bits, so a narrower type or a cut to seconds would change the
  // text.
  EXPECT_EQ(unique_branch_id(branches, 1767225600123), "1767225600123") << "whole milliseconds";
}

}  // namespace
}  // namespace sketvane::engine
