/*
 * Checks how colours and colour profiles are read from and written to JSON. One table of inputs
 * runs through three readers, which must agree on the colour or on the message. Further tests
 * cover repeated keys, error positions, the two written forms, components that are not finite, and
 * random round trips. The last one checks profile names and the field name put before their
 * errors.
 */
#include "doc/paint/color_json.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "doc/json_form_test_support.hpp"

namespace sketvane::doc {
namespace {

using namespace sketvane::doc::form_test;

// The reader keeps its own text private to its source file, so this copy makes a changed wording
// fail here.
constexpr std::string_view kNoForm = "data did not match any variant of untagged enum ColorRepr";
constexpr std::string_view kBadLength = "colour arrays have 3 or 4 components";

// An empty error marks a row that must read successfully; in the other rows the expected colour is
// not looked at.
struct ColorCase {
  std::string_view input;
  Color expected;
  std::string_view error = {};
};

// Every form, read from an in-memory value, from document text and from
// buffered content, gives the same colour or the same message.
TEST(ColorJson, ReadsEveryFormAndClamps) {
  // Numbers are clamped, not scaled from bytes, so [255,128,0] becomes yellow (1, 1, 0). A number
  // such as 1e39 is too large for a float, becomes infinite and therefore gives 0, where a merely
  // large one gives 1.
  const std::vector<ColorCase> cases = {
      {R"({"r":1,"g":0.5,"b":0})", {1, 0.5f, 0, 1}},
      {R"({"r":2,"g":-1,"b":0.5,"a":0.25})", {1, 0, 0.5f, 0.25f}},
      {R"({"r":1,"g":0,"b":0,"x":5,"alpha":0})", {1, 0, 0, 1}},
      {R"({"a":0.5,"b":1,"g":0,"r":0})", {0, 0, 1, 0.5f}},
      {R"([1,0,0])", {1, 0, 0, 1}},
      {R"([1,0,0,0.5])", {1, 0, 0, 0.5f}},
      {R"([255,128,0])", {1, 1, 0, 1}},
      {R"([-3,0.25,7,2])", {0, 0.25f, 1, 1}},
      {R"([1e39,0,0])", {0, 0, 0, 1}},
      {R"({"r":1e39,"g":-1e39,"b":0})", {0, 0, 0, 1}},
      {R"("#ff0000")", {1, 0, 0, 1}},
      {R"({"r":1,"g":0.5})", {}, kNoForm},
      {R"({"R":1,"G":0,"B":0})", {}, kNoForm},
      {R"({"red":1,"green":0,"blue":0})", {}, kNoForm},
      {R"({"r":"1","g":0,"b":0})", {}, kNoForm},
      {R"({"r":1,"g":0,"b":0,"a":null})", {}, kNoForm},
      {R"([1,"0",0])", {}, kNoForm},
      {R"(["1","0","0"])", {}, kNoForm},
      {R"(null)", {}, kNoForm},
      {R"(true)", {}, kNoForm},
      {R"(0.5)", {}, kNoForm},
      {R"([])", {}, kBadLength},
      {R"([1,0])", {}, kBadLength},
      {R"([1,0,0,1,1])", {}, kBadLength},
      {R"("banana")", {}, "not a colour: banana"},
  };
  for (const ColorCase& c : cases) {
    for (auto read : {read_value<Color>, read_text<Color>, read_content<Color>}) {
      auto r = read(c.input);
      if (c.error.empty()) {
        // Stops the test on a failed read, because the next line takes the value out of the
        // result.
        ASSERT_TRUE(r.has_value()) << c.input << ": " << r.error();
        EXPECT_EQ(*r, c.expected) << c.input;
      } else {
        EXPECT_EQ(error_of(r), c.error) << c.input;
      }
    }
  }
}

// A repeated component makes the object form fail; only buffered content
// and text can carry one.
TEST(ColorJson, RepeatedComponentIsNoObjectForm) {
  // After the object form fails, the value is neither an array nor a string, so the general
  // message is what remains.
  EXPECT_EQ(error_of(read_text<Color>(R"({"r":1,"g":0,"b":0,"r":1})")), kNoForm);
  EXPECT_EQ(error_of(read_content<Color>(R"({"r":1,"g":0,"b":0,"g":1})")), kNoForm);
}

TEST(ColorJson, TextErrorsCarryThePositionOfTheValue) {
  auto r = base::json::from_text<Color>("\n  [1,0]");
  ASSERT_FALSE(r.has_value());
  // Column 7 is the closing bracket: two spaces, then "[1,0]" in columns 3 to 7.
  EXPECT_EQ(r.error().to_string(), "colour arrays have 3 or 4 components at line 2 column 7");
}

TEST(ColorJson, WritesBothForms) {
  // The key order differs as well: the in-memory value lists its keys in byte order, the file in
  // the order they are written.
  EXPECT_EQ(value_text(Color{1, 0, 0, 1}), R"({"a":1.0,"b":0.0,"g":0.0,"r":1.0})");
  EXPECT_EQ(file_text(Color{1, 0, 0, 1}), R"({"r":1.0,"g":0.0,"b":0.0,"a":1.0})");
  // The history widens a float exactly; the file writes it at its own width.
  EXPECT_EQ(value_text(Color{0.1f, 0, 0, 1}), R"({"a":1.0,"b":0.0,"g":0.0,"r":0.10000000149011612})");
  EXPECT_EQ(file_text(Color{0.1f, 0, 0, 1}), R"({"r":0.1,"g":0.0,"b":0.0,"a":1.0})");
}

TEST(ColorJson, NonFiniteComponentIsNeverWritten) {
  // One bad component is enough for both writers to refuse the whole colour.
  const Color bad{0, std::numeric_limits<float>::quiet_NaN(), 0, 1};
  EXPECT_FALSE(base::json::to_value(bad).has_value());
  EXPECT_FALSE(base::json::to_text(bad).has_value());
}

TEST(ColorJson, RandomColorsSurviveBothForms) {
  // The fixed seed repeats the same colours on each run with the same library, so a failure can be
  // reproduced.
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> unit(0, 1);
  for (int i = 0; i < 500; ++i) {
    const Color c{unit(rng), unit(rng), unit(rng), unit(rng)};
    auto v = base::json::to_value(c);
    ASSERT_TRUE(v.has_value());
    // Exact equality is intended. Widening a float to a double and narrowing it back loses
    // nothing, and the file text must carry enough digits to restore the same float.
    EXPECT_EQ(base::json::from_value<Color>(*v), c);
    auto t = base::json::to_text(c);
    ASSERT_TRUE(t.has_value());
    EXPECT_EQ(base::json::from_text<Color>(*t), c) << *t;
  }
}

TEST(ColorJson, ProfileNamesAndFieldPrefix) {
  struct Case {
    std::string_view input;
    std::string_view expected;  // the profile's name, or the whole message
  };
  const std::vector<Case> cases = {
      {R"("srgb")", "srgb"},
      {R"("displayP3")", "displayP3"},
      {R"({"displayP3":null})", "displayP3"},
      {R"("DisplayP3")", "color_profile: unknown variant `DisplayP3`, expected `srgb` or `displayP3`"},
      {R"("p3")", "color_profile: unknown variant `p3`, expected `srgb` or `displayP3`"},
      {R"(1)", "color_profile: invalid type: integer `1`, expected string or map"},
      {R"({"srgb":null,"displayP3":null})", "color_profile: invalid value: map, expected map with a single key"},
  };
  for (const Case& c : cases) {
    auto v = base::json::parse(c.input);
    ASSERT_TRUE(v.has_value());
    auto r = color_profile_from_value(*v, "color_profile");
    // The outcome picks the comparison. A profile that was read is written back and compared with
    // its quoted name, so the object form {"displayP3":null} must come out as the plain string; a
    // failure is compared by its whole message.
    if (r) {
      EXPECT_EQ(value_text(*r), "\"" + std::string(c.expected) + "\"") << c.input;
    } else {
      EXPECT_EQ(r.error().message, c.expected) << c.input;
    }
  }
}

}  // namespace
}  // namespace sketvane::doc
