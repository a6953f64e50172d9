#pragma once

// Per-user protection of secrets kept in the user's files: a value is
// sealed with AES-256-GCM under a random key that only this account can
// read, and stored as text with a prefix that no plain value of ours
// carries. Anyone who copies the preferences file alone gets nothing usable.

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/folders.hpp"

namespace sketvane::platform {

// Every protected value begins with this text.
inline constexpr std::string_view kProtectedPrefix = "sketvane-protected:v1:";

// True when the text is in the protected form (it may still fail to open).
bool is_protected_value(std::string_view text) noexcept;

// Seals and opens values with the key kept in one key file.
class DataProtector {
 public:
  explicit DataProtector(std::filesystem::path key_file) : key_file_(std::move(key_file)) {}

  // The key file under the local data folder, none when that is unknown.
  static std::optional<DataProtector> for_user(const Environment& env = Environment::system());

  const std::filesystem::path& key_file() const noexcept { return key_file_; }

  // The protected form of `plain`. Creates the key file (0600, its folder
  // 0700) on first use.
  [[nodiscard]] std::expected<std::string, std::string> protect(std::string_view plain) const;

  // The plain value of a protected form. Fails on a missing or damaged key,
  // a text without the prefix, bad encoding and any tampering.
  [[nodiscard]] std::expected<std::string, std::string> unprotect(std::string_view text) const;

 private:
  [[nodiscard]] std::expected<std::string, std::string> key(bool create) const;
  std::filesystem::path key_file_;
};

}  // namespace sketvane::platform
