/*
 * Exercises list() and get() from outside, passing arguments as JSON text so that a case reads
 * like the request it imitates. The helper filled() folds the filled text and the failure into one
 * string, which lets one table expect either outcome. One test measures the stored templates by
 * filling them with their own placeholders, another goes through the argument rules case by case,
 * and both compare endings with kVerifyLine.
 */
#include "mcp/prompts.hpp"

#include <gtest/gtest.h>

#include "base/json/reader.hpp"
#include "base/json/writer.hpp"

namespace sketvane::mcp::prompts {
namespace {

using json::Value;

// The parse result is dereferenced unchecked, so the text has to be valid JSON.
Value parsed(std::string_view text) { return *json::parse(text); }

// The filled text, or "error: " and the failure.
std::string filled(std::string_view name, std::string_view arguments) {
  // The text "null" becomes a JSON null, which get() takes as a request without arguments.
  auto got = get(name, parsed(arguments));
  if (!got) return "error: " + got.error();
  return std::string(got->find("messages")->as_array()[0].find("content")->find("text")->as_string());
}

// Has to equal, byte for byte, the text that replaces "{verify}", the two leading newlines
// included: the length test subtracts its size.
constexpr std::string_view kVerifyLine =
    "\n\nVerify as you go: after each major step call inspect_document (or get_node on the frame) and check sizes, "
    "fills, layout and text; call screenshot at the end and look at it. Fix anything that is off before finishing, "
    "then report the ids of the frames you made.";

// The names are joined in the order list() gives them, so a reordered table fails here, as does
// the "have:" list of the unknown prompt case below.
TEST(McpPrompts, ListInTableOrder) {
  const Value listed = list();
  const json::ArrayView prompts = listed.find("prompts")->as_array();
  // An assertion that stops the test, because prompts[0] is indexed further down.
  ASSERT_EQ(prompts.size(), 4u);
  std::string names, required;
  for (const Value& p : prompts) {
    names += std::string(p.find("name")->as_string()) + " ";
    for (const Value& a : p.find("arguments")->as_array())
      if (a.find("required")->as_bool()) required += std::string(a.find("name")->as_string()) + " ";
  }
  EXPECT_EQ(names, "mobile_screen design_system landing_page prototype_flow ");
  // One string covers all four prompts, so it also proves that design_system and prototype_flow
  // can be asked for with no arguments.
  EXPECT_EQ(required, "screen product ");
  EXPECT_EQ(json::to_string(prompts[0].find("arguments")->as_array()[1]),
            R"~({"description":"Frame preset (default \"iPhone 16\"; see run_command frame.presets)","name":"device","required":false})~");
}

// The unfilled templates are byte for byte those the agents are given:
// filling them with their own placeholders shows them as stored.
TEST(McpPrompts, TemplatesKeepTheirLengths) {
  // Every argument of a prompt has to be given here. One left out would take its default and shift
  // the length: "{device}" has 8 bytes, "iPhone 16" has 9.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"mobile_screen", R"~({"screen":"{screen}","device":"{device}","brand_color":"{brand_color}"})~"},
      {"design_system", R"~({"name":"{name}","primary":"{primary}"})~"},
      {"landing_page", R"~({"product":"{product}","width":"{width}","accent":"{accent}"})~"},
      {"prototype_flow", R"~({"screens":"{screens}","transition":"{transition}"})~"},
  };
  // Byte counts of the templates with "{verify}" still unfilled, in the order of the cases above.
  // A deliberate change of wording has to update them.
  const std::size_t lengths[] = {783, 1079, 852, 825};
  for (std::size_t i = 0; i < 4; ++i) {
    const std::string text = filled(cases[i].first, cases[i].second);
    // Checked first and fatally, since the subtraction below is unsigned and means something only
    // if the verify text is really at the end.
    ASSERT_TRUE(text.ends_with(kVerifyLine)) << cases[i].first;
    // Swaps the verify text back for its 8-byte placeholder: a stored length of 783 comes out
    // filled as 783 - 8 + kVerifyLine.size().
    EXPECT_EQ(text.size() - kVerifyLine.size() + std::string_view("{verify}").size(), lengths[i]) << cases[i].first;
  }
}

TEST(McpPrompts, Arguments) {
  // Just the start of the text is compared, which is enough to tell the outcomes apart without
  // repeating a template.
  struct Case {
    std::string_view name, arguments, expected_start;
  };
  // A required argument that is missing, null or blank is refused, while an empty optional one
  // falls back to its default. Numbers are taken as text, so 7 reads as "7", but booleans and
  // arrays are refused. Values go in untrimmed, which is why " order  summary " leaves doubled
  // spaces around it, and an argument the prompt doesn't know is ignored.
  const Case cases[] = {
      {"mobile_screen", "null", "error: prompt `mobile_screen` needs argument `screen`"},
      {"mobile_screen", R"~({"screen":"   "})~", "error: prompt `mobile_screen` needs argument `screen`"},
      {"mobile_screen", R"~({"screen":null})~", "error: prompt `mobile_screen` needs argument `screen`"},
      {"mobile_screen", R"~({"screen":"login"})~", "Design a login screen for a mobile app in tallowbay UI."},
      {"mobile_screen", R"~({"screen":" order  summary "})~", "Design a  order  summary  screen"},
      // The screen pass inserts "{device}", which the device pass fills.
      {"mobile_screen", R"~({"screen":"{device}"})~", "Design a iPhone 16 screen"},
      {"mobile_screen", R"~({"screen":"{verify}"})~", "Design a {verify} screen"},
      {"mobile_screen", R"~({"screen":"x","device":["a"]})~", "error: argument `device` must be a string"},
      {"design_system", "{}", "Set up the \"Core\" design system"},
      {"design_system", R"~({"name":"","stray":5})~", "Set up the \"Core\" design system"},
      {"landing_page", R"~({"product":"tea","width":1280})~", "Design a landing page for tea in"},
      {"landing_page", R"~({"product":"tea","width":true})~", "error: argument `width` must be a string"},
      {"landing_page", R"~({"product":7})~", "Design a landing page for 7 in"},
      {"landing_page", R"~({"product":"tea"})~", "Design a landing page for tea in"},
      {"prototype_flow", "[]", "error: `arguments` must be an object of strings"},
      {"prototype_flow", "\"x\"", "error: `arguments` must be an object of strings"},
      {"Mobile_screen", "{}",
       "error: unknown prompt `Mobile_screen` (have: mobile_screen, design_system, landing_page, prototype_flow)"},
  };
  for (const Case& c : cases) {
    // The streamed message fills the prompt a second time, but only when the expectation fails.
    EXPECT_TRUE(filled(c.name, c.arguments).starts_with(c.expected_start))
        << c.name << " " << c.arguments << " gave " << filled(c.name, c.arguments);
  }
  // The starts above don't reach into the body, so these look for the places where an argument or
  // a default lands further down.
  const std::string login = filled("mobile_screen", R"~({"screen":"login"})~");
  EXPECT_NE(login.find(R"~({"preset": "iPhone 16", "x": 0, "y": 0, "name": "login"})~"), std::string::npos);
  EXPECT_NE(login.find("fill #3B5BDB,"), std::string::npos);
  EXPECT_TRUE(login.ends_with(kVerifyLine));
  // A number is written as bare digits, null gives the default of 1440, and a fraction keeps its
  // decimals.
  EXPECT_NE(filled("landing_page", R"~({"product":"tea","width":1280})~").find("\"width\": 1280,"), std::string::npos);
  EXPECT_NE(filled("landing_page", R"~({"product":"tea","width":null})~").find("\"width\": 1440,"), std::string::npos);
  EXPECT_NE(filled("landing_page", R"~({"product":"tea","width":12.5})~").find("\"width\": 12.5,"), std::string::npos);
  // Braces that name no argument pass through.
  EXPECT_NE(filled("design_system", "{}").find(R"~(({"values": {"Light": …, "Dark": …}}))~"), std::string::npos);

  // Calls get() directly because filled() throws away everything but the text, and the description
  // and role are checked here.
  const auto whole = get("design_system", Value());
  ASSERT_TRUE(whole.has_value());
  EXPECT_EQ(whole->find("description")->as_string(),
            "Create colour and text styles, Light/Dark colour variables, and a button component with variants.");
  const Value& message = whole->find("messages")->as_array()[0];
  EXPECT_EQ(message.find("role")->as_string(), "user");
  EXPECT_EQ(message.find("content")->find("type")->as_string(), "text");
}

}  // namespace
}  // namespace sketvane::mcp::prompts
