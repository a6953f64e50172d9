#pragma once
// Reference pictures for the renderer's tests: tiny named scenes, each with
// a PNG under tests/data/render/. PNGs hold straight alpha (as an export
// would); comparisons are made on premultiplied values, which the round
// trip restores exactly.
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "doc/tree/document.hpp"
#include "geom/bounds.hpp"
#include "render/pixel_buffer.hpp"
#include "render/text_services.hpp"

namespace sketvane::render::testing {

// Premultiplied pixels composed over white, opaque: how a viewer shows them.
inline PixelBuffer over_white(const PixelBuffer& src) {
  PixelBuffer out = src;
  for (std::size_t i = 0; i + 3 < out.pixels.size(); i += 4) {
    const int a = src.pixels[i + 3];
    for (int c = 0; c < 3; ++c)
      out.pixels[i + c] = static_cast<std::uint8_t>(std::min(255, src.pixels[i + c] + (255 - a)));
    out.pixels[i + 3] = 255;
  }
  return out;
}

// The share of pixels with a colour channel differing by more than
// `tolerance`; 1 when the sizes differ.
inline double mismatch(const PixelBuffer& a, const PixelBuffer& b, int tolerance) {
  if (a.width != b.width || a.height != b.height) return 1.0;
  if (a.pixels.size() < 4) return 0.0;
  std::size_t bad = 0;
  for (std::size_t i = 0; i + 3 < a.pixels.size(); i += 4) {
    for (int c = 0; c < 3; ++c) {
      if (std::abs(int(a.pixels[i + c]) - int(b.pixels[i + c])) > tolerance) {
        ++bad;
        break;
      }
    }
  }
  return static_cast<double>(bad) / static_cast<double>(a.pixels.size() / 4);
}

// One scene: a document, the nodes to draw, the region and the scale.
struct Scene {
  doc::Document document{"Scene"};
  std::vector<doc::NodeId> ids;
  geom::Bounds region;
  double scale = 1;
  // Text layout for scenes with text; none draws no text.
  const TextServices* text = nullptr;
};

using SceneMaker = std::function<Scene()>;

inline std::map<std::string, SceneMaker>& scene_registry() {
  static std::map<std::string, SceneMaker> scenes;
  return scenes;
}

struct SceneRegistration {
  SceneRegistration(const char* name, SceneMaker maker) { scene_registry().emplace(name, std::move(maker)); }
};

#define SKETVANE_RENDER_SCENE(name)                                                                    \
  static ::sketvane::render::testing::Scene scene_##name();                                            \
  static const ::sketvane::render::testing::SceneRegistration scene_registration_##name(#name,         \
                                                                                        scene_##name); \
  static ::sketvane::render::testing::Scene scene_##name()

inline bool write_png(const std::filesystem::path& path, const PixelBuffer& buffer) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  bool ok = png && info;
  std::vector<std::uint8_t> straight(buffer.pixels.begin(), buffer.pixels.end());
  for (std::size_t i = 0; i + 3 < straight.size(); i += 4) {
    const unsigned a = straight[i + 3];
    for (int c = 0; c < 3; ++c)
      straight[i + c] = a == 0 ? 0 : static_cast<std::uint8_t>((straight[i + c] * 255 + a / 2) / a);
  }
  if (ok && setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, file);
    png_set_IHDR(png, info, buffer.width, buffer.height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (std::uint32_t y = 0; y < buffer.height; ++y)
      png_write_row(png, straight.data() + std::size_t{y} * buffer.width * 4);
    png_write_end(png, nullptr);
  } else {
    ok = false;
  }
  png_destroy_write_struct(&png, &info);
  std::fclose(file);
  return ok;
}

inline std::optional<PixelBuffer> read_png(const std::filesystem::path& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return std::nullopt;
  image.format = PNG_FORMAT_RGBA;
  auto out = PixelBuffer::make(image.width, image.height);
  if (!out || !png_image_finish_read(&image, nullptr, out->pixels.data(), 0, nullptr)) {
    png_image_free(&image);
    return std::nullopt;
  }
  for (std::size_t i = 0; i + 3 < out->pixels.size(); i += 4) {
    const std::uint32_t a = out->pixels[i + 3];
    for (int c = 0; c < 3; ++c) out->pixels[i + c] = mul255(out->pixels[i + c], a);
  }
  return out;
}

}  // namespace sketvane::render::testing
