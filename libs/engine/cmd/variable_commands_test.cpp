/*
 * Runs the variable setting commands against the styles fixture, mostly from a table of cases. Two
 * more tests build input that is too long for a table: texts past the length limits, and a
 * collection in which every copy name is taken. Both go through execute_command and then look at
 * the stored document or the error text.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/json/value.hpp"
#include "engine/cmd/styles_test_fixture.hpp"
#include "engine/core/command_table_test_support.hpp"
#include "engine/core/dispatch.hpp"

namespace sketvane::engine {
namespace {

using base::json::Object;
using base::json::Value;

TEST(VariableSettingCommands, Table) {
  const auto cases = testing::load_command_cases("engine/variable_settings.cases");
  // Without this an empty table would pass with nothing tested.
  ASSERT_FALSE(cases.empty());
  // Each case gets a new engine, so the edits of one can't affect the next.
  for (const auto& c : cases) testing::run_command_case(c, testing::styles_engine());
}

// Long texts are cut by characters, never inside one: "é" is two bytes.
TEST(VariableSettingCommands, LongTextsKeepTheirFirstCharacters) {
  Engine e = testing::styles_engine();
  std::string long_text;
  // 12000 characters make 24000 bytes. The limit of 10000 characters therefore leaves 20000 bytes
  // of description, and the 1200 bytes given for WEB are 600 characters, cut to 500, or 1000
  // bytes.
  for (int i = 0; i < 12000; ++i) long_text += "é";
  auto r = execute_command(e, "variable.update",
                           Value(Object{{"variable", "space"},
                                        {"description", Value(long_text)},
                                        {"codeSyntax", Value(Object{{"WEB", Value(long_text.substr(0, 1200))}})}}));
  ASSERT_TRUE(r.has_value()) << r.error().to_string();
  const doc::Variable& v = e.active_tab()->document->variables.variables[1];
  EXPECT_EQ(v.description, long_text.substr(0, 20000));
  EXPECT_EQ(v.code_syntax.at("WEB"), long_text.substr(0, 1000));

  auto mode = execute_command(e, "variable.renameMode", Value(Object{{"collection", "Theme"},
                                                                     {"mode", "Dark"},
                                                                     {"name", Value(long_text.substr(0, 600))}}));
  ASSERT_TRUE(mode.has_value()) << mode.error().to_string();
  // 600 bytes are 300 characters; the limit of 200 leaves 400 bytes.
  EXPECT_EQ(e.active_tab()->document->variables.collections[0].modes[1].name, long_text.substr(0, 400));
}

// Fills "space copy" and the numbers 2 to 999, which are all the names duplicate_variable tries.
TEST(VariableSettingCommands, CopiesStopAtTheLastNumber) {
  doc::Document d = testing::styles_document();
  doc::Variable copy = d.variables.variables[1];
  copy.id = "VariableID:copy1";
  copy.name = "space copy";
  d.variables.variables.push_back(copy);
  for (int n = 2; n <= 999; ++n) {
    copy.id = "VariableID:copy" + std::to_string(n);
    copy.name = "space copy " + std::to_string(n);
    d.variables.variables.push_back(copy);
  }
  Engine e = Engine::from_document(std::move(d));
  auto r = execute_command(e, "variable.duplicate", Value(Object{{"variable", "VariableID:2"}}));
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().to_string(), "invalid parameters for `variable.duplicate`: too many copies");
}

}  // namespace
}  // namespace sketvane::engine
