#include "engine/core/library_cache.hpp"

#include <filesystem>
#include <fstream>
#include <system_error>
#include <utility>

#include <fmt/format.h>

#include "base/quote_input.hpp"
#include "engine/core/services.hpp"

namespace sketvane::engine {

namespace {

constexpr std::string_view kNotFetched = "the library hasn't been fetched from its server yet";
constexpr std::size_t kReadBuffer = 8192;

// The text a reference has in messages: as the caller passed it, quoted.
std::string path_text(std::string_view reference) { return base::quote_input(reference); }

LibraryResult read_library_file(const LibraryServices& services, const std::filesystem::path& path,
                                std::string_view reference) {
  // A buffered reader of a fixed size, set before opening to take effect;
  // the buffer outlives the stream.
  char buffer[kReadBuffer];
  std::ifstream file;
  file.rdbuf()->pubsetbuf(buffer, sizeof buffer);
  file.open(path, std::ios::binary);
  if (!file) {
    std::error_code ec(errno, std::generic_category());
    return std::unexpected(fmt::format("{}: {}", path_text(reference), ec.message()));
  }
  if (!services.read_file)
    return std::unexpected(fmt::format("{}: library files can't be read in this program", path_text(reference)));
  LibraryServices::Read read = services.read_file(file);
  if (!read) return std::unexpected(fmt::format("{}: {}", path_text(reference), read.error()));
  if (!*read)
    return std::unexpected(fmt::format(
        "{} has no published library: open it and publish it first (Libraries \u25b8 Publish library\u2026)",
        path_text(reference)));
  return std::make_shared<const doc::PublishedLibrary>(std::move(**read));
}

}  // namespace

bool is_server_link(std::string_view text) {
  // People paste links with blanks before them and type schemes in capitals.
  const std::size_t start = text.find_first_not_of(" \t\n\r\f\v");
  if (start == std::string_view::npos) return false;
  const std::string_view rest = text.substr(start);
  auto starts = [&](std::string_view prefix) {
    if (rest.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
      const char c = rest[i];
      const char lower = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
      if (lower != prefix[i]) return false;
    }
    return true;
  };
  return starts("sketvane://") || starts("ws://") || starts("wss://");
}

std::string hide_link_token(std::string_view text) {
  if (!is_server_link(text)) return std::string(text);
  return hide_token_value(text);
}

std::string hide_token_value(std::string_view text) {
  constexpr std::string_view kToken = "token=";
  const std::size_t at = text.find(kToken);
  if (at == std::string_view::npos) return std::string(text);
  const std::size_t value = at + kToken.size();
  const std::size_t end = text.find('&', value);
  std::string out(text.substr(0, value));
  out += "\u2026";
  if (end != std::string_view::npos) out += text.substr(end);
  return out;
}

void cache_insert(LibraryCache& cache, std::string_view key, LibraryCacheEntry entry) {
  auto it = cache.find(std::string(key));
  if (it != cache.end()) {
    it->second = std::move(entry);
    return;
  }
  if (cache.size() >= kLibraryCacheMax) cache.clear();
  cache.emplace(std::string(key), std::move(entry));
}

void cache_library(LibraryCache& cache, std::string_view link, LibraryResult result) {
  cache_insert(cache, link, LibraryCacheEntry{.stamp = std::nullopt, .result = std::move(result)});
}

LibraryResult load_library(LibraryCache& cache, const LibraryServices& services, std::string_view reference,
                           std::uint64_t limit) {
  const std::string key(reference);
  if (is_server_link(reference)) {
    auto it = cache.find(key);
    if (it == cache.end()) return std::unexpected(std::string(kNotFetched));
    return it->second.result;
  }

  const std::filesystem::path path(key);
  std::error_code ec;
  // The entry itself, not what a link names: a link is refused.
  const auto status = std::filesystem::symlink_status(path, ec);
  if (ec) {
    LibraryResult error = std::unexpected(fmt::format("{}: {}", path_text(key), ec.message()));
    cache_insert(cache, key, {.stamp = std::nullopt, .result = error});
    return error;
  }
  if (!std::filesystem::is_regular_file(status)) {
    LibraryResult error = std::unexpected(path_text(key) + " is not a file");
    cache_insert(cache, key, {.stamp = std::nullopt, .result = error});
    return error;
  }
  const std::uint64_t size = std::filesystem::file_size(path, ec);
  const auto modified = ec ? std::filesystem::file_time_type{} : std::filesystem::last_write_time(path, ec);
  if (ec) {
    LibraryResult error = std::unexpected(fmt::format("{}: {}", path_text(key), ec.message()));
    cache_insert(cache, key, {.stamp = std::nullopt, .result = error});
    return error;
  }
  if (size > limit)
    return std::unexpected(fmt::format("{} is too large to use as a library (the limit is {} MB)", key,
                                       limit / 1'048'576));

  const FileStamp stamp{.size = size, .modified = static_cast<std::int64_t>(modified.time_since_epoch().count())};
  if (auto it = cache.find(key); it != cache.end() && it->second.stamp == stamp) return it->second.result;

  LibraryResult result = read_library_file(services, path, reference);
  cache_insert(cache, key, {.stamp = stamp, .result = result});
  return result;
}

}  // namespace sketvane::engine
