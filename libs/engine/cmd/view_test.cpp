#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "base/json/writer.hpp"
#include "engine/command_table_test_support.hpp"
#include "engine/dispatch.hpp"
#include "engine/engine.hpp"

namespace sketvane::engine {
namespace {

using base::json::Value;

// The answer as compact JSON, or the error's text.
std::string answer(Engine& engine, std::string_view id, std::string_view args) {
  auto parsed = testing::table_detail::parse_json(args);
  EXPECT_TRUE(parsed.has_value()) << args;
  auto r = execute_command(engine, id, parsed.value_or(Value()));
  return r ? base::json::to_string(*r) : r.error().to_string();
}

// Each row runs on fresh defaults, without an open document.
TEST(PreferenceCommands, Table) {
  struct Case {
    std::string_view id, args, answer;
  };
  const Case cases[] = {
      {"view.themeDark", "{}", R"({"ok":true})"},
      {"pref.keepTool", "{}", R"({"on":true})"},
      {"pref.highlightHover", "{}", R"({"on":false})"},
      {"pref.highlightHover", R"({"on": "yes"})", R"({"on":true})"},
      {"pref.reduceMotion", R"({"on": null})", R"({"on":true})"},
      {"pref.nudge", R"({"small": 0})", R"({"big":10.0,"small":0.01})"},
      {"pref.nudge", R"({"big": 50000})", R"({"big":10000.0,"small":1.0})"},
      {"pref.nudge", R"({"small": "x", "big": "2px"})", R"({"big":2.0,"small":1.0})"},
      {"pref.userName", R"({"name": "   "})", R"({"name":"You"})"},
      {"pref.userName", R"({"name": " Ana\tMaria "})", R"({"name":"AnaMaria"})"},
      {"pref.userName", "{}", "invalid parameters for `pref.userName`: `name` must be a string"},
      {"pref.publishServer", "{}", R"({"default":"wss://share.sketvane.app/","url":"wss://share.sketvane.app/"})"},
      {"pref.publishServer", R"({"url": null})",
       R"({"default":"wss://share.sketvane.app/","url":"wss://share.sketvane.app/"})"},
      {"pref.publishServer", R"({"url": ""})", R"({"default":"wss://share.sketvane.app/","url":""})"},
      {"pref.publishServer", R"({"url": " ws://localhost:8080/ "})",
       R"({"default":"wss://share.sketvane.app/","url":"ws://localhost:8080/"})"},
      {"pref.publishServer", R"({"url": "https://a.example/"})",
       "invalid parameters for `pref.publishServer`: the server's address is ws://host:port/ or wss://host/path/, "
       "without a key (it is saved with your preferences)"},
      {"pref.publishServer", R"({"url": "wss://a.example/?key=1"})",
       "invalid parameters for `pref.publishServer`: the server's address is ws://host:port/ or wss://host/path/, "
       "without a key (it is saved with your preferences)"},
      {"pref.language", R"({"language": " de "})", R"({"language":"de"})"},
      {"pref.language", R"({"language": "zh_Hans"})", R"({"language":"zh_Hans"})"},
      {"pref.language", R"({"language": "en-"})", "invalid parameters for `pref.language`: `en-` is not a language code"},
      {"pref.language", R"({"language": "abcdefghi"})",
       "invalid parameters for `pref.language`: `abcdefghi` is not a language code"},
      {"pref.language", "{}", "invalid parameters for `pref.language`: `language` must be a string"},
  };
  for (const Case& c : cases) {
    Engine engine;
    EXPECT_EQ(answer(engine, c.id, c.args), c.answer) << c.id << " " << c.args;
  }
}

TEST(PreferenceCommands, StoreTheirValues) {
  Engine engine;
  ASSERT_EQ(answer(engine, "view.themeSystem", "{}"), R"({"ok":true})");
  EXPECT_EQ(engine.prefs.theme, "system");
  const std::string long_name(70, 'a');
  ASSERT_EQ(answer(engine, "pref.userName", R"({"name": ")" + long_name + R"("})"),
            R"({"name":")" + std::string(64, 'a') + R"("})");
  EXPECT_EQ(engine.prefs.user_name, std::string(64, 'a'));
  // A refused address leaves the stored one alone.
  answer(engine, "pref.publishServer", R"({"url": ""})");
  EXPECT_EQ(engine.prefs.publish_server, "");
  answer(engine, "pref.publishServer", R"({"url": "ftp://x/"})");
  EXPECT_EQ(engine.prefs.publish_server, "");
  // None of them is an undoable edit.
  EXPECT_TRUE(engine.tabs.empty());
}

}  // namespace
}  // namespace sketvane::engine
