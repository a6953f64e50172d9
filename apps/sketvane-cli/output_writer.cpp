/*
 * Turns a document into the bytes of one output format and puts them on disk. write_output picks a
 * maker by the path's extension, holds its result in memory and only then calls write_file, so a
 * document that can't be turned into the format never gets that far. JSON is the one format with
 * side files, and its images go out between those two steps. convert loads the input, settles on a
 * page and hands both to write_output. The makers report Failed, which write_output passes on as a
 * CliOutcome, next to its own Usage for an unknown extension.
 */
#include "output_writer.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <system_error>

#include "base/atomic_file.hpp"
#include "base/bounded_read.hpp"
#include "base/json/reader.hpp"
#include "base/json/writer.hpp"
#include "base/quote_input.hpp"
#include "base/utf8.hpp"
#include "doc/values/image_key.hpp"
#include "engine/core/library_texts.hpp"
#include "engine/files/open_file.hpp"
#include "engine/files/save_file.hpp"
#include "engine/support/command_helpers.hpp"
#include "export.hpp"
#include "files.hpp"
#include "format/container.hpp"
#include "format/envelope.hpp"
#include "render/encode/image_encode.hpp"
#include "svg/export/svg_export.hpp"

namespace sketvane::cli::files {

namespace json = base::json;

namespace {

// The page's layers as SVG, in sRGB (a Display P3 document is converted on
// a copy), text outlined and strokes simplified.
std::expected<std::string, Failed> svg_bytes(const doc::Document& document, doc::NodeId page) {
  // Declared outside the branch because `source` may point into it until the export is done. A
  // document already in sRGB is exported without a copy.
  std::optional<doc::Document> copy;
  const doc::Document* source = &document;
  if (document.color_profile != doc::ColorProfile::Srgb) {
    copy.emplace(document);
    copy->set_color_profile(doc::ColorProfile::Srgb, true);
    source = &*copy;
  }
  const std::vector<doc::NodeId> ids = page_children(*source, page);
  svg::SvgExportOptions options;
  options.outline_text = true;
  options.simplify_stroke = true;
  auto text = svg::export_svg(*source, ids, options);
  if (text) return std::move(*text);
  if (const auto* deep = std::get_if<svg::svg_export_error::TooDeep>(&text.error().value))
    return std::unexpected(Failed{engine::layer_export_error_message({engine::LayerExportError::TooDeep{deep->root, deep->layer}})});
  return std::unexpected(Failed{"nothing to export"});
}

std::expected<std::string, Failed> picture_bytes(const doc::Document& document, doc::NodeId page,
                                                 doc::ExportFormat format) {
  auto pixels = render_page(document, page, 1);
  if (!pixels) return std::unexpected(pixels.error());
  // The document's profile goes to the encoder here, whereas svg_bytes converts to sRGB first.
  auto bytes = render::encode_image(*pixels, format, document.color_profile);
  if (!bytes) return std::unexpected(Failed{bytes.error()});
  return std::string(bytes->begin(), bytes->end());
}

void write(std::FILE* stream, std::string_view text) { (void)std::fwrite(text.data(), 1, text.size(), stream); }

}  // namespace

std::string output_extension(std::string_view path) {
  const auto slash = path.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  if (name == "..") return {};
  const auto dot = name.rfind('.');
  // A dot at position 0 starts a hidden file's name, not an extension: ".sketvane" gives "", while
  // "a..b" has its last dot at 2 and gives "b".
  if (dot == std::string_view::npos || dot == 0) return {};
  const std::string_view extension = name.substr(dot + 1);
  if (!base::utf8::is_valid(extension)) return {};
  std::string lower(extension);
  // Only the bytes A to Z change, whatever the locale, so the bytes of a multi-byte UTF-8
  // character pass through whole.
  std::ranges::transform(lower, lower.begin(),
                         [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
  return lower;
}

std::expected<void, Failed> write_file(const std::string& path, std::string_view bytes) {
  const std::filesystem::path parent = std::filesystem::path(path).parent_path();
  // A bare name such as "out.json" has an empty parent, and there is no folder to make.
  if (!parent.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(parent, ec);
    // Named by the file asked for: the folder alone would not say which
    // output failed.
    if (ec) {
      return std::unexpected(
          Failed{fmt::format("{}: can't make its folder {}: {}", path, parent.string(), ec.message())});
    }
  }
  auto wrote = base::write_file_atomic(path, bytes);
  if (!wrote) return std::unexpected(Failed{engine::save_error_text(path, wrote.error())});
  return {};
}

std::expected<std::string, Failed> json_file_text(std::string compact, std::uint64_t limit) {
  if (compact.size() > limit) {
    return std::unexpected(Failed{fmt::format("the document's JSON text would be {} bytes, larger than {}, the most "
                                              "JSON document text may have",
                                              compact.size(), base::byte_limit_text(limit))});
  }
  // Halving the limit rather than doubling the size can't overflow. With a limit of 999 the half
  // is 499, so 500 compact bytes are returned as they are and 499 go on to be indented.
  if (compact.size() > limit / 2) return compact;
  // Read back into a value, whose objects keep their members in key order.
  auto value = json::parse(compact);
  if (!value) return std::unexpected(Failed{value.error().to_string()});
  std::string pretty = json::to_pretty_string(*value);
  // Indenting can more than double the text, so the size is checked again. `compact` was not moved
  // from above because it is still needed here.
  if (pretty.size() > limit) return compact;
  return pretty;
}

std::expected<std::string, Failed> document_json(const doc::Document& document) {
  auto text = format::document_text(document);
  if (!text) return std::unexpected(Failed{text.error().text()});
  return json_file_text(std::move(*text), format::kDocumentLimit);
}

std::expected<void, Failed> write_images_beside(const doc::Document& document, const std::string& output) {
  if (document.images.empty()) return {};
  const auto folder = engine::images_dir_beside(output);
  if (!folder) return std::unexpected(Failed{fmt::format("{}: not a file name", output)});
  // An image without bytes is written as an empty file. A named object lets the reference below
  // bind to either side without copying the image.
  static const std::vector<std::uint8_t> kNoBytes;
  for (const auto& [key, image] : document.images) {
    // The key becomes a file name below, so it is checked before it is joined to the folder:
    // joining an absolute path would drop the folder altogether. A bad key stops the loop, and
    // images written before it stay on disk.
    if (!doc::is_image_key(key))
      return std::unexpected(Failed{fmt::format("invalid image hash `{}`", base::quote_input(key))});
    const std::vector<std::uint8_t>& bytes = image.bytes ? *image.bytes : kNoBytes;
    const std::string path = (std::filesystem::path(*folder) / key).string();
    // Only a file with equal bytes is skipped; one that differs is replaced by the write below.
    if (const auto there = engine::find_import_image(*folder, key); there && *there == bytes) continue;
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (auto wrote = write_file(path, text); !wrote) return wrote;
  }
  return {};
}

std::expected<std::string, Failed> own_file_bytes(const doc::Document& document, const FileHistory& history) {
  const auto thumbnail = engine::render_thumbnail(document);
  std::optional<std::span<const std::uint8_t>> thumbnail_view;
  // A thumbnail that can't be drawn is no error, the file just gets none. The view points into
  // `thumbnail`, which therefore has to live until the file's bytes are made.
  if (thumbnail) thumbnail_view = std::span<const std::uint8_t>(*thumbnail);
  auto bytes = format::write_document_file(document, thumbnail_view, history.versions, history.branches,
                                           history.carried_branches);
  if (!bytes) return std::unexpected(Failed{bytes.error().text()});
  return std::string(bytes->begin(), bytes->end());
}

std::expected<void, CliOutcome> write_output(const doc::Document& document, doc::NodeId page,
                                             const std::string& output, const FileHistory& history) {
  const std::string extension = output_extension(output);
  // Starts out as a successful empty string. The binary formats touch it only to store an error,
  // so the single check after the branches covers every format.
  std::expected<std::string, Failed> bytes;
  // PDF and .fig are written from the bytes they are made as: a large
  // document's archive runs to tens of megabytes, not worth a second copy.
  std::optional<Bytes> binary;
  auto keep_binary = [&](std::expected<Bytes, Failed> made) {
    if (made) binary = std::move(*made);
    else bytes = std::unexpected(std::move(made.error()));
  };
  if (extension == "json") {
    bytes = document_json(document);
  } else if (extension == "sketvane") {
    bytes = own_file_bytes(document, history);
  } else if (extension == "svg") {
    bytes = svg_bytes(document, page);
  } else if (extension == "png" || extension == "jpg" || extension == "jpeg" || extension == "webp") {
    // The result is dereferenced unchecked, so an extension added to this condition must also be
    // one that format_from_extension knows.
    bytes = picture_bytes(document, page, *format_from_extension(extension));
  } else if (extension == "pdf") {
    keep_binary(export_page_pdf(document, page, CliPrintOptions{}));
  } else if (extension == "fig") {
    keep_binary(export_fig(document, stderr));
  } else {
    return std::unexpected(Usage{fmt::format(
        "unknown output format `.{}` (sketvane, json, svg, png, jpg, webp, pdf, fig)", base::quote_input(extension))});
  }
  if (!bytes) return std::unexpected(bytes.error());
  // The images first, so that the JSON never names an image not yet there.
  if (extension == "json") {
    if (auto wrote = write_images_beside(document, output); !wrote) return std::unexpected(wrote.error());
  }
  // A view of whichever buffer was filled; both live to the end of the function, so nothing is
  // copied for the write.
  const std::string_view text =
      binary ? std::string_view(reinterpret_cast<const char*>(binary->data()), binary->size()) : *bytes;
  if (auto wrote = write_file(output, text); !wrote) return std::unexpected(wrote.error());
  // Comes after the write, so a failed output reports its error without these warnings.
  if (extension == "svg") write_svg_warnings(stderr, text);
  return {};
}

void write_svg_warnings(std::FILE* err, std::string_view svg_text) {
  for (const std::string& warning : svg::svg_import_limit_warnings(svg_text))
    write(err, fmt::format("warning: {}\n", warning));
}

CliOutcome convert(const std::string& input, const std::string& output, std::FILE* out) {
  auto loaded = load_file(input);
  if (!loaded) return cant_open(input, loaded.error());
  const doc::Document* document = &loaded->document;
  const auto& pages = document->pages;
  std::optional<doc::NodeId> page = document->current_page;
  // The stored current page may be unset or name a page that isn't in the list; the first page
  // then stands in. A document with no pages is refused for every format, even those that ignore
  // the page.
  if (!page || std::ranges::find(pages, *page) == pages.end()) {
    if (pages.empty()) return Failed{"the document has no pages"};
    page = pages.front();
  }
  if (auto wrote = write_output(*document, *page, output, loaded->history); !wrote) return wrote.error();
  // Reached only when the file was written, so a printed path means the output is there.
  write(out, output + "\n");
  return Done{0};
}

}  // namespace sketvane::cli::files
