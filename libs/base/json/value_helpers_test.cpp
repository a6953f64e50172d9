/*
 * Checks the map, record and tuple conversions by writing each result out as JSON and comparing
 * the whole text, so member order, number form and nulls are tested together. The tests share only
 * the two non-finite constants.
 */
#include "base/json/value_helpers.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <string>

#include "base/json/writer.hpp"

namespace sketvane::base::json {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(JsonValueHelpers, MapsBecomeObjectsInKeyOrder) {
  // The infinite entry keeps its key and loses only its number; 700 is stored as a float, hence
  // 700.0.
  std::map<std::string, double, std::less<>> axes{{"wght", 700}, {"opsz", kInf}, {"b", 1.5}};
  EXPECT_EQ(to_string(number_map_to_value(axes)), R"({"b":1.5,"opsz":null,"wght":700.0})");

  std::map<std::string, std::string> texts{{"b", "2"}, {"a", "1"}};
  EXPECT_EQ(to_string(text_map_to_value(texts)), R"({"a":"1","b":"2"})");

  std::map<std::string, Value> values{{"z", Value(true)}, {"a", Value(Array{Value(1u)})}};
  EXPECT_EQ(to_string(string_map_to_value(values)), R"({"a":[1],"z":true})");
  EXPECT_EQ(to_string(string_map_to_value(std::map<std::string, Value>{})), "{}");
}

TEST(JsonValueHelpers, RecordMapStopsAtTheFirstWriterFailure) {
  // Returning an expected, not a plain Value, selects the branch of record_map_to_value that can
  // fail and carries the error type through.
  auto writer = [](int n) -> std::expected<Value, std::string> {
    if (n < 0) return std::unexpected("negative " + std::to_string(n));
    return Value(static_cast<std::uint64_t>(n));
  };
  std::map<std::string, int> good{{"b", 2}, {"a", 1}};
  auto ok = record_map_to_value(good, writer);
  ASSERT_TRUE(ok.has_value());
  EXPECT_EQ(to_string(*ok), R"({"a":1,"b":2})");

  // Two records would fail: the walk in key order converts 1, stops at -2 and never passes -3 to
  // the writer.
  std::map<std::string, int> bad{{"a", 1}, {"b", -2}, {"c", -3}};
  auto failed = record_map_to_value(bad, writer);
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error(), "negative -2");
}

TEST(JsonValueHelpers, TuplesWriteNullForNonFiniteAndAbsent) {
  struct Case {
    Value value;
    const char* text;
  };
  // An absent tuple is one null, while a non-finite element is null in its own place, so the array
  // keeps its length. Ids stay integers (7), coordinates floats (2.0).
  const Case cases[] = {
      {opt_string_to_value(std::nullopt), "null"},
      {opt_string_to_value(std::string("x")), R"("x")"},
      {number_pair_to_value(1, kNaN), "[1.0,null]"},
      {opt_id_point_to_value(std::nullopt), "null"},
      {opt_id_point_to_value(std::pair<std::uint64_t, std::array<double, 2>>{7, {1.5, 2}}), "[7,1.5,2.0]"},
      {opt_id_rect_to_value(std::pair<std::uint64_t, std::array<double, 4>>{9, {0, 0, 10, kNaN}}),
       "[9,0.0,0.0,10.0,null]"},
  };
  for (const Case& c : cases) EXPECT_EQ(to_string(c.value), c.text);
}

}  // namespace
}  // namespace sketvane::base::json
