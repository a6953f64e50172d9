#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "base/json/error.hpp"
#include "base/json/reader.hpp"

namespace sketvane::base::json {
namespace {

using namespace std::string_literals;

const std::string kEllipsis = "\xe2\x80\xa6";

// Names and strings taken from the input are quoted with control characters
// escaped and long input cut, in every builder that echoes input; ordinary
// input reads exactly as before.
TEST(JsonErrorText, InputIsQuotedSafely) {
  const std::string_view names[] = {"solid", "image"};
  struct Case {
    std::string got;
    std::string expected;
  };
  const Case cases[] = {
      {msg::duplicate_field("fills"), "duplicate field `fills`"},
      {msg::duplicate_field("a\x1b[2Jb\0c"s), "duplicate field `a\\u001b[2Jb\\u0000c`"},
      {msg::duplicate_field(std::string(5000, 'k')), "duplicate field `" + std::string(200, 'k') + kEllipsis + "`"},
      {msg::unknown_variant("solidd", names, 2), "unknown variant `solidd`, expected `solid` or `image`"},
      {msg::unknown_variant("so\nlid\0"s, names, 2), "unknown variant `so\\nlid\\u0000`, expected `solid` or `image`"},
      {msg::unknown_variant("\x07", names, 0), "unknown variant `\\u0007`, there are no variants"},
      {msg::found_string("a \"b\" \\ c"), "string \"a \\\"b\\\" \\\\ c\""},
      {msg::found_string("\x1b\x7f"), "string \"\\u001b\\u007f\""},
      {msg::found_string(std::string(300, 'x')), "string \"" + std::string(200, 'x') + kEllipsis + "\""},
      {msg::invalid_type(msg::found_string("\t"), "u8"), "invalid type: string \"\\t\", expected u8"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.got, c.expected);
    EXPECT_EQ(c.got.find('\0'), std::string::npos);
  }
}

// A repeated key made of escapes reaches the message escaped again, not as
// the raw bytes the escapes stand for.
TEST(JsonErrorText, RepeatedKeyWithControlCharacters) {
  const std::string text = R"({"k\u001b[31m\u0000":1,"k\u001b[31m\u0000":2})";
  auto r = parse(text, ParseOptions{.reject_duplicate_keys = true});
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().to_string(), "duplicate field `k\\u001b[31m\\u0000` at line 1 column 42");

  std::string big = "{\"" + std::string(100'000, 'q') + "\":1,\"" + std::string(100'000, 'q') + "\":2}";
  auto long_key = parse(big, ParseOptions{.reject_duplicate_keys = true});
  ASSERT_FALSE(long_key.has_value());
  EXPECT_EQ(long_key.error().message, "duplicate field `" + std::string(200, 'q') + kEllipsis + "`");
}

}  // namespace
}  // namespace sketvane::base::json
