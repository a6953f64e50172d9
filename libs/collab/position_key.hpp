#pragma once

// Position keys: the order of a layer among its siblings as a short text.
// Siblings sort by the byte order of their keys, and a key before, after or
// strictly between any two keys always exists, so a move writes the key of
// the one layer that moved and leaves its siblings alone.
//
// A key is an integer part and a fraction over the 62 digits 0-9A-Za-z. The
// integer part's head letter gives its number of digits (a..z: 1..26,
// A..Z: 26..1), so byte order and numeric order agree; the fraction, when
// present, does not end in "0". Keys are 1 to 128 ASCII characters.

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace sketvane::collab {

struct PositionKeyError {
  // The offending key's first 40 characters.
  struct Invalid {
    std::string key;
    friend bool operator==(const Invalid&, const Invalid&) = default;
  };
  struct OutOfOrder {
    friend bool operator==(const OutOfOrder&, const OutOfOrder&) = default;
  };
  struct NoKeyFits {
    friend bool operator==(const NoKeyFits&, const NoKeyFits&) = default;
  };
  std::variant<Invalid, OutOfOrder, NoKeyFits> value;

  friend bool operator==(const PositionKeyError&, const PositionKeyError&) = default;

  // "invalid position key \"…\"", "position keys out of order" or
  // "no position key fits".
  std::string to_string() const;
};

inline constexpr std::size_t kPositionKeyMaxLength = 128;

[[nodiscard]] std::expected<void, PositionKeyError> validate_position_key(std::string_view key);

// A key strictly after `before` and strictly before `after` (each when
// given); "a0" when both are open.
[[nodiscard]] std::expected<std::string, PositionKeyError> position_key_between(
    std::optional<std::string_view> before, std::optional<std::string_view> after);

// `n` ascending keys strictly between the bounds; empty for n = 0 whatever
// the bounds.
[[nodiscard]] std::expected<std::vector<std::string>, PositionKeyError> position_keys_between(
    std::optional<std::string_view> before, std::optional<std::string_view> after, std::size_t n);

// As position_keys_between, appending to `out`; on an error `out` may hold
// part of the run.
[[nodiscard]] std::expected<void, PositionKeyError> position_keys_between_into(
    std::optional<std::string_view> before, std::optional<std::string_view> after, std::size_t n,
    std::vector<std::string>& out, int depth = 0);

// The steps of the key arithmetic, exposed for their own tests.
std::optional<std::string> increment_integer(std::string_view integer);
std::optional<std::string> decrement_integer(std::string_view integer);
bool is_smallest_integer(std::string_view text);
[[nodiscard]] std::expected<std::string, PositionKeyError> midpoint_digits(
    std::string_view lower, std::optional<std::string_view> upper);

}  // namespace sketvane::collab
