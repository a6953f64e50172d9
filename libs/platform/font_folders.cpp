/*
 * Builds the list of font folders from the environment alone, system folders before the user's; it
 * does not check that they exist.
 */
#include "platform/font_folders.hpp"

namespace sketvane::platform {

namespace fs = std::filesystem;

std::vector<fs::path> font_folders(const Environment& env) {
  std::vector<fs::path> out;
  if (auto windir = env.variable("WINDIR")) {
    out.push_back(fs::path(*windir) / "Fonts");
  } else {
    out.emplace_back("/usr/share/fonts");
    out.emplace_back("/usr/local/share/fonts");
  }
  if (auto local = env.variable("LOCALAPPDATA")) {
    out.push_back(fs::path(*local) / "Microsoft" / "Windows" / "Fonts");
    // LOCALAPPDATA replaces both user folders, so ~/.fonts is left out as well.
    return out;
  }
  auto home = home_folder(env);
  if (auto xdg = env.variable("XDG_DATA_HOME"); xdg && !xdg->empty() && fs::path(*xdg).is_absolute()) {
    out.push_back(fs::path(*xdg) / "fonts");
  } else if (home) {
    out.push_back(*home / ".local" / "share" / "fonts");
  }
  // Added even when XDG_DATA_HOME supplied the folder before it; without a home folder it is left
  // out.
  if (home) out.push_back(*home / ".fonts");
  return out;
}

}  // namespace sketvane::platform
