#include "format/fig/map/fig_blob_feed.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <thread>
#include <vector>

namespace sketvane::format {
namespace {

// A blob asked for before it comes is waited for and then given; once the
// list has begun, one past it has none at once, and once no more come, one
// not given has none.
TEST(FigBlobFeed, ABlobIsWaitedForUntilItComesOrCannot) {
  const std::vector<std::uint8_t> a{1, 2}, b{3};
  FigBlobFeed feed;
  std::optional<std::span<const std::uint8_t>> second, past, before_end;
  std::jthread reader([&] {
    second = feed.at(1);
    past = feed.at(2);
    before_end = feed.at(5);
  });
  feed.begin(2);
  feed.add(a);
  feed.add(b);
  reader.join();
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(second->data(), b.data());
  EXPECT_FALSE(past.has_value());
  EXPECT_FALSE(before_end.has_value());
  EXPECT_EQ(feed.at(0)->size(), 2u);

  // No list at all: what is asked for before the end waits for it.
  FigBlobFeed none;
  std::optional<std::span<const std::uint8_t>> first = std::span<const std::uint8_t>();
  std::jthread waiting([&] { first = none.at(0); });
  none.end();
  waiting.join();
  EXPECT_FALSE(first.has_value());

  // A list cut short: what did not come has none once the feed ends.
  FigBlobFeed cut;
  cut.begin(3);
  cut.add(a);
  std::optional<std::span<const std::uint8_t>> missing = std::span<const std::uint8_t>();
  std::jthread waiting_cut([&] { missing = cut.at(2); });
  cut.end();
  waiting_cut.join();
  EXPECT_FALSE(missing.has_value());
  EXPECT_TRUE(cut.at(0).has_value());
}

}  // namespace
}  // namespace sketvane::format
