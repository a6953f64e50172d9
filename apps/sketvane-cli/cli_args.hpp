#pragma once

// Splitting one subcommand's arguments into positionals, flags and valued
// options, and the small readers that turn option texts into typed values.
// Every failure here is a command-line error (`Usage`).

#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace sketvane::cli {

// An error in the command line: reported with the usage text, exit status 2.
struct Usage {
  std::string message;
  bool operator==(const Usage&) const = default;
};

// A well-formed subcommand that failed: reported alone, exit status 1.
struct Failed {
  std::string message;
  bool operator==(const Failed&) const = default;
};

// The subcommand finished; the process ends with this status.
struct Done {
  std::uint32_t status = 0;
  bool operator==(const Done&) const = default;
};

// What every subcommand handler gives back.
using CliOutcome = std::variant<Usage, Failed, Done>;

struct ParsedArgs {
  std::vector<std::string> positionals;  // in the order given
  std::vector<std::string> flags;        // in the order given; repeats kept
  std::map<std::string, std::string> values;  // the last value of a name wins
};

// The print options of a PDF export; bleed in points, 0..144.
struct CliPrintOptions {
  double bleed = 0;
  bool crop_marks = false;
  bool bleed_marks = false;
  bool cmyk = false;
  bool operator==(const CliPrintOptions&) const = default;
};

// Sorts `arguments` (the words after the subcommand word) against the names
// of the options that take a value and of the flags, compared exactly.
[[nodiscard]] std::expected<ParsedArgs, Usage> parse_options(
    std::span<const std::string> arguments,
    std::span<const std::string_view> valued_names,
    std::span<const std::string_view> flag_names);

// The only positional word, or "expected: <short_form>".
[[nodiscard]] std::expected<std::string, Usage> expect_one_positional(
    const ParsedArgs& parsed, std::string_view short_form);

bool has_flag(const ParsedArgs& parsed, std::string_view name);

std::optional<std::string> option_value(const ParsedArgs& parsed,
                                        std::string_view name);

// The value of "o" when given, else of "out", else none.
std::optional<std::string> output_path(const ParsedArgs& parsed);

// The value of "scale" (trailing lower-case "x" allowed), in (0, 64];
// 1 when absent.
[[nodiscard]] std::expected<double, Usage> read_scale(const ParsedArgs& parsed);

// The bleed of "bleed" (points or a length with a unit, at most 2in) and the
// three print flags.
[[nodiscard]] std::expected<CliPrintOptions, Usage> read_print_options(
    const ParsedArgs& parsed);

// The comma-separated whole numbers of option `name`, or a copy of
// `default_list` when the option is absent.
[[nodiscard]] std::expected<std::vector<std::uint64_t>, Usage> read_count_list(
    const ParsedArgs& parsed, std::string_view name,
    std::span<const std::uint64_t> default_list);

}  // namespace sketvane::cli
