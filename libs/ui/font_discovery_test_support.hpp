#pragma once

// The installed fonts as the process-wide database would index them, for
// tests that look for fallback faces without indexing the process's own
// database (other tests rely on it holding the built-in faces alone).

#include <vector>

#include "platform/font_folders.hpp"
#include "text/font_database.hpp"
#include "ui/font_discovery.hpp"

namespace sketvane::ui::testing {

// Scanned once per process.
inline const std::vector<FontCandidate>& installed_candidates() {
  static const std::vector<FontCandidate> candidates = [] {
    text::FontDatabase database = text::FontDatabase::new_builtin();
    text::PendingMap scan;
    for (const auto& root : platform::font_folders()) text::scan_font_dir(root, 0, scan);
    database.merge_index(std::move(scan));
    return fallback_candidates(database);
  }();
  return candidates;
}

// The listed font that serves the group, or none.
inline const FallbackFont* font_for(const std::vector<FallbackFont>& fonts, ScriptFlags group) {
  for (const auto& font : fonts) {
    if (font.groups & group) return &font;
  }
  return nullptr;
}

}  // namespace sketvane::ui::testing
