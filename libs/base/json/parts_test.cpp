#include "base/json/parts.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/json/writer.hpp"

namespace sketvane::base::json {
namespace {

// Each member's key and value text (values stepped over), and whether the
// object ended well.
std::vector<std::pair<std::string, std::string>> members_of(std::string_view text, bool& ok) {
  std::vector<std::pair<std::string, std::string>> out;
  const std::size_t open = text.find_first_not_of(" \n");
  ObjectCursor members(text, open == std::string_view::npos ? text.size() : open);
  std::string_view k;
  std::string_view from_value;
  while (members.next(k, from_value)) {
    const std::size_t at = static_cast<std::size_t>(from_value.data() - text.data());
    if (!members.skip_value()) break;
    out.emplace_back(k, text.substr(at, members.end() - at));
  }
  ok = members.ok();
  if (ok) { EXPECT_EQ(text.substr(members.end()).find_first_not_of(' '), std::string_view::npos) << text; }
  return out;
}

TEST(JsonParts, ValueEndSkipsStringsAndCountsBrackets) {
  // Every value at several offsets, so the sixteen-byte steps meet each
  // quote, escape and bracket at every place in a step.
  const std::vector<std::string> values = {
      R"("")",
      R"("a \"quoted\" } ] { [ text")",
      R"("ends in a backslash \\")",
      R"({"a":[1,2,{"b":"}"}],"c":"\\\"]"})",
      R"([[[]],{},"x",[{"y":"\u005d"}]])",
      "12.5e-3",
      "true",
      "null",
  };
  for (const std::string& v : values) {
    for (std::size_t pad = 0; pad < 40; ++pad) {
      const std::string text = std::string(pad, ' ') + v + " ,\"next\":1}";
      EXPECT_EQ(detail::value_end(text, 0), pad + v.size()) << v << " after " << pad;
    }
  }
  // Texts that end before the value does.
  for (std::string_view cut : {R"("open)", R"("escape at the end\)", R"({"a":[1,2)", "", "   "}) {
    EXPECT_EQ(detail::value_end(cut, 0), std::string_view::npos) << cut;
  }
}

TEST(JsonParts, MembersInTextOrder) {
  bool ok = false;
  auto m = members_of(R"( { "2" : {"x":[1,"}"]} , "1":3,"10":"s" }  )", ok);
  EXPECT_TRUE(ok);
  ASSERT_EQ(m.size(), 3u);
  EXPECT_EQ(m[0], (std::pair<std::string, std::string>{"2", R"({"x":[1,"}"]})"}));
  EXPECT_EQ(m[1], (std::pair<std::string, std::string>{"1", "3"}));
  EXPECT_EQ(m[2], (std::pair<std::string, std::string>{"10", R"("s")"}));
  EXPECT_TRUE(members_of("{}", ok).empty());
  EXPECT_TRUE(ok);
  // Not taken apart: the reader of the whole text decides about these.
  for (std::string_view bad : {"[]", "{", R"({"a":1)", R"({"a":1,})", R"({"a" 1})", R"({"a":1 "b":2})",
                               R"({"\u0061":1})", R"({"a":})", R"({a:1})"}) {
    members_of(bad, ok);
    EXPECT_FALSE(ok) << bad;
  }
}

// Members read with the reader, each from where its value starts: the
// cursor goes on after the bytes the reader took.
TEST(JsonParts, ValuesReadInPlace) {
  const std::string text = R"({"1": {"a":[1,2]} ,"2":"x", "3":12 })";
  ObjectCursor members(text, 0);
  std::string_view k;
  std::string_view from_value;
  std::vector<std::string> seen;
  while (members.next(k, from_value)) {
    std::size_t used = 0;
    auto content = parse_content_prefix(from_value, 2, used);
    ASSERT_TRUE(content.has_value()) << content.error().to_string();
    members.advance(used);
    seen.push_back(std::string(k) + "=" + std::string(from_value.substr(0, used)));
  }
  EXPECT_TRUE(members.ok());
  EXPECT_EQ(members.end(), text.size());
  EXPECT_EQ(seen, (std::vector<std::string>{R"(1={"a":[1,2]})", R"(2="x")", "3=12"}));
  // A part two levels down nests two levels less than a whole text.
  auto nested = [](int levels) { return std::string(levels, '[') + std::string(levels, ']') + ",1"; };
  std::size_t used = 0;
  EXPECT_TRUE(parse_content_prefix(nested(125), 2, used).has_value());
  EXPECT_EQ(used, 250u);
  auto deep = parse_content_prefix(nested(126), 2, used);
  ASSERT_FALSE(deep.has_value());
  EXPECT_EQ(deep.error().message, "recursion limit exceeded");
  EXPECT_FALSE(parse_content_prefix("  ", 2, used).has_value());
}

// Members of the root object named with a text read before are stepped
// over where their value begins with that text, and only there: an entry of
// `false` spans the text, and everything else reads as without them.
TEST(JsonParts, KnownMembersSteppedOver) {
  const std::string fills = R"([{"type":"solid","a":1.0}])";
  const std::string stroke = R"({"w":2})";
  const KnownMember known[] = {{"fills", fills}, {"stroke", stroke}, {"other", ""}};
  struct Case {
    std::string text;
    std::vector<std::string> stepped;  // keys whose entries were stepped over
  };
  const std::vector<Case> cases = {
      {R"({"id":1,"fills":)" + fills + R"(,"stroke":)" + stroke + "}", {"fills", "stroke"}},
      // A byte changed, a longer value that starts alike, and a value that
      // ends the text early are read.
      {R"({"fills":[{"type":"solid","a":2.0}],"stroke":{"w":2,"x":1}})", {}},
      {R"({"fills":)" + fills.substr(0, fills.size() - 1) + ",1]}", {}},
      {R"({"fills":)" + fills.substr(0, 10), {}},
      // Only at the root, and only under its own key.
      {R"({"kids":[{"fills":)" + fills + R"(}],"stroke":)" + fills + "}", {}},
      {R"({"stroke":)" + stroke + R"(,"fills":{"w":2}})", {"stroke"}},
      {"[" + fills + "]", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string padded = c.text + std::string(kPrefixPadding, '\0');
    const std::string_view view(padded.data(), c.text.size());
    std::size_t used = 0;
    std::size_t plain_used = 0;
    const auto read = parse_padded_content_prefix(view, 2, used, known);
    const auto plain = parse_content_prefix(c.text, 2, plain_used);
    ASSERT_EQ(read.has_value(), plain.has_value());
    if (!read) continue;
    EXPECT_EQ(used, plain_used);
    std::vector<std::string> stepped;
    if (read->kind() == Kind::Object) {
      ASSERT_EQ(read->as_object().size(), plain->as_object().size());
      for (std::size_t i = 0; i < read->as_object().size(); ++i) {
        const ContentEntry& e = read->as_object()[i];
        const ContentEntry& p = plain->as_object()[i];
        EXPECT_EQ(e.key.view(), p.key.view());
        EXPECT_EQ(e.key_end, p.key_end);
        EXPECT_EQ(e.value.begin_offset(), p.value.begin_offset());
        EXPECT_EQ(e.value.end_offset(), p.value.end_offset());
        if (e.value.kind() == Kind::Bool && p.value.kind() != Kind::Bool) {
          EXPECT_FALSE(e.value.as_bool());
          stepped.push_back(std::string(e.key.view()));
        } else {
          EXPECT_EQ(to_string(e.value.to_value()), to_string(p.value.to_value()));
        }
      }
    }
    EXPECT_EQ(stepped, c.stepped);
  }
  // A known text of any other value is refused: a prefix of a number or a
  // literal need not end where the value does.
  const KnownMember scalar[] = {{"id", "1"}};
  const std::string text = R"({"id":12})";
  std::string padded = text + std::string(kPrefixPadding, '\0');
  std::size_t used = 0;
  EXPECT_FALSE(parse_padded_content_prefix(std::string_view(padded.data(), text.size()), 2, used, scalar));
}

TEST(JsonParts, RootMemberFound) {
  const std::string text = R"({"name":"D","pages":[{"nodes":{}}],"nodes":{"1":{"id":1}},"next_id":3})";
  EXPECT_EQ(root_member_object(text, "nodes"), text.find(R"({"1")"));
  // Only a member of the root counts, and only an object.
  for (std::string_view other : {R"({"a":{"nodes":{}}})", R"({"nodes":[]})", R"(["nodes",{}])",
                                 R"({"x":"\"nodes\":{}"})", R"({"\u0061":1,"nodes":{}})", "", "{"}) {
    EXPECT_FALSE(root_member_object(other, "nodes").has_value()) << other;
  }
}

}  // namespace
}  // namespace sketvane::base::json
