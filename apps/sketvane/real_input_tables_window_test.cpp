// Tables of fields under a real keyboard: in the variables table Tab goes
// from a variable's name to its first value and on through the values, as
// it does through the fields of the properties.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "sketvane/real_input_test_support.hpp"

namespace sketvane::app {
namespace {

using namespace testing;

class RealInputTablesTest : public RealInputWindowTest {
 protected:
  json::Value variables() { return member(exec("variable.list"), "variables"); }
  // The variable's value in the collection's first or second mode, as hex.
  std::string colour(std::string_view name, int mode) {
    for (const json::Value& v : variables().as_array()) {
      if (member(v, "name").if_string() != std::optional(name)) continue;
      const std::string key = "VariableCollectionId:1/mode" + std::to_string(mode);
      const json::Value c = member(member(member(v, "values"), key), "value");
      char hex[8];
      std::snprintf(hex, sizeof hex, "%02X%02X%02X", static_cast<int>(number(member(c, "r")) * 255 + 0.5),
                    static_cast<int>(number(member(c, "g")) * 255 + 0.5),
                    static_cast<int>(number(member(c, "b")) * 255 + 0.5));
      return hex;
    }
    return "<no variable " + std::string(name) + ">";
  }
};

// Three colour variables in two modes filled from the keyboard: the name
// typed after a double click, then Tab, a value, Tab, a value, Tab into the
// next row's first value. Each Tab commits what was typed before it.
TEST_F(RealInputTablesTest, TabGoesFromANameToItsValuesAndOnToTheNextRow) {
  exec("file.new");
  exec("variable.createCollection", R"({"name":"Theme","modes":["Light","Dark"]})");
  for (const char* name : {"bg", "fg", "accent"})
    exec("variable.create",
         std::string(R"({"collection":"Theme","type":"color","value":"#FFFFFF","name":")") + name + "\"}");
  editor_->result("ui.set", R"({"variables":"Theme"})");
  hand().double_click(wait_steady("listItem", "bg").centre());
  hand().type("surface");
  hand().key("Tab");
  hand().type("112233");
  hand().key("Tab");
  hand().type("445566");
  hand().key("Tab");
  hand().type("778899");
  hand().key("Return");
  EXPECT_TRUE(wait_until([&] { return colour("fg", 1) == "778899"; })) << json::to_string(variables());
  EXPECT_EQ(colour("surface", 1), "112233");
  EXPECT_EQ(colour("surface", 2), "445566");
  EXPECT_EQ(colour("fg", 2), "FFFFFF");
  EXPECT_EQ(colour("accent", 1), "FFFFFF");
}

}  // namespace
}  // namespace sketvane::app
