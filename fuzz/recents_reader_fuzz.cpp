// The home screen's recent-files reader over any file on disk: the first
// byte picks the file name's extension (a picture, an own document, a
// ".fig" archive or something else), the rest are the file's bytes. Its
// metadata must say the file exists, and a thumbnail read must keep its
// promised shape (within the reader's side, one RGBA quadruple per pixel)
// with a page colour the cards can draw.

#include <unistd.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "fuzz_check.hpp"
#include "ui/home/recents_reader.hpp"

namespace ui = sketvane::ui;
namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  static constexpr std::array<std::string_view, 5> kExtensions = {".png", ".sketvane", ".fig", ".jpg", ".txt"};
  const fs::path path = fs::temp_directory_path() /
                        ("sketvane-recents-fuzz-" + std::to_string(::getpid()) +
                         std::string(kExtensions[data[0] % kExtensions.size()]));
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
    if (!out) return 0;
  }
  const ui::RecentsReply meta = ui::answer_recents_request({.path = path.string(), .thumbnail = false, .modified = {}});
  SKETVANE_FUZZ_CHECK(meta.meta.exists);
  SKETVANE_FUZZ_CHECK(!meta.thumbnail);
  const ui::RecentsReply thumb =
      ui::answer_recents_request({.path = path.string(), .thumbnail = true, .modified = meta.meta.modified});
  SKETVANE_FUZZ_CHECK(thumb.thumbnail && thumb.modified == meta.meta.modified);
  if (const auto& image = thumb.picture.image) {
    SKETVANE_FUZZ_CHECK(image->width >= 1 && image->width <= ui::kRecentsThumbnailSide);
    SKETVANE_FUZZ_CHECK(image->height >= 1 && image->height <= ui::kRecentsThumbnailSide);
    SKETVANE_FUZZ_CHECK(image->pixels.size() == std::size_t{image->width} * image->height * 4);
  }
  if (const auto& c = thumb.picture.background) (void)ui::color_from_rgba(c->r, c->g, c->b, c->a);
  std::error_code ignored;
  fs::remove(path, ignored);
  return 0;
}
