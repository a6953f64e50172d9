/*
 * Plans file names without writing anything. A layer name becomes a relative path, each setting
 * adds its suffix and extension, and a set of the lower-cased names planned so far decides whether
 * a number is needed. Which file gets a number therefore depends on the order of the assets and of
 * their settings.
 */
#include "engine/export_names.hpp"

#include <map>
#include <set>

#include <fmt/format.h>

#include "base/utf8.hpp"
#include "doc/values/value_text.hpp"
#include "engine/support.hpp"

namespace sketvane::engine {

std::string_view export_extension(doc::ExportFormat format) {
  switch (format) {
    case doc::ExportFormat::Png: return "png";
    case doc::ExportFormat::Jpg: return "jpg";
    case doc::ExportFormat::Svg: return "svg";
    case doc::ExportFormat::Pdf: return "pdf";
    case doc::ExportFormat::Webp: return "webp";
  }
  return "png";
}

std::string export_base_name(std::string_view layer_name) {
  std::string out;
  std::size_t pieces = 0;
  std::size_t pos = 0;
  // `pos` may equal the size, so a name ending in '/' still gets a last, empty piece; the step
  // past the end then stops the loop.
  while (pieces < kExportNamePieces && pos <= layer_name.size()) {
    std::size_t slash = layer_name.find('/', pos);
    if (slash == std::string_view::npos) slash = layer_name.size();
    std::string safe = sanitize_file_name(layer_name.substr(pos, slash - pos), kFileNameLimit);
    std::string_view piece = base::utf8::trim_white_space(safe);
    while (!piece.empty() && piece.back() == '.') piece.remove_suffix(1);
    // With its trailing dots gone a piece can't be "..", and one left empty adds no separator and
    // doesn't count towards the limit.
    if (!piece.empty()) {
      if (!out.empty()) out.push_back('/');
      out.append(piece);
      ++pieces;
    }
    pos = slash + 1;
  }
  if (out.empty()) return "Untitled";
  return out;
}

std::vector<PlannedExportFile> export_layers_files(const std::vector<ExportAsset>& assets,
                                                   const doc::Document& document) {
  std::vector<PlannedExportFile> files;
  std::set<std::string, std::less<>> used;
  // Where the search for a free number resumes for each lower-cased name:
  // names are only ever added, so every number below it is still taken.
  std::map<std::string, std::uint64_t, std::less<>> next_number;
  for (const ExportAsset& asset : assets) {
    const doc::Node* node = document.node(asset.node);
    if (node == nullptr) continue;
    const std::string base = export_base_name(node->name);
    for (const doc::ExportSetting& setting : asset.settings) {
      if (files.size() >= kExportFileLimit) return files;
      const std::string stem = base + sanitize_file_name(doc::export_suffix(setting), kFileNameLimit);
      const std::string_view ext = export_extension(setting.format);
      std::string candidate = fmt::format("{}.{}", stem, ext);
      std::string key = base::utf8::to_lower(candidate);
      if (used.contains(key)) {
        // The counter belongs to the unnumbered name, yet each try is checked against all planned
        // names. With the stems "Home", "Home 2" and "home" as png, the third finds "home 2.png"
        // taken and becomes "home 3.png".
        std::uint64_t& n = next_number.try_emplace(key, 2).first->second;
        do {
          candidate = fmt::format("{} {}.{}", stem, n++, ext);
          key = base::utf8::to_lower(candidate);
        } while (used.contains(key));
      }
      used.insert(std::move(key));
      files.push_back({asset.node, setting, std::move(candidate)});
    }
  }
  return files;
}

}  // namespace sketvane::engine
