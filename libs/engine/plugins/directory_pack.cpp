// Packing a plugin as its author keeps it on disk into a one-file bundle:
// the manifest file, the module it names and the files of "assets" beside
// it. Nothing is read past a limit: the asset count is checked before any
// asset file is opened, and each file's size before it is read.

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "base/utf8.hpp"
#include "engine/plugins/plugin_directory.hpp"
#include "engine/plugins/manifest_file_p.hpp"
#include "engine/plugins/plugin_host.hpp"

namespace sketvane::engine {

namespace fs = std::filesystem;

namespace {

CommandError invalid(std::string detail) { return CommandError::invalid_params_with(kDirectoryPublish, std::move(detail)); }

struct AssetFile {
  std::string name;
  fs::path path;
};

// The regular files (links followed) of `folder`, by name in byte order; a
// folder that cannot be listed has none, and an entry whose metadata cannot
// be read is passed over.
std::vector<AssetFile> asset_files(const fs::path& folder) {
  std::vector<AssetFile> out;
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return out;
  for (const fs::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) break;
    std::error_code status_ec;
    const fs::file_status status = it->status(status_ec);
    if (status_ec || !fs::is_regular_file(status)) continue;
    out.push_back({it->path().filename().string(), it->path()});
  }
  std::ranges::sort(out, {}, &AssetFile::name);
  return out;
}

}  // namespace

namespace plugin_host_detail {

std::expected<ManifestFile, CommandError> read_manifest_file(std::string_view given, std::string_view command) {
  const std::string trimmed(base::utf8::trim_white_space(given));
  std::error_code ec;
  fs::path path = fs::absolute(fs::path(trimmed), ec);
  if (ec) path = fs::path(trimmed);
  if (fs::is_directory(path, ec)) path /= std::string(kPluginManifestFile);
  auto bytes = read_text_file(path.string(), kManifestMaxBytes);
  if (!bytes) return std::unexpected(std::move(bytes.error()));
  std::string text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  if (!base::utf8::is_valid(text))
    return std::unexpected(CommandError::invalid_params(command, "the manifest isn't UTF-8 text"));
  auto manifest = check_manifest(text);
  if (!manifest) return std::unexpected(CommandError::invalid_params_with(command, std::move(manifest.error())));
  auto module = read_plugin_file(path.string(), *manifest);
  if (!module) return std::unexpected(std::move(module.error()));
  return ManifestFile{
      .path = std::move(path), .text = std::move(text), .manifest = std::move(*manifest), .module = std::move(*module)};
}

}  // namespace plugin_host_detail

std::expected<PluginBundle, CommandError> pack_plugin_folder(std::string_view given) {
  auto file = plugin_host_detail::read_manifest_file(given, kDirectoryPublish);
  if (!file) return std::unexpected(std::move(file.error()));
  const fs::path& path = file->path;
  PluginBundle bundle{.manifest = std::move(file->text), .module = std::move(file->module), .assets = {}};
  if (!path.has_parent_path()) return bundle;
  const std::vector<AssetFile> files = asset_files(path.parent_path() / "assets");
  if (files.size() > kBundleMaxAssets)
    return std::unexpected(invalid(fmt::format("a plugin's assets folder holds at most {} files", kBundleMaxAssets)));
  for (const AssetFile& file : files) {
    if (auto named = check_asset_name(file.name); !named) return std::unexpected(invalid(std::move(named.error())));
    auto data = read_text_file(file.path.string(), kAssetFileMaxBytes);
    if (!data) return std::unexpected(std::move(data.error()));
    bundle.assets.push_back({.name = file.name, .data = std::move(*data)});
  }
  return bundle;
}

}  // namespace sketvane::engine
