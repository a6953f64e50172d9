/*
 * Pins the edge cases of the text readers and the event hand-over: an empty value against a
 * missing one, a number read as text, and a call without a listener or without an event.
 */
#include "engine/support/text_args.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/json/reader.hpp"

namespace sketvane::engine {
namespace {

TEST(TextArgs, TrimmedTextOr) {
  EXPECT_EQ(trimmed_text_or(" \t a b \n", "x"), "a b");
  // U+00A0 and U+3000 are white space too.
  EXPECT_EQ(trimmed_text_or("\u00a0name\u3000", "x"), "name");
  EXPECT_EQ(trimmed_text_or("   ", "default"), "") << "only white space is empty, not the default";
  EXPECT_EQ(trimmed_text_or(std::nullopt, "  kept as it is "), "  kept as it is ");
}

TEST(TextArgs, CharactersArg) {
  const auto args = base::json::parse(R"({"characters":"from args","n":1})");
  ASSERT_TRUE(args.has_value());
  // `std::string()` makes an optional that holds a value, so the argument object is not consulted.
  EXPECT_EQ(characters_arg(std::string(), *args), std::optional<std::string>(""))
      << "a given value wins even when it holds no text";
  EXPECT_EQ(characters_arg(std::nullopt, *args), std::optional<std::string>("from args"));
  const auto number = base::json::parse(R"({"characters":12})");
  EXPECT_EQ(characters_arg(std::nullopt, *number), std::optional<std::string>("12"));
  const auto none = base::json::parse("{}");
  EXPECT_EQ(characters_arg(std::nullopt, *none), std::nullopt);
}

TEST(TextArgs, EmitEventOrDrop) {
  std::vector<std::string> heard;
  const std::function<void(std::string)> listener = [&](std::string e) { heard.push_back(std::move(e)); };
  // The event type is spelled out because it cannot be deduced from `std::nullopt`, nor from the
  // `{}` used as a listener below.
  emit_event_or_drop<std::string>(listener, std::nullopt);
  EXPECT_TRUE(heard.empty()) << "no event, no call";
  emit_event_or_drop<std::string>(listener, std::string("joined"));
  EXPECT_EQ(heard, std::vector<std::string>{"joined"});
  emit_event_or_drop<std::string>({}, std::string("dropped"));
  // Still the one "joined" from before: an empty listener is skipped rather than called, which
  // would throw.
  EXPECT_EQ(heard.size(), 1u);
}

}  // namespace
}  // namespace sketvane::engine
