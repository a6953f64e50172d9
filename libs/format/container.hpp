#pragma once

// The document file: a zip archive holding, in this order, "document.json"
// (deflated), one stored "images/{hash}" per distinct image of the document,
// its versions and its branches, an optional stored "thumbnail.png", the
// version history, the branches and the published library.
//
// Writing builds the whole archive in memory and never touches the disk, so
// a failure leaves nothing behind. Reading fails only on what a file can't
// do without (the archive, document.json, its UTF-8 and JSON form, its
// format version); a broken image, version history, branch list or library
// is left out with a warning.
//
// Limits when reading, against damaged or hostile files: document.json and
// each image at most kArchiveDocumentLimit and kImageLimit bytes after
// decompression (the writer refuses a document.json past its limit before
// anything is written); all images together at most kImagesBudget; at most
// kMaxArchiveEntries entries. An image entry is taken only under a name that
// is "images/" and a hash of exactly 64 lowercase hexadecimal digits, so no
// other name is ever written back; when a name occurs twice the first entry
// counts.

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "doc/tree/document.hpp"
#include "format/branches.hpp"
#include "format/file_error.hpp"
#include "format/opened_file.hpp"
#include "format/versions.hpp"

namespace sketvane::format {

inline constexpr std::string_view kDocumentEntry = "document.json";
inline constexpr std::string_view kImagePrefix = "images/";
inline constexpr std::string_view kThumbnailEntry = "thumbnail.png";
inline constexpr std::string_view kVersionsPrefix = "versions";

// JSON document text on its own (a ".json" file, or a document file that
// is the text alone): read whole, so held to 512 MiB.
inline constexpr std::uint64_t kDocumentLimit = 536'870'912;
// document.json of an archive. It is read as it inflates, never whole, so
// what a read holds is the document it makes; the limit only stops an entry
// that would inflate without end. 2 GiB holds the largest document the
// program generates (2,000,000 layers, about 900 MB of text) twice over
// and stays below the 4 GiB an entry without zip64 can hold.
inline constexpr std::uint64_t kArchiveDocumentLimit = 2'147'483'648;
inline constexpr std::uint64_t kImageLimit = 536'870'912;
// All images of one file together, after decompression.
inline constexpr std::uint64_t kImagesBudget = 2'147'483'648;
// Image warnings shown one by one; the rest are counted in one line.
inline constexpr std::size_t kMaxImageWarnings = 20;

// The archive of a document with its optional thumbnail (PNG bytes), its
// version history and its branches (both empty for a recovery copy), and
// the branches an earlier read carried, written back unchanged. Every limit
// and budget the reader holds is held here first: a document, history or
// branch list the reader would not take in whole is refused (Other, naming
// the limit) and no bytes are made.
[[nodiscard]] std::expected<std::vector<std::uint8_t>, FileError> write_document_file(
    const doc::Document& document, std::optional<std::span<const std::uint8_t>> thumbnail,
    const std::vector<Version>& versions, const std::vector<Branch>& branches,
    const std::vector<CarriedBranch>& carried_branches = {});

// Where the images of document.json text on its own are kept (beside the
// file): the bytes of the image with this hash, or none.
using ImageLookup = std::function<std::optional<std::vector<std::uint8_t>>(std::string_view hash)>;

// Reads the whole content of a file: an archive, or document.json text on
// its own (after optional blanks). Text on its own gets its images from
// `images` when one is given: every hash its "imageIndex" lists (or, with no
// index, every image its layers and styles paint with), under the same
// limits and with the same warnings for what is missing as in an archive;
// without one its image store is empty.
[[nodiscard]] std::expected<OpenedFile, FileError> read_document_file(std::span<const std::uint8_t> bytes,
                                                                      const ImageLookup& images = {});

namespace detail {
// The read limits, lowered by tests to show what happens at them.
struct ReadLimits {
  std::uint64_t document = kArchiveDocumentLimit;
  std::uint64_t image = kImageLimit;
  std::uint64_t images_budget = kImagesBudget;
  // The declared size of document.json from which its next piece inflates
  // on the thread pool while the one before is read: below it the pool's
  // threads would cost more memory (about 0.7 MB) than the open saves time.
  std::uint64_t inflate_ahead_from = 16 << 20;
};
[[nodiscard]] std::expected<OpenedFile, FileError> read_document_file(std::span<const std::uint8_t> bytes,
                                                                      const ReadLimits& limits,
                                                                      const ImageLookup& images = {});
}  // namespace detail

}  // namespace sketvane::format
