#pragma once

// The Inspect tab's Assets section: what a developer can export from the
// whole selection (layers with export settings, small icons, images), one
// row per asset that exports it and the assets nested in it, and a header
// button that exports them all.

#include <span>

#include "doc/tree/document.hpp"

namespace sketvane::ui {
class EditorApp;
}

namespace sketvane::ui::dev_mode {

inline constexpr float kAssetRowHeight = 26.0f;
// An asset's name is cut this far from the row's left edge; its
// descriptions start at 96 points.
inline constexpr float kAssetNameEnd = 92.0f;
inline constexpr float kAssetDescriptionsLeft = 96.0f;

void assets_section(EditorApp& app, const doc::Document& document, std::span<const doc::NodeId> ids);

}  // namespace sketvane::ui::dev_mode
