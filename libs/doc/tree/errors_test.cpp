/*
 * Pins the exact wording of command errors, the conversion from tree errors, and the inputs
 * `parse_node_id` takes or refuses. Each test runs a table of rows through a loop; an `ASSERT`
 * ends its test at the first bad row, while an `EXPECT` records the failure and goes on.
 */
#include "doc/tree/errors.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace sketvane::doc {
namespace {

TEST(CommandError, Texts) {
  struct Case {
    CommandError error;
    const char* text;
  };
  const Case cases[] = {
      {CommandError::unknown_command("x.y"), "unknown command `x.y`"},
      {CommandError::not_available("edit.undo",
                                   "you're viewing an earlier version: restore it or go back to the current "
                                   "version to edit"),
       "command `edit.undo` is not available right now: you're viewing an earlier version: restore it or go "
       "back to the current version to edit"},
      {CommandError::invalid_params("fill.set", "missing `color`"), "invalid parameters for `fill.set`: missing `color`"},
      {CommandError::no_open_document(), "no open document"},
      {CommandError::no_such_node(42), "no such node 42"},
      {CommandError::failed("plain message"), "plain message"},
      {CommandError::waiting_for_server(), "waiting for the server"},
      {CommandError::internal("node.set", "boom"),
       "internal error in `node.set`: boom (the document was left as it was before; please report this bug)"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.error.to_string(), c.text);
}

// The missing node is tested apart from the table because it must keep its kind; the table rows
// must turn into `Failed` with the tree error's text unchanged.
TEST(CommandError, FromDocError) {
  auto missing = command_error_from(DocError::no_such_node(7));
  ASSERT_TRUE(std::holds_alternative<CommandError::NoSuchNode>(missing.value));
  EXPECT_EQ(missing.to_string(), "no such node 7");

  struct Case {
    DocError error;
    const char* text;
  };
  const Case cases[] = {
      {DocError::cant_contain_children(5), "5 can't contain children"},
      {DocError::would_create_cycle(3, 9), "moving 3 into 9 would create a cycle"},
      {DocError::other("node 4 already exists"), "node 4 already exists"},
  };
  for (const auto& c : cases) {
    auto e = command_error_from(c.error);
    ASSERT_TRUE(std::holds_alternative<CommandError::Failed>(e.value));
    EXPECT_EQ(e.to_string(), c.text);
  }
}

TEST(ParseNodeId, AcceptsAndRejects) {
  struct Ok {
    const char* text;
    NodeId id;
  };
  // Only the part after the last colon counts, so `a:b:17` gives 17. Surrounding white space is
  // dropped, the no-break space and em space included, and the last row is the largest 64-bit
  // value.
  for (const Ok& c : {Ok{"17", 17}, Ok{"node:17", 17}, Ok{"a:b:17", 17}, Ok{" 17\t", 17},
                      Ok{"\u00a017\u2003", 17}, Ok{"+5", 5}, Ok{"18446744073709551615", UINT64_MAX}}) {
    auto r = parse_node_id(c.text);
    // Stops here on a failed parse, since reading `*r` without a value is undefined.
    ASSERT_TRUE(r.has_value()) << c.text;
    EXPECT_EQ(*r, c.id) << c.text;
  }
  struct Bad {
    const char* text;
    ParseNodeIdError error;
  };
  // `17:` is empty, not 17, because nothing follows its colon. A lone sign or a minus is a bad
  // digit, and the last row is one above the largest id.
  for (const Bad& c : {Bad{"", ParseNodeIdError::Empty}, Bad{"17:", ParseNodeIdError::Empty},
                       Bad{"  ", ParseNodeIdError::Empty}, Bad{"+", ParseNodeIdError::InvalidDigit},
                       Bad{"-", ParseNodeIdError::InvalidDigit}, Bad{"-1", ParseNodeIdError::InvalidDigit},
                       Bad{"1x", ParseNodeIdError::InvalidDigit}, Bad{"1 2", ParseNodeIdError::InvalidDigit},
                       Bad{"18446744073709551616", ParseNodeIdError::TooLarge}}) {
    auto r = parse_node_id(c.text);
    ASSERT_FALSE(r.has_value()) << c.text;
    EXPECT_EQ(r.error(), c.error) << c.text;
  }
}

}  // namespace
}  // namespace sketvane::doc
