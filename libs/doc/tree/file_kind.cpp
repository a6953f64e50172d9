#include "doc/tree/file_kind.hpp"

#include <array>
#include <string>

namespace sketvane::doc {
namespace {

// The last component of a path, separators of both systems alike.
std::string_view file_name_of(std::string_view path) {
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace

FileKind file_kind_from_extension(std::string_view path) {
  const std::string_view name = file_name_of(path);
  if (name.empty() || name == "..") return FileKind::Other;
  const std::size_t dot = name.rfind('.');
  // No dot, or only a leading one (".fig" is a hidden file's name).
  if (dot == std::string_view::npos || dot == 0) return FileKind::Other;
  const std::string_view raw = name.substr(dot + 1);
  // Longer than any known extension: no need to look further.
  if (raw.empty() || raw.size() > kDocumentExtension.size()) return FileKind::Other;
  std::string ext(raw);
  for (char& c : ext) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  if (ext == "fig") return FileKind::Fig;
  if (ext == "svg") return FileKind::Svg;
  if (ext == kDocumentExtension) return FileKind::Document;
  static constexpr std::array<std::string_view, 8> kImages = {"png", "jpg",  "gif",  "bmp",
                                                              "tif", "jpeg", "webp", "tiff"};
  for (std::string_view image : kImages) {
    if (ext == image) return FileKind::Image;
  }
  return FileKind::Other;
}

}  // namespace sketvane::doc
