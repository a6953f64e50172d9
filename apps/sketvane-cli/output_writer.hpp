#pragma once

// Writing one document to one output file in the format that the output
// path's extension names, and `convert`, which does only that. The callers
// print the path; nothing here prints.

#include <cstdint>
#include <cstdio>
#include <expected>
#include <span>
#include <string>
#include <string_view>

#include "cli_args.hpp"
#include "doc/tree/document.hpp"
#include "files.hpp"

namespace sketvane::cli::files {

// The part of the path's last component after its last ".", ASCII letters
// lower-cased; empty when the component has no "." after its first
// character, is "..", or the part is not valid UTF-8.
std::string output_extension(std::string_view path);

// Creates the missing parent folders, then writes the bytes. The new file
// replaces an earlier one only once it is complete, so a failed write (a full
// disk) never leaves a cut-off file where a good one was.
[[nodiscard]] std::expected<void, Failed> write_file(const std::string& path, std::string_view bytes);

// The document JSON of the own file's "document.json", with every object's
// members in ascending byte order of their keys and two-space indentation,
// without a final line break: json_file_text of its compact text, held to
// the JSON reader's format::kDocumentLimit.
[[nodiscard]] std::expected<std::string, Failed> document_json(const doc::Document& document);

// The text a ".json" document is written as, from its compact text, so that
// the JSON reader (which holds `limit`) takes it back: the pretty form while
// the compact text is at most half the limit and the pretty one fits, else
// the compact text as it is; past the limit even compact, refused with the
// limit named before anything is written.
[[nodiscard]] std::expected<std::string, Failed> json_file_text(std::string compact, std::uint64_t limit);

// "warning: {}" on its own line for each limit of the program's SVG import
// that the SVG text passes (svg::svg_import_limit_warnings).
void write_svg_warnings(std::FILE* err, std::string_view svg_text);

// Document JSON holds no image bytes: each image of the store is written to
// the folder "images" beside `output` under its key, where opening the JSON
// looks for it. An image already there with the same bytes is kept as it
// is. A key that is not an image hash fails as it does in the own file.
[[nodiscard]] std::expected<void, Failed> write_images_beside(const doc::Document& document,
                                                              const std::string& output);

// The own document file (a zip archive) with a thumbnail of the first page
// when one can be drawn, and the version history and branches given.
[[nodiscard]] std::expected<std::string, Failed> own_file_bytes(const doc::Document& document,
                                                                const FileHistory& history = {});

// Writes the document in the format the extension names: an unknown one is
// `Usage`, decided before anything is made; every other failure is `Failed`.
// `page` is the page that picture formats show; the own file keeps
// `history`, which no other format has a place for.
[[nodiscard]] std::expected<void, CliOutcome> write_output(const doc::Document& document, doc::NodeId page,
                                                           const std::string& output,
                                                           const FileHistory& history = {});

// The `convert` subcommand: the whole input written as the output's format,
// then the output path printed on `out`. An own file written from an own
// file keeps its versions and branches.
CliOutcome convert(const std::string& input, const std::string& output, std::FILE* out);

}  // namespace sketvane::cli::files
