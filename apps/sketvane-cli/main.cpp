#include <string>
#include <vector>

#include "base/log.hpp"
#include "cli_main.hpp"
#include "platform/allocator_settings.hpp"

int main(int argc, char** argv) {
  sketvane::platform::keep_freed_memory();
  // The log is set up from SKETVANE_LOG as the editor's is, so that one
  // filter, and one search of the log, covers both programs.
  sketvane::base::init_logging();
  // Arguments are passed on as the bytes they are: a file name need not be
  // valid UTF-8 to be opened.
  std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  return static_cast<int>(sketvane::cli::cli_main(arguments, stdout, stderr));
}
