#include "ui/comments/comment_text_field.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/utf8.hpp"
#include "ui/comments/comment_glyphs.hpp"

namespace sketvane::ui {
namespace {

using Range = std::optional<std::pair<std::size_t, std::size_t>>;

TEST(CommentTextField, MentionQueryTheCaretEnds) {
  const std::string forty(40, 'a');
  const struct {
    std::string text;
    std::size_t caret;  // characters; past the end means the end
    Range query;
  } cases[] = {
      {"@", 1, Range({0, 1})},
      {"hi @an", 6, Range({3, 6})},
      {"(@an", 4, Range({1, 4})},
      {"mail@an", 7, std::nullopt},              // after a letter
      {"x9@an", 5, std::nullopt},                // after a digit
      {"\u00e9@an", 4, std::nullopt},            // after a non-ASCII letter
      {"@ann ", 5, std::nullopt},                // ends in white space
      {"@ann\u3000", 5, std::nullopt},           // any Unicode white space
      {"@an\nb", 6, std::nullopt},               // spans a line break
      {"@" + forty, 41, Range({0, 41})},         // 40 characters
      {"@" + forty + "a", 42, std::nullopt},     // 41
      {"@ann @b", 7, Range({5, 7})},             // only the last at sign
      {"@ann x", 3, Range({0, 3})},              // the caret inside a word
      {"\u00e9\u00e9 @\u00e9", 99, Range({5, 8})},  // bytes, caret past the end
      {"no at sign", 4, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(mention_query(c.text, c.caret), c.query) << c.text << " @" << c.caret;
}

TEST(CommentTextField, InsertingAMentionReplacesExactlyTheQuery) {
  std::string text = "hi @an and more";
  EXPECT_EQ(insert_mention(text, 3, 6, "Anna Berg"), 14u);
  EXPECT_EQ(text, "hi @Anna Berg  and more");
  // Characters, not bytes, before the caret.
  std::string accented = "\u00e9 @x";
  EXPECT_EQ(insert_mention(accented, 3, 5, "\u00c9mile"), 9u);
  EXPECT_EQ(accented, "\u00e9 @\u00c9mile ");
  // A range that does not fit changes nothing and goes to the end.
  for (auto [start, end] : {std::pair<std::size_t, std::size_t>{2, 1}, {0, 99}, {1, 2}}) {
    std::string t = "\u00e9ab";
    EXPECT_EQ(insert_mention(t, start, end, "X"), 3u) << start << "-" << end;
    EXPECT_EQ(t, "\u00e9ab");
  }
}

TEST(CommentTextField, CandidatesByNameOrWordNeverOneself) {
  const std::vector<std::string> names = {"Anna Berg", "Bert", "anders", "Me Myself", "Cleo", "Dan", "Eve", "Finn",
                                          "Gus"};
  using List = std::vector<std::string>;
  EXPECT_EQ(mention_candidates("", names, "Me Myself"), (List{"Anna Berg", "Bert", "anders", "Cleo", "Dan", "Eve"}));
  EXPECT_EQ(mention_candidates("AN", names, "Me Myself"), (List{"Anna Berg", "anders"}));
  EXPECT_EQ(mention_candidates("ber", names, "Me Myself"), (List{"Anna Berg", "Bert"})) << "a second word matches";
  EXPECT_EQ(mention_candidates("my", names, "Me Myself"), List{}) << "one's own name is never offered";
  EXPECT_EQ(mention_candidates("me", names, "me myself"), (List{"Me Myself"})) << "compared exactly";
  EXPECT_EQ(mention_candidates("zz", names, ""), List{});
}

TEST(CommentTextField, FieldTextHoldsEveryCharacterAndComesBackExactly) {
  const std::string texts[] = {"Looks good \U0001F44D", "\U0002000B and \u2764", "\ue000 typed for real \ue7ff",
                               "plain", ""};
  for (const std::string& text : texts) {
    const std::string field = to_field_text(text);
    for (std::size_t pos = 0; pos < field.size();) {
      const base::utf8::Decoded d = base::utf8::decode(field, pos);
      EXPECT_LE(d.code_point, 0xFFFFu) << text;
      pos += d.length;
    }
    EXPECT_EQ(base::utf8::char_count(field), base::utf8::char_count(text)) << "carets agree";
    EXPECT_EQ(from_field_text(field), text);
  }
  // The picker's emoji have fixed stand-ins, so the atlas can draw them.
  EXPECT_EQ(glyph_stand_in(0x1F44D), kStandInFirst);
  EXPECT_EQ(glyph_stand_in(0x2705), kStandInFirst + 7);
  EXPECT_EQ(glyph_original(kStandInFirst + 7), 0x2705u);
  EXPECT_FALSE(glyph_stand_in('a'));
}

}  // namespace
}  // namespace sketvane::ui
