// The editor's start-up readers of outside input: the command line (the
// arguments separated by NUL bytes when the first byte is even) and the
// sidecar beside a recovery copy (odd first byte).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/utf8.hpp"
#include "fuzz_check.hpp"
#include "sketvane/command_line.hpp"
#include "sketvane/recovery.hpp"

namespace app = sketvane::app;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  if (data[0] % 2 == 1) {
    auto args = app::recover_file_args("/tmp/1.sketvane", text);
    if (args) SKETVANE_FUZZ_CHECK(args->is_object() && args->find("session") && args->find("seq"));
    return 0;
  }
  std::vector<std::string> args;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == '\0') {
      args.emplace_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  app::CommandLine line = app::parse_command_line(args);
  // Decoded URLs are text; everything else is an argument as given.
  for (const auto& path : line.paths) SKETVANE_FUZZ_CHECK(path.size() <= text.size());
  if (line.invite_link) SKETVANE_FUZZ_CHECK(line.invite_link->size() >= 9);
  (void)app::wants_version(args);
  return 0;
}
