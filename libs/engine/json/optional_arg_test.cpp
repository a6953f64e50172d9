/*
 * Pins how one named argument is read out of a command's JSON arguments. A missing or null
 * argument gives none, a well-formed one gives its value, and a malformed one gives a single error
 * text. Each case goes through parse and then outcome, which folds the three results into one
 * string. Error texts are compared whole, so the command name, the quoted key and the wording are
 * all fixed here.
 */
#include "engine/json/optional_arg.hpp"

#include <string>

#include <gtest/gtest.h>

#include "base/json/reader.hpp"

namespace sketvane::engine {
namespace {

namespace json = base::json;

// Bad JSON in a case records a failure and yields a default Value, so the remaining cases still
// run and an empty result is not dereferenced.
json::Value parse(const char* text) {
  auto v = json::parse(text);
  EXPECT_TRUE(v) << text;
  return v ? *v : json::Value();
}

// "none", "value", or the error's text.
template <class T>
std::string outcome(const char* args, const char* key) {
  // The result has two layers: the outer one tells whether reading failed, the inner one whether
  // the argument was given.
  auto r = optional_arg<T>("proto.interaction.add", parse(args), key);
  if (!r) return r.error().to_string();
  return *r ? "value" : "none";
}

TEST(OptionalArg, NoneValueOrOneErrorText) {
  constexpr const char* kPrefix = "invalid parameters for `proto.interaction.add`: ";
  struct Case {
    std::string got;
    std::string want;
  };
  // Given but empty is not the same as absent: "actions":[] is "value". Keys match by exact case,
  // so "Trigger" counts as absent.
  const Case cases[] = {
      {outcome<doc::Trigger>(R"({"trigger":null})", "trigger"), "none"},
      {outcome<doc::Trigger>(R"({})", "trigger"), "none"},
      {outcome<doc::Trigger>("null", "trigger"), "none"},
      {outcome<doc::Trigger>(R"({"Trigger":{"type":"onHover"}})", "trigger"), "none"},
      {outcome<doc::Trigger>(R"({"trigger":{"type":"onHover"}})", "trigger"), "value"},
      {outcome<doc::Trigger>(R"({"trigger":"onClick"})", "trigger"),
       std::string(kPrefix) + "`trigger`: invalid type: string \"onClick\", expected internally tagged enum Trigger"},
      {outcome<std::vector<doc::Action>>(R"({"actions":[]})", "actions"), "value"},
      {outcome<std::vector<doc::Action>>(R"({"actions":{}})", "actions"),
       std::string(kPrefix) + "`actions`: invalid type: map, expected a sequence"},
      {outcome<doc::Easing>(R"({"easing":{"easeIn":null}})", "easing"), "value"},
      {outcome<doc::Transition>(R"({"transition":{"type":"dissolve"}})", "transition"), "value"},
      {outcome<doc::Expr>(R"({"expr":{"value":{"type":"number","value":1}}})", "expr"), "value"},
      {outcome<doc::PatternTile>(R"({"tile":"grid"})", "tile"), "value"},
      {outcome<doc::LayoutGrid>(R"({"grid":{"count":3.0}})", "grid"),
       std::string(kPrefix) + "`grid`: invalid type: floating point `3.0`, expected u32"},
      {outcome<doc::Effect>(R"({"effect":{"type":"layerBlur"}})", "effect"), "value"},
      {outcome<SpacingPair>(R"({"spacing":[4]})", "spacing"),
       std::string(kPrefix) + "`spacing`: invalid length 1, expected an array of length 2"},
      {outcome<SpacingPair>(R"({"spacing":[4,2,1]})", "spacing"),
       std::string(kPrefix) + "`spacing`: invalid length 3, expected fewer elements in array"},
      // Arguments that are not an object are refused, not read as empty.
      {outcome<doc::Trigger>(R"([{"trigger":{"type":"onHover"}}])", "trigger"),
       std::string(kPrefix) + "arguments must be a JSON object"},
      {outcome<doc::Trigger>(R"("trigger")", "trigger"), std::string(kPrefix) + "arguments must be a JSON object"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(OptionalArg, SpacingTakesIntegersAsFloats) {
  auto r = optional_arg<SpacingPair>("fill.pattern", parse(R"({"spacing":[4,2]})"), "spacing");
  // Stops the test unless both layers are filled, because the next line dereferences both.
  ASSERT_TRUE(r && *r);
  EXPECT_EQ(**r, (SpacingPair{4.0, 2.0}));
}

}  // namespace
}  // namespace sketvane::engine
