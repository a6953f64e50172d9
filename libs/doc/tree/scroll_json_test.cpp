/*
 * Checks the string forms of the two scrolling enums and the errors for other input. The same
 * malformed inputs are read as both enums, with an expected error text for each. Buffered content
 * gets its own checks at the end, as it differs from direct reading in one shape.
 */
#include "doc/tree/scroll_json.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "doc/json_form_test_support.hpp"

namespace sketvane::doc {
namespace {

using namespace sketvane::doc::form_test;


TEST(ScrollJson, NamesInDeclarationOrder) {
  // The helper returns a list of faults, so comparing with an empty list prints the ones found
  // when the test fails.
  EXPECT_EQ(unit_name_faults<Overflow>({"none", "horizontal", "vertical", "both"}), std::vector<std::string>{});
  EXPECT_EQ(unit_name_faults<ScrollPosition>({"scrolls", "fixed", "sticky"}), std::vector<std::string>{});
}

TEST(ScrollJson, RefusedShapesAndNames) {
  // Shared endings of the unknown-name errors; the names appear in declaration order.
  const std::string overflows = "one of `none`, `horizontal`, `vertical`, `both`";
  const std::string positions = "one of `scrolls`, `fixed`, `sticky`";
  struct Case {
    std::string_view input;
    std::string overflow;
    std::string scroll_position;
  };
  // Names must match exactly, including case and spaces. In the one-key object form the name is
  // checked before the value: {"none":1} fails on the 1 for Overflow, but on the name for
  // ScrollPosition, which has no "none". An object with no key or two keys is refused whatever its
  // names are.
  const std::vector<Case> cases = {
      {R"("Both")", "unknown variant `Both`, expected " + overflows,
       "unknown variant `Both`, expected " + positions},
      {R"("")", "unknown variant ``, expected " + overflows, "unknown variant ``, expected " + positions},
      {R"(" none")", "unknown variant ` none`, expected " + overflows,
       "unknown variant ` none`, expected " + positions},
      {R"({"none":1})", "invalid type: integer `1`, expected unit", "unknown variant `none`, expected " + positions},
      {R"({"fixed":"x"})", "unknown variant `fixed`, expected " + overflows,
       "invalid type: string \"x\", expected unit"},
      {R"({})", "invalid value: map, expected map with a single key",
       "invalid value: map, expected map with a single key"},
      {R"({"none":null,"both":null})", "invalid value: map, expected map with a single key",
       "invalid value: map, expected map with a single key"},
      {R"(1)", "invalid type: integer `1`, expected string or map",
       "invalid type: integer `1`, expected string or map"},
      {R"(null)", "invalid type: null, expected string or map", "invalid type: null, expected string or map"},
      {R"(["both"])", "invalid type: sequence, expected string or map",
       "invalid type: sequence, expected string or map"},
  };
  // The input is streamed into each failure message, since the loop would otherwise not show which
  // row failed.
  for (const Case& c : cases) {
    EXPECT_EQ(error_of(read_value<Overflow>(c.input)), c.overflow) << c.input;
    EXPECT_EQ(error_of(read_value<ScrollPosition>(c.input)), c.scroll_position) << c.input;
  }
  // An index never names a variant, not even in buffered content.
  EXPECT_EQ(error_of(read_content<Overflow>("2")), "invalid type: integer `2`, expected string or map");
  // Only buffered content takes {} for the null under the name.
  EXPECT_EQ(read_content<Overflow>(R"({"both":{}})"), Overflow::Both);
  EXPECT_EQ(error_of(read_value<Overflow>(R"({"both":{}})")), "invalid type: map, expected unit");
}

}  // namespace
}  // namespace sketvane::doc
