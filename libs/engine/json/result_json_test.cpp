/*
 * Pins the exact JSON text of the result writers. Each golden case has a name, a function that
 * builds a value and the expected text. List writers append to an array and return nothing, so
 * `filled` gives them a fresh one and wraps it as a value, and `colors` does this for colour lists
 * with a limit. The expected objects have their keys in byte order, not in the order the records
 * are described.
 */
#include "engine/json/result_json.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "base/json/writer.hpp"
#include "engine/json/golden_test_support.hpp"

namespace sketvane::engine {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
// Kept apart from large finite values: 1.7 is clamped to FF, but infinity is not finite and
// becomes 00.
constexpr float kInf = std::numeric_limits<float>::infinity();

template <class Fill>
base::json::Value filled(Fill fill) {
  // The array lives only in this call, so it can be moved into the result. `fill` runs at once,
  // which makes it fine for callers to capture locals by reference.
  base::json::Array out;
  fill(out);
  return base::json::Value(std::move(out));
}

base::json::Value colors(std::vector<DocumentColorEntry> entries, std::uint64_t limit) {
  return filled([&](base::json::Array& out) { document_color_entries_to_value(entries, limit, out); });
}

TEST(ResultJson, Goldens) {
  golden::expect_all({
      {"own resource then inherited one",
       [] {
         // An index of 0 is a set optional and must be written: members are left out by absence,
         // not by being zero. Each entry sets just one of index and from.
         const std::vector<DevResourceEntry> e{{.name = "Design", .url = "https://a", .index = 0},
                                               {.name = "Docs", .url = "https://b", .from = 42}};
         return filled([&](base::json::Array& out) { dev_resource_entries_to_value(e, out); });
       },
       R"([{"index":0,"name":"Design","url":"https://a"},{"from":42,"name":"Docs","url":"https://b"}])"},
      {"half channel rounds up, alpha not shown",
       [] {
         // 0.5 times 255 is 127.5, which rounds to 128, hex 80; cutting off the fraction would
         // give 7F.
         return colors({{{1, 0.5f, 0, 0.3f}, 7}}, 10);
       },
       R"([{"color":"FF8000","count":7}])"},
      {"channels clamped, NaN is 00",
       [] {
         return colors({{{1.7f, -0.2f, kNaN, 1}, 1}}, 10);
       },
       R"([{"color":"FF0000","count":1}])"},
      {"infinity is 00, not FF",
       [] {
         return colors({{{kInf, 1, 1, 1}, 1}}, 10);
       },
       R"([{"color":"00FFFF","count":1}])"},
      {"a small channel keeps its leading zero",
       [] {
         // 0.002 times 255 is 0.51, which rounds to 1. Without padding to two digits the colour
         // would be too short.
         return colors({{{0.002f, 0, 0, 1}, 2}}, 10);
       },
       R"([{"color":"010000","count":2}])"},
      {"limit 3 of 5 keeps the first three in order",
       [] {
         return colors(
             {{{1, 0, 0, 1}, 5}, {{0, 1, 0, 1}, 4}, {{0, 0, 1, 1}, 3}, {{1, 1, 1, 1}, 2}, {{0, 0, 0, 1}, 1}},
             3);
       },
       R"([{"color":"FF0000","count":5},{"color":"00FF00","count":4},{"color":"0000FF","count":3}])"},
      {"limit 0 writes nothing",
       [] {
         return colors({{{1, 0, 0, 1}, 5}}, 0);
       },
       "[]"},
      {"limit beyond the list writes it all",
       [] {
         return colors({{{1, 0, 0, 1}, 5}}, 1000);
       },
       R"([{"color":"FF0000","count":5}])"},
      {"pinned properties: no value, plain value, token and colour",
       [] {
         // The three entries cover each shape: null for no value, a value alone, and a value with
         // both optional members.
         const std::vector<AnnotationPropertyEntry> e{
             {.property = "width", .label = "Width"},
             {.property = "height", .label = "Height", .value = AnnotationPropertyValue{.value = "40"}},
             {.property = "fills",
              .label = "Fill",
              .value = AnnotationPropertyValue{.value = "Brand", .token = "brand/500", .color = "#FF0000"}},
         };
         return filled([&](base::json::Array& out) { annotation_property_entries_to_value(e, out); });
       },
       R"([{"label":"Width","property":"width","value":null},{"label":"Height","property":"height","value":"40"},)"
       R"({"color":"#FF0000","label":"Fill","property":"fills","token":"brand/500","value":"Brand"}])"},
      {"empty lists append nothing",
       [] {
         return filled([](base::json::Array& out) {
           // All three writers share one array, so a stray element from one of them would show up
           // in the text.
           dev_resource_entries_to_value({}, out);
           annotation_property_entries_to_value({}, out);
           document_color_entries_to_value({}, 5, out);
         });
       },
       "[]"},
      {"region part of a fill, id 0", [] { return region_part_to_value_in_engine(RegionPart{}); },
       R"({"id":0,"stroke":false})"},
      {"region part of a stroke, largest id",
       [] {
         // The largest 64-bit id must come out digit for digit; passing it through a double would
         // round it up by one.
         return region_part_to_value_in_engine(
             RegionPart{.id = std::numeric_limits<std::uint64_t>::max(), .stroke = true});
       },
       R"({"id":18446744073709551615,"stroke":true})"},
  });
}

}  // namespace
}  // namespace sketvane::engine
