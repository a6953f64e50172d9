#include "platform/folders.hpp"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>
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

std::expected<void, std::string> create_owner_only_folders(const fs::path& path) {
  auto failure = [](const fs::path& at, int err) -> std::expected<void, std::string> {
    return std::unexpected(at.string() + ": " + std::system_category().message(err));
  };
  // The missing folders, the deepest first.
  std::vector<fs::path> missing;
  for (fs::path at = path; !at.empty(); at = at.parent_path()) {
    struct stat st{};
    if (::stat(at.c_str(), &st) == 0) {
      if (!S_ISDIR(st.st_mode)) return failure(at, ENOTDIR);
      break;
    }
    // Not a folder further up: the walk finds which name it is.
    if (errno != ENOENT && errno != ENOTDIR) return failure(at, errno);
    missing.push_back(at);
    if (at == at.parent_path()) break;
  }
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    if (::mkdir(it->c_str(), 0700) != 0) {
      // Another process made it in the meantime: theirs stands.
      if (errno == EEXIST) continue;
      return failure(*it, errno);
    }
    // The umask only takes bits away; a umask that took the owner's would
    // leave a folder we can't use.
    if (::chmod(it->c_str(), 0700) != 0) return failure(*it, errno);
  }
  return {};
}

}  // namespace sketvane::platform
