/*
 * Runs the panel check over a table of inputs and compares either the rewritten panel, marked by a
 * leading "=", or the full error text. A second test pins the size limit and shows that it applies
 * before the JSON is read.
 */
#include <string>

#include <gtest/gtest.h>

#include "engine/plugins/check_case_test_support.hpp"
#include "engine/plugins/plugins.hpp"
#include "engine/plugins/records_json_p.hpp"

namespace sketvane::engine {
namespace {

using plugin_checks::CheckCase;
using plugin_checks::panel_to_json;

// Builds an array of `n` controls, counting `first`; the rest are named `c1` up to `n - 1`, so
// names don't clash. The default `first` is already in normalised form, which lets the same text
// serve as input and expected output.
std::string controls(int n, std::string_view first = R"({"name":"c0","type":"text"})") {
  std::string out = "[" + std::string(first);
  for (int i = 1; i < n; ++i) out += R"(,{"name":"c)" + std::to_string(i) + R"(","type":"text"})";
  return out + "]";
}

TEST(CheckPanel, CasesAndTheirCheckedPanels) {
  const std::string t64(64, 't');
  // Titles are trimmed before they are counted, so 64 characters inside spaces pass and a line
  // break at the end is dropped, while one in the middle is refused. Keys match by exact case:
  // `Title` is unknown and its number is ignored. The 65 controls start with a bad name to show
  // that the count is reported first. In the normalised defaults, "7" is read as a number and
  // lowered to the `max` of 1, giving 1.0, while "x" is no boolean and is dropped.
  const CheckCase cases[] = {
      {"empty", "{}", "={}"},
      {"only unknown keys", R"({"x":[1,{"y":null}],"Title":5})", "={}"},
      {"64 characters in spaces", R"({"title":"  )" + t64 + R"(  "})", R"(={"title":")" + t64 + R"("})"},
      {"65 characters", R"({"title":")" + t64 + R"(t"})", "panel: title is longer than 64 characters"},
      {"65 characters in spaces", R"({"title":" )" + t64 + R"(t "})", "panel: title is longer than 64 characters"},
      {"a line break inside", R"({"title":"a\nb"})", "panel: title contains control characters"},
      {"a line break at the end", R"({"title":"ab\n"})", R"(={"title":"ab"})"},
      {"a null title", R"({"title":null})",
       "panel: invalid type: null, expected a string at line 1 column 13"},
      {"a title twice", R"({"title":"a","title":"b"})", "panel: duplicate field `title` at line 1 column 20"},
      {"64 controls", R"({"controls":)" + controls(64) + "}", "=" + std::string(R"({"controls":)") + controls(64) + "}"},
      {"65 controls, the first invalid", R"({"controls":)" + controls(65, R"({"name":"bad name"})") + "}",
       "panel: more than 64 controls"},
      {"a control's own check", R"({"controls":[{"name":"size","type":"select"}]})",
       "panel: parameter `size` has no options"},
      {"buttons and notes pass; notes need no name",
       R"({"controls":[{"type":"note","label":" Hi "},{"type":"note"},{"name":"ok","type":"button","value":3}]})",
       R"(={"controls":[{"name":"","label":"Hi","type":"note"},{"name":"","type":"note"},{"name":"ok","type":"button"}]})"},
      {"two controls called ok", R"({"controls":[{"name":"ok","type":"button"},{"name":"ok"}]})",
       "panel: two controls are called `ok`"},
      {"ok and OK differ", R"({"controls":[{"name":"ok"},{"name":"OK"}]})",
       R"(={"controls":[{"name":"ok","type":"text"},{"name":"OK","type":"text"}]})"},
      {"defaults normalised or dropped",
       R"({"controls":[{"name":"n","type":"number","max":1,"value":"7"},{"name":"b","type":"boolean","value":"x"}]})",
       R"(={"controls":[{"name":"n","type":"number","default":1.0,"max":1.0},{"name":"b","type":"boolean"}]})"},
      {"the array form", R"([" T ",[{"name":"a"}]])", R"(={"title":"T","controls":[{"name":"a","type":"text"}]})"},
      {"two objects", "{} {}", "panel: trailing characters at line 1 column 4"},
      {"controls not an array", R"({"controls":{}})",
       "panel: invalid type: map, expected a sequence at line 1 column 14"},
  };
  plugin_checks::expect_check_cases(cases, check_panel, panel_to_json);
}

TEST(CheckPanel, SizeIsCheckedBeforeReading) {
  std::string at_limit = R"({"title":"a"})";
  // Spaces after the object are legal JSON, so this text is exactly at the limit and still valid;
  // one more space tips it over.
  at_limit += std::string(kPanelMaxBytes - at_limit.size(), ' ');
  EXPECT_TRUE(check_panel(at_limit));
  EXPECT_EQ(check_panel(at_limit + " ").error(), "the panel is larger than 64 KB");
  // Unclosed brackets would be a syntax error, so getting the size message proves the order.
  EXPECT_EQ(check_panel(std::string(kPanelMaxBytes + 1, '[')).error(), "the panel is larger than 64 KB");
}

}  // namespace
}  // namespace sketvane::engine
