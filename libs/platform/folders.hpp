#pragma once

// The user's folders, found the Linux way.
//
// The program names its folders after the variables it was designed around:
// the application data folder (roaming settings: preferences, plugins,
// recovery copies) and the local data folder (caches, fonts). On Linux they
// map onto the XDG base directories unless the variables are set, so a user
// or a test can still point the program elsewhere.

#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace sketvane::platform {

// Where folder lookups read from. Tests supply their own so that the real
// environment and account never leak in.
struct Environment {
  // The value of an environment variable, none when it is not set.
  std::function<std::optional<std::string>(std::string_view name)> variable;
  // The account's home folder from the user database, used when HOME is
  // not set; none when there is no entry.
  std::function<std::optional<std::string>()> account_home;

  // The process environment and the system user database.
  static const Environment& system();
};

// $HOME when set and not empty, else the account's home folder.
std::optional<std::filesystem::path> home_folder(const Environment& env = Environment::system());

// APPDATA when set (taken as it stands, even empty), else $XDG_CONFIG_HOME
// when it is an absolute path, else ~/.config. None without any of them.
std::optional<std::filesystem::path> app_data_folder(const Environment& env = Environment::system());

// LOCALAPPDATA when set (as it stands), else $XDG_DATA_HOME when it is an
// absolute path, else ~/.local/share. None without any of them.
std::optional<std::filesystem::path> local_data_folder(const Environment& env = Environment::system());

// The user's cache folder, for files the program can always make again:
// LOCALAPPDATA when set (as it stands), else $XDG_CACHE_HOME when it is an
// absolute path, else ~/.cache. None without any of them.
std::optional<std::filesystem::path> cache_folder(const Environment& env = Environment::system());

// Makes `path` and every missing folder above it, each one this call makes
// owner-only (0700) whatever the umask: the folders hold the user's
// settings and unsaved work. A folder that exists already keeps its mode.
// The error is the folder's path, ": " and the system's reason; a name
// that exists but is not a folder is an error too.
[[nodiscard]] std::expected<void, std::string> create_owner_only_folders(const std::filesystem::path& path);

}  // namespace sketvane::platform
