// The extra authorities file that SKETVANE_CA_FILE names: any bytes give a
// configuration or one sentence that names the file, and never a crash.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "collab_net/tls_client_p.hpp"
#include "fuzz_check.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string path =
      (std::filesystem::temp_directory_path() / ("sketvane-authorities-fuzz-" + std::to_string(::getpid()) + ".pem"))
          .string();
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return 0;
  if (size > 0) (void)std::fwrite(data, 1, size, file);
  std::fclose(file);
  const auto configuration = sketvane::collab_net::build_tls_configuration(path);
  if (!configuration) SKETVANE_FUZZ_CHECK(configuration.error().find("SKETVANE_CA_FILE (" + path + ")") != std::string::npos);
  std::filesystem::remove(path);
  return 0;
}
