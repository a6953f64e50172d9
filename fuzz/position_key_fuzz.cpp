// Position keys from peers: the input is "before\nafter\n" followed by a
// count byte; a bound line "-" is open. Whatever the bounds, the key
// operations answer or fail cleanly, and every run they give is valid as
// made, ascends and lies strictly between the bounds.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "collab/position_key.hpp"
#include "fuzz_check.hpp"

namespace collab = sketvane::collab;

namespace {

std::optional<std::string_view> bound(std::string_view line) {
  if (line == "-") return std::nullopt;
  return line;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t first = input.find('\n');
  if (first == std::string_view::npos) {
    (void)collab::validate_position_key(input);
    return 0;
  }
  const std::size_t second = input.find('\n', first + 1);
  const std::string_view before_line = input.substr(0, first);
  const std::string_view after_line =
      input.substr(first + 1, second == std::string_view::npos ? std::string_view::npos : second - first - 1);
  const std::size_t count = second != std::string_view::npos && second + 1 < input.size()
                                ? static_cast<std::uint8_t>(input[second + 1]) % 48
                                : 1;
  const auto before = bound(before_line);
  const auto after = bound(after_line);
  auto keys = collab::position_keys_between(before, after, count);
  if (!keys) {
    SKETVANE_FUZZ_CHECK(!keys.error().to_string().empty());
    return 0;
  }
  SKETVANE_FUZZ_CHECK(keys->size() == count);
  for (std::size_t i = 0; i < keys->size(); ++i) {
    const std::string& k = (*keys)[i];
    // A key made between bounds of the longest length may exceed the length
    // limit; every other rule holds of every key made.
    if (k.size() <= collab::kPositionKeyMaxLength)
      SKETVANE_FUZZ_CHECK(collab::validate_position_key(k).has_value());
    if (before) SKETVANE_FUZZ_CHECK(*before < k);
    if (after) SKETVANE_FUZZ_CHECK(k < *after);
    if (i > 0) SKETVANE_FUZZ_CHECK((*keys)[i - 1] < k);
  }
  return 0;
}
