#pragma once

// The two banners of versions and branches over the canvas: while the
// active tab previews an earlier version, which one and how old, with
// "Back to current" and "Restore this version"; while it shows a branch,
// the branch and its main file with "Review and merge". Each decides every
// frame whether to show; the version preview hides the branch banner.

#include <optional>
#include <string>

#include "ui/window_model.hpp"

namespace sketvane::ui {

class EditorApp;

void version_preview_banner(EditorApp& app, const Rect& canvas);
void branch_banner(EditorApp& app, const Rect& canvas);

// What the branch banner shows, none when it shows nothing this frame.
struct BranchBannerModel {
  std::string branch_id;
  std::string branch_name;
  std::string file_name;
  bool active = false;
  friend bool operator==(const BranchBannerModel&, const BranchBannerModel&) = default;
};
std::optional<BranchBannerModel> branch_banner_model(const EditorApp& app);

}  // namespace sketvane::ui
