// The console program's command line. The input, split on NUL bytes, is the
// argument list after the program name; it goes through the whole
// command-line check and through the option splitter and value readers.
// Nothing is run.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli_args.hpp"
#include "cli_main.hpp"
#include "fuzz_check.hpp"

namespace cli = sketvane::cli;

namespace {

// Bounded so the splitter is not asked to sort a million words.
constexpr std::size_t kMaxArguments = 256;

std::vector<std::string> split_arguments(std::string_view text) {
  std::vector<std::string> out;
  while (out.size() < kMaxArguments) {
    const std::size_t nul = text.find('\0');
    out.emplace_back(text.substr(0, nul));
    if (nul == std::string_view::npos) break;
    text.remove_prefix(nul + 1);
  }
  return out;
}

void check_option_readers(std::span<const std::string> arguments) {
  static constexpr std::string_view kValued[] = {"o", "out", "scale", "bleed", "layers", "page", "format"};
  static constexpr std::string_view kFlags[] = {"json", "crop-marks", "bleed-marks", "cmyk"};
  auto parsed = cli::parse_options(arguments, kValued, kFlags);
  if (!parsed) {
    SKETVANE_FUZZ_CHECK(!parsed.error().message.empty());
    return;
  }
  (void)cli::expect_one_positional(*parsed, "FILE");
  (void)cli::has_flag(*parsed, "json");
  (void)cli::output_path(*parsed);
  if (auto scale = cli::read_scale(*parsed)) SKETVANE_FUZZ_CHECK(*scale > 0 && *scale <= 64);
  if (auto print = cli::read_print_options(*parsed)) {
    SKETVANE_FUZZ_CHECK(std::isfinite(print->bleed) && print->bleed >= 0 && print->bleed <= 144);
  }
  static constexpr std::uint64_t kDefaults[] = {1, 10};
  (void)cli::read_count_list(*parsed, "layers", kDefaults);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::string> arguments =
      split_arguments(std::string_view(reinterpret_cast<const char*>(data), size));

  const std::vector<std::string> stripped = cli::strip_font_switch(arguments);
  SKETVANE_FUZZ_CHECK(stripped.size() <= arguments.size());
  auto command_line = cli::parse_command_line(arguments);
  if (command_line) {
    SKETVANE_FUZZ_CHECK(command_line->system_fonts == (stripped.size() == arguments.size()));
  } else {
    SKETVANE_FUZZ_CHECK(!command_line.error().message.empty());
  }
  check_option_readers(arguments);
  if (arguments.size() > 1) check_option_readers(std::span(arguments).subspan(1));
  return 0;
}
