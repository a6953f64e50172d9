/*
 * Makes the token of a control server, picks the file it lives in, and writes and reads that file.
 * The path is computed from the port and the environment, so a client with the same two finds the
 * file the server wrote. Failures to make, write or read a token come back as text.
 */
#include "platform/control_token.hpp"

#include <openssl/rand.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>

#include "base/atomic_file.hpp"
#include "base/bounded_read.hpp"

namespace sketvane::platform {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kTokenBytes = 32;
constexpr std::uintmax_t kMaxTokenFile = 1024;

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

std::expected<std::string, std::string> make_control_token() {
  unsigned char bytes[kTokenBytes];
  if (RAND_bytes(bytes, sizeof bytes) != 1) return std::unexpected(std::string("no random bytes for a token"));
  static constexpr char kHex[] = "0123456789abcdef";
  std::string token;
  token.reserve(2 * kTokenBytes);
  for (unsigned char b : bytes) {
    // The high half goes first: 0xa7 gives 'a' (0xa7 >> 4 is 10), then '7' (0xa7 & 15 is 7).
    token += kHex[b >> 4];
    token += kHex[b & 15];
  }
  return token;
}

std::optional<fs::path> control_token_path(std::uint16_t port, const Environment& env) {
  const std::string name = "sketvane-control-" + std::to_string(port) + ".token";
  // An empty value is not absolute either, so it falls through to the data folder.
  if (auto run = env.variable("XDG_RUNTIME_DIR"); run && fs::path(*run).is_absolute()) return fs::path(*run) / name;
  if (auto data = local_data_folder(env)) return *data / "tallowbay UI" / name;
  return std::nullopt;
}

std::expected<void, std::string> write_control_token(const fs::path& path, std::string_view token) {
  const fs::path folder = path.parent_path();
  // A bare file name has an empty parent, and then there is no folder to make.
  if (!folder.empty()) {
    if (auto made = create_owner_only_folders(folder); !made) return std::unexpected(made.error());
  }
  return base::write_owner_only_file_atomic(path, token);
}

std::expected<std::string, std::string> read_control_token(const fs::path& path) {
  const auto not_a_token = [&] { return std::unexpected(path.string() + ": not a control token file"); };
  auto read = base::read_bounded_text_file(path, {.limit = kMaxTokenFile, .what = "a control token file"});
  // A system error keeps its own text; the other failures share the message that names the path.
  if (!read && read.error().kind == base::BoundedReadError::Kind::System) return std::unexpected(read.error().text);
  if (!read || read->empty()) return not_a_token();
  std::string token = std::move(*read);
  while (!token.empty() && is_space(token.back())) token.pop_back();
  if (token.empty()) return not_a_token();
  return token;
}

}  // namespace sketvane::platform
