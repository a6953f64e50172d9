#pragma once

// The version history of a document file: named snapshots of the design,
// kept under a prefix ("versions" for the file's own history,
// "branches/{id}/versions" for a branch's).
//
// Entry points for the container:
//   write_versions(writer, "versions", versions)               when saving
//   read_versions(archive, "versions", loaded, warnings, budget) when opening
// The budget passed for the file's own history is kVersionBudget.
//
// Under a prefix P a history is "P/index.json" (compact JSON, keys of each
// record in byte order) and one "P/{id}.json" per version, both deflated. A
// history without versions writes nothing at all.
//
// Reading is lazy: each version keeps its document text exactly as stored,
// with the images its record names; the text becomes a design only when
// load_version_design is called. Writing puts a stored text back byte for
// byte.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/json/value.hpp"
#include "doc/tree/document.hpp"
#include "format/archive.hpp"
#include "format/file_error.hpp"

namespace sketvane::format {

// Images by hash, in ascending byte order of the hash; the entries share
// their bytes with the file's loaded images.
using ImageMap = decltype(doc::Document::images);

// A version's design: a document in memory, or the text read from a file
// with the images its record named.
struct VersionContent {
  struct Design {
    std::shared_ptr<const doc::Document> document;
    // The bytes of the document's text once counted (the budget of a file's
    // versions is held when a version is made), 0 when not counted yet.
    // (Left without an initializer, which the enclosing variant could not
    // use before VersionContent is complete; every form of making a Design
    // value-initializes it.)
    std::uint64_t text_size;
  };
  struct StoredText {
    // The entry's bytes as read (not yet checked in any way), held shared and
    // never changed: copies of a history share them.
    std::shared_ptr<const std::vector<std::uint8_t>> text;
    ImageMap images;

    std::string_view view() const {
      if (!text) return {};
      return {reinterpret_cast<const char*>(text->data()), text->size()};
    }
  };
  // A version whose entry the read could not take in (over the budget of
  // the file's versions, or damaged): its entry as the archive kept it, so
  // that a save writes it back unchanged, with the images its record named
  // and why it can't be loaded.
  struct Carried {
    std::shared_ptr<const RawEntry> entry;
    ImageMap images;
    std::string reason;
  };
  std::variant<Design, StoredText, Carried> value;
};

struct Version {
  // 1 to 64 bytes of ASCII letters, digits, "-" and "_"; unique within one
  // history; names the version's document entry.
  std::string id;
  std::string name;
  std::string description;
  // Unix seconds.
  std::uint64_t time = 0;
  VersionContent design;
  // Made by the autosave.
  bool is_auto = false;
};

// Longest name and description kept when reading, in characters.
inline constexpr std::size_t kMaxNameChars = 200;
inline constexpr std::size_t kMaxDescriptionChars = 2000;
// Most versions kept from one history.
inline constexpr std::size_t kMaxVersions = 100;
// Limits of reading a history.
inline constexpr std::uint64_t kIndexLimit = 16'777'216;
inline constexpr std::uint64_t kDocumentEntryLimit = 536'870'912;
inline constexpr std::uint64_t kVersionBudget = 1'073'741'824;

// The bytes of a version's document text, as a read would take it in: a
// stored text's size, a design's counted size (counted now, and kept in
// `version`, when it is not yet); 0 for a carried version, which no read
// takes in. Other when the design can't be written.
[[nodiscard]] std::expected<std::uint64_t, FileError> version_text_size(Version& version);

// Holds the budget of a history's documents before anything is written:
// every version text of `sizes` (in history order) at most
// kDocumentEntryLimit bytes and all of them within `budget`, so that a read
// takes in every one. Other naming the limit otherwise; `what` says whose
// budget it is ("the versions of this file").
[[nodiscard]] std::expected<void, FileError> check_text_budget(std::span<const std::uint64_t> sizes,
                                                               std::uint64_t budget, std::string_view what);

// The rule for every id that names an entry of the file: 1 to 64 bytes, each
// an ASCII letter, digit, "-" or "_". Nothing else is ever used in a path.
bool is_valid_entry_id(std::string_view id);

// A version id: the entry-id rule, and not "index", whose document entry
// would be the history's own index entry (such a history could be read but
// never saved again).
bool is_valid_version_id(std::string_view id);

// The first `max_chars` characters (Unicode scalar values) of a text.
std::string cut_to_chars(std::string_view text, std::size_t max_chars);

// "{prefix}/index.json" and "{prefix}/{id}.json".
std::string version_index_entry(std::string_view prefix);
std::string version_document_entry(std::string_view prefix, std::string_view id);

// The images a version uses: a stored text's own map, or its design's store.
const ImageMap& version_images(const Version& version);

// The index record of one version, keys in byte order ("auto" only for an
// autosave).
base::json::Value version_index_record(const Version& version);

// Writes one history under the prefix. Fails (Other) with "invalid or
// duplicate version id `{}`" on a bad or repeated id, or with the archive's
// or the document writer's error; the archive is then unfinished.
// The texts a read takes in are held to `whole_budget` (kDocumentEntryLimit
// apiece), named `budget_name` in the refusal; carried versions are written
// back as they came and count for nothing. With `sizes_out` the sizes are
// appended there instead, for a caller whose budget this history shares.
[[nodiscard]] std::expected<void, FileError> write_versions(ArchiveWriter& writer, std::string_view prefix,
                                                            const std::vector<Version>& versions,
                                                            std::string_view budget_name = "the versions of this file",
                                                            std::uint64_t whole_budget = kVersionBudget,
                                                            std::vector<std::uint64_t>* sizes_out = nullptr);

// Reads one history under the prefix. Never fails: a broken index costs the
// history, a bad record or unreadable entry costs that version, records past
// the hundredth cost the rest, each with one warning appended. `budget` is
// the document-text bytes that may still be read, lowered by each text read;
// several calls may share one budget.
// A version whose entry can't be read within the budget (or at all) is kept
// as Carried when its stored bytes can be taken, so that saving keeps it;
// `budget_name` names whose budget it is in the warning ("the versions of a
// file").
std::vector<Version> read_versions(const ArchiveReader& archive, std::string_view prefix,
                                   const ImageMap& loaded, Warnings& warnings, std::uint64_t& budget,
                                   std::string_view budget_name = "the versions of a file",
                                   std::uint64_t whole_budget = kVersionBudget);

// The warning of an entry a read skipped: "{what} was skipped: {error}",
// told that the budget is the cause when the entry (declared `declared`
// bytes, at most `own_limit` of its own) passes only what is left of the
// budget, and that saving keeps the entry when it is carried.
std::string skipped_entry_warning(std::string_view what, const FileError& error, std::optional<std::uint64_t> declared,
                                  std::uint64_t own_limit, std::uint64_t budget_left, std::string_view budget_name,
                                  std::uint64_t whole_budget, bool carried);

// The design of a version: a Design's shared document as it is, or a new
// document read from the stored text, whose images are the version's. A
// stored text that is not UTF-8 or not a document fails (NotValid or TooNew).
[[nodiscard]] std::expected<std::shared_ptr<const doc::Document>, FileError> load_version_design(
    const Version& version);

}  // namespace sketvane::format
