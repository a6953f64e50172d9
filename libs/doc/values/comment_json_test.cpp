/*
 * Checks the JSON forms of reactions, messages and threads by writing known values and reading
 * known inputs, comparing whole strings and whole structs, error wording included. Reads take up
 * to three routes, named by Via: a history value, buffered content and text. Loops send the same
 * input through several routes, and where the wording differs a route has its own expectation.
 * Small builders supply the threads, and the tests share no state, so they can run in any order.
 * The last test round-trips generated threads instead of fixed ones.
 */
#include "doc/values/comment_json.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "doc/json_form_test_support.hpp"

namespace sketvane::doc {
namespace {

using form_test::Via;
using form_test::file_text;
using form_test::read_error;
using form_test::read_ok;
using form_test::value_text;

namespace j = base::json;

// The pin covers both ways a coordinate is written: 12.5 keeps its fraction and the whole number
// -3 comes out as -3.0. Callers that compare with other coordinates must set x and y themselves.
Comment thread(std::uint64_t id, Message first) {
  Comment c;
  c.id = id;
  c.page = 2;
  c.x = 12.5;
  c.y = -3;
  c.message = std::move(first);
  return c;
}

// Matches inputs that give "x":0 and "y":0, since threads are compared field by field and the pin
// of thread() would make them differ.
Comment thread_at_origin(std::uint64_t id, Message first) {
  Comment c = thread(id, std::move(first));
  c.x = 0;
  c.y = 0;
  return c;
}

TEST(CommentJson, WritesTheKeysThatHoldSomething) {
  struct Case {
    std::string file;   // document file: declaration order
    std::string value;  // history value: keys in byte order
  };
  const Message plain{"Ann", "hi", 100, 0, {}};
  const Message full{"Bo", "@ann look", 5, 9, {{"👍", {"Ann", "Cy"}}, {"🎉", {}}}};
  Comment bare = thread(7, plain);
  Comment busy = thread(8, full);
  busy.anchor = 40;
  busy.resolved = true;
  busy.replies = {plain, full};
  // A present but empty list, which is not the same as the absent one in bare: busy writes
  // "read_by":[] and bare writes no such key.
  busy.read_by = std::vector<std::string>{};

  // Also serves as the second reply inside busy below, so a reply has to be written exactly as the
  // same message is on its own.
  const std::string full_file =
      R"({"author":"Bo","text":"@ann look","created":5,"edited":9,)"
      R"("reactions":[{"emoji":"👍","users":["Ann","Cy"]},{"emoji":"🎉","users":[]}]})";
  const std::string full_value =
      R"({"author":"Bo","created":5,"edited":9,)"
      R"("reactions":[{"emoji":"👍","users":["Ann","Cy"]},{"emoji":"🎉","users":[]}],"text":"@ann look"})";
  const std::vector<Case> got = {
      {file_text(Reaction{"👍", {}}), value_text(Reaction{"👍", {}})},
      {file_text(plain), value_text(plain)},
      {file_text(full), value_text(full)},
      {file_text(bare), value_text(bare)},
      {file_text(busy), value_text(busy)},
  };
  // Entries pair with got by index. The first message's keys mix with the thread's: in the file
  // form they stand between "anchor" and "resolved", where the record flattens the message, while
  // byte order puts "created" ahead of "id" and "read_by" ahead of "replies".
  const std::vector<Case> want = {
      {R"({"emoji":"👍","users":[]})", R"({"emoji":"👍","users":[]})"},
      // Never edited and without reactions: neither key is written.
      {R"({"author":"Ann","text":"hi","created":100})", R"({"author":"Ann","created":100,"text":"hi"})"},
      {full_file, full_value},
      // No anchor is written as null; no read marks leave the key out; no
      // replies still give [].
      {R"({"id":7,"page":2,"x":12.5,"y":-3.0,"anchor":null,"author":"Ann","text":"hi","created":100,)"
       R"("resolved":false,"replies":[]})",
       R"({"anchor":null,"author":"Ann","created":100,"id":7,"page":2,"replies":[],"resolved":false,)"
       R"("text":"hi","x":12.5,"y":-3.0})"},
      // An empty read_by list is written, unlike none.
      {R"({"id":8,"page":2,"x":12.5,"y":-3.0,"anchor":40,"author":"Bo","text":"@ann look","created":5,)"
       R"("edited":9,"reactions":[{"emoji":"👍","users":["Ann","Cy"]},{"emoji":"🎉","users":[]}],)"
       R"("resolved":true,"replies":[{"author":"Ann","text":"hi","created":100},)" +
           full_file + R"(],"read_by":[]})",
       R"({"anchor":40,"author":"Bo","created":5,"edited":9,"id":8,"page":2,"reactions":[{"emoji":"👍",)"
       R"("users":["Ann","Cy"]},{"emoji":"🎉","users":[]}],"read_by":[],"replies":[{"author":"Ann",)"
       R"("created":100,"text":"hi"},)" +
           full_value + R"(],"resolved":true,"text":"@ann look","x":12.5,"y":-3.0})"},
  };
  // Stops the test on a mismatch, because the loop indexes want up to got's size.
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].file, want[i].file) << i;
    EXPECT_EQ(got[i].value, want[i].value) << i;
  }
}

// Reads shortened forms by all three routes and expects the left-out parts as 0, false, none or
// empty lists. A message may stop after its second array element; a thread has no array form.
TEST(CommentJson, AbsentKeysTakeTheirDefaults) {
  const std::string head = R"("id":1,"page":2,"x":12,"y":0)";
  for (Via via : {Via::Value, Via::Content, Via::Text}) {
    EXPECT_EQ(read_ok<Message>(via, R"({"text":"hi","author":"Ann"})"), (Message{"Ann", "hi", 0, 0, {}}));
    EXPECT_EQ(read_ok<Message>(via, R"(["Ann","hi"])"), (Message{"Ann", "hi", 0, 0, {}}));
    EXPECT_EQ(read_ok<Message>(via, R"(["Ann","hi",3,4,[["x",["Cy"]]]])"),
              (Message{"Ann", "hi", 3, 4, {{"x", {"Cy"}}}}));
    EXPECT_EQ(read_ok<Reaction>(via, R"({"emoji":"a","users":[],"note":1})"), (Reaction{"a", {}}));
    EXPECT_EQ(read_ok<Reaction>(via, R"(["a",["Ann"]])"), (Reaction{"a", {"Ann"}}));

    // Keys the thread and its message do not know are skipped.
    Comment c = read_ok<Comment>(via, "{" + head + R"(,"color":"red","author":"Ann","text":"hi"})");
    // thread() pins at 12.5 and -3, so the pin is set again to the 12 and 0 of head; the integer
    // 12 is accepted for a double.
    Comment want = thread(1, Message{"Ann", "hi", 0, 0, {}});
    want.x = 12;
    want.y = 0;
    EXPECT_EQ(c, want);
    EXPECT_FALSE(c.read_by.has_value());
    EXPECT_EQ(read_ok<Comment>(via, "{" + head + R"(,"anchor":null,"read_by":null,"author":"Ann","text":"hi"})"),
              want);
    // An absent optional is unequal to any vector, so this passes only when "read_by":[] was kept
    // as a present, empty list.
    auto read_marks = read_ok<Comment>(via, "{" + head + R"(,"read_by":[],"author":"Ann","text":"hi"})").read_by;
    EXPECT_EQ(read_marks, std::vector<std::string>{});
    // Replies may be objects or arrays.
    auto replies =
        read_ok<Comment>(via, "{" + head + R"(,"author":"A","text":"t","replies":[["Bo","ok"],{"author":"Cy",)"
                                           R"("text":"no","edited":8}],"anchor":40})");
    // The array reply stops after its text, leaving created and edited 0; the object reply adds
    // only edited, 8.
    EXPECT_EQ(replies.replies, (std::vector<Message>{{"Bo", "ok", 0, 0, {}}, {"Cy", "no", 0, 8, {}}}));
    EXPECT_EQ(replies.anchor, NodeId{40});
  }
}

TEST(CommentJson, RefusesBadFormsWithExactErrors) {
  const std::string head = R"("id":1,"page":2,"x":0,"y":0)";
  // Each entry carries its own reader as a function pointer, so one table can hold inputs for
  // three types.
  struct Case {
    std::string (*read)(Via, std::string_view);
    std::string input;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {read_error<Reaction>, "{}", "missing field `emoji`"},
      {read_error<Reaction>, R"({"emoji":"a"})", "missing field `users`"},
      {read_error<Reaction>, R"({"users":[]})", "missing field `emoji`"},
      {read_error<Reaction>, R"(["a"])", "invalid length 1, expected struct Reaction with 2 elements"},
      {read_error<Reaction>, R"("a")", "invalid type: string \"a\", expected struct Reaction"},
      {read_error<Reaction>, "null", "invalid type: null, expected struct Reaction"},
      {read_error<Reaction>, R"({"emoji":null,"users":[]})", "invalid type: null, expected a string"},
      {read_error<Reaction>, R"({"emoji":"a","users":null})", "invalid type: null, expected a sequence"},
      {read_error<Reaction>, R"({"emoji":"a","users":{}})", "invalid type: map, expected a sequence"},
      {read_error<Reaction>, R"({"emoji":"a","users":["Ann",1]})", "invalid type: integer `1`, expected a string"},
      {read_error<Message>, "{}", "missing field `author`"},
      {read_error<Message>, R"({"text":"t"})", "missing field `author`"},
      {read_error<Message>, R"({"author":"a"})", "missing field `text`"},
      {read_error<Message>, R"(["Ann"])", "invalid length 1, expected struct Message with 5 elements"},
      {read_error<Message>, "7", "invalid type: integer `7`, expected struct Message"},
      {read_error<Message>, R"({"author":"a","text":"t","created":-1})", "invalid value: integer `-1`, expected u64"},
      {read_error<Message>, R"({"author":"a","text":"t","edited":1.0})",
       "invalid type: floating point `1.0`, expected u64"},
      {read_error<Message>, R"({"author":"a","text":"t","reactions":{}})", "invalid type: map, expected a sequence"},
      // The first failing reaction ends the read.
      {read_error<Message>, R"({"author":"a","text":"t","reactions":[{"emoji":"x","users":[]},{"emoji":"y"}]})",
       "missing field `users`"},
      {read_error<Comment>, "[]", "invalid type: sequence, expected struct Comment"},
      // The thread's own fields are checked before its first message's.
      {read_error<Comment>, R"({"page":2,"x":0,"y":0})", "missing field `id`"},
      {read_error<Comment>, R"({"id":1,"page":2,"x":0,"author":"a","text":"t"})", "missing field `y`"},
      {read_error<Comment>, "{" + head + "}", "missing field `author`"},
      {read_error<Comment>, "{" + head + R"(,"author":"a"})", "missing field `text`"},
      {read_error<Comment>, R"({"id":1.5,"page":2,"x":0,"y":0,"author":"a","text":"t"})",
       "invalid type: floating point `1.5`, expected u64"},
      {read_error<Comment>, R"({"id":-1,"page":2,"x":0,"y":0,"author":"a","text":"t"})",
       "invalid value: integer `-1`, expected u64"},
      {read_error<Comment>, R"({"id":1,"page":2,"x":"1","y":0,"author":"a","text":"t"})",
       "invalid type: string \"1\", expected f64"},
      {read_error<Comment>, "{" + head + R"(,"author":"a","text":"t","anchor":-4})",
       "invalid value: integer `-4`, expected u64"},
      {read_error<Comment>, "{" + head + R"(,"author":"a","text":"t","resolved":1})",
       "invalid type: integer `1`, expected a boolean"},
      {read_error<Comment>, "{" + head + R"(,"author":"a","text":"t","replies":[["Bo"]]})",
       "invalid length 1, expected struct Message with 5 elements"},
      {read_error<Comment>, "{" + head + R"(,"author":"a","text":"t","read_by":["Ann",null]})",
       "invalid type: null, expected a string"},
      {read_error<Comment>, "{" + head + R"(,"author":"a","text":"t","reactions":[["x"]]})",
       "invalid length 1, expected struct Reaction with 2 elements"},
  };
  for (Via via : {Via::Value, Via::Content}) {
    for (const Case& c : cases) EXPECT_EQ(c.read(via, c.input), c.expected) << c.input;
  }
  // From text the same errors carry their place.
  EXPECT_EQ(read_error<Reaction>(Via::Text, R"({"emoji":"a"})"), "missing field `users` at line 1 column 13");
  // rfind with position 0 can match only at the start, so this tests the beginning of the message
  // and leaves the column open.
  EXPECT_EQ(read_error<Comment>(Via::Text, "{" + head + "}").rfind("missing field `author` at line 1", 0), 0u);

  // A history value holds its keys sorted, so the first bad value in key
  // order is the one reported.
  EXPECT_EQ(read_error<Comment>(Via::Value, R"({"id":"b","anchor":"a","page":2,"x":0,"y":0})"),
            "invalid type: string \"a\", expected u64");

  // Surplus array elements: a history value and buffered content word it
  // differently.
  const std::string six = R"(["Ann","hi",0,0,[],1])";
  // A message takes five elements and this has six. A history value reports the length but not how
  // many were wanted; the content route names the 5.
  EXPECT_EQ(read_error<Message>(Via::Value, six), "invalid length 6, expected fewer elements in array");
  EXPECT_EQ(read_error<Message>(Via::Content, six), "invalid length 6, expected 5 elements in sequence");
  EXPECT_EQ(read_error<Reaction>(Via::Content, R"(["a",[],"b"])"),
            "invalid length 3, expected 2 elements in sequence");

  // Repeated keys, which only text and buffered content can hold, also in the
  // first message that stands in the thread's object.
  EXPECT_EQ(read_error<Reaction>(Via::Content, R"({"emoji":"a","emoji":"b","users":[]})"),
            "duplicate field `emoji`");
  // The second "author" belongs to the flattened message, not to the thread's own keys, and is
  // still caught as a repeat.
  EXPECT_EQ(read_error<Comment>(Via::Content, "{" + head + R"(,"author":"a","text":"t","author":"b"})"),
            "duplicate field `author`");
  EXPECT_EQ(read_error<Comment>(Via::Text, "{" + head + R"(,"id":1,"author":"a","text":"t"})")
                .rfind("duplicate field `id`", 0),
            0u);
}

// Shows which error wins when several are present. A thread with "created":-5 and no "id" reports
// the missing id, and "author":7 ahead of "id":"x" reports the id. The misspelled "autor" is
// skipped as an unknown key, so what is reported is the missing "author".
TEST(CommentJson, FirstMessageIsReadAfterTheThreadsOwnKeys) {
  const std::string head = R"("id":1,"page":2,"x":0,"y":0)";
  struct Case {
    std::string input;
    std::string expected;
  };
  // Errors of the first message come once the thread's own keys have passed.
  const std::vector<Case> cases = {
      {"{" + head + R"(,"autor":"A","text":"hi"})", "missing field `author`"},
      {"{" + head + R"(,"author":"A"})", "missing field `text`"},
      {"{" + head + R"(,"author":"A","text":"hi","created":-5})", "invalid value: integer `-5`, expected u64"},
      {"{" + head + R"(,"author":"A","text":"hi","reactions":null})", "invalid type: null, expected a sequence"},
      {"{" + head + R"(,"author":"A","text":"hi","replies":null})", "invalid type: null, expected a sequence"},
      {R"({"page":2,"x":0,"y":0,"text":"hi","created":-5})", "missing field `id`"},
      {R"({"author":7,"id":"x","page":2,"x":0,"y":0,"text":"hi"})", "invalid type: string \"x\", expected u64"},
  };
  for (Via via : {Via::Value, Via::Content}) {
    for (const Case& c : cases) EXPECT_EQ(read_error<Comment>(via, c.input), c.expected) << c.input;
  }
  // From text a first-message error stands at the thread's closing brace;
  // the thread's own errors where they arose.
  EXPECT_EQ(read_error<Comment>(Via::Text, "{" + head + R"(,"text":"hi"})"),
            "missing field `author` at line 1 column 41");
  EXPECT_EQ(read_error<Comment>(Via::Text, "{" + head + ",\n" + R"("author":"A","text":"hi","created":-5})"),
            "invalid value: integer `-5`, expected u64 at line 2 column 38");
  // A bad value of the thread's own is reported where it is read: character 17 is the 2 of -2.
  EXPECT_EQ(read_error<Comment>(Via::Text, R"({"id":1,"page":-2,"x":0,"y":0,"author":"A","text":"hi"})"),
            "invalid value: integer `-2`, expected u64 at line 1 column 17");
  // A missing key can't be known before the object ends, so this too points to the closing brace,
  // character 48.
  EXPECT_EQ(read_error<Comment>(Via::Text, R"({"id":1,"page":2,"x":0,"author":"A","text":"hi"})"),
            "missing field `y` at line 1 column 48");

  // The smallest thread: unresolved, no replies, created 0; "edited": 0 is
  // the same as no "edited".
  for (Via via : {Via::Value, Via::Content, Via::Text}) {
    const Comment c = read_ok<Comment>(via, "{" + head + R"(,"author":"A","text":"hi","edited":0})");
    EXPECT_EQ(c, thread_at_origin(1, Message{"A", "hi", 0, 0, {}}));
  }
  // The first message stands among the thread's keys and is read from
  // buffered content, which words surplus elements its own way; a reply is
  // read straight from its value.
  EXPECT_EQ(read_error<Comment>(Via::Value, "{" + head + R"(,"author":"A","text":"hi","reactions":[["x",[],1]]})"),
            "invalid length 3, expected 2 elements in sequence");
  EXPECT_EQ(read_error<Comment>(Via::Value,
                                "{" + head + R"(,"author":"A","text":"hi","replies":[["B","t",0,0,[["x",[],1]]]]})"),
            "invalid length 3, expected fewer elements in array");
  // A list of threads reads element by element.
  EXPECT_EQ(read_error<std::vector<Comment>>(Via::Value, "{}"), "invalid type: map, expected a sequence");
  // The outer array passes as a list; its one element, an empty array, is refused because a thread
  // is read from an object only.
  EXPECT_EQ(read_error<std::vector<Comment>>(Via::Value, "[[]]"), "invalid type: sequence, expected struct Comment");
}

TEST(CommentJson, NonFinitePinIsNeverWritten) {
  // Such a thread would be written with a null pin that no reader takes
  // back, so the writers refuse it rather than lose the thread later.
  Comment c = thread_at_origin(1, Message{"A", "hi", 0, 0, {}});
  c.y = std::numeric_limits<double>::infinity();
  EXPECT_FALSE(j::to_value(c).has_value());
  EXPECT_FALSE(j::to_text(c).has_value());
  EXPECT_EQ(read_error<Comment>(Via::Value, R"({"id":1,"page":2,"x":null,"y":0,"author":"A","text":"hi"})"),
            "invalid type: null, expected f64");
}

Message random_message(form_test::Rand& r) {
  Message m;
  m.author = r.text();
  m.text = r.text();
  m.created = r.flip() ? 0 : r.u64();
  // The flip forces 0 on one side, so that messages with the "edited" key left out come up beside
  // those that write it.
  m.edited = r.flip() ? 0 : r.u64();
  for (int k = r.below(3); k > 0; --k) {
    Reaction reaction{r.text(), {}};
    for (int u = r.below(3); u > 0; --u) reaction.users.push_back(r.text());
    m.reactions.push_back(std::move(reaction));
  }
  return m;
}

TEST(CommentJson, RandomThreadsRoundTrip) {
  form_test::Rand r(29);
  for (int i = 0; i < 150; ++i) {
    Comment c;
    c.id = r.u64();
    // No Document takes part, so page and anchor ids may be numbers that name no node.
    c.page = r.u64();
    // Both coordinates have to be finite: the writers refuse an infinite one, and there would be
    // nothing to read back.
    c.x = r.f64();
    c.y = r.f64();
    if (r.flip()) c.anchor = r.u64();
    c.message = random_message(r);
    c.resolved = r.flip();
    for (int k = r.below(3); k > 0; --k) c.replies.push_back(random_message(r));
    if (r.flip()) {
      // Makes the list present before names are added, so a draw of no names still gives an empty
      // list and not none.
      c.read_by.emplace();
      for (int k = r.below(3); k > 0; --k) c.read_by->push_back(r.text());
    }
    form_test::expect_round_trip(c);
    // The first message is tried on its own as well, since inside the thread its keys are
    // flattened and read from buffered content.
    form_test::expect_round_trip(c.message);
  }
}

}  // namespace
}  // namespace sketvane::doc
