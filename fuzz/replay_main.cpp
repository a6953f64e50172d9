// Replays saved inputs through a fuzz target without libFuzzer, so the
// ordinary (g++) test build runs every corpus file and every past crash.
// Every target is compiled into this one program.
//
// Usage: fuzz_replay TARGET DIR_OR_FILE...
// Every regular file under each directory is run, in name order; names that
// start with '.' are skipped. A missing path is an error, so a renamed corpus
// cannot silently replay nothing.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <string_view>
#include <vector>

#include "replay_entries.hpp"

namespace {

namespace fs = std::filesystem;

bool read_file(const fs::path& path, std::vector<std::uint8_t>& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

bool collect(const fs::path& root, std::vector<fs::path>& files) {
  std::error_code ec;
  if (fs::is_regular_file(root, ec)) {
    files.push_back(root);
    return true;
  }
  if (!fs::is_directory(root, ec)) {
    std::fprintf(stderr, "replay: no such file or directory: %s\n", root.c_str());
    return false;
  }
  for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->path().filename().string().starts_with('.')) {
      if (it->is_directory()) it.disable_recursion_pending();
      continue;
    }
    if (it->is_regular_file()) files.push_back(it->path());
  }
  if (ec) {
    std::fprintf(stderr, "replay: cannot list %s: %s\n", root.c_str(), ec.message().c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s TARGET DIR_OR_FILE...\n", argv[0]);
    return 2;
  }
  int (*run)(const std::uint8_t*, std::size_t) = nullptr;
  for (const sketvane::fuzz::ReplayEntry& entry : sketvane::fuzz::replay_entries()) {
    if (std::string_view(entry.name) == argv[1]) run = entry.run;
  }
  if (run == nullptr) {
    std::fprintf(stderr, "replay: no fuzz target named '%s'; the targets are:", argv[1]);
    for (const sketvane::fuzz::ReplayEntry& entry : sketvane::fuzz::replay_entries()) {
      std::fprintf(stderr, " %s", entry.name);
    }
    std::fprintf(stderr, "\n");
    return 2;
  }
  int status = 0;
  for (int i = 2; i < argc; ++i) {
    std::vector<fs::path> files;
    if (!collect(argv[i], files)) {
      status = 1;
      continue;
    }
    std::sort(files.begin(), files.end());
    std::vector<std::uint8_t> bytes;
    for (const fs::path& file : files) {
      if (!read_file(file, bytes)) {
        std::fprintf(stderr, "replay: cannot read %s\n", file.c_str());
        status = 1;
        continue;
      }
      // Printed first, so the last line before a crash names the input.
      std::fprintf(stderr, "replay: %s\n", file.c_str());
      // A copy of exactly the input's size, so reading past it is caught.
      std::vector<std::uint8_t> exact(bytes.begin(), bytes.end());
      run(exact.empty() ? nullptr : exact.data(), exact.size());
    }
    std::fprintf(stderr, "replay: %zu inputs from %s\n", files.size(), argv[i]);
  }
  return status;
}
