/*
 * Checks that the program's own version has two dots, and runs tables of texts through the
 * directory version parser and comparison. Accepted texts stand beside ones refused for their
 * form, length or size, and the comparison table puts an invalid text on either side, since one is
 * enough to leave no order.
 */
#include "base/version.hpp"

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

TEST(Version, IsDottedTriple) {
  auto v = sketvane::base::version();
  int dots = 0;
  // The comparison yields a bool, which adds 1 for a dot and 0 otherwise.
  for (char c : v) dots += c == '.';
  EXPECT_EQ(dots, 2) << v;
}

namespace sketvane::base {
namespace {

TEST(DirectoryVersions, Parse) {
  struct Parse {
    std::string text;
    std::vector<std::uint64_t> parts;  // empty: not a version
  };
  const Parse parses[] = {
      {"1", {1}},
      {"1.0.0", {1, 0, 0}},
      {"1.2.3.4", {1, 2, 3, 4}},
      {"01.02", {1, 2}},
      {"18446744073709551615", {18446744073709551615u}},
      {"", {}},
      {"1.2.3.4.5", {}},
      {"1.0b", {}},
      {"1..0", {}},
      {"1.", {}},
      {".1", {}},
      {"1.0-beta", {}},
      {"18446744073709551616", {}},
      {"+1", {}},
      {" 1", {}},
      {std::string(33, '1'), {}},
  };
  for (const Parse& p : parses) {
    auto got = parse_directory_version(p.text);
    // A parsed version holds at least one number, so an empty vector can stand for a refusal
    // without hiding a success.
    EXPECT_EQ(got.value_or(std::vector<std::uint64_t>{}), p.parts) << p.text;
  }
}

TEST(DirectoryVersions, Compare) {
  struct Compare {
    const char* a;
    const char* b;
    std::optional<std::strong_ordering> expected;
  };
  const Compare compares[] = {
      {"1.0", "1.0.0", std::strong_ordering::equal},
      {"1.2", "1.10", std::strong_ordering::less},
      {"2", "1.9.9", std::strong_ordering::greater},
      {"1.0.0.1", "1", std::strong_ordering::greater},
      {"007", "7.0.0.0", std::strong_ordering::equal},
      {"18446744073709551615", "18446744073709551614", std::strong_ordering::greater},
      {"1.0", "beta", std::nullopt},
      {"beta", "1.0", std::nullopt},
      // A number past 64 bits makes its text no version.
      {"1", "18446744073709551616", std::nullopt},
      {"1.99999999999999999999", "2.0", std::nullopt},
      {"1.2.3.4.5", "1", std::nullopt},
      {"11111111111111111111111111111111", "1", std::nullopt},
  };
  // Numbers are compared, not characters: 1.2 is below 1.10, and 007 equals 7.0.0.0.
  for (const Compare& c : compares) EXPECT_EQ(compare_versions(c.a, c.b), c.expected) << c.a << " " << c.b;
}

}  // namespace
}  // namespace sketvane::base
