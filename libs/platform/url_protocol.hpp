#pragma once

// Registration of the invite-link scheme ("sketvane://") with the desktop,
// so that clicking such a link opens this program. On Linux that is a
// desktop entry under the user's data folder and the scheme's default
// handler in the user's mimeapps.list; the files are written directly, so
// registration needs no helper program.

#include <expected>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/folders.hpp"

namespace sketvane::platform {

// The engine's view of the registration.
class UrlProtocolRegistrar {
 public:
  virtual ~UrlProtocolRegistrar() = default;
  // The scheme opens this program.
  virtual bool is_registered() const = 0;
  // An installed copy: no "CACHEDIR.TAG" file in the program's folder or
  // any folder above it (build folders carry one).
  virtual bool installed() const = 0;
  // Writes or removes the registration. Removing leaves a registration
  // that opens another program alone.
  [[nodiscard]] virtual std::expected<void, std::string> set_registered(bool on) = 0;
};

// Where the registration lives.
struct DesktopFiles {
  // The folder of desktop entries ($XDG_DATA_HOME/applications).
  std::filesystem::path applications;
  // The user's scheme associations ($XDG_CONFIG_HOME/mimeapps.list).
  std::filesystem::path mimeapps_list;

  // From $XDG_DATA_HOME and $XDG_CONFIG_HOME when absolute, else under the
  // home folder; none without a home folder.
  static std::optional<DesktopFiles> from(const Environment& env);
};

class DesktopUrlProtocolRegistrar final : public UrlProtocolRegistrar {
 public:
  DesktopUrlProtocolRegistrar(std::filesystem::path exe_path, bool installed, DesktopFiles files);

  bool is_registered() const override;
  bool installed() const override { return installed_; }
  [[nodiscard]] std::expected<void, std::string> set_registered(bool on) override;

  // The desktop entry's file and its Exec line for this program.
  std::filesystem::path entry_path() const;
  std::string exec_line() const;

 private:
  std::filesystem::path exe_path_;
  bool installed_ = false;
  DesktopFiles files_;
};

// The name of the desktop entry and the scheme's association key.
inline constexpr const char* kInviteDesktopEntry = "sketvane-invite-link.desktop";
inline constexpr const char* kInviteSchemeKey = "x-scheme-handler/sketvane";

// A "CACHEDIR.TAG" file (not a folder) in `folder` or any folder above it.
bool cache_dir_tag_above(const std::filesystem::path& folder);

// The registrar for the running program; none when its path is unknown.
std::unique_ptr<UrlProtocolRegistrar> new_url_protocol_registrar(const Environment& env = Environment::system());

}  // namespace sketvane::platform
