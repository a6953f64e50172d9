#pragma once

// Reading a plugin as its author keeps it on disk, shared by importing and
// by packing for a directory.

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/engine.hpp"
#include "engine/json/plugin_manifest.hpp"

namespace sketvane::engine::plugin_host_detail {

struct ManifestFile {
  std::filesystem::path path;
  // The file's text exactly as read.
  std::string text;
  Manifest manifest;
  std::vector<std::uint8_t> module;
};

// The manifest file `given` names (trimmed and made absolute; a folder
// means its "sketvane-plugin.json"), checked as UTF-8 and as a manifest,
// whose refusals are InvalidParams of `command`, and the module it names.
[[nodiscard]] std::expected<ManifestFile, CommandError> read_manifest_file(std::string_view given,
                                                                         std::string_view command);

}  // namespace sketvane::engine::plugin_host_detail
