// The extra authorities file that SKETVANE_CA_FILE names: any bytes give a
// number of certificates or one sentence that names the file, and never a
// crash. The system's authorities, which a whole configuration reads first
// (about 100 ms), are read once for the process; each input's file is read
// into a store of its own, so that no input sees another's certificates.

#include <openssl/x509.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "collab_net/tls_client_p.hpp"
#include "fuzz_check.hpp"

namespace collab_net = sketvane::collab_net;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string path =
      (std::filesystem::temp_directory_path() / ("sketvane-authorities-fuzz-" + std::to_string(::getpid()) + ".pem"))
          .string();
  // Whether the system's authorities read or not, the file's reading below
  // is the same.
  static const auto system = collab_net::build_tls_configuration(std::nullopt);
  (void)system;
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return 0;
  if (size > 0) (void)std::fwrite(data, 1, size, file);
  std::fclose(file);
  X509_STORE* store = X509_STORE_new();
  if (store != nullptr) {
    const auto added = collab_net::add_ca_file_authorities(store, path);
    if (added) {
      SKETVANE_FUZZ_CHECK(*added >= 0);
    } else {
      SKETVANE_FUZZ_CHECK(added.error().find("SKETVANE_CA_FILE (" + path + ")") != std::string::npos);
    }
    X509_STORE_free(store);
  }
  std::filesystem::remove(path);
  return 0;
}
