/*
 * Checks how plugin parameters turn JSON into values: a single value, a default, a command's whole
 * parameter object and the values a panel keeps. The tests are tables whose results are compared
 * as text written by text_of. Where a call can fail, outcome yields "=" and that text for a value,
 * or the bare message for an error. The tables therefore pin number form (10.0, not 10), key order
 * and the wording of refusals.
 */
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "base/json/reader.hpp"
#include "base/json/writer.hpp"
#include "engine/plugins/check_case_test_support.hpp"
#include "engine/plugins/plugins.hpp"

namespace sketvane::engine {
namespace {

namespace json = base::json;
using plugin_checks::outcome;

// A text that doesn't parse fails the test without stopping it: the row goes on with a default
// Value and the later rows still run.
json::Value parse(std::string_view text) {
  auto v = json::parse(text);
  EXPECT_TRUE(v) << text;
  return v ? *v : json::Value();
}

std::string text_of(const json::Value& v) { return json::to_string(v); }

Param param(ParamType type, std::optional<double> min = {}, std::optional<double> max = {}) {
  Param p{.name = "p", .type = type, .min = min, .max = max};
  return p;
}

TEST(NormalizeParamValue, EachTypeAcceptsItsFormOnly) {
  Param number = param(ParamType::Number, 0, 10);
  Param unbounded = param(ParamType::Number);
  Param select = param(ParamType::Select);
  select.options = {"a", "b"};
  Param list = param(ParamType::List);
  list.options = {"x"};
  struct Case {
    const Param& param;
    std::string value;  // JSON text
    std::string expected;
  };
  const Param text = param(ParamType::Text);
  const Param boolean = param(ParamType::Boolean);
  const Param color = param(ParamType::Color);
  const Param button = param(ParamType::Button);
  const Param note = param(ParamType::Note);
  // The limit counts characters, not bytes: 9999 letters and one two-byte é make 10000 characters
  // in 10001 bytes and still pass. One more letter is refused.
  const std::string chars10000 = "\"" + std::string(9999, 'a') + "é\"";
  const std::string chars10001 = "\"" + std::string(10000, 'a') + "é\"";
  // Numbers are clamped to the bounds after reading, so the text 1e2 reads as 100 and gives 10.0,
  // while 1e999 overflows and is refused rather than clamped. Blanks around a number or colour are
  // dropped. A colour's alpha stays when it is 80 but is left out when it is ff, and #abc doubles
  // each digit. Buttons and notes give null for whatever they are handed.
  const Case cases[] = {
      {number, "12", "=10.0"},
      {number, "-3", "=0.0"},
      {number, "5", "=5.0"},
      {number, R"(" 3.5 ")", "=3.5"},
      {number, R"("1e2")", "=10.0"},
      {number, R"("+4")", "=4.0"},
      {number, R"(".5")", "=0.5"},
      {number, R"("abc")", "`p` must be a number"},
      {number, R"("inf")", "`p` must be a number"},
      {number, R"("nan")", "`p` must be a number"},
      {number, R"("1e999")", "`p` must be a number"},
      {number, R"("0x10")", "`p` must be a number"},
      {number, R"("")", "`p` must be a number"},
      {number, R"("1 2")", "`p` must be a number"},
      {number, "true", "`p` must be a number"},
      {number, "null", "`p` must be a number"},
      {unbounded, "-1e300", "=-1e+300"},
      {text, "42", "=\"42\""},
      {text, "1.5", "=\"1.5\""},
      {text, R"("hi")", "=\"hi\""},
      {text, chars10000, "=" + chars10000},
      {text, chars10001, "`p` is longer than 10000 characters"},
      {text, "true", "`p` must be text"},
      {text, "null", "`p` must be text"},
      {boolean, "false", "=false"},
      {boolean, R"("yes")", "`p` must be true or false"},
      {select, R"("b")", "=\"b\""},
      {select, R"("A")", "`p` must be one of: a, b"},
      {select, "1", "`p` must be one of: a, b"},
      {list, R"("x")", "=\"x\""},
      {list, R"(["x"])", "`p` must be one of: x"},
      {color, R"("#ff5a5f")", "=\"#FF5A5F\""},
      {color, R"("#ff5a5f80")", "=\"#FF5A5F80\""},
      {color, R"("#ff5a5fff")", "=\"#FF5A5F\""},
      {color, R"(" #abc ")", "=\"#AABBCC\""},
      {color, R"("##ff5a5f80")", "`p` must be a hex colour like #FF5A5F"},  // 10 bytes
      {color, R"("#12345")", "`p` must be a hex colour like #FF5A5F"},
      {color, R"("red")", "`p` must be a hex colour like #FF5A5F"},
      {button, "5", "=null"},
      {note, R"({"a":1})", "=null"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(outcome(normalize_param_value(c.param, parse(c.value)), text_of), c.expected);
  }
}

// A declared default is fitted to its parameter too: 7 within 0 to 3 gives 3.0, and "yes" for a
// boolean falls back to the type's own false. Without a default, a number takes the value nearest
// 0 that its bounds allow, so -10 to -2 gives -2.0. A choice without options gives null.
TEST(ParamDefaultValue, DeclaredDefaultOrTheTypesOwn) {
  Param declared = param(ParamType::Number, 0, 3);
  declared.default_value = json::Value(7);
  Param bad = param(ParamType::Boolean);
  bad.default_value = json::Value("yes");
  Param select = param(ParamType::Select);
  select.options = {"first", "second"};
  struct Case {
    Param param;
    std::string expected;
  };
  const Case cases[] = {
      {declared, "3.0"},
      {bad, "false"},
      {param(ParamType::Number, 5), "5.0"},
      {param(ParamType::Number, -10, -2), "-2.0"},
      {param(ParamType::Number, -10, 10), "0.0"},
      {param(ParamType::Text), "\"\""},
      {param(ParamType::Color), "\"#000000\""},
      {select, "\"first\""},
      {param(ParamType::Select), "null"},
      {param(ParamType::List), "null"},
      {param(ParamType::Button), "null"},
  };
  for (const Case& c : cases) EXPECT_EQ(text_of(param_default_value(c.param)), c.expected) << c.expected;
}

// Null counts as not given, both for the whole object and for one key, though
// normalize_param_value refuses null for a number. Output is in key order: size stands before x
// although x was given first. One bad value fails the whole call.
TEST(CommandParamValues, KeepsUnknownKeysAndFillsEveryParameter) {
  PluginCommand command{"c", "C", {Param{.name = "size", .type = ParamType::Number}}};
  Param mode{.name = "mode", .type = ParamType::Select, .options = {"a", "b"}};
  PluginCommand two{"c", "C", {mode, Param{.name = "title"}}};
  struct Case {
    const PluginCommand& command;
    std::string given;
    std::string expected;
  };
  const Case cases[] = {
      {command, R"({"x":1,"size":null})", R"(={"size":0.0,"x":1})"},
      {command, "null", R"(={"size":0.0})"},
      {command, "{}", R"(={"size":0.0})"},
      {command, R"({"size":"12"})", R"(={"size":12.0})"},
      {command, "[]", "`params` must be an object"},
      {command, R"("size")", "`params` must be an object"},
      {command, R"({"size":"big"})", "`size` must be a number"},
      {two, R"({"title":5,"mode":"b","other":[true]})", R"(={"mode":"b","other":[true],"title":"5"})"},
      {two, R"({"mode":"c"})", "`mode` must be one of: a, b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given);
    EXPECT_EQ(outcome(command_param_values(c.command, parse(c.given)), text_of), c.expected);
  }
}

// A declared default outranks the previous value: reset returns to 1.0 although 9 was kept. A
// previous value that doesn't fit, such as "yes" for flag, gives way to the type's default without
// an error. The button, the note and the unknown key gone get no entry.
TEST(PanelControlValues, DeclaredValueThenPreviousThenDefault) {
  Param title{.name = "title"};
  Param flag{.name = "flag", .type = ParamType::Boolean};
  Param reset{.name = "reset", .type = ParamType::Number};
  reset.default_value = json::Value::f64_or_null(1.0);
  Param press{.name = "go", .type = ParamType::Button};
  Param info{.type = ParamType::Note};
  const std::vector<Param> controls = {title, flag, reset, press, info};
  struct Case {
    std::string previous;
    std::string expected;
  };
  const Case cases[] = {
      {"{}", R"({"flag":false,"reset":1.0,"title":""})"},
      {R"({"title":7,"flag":"yes","reset":9,"go":1,"gone":2})", R"({"flag":false,"reset":1.0,"title":"7"})"},
      {R"({"title":"kept","flag":true})", R"({"flag":true,"reset":1.0,"title":"kept"})"},
      {"null", R"({"flag":false,"reset":1.0,"title":""})"},
  };
  for (const Case& c : cases) EXPECT_EQ(text_of(panel_control_values(controls, parse(c.previous))), c.expected);
}

}  // namespace
}  // namespace sketvane::engine
