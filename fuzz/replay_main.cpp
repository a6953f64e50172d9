// Replays saved inputs through a fuzz target without libFuzzer, so the
// ordinary (g++) test build runs every corpus file and every past crash.
//
// Usage: <target>_replay DIR_OR_FILE...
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
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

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
  if (LLVMFuzzerInitialize) LLVMFuzzerInitialize(&argc, &argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s DIR_OR_FILE...\n", argv[0]);
    return 2;
  }
  int status = 0;
  for (int i = 1; i < argc; ++i) {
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
      LLVMFuzzerTestOneInput(exact.empty() ? nullptr : exact.data(), exact.size());
    }
    std::fprintf(stderr, "replay: %zu inputs from %s\n", files.size(), argv[i]);
  }
  return status;
}
