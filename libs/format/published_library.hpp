#pragma once

// The published library a design carries: "library/manifest.json" (compact
// JSON, keys in declared order), "library/document.json" (the published
// design in the form of document.json) and "library/images/{hash}" for each
// image of the published design that the file does not already hold under
// "images/{hash}".
//
// Entry points for the container:
//   write_published_library(writer, *document.published_library, written)
//     last, after the branches; `written` is every hash written under images/.
//   read_published_library(archive, loaded, UINT64_MAX)
//     after the images, before the version history; null means the file has
//     no "library/manifest.json"; an error becomes the warning
//     "the published library was skipped: {}" with the error's text.

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "base/json/error.hpp"
#include "doc/tree/document.hpp"
#include "format/archive.hpp"
#include "format/file_error.hpp"
#include "format/versions.hpp"

namespace sketvane::format {

inline constexpr std::string_view kLibraryManifestEntry = "library/manifest.json";
inline constexpr std::string_view kLibraryDocumentEntry = "library/document.json";
// Most bytes of all of a library's own images together.
inline constexpr std::uint64_t kLibraryImageBudget = 1'073'741'824;

using HashSet = std::set<std::string, std::less<>>;

// The rule for a hash used in an entry name of the library: 1 to 128 bytes,
// each an ASCII letter or digit.
bool is_valid_library_image_hash(std::string_view hash);

// The manifest as compact JSON: "id", "name", "version", "description",
// "time", "components", "styles", "collections", "variables".
[[nodiscard]] std::expected<void, base::json::Error> write_library_manifest(
    const doc::LibraryManifest& manifest, std::string& out);

// Writes the library's entries. Stops at the first failure (Other).
[[nodiscard]] std::expected<void, FileError> write_published_library(ArchiveWriter& writer,
                                                                     const doc::PublishedLibrary& library,
                                                                     const HashSet& written);

// Reads the library: null when the file has none, else the manifest brought
// in line with the published design and that design with the images it
// uses (shared with `loaded` where the file holds them). `budget` bounds the
// design's text and, with kLibraryImageBudget, its own images.
[[nodiscard]] std::expected<std::shared_ptr<const doc::PublishedLibrary>, FileError> read_published_library(
    const ArchiveReader& archive, const ImageMap& loaded, std::uint64_t budget);

// Keeps only the manifest entries the design offers: components whose layer
// is a component or component set, styles and collections it has, variables
// it has in the collection the entry names. Order is kept.
void align_manifest(doc::LibraryManifest& manifest, const doc::Document& design);

}  // namespace sketvane::format
