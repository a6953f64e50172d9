/*
 * Pins down the acceptance rules and the exact error texts of the argument readers. It works from
 * the inside out: first the single-value converters, driven by tables of JSON text and expected
 * result, then the member readers, then id lists against a fixture engine with a selection, and
 * last whole records read through read_args. The error strings are compared in full, so a change
 * of wording in the readers or in CommandError shows up here. The id and record tests set the
 * selection first, because absent ids are taken from it.
 */
#include "engine/core/args.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "base/json/reader.hpp"
#include "doc/layout/grid_json.hpp"
#include "engine/core/engine_test_fixture.hpp"

namespace sketvane::engine {
namespace {

using testing::EngineFixture;
using testing::Object;
using testing::Value;

// Unwraps the parse result without a check, so every text passed in must be valid JSON.
Value json(std::string_view text) { return base::json::parse(text).value(); }

// The rows hold JSON source, so 12 is a number while "\"12\"" is a string. Pairs such as "12%px"
// and "12px%" fix the order in which the suffixes are removed, and "+-1" fixes the limit of one
// sign.
TEST(ValueAsNumber, TextsLengthsAndOtherKinds) {
  const std::pair<const char*, std::optional<double>> cases[] = {
      {"12", 12},
      {"\"12\"", 12},
      {"\" 12 \"", 12},
      {"\"12px\"", 12},
      {"\"12 px\"", 12},
      {"\"12pxpx\"", 12},
      {"\"50%\"", 50},
      {"\"12%px\"", 12},
      {"\"1e3\"", 1000},
      {"\"-2.5\"", -2.5},
      {"\"+4\"", 4},
      {"true", 1},
      {"false", 0},
      {"-3", -3},
      {"1.5", 1.5},
      {"\"\\u00a012\\u2003\"", 12},  // Unicode white space around the number
      {"\"12px%\"", std::nullopt},
      {"\"12PX\"", std::nullopt},
      {"\"px\"", std::nullopt},
      {"\"%\"", std::nullopt},
      {"\"\"", std::nullopt},
      {"\"inf\"", std::nullopt},
      {"\"NaN\"", std::nullopt},
      {"\"1e999\"", std::nullopt},
      {"\"++1\"", std::nullopt},
      {"\"+-1\"", std::nullopt},
      {"\"0x10\"", std::nullopt},
      {"\"12 3\"", std::nullopt},
      {"null", std::nullopt},
      {"[]", std::nullopt},
      {"{}", std::nullopt},
  };
  // Each row is a non-fatal check that prints its JSON text, so one run shows all the rows that
  // fail.
  for (const auto& [text, want] : cases) EXPECT_EQ(value_as_number(json(text)), want) << text;
}

// Numbers and texts follow different rules: the number -2 is true because it is not 0, but the
// text "2" gives none, since texts are matched against a word list and not parsed.
TEST(ValueAsBool, WordsNumbersAndCase) {
  const std::pair<const char*, std::optional<bool>> cases[] = {
      {"\"YES\"", true},
      {"\"On\"", true},
      {"\"1\"", true},
      {"\"true\"", true},
      {"\"off\"", false},
      {"\"No\"", false},
      {"\"0\"", false},
      {"\"FALSE\"", false},
      {"0", false},
      {"-2", true},
      {"0.5", true},
      {"true", true},
      {"\" yes\"", std::nullopt},
      {"\"2\"", std::nullopt},
      {"\"\"", std::nullopt},
      {"null", std::nullopt},
      {"[]", std::nullopt},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(value_as_bool(json(text)), want) << text;
}

TEST(ArgReaders, NodeIdsTextsAndCounts) {
  // "0:7" and 7 must name the same node. A negative or fractional number is refused, not rounded,
  // and a text must be readable to its end, so "7a" gives none.
  const std::pair<const char*, std::optional<NodeId>> ids[] = {
      {"7", 7},
      {"\"7\"", 7},
      {"\"0:7\"", 7},
      {"\" +7 \"", 7},
      {"-7", std::nullopt},
      {"7.5", std::nullopt},
      {"\"7a\"", std::nullopt},
      {"\"\"", std::nullopt},
  };
  for (const auto& [text, want] : ids) EXPECT_EQ(value_as_node_id(json(text)), want) << text;

  // One member for each JSON kind except a nested object, so both the conversions and the refusals
  // of arg_str are covered.
  const Value strs = json(R"({"n": 5, "f": -1.5, "b": true, "z": null, "a": ["a"], "s": "t"})");
  EXPECT_EQ(arg_str(strs, "n"), "5");
  EXPECT_EQ(arg_str(strs, "f"), "-1.5");
  EXPECT_EQ(arg_str(strs, "b"), "true");
  EXPECT_EQ(arg_str(strs, "s"), "t");
  EXPECT_EQ(arg_str(strs, "z"), std::nullopt);
  // Null, a wrong kind and an absent member must all give the same message.
  for (const char* name : {"z", "a", "missing"}) {
    auto r = arg_str_required("collab.manageFile", strs, name);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().to_string(),
              fmt::format("invalid parameters for `collab.manageFile`: `{}` must be a string", name));
  }

  // "e" is the largest accepted count and "f" is the limit itself, which is refused. "b" shows
  // that 3.0 counts as whole although it is written with a fraction.
  const Value counts = json(R"({"a": 3, "b": 3.0, "c": "3", "d": "3px", "e": 999999999, "f": 1e9, "g": -1,
                                "h": 2.5, "i": null, "j": "abc"})");
  for (const char* name : {"a", "b", "c", "d"}) EXPECT_EQ(arg_count("c.x", counts, name).value(), 3u) << name;
  EXPECT_EQ(arg_count("c.x", counts, "e").value(), 999'999'999u);
  // These three read as numbers but break the range or whole-number rule. The group below never
  // becomes a number, hence the other message.
  for (const char* name : {"f", "g", "h"})
    EXPECT_EQ(arg_count("c.x", counts, name).error().to_string(),
              fmt::format("invalid parameters for `c.x`: `{}` out of range", name));
  for (const char* name : {"i", "j", "missing"})
    EXPECT_EQ(arg_count("c.x", counts, name).error().to_string(),
              fmt::format("invalid parameters for `c.x`: `{}` must be a number", name));

  const Value nums = json(R"({"x": "4px", "bad": "wide"})");
  EXPECT_EQ(arg_number_or(nums, "x", 1), 4);
  // The same unreadable member is read three ways: the fallback hides it, the optional reader
  // gives none, and only the required reader reports an error.
  EXPECT_EQ(arg_number_or(nums, "bad", 1), 1);
  EXPECT_EQ(arg_number_opt(nums, "bad"), std::nullopt);
  EXPECT_EQ(arg_number_required("c.x", nums, "bad").error().to_string(),
            "invalid parameters for `c.x`: `bad` must be a number");
  EXPECT_EQ(arg_node_id_required("c.x", nums, "id").error().to_string(),
            "invalid parameters for `c.x`: `id` must be a node id");
  // Not an object: every member is absent.
  EXPECT_EQ(arg_number_opt(json("[1]"), "0"), std::nullopt);
}

using IdsTest = EngineFixture;

// The selection is set to b, whose id is 3, so a result of {3} in the table means that the
// fallback was used.
TEST_F(IdsTest, IdsFallBackToTheSelectionAndTargetsMustExist) {
  set_selection(engine, {b});
  struct Case {
    const char* args;
    std::vector<NodeId> ids;
  };
  // The first row keeps 5 and 7 and drops the unreadable elements. The second must stay empty
  // although b is selected. In the third, "ids" is a text and not an array, so "id" wins. The last
  // row is no object, so no member is found and the selection is used.
  const Case cases[] = {
      {R"({"ids": ["1:5", 7, "x", -2, 3.5]})", {5, 7}},
      {R"({"ids": []})", {}},
      {R"({"ids": "5", "id": 2})", {2}},
      {R"({"ids": null, "id": "0:2"})", {2}},
      {R"({"id": -2})", {3}},
      {R"({"id": null})", {3}},
      {R"({})", {3}},
      {R"([])", {3}},
  };
  for (const auto& c : cases) EXPECT_EQ(arg_ids(engine, json(c.args)), c.ids) << c.args;

  auto empty = target_ids("fill.move", engine, json(R"({"ids": []})"));
  ASSERT_FALSE(empty.has_value());
  EXPECT_EQ(empty.error().to_string(),
            "command `fill.move` is not available right now: nothing is selected (pass `ids`)");
  // Both 99 and 100 are unknown; the error names only the first.
  EXPECT_EQ(target_ids("fill.move", engine, json(R"({"ids": [2, 99, 100]})")).error().to_string(),
            "no such node 99");
  // Checking the ids must neither sort the list nor remove the repeated 3.
  EXPECT_EQ(target_ids("fill.move", engine, json(R"({"ids": [3, 2, 3]})")).value(),
            (std::vector<NodeId>{3, 2, 3}));

  set_selection(engine, {});
  EXPECT_EQ(target_ids("fill.move", engine, json("{}")).error().to_string(),
            "command `fill.move` is not available right now: nothing is selected (pass `ids`)");

  // This engine has no selection to fall back on, and target_ids is expected to hand back the
  // given ids unchecked, 99 included, instead of reporting a missing node.
  Engine none;
  EXPECT_TRUE(arg_ids(none, json("{}")).empty());
  EXPECT_EQ(target_ids("fill.move", none, json(R"({"ids": [4, 99, 100]})")).value(),
            (std::vector<NodeId>{4, 99, 100}));
}

// A record of every kind of argument field.
struct SampleArgs {
  std::vector<NodeId> ids;
  NodeId from = 0;
  double width = 0;
  std::optional<double> height;
  // The default differs from zero, so the test can tell a kept default from a value-initialized
  // number.
  double gap = 8;
  std::uint64_t index = 0;
  std::optional<std::string> label;
  bool wrap = false;
  // Filled from the same "ids" key as the first member, but through args::ids, which checks
  // nothing. One input therefore runs both list readers.
  std::vector<NodeId> also;
};
// The order of the fields here is the order in which read_args reads them, so it decides which
// error is reported when several members are bad.
constexpr auto json_describe(base::json::Tag<SampleArgs>) {
  namespace j = base::json;
  return j::record<SampleArgs>(
      "SampleArgs", args::targets(&SampleArgs::ids), args::node_id("from", &SampleArgs::from),
      args::number("width", &SampleArgs::width).alias("w"), args::number("height", &SampleArgs::height),
      args::number("gap", &SampleArgs::gap).defaulted(), args::count("index", &SampleArgs::index),
      args::text("label", &SampleArgs::label), args::flag("wrap", &SampleArgs::wrap).defaulted(),
      args::ids(&SampleArgs::also));
}

TEST_F(IdsTest, TypedRecordsReadEveryFieldWithTheSameRules) {
  set_selection(engine, {a});
  // "ids" is left out so that both lists come from the selection, and the width arrives under its
  // alias "w". Each other member takes a lenient form: a text id, a length with a unit, a text
  // count, a number as label and a word as flag.
  auto r = read_args<SampleArgs>("sample.cmd", engine,
                                 json(R"({"from": "0:3", "w": "40px", "height": "tall", "index": "2",
                                          "label": 7, "wrap": "yes", "gap": null})"));
  ASSERT_TRUE(r.has_value()) << r.error().to_string();
  EXPECT_EQ(r->ids, std::vector<NodeId>{a});
  EXPECT_EQ(r->from, b);
  EXPECT_EQ(r->width, 40);
  EXPECT_EQ(r->height, std::nullopt);  // unreadable optional: none, no error
  EXPECT_EQ(r->gap, 8);                // null keeps the default
  EXPECT_EQ(r->index, 2u);
  EXPECT_EQ(r->label, "7");
  EXPECT_TRUE(r->wrap);
  EXPECT_EQ(r->also, std::vector<NodeId>{a});

  // The first failing field, in declaration order, is the error.
  const std::pair<const char*, const char*> failures[] = {
      {R"({"ids": [], "from": 3, "width": 1, "index": 0})",
       "command `sample.cmd` is not available right now: nothing is selected (pass `ids`)"},
      {R"({"ids": [99]})", "no such node 99"},
      {R"({"width": 1, "index": 0})", "invalid parameters for `sample.cmd`: `from` must be a node id"},
      {R"({"from": 3, "index": 0})", "invalid parameters for `sample.cmd`: `width` must be a number"},
      {R"({"from": 3, "width": 1, "index": 2.5})",
       "invalid parameters for `sample.cmd`: `index` out of range"},
      {R"({"from": 3, "width": 1})", "invalid parameters for `sample.cmd`: `index` must be a number"},
  };
  // The [99] row also lacks "from", "width" and "index", yet the unknown node is reported because
  // the targets are read first.
  for (const auto& [text, error] : failures) {
    auto f = read_args<SampleArgs>("sample.cmd", engine, json(text));
    // Must be a fatal check: calling error() on an expected that holds a value is undefined
    // behaviour.
    ASSERT_FALSE(f.has_value()) << text;
    EXPECT_EQ(f.error().to_string(), error) << text;
  }
}

// Whole typed values: absent or null is none (or the default), a value
// that does not decode is an error even for an optional member.
struct GridArgs {
  std::optional<doc::LayoutGrid> grid;
  // Not an optional, so it relies on defaulted() in the description to state that it may be left
  // out.
  doc::LayoutGrid base;
};
constexpr auto json_describe(base::json::Tag<GridArgs>) {
  namespace j = base::json;
  return j::record<GridArgs>("GridArgs", args::typed("grid", &GridArgs::grid),
                             args::typed("base", &GridArgs::base).defaulted());
}

TEST_F(IdsTest, TypedValuesDecodeOrFailWithTheDecodersMessage) {
  auto none = read_args<GridArgs>("grid.add", engine, json(R"({"grid": null})"));
  ASSERT_TRUE(none.has_value());
  EXPECT_EQ(none->grid, std::nullopt);
  EXPECT_EQ(none->base, doc::LayoutGrid{});
  // The grid names only one of its members, and the base is written as an array whose first
  // element is the kind; the decoder accepts both forms.
  auto some = read_args<GridArgs>("grid.add", engine, json(R"({"grid": {"count": 3}, "base": ["rows"]})"));
  ASSERT_TRUE(some.has_value()) << some.error().to_string();
  EXPECT_EQ(some->grid->count, 3u);
  EXPECT_EQ(some->base.kind, doc::GridKind::Rows);
  // A count of 3.0 fails here although args::count accepts it, because typed values go to their
  // own decoder and skip the lenient converters. The bad "base" fails despite being defaulted,
  // since a default covers only an absent or null value. The array in the last row is refused
  // before any field is read.
  const std::pair<const char*, const char*> failures[] = {
      {R"({"grid": {"count": 3.0}})", "invalid parameters for `grid.add`: `grid`: invalid type: floating point `3.0`, expected u32"},
      {R"({"base": "x"})", "invalid parameters for `grid.add`: `base`: invalid type: string \"x\", expected struct LayoutGrid"},
      {R"([{"grid": {}}])", "invalid parameters for `grid.add`: arguments must be a JSON object"},
  };
  for (const auto& [text, error] : failures) {
    auto f = read_args<GridArgs>("grid.add", engine, json(text));
    ASSERT_FALSE(f.has_value()) << text;
    EXPECT_EQ(f.error().to_string(), error) << text;
  }
}

}  // namespace
}  // namespace sketvane::engine
