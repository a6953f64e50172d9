#include <gtest/gtest.h>

#include <expected>
#include <string>
#include <utility>

#include "base/json/reader.hpp"
#include "base/json/value.hpp"
#include "base/json/writer.hpp"

namespace sketvane::base::json {
namespace {

constexpr std::size_t kReadable = kDepthBudget - 1;

// `levels` arrays opened by the writer, then a whole value nested `inner`
// arrays deep at the bottom.
std::expected<std::string, Error> write_nested(std::size_t levels, int inner, bool limited) {
  TextWriter w;
  if (limited) w.limit_depth(kReadable);
  for (std::size_t i = 0; i < levels; ++i) w.begin_array();
  Value v(std::uint64_t{1});
  for (int i = 0; i < inner; ++i) v = Value(Array{std::move(v)});
  w.value(v);
  for (std::size_t i = 0; i < levels; ++i) w.end_array();
  return std::move(w).finish();
}

// A limited writer refuses exactly what the reader refuses, whether the
// levels are opened one by one or come inside a whole value.
TEST(JsonWriterDepth, LimitMatchesTheReader) {
  struct Case {
    std::size_t levels;
    int inner;
  };
  const Case cases[] = {{127, 0}, {128, 0}, {1, 126}, {1, 127}, {100, 27}, {100, 28}, {0, 127}, {0, 128}};
  for (const Case& c : cases) {
    auto text = write_nested(c.levels, c.inner, true);
    const bool deep = c.levels + static_cast<std::size_t>(c.inner) > kReadable;
    SCOPED_TRACE(c.levels + static_cast<std::size_t>(c.inner));
    if (deep) {
      ASSERT_FALSE(text.has_value());
      EXPECT_EQ(text.error().message, kNestedTooDeep);
      continue;
    }
    ASSERT_TRUE(text.has_value()) << text.error().message;
    EXPECT_TRUE(parse(*text).has_value());
    EXPECT_TRUE(parse_content(*text).has_value());
  }
  // Without a limit any depth is written.
  auto deep = write_nested(200, 200, false);
  ASSERT_TRUE(deep.has_value());
  EXPECT_EQ(deep->size(), 2u * 400 + 1);
  EXPECT_FALSE(parse(*deep).has_value());
}

}  // namespace
}  // namespace sketvane::base::json
