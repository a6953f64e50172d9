#pragma once

// The text work behind the batch rename and find and replace, apart from
// the commands so that it can be tested on plain strings.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "doc/text/text.hpp"
#include "engine/support/rename_rule.hpp"

namespace sketvane::engine::rename_detail {

// A renamed layer keeps at most this many characters.
inline constexpr std::size_t kRenameNameLimit = 10'000;
// "$nnn…" pads its counter to at most this many digits.
inline constexpr std::size_t kCounterDigits = 12;
// Find and replace stops after the replacement that passes this count.
inline constexpr std::size_t kFindReplaceLimit = 10'000;

// Text built up to a number of characters: what would go past the cap is
// never appended, so an expansion that repeats a long name many times costs
// no more than the cap.
class CappedText {
 public:
  explicit CappedText(std::size_t cap) : cap_(cap) {}
  void append(std::string_view s);
  bool full() const { return chars_ >= cap_; }
  std::string_view text() const { return out_; }
  std::string take() && { return std::move(out_); }

 private:
  std::string out_;
  std::size_t chars_ = 0;
  std::size_t cap_;
};

// What a template expansion sees of one match. `groups` is empty without
// capture groups; otherwise entry g (1 … 9) is group g, none when it took no
// part in the match, and entry 0 is unused.
struct MatchContext {
  std::string_view match = {};
  std::string_view before = {};
  std::string_view after = {};
  std::vector<std::optional<std::string_view>> groups = {};
  std::uint64_t up = 0;
  std::uint64_t down = 0;
};

// Appends the expansion of `tmpl` ($$, $&, $`, $', $1…$9, $n…, $N…).
void expand_template(std::string_view tmpl, const MatchContext& m, CappedText& out);

// The new name of one layer under the rule, with its two counters.
std::string rename_one(const RenameRule& rule, std::string_view name, std::uint64_t up, std::uint64_t down);

// Replaces the first occurrence of `find` in the text, then searches again
// from the start, until none is left, the count passes kFindReplaceLimit,
// or after the one replacement when the replacement itself holds `find`.
// Returns the number of replacements.
std::size_t replace_in_text(doc::TextData& text, std::string_view find, std::string_view replacement);

// Every non-overlapping occurrence, left to right.
std::string replace_all(std::string_view text, std::string_view find, std::string_view replacement);

}  // namespace sketvane::engine::rename_detail
