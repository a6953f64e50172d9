/*
 * Checks the JSON form of easing curves: what is written, that it reads back to an equal curve,
 * and the exact message for refused input. Writing is tested through value_text and file_text,
 * reading through read_value, read_text and read_content. They are exercised separately because
 * key order and the handling of repeated keys differ between them. Error messages are compared
 * whole, so rewording one in the JSON layer shows up here.
 */
#include "doc/prototype/easing_json.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "doc/json_form_test_support.hpp"

namespace sketvane::doc {
namespace {

using namespace sketvane::doc::form_test;

// The tail of every unknown-variant message below. It lists the names in the order the codec
// declares them, so adding or moving a curve changes this text.
constexpr std::string_view kCurves =
    "one of `linear`, `easeIn`, `easeOut`, `easeInOut`, `easeInBack`, `easeOutBack`, `easeInOutBack`, `gentle`, "
    "`quick`, `bouncy`, `slow`, `customBezier`, `customSpring`";

TEST(EasingJson, FixedCurvesAreTheirNames) {
  const std::vector<std::pair<Easing, std::string_view>> curves = {
      {{Easing::Linear{}}, "linear"},        {{Easing::EaseIn{}}, "easeIn"},
      {{Easing::EaseOut{}}, "easeOut"},      {{Easing::EaseInOut{}}, "easeInOut"},
      {{Easing::EaseInBack{}}, "easeInBack"}, {{Easing::EaseOutBack{}}, "easeOutBack"},
      {{Easing::EaseInOutBack{}}, "easeInOutBack"}, {{Easing::Gentle{}}, "gentle"},
      {{Easing::Quick{}}, "quick"},          {{Easing::Bouncy{}}, "bouncy"},
      {{Easing::Slow{}}, "slow"},
  };
  for (std::size_t i = 0; i < curves.size(); ++i) {
    const auto& [easing, name] = curves[i];
    // Ties this list to the order of the variant's alternatives, the same order plain_easing
    // relies on for its numbers.
    EXPECT_EQ(easing.value.index(), i);
    // Keeps the JSON quotes so the same text serves as a whole document, "linear", and as the key
    // in {"linear":null}.
    const std::string quoted = "\"" + std::string(name) + "\"";
    EXPECT_EQ(value_text(easing), quoted);
    EXPECT_EQ(file_text(easing), quoted);
    // Both spellings must give the same curve through each reader, while the writers above produce
    // only the bare name.
    for (const std::string& in : {quoted, "{" + quoted + ":null}"}) {
      EXPECT_EQ(read_value<Easing>(in), easing) << in;
      EXPECT_EQ(read_text<Easing>(in), easing) << in;
      EXPECT_EQ(read_content<Easing>(in), easing) << in;
    }
  }
}

// The history value lists keys in byte order, the file text in declaration
// order; both read back to the same curve.
TEST(EasingJson, CustomCurvesHoldTheirNumbers) {
  const Easing bezier{Easing::CustomBezier{0.25, 0.1, 0.25, 1.0}};
  EXPECT_EQ(value_text(bezier), R"({"customBezier":{"x1":0.25,"x2":0.25,"y1":0.1,"y2":1.0}})");
  EXPECT_EQ(file_text(bezier), R"({"customBezier":{"x1":0.25,"y1":0.1,"x2":0.25,"y2":1.0}})");
  // Whole numbers are written with a decimal part, so 300 comes out as 300.0.
  const Easing spring{Easing::CustomSpring{1, 300, 20}};
  EXPECT_EQ(value_text(spring), R"({"customSpring":{"damping":20.0,"mass":1.0,"stiffness":300.0}})");
  EXPECT_EQ(file_text(spring), R"({"customSpring":{"mass":1.0,"stiffness":300.0,"damping":20.0}})");
  // Each reader gets the text form it belongs with: read_value the history form, the other two the
  // file form.
  for (const Easing& e : {bezier, spring}) {
    EXPECT_EQ(read_value<Easing>(value_text(e)), e);
    EXPECT_EQ(read_text<Easing>(file_text(e)), e);
    EXPECT_EQ(read_content<Easing>(file_text(e)), e);
  }
  // Integers are numbers too; keys of no field are skipped.
  EXPECT_EQ(read_value<Easing>(R"({"customBezier":{"x1":0,"y1":-1,"x2":1,"y2":2,"note":"x"}})"),
            (Easing{Easing::CustomBezier{0, -1, 1, 2}}));
  // A number that is not finite is never written as one.
  const Easing nan{Easing::CustomSpring{1, std::numeric_limits<double>::quiet_NaN(), 20}};
  // Writing fails instead of producing null or a bare NaN; the helper returns that failure as
  // text, which makes it comparable here.
  EXPECT_EQ(value_text(nan), "error: float must be finite (got NaN or +/-inf)");
}

TEST(EasingJson, RefusedShapesAndNames) {
  struct Case {
    std::string_view input;
    std::string error;
  };
  // The rows go from unknown names, which are matched with letter case, to custom curves without
  // an object, incomplete or mistyped numbers, and finally wrong outer shapes. With several fields
  // absent the first declared one is reported: an empty customBezier names `x1`. A number in
  // quotes or a null is not converted, and an object must have exactly one key.
  const std::vector<Case> cases = {
      {R"("EaseIn")", "unknown variant `EaseIn`, expected " + std::string(kCurves)},
      {R"("ease-in")", "unknown variant `ease-in`, expected " + std::string(kCurves)},
      {R"({"spring":{}})", "unknown variant `spring`, expected " + std::string(kCurves)},
      {R"("customBezier")", "invalid type: unit variant, expected struct variant"},
      {R"("customSpring")", "invalid type: unit variant, expected struct variant"},
      {R"({"customBezier":null})", "invalid type: null, expected struct variant Easing::CustomBezier"},
      {R"({"customBezier":3})", "invalid type: integer `3`, expected struct variant Easing::CustomBezier"},
      {R"({"customSpring":"soft"})", "invalid type: string \"soft\", expected struct variant Easing::CustomSpring"},
      {R"({"customBezier":{"x1":0,"y1":0,"x2":1}})", "missing field `y2`"},
      {R"({"customBezier":{}})", "missing field `x1`"},
      {R"({"customSpring":{"mass":1,"damping":20}})", "missing field `stiffness`"},
      {R"({"customSpring":{"mass":"1","stiffness":1,"damping":1}})", "invalid type: string \"1\", expected f64"},
      {R"({"customSpring":{"mass":null,"stiffness":1,"damping":1}})", "invalid type: null, expected f64"},
      {R"({"linear":1})", "invalid type: integer `1`, expected unit"},
      {R"({"linear":{}})", "invalid type: map, expected unit"},
      {R"({})", "invalid value: map, expected map with a single key"},
      {R"({"linear":null,"slow":null})", "invalid value: map, expected map with a single key"},
      {"2", "invalid type: integer `2`, expected string or map"},
      {"null", "invalid type: null, expected string or map"},
      {R"(["linear"])", "invalid type: sequence, expected string or map"},
  };
  for (const Case& c : cases) EXPECT_EQ(error_of(read_value<Easing>(c.input)), c.error) << c.input;
  // Unlike other names, a fixed curve never takes {} for null, in buffered
  // content either.
  EXPECT_EQ(error_of(read_content<Easing>(R"({"easeIn":{}})")), "invalid type: map, expected unit");
  // An unknown name holding {} still gets the unknown-variant message, because the codec's own
  // check for {} covers only the eleven fixed names and leaves the rest to the variant's codec.
  EXPECT_EQ(error_of(read_content<Easing>(R"({"spring":{}})")), "unknown variant `spring`, expected " + std::string(kCurves));
  // A key given twice is seen only where duplicates survive reading.
  const std::string_view twice = R"({"customSpring":{"mass":1,"mass":2,"stiffness":1,"damping":1}})";
  // All three fields are present, so the repeated `mass` is the only thing that can be refused.
  // Both readers must report it rather than settle for 1 or 2.
  EXPECT_EQ(error_of(read_content<Easing>(twice)), "duplicate field `mass`");
  EXPECT_EQ(error_of(read_text<Easing>(twice)), "duplicate field `mass`");
}

}  // namespace
}  // namespace sketvane::doc
