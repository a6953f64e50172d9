/*
 * Checks the functions that edit and query comment threads: reactions, read state, the people
 * involved and @-mentions. Most tests run a table of cases under SCOPED_TRACE, so a failure names
 * its case. message_by and thread build the inputs; edits happen in place and are compared with
 * the whole expected state as well as the returned change flag. The names that comment_people
 * gathers go into set_comment_read, which uses them to keep others as readers when one person
 * marks a thread unread.
 */
#include "doc/values/comment.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace sketvane::doc {
namespace {

using Names = std::vector<std::string>;

Message message_by(std::string author, std::string text = "", std::vector<Reaction> reactions = {}) {
  Message m;
  m.author = std::move(author);
  m.text = std::move(text);
  m.reactions = std::move(reactions);
  return m;
}

TEST(CommentReactions, ToggleAddsRemovesAndReportsChange) {
  struct Step {
    std::string emoji;
    std::string user;
    // None flips the user's current state; true or false asks for that state and reports a change
    // only if the user was not in it yet.
    std::optional<bool> on;
    bool changed;
    std::vector<Reaction> after;
  };
  struct Case {
    std::string name;
    std::vector<Reaction> start;
    std::vector<Step> steps;
  };
  // In the last case removal has to look past the first match: turning bob off in {👍: ann}, {👍:
  // bob} leaves ann's entry alone and drops the second, which has no users left.
  const std::vector<Case> cases = {
      {"new emoji goes to the end and leaves again with its last user",
       {{"👍", {"ann"}}},
       {{"🎉", "bob", std::nullopt, true, {{"👍", {"ann"}}, {"🎉", {"bob"}}}},
        {"🎉", "bob", std::nullopt, true, {{"👍", {"ann"}}}}}},
      {"existing emoji gets the user appended",
       {{"👍", {"ann"}}, {"🎉", {"cy"}}},
       {{"👍", "bob", std::nullopt, true, {{"👍", {"ann", "bob"}}, {"🎉", {"cy"}}}},
        {"👍", "ann", std::nullopt, true, {{"👍", {"bob"}}, {"🎉", {"cy"}}}}}},
      {"on=true for one who reacted and on=false for one who did not change nothing",
       {{"👍", {"ann"}}},
       {{"👍", "ann", true, false, {{"👍", {"ann"}}}},
        {"👍", "bob", false, false, {{"👍", {"ann"}}}},
        {"👍", "bob", true, true, {{"👍", {"ann", "bob"}}}},
        {"👍", "bob", false, true, {{"👍", {"ann"}}}}}},
      {"user names and emoji compare exactly",
       {{"👍", {"Ann"}}},
       {{"👍", "ann", std::nullopt, true, {{"👍", {"Ann", "ann"}}}}}},
      {"a second reaction with the same emoji loses the user it lists",
       {{"👍", {"ann"}}, {"👍", {"bob"}}},
       {{"👍", "bob", false, true, {{"👍", {"ann"}}}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Message m = message_by("x", "", c.start);
    // One message carries through all steps, so each step starts from the state the previous one
    // left.
    for (const auto& step : c.steps) {
      EXPECT_EQ(toggle_reaction(m, step.emoji, step.user, step.on), step.changed) << step.emoji << step.user;
      EXPECT_EQ(m.reactions, step.after);
      bool listed = false;
      // Derived from the expected list, so has_reaction is not checked against itself. Any entry
      // with this emoji counts, which matters when two entries share one.
      for (const auto& r : step.after) listed |= r.emoji == step.emoji && std::count(r.users.begin(), r.users.end(), step.user);
      EXPECT_EQ(has_reaction(m, step.emoji, step.user), listed);
    }
  }
}

// Leaving out read_by gives a thread that everyone has read. That differs from an empty list,
// which names no reader.
Comment thread(std::string author, Names repliers, std::optional<Names> read_by = std::nullopt) {
  Comment c;
  c.message = message_by(std::move(author));
  for (auto& r : repliers) c.replies.push_back(message_by(std::move(r)));
  c.read_by = std::move(read_by);
  return c;
}

TEST(CommentRead, ParticipantsAreUniqueAuthorsInOrder) {
  EXPECT_EQ(comment_participants(thread("ann", {"bob", "ann", "cy", "bob"})), (Names{"ann", "bob", "cy"}));
  EXPECT_EQ(comment_participants(thread("ann", {})), (Names{"ann"}));
}

TEST(CommentRead, MarkingReadAndUnread) {
  struct Case {
    std::string name;
    std::optional<Names> read_by;
    std::string user;
    bool read;
    Names known;
    bool changed;
    std::optional<Names> after;
  };
  // Marking unread while read_by is none must first spell out the readers: the thread's authors,
  // then known names not yet there, without the user. For bob with known {cy, ann, bob, dee}, the
  // authors ann and bob plus cy and dee become {ann, cy, dee}.
  const std::vector<Case> cases = {
      {"read by everyone: marking read changes nothing", std::nullopt, "zed", true, {}, false, std::nullopt},
      {"read by everyone: unread for an outsider keeps every author a reader", std::nullopt, "zed", false, {},
       true, Names{"ann", "bob"}},
      {"read by everyone: unread for an author", std::nullopt, "bob", false, {}, true, Names{"ann"}},
      // Everyone else the document knows of stays a reader; only the user
      // who asked sees the thread as unread.
      {"read by everyone: unread keeps the document's other people readers", std::nullopt, "bob", false,
       {"cy", "ann", "bob", "dee"}, true, Names{"ann", "cy", "dee"}},
      {"listed: read changes nothing", Names{"ann", "bob"}, "bob", true, {}, false, Names{"ann", "bob"}},
      {"listed: unread removes every occurrence", Names{"bob", "ann", "bob"}, "bob", false, {}, true,
       Names{"ann"}},
      {"not listed: unread changes nothing", Names{"ann"}, "bob", false, {"bob"}, false, Names{"ann"}},
      {"not listed: read appends", Names{"ann"}, "bob", true, {}, true, Names{"ann", "bob"}},
      {"empty list: read appends", Names{}, "ann", true, {}, true, Names{"ann"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Comment comment = thread("ann", {"bob", "ann"}, c.read_by);
    EXPECT_EQ(set_comment_read(comment, c.user, c.read, c.known), c.changed);
    EXPECT_EQ(comment.read_by, c.after);
    // Holds for the unchanged cases too: whatever the call reports, the user ends up in the state
    // asked for.
    EXPECT_EQ(is_comment_unread(comment, c.user), !c.read);
  }
}

TEST(CommentRead, UnreadAffectsOnlyTheUserWhoAsked) {
  const std::vector<Comment> comments = {thread("ann", {"bob"}), thread("cy", {})};
  Comment target = comments[0];
  // dee only reacted somewhere, never wrote.
  target.message.reactions.push_back({"👍", {"dee"}});
  const std::vector<Comment> doc = {target, comments[1]};
  // cy wrote only in the other thread and dee only reacted, so neither is an author of the target.
  // Without these names both would be left off the new reader list and see the thread as unread.
  const Names people = comment_people(doc);
  ASSERT_TRUE(set_comment_read(target, "ann", false, people));
  EXPECT_TRUE(is_comment_unread(target, "ann"));
  for (const auto* other : {"bob", "cy", "dee"}) EXPECT_FALSE(is_comment_unread(target, other)) << other;
}

TEST(CommentPeople, AuthorsAndReactorsSortedWithoutBlanks) {
  struct Case {
    std::string name;
    std::vector<Comment> comments;
    Names expected;
  };
  // Blank covers spaces only, the empty string and the ideographic space U+3000, both as an author
  // and as a reacting user.
  Comment first = thread("bob", {"ann", "  "});
  first.message.reactions = {{"👍", {"zed", "Émile", "", "ann"}}};
  first.replies[0].reactions = {{"🎉", {"Ann", "\u3000"}}};
  Comment second = thread("émile", {"BOB", "éMILE"});
  const std::vector<Case> cases = {
      {"no comments", {}, {}},
      {"reaction users count, blanks do not", {first}, {"Ann", "ann", "bob", "zed", "Émile"}},
      // Sorted by the bytes of the lower-cased names, so accented names follow z.
      {"names differing in case stay side by side, exact duplicates go",
       {first, second},
       {"Ann", "ann", "BOB", "bob", "zed", "Émile", "éMILE", "émile"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(comment_people(c.comments), c.expected);
  }
}

TEST(CommentMentions, FindsNamesAfterAt) {
  struct Case {
    std::string text;
    Names names;
    std::vector<MentionRange> expected;
  };
  // Ranges are half-open byte offsets that include the @: in "hé @émile." each é takes two bytes,
  // so the @ is at 4 and the range ends at 11. A letter or digit right before the @ or after the
  // name rules a match out. The longest fitting name wins: in "@ann bc" the c rules out "ann b",
  // so the shorter "ann" gives {0, 4}.
  const std::vector<Case> cases = {
      {"hi @ann!", {"Ann"}, {{3, 7}}},
      {"@ann", {"ann"}, {{0, 4}}},
      {"mail@ann", {"ann"}, {}},
      {"é@ann", {"ann"}, {}},
      {"7@ann", {"ann"}, {}},
      {"(@ann)", {"ann"}, {{1, 5}}},
      {"@anna", {"ann"}, {}},
      {"@anna", {"ann", "anna"}, {{0, 5}}},
      {"@ann b", {"ann", "ann b"}, {{0, 6}}},
      {"@ann bc", {"ann", "ann b"}, {{0, 4}}},
      {"@ann", {""}, {}},
      {"@@ann @bob, @cy", {"ann", "bob"}, {{1, 5}, {6, 10}}},
      {"@ÉMILE", {"émile"}, {}},  // only ASCII case is ignored
      {"hé @émile.", {"émile"}, {{4, 11}}},
      {"@annü", {"ann"}, {}},
      {"", {"ann"}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(find_mentions(c.text, c.names), c.expected);
  }
}

// Authors must match exactly, so Ann is not ann, while a mention ignores ASCII case, so @ANN
// reaches ann.
TEST(CommentMentions, MessageInvolvesAuthorOrMentioned) {
  EXPECT_TRUE(message_involves(message_by("ann", "no mention"), "ann"));
  EXPECT_TRUE(message_involves(message_by("bob", "ask @ANN"), "ann"));
  EXPECT_FALSE(message_involves(message_by("bob", "ask @annie"), "ann"));
  EXPECT_FALSE(message_involves(message_by("Ann", "hello"), "ann"));
}

}  // namespace
}  // namespace sketvane::doc
