#include "base/version.hpp"

#include <string>

#include <gtest/gtest.h>

TEST(Version, IsDottedTriple) {
  auto v = sketvane::base::version();
  int dots = 0;
  for (char c : v) dots += c == '.';
  EXPECT_EQ(dots, 2) << v;
}

TEST(Version, ComparePluginVersions) {
  using sketvane::base::compare_plugin_versions;
  using sketvane::base::VersionOrder;
  struct Case {
    const char* a;
    const char* b;
    VersionOrder want;
  };
  const std::string long_part(33, '1');
  const Case cases[] = {
      {"1.2", "1.2.0", VersionOrder::Equal},
      {"1.10", "1.2", VersionOrder::Greater},
      {"1.2", "1.10", VersionOrder::Less},
      {"0.9.9.9", "1", VersionOrder::Less},
      {"007", "7.0.0.0", VersionOrder::Equal},
      {"2", "10", VersionOrder::Less},
      // Parts far beyond 64 bits still compare by value.
      {"99999999999999999999999", "99999999999999999999998", VersionOrder::Greater},
      {"1.2.3.4.5", "1", VersionOrder::NotComparable},
      {"", "1", VersionOrder::NotComparable},
      {"1", "1.", VersionOrder::NotComparable},
      {".1", "1", VersionOrder::NotComparable},
      {"1..2", "1.2", VersionOrder::NotComparable},
      {"1.2-beta", "1.2", VersionOrder::NotComparable},
      {"+1", "1", VersionOrder::NotComparable},
      {"1 ", "1", VersionOrder::NotComparable},
      {"v1", "v1", VersionOrder::NotComparable},
      {long_part.c_str(), "1", VersionOrder::NotComparable},
      {"11111111111111111111111111111111", "1", VersionOrder::Greater},  // exactly 32 bytes
  };
  for (const Case& c : cases) EXPECT_EQ(compare_plugin_versions(c.a, c.b), c.want) << c.a << " vs " << c.b;
}
