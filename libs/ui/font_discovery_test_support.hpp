#pragma once

// A font database of the built-in faces and a small installed folder
// (tests/data/script_fonts: DejaVu Sans for Hebrew, NanumGothic for
// Hangul), for tests that look for fallback faces without indexing the
// process's own database (other tests rely on it holding the built-in
// faces alone).

#include <mutex>
#include <string>

#include "base/test_paths.hpp"
#include "text/font_database.hpp"
#include "ui/font_discovery.hpp"

#ifndef SKETVANE_TEST_FONT_DIR
#define SKETVANE_TEST_FONT_DIR (std::filesystem::path(SKETVANE_TEST_DATA_DIR) / "script_fonts" / "Fonts")
#endif

namespace sketvane::ui::testing {

// The first family (of those asked) in the test database whose regular
// face has the character, as the process-wide database answers it.
inline FaceWithGlyph test_fonts() {
  static std::mutex mutex;
  static text::FontDatabase database = [] {
    text::FontDatabase db = text::FontDatabase::new_builtin();
    text::PendingMap scan;
    text::scan_font_dir(SKETVANE_TEST_FONT_DIR, 0, scan);
    db.merge_index(std::move(scan));
    return db;
  }();
  return [](char32_t ch, std::span<const std::string> families) -> text::FontFacePtr {
    std::lock_guard lock(mutex);
    for (const std::string& family : families) {
      text::FontFacePtr face = database.find_face(family, "Regular");
      if (face && face->charmap.contains(ch)) return face;
    }
    return nullptr;
  };
}

// Nothing is installed.
inline FaceWithGlyph no_fonts() {
  return [](char32_t, std::span<const std::string>) -> text::FontFacePtr { return nullptr; };
}

}  // namespace sketvane::ui::testing
