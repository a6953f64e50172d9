/*
 * Checks both name builders with tables of inputs and expected names, run in loops that print the
 * failing input.
 */
#include "engine/devmode/css_names.hpp"

#include <gtest/gtest.h>

#include <string>

namespace sketvane::engine {
namespace {

TEST(CssNames, FromAnyText) {
  // In the last case the space is the 80th character counted, so "b" is never reached and the '-'
  // made from the space is trimmed.
  const std::pair<std::string, std::string> cases[] = {
      {"Color/Primary 500", "--color-primary-500"},
      {"  --Space--MD__x ", "--space-md__x"},
      {"*/!", "--variable"},
      {"", "--variable"},
      {"日本", "--日本"},
      {"ÄRGER", "--ärger"},
      {std::string(100, 'a'), "--" + std::string(80, 'a')},
      {std::string(79, 'a') + " b", "--" + std::string(79, 'a')},
  };
  for (const auto& [text, name] : cases) EXPECT_EQ(css_variable_name(text), name) << text;
}

TEST(CssNames, OfAVariableTheWebCodeSyntaxFirst) {
  // A name that fails the check is rebuilt, as "--a b" to "--a-b", while the one with 90 letters
  // passes and is cut to 80 characters with its "--".
  const std::pair<std::string, std::string> cases[] = {
      {" --brand-primary ", "--brand-primary"},
      {"var( --space-md , 12px)", "--space-md"},
      {"var(--gap)", "--gap"},
      {"--a b", "--a-b"},
      {"--", "--variable"},
      {"x", "--x"},
      {"--" + std::string(90, 'z'), "--" + std::string(78, 'z')},
  };
  doc::Variable v;
  v.name = "Brand / Primary";
  EXPECT_EQ(variable_css_name(v), "--brand-primary");
  for (const auto& [web, name] : cases) {
    v.code_syntax = {{"WEB", web}};
    EXPECT_EQ(variable_css_name(v), name) << web;
  }
  v.code_syntax = {{"iOS", "--ios"}};
  EXPECT_EQ(variable_css_name(v), "--brand-primary") << "only WEB names the property";
}

}  // namespace
}  // namespace sketvane::engine
