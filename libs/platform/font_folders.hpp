#pragma once

// The folders that hold installed fonts, found the Linux way.
//
// The program was designed around "Fonts" under WINDIR and
// "Microsoft\Windows\Fonts" under LOCALAPPDATA. When those variables are set
// they are honoured as they stand (so a user or a test can point the program
// at a folder of its own); when they are not, the Linux font folders stand in
// for them.

#include <filesystem>
#include <vector>

#include "platform/folders.hpp"

namespace sketvane::platform {

// In scanning order:
// - the system folders: WINDIR/Fonts when WINDIR is set, else
//   /usr/share/fonts and /usr/local/share/fonts;
// - the user's folders: LOCALAPPDATA/Microsoft/Windows/Fonts when
//   LOCALAPPDATA is set, else $XDG_DATA_HOME/fonts (an absolute
//   XDG_DATA_HOME; default ~/.local/share/fonts) and ~/.fonts.
std::vector<std::filesystem::path> font_folders(const Environment& env = Environment::system());

}  // namespace sketvane::platform
