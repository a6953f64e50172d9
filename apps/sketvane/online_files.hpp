#pragma once

// The remembered online files in the preferences: reading them leniently
// (a bad entry is dropped, never the preferences), checking and cleaning
// each entry, and writing them with their secrets protected.

#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json/value.hpp"
#include "engine/core/prefs_defaults.hpp"
#include "platform/protect.hpp"

namespace sketvane::app {

// Seals and opens the secrets kept in the preferences. Without it, writing
// a secret fails, and a protected value read back cannot be opened.
struct SecretCodec {
  std::function<std::expected<std::string, std::string>(std::string_view plain)> protect;
  std::function<std::expected<std::string, std::string>(std::string_view text)> unprotect;
};

// The codec of one key file of the user's data protection.
SecretCodec secret_codec_of(platform::DataProtector protector);

// How many elements of the list are looked at; the engine keeps at most
// its own number of them.
inline constexpr std::size_t kOnlineFilesLooked = 800;

// One entry by its JSON form; the secrets are opened when protected.
[[nodiscard]] std::expected<engine::OnlineFile, std::string> online_file_from_value(const base::json::Value& v,
                                                                                    const SecretCodec& codec);

// The list, leniently: never fails.
std::vector<engine::OnlineFile> read_online_files(const base::json::Value& v, const SecretCodec& codec);

// One entry as a JSON object with all nine keys and the secrets protected
// (the owner token, the file's own links, and the links and join codes
// that grant access to it); fails only when protecting fails.
[[nodiscard]] std::expected<base::json::Value, std::string> online_file_to_value(const engine::OnlineFile& f,
                                                                                 const SecretCodec& codec);

}  // namespace sketvane::app
