#include "output_writer.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <system_error>

#include "base/atomic_file.hpp"
#include "base/json/reader.hpp"
#include "base/quote_input.hpp"
#include "base/json/writer.hpp"
#include "base/utf8.hpp"
#include "engine/files/save_file.hpp"
#include "files.hpp"
#include "format/container.hpp"
#include "format/envelope.hpp"

namespace sketvane::cli::files {

namespace json = base::json;

namespace {

// The picture and foreign formats come with the renderer and exporters.
Failed not_in_this_build(std::string_view extension) {
  return Failed{fmt::format("writing .{} files is not available in this build yet", extension)};
}

void write(std::FILE* stream, std::string_view text) { (void)std::fwrite(text.data(), 1, text.size(), stream); }

// The system's reason of an atomic write's error text ("{path}: {reason}").
std::string_view reason_of(std::string_view error) {
  const auto colon = error.rfind(": ");
  return colon == std::string_view::npos ? error : error.substr(colon + 2);
}

}  // namespace

std::string output_extension(std::string_view path) {
  const auto slash = path.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  if (name == "..") return {};
  const auto dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return {};
  const std::string_view extension = name.substr(dot + 1);
  if (!base::utf8::is_valid(extension)) return {};
  std::string lower(extension);
  std::ranges::transform(lower, lower.begin(),
                         [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
  return lower;
}

std::expected<void, Failed> write_file(const std::string& path, std::string_view bytes) {
  const std::filesystem::path parent = std::filesystem::path(path).parent_path();
  if (!parent.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(parent, ec);
    if (ec) return std::unexpected(Failed{fmt::format("{}: {}", parent.string(), ec.message())});
  }
  auto wrote = base::write_file_atomic(path, bytes);
  if (!wrote) return std::unexpected(Failed{fmt::format("{}: {}", path, reason_of(wrote.error()))});
  return {};
}

std::expected<std::string, Failed> document_json(const doc::Document& document) {
  auto text = format::document_text(document);
  if (!text) return std::unexpected(Failed{text.error().text()});
  // Read back into a value, whose objects keep their members in key order.
  auto value = json::parse(*text);
  if (!value) return std::unexpected(Failed{value.error().to_string()});
  return json::to_pretty_string(*value);
}

std::expected<std::string, Failed> own_file_bytes(const doc::Document& document) {
  const auto thumbnail = engine::render_thumbnail(document);
  std::optional<std::span<const std::uint8_t>> thumbnail_view;
  if (thumbnail) thumbnail_view = std::span<const std::uint8_t>(*thumbnail);
  auto bytes = format::write_document_file(document, thumbnail_view, {}, {});
  if (!bytes) return std::unexpected(Failed{bytes.error().text()});
  return std::string(bytes->begin(), bytes->end());
}

std::expected<void, CliOutcome> write_output(const doc::Document& document, doc::NodeId,
                                             const std::string& output) {
  const std::string extension = output_extension(output);
  std::expected<std::string, Failed> bytes;
  if (extension == "json") {
    bytes = document_json(document);
  } else if (extension == "sketvane") {
    bytes = own_file_bytes(document);
  } else if (extension == "svg" || extension == "png" || extension == "jpg" || extension == "jpeg" ||
             extension == "webp" || extension == "pdf" || extension == "fig") {
    return std::unexpected(not_in_this_build(extension));
  } else {
    return std::unexpected(Usage{fmt::format(
        "unknown output format `.{}` (sketvane, json, svg, png, jpg, webp, pdf, fig)", base::quote_input(extension))});
  }
  if (!bytes) return std::unexpected(bytes.error());
  if (auto wrote = write_file(output, *bytes); !wrote) return std::unexpected(wrote.error());
  return {};
}

CliOutcome convert(const std::string& input, const std::string& output, std::FILE* out) {
  auto document = open_input(input);
  if (!document) return document.error();
  const auto& pages = document->pages;
  std::optional<doc::NodeId> page = document->current_page;
  if (!page || std::ranges::find(pages, *page) == pages.end()) {
    if (pages.empty()) return Failed{"the document has no pages"};
    page = pages.front();
  }
  if (auto wrote = write_output(*document, *page, output); !wrote) return wrote.error();
  write(out, output + "\n");
  return Done{0};
}

}  // namespace sketvane::cli::files
