/*
 * Splits the words after a subcommand into positionals, flags and valued options, then reads typed
 * values back out of that result. parse_options runs first and copies the words into ParsedArgs,
 * so the readers need nothing else from the command line. It checks names only; a bad number or
 * length surfaces when its reader is called. Readers give a default for an absent option and a
 * Usage error that quotes the given text for a bad one.
 */
#include "cli_args.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

#include "base/quote_input.hpp"
#include "base/utf8.hpp"
#include "doc/values/value_text.hpp"

namespace sketvane::cli {
namespace {


// One piece of a count list: white space trimmed, "_" removed, an unsigned
// decimal number with an optional leading "+".
std::optional<std::uint64_t> parse_count_item(std::string_view piece) {
  std::string digits;
  // Trimming touches the ends only, so " 5 " reads as 5 while the inner space of "1 000" stays and
  // fails the digit check.
  for (char c : base::utf8::trim_white_space(piece))
    if (c != '_') digits.push_back(c);
  std::string_view rest = digits;
  // One sign is dropped: "++1" still holds "+1" here and is refused below.
  if (rest.starts_with('+')) rest.remove_prefix(1);
  // An empty piece, "+" and "_" all end here; all_of would accept an empty range.
  if (rest.empty()) return std::nullopt;
  if (!std::ranges::all_of(rest, [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  std::uint64_t value = 0;
  const char* end = rest.data() + rest.size();
  auto [ptr, ec] = std::from_chars(rest.data(), end, value);
  // A value past 64 bits, such as 18446744073709551616, comes back as an error code rather than
  // wrapping.
  if (ec != std::errc{} || ptr != end) return std::nullopt;
  return value;
}

bool contains(std::span<const std::string_view> names, std::string_view name) {
  return std::ranges::find(names, name) != names.end();
}

}  // namespace

std::expected<ParsedArgs, Usage> parse_options(
    std::span<const std::string> arguments,
    std::span<const std::string_view> valued_names,
    std::span<const std::string_view> flag_names) {
  ParsedArgs parsed;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& arg = arguments[i];
    std::string_view name_part;
    if (arg.size() >= 2 && arg.starts_with("--")) {
      // A bare "--" gives an empty name, which is refused further down unless a list holds one.
      name_part = std::string_view(arg).substr(2);
    } else if (arg.size() == 2 && arg[0] == '-' &&
               !(arg[1] >= '0' && arg[1] <= '9')) {
      // Two-character words such as "-o" are options, but "-5" and "-ofile" go to the positionals.
      name_part = std::string_view(arg).substr(1);
    } else {
      parsed.positionals.push_back(arg);
      continue;
    }

    std::string_view name = name_part;
    std::optional<std::string_view> inline_value;
    // "--page=a=b" gives the value "a=b", and "--page=" gives an empty value, which differs from
    // no value.
    if (auto eq = name_part.find('='); eq != std::string_view::npos) {
      name = name_part.substr(0, eq);
      inline_value = name_part.substr(eq + 1);
    }

    if (contains(valued_names, name)) {
      std::string value;
      if (inline_value) {
        value = std::string(*inline_value);
      } else if (i + 1 < arguments.size()) {
        // The next word is consumed unseen, so "-o --scale" stores "--scale" as the path.
        value = arguments[++i];
      } else {
        return std::unexpected(Usage{fmt::format("`{}` needs a value", base::quote_input(arg))});
      }
      parsed.values.insert_or_assign(std::string(name), std::move(value));
      continue;
    }
    // A flag with an inline value, such as "--json=1", falls through to the unknown-option error.
    if (contains(flag_names, name) && !inline_value) {
      parsed.flags.emplace_back(name);
      continue;
    }
    return std::unexpected(Usage{fmt::format("unknown option `{}`", base::quote_input(arg))});
  }
  return parsed;
}

std::expected<std::string, Usage> expect_one_positional(
    const ParsedArgs& parsed, std::string_view short_form) {
  if (parsed.positionals.size() != 1)
    return std::unexpected(Usage{fmt::format("expected: {}", short_form)});
  return parsed.positionals.front();
}

bool has_flag(const ParsedArgs& parsed, std::string_view name) {
  return std::ranges::find(parsed.flags, name) != parsed.flags.end();
}

std::optional<std::string> option_value(const ParsedArgs& parsed,
                                        std::string_view name) {
  auto it = parsed.values.find(std::string(name));
  if (it == parsed.values.end()) return std::nullopt;
  return it->second;
}

std::optional<std::string> output_path(const ParsedArgs& parsed) {
  if (auto o = option_value(parsed, "o")) return o;
  return option_value(parsed, "out");
}

std::expected<double, Usage> read_scale(const ParsedArgs& parsed) {
  auto given = option_value(parsed, "scale");
  if (!given) return 1.0;
  // The view is shortened while `given` keeps the full text for the message.
  std::string_view text = *given;
  while (text.ends_with('x')) text.remove_suffix(1);
  auto scale = doc::parse_decimal_number(text);
  // Zero is refused and 64 accepted; the finite check stops nan and infinity.
  if (scale && std::isfinite(*scale) && *scale > 0 && *scale <= 64)
    return *scale;
  return std::unexpected(Usage{
      fmt::format("--scale must be a number in (0, 64], got `{}`", base::quote_input(*given))});
}

std::expected<CliPrintOptions, Usage> read_print_options(
    const ParsedArgs& parsed) {
  CliPrintOptions options;
  if (auto given = option_value(parsed, "bleed")) {
    auto bleed = doc::parse_length_with_unit(*given);
    // 144 points are 2in, at 72 points to the inch.
    if (!bleed || *bleed > 144)
      return std::unexpected(Usage{fmt::format(
          "--bleed takes points or a length like 3mm or 0.125in (up to 2in), "
          "got `{}`",
          base::quote_input(*given))});
    options.bleed = *bleed;
  }
  options.crop_marks = has_flag(parsed, "crop-marks");
  options.bleed_marks = has_flag(parsed, "bleed-marks");
  options.cmyk = has_flag(parsed, "cmyk");
  return options;
}

std::expected<std::vector<std::uint64_t>, Usage> read_count_list(
    const ParsedArgs& parsed, std::string_view name,
    std::span<const std::uint64_t> default_list) {
  auto given = option_value(parsed, name);
  if (!given)
    return std::vector<std::uint64_t>(default_list.begin(), default_list.end());
  std::vector<std::uint64_t> counts;
  std::string_view rest = *given;
  while (true) {
    auto comma = rest.find(',');
    // With no comma left, npos makes substr take the whole rest. "10," leaves an empty last piece,
    // which is refused.
    auto count = parse_count_item(rest.substr(0, comma));
    if (!count)
      return std::unexpected(Usage{
          fmt::format("--{} must be whole numbers, got `{}`", name, base::quote_input(*given))});
    counts.push_back(*count);
    // Must come before the prefix is removed: npos + 1 wraps to 0, and the loop would read the
    // same piece forever.
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  return counts;
}

}  // namespace sketvane::cli
