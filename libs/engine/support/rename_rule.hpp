#pragma once

// The rule that a batch rename applies: what to find in each layer name
// (a literal text or a regular expression), what to put in its place, or a
// pattern for the whole name with running numbers from `start`.
//
// User patterns are compiled with RE2, whose matching time is linear in the
// text, and with a bound on the compiled program, so no pattern can make a
// rename run away.

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace re2 {
class RE2;
}

namespace sketvane::engine {

// The longest find text, in characters.
inline constexpr std::size_t kRenameFindLimit = 1000;
// The largest compiled regular expression, in bytes.
inline constexpr std::int64_t kRenameRegexMemory = 1'048'576;
// The highest running number a rule starts at.
inline constexpr double kRenameStartLimit = 1e12;

struct RenameRule {
  // None, a literal text, or a compiled expression (shared: it is immutable).
  std::variant<std::monostate, std::string, std::shared_ptr<const re2::RE2>> find;
  std::string replace;
  std::optional<std::string> name;
  std::uint64_t start = 1;
};

// Validates a rename's arguments into one rule, or fails with
// "the match is longer than 1000 characters" or
// "invalid regular expression: {the library's message}".
[[nodiscard]] std::expected<RenameRule, std::string> rename_rule(std::optional<std::string_view> find,
                                                                 bool regex, std::string_view replace,
                                                                 std::optional<std::string_view> name,
                                                                 std::optional<double> start);

}  // namespace sketvane::engine
