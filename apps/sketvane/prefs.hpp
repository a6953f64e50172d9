#pragma once

// The preferences file "state.json": the JSON form of `Prefs` with its
// installed plugins, plugin settings and online files, read all or nothing
// (apart from the lenient online files) and written compactly with keys in
// byte order; and finding, loading and saving the file itself.

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/json/value.hpp"
#include "engine/core/prefs_defaults.hpp"
#include "platform/folders.hpp"
#include "sketvane/online_files.hpp"

namespace sketvane::app {

// The application data folder's name, and the preferences file in it.
inline constexpr std::string_view kAppFolderName = "tallowbay UI";
inline constexpr std::string_view kPrefsFileName = "state.json";
// Recent files kept when loading.
inline constexpr std::size_t kRecentFilesKept = 20;
// A preferences file larger than this is not read.
inline constexpr std::uintmax_t kMaxPrefsFileSize = 64u << 20;

// One installed plugin by its JSON form; the manifest is checked and kept
// in its written form.
[[nodiscard]] std::expected<engine::InstalledPlugin, std::string> installed_plugin_from_value(
    const base::json::Value& v);

// Reads `Prefs` from the value of the envelope's "prefs": an object by its
// keys, an array by position; the first error fails the whole record.
[[nodiscard]] std::expected<engine::Prefs, std::string> prefs_from_value(const base::json::Value& v,
                                                                         const SecretCodec& codec);

// The JSON object of the preferences. Fails only when a secret cannot be
// protected; nothing is then written.
[[nodiscard]] std::expected<base::json::Value, std::string> prefs_to_value(const engine::Prefs& prefs,
                                                                           const SecretCodec& codec);

// The preferences held by the text of a "state.json", or none: text that is
// not one JSON value, a top level without "prefs", or a "prefs" that does not
// read. Applies the older "recents" list and keeps the first 20 recent files.
std::optional<engine::Prefs> prefs_from_file_text(std::string_view text, const SecretCodec& codec);

// The compact text of the file: {"prefs":...}.
[[nodiscard]] std::expected<std::string, std::string> prefs_file_text(const engine::Prefs& prefs,
                                                                      const SecretCodec& codec);

// The application data folder: "tallowbay UI" under $APPDATA when set, else
// under ${XDG_CONFIG_HOME:-~/.config}; none without any of them.
std::optional<std::filesystem::path> app_data_dir(const platform::Environment& env = platform::Environment::system());

// The codec of the user's data protection (its key file under the local
// data folder); without that folder it protects nothing and opens nothing.
SecretCodec user_secret_codec(const platform::Environment& env = platform::Environment::system());

// Reads "state.json" in the folder; none for a missing or unreadable file
// and for everything `prefs_from_file_text` refuses. Never logs.
std::optional<engine::Prefs> load_prefs_from(const std::filesystem::path& folder, const SecretCodec& codec);

// Writes "state.json" in the folder (created 0700 when missing) through an
// atomic replace, owner-only (0600). A failure is logged as a warning under
// "sketvane::services" and the old file stays; the text is also returned.
[[nodiscard]] std::expected<void, std::string> save_prefs(const std::filesystem::path& folder,
                                                          const engine::Prefs& prefs, const SecretCodec& codec);

}  // namespace sketvane::app
