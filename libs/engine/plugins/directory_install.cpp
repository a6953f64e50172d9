// Writing a plugin downloaded from a directory into the plugins folder.
// Everything goes into "<name>.partial" first; only a complete folder is
// renamed over "<name>", so the earlier installation stays whole until the
// new one is ready. Asset names are checked again here, right where they
// become paths, so no write can leave the partial folder.

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>
#include <utility>

#include <fmt/format.h>

#include "base/hash.hpp"
#include "base/utf8.hpp"
#include "engine/json/manifest_json.hpp"
#include "engine/plugins/plugin_directory.hpp"

namespace sketvane::engine {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kFolderNameDigits = 32;

// A failed step, with the system's reason.
struct WriteFailure {
  std::string reason;
};

std::string system_reason(int error) { return std::generic_category().message(error); }

std::expected<void, WriteFailure> write_whole_file(const fs::path& path, std::span<const std::uint8_t> bytes) {
  struct Closer {
    void operator()(std::FILE* f) const { std::fclose(f); }
  };
  errno = 0;
  std::unique_ptr<std::FILE, Closer> file(std::fopen(path.c_str(), "wbx"));
  if (!file) return std::unexpected(WriteFailure{system_reason(errno ? errno : EIO)});
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file.get()) != bytes.size())
    return std::unexpected(WriteFailure{system_reason(errno ? errno : EIO)});
  if (std::fflush(file.get()) != 0) return std::unexpected(WriteFailure{system_reason(errno ? errno : EIO)});
  if (std::fclose(file.release()) != 0) return std::unexpected(WriteFailure{system_reason(errno ? errno : EIO)});
  return {};
}

std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

std::expected<void, WriteFailure> fill_partial(const fs::path& partial, const Manifest& manifest,
                                               const PluginBundle& bundle) {
  std::error_code ec;
  fs::create_directories(partial, ec);
  if (ec) return std::unexpected(WriteFailure{ec.message()});
  if (auto w = write_whole_file(partial / std::string(kDirectoryModuleFile), bundle.module); !w) return w;
  if (!bundle.assets.empty()) {
    const fs::path assets = partial / "assets";
    fs::create_directory(assets, ec);
    if (ec) return std::unexpected(WriteFailure{ec.message()});
    for (const BundleAsset& asset : bundle.assets) {
      if (auto named = check_asset_name(asset.name); !named) return std::unexpected(WriteFailure{named.error()});
      if (auto w = write_whole_file(assets / asset.name, asset.data); !w) return w;
    }
  }
  std::string text;
  text.reserve(kManifestBufferStart);
  plugin_manifest_to_json(manifest, text);
  if (text.empty()) return std::unexpected(WriteFailure{"the manifest couldn't be written as JSON"});
  return write_whole_file(partial / std::string(kPluginManifestFile), bytes_of(text));
}

}  // namespace

std::string server_without_query(std::string_view address) {
  return std::string(address.substr(0, address.find('?')));
}

std::expected<std::string, std::string> sha256_hex(std::span<const std::uint8_t> bytes) {
  auto digest = base::sha256(std::as_bytes(bytes));
  if (!digest) return std::unexpected(std::move(digest.error().message));
  return base::to_hex(*digest);
}

std::expected<std::string, std::string> directory_folder_name(std::string_view plugin_id) {
  auto hex = sha256_hex(bytes_of(plugin_id));
  if (!hex) return hex;
  hex->resize(kFolderNameDigits);
  return hex;
}

std::expected<std::optional<std::string>, std::string> write_downloaded_plugin(const Engine& engine,
                                                                               const Manifest& manifest,
                                                                               const PluginBundle& bundle) {
  if (!engine.plugins_folder) return std::optional<std::string>();
  const fs::path root(*engine.plugins_folder);
  std::string scratch;
  const std::string shown_root(base::utf8::lossy(root.string(), scratch));
  const auto failed = [&](std::string_view reason) { return fmt::format("couldn't write it to {}: {}", shown_root, reason); };
  auto name = directory_folder_name(manifest.id);
  if (!name) return std::unexpected(failed(name.error()));
  const fs::path final_folder = root / *name;
  const fs::path partial = root / (*name + ".partial");
  const fs::path replaced = root / (*name + ".replaced");

  // Leftovers of an install that died half-way go first.
  std::error_code ec;
  fs::remove_all(partial, ec);
  fs::remove_all(replaced, ec);

  const auto abandon = [&](std::string_view reason) {
    std::error_code ignored;
    fs::remove_all(partial, ignored);
    return std::unexpected(failed(reason));
  };
  if (auto filled = fill_partial(partial, manifest, bundle); !filled) return abandon(filled.error().reason);
  // The earlier installation is moved aside whole (a link in its place is
  // moved as a link) and deleted only once the new one is in place, so a
  // failure at any step leaves it as it was.
  const fs::file_status existing = fs::symlink_status(final_folder, ec);
  const bool had_earlier = !ec && fs::exists(existing);
  if (had_earlier) {
    fs::rename(final_folder, replaced, ec);
    if (ec) return abandon(ec.message());
  }
  fs::rename(partial, final_folder, ec);
  if (ec) {
    std::error_code ignored;
    if (had_earlier) fs::rename(replaced, final_folder, ignored);
    return abandon(ec.message());
  }
  if (had_earlier) fs::remove_all(replaced, ec);
  const fs::path written = final_folder / std::string(kPluginManifestFile);
  return std::optional<std::string>(std::string(base::utf8::lossy(written.string(), scratch)));
}

}  // namespace sketvane::engine
