#pragma once

// The desktop's file and folder dialogs, shown by the desktop's dialog
// program (zenity) as a child process, so that no toolkit of another kind
// is loaded into the editor. Each call returns when the dialog has closed;
// a cancelled dialog, and one that cannot be shown (no dialog program, no
// display), give none.

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace sketvane::platform {

struct FileDialogs {
  // The dialog program, found on PATH.
  std::string program = "zenity";

  // One filter named "Supported files" over the extensions.
  std::optional<std::string> open_file(std::string_view title, std::span<const std::string> extensions) const;
  // The suggested name in the name field, one filter named "File".
  std::optional<std::string> save_file(std::string_view title, std::string_view suggested_name,
                                       std::span<const std::string> extensions) const;
  std::optional<std::string> pick_folder(std::string_view title) const;
};

}  // namespace sketvane::platform
