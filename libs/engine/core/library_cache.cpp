#include "engine/core/library_cache.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <istream>
#include <span>
#include <streambuf>
#include <utility>

#include <fmt/format.h>

#include "base/bounded_read.hpp"
#include "base/quote_input.hpp"
#include "engine/core/services.hpp"

namespace sketvane::engine {

namespace {

constexpr std::string_view kNotFetched = "the library hasn't been fetched from its server yet";
constexpr std::size_t kReadBuffer = 8192;

// The text a reference has in messages: as the caller passed it, quoted.
std::string path_text(std::string_view reference) { return base::quote_input(reference); }

std::string too_large_text(std::string_view reference, std::uint64_t limit) {
  return fmt::format("{} is too large to use as a library (the limit is {} MB)", reference, limit / 1'048'576);
}

// The library file's error as the library panel shows it.
std::string open_error_text(const base::BoundedReadError& error, std::string_view reference, std::uint64_t limit) {
  switch (error.kind) {
    case base::BoundedReadError::Kind::TooLarge:
      return too_large_text(reference, limit);
    case base::BoundedReadError::Kind::NotAFile:
      return path_text(reference) + " is not a file";
    case base::BoundedReadError::Kind::System:
      break;
  }
  // The name itself must be a file: a folder or a link is not one.
  if (error.system == ELOOP || error.system == EISDIR) return path_text(reference) + " is not a file";
  return fmt::format("{}: {}", path_text(reference), error.reason);
}

// The opened file as the reader's stream: it ends one byte past the limit
// however much the file holds by then, and says so.
class BoundedFileStream : public std::streambuf {
 public:
  BoundedFileStream(const base::BoundedFile& file, std::uint64_t limit) : file_(file), limit_(limit) {}
  bool too_large() const { return offset_ > limit_; }
  bool failed() const { return failed_; }

 protected:
  int_type underflow() override {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    if (offset_ > limit_) return traits_type::eof();
    const std::uint64_t room = limit_ + 1 - offset_;
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(buffer_.size(), room));
    const auto got = file_.read_at(offset_, std::span(reinterpret_cast<std::uint8_t*>(buffer_.data()), want));
    if (!got || *got == 0) {
      failed_ = !got;
      return traits_type::eof();
    }
    offset_ += *got;
    setg(buffer_.data(), buffer_.data(), buffer_.data() + *got);
    return traits_type::to_int_type(*gptr());
  }

 private:
  const base::BoundedFile& file_;
  std::uint64_t limit_;
  std::uint64_t offset_ = 0;
  bool failed_ = false;
  std::array<char, kReadBuffer> buffer_{};
};

LibraryResult read_library_file(const LibraryServices& services, const base::BoundedFile& file,
                                std::string_view reference, std::uint64_t limit) {
  if (!services.read_file)
    return std::unexpected(fmt::format("{}: library files can't be read in this program", path_text(reference)));
  BoundedFileStream buffer(file, limit);
  std::istream stream(&buffer);
  LibraryServices::Read read = services.read_file(stream);
  // It grew past the limit since it was opened.
  if (buffer.too_large()) return std::unexpected(too_large_text(reference, limit));
  if (buffer.failed()) return std::unexpected(fmt::format("{}: the file couldn't be read", path_text(reference)));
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

  // Checked on the opened file: a name swapped for a link, a pipe or a
  // file that grows after a check of the path is never read past the limit.
  auto file = base::BoundedFile::open(key, {.limit = limit, .what = "a library file", .no_follow = true});
  if (!file) {
    LibraryResult error = std::unexpected(open_error_text(file.error(), key, limit));
    // A file too large is refused before it is read, and not kept.
    if (file.error().kind != base::BoundedReadError::Kind::TooLarge)
      cache_insert(cache, key, {.stamp = std::nullopt, .result = error});
    return error;
  }
  const auto modified = std::chrono::file_clock::from_sys(
      std::chrono::sys_time<std::chrono::nanoseconds>(std::chrono::nanoseconds(file->modified_ns())));
  const FileStamp stamp{.size = file->size(), .modified = static_cast<std::int64_t>(modified.time_since_epoch().count())};
  if (auto it = cache.find(key); it != cache.end() && it->second.stamp == stamp) return it->second.result;

  LibraryResult result = read_library_file(services, *file, reference, limit);
  cache_insert(cache, key, {.stamp = stamp, .result = result});
  return result;
}

}  // namespace sketvane::engine
