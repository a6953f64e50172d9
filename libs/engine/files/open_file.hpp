#pragma once

// Turning a path or the bytes of a file into a document: the loaders behind
// "file.open", "file.revert", "file.recover", the import commands and the
// console program.
//
// The kind of a file is chosen by its extension first (".svg", then the
// raster images png, jpg, jpeg, gif, bmp, tif, tiff, webp, in any letter
// case), then by its content: a ".fig" archive, REST API file JSON, else the
// own document file (a zip archive or bare document JSON). Reading never
// changes anything on disk; every failure is a `CommandError` whose text is
// meant for people.

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/file_stamp.hpp"
#include "base/json/value.hpp"
#include "doc/tree/document.hpp"
#include "engine/core/core_types.hpp"
#include "format/branches.hpp"
#include "format/container.hpp"
#include "format/versions.hpp"
#include "svg/import/svg_import.hpp"

namespace sketvane::engine {

// What loading any file gives.
struct LoadedFile {
  doc::Document document{};
  // Problems repaired or features left out while loading, in the order they
  // were found; empty for images. (The console program calls them notes.)
  std::vector<std::string> warnings = {};
  // The file's version history and branches; empty unless the file is the
  // own document file.
  std::vector<format::Version> versions = {};
  std::vector<format::Branch> branches = {};
  // The branches the read could not take in, kept as the file holds them.
  std::vector<format::CarriedBranch> carried_branches = {};
  // The document came from a ".fig" archive or REST API file JSON.
  bool imported = false;
  // The file as it was read, for a file opened by path.
  std::optional<base::FileStamp> disk = std::nullopt;
};

// The most bytes a file beside the opened one (a variables file, an image
// of the "images" folder) or a variables file named by path may have. A
// variables file is JSON text of collections and values: the largest real
// ones are a few megabytes, and 256 MiB of JSON already costs gigabytes as
// a parsed value.
inline constexpr std::uint64_t kBesideFileLimit = 268'435'456;

// The most bytes a document file (the own archive or document JSON on its
// own) may have. It is read whole before any of its entries, so this bounds
// what an open costs; the reader takes at most 2 GiB of document.json (as
// it inflates, never whole), 512 MiB of document text on its own and 2 GiB
// of images from it, and real files, even with many images, stay far
// below 2 GiB.
inline constexpr std::uint64_t kDocumentFileLimit = 2'147'483'648;

// The most bytes a ".fig" file may have. The import reads at most 256 MiB
// of canvas.fig, 1 MiB of meta.json and 256 MiB per image, and the images
// are many; 2 GiB is the largest archive our own .fig writer makes
// (canvas.fig and images together), so every file it writes opens, and a
// larger one is refused on its size before anything is read.
inline constexpr std::uint64_t kFigFileLimit = 2'147'483'648;

// The most bytes an SVG file may have: the SVG reader takes no more SVG
// text than this, compressed or not, so a larger file would only be read
// to be refused.
inline constexpr std::uint64_t kSvgFileLimit = svg::kMaxSvgBytes;

// How much of a file is read, and what it is called in the message that
// refuses more.
struct FileLimit {
  std::uint64_t bytes = 0;
  std::string_view what;
  // For a file whose first bytes look like JSON text; none for no limit of
  // its own. Any JSON that opens as a document is one text, read whole and
  // parsed into a value several times its size.
  std::optional<std::uint64_t> json_bytes = std::nullopt;
};

// The limit of a file opened or imported by its path, chosen by its
// extension as `load_any_file` chooses the reader: an SVG file, an image
// (format::kImageLimit, the most one image may have), a ".fig" file, a file
// named ".json" (JSON text, at most format::kDocumentLimit bytes whatever
// its content), else a document file, whose JSON text may have at most
// format::kDocumentLimit bytes.
FileLimit file_limit_for(std::string_view path);
// The limit of a variables file named by path (kBesideFileLimit).
inline constexpr FileLimit kVariablesFileLimit{kBesideFileLimit, "a variables file"};

// The whole file, at most `limit.bytes` bytes, checked on the opened file:
// a file that starts like JSON text (white space, then "{" or "[") is
// refused above `limit.json_bytes` on its size, before it is read.
// Failed "{path}: {system message}", "{path} is not a file" (a pipe or a
// device) or "{path}: larger than {limit}, the most {what} may have".
// With `stamp`, it receives what the file was as it was read.
[[nodiscard]] std::expected<std::vector<std::uint8_t>, CommandError> read_file_bytes(
    std::string_view path, const FileLimit& limit, std::optional<base::FileStamp>* stamp = nullptr);

// The file name without its last extension (a name whose only dot is its
// first character is kept whole); "Untitled" without a usable name.
std::string file_name_of(std::string_view path);

// The extension of the file name in ASCII lower case, empty when none.
std::string lowercase_extension(std::string_view path);

// The "variables" argument of "file.open", "file.import" and
// "variable.import": none when absent or null; an object as it is; text
// starting with "{" parsed as JSON; other text a path whose file is read and
// parsed. The value must hold `meta.variableCollections` or a top-level
// `variableCollections` object.
[[nodiscard]] std::expected<std::optional<json::Value>, CommandError> read_variables_arg(std::string_view command,
                                                                                         const json::Value& args);

// For a ".json" file only: "{stem}.variables.json", then "variables.json"
// in its folder, each read only when it is a regular file (never through a
// link) of at most kBesideFileLimit bytes whose JSON is a variables file.
std::optional<json::Value> default_variables_file(std::string_view path);

// The folder "images" beside the file: in the path's parent folder (the
// current folder for a bare file name); none when the path has no file name.
std::optional<std::string> images_dir_beside(std::string_view path);

// The folder "images" beside a file whose images are read from it: none for
// the own ".sketvane" file, which holds its images, and none when there is
// no such folder. (A ".json" round trip writes its images there.)
std::optional<std::string> images_folder_to_read(std::string_view path);

// The lookup of images by key or reference in the folder
// (`find_import_image`); no lookup (an empty function) without a folder,
// so that the images a text lists are neither looked for nor warned about.
format::ImageLookup image_lookup_in(std::optional<std::string> folder);

// What every document read from a file goes through before a tab shows it
// (open, import, recovery, versions and branches): styles are made ready
// and every instance is relinked to its main component, those with fewer
// ancestors first. Nothing is left recorded as changed.
void prepare_document_after_read(doc::Document& document);

// prepare_document_after_read on the base and the head of every branch read
// with a file, each made a copy of its own first (the designs are shared).
void prepare_branches_after_read(std::vector<format::Branch>& branches);

// Reads the file at the path and loads it (`load_any_file`); the variables
// default to those beside a ".json" file, and images come from the folder
// `images_folder_to_read` gives.
[[nodiscard]] std::expected<LoadedFile, CommandError> open_document_file(
    std::string_view path, std::optional<json::Value> variables = std::nullopt);

// Loads the bytes of a file; the path gives the extension and the name of
// documents made from images and outside formats. `images` answers for the
// images that document JSON on its own (and an outside file) refers to.
[[nodiscard]] std::expected<LoadedFile, CommandError> load_any_file(std::span<const std::uint8_t> bytes,
                                                                    std::string_view path,
                                                                    const std::optional<json::Value>& variables,
                                                                    const format::ImageLookup& images = {});

// Whether the bytes are a ".fig" archive: they begin with "fig-", or they
// are a zip archive with an entry named exactly "canvas.fig".
bool is_fig_archive(std::span<const std::uint8_t> bytes);

// Whether the bytes are a zip archive meant as a ".fig" file that lacks its
// "canvas.fig": it has no "document.json" of the own file, and the path ends
// in ".fig" or an entry's name is "canvas.fig" in other letter case. Opened
// as a ".fig" file, its error names the entry that is missing, where the
// own file's reader would name "document.json".
bool is_fig_archive_without_canvas(std::span<const std::uint8_t> bytes, std::string_view path);

// Whether the bytes may be REST API file JSON, found by stepping over the
// root's members without parsing them: a "document" member, or a "nodes"
// member without the "pages" that the own document JSON has beside its
// "nodes" (or a root the step cannot walk). Only such texts are parsed as
// REST, so a large own document JSON is never parsed twice.
bool may_be_rest_file_json(std::span<const std::uint8_t> bytes);

// Whether the bytes are a JSON object with a top-level "document" member,
// the mark of REST API file JSON (the own document JSON has none).
bool is_rest_file_json(std::span<const std::uint8_t> bytes);

// What every document brought in from an outside format goes through: the
// styles follow their variables, every layer follows its styles, and every
// instance is brought in line with its main component, those with the most
// ancestors first, so that nested instances are in line before the ones
// that hold them; a rebuilt layer that sees other variable modes than the
// layer it copies then follows its variables and styles in its own modes.
// With `relink_instances` (REST API file JSON, whose instances come with
// their layers as they look), every instance is first relinked, so that
// what its layers change of its main component counts as overridden
// whether the file lists it or not. Nothing is left recorded as changed.
void finish_imported_document(doc::Document& document, bool relink_instances = false);

// A new document named after the image file, holding the image in its store
// and one rectangle of the image's pixel size at (0, 0) on its first page,
// filled with it. Fails with the texts of the image store.
[[nodiscard]] std::expected<doc::Document, CommandError> document_from_image(std::vector<std::uint8_t> bytes,
                                                                            std::string_view name);

}  // namespace sketvane::engine
