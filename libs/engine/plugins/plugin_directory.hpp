#pragma once

// The engine's side of a team server's plugin directory, below the
// commands: a plugin folder packed into a one-file bundle for publishing,
// and a downloaded plugin written into the plugins folder so that a
// half-written plugin never replaces a working one.

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "engine/core/engine.hpp"
#include "engine/plugins/plugins.hpp"

namespace sketvane::engine {

// The command whose argument errors packing reports.
inline constexpr std::string_view kDirectoryPublish = "plugin.directory.publish";
// The largest asset file a plugin folder may hold.
inline constexpr std::size_t kAssetFileMaxBytes = 32 * 1024 * 1024;
// The manifest file of a plugin folder.
inline constexpr std::string_view kPluginManifestFile = "sketvane-plugin.json";
// What a directory install names the module it writes.
inline constexpr std::string_view kDirectoryModuleFile = "module.wasm";

// The address cut before its first "?": a "?key=…" query never reaches a
// listing, a preference, a result or a log.
std::string server_without_query(std::string_view address);

// SHA-256 of the bytes as 64 lowercase hexadecimal digits, or the digest
// library's failure.
[[nodiscard]] std::expected<std::string, std::string> sha256_hex(std::span<const std::uint8_t> bytes);

// The folder a directory install of this plugin id lives in, inside the
// plugins folder: the first 32 digits of the id's SHA-256.
[[nodiscard]] std::expected<std::string, std::string> directory_folder_name(std::string_view plugin_id);

// Reads a plugin folder (or its manifest file, of any name) into a bundle:
// the manifest text exactly as read, the module it names and the regular
// files of "assets" beside it, in byte order of their names.
[[nodiscard]] std::expected<PluginBundle, CommandError> pack_plugin_folder(std::string_view path);

// Writes the plugin's folder in the engine's plugins folder through a
// sibling "<name>.partial" folder renamed over it at the end; the earlier
// installation survives every failure before it is removed for the rename.
// Answers the written manifest file's path, none when the engine keeps no
// plugins folder, or the reason it failed. `manifest` is written as it is
// (the caller has set its `main`).
[[nodiscard]] std::expected<std::optional<std::string>, std::string> write_downloaded_plugin(
    const Engine& engine, const Manifest& manifest, const PluginBundle& bundle);

}  // namespace sketvane::engine
