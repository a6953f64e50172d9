#include "doc/tree/image_map.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "doc/tree/document.hpp"

namespace sketvane::doc {
namespace {

ImageValue image(std::uint32_t width) {
  return ImageValue{width, 1, std::make_shared<const std::vector<std::uint8_t>>(width, std::uint8_t{1})};
}

// The store reads as an ordered map does and writes say what they do: a
// put that must not replace leaves the image there, a copy of a document
// keeps its store when the other copy's store changes.
TEST(ImageMap, ReadsAndWritesAsAnOrderedMap) {
  ImageMap m;
  EXPECT_TRUE(m.insert_or_assign("b", image(2)));
  EXPECT_TRUE(m.try_emplace("a", image(1)));
  EXPECT_FALSE(m.try_emplace("a", image(9)));
  EXPECT_FALSE(m.insert({"b", image(8)}));
  EXPECT_EQ(m.at("a").width, 1u);
  EXPECT_EQ(m.at("b").width, 2u);
  EXPECT_FALSE(m.insert_or_assign("b", image(3)));
  EXPECT_EQ(m.find("b")->second.width, 3u);
  EXPECT_EQ(m.find("c"), m.end());
  EXPECT_EQ(m.find_value("c"), nullptr);
  EXPECT_EQ(m.count("a"), 1u);
  std::vector<std::string> keys;
  for (const auto& [hash, value] : m) keys.push_back(hash);
  EXPECT_EQ(keys, (std::vector<std::string>{"a", "b"}));
  EXPECT_TRUE(m.update("a", [](ImageValue& v) { v.height = 7; }));
  EXPECT_FALSE(m.update("z", [](ImageValue& v) { v.height = 7; }));
  EXPECT_EQ(m.at("a").height, 7u);
  EXPECT_EQ(m.erase("a"), 1u);
  EXPECT_EQ(m.erase("a"), 0u);
  EXPECT_EQ(m.size(), 1u);
  EXPECT_THROW((void)m.at("a"), std::out_of_range);

  Document d;
  d.images.insert_or_assign("x", image(4));
  Document copy = d;
  EXPECT_TRUE(copy.images.shares_root_with(d.images));
  copy.images.insert_or_assign("y", image(5));
  copy.images.erase("x");
  EXPECT_EQ(d.images.size(), 1u);
  EXPECT_TRUE(d.images.contains("x"));
  std::vector<std::string> changed;
  d.images.diff(copy.images, [&](const std::string& hash, const ImageValue* was, const ImageValue* now) {
    changed.push_back(hash + (was ? "-" : "") + (now ? "+" : ""));
  });
  EXPECT_EQ(changed, (std::vector<std::string>{"x-", "y+"}));
}

}  // namespace
}  // namespace sketvane::doc
