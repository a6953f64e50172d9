/*
 * Pins down the JSON forms of prototype settings and flows, using the shared form helpers.
 * Accepted input goes through a value reader, a text reader and a buffered-content reader where a
 * loop names all three, and they must agree. Refused input goes through the value reader alone and
 * is compared with the exact error text. Writing is checked in two forms that differ in key order:
 * the file text follows the fields, the history value sorts its keys by byte.
 */
#include "doc/prototype/prototype_json.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "doc/json_form_test_support.hpp"

namespace sketvane::doc {
namespace {

using namespace sketvane::doc::form_test;

// Color, custom size and responsive are absent because they hold their defaults; each background
// channel is 30/255, printed as 0.11764706.
constexpr std::string_view kDefaultSettingsText =
    R"({"device":"None","background":{"r":0.11764706,"g":0.11764706,"b":0.11764706,"a":1.0},)"
    R"("rotation":"portrait"})";

TEST(PrototypeSettingsJson, EmptyObjectIsTheDefault) {
  for (auto read : {read_value<PrototypeSettings>, read_text<PrototypeSettings>, read_content<PrototypeSettings>}) {
    EXPECT_EQ(read("{}"), PrototypeSettings{});
  }
  EXPECT_EQ(file_text(PrototypeSettings{}), kDefaultSettingsText);
  // The history value has the same three keys, in byte order.
  EXPECT_EQ(value_text(PrototypeSettings{}).substr(0, 15), R"({"background":{)");
  // Fields are found by key, so the sorted order reads back to the same record.
  EXPECT_EQ(read_value<PrototypeSettings>(value_text(PrototypeSettings{})), PrototypeSettings{});
}

TEST(PrototypeSettingsJson, KeysLeftOutAtTheirDefaults) {
  PrototypeSettings s;
  // Every field except the background leaves its default here, so all six keys must appear in the
  // text below.
  s.device = "iPhone 14";
  s.rotation = DeviceRotation::Landscape;
  s.color = "Midnight";
  s.custom_size = {390, 844};
  s.responsive = true;
  EXPECT_EQ(file_text(s), R"({"device":"iPhone 14","background":{"r":0.11764706,"g":0.11764706,"b":0.11764706,)"
                          R"("a":1.0},"rotation":"landscape","color":"Midnight","custom_size":[390.0,844.0],)"
                          R"("responsive":true})");
  for (auto read : {read_value<PrototypeSettings>, read_text<PrototypeSettings>, read_content<PrototypeSettings>}) {
    EXPECT_EQ(read(file_text(s)), s);
  }
  EXPECT_EQ(read_value<PrototypeSettings>(value_text(s)), s);
  // The second spelling of the size reads alike; the first is written.
  const auto camel = read_text<PrototypeSettings>(R"({"customSize":[390,844],"responsive":false})");
  // Stops the test on a failed read, since the lines below dereference the result.
  ASSERT_TRUE(camel.has_value()) << camel.error();
  EXPECT_EQ(camel->custom_size, (geom::Point{390, 844}));
  // An explicit false equals the default, so it is dropped when the record is written again.
  EXPECT_EQ(file_text(*camel).find("responsive"), std::string::npos);
  EXPECT_EQ(read_value<PrototypeSettings>(R"({"custom_size":[1280,720]})"), PrototypeSettings{});
  // A rotation also reads as an object holding the variant's name with null.
  EXPECT_EQ(read_value<PrototypeSettings>(R"({"rotation":{"landscape":null}})")->rotation, DeviceRotation::Landscape);
  // The array form: the settings by position, the rest defaulted.
  EXPECT_EQ(read_value<PrototypeSettings>(R"(["Custom size"])")->device, "Custom size");
}

TEST(PrototypeSettingsJson, RefusedValues) {
  // A size that is too short and one that is too long fail with different messages. The duplicate
  // is reported as custom_size although customSize comes first in the input. The last array holds
  // one element more than the six settings.
  const std::vector<std::pair<std::string_view, std::string>> cases = {
      {R"({"custom_size":[390]})", "invalid length 1, expected a tuple of size 2"},
      {R"({"custom_size":[390,844,1]})", "invalid length 3, expected fewer elements in array"},
      {R"({"custom_size":{"x":1,"y":2}})", "invalid type: map, expected a tuple of size 2"},
      {R"({"customSize":[1,2],"custom_size":[1,2]})", "duplicate field `custom_size`"},
      {R"({"rotation":"upsideDown"})", "unknown variant `upsideDown`, expected `portrait` or `landscape`"},
      {R"({"responsive":1})", "invalid type: integer `1`, expected a boolean"},
      {R"({"device":null})", "invalid type: null, expected a string"},
      {R"(3)", "invalid type: integer `3`, expected struct PrototypeSettings"},
      {R"(["a",[0,0,0],"portrait","x",[1,2],true,7])", "invalid length 7, expected fewer elements in array"},
  };
  for (const auto& [input, error] : cases) EXPECT_EQ(error_of(read_value<PrototypeSettings>(input)), error) << input;
}

TEST(FlowJson, NameAndStartRequired) {
  // The empty description is still written, unlike settings at their defaults.
  const Flow flow{"Onboarding", 12, ""};
  EXPECT_EQ(file_text(flow), R"({"name":"Onboarding","start":12,"description":""})");
  EXPECT_EQ(value_text(flow), R"({"description":"","name":"Onboarding","start":12})");
  for (auto read : {read_value<Flow>, read_text<Flow>, read_content<Flow>}) {
    EXPECT_EQ(read(R"({"name":"Onboarding","start":12,"x":1})"), flow);
    // Only the description, last by position, may be missing from the array.
    EXPECT_EQ(read(R"(["Onboarding",12])"), flow);
  }
  // As a start, -1 is an integer out of range and so an invalid value, while 1.5 is already the
  // wrong type. A one-element array is refused because start has no default.
  const std::vector<std::pair<std::string_view, std::string>> cases = {
      {R"({"name":"A"})", "missing field `start`"},
      {R"({"start":1})", "missing field `name`"},
      {R"({"name":"A","start":-1})", "invalid value: integer `-1`, expected u64"},
      {R"({"name":"A","start":1.5})", "invalid type: floating point `1.5`, expected u64"},
      {R"(["A"])", "invalid length 1, expected struct Flow with 3 elements"},
      {R"("A")", "invalid type: string \"A\", expected struct Flow"},
  };
  for (const auto& [input, error] : cases) EXPECT_EQ(error_of(read_value<Flow>(input)), error) << input;
}

}  // namespace
}  // namespace sketvane::doc
