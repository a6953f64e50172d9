#include "base/version.hpp"

#include <gtest/gtest.h>

TEST(Version, IsDottedTriple) {
  auto v = sketvane::base::version();
  int dots = 0;
  for (char c : v) dots += c == '.';
  EXPECT_EQ(dots, 2) << v;
}
