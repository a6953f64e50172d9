/*
 * Computes position keys that sort before, after or between given ones, using digit arithmetic on
 * text. position_key_between validates its bounds, splits them into integer and fraction, and
 * prefers a step of the integer because that keeps keys short; midpoint_digits extends the
 * fraction where no integer fits. Runs of keys are built from that one function, by stepping
 * outwards from a single bound or by halving between two. Validation has to come first, since the
 * splitting and digit steps don't check their input.
 */
#include "collab/position_key.hpp"

#include <algorithm>

#include "base/overloaded.hpp"
#include "base/quote_input.hpp"
#include "base/utf8.hpp"

namespace sketvane::collab {

namespace {

// Ascending in ASCII, so comparing bytes compares digit values. digit_value repeats the same order
// and must match it.
constexpr std::string_view kDigits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
constexpr int kBase = 62;
constexpr std::size_t kQuotedKeyChars = 40;
constexpr int kMidpointPasses = 260;
// Each level at least halves n, so from depth 0 even a 64-bit n is down to 0 by depth 64.
constexpr int kHalvingDepth = 64;
// Caps only the memory reserved up front, not the number of keys, so a huge n doesn't allocate for
// keys that may never be made.
constexpr std::size_t kReserveMax = 65536;

// The digit's value, or -1 for a character that is no digit.
int digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  if (c >= 'a' && c <= 'z') return c - 'a' + 36;
  return -1;
}

char digit_char(int v) { return kDigits[static_cast<std::size_t>(v)]; }

bool is_lower(char c) { return c >= 'a' && c <= 'z'; }
bool is_upper(char c) { return c >= 'A' && c <= 'Z'; }

// The length of the integer part (head included) that a head announces; 0
// for a head that is no letter.
std::size_t integer_length(char head) {
  // Counts grow away from the a/Z boundary: 'a' and 'Z' give 2 characters, 'z' and 'A' give 27.
  if (is_lower(head)) return static_cast<std::size_t>(head - 'a') + 2;
  if (is_upper(head)) return static_cast<std::size_t>('Z' - head) + 2;
  return 0;
}

PositionKeyError invalid(std::string_view key) {
  // The first 40 characters; a byte that starts no well-formed character
  // counts as one.
  std::size_t pos = 0;
  for (std::size_t chars = 0; chars < kQuotedKeyChars && pos < key.size(); ++chars) {
    const auto d = base::utf8::decode(key, pos);
    // Moves at least one byte each time, so malformed text can't stall the loop.
    pos += d.valid ? std::max<std::size_t>(d.length, 1) : 1;
  }
  return PositionKeyError{PositionKeyError::Invalid{std::string(key.substr(0, std::min(pos, key.size())))}};
}

PositionKeyError out_of_order() { return PositionKeyError{PositionKeyError::OutOfOrder{}}; }
PositionKeyError no_key_fits() { return PositionKeyError{PositionKeyError::NoKeyFits{}}; }

struct SplitKey {
  std::string_view integer;
  std::string_view fraction;
};

// Only for keys that passed validation.
SplitKey split(std::string_view key) {
  const std::size_t n = integer_length(key[0]);
  return {key.substr(0, n), key.substr(n)};
}

}  // namespace

std::string PositionKeyError::to_string() const {
  return std::visit(
      base::Overloaded{
          [](const Invalid& e) { return "invalid position key " + base::quote_input_json(e.key); },
          [](const OutOfOrder&) { return std::string("position keys out of order"); },
          [](const NoKeyFits&) { return std::string("no position key fits"); },
      },
      value);
}

bool is_smallest_integer(std::string_view text) {
  return text.size() == 27 && text[0] == 'A' && text.find_first_not_of('0', 1) == std::string_view::npos;
}

std::expected<void, PositionKeyError> validate_position_key(std::string_view key) {
  if (key.empty() || key.size() > kPositionKeyMaxLength) return std::unexpected(invalid(key));
  const std::size_t n = integer_length(key[0]);
  if (n == 0 || key.size() < n) return std::unexpected(invalid(key));
  for (std::size_t i = 1; i < key.size(); ++i) {
    if (digit_value(key[i]) < 0) return std::unexpected(invalid(key));
  }
  // A fraction ending in "0" is refused because nothing sorts between "a0" and "a00". The rule
  // spares the integer part, so "a0" itself is valid. The smallest integer is refused only when it
  // stands alone, as no key could come before it.
  if (key.size() > n ? key.back() == '0' : is_smallest_integer(key)) return std::unexpected(invalid(key));
  return {};
}

// Adds one with carry: "a9" becomes "aA". When every digit overflows, the head moves on and the
// digit count follows it: "az" becomes "b00", "Yzz" becomes "Z0". None after the largest integer,
// 'z' with 26 digits "z".
std::optional<std::string> increment_integer(std::string_view integer) {
  if (integer.empty()) return std::nullopt;
  char head = integer[0];
  std::string digits(integer.substr(1));
  for (std::size_t i = digits.size(); i-- > 0;) {
    const int v = digit_value(digits[i]);
    if (v < kBase - 1) {
      digits[i] = digit_char(v + 1);
      return std::string(1, head) + digits;
    }
    digits[i] = '0';
  }
  // The letters aren't adjacent in ASCII, so the step from "Zz" to "a0" can't be made by raising
  // the head.
  if (head == 'Z') return std::string("a0");
  if (head == 'z') return std::nullopt;
  ++head;
  if (is_lower(head)) {
    digits.push_back('0');
  } else if (!digits.empty()) {
    digits.pop_back();
  }
  return std::string(1, head) + digits;
}

// The mirror of increment_integer, borrowing instead of carrying: "b00" becomes "az", "Z0" becomes
// "Yzz" and "a0" becomes "Zz". None below head 'A' with all digits "0".
std::optional<std::string> decrement_integer(std::string_view integer) {
  if (integer.empty()) return std::nullopt;
  char head = integer[0];
  std::string digits(integer.substr(1));
  for (std::size_t i = digits.size(); i-- > 0;) {
    const int v = digit_value(digits[i]);
    if (v > 0) {
      digits[i] = digit_char(v - 1);
      return std::string(1, head) + digits;
    }
    digits[i] = 'z';
  }
  if (head == 'a') return std::string("Zz");
  if (head == 'A') return std::nullopt;
  --head;
  if (is_upper(head)) {
    digits.push_back('z');
  } else if (!digits.empty()) {
    digits.pop_back();
  }
  return std::string(1, head) + digits;
}

// Finds fraction digits strictly between lower and upper, reading a short lower as if padded with
// "0". A missing upper means no limit, while an empty one leaves no room and is out of order.
std::expected<std::string, PositionKeyError> midpoint_digits(std::string_view lower,
                                                             std::optional<std::string_view> upper) {
  std::string result;
  for (int pass = 0; pass < kMidpointPasses; ++pass) {
    if (upper && !upper->empty()) {
      std::size_t n = 0;
      while (n < upper->size() && (n < lower.size() ? lower[n] : '0') == (*upper)[n]) ++n;
      // Shared digits are copied and both bounds shortened. For "1" and "105" the prefix is "10",
      // leaving nothing against "5", and the next pass adds "3" for "103".
      if (n > 0) {
        result.append(upper->substr(0, n));
        lower = lower.size() > n ? lower.substr(n) : std::string_view{};
        upper = upper->substr(n);
        continue;
      }
    }
    const int dl = lower.empty() ? 0 : digit_value(lower[0]);
    int du = kBase;
    if (upper) du = upper->empty() ? -1 : digit_value((*upper)[0]);
    if (dl < 0 || du < 0 || du <= dl) return std::unexpected(out_of_order());
    if (du - dl > 1) {
      // The middle rounded up: 1 and 4 give 3, and 0 with an open end gives 31, "V". It is above
      // dl and thus never "0", so the fraction keeps a valid ending.
      result.push_back(digit_char(dl + du - (dl + du) / 2));
      return result;
    }
    // With adjacent digits, a longer upper makes its first digit alone fit: between "1" and "25"
    // lies "2".
    if (upper && upper->size() >= 2) {
      result.push_back((*upper)[0]);
      return result;
    }
    // No digit fits here, so lower's digit is kept, which already puts the result below upper;
    // from then on only lower matters. Between "1" and "2" this gives "1V".
    result.push_back(digit_char(dl));
    if (!lower.empty()) lower.remove_prefix(1);
    upper.reset();
  }
  return std::unexpected(no_key_fits());
}

std::expected<std::string, PositionKeyError> position_key_between(std::optional<std::string_view> before,
                                                                  std::optional<std::string_view> after) {
  if (before) {
    if (auto ok = validate_position_key(*before); !ok) return std::unexpected(ok.error());
  }
  if (after) {
    if (auto ok = validate_position_key(*after); !ok) return std::unexpected(ok.error());
  }
  if (!before && !after) return std::string("a0");
  if (before && after && !(*before < *after)) return std::unexpected(out_of_order());

  auto with_midpoint =
      [](std::string_view integer, std::string_view lower,
         std::optional<std::string_view> upper) -> std::expected<std::string, PositionKeyError> {
    auto digits = midpoint_digits(lower, upper);
    if (!digits) return std::unexpected(digits.error());
    return std::string(integer) + *digits;
  };

  if (!after) {
    const SplitKey b = split(*before);
    // The next integer makes the fraction needless: after "a5V" comes "a6". Only the largest
    // integer has to grow a fraction instead.
    if (auto next = increment_integer(b.integer)) return *next;
    return with_midpoint(b.integer, b.fraction, std::nullopt);
  }
  const SplitKey a = split(*after);
  if (!before) {
    if (is_smallest_integer(a.integer)) return with_midpoint(a.integer, {}, a.fraction);
    // The bare integer sorts before any fraction on it, so "a5" precedes "a5V".
    if (!a.fraction.empty()) return std::string(a.integer);
    auto previous = decrement_integer(a.integer);
    if (!previous) return std::unexpected(no_key_fits());
    // The smallest integer alone is no key: a fraction keeps it one.
    if (is_smallest_integer(*previous)) previous->push_back('z');
    return *previous;
  }
  const SplitKey b = split(*before);
  if (b.integer == a.integer) return with_midpoint(b.integer, b.fraction, a.fraction);
  // The next integer is used only if it stays below after: "a1" and "a3" give "a2". For "a1V" and
  // "a2" it doesn't, so the fraction grows to "a1l"; no upper limit is needed, as anything
  // starting with "a1" sorts below "a2".
  if (auto next = increment_integer(b.integer); next && std::string_view(*next) < *after) return *next;
  return with_midpoint(b.integer, b.fraction, std::nullopt);
}

std::expected<void, PositionKeyError> position_keys_between_into(std::optional<std::string_view> before,
                                                                 std::optional<std::string_view> after,
                                                                 std::size_t n, std::vector<std::string>& out,
                                                                 int depth) {
  // Comes before any look at the bounds, so even invalid ones are accepted when no key is asked
  // for.
  if (n == 0) return {};
  if (depth > kHalvingDepth) return std::unexpected(no_key_fits());
  if (!after) {
    std::optional<std::string> previous(before);
    for (std::size_t i = 0; i < n; ++i) {
      auto key = position_key_between(previous ? std::optional<std::string_view>(*previous) : std::nullopt,
                                      std::nullopt);
      if (!key) return std::unexpected(key.error());
      out.push_back(*key);
      previous = std::move(*key);
    }
    return {};
  }
  if (!before) {
    const std::size_t start = out.size();
    std::string previous(*after);
    for (std::size_t i = 0; i < n; ++i) {
      auto key = position_key_between(std::nullopt, previous);
      if (!key) return std::unexpected(key.error());
      out.push_back(*key);
      previous = std::move(*key);
    }
    // Keys were made from the upper bound downwards: three before "a2" come out as "a1", "a0",
    // "Zz". Only the part appended by this call is reversed, since out may already hold other
    // keys.
    std::reverse(out.begin() + static_cast<std::ptrdiff_t>(start), out.end());
    return {};
  }
  auto middle = position_key_between(before, after);
  if (!middle) return std::unexpected(middle.error());
  // The middle key splits the rest in two: for n = 4, two keys go below it and one above. Halving
  // keeps keys shorter than stepping repeatedly towards one bound would.
  const std::size_t half = n / 2;
  if (auto r = position_keys_between_into(before, *middle, half, out, depth + 1); !r) return r;
  // Copied rather than moved, because the next call still reads middle as its lower bound. The
  // bounds view this local string and not out, whose elements may move as it grows.
  out.push_back(*middle);
  return position_keys_between_into(*middle, after, n - half - 1, out, depth + 1);
}

std::expected<std::vector<std::string>, PositionKeyError> position_keys_between(
    std::optional<std::string_view> before, std::optional<std::string_view> after, std::size_t n) {
  std::vector<std::string> keys;
  keys.reserve(std::min(n, kReserveMax));
  if (auto r = position_keys_between_into(before, after, n, keys, 0); !r) return std::unexpected(r.error());
  return keys;
}

}  // namespace sketvane::collab
