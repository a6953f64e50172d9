/*
 * Pins the exact JSON names of the overlay position and direction enums and the error text for
 * input they refuse. The first test covers the accepted names, the second goes through wrong
 * names, wrong JSON types and malformed maps, comparing whole messages so that a changed wording
 * also fails.
 */
#include "doc/prototype/prototype_enums_json.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "doc/json_form_test_support.hpp"

namespace sketvane::doc {
namespace {

using namespace sketvane::doc::form_test;


TEST(PrototypeEnumsJson, NamesInDeclarationOrder) {
  // The helper's result is a list of faults, so an empty list is the pass.
  EXPECT_EQ(unit_name_faults<OverlayPosition>({"center", "topLeft", "topCenter", "topRight", "bottomLeft",
                                          "bottomCenter", "bottomRight", "manual"}),
            std::vector<std::string>{});
  EXPECT_EQ(unit_name_faults<Direction>({"left", "right", "top", "bottom"}), std::vector<std::string>{});
}

TEST(PrototypeEnumsJson, RefusedShapesAndNames) {
  const std::string positions =
      "one of `center`, `topLeft`, `topCenter`, `topRight`, `bottomLeft`, `bottomCenter`, `bottomRight`, "
      "`manual`";
  const std::string directions = "one of `left`, `right`, `top`, `bottom`";
  auto position = [](std::string_view in) { return error_of(read_value<OverlayPosition>(in)); };
  auto direction = [](std::string_view in) { return error_of(read_value<Direction>(in)); };
  // Names match exactly: a different letter case or an underscore makes an unknown variant.
  EXPECT_EQ(position(R"("topleft")"), "unknown variant `topleft`, expected " + positions);
  EXPECT_EQ(position(R"("Center")"), "unknown variant `Center`, expected " + positions);
  EXPECT_EQ(position(R"("top_left")"), "unknown variant `top_left`, expected " + positions);
  // A map with one key is an accepted shape, so the complaint is about the 0 inside it.
  EXPECT_EQ(position(R"({"manual":0})"), "invalid type: integer `0`, expected unit");
  EXPECT_EQ(position("7"), "invalid type: integer `7`, expected string or map");
  EXPECT_EQ(direction(R"("up")"), "unknown variant `up`, expected " + directions);
  EXPECT_EQ(direction(R"("Left")"), "unknown variant `Left`, expected " + directions);
  // Both keys are valid names, yet two of them are refused for the shape alone.
  EXPECT_EQ(direction(R"({"left":null,"right":null})"), "invalid value: map, expected map with a single key");
  EXPECT_EQ(direction("false"), "invalid type: boolean `false`, expected string or map");
  EXPECT_EQ(direction("0.5"), "invalid type: floating point `0.5`, expected string or map");
}

}  // namespace
}  // namespace sketvane::doc
