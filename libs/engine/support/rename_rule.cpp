/*
 * Turns the raw arguments of a rename into a checked `RenameRule`. Only the find text can fail, by
 * its length or as an expression that does not compile; an out-of-range start is adjusted instead.
 * A missing or empty find text leaves `find` at its first alternative, whatever `regex` says.
 */
#include "engine/support/rename_rule.hpp"

#include <cmath>

#include <fmt/format.h>
#include <re2/re2.h>

#include "base/utf8.hpp"

namespace sketvane::engine {

std::expected<RenameRule, std::string> rename_rule(std::optional<std::string_view> find, bool regex,
                                                   std::string_view replace,
                                                   std::optional<std::string_view> name,
                                                   std::optional<double> start) {
  RenameRule rule;
  if (find && !find->empty()) {
    // Checked before compiling, so an overlong pattern never reaches RE2.
    if (base::utf8::char_count(*find) > kRenameFindLimit)
      return std::unexpected(fmt::format("the match is longer than {} characters", kRenameFindLimit));
    if (regex) {
      RE2::Options options;
      options.set_max_mem(kRenameRegexMemory);
      // Errors are returned, not written to the log.
      options.set_log_errors(false);
      auto compiled = std::make_shared<const re2::RE2>(re2::StringPiece(find->data(), find->size()), options);
      if (!compiled->ok()) return std::unexpected("invalid regular expression: " + compiled->error());
      rule.find = std::shared_ptr<const re2::RE2>(std::move(compiled));
    } else {
      rule.find = std::string(*find);
    }
  }
  rule.replace = std::string(replace);
  if (name) rule.name = std::string(*name);
  // NaN and infinity keep the default start of 1.
  if (start && std::isfinite(*start)) {
    // Clamping first keeps the cast in range: -5 gives 0, 1e15 gives 1e12.
    double s = std::min(std::max(*start, 0.0), kRenameStartLimit);
    rule.start = static_cast<std::uint64_t>(std::round(s));
  }
  return rule;
}

}  // namespace sketvane::engine
