#pragma once

// Shared by the tests that kill a program while it saves: what the saved
// file holds, what was left beside it, and a picture large enough that a
// good share of a save is spent writing it.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "format/container.hpp"
#include "render/encode/image_encode.hpp"

namespace sketvane::engine::testing {

// The name of the first page of the document in the file; none when the
// file does not open as a document.
inline std::optional<std::string> first_page_name(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto opened = format::read_document_file(
      std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  if (!opened || opened->document.pages.empty()) return std::nullopt;
  const doc::Node* page = opened->document.node(opened->document.pages.front());
  if (!page) return std::nullopt;
  return page->name;
}

// The temporary files of saves in the folder.
inline std::vector<std::string> temporary_files(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    if (name.find(".tmp-sketvane.") != std::string::npos) names.push_back(name);
  }
  return names;
}

// Writes a side × side PNG of opaque noise (which does not compress) drawn
// from the seed; false when it could not be written.
inline bool write_noise_png(const std::filesystem::path& path, std::uint32_t side, std::uint32_t seed) {
  auto noise = render::PixelBuffer::make(side, side);
  if (!noise) return false;
  std::mt19937 bytes(seed);
  for (auto& b : noise->pixels) b = static_cast<std::uint8_t>(bytes());
  for (std::size_t i = 3; i < noise->pixels.size(); i += 4) noise->pixels[i] = 255;
  auto png = render::encode_png(*noise);
  if (!png) return false;
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(png->data()), static_cast<std::streamsize>(png->size()));
  return static_cast<bool>(out);
}

}  // namespace sketvane::engine::testing
