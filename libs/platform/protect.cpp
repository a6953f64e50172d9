/*
 * Seals short texts with AES-256-GCM and opens them again, using a 32-byte key read from the key
 * file on each call. Sealing may create that file, while opening never does. The stored form is
 * the prefix followed by the base64 of nonce, ciphertext and tag, in that order, and both
 * directions rely on this layout. Failures come back as text, and no plain value is returned
 * before its tag has been checked.
 */
#include "platform/protect.hpp"

#include <fcntl.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include "base/base64.hpp"
#include "base/bounded_read.hpp"

namespace sketvane::platform {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kKeySize = 32;
// 12 bytes is the nonce length OpenSSL assumes for GCM, so neither direction sets it. Another size
// would need an explicit call in both.
constexpr std::size_t kNonceSize = 12;
constexpr std::size_t kTagSize = 16;
// Protected values are short tokens and links; refuse to open anything that
// could not have been one before decoding it.
constexpr std::size_t kMaxProtectedText = 64 * 1024;

struct CipherDeleter {
  void operator()(EVP_CIPHER_CTX* c) const noexcept { EVP_CIPHER_CTX_free(c); }
};
using Cipher = std::unique_ptr<EVP_CIPHER_CTX, CipherDeleter>;

std::string sys_error(const fs::path& path, int err) {
  return path.string() + ": " + std::strerror(err);
}

// The key file holds the key's bytes and nothing else. It is read as the
// opened file says: a pipe or a link put in its place is never read.
std::expected<std::string, base::BoundedReadError> read_key(const fs::path& path) {
  return base::read_bounded_text_file(path, {.limit = kKeySize, .what = "a key file", .no_follow = true});
}

}  // namespace

bool is_protected_value(std::string_view text) noexcept { return text.starts_with(kProtectedPrefix); }

// Only works out the path: neither the folder nor the key file is touched until the first protect.
std::optional<DataProtector> DataProtector::for_user(const Environment& env) {
  auto base = local_data_folder(env);
  if (!base) return std::nullopt;
  return DataProtector(*base / "tallowbay UI" / "protection.key");
}

// Reads the key, or makes it when `create` is set and the file does not exist. Other read failures
// are reported and never lead to a new key.
std::expected<std::string, std::string> DataProtector::key(bool create) const {
  auto read = read_key(key_file_);
  if (read && read->size() == kKeySize) return std::move(*read);
  // A file of the wrong size or kind is left as it is, because a new key in its place could not
  // open values sealed under the old one.
  if (read || read.error().kind != base::BoundedReadError::Kind::System)
    return std::unexpected(key_file_.string() + ": not a key file");
  if (read.error().system != ENOENT || !create) return std::unexpected(sys_error(key_file_, read.error().system));

  if (auto made = create_owner_only_folders(key_file_.parent_path()); !made) return std::unexpected(made.error());

  std::array<unsigned char, kKeySize> bytes{};
  if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) {
    return std::unexpected(std::string("no random bytes for a new key"));
  }
  // O_EXCL lets just one creator succeed, so an existing key is never overwritten. The loser calls
  // key(false), which cannot reach this point again, so the recursion stops there.
  const int fd = ::open(key_file_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    // Another thread or process made it first: use theirs.
    if (errno == EEXIST) return key(false);
    return std::unexpected(sys_error(key_file_, errno));
  }
  std::size_t put = 0;
  // One write may take fewer bytes than asked, so it goes on from `put` until all 32 are written.
  while (put < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + put, bytes.size() - put);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // Saved first, as close and unlink may change errno. The partial file is removed because
      // later reads would refuse it as not a key file.
      int err = errno;
      ::close(fd);
      ::unlink(key_file_.c_str());
      return std::unexpected(sys_error(key_file_, err));
    }
    put += static_cast<std::size_t>(n);
  }
  // The key's bytes are flushed before anything is sealed with them: a value that outlived its key
  // could never be opened.
  if (::fsync(fd) != 0 || ::close(fd) != 0) {
    int err = errno;
    ::unlink(key_file_.c_str());
    return std::unexpected(sys_error(key_file_, err));
  }
  return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

std::expected<std::string, std::string> DataProtector::protect(std::string_view plain) const {
  if (plain.size() > kMaxProtectedText) return std::unexpected(std::string("value too long to protect"));
  auto k = key(true);
  if (!k) return std::unexpected(k.error());

  // GCM output is as long as its input, so the size is known beforehand: a 1-byte value takes 12 +
  // 1 + 16 = 29 bytes, an empty one 28.
  std::vector<std::uint8_t> sealed(kNonceSize + plain.size() + kTagSize);
  // A fresh nonce for each call, as GCM loses its protection when a nonce repeats under one key.
  // It also makes two seals of the same text differ.
  if (RAND_bytes(sealed.data(), static_cast<int>(kNonceSize)) != 1) {
    return std::unexpected(std::string("no random bytes for a nonce"));
  }
  Cipher ctx(EVP_CIPHER_CTX_new());
  int len = 0;
  const auto* key_bytes = reinterpret_cast<const unsigned char*>(k->data());
  if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key_bytes, sealed.data()) != 1 ||
      EVP_EncryptUpdate(ctx.get(), sealed.data() + kNonceSize, &len,
                        reinterpret_cast<const unsigned char*>(plain.data()), static_cast<int>(plain.size())) != 1 ||
      EVP_EncryptFinal_ex(ctx.get(), sealed.data() + kNonceSize + len, &len) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(kTagSize),
                          sealed.data() + kNonceSize + plain.size()) != 1) {
    return std::unexpected(std::string("encryption failed"));
  }
  return std::string(kProtectedPrefix) + base::base64_encode(sealed);
}

std::expected<std::string, std::string> DataProtector::unprotect(std::string_view text) const {
  if (!is_protected_value(text)) return std::unexpected(std::string("not a protected value"));
  text.remove_prefix(kProtectedPrefix.size());
  // Twice the plain limit leaves room for base64: the longest value, 65536 bytes, seals to 65564
  // and encodes to 87420 characters, under the 131072 allowed.
  if (text.size() > kMaxProtectedText * 2) return std::unexpected(std::string("protected value too long"));
  auto sealed = base::base64_decode(text);
  if (!sealed) return std::unexpected("protected value: " + sealed.error());
  // Also keeps the subtraction for `body` from wrapping below zero. Exactly 28 bytes is valid and
  // stands for an empty value.
  if (sealed->size() < kNonceSize + kTagSize) return std::unexpected(std::string("protected value too short"));
  auto k = key(false);
  if (!k) return std::unexpected(k.error());

  const std::size_t body = sealed->size() - kNonceSize - kTagSize;
  std::string plain(body, '\0');
  Cipher ctx(EVP_CIPHER_CTX_new());
  int len = 0;
  const auto* key_bytes = reinterpret_cast<const unsigned char*>(k->data());
  std::uint8_t* tag = sealed->data() + kNonceSize + body;
  // DecryptUpdate writes text that is not yet verified. The tag has to be set before DecryptFinal,
  // which compares it, and only its success lets `plain` be returned.
  if (!ctx || EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key_bytes, sealed->data()) != 1 ||
      EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()), &len,
                        sealed->data() + kNonceSize, static_cast<int>(body)) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(kTagSize), tag) != 1 ||
      EVP_DecryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()) + len, &len) != 1) {
    return std::unexpected(std::string("protected value does not open with this user's key"));
  }
  return plain;
}

}  // namespace sketvane::platform
