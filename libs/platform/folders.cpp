#include "platform/folders.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace sketvane::platform {

namespace fs = std::filesystem;

namespace {

std::optional<std::string> getenv_value(std::string_view name) {
  const char* v = std::getenv(std::string(name).c_str());
  if (!v) return std::nullopt;
  return std::string(v);
}

std::optional<std::string> passwd_home() {
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buf(size > 0 ? static_cast<std::size_t>(size) : 16384);
  struct passwd pw{};
  struct passwd* found = nullptr;
  if (::getpwuid_r(::getuid(), &pw, buf.data(), buf.size(), &found) != 0 || !found || !found->pw_dir ||
      found->pw_dir[0] == '\0') {
    return std::nullopt;
  }
  return std::string(found->pw_dir);
}

// The Windows-named variable as it stands, else an absolute XDG variable,
// else the fallback under home.
std::optional<fs::path> folder(const Environment& env, std::string_view windows_name, std::string_view xdg_name,
                               const fs::path& under_home) {
  if (auto v = env.variable(windows_name)) return fs::path(*v);
  // The XDG rules say to ignore a relative value.
  if (auto v = env.variable(xdg_name); v && !v->empty() && fs::path(*v).is_absolute()) return fs::path(*v);
  if (auto home = home_folder(env)) return *home / under_home;
  return std::nullopt;
}

}  // namespace

const Environment& Environment::system() {
  static const Environment env{getenv_value, passwd_home};
  return env;
}

std::optional<fs::path> home_folder(const Environment& env) {
  if (auto v = env.variable("HOME"); v && !v->empty()) return fs::path(*v);
  if (env.account_home) {
    if (auto h = env.account_home()) return fs::path(*h);
  }
  return std::nullopt;
}

std::optional<fs::path> app_data_folder(const Environment& env) {
  return folder(env, "APPDATA", "XDG_CONFIG_HOME", ".config");
}

std::optional<fs::path> local_data_folder(const Environment& env) {
  return folder(env, "LOCALAPPDATA", "XDG_DATA_HOME", fs::path(".local") / "share");
}

std::optional<fs::path> cache_folder(const Environment& env) {
  return folder(env, "LOCALAPPDATA", "XDG_CACHE_HOME", ".cache");
}

}  // namespace sketvane::platform
