#pragma once

// The text of every document a file stores (the live document, each
// branch's base and head, version documents, the published library's
// document): one compact JSON object whose first members are the envelope,
// "format" ("sketvane"), "version" (1) and "imageIndex" (one {"hash",
// "width", "height"} per image of the store, in ascending hash order),
// followed by the document's own fields.
//
// Reading takes the envelope first: a format version above ours refuses the
// text, "format" is not looked at, and "imageIndex" tells which images the
// text expects. Problems in the tree never refuse a text: they become
// warnings and the tree is repaired.

#include <cstdint>
#include <expected>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "base/json/content.hpp"
#include "base/json/error.hpp"
#include "doc/tree/document.hpp"
#include "format/archive.hpp"
#include "format/file_error.hpp"

namespace sketvane::base::json {
class PiecedText;
}

namespace sketvane::format {

inline constexpr std::string_view kFormatName = "sketvane";
inline constexpr std::uint32_t kFormatVersion = 1;
// The text named as expected when the top level is not an object.
inline constexpr std::string_view kDocumentObjectExpected = "a tallowbay UI document object";

using ImageIndex = std::set<std::string, std::less<>>;

// What the envelope pass keeps of a text.
struct DocumentHeader {
  // Only a non-negative integer counts; anything else is no version.
  std::optional<std::uint64_t> version;
  // Set when "imageIndex" is an array: the "hash" strings of its objects.
  std::optional<ImageIndex> image_index;
};

// A document read from its text, before its images are attached.
struct PreparedDocument {
  doc::Document document;
  // The tree check's findings, in order; the document was repaired when
  // there is any.
  Warnings warnings;
  std::optional<ImageIndex> image_index;
};

// "{message} at line {line} column {column}", or the message alone when the
// error has no position.
std::string json_error_message(const base::json::Error& error);

// The text as UTF-8, or NotValid with "invalid utf-8 sequence of {} bytes
// from index {}" or "incomplete utf-8 byte sequence from index {}".
[[nodiscard]] std::expected<void, FileError> check_utf8(std::string_view text);

// JSON text that `check_utf8` passes, as every writer of a file entry that
// its reader checks so leaves it: each sequence that is not UTF-8 (only a
// string can hold one; the rest of the text is ASCII) becomes U+FFFD, so
// that bytes which came into the document by some other way never make the
// file unreadable.
std::string valid_utf8_text(std::string text);

// The whole text of a document with its envelope; Other when a value can't
// be written.
[[nodiscard]] std::expected<std::string, FileError> document_text(const doc::Document& document);

// The bytes of document_text.
[[nodiscard]] std::expected<std::uint64_t, FileError> document_text_size(const doc::Document& document);

// "{entry} would be {size} bytes, larger than {limit}, the most a document
// file reads back": a writer's refusal of a text past its reader's limit.
std::string text_over_limit(std::string_view entry_name, std::uint64_t size, std::uint64_t limit);

// Writes the document's text as entry `entry_name`, deflated, and its size
// in bytes to `size` when given. A text of more than `limit` bytes (the
// limit the entry's reader holds) is refused before the entry begins.
// Errors are Other.
[[nodiscard]] std::expected<void, FileError> serialize_document(ArchiveWriter& writer, std::string_view entry_name,
                                                                const doc::Document& document, std::uint64_t limit,
                                                                std::uint64_t* size = nullptr);

// The envelope pass over `text` parsed into `root` (the parse serves the
// document pass too). NotValid when the top level is not an object.
[[nodiscard]] std::expected<DocumentHeader, FileError> read_document_header(const base::json::Content& root,
                                                                          std::string_view text);

// Reads a text known to be UTF-8: envelope, version check, document, tree
// check. NotValid or TooNew.
[[nodiscard]] std::expected<PreparedDocument, FileError> prepare_document(std::string_view text);

// The same reading over a text that arrives in pieces, node by node, so the
// text is never whole in memory: none when it does not read that way (any
// error, or a version above ours), and prepare_document on the whole text
// then says why.
[[nodiscard]] std::optional<PreparedDocument> prepare_document_in_parts(base::json::PiecedText& text);

// prepare_document without the reading node by node, for a text that did
// not read in parts: one parse of the whole text.
[[nodiscard]] std::expected<PreparedDocument, FileError> prepare_whole_document(std::string_view text);

}  // namespace sketvane::format
