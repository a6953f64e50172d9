/*
 * Exercises the dev resource commands through the same entry points a caller uses, checking
 * answers and exact error texts. A table of cases runs against a sample document, a second table
 * runs against an engine with no document, and the last test fills one layer up to its limits. The
 * table tests build a new engine for each case, so cases can't affect one another. The limits test
 * keeps a single engine, and its steps depend on the links stored before them.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/json/reader.hpp"
#include "base/json/writer.hpp"
#include "engine/cmd/component_test_fixture.hpp"
#include "engine/core/command_table_test_support.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/engine.hpp"

namespace sketvane::engine {
namespace {

namespace json = base::json;

TEST(DevResourceCommands, Table) {
  const auto cases = testing::load_command_cases("engine/dev_resources.cases");
  // Without this, an empty case table would pass without testing anything.
  ASSERT_FALSE(cases.empty());
  for (const auto& c : cases) testing::run_command_case(c, Engine::from_document(testing::component_document()));
}

// Without a document the target is still read first.
TEST(DevResourceCommands, WithoutDocument) {
  // Each row holds the command, its arguments as JSON and the expected error. Rows without an id
  // fail on the target; rows with one get past that and fail on the missing document.
  const char* const rows[][3] = {
      {"devResource.add", "{\"url\": \"https://a.example\"}",
       "invalid parameters for `devResource.add`: select a layer or pass `id`"},
      {"devResource.add", "{\"id\": 2, \"url\": \"https://a.example\"}", "no open document"},
      {"devResource.list", "{}", "invalid parameters for `devResource.list`: select a layer or pass `id`"},
      {"devResource.list", "{\"id\": 2}", "no open document"},
      {"devResource.remove", "{\"id\": 2}", "no open document"},
  };
  for (const auto& row : rows) {
    testing::CommandCase c;
    c.where = std::string(row[0]) + " " + row[1];
    c.id = row[0];
    c.args = testing::table_detail::parse_json(row[1]).value_or(json::Value());
    c.error = row[2];
    testing::run_command_case(c, Engine());
  }
}

// Arguments for layer 2. Without a name the key is left out altogether, so the default name is
// used.
json::Value add_args(std::string url, std::optional<std::string> name = std::nullopt) {
  json::Object args{{"id", json::Value(2)}, {"url", json::Value(std::move(url))}};
  if (name) args.insert("name", json::Value(std::move(*name)));
  return json::Value(std::move(args));
}

// The limits: 2,048 bytes of link after trimming, 200 characters of name
// (cut, not refused), 32 own links a layer.
TEST(DevResourceCommands, Limits) {
  Engine engine = Engine::from_document(testing::component_document());
  const std::string site = "https://a.example/";
  // The site is 18 bytes, so 2,030 "x" bring the link to exactly 2,048.
  const std::string longest = site + std::string(2048 - site.size(), 'x');
  // With four spaces around it the text is 2,052 bytes, so it is accepted only if trimming comes
  // before the length check.
  ASSERT_TRUE(execute_command(engine, "devResource.add", add_args("  " + longest + "  ")).has_value());
  auto refused = execute_command(engine, "devResource.add", add_args(longest + "y"));
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().to_string(), "invalid parameters for `devResource.add`: a link is at most 2048 characters");

  std::string name;
  // Makes 250 characters in 375 bytes, so a cut that counted bytes would give a different result
  // from one that counts characters.
  for (int i = 0; i < 250; ++i) name += i % 2 ? "é" : "n";
  ASSERT_TRUE(execute_command(engine, "devResource.add", add_args("https://b.example", name)).has_value());
  auto listed = execute_command(engine, "devResource.list", json::Value(json::Object{{"id", json::Value(2)}}));
  ASSERT_TRUE(listed.has_value());
  // Two entries, not three: the refused link left nothing behind.
  ASSERT_EQ(listed->as_array().size(), 2u);
  EXPECT_EQ(listed->as_array()[0].find("url")->as_string(), longest);
  const std::string_view kept = listed->as_array()[1].find("name")->as_string();
  EXPECT_EQ(kept, std::string_view(name).substr(0, 300));  // 100 "n" of one byte and 100 "é" of two

  // Two links are already stored, so these 30 bring the layer to 32 and the next one must be
  // refused.
  for (int i = 2; i < 32; ++i)
    ASSERT_TRUE(execute_command(engine, "devResource.add", add_args("https://c.example")).has_value()) << i;
  auto full = execute_command(engine, "devResource.add", add_args("https://d.example"));
  ASSERT_FALSE(full.has_value());
  EXPECT_EQ(full.error().to_string(), "invalid parameters for `devResource.add`: a layer has at most 32 dev resources");
}

}  // namespace
}  // namespace sketvane::engine
