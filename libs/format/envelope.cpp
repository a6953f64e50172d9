/*
 * Turns a document into the JSON text of an archive entry and back. Writing builds the whole text
 * in memory, mends it to UTF-8 and then feeds it to the archive in blocks, so a value that can't
 * be written or a text over the limit is found before the archive is touched. Reading first tries
 * the text in parts, which yields a result or none; the whole-text route then repeats the work and
 * supplies the error. Both routes end in prepared_from, which checks the tree unless it is known
 * sound and repairs it.
 */
#include "format/envelope.hpp"

#include <algorithm>
#include <limits>

#include <fmt/format.h>

#include "base/bounded_read.hpp"
#include "base/json/content.hpp"
#include "base/json/reader.hpp"
#include "base/json/typed_codec.hpp"
#include "base/json/typed_context.hpp"
#include "base/json/writer.hpp"
#include "base/utf8.hpp"
#include "doc/tree/document_json.hpp"
#include "doc/tree/normalize.hpp"

namespace sketvane::format {
namespace j = base::json;
namespace {

// The document's text goes into its entry in pieces of this size.
constexpr std::size_t kWriteBuffer = 64 * 1024;

// Writes members only: the caller opens the object and closes it, so that the document's own
// fields can follow in the same object. An image gives its hash and dimensions here, not its
// content.
void write_envelope(const doc::Document& document, j::TextWriter& w) {
  w.key("format");
  w.string(kFormatName);
  w.key("version");
  w.u64(kFormatVersion);
  w.key("imageIndex");
  w.begin_array();
  for (const auto& [hash, image] : document.images) {
    w.begin_object();
    w.key("hash");
    w.string(hash);
    w.key("width");
    w.u64(image.width);
    w.key("height");
    w.u64(image.height);
    w.end_object();
  }
  w.end_array();
}

// Length of the bad sequence at `at`, none when the text ends inside a
// sequence that could still have been valid.
std::optional<std::size_t> bad_sequence_length(std::string_view s, std::size_t at) {
  // Plain char may be signed; without the cast, bytes from 0x80 up could compare as negative
  // numbers and miss every range below.
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char first = byte(at);
  std::size_t width = 0;
  if (first >= 0xC2 && first <= 0xDF) width = 2;
  else if (first >= 0xE0 && first <= 0xEF) width = 3;
  else if (first >= 0xF0 && first <= 0xF4) width = 4;
  // No sequence starts with this byte: 0x80 to 0xBF only continue one, 0xC0 and 0xC1 would be
  // overlong, and 0xF5 and up lie past U+10FFFF.
  if (width == 0) return 1;
  if (at + 1 >= s.size()) return std::nullopt;
  const unsigned char second = byte(at + 1);
  bool second_ok = false;
  if (width == 2) second_ok = second >= 0x80 && second <= 0xBF;
  if (width == 3) {
    // After 0xE0 a second byte below 0xA0 would be overlong; after 0xED one above 0x9F would
    // encode a surrogate.
    second_ok = (first == 0xE0 && second >= 0xA0 && second <= 0xBF) ||
                (first != 0xE0 && first != 0xED && second >= 0x80 && second <= 0xBF) ||
                (first == 0xED && second >= 0x80 && second <= 0x9F);
  }
  if (width == 4) {
    // The same for four bytes: 0xF0 needs 0x90 or more to avoid an overlong form, 0xF4 at most
    // 0x8F to stay within U+10FFFF.
    second_ok = (first == 0xF0 && second >= 0x90 && second <= 0xBF) ||
                (first > 0xF0 && first < 0xF4 && second >= 0x80 && second <= 0xBF) ||
                (first == 0xF4 && second >= 0x80 && second <= 0x8F);
  }
  if (!second_ok) return 1;
  // The bad length covers the bytes that were still good: E2 82 41 gives 2, while E2 82 at the end
  // of the text gives none.
  for (std::size_t k = 2; k < width; ++k) {
    if (at + k >= s.size()) return std::nullopt;
    const unsigned char c = byte(at + k);
    if (c < 0x80 || c > 0xBF) return k;
  }
  return 1;  // unreachable for a sequence the validator refused
}

}  // namespace

std::string json_error_message(const j::Error& error) { return error.to_string(); }

std::expected<void, FileError> check_utf8(std::string_view text) {
  const std::size_t at = base::utf8::valid_up_to(text);
  if (at >= text.size()) return {};
  // The byte FF after "a" reports 1 bytes from index 1; E2 82 after "a" at the end of the text
  // reports an incomplete sequence from index 1.
  if (const auto len = bad_sequence_length(text, at)) {
    return std::unexpected(FileError::not_valid(fmt::format("invalid utf-8 sequence of {} bytes from index {}", *len, at)));
  }
  return std::unexpected(FileError::not_valid(fmt::format("incomplete utf-8 byte sequence from index {}", at)));
}

std::string valid_utf8_text(std::string text) {
  if (base::utf8::valid_up_to(text) == text.size()) return text;
  std::string mended;
  (void)base::utf8::lossy(text, mended);
  return mended;
}

std::expected<std::string, FileError> document_text(const doc::Document& document) {
  j::TextWriter w;
  // What is written must read back.
  w.limit_depth(j::kDepthBudget - 1);
  w.begin_object();
  write_envelope(document, w);
  doc::write_document_fields(document, w);
  w.end_object();
  // The writes above return nothing to check, so a value that can't be written, or nesting past
  // the depth limit, surfaces here.
  auto text = std::move(w).finish();
  if (!text) return std::unexpected(FileError::other(json_error_message(text.error())));
  return valid_utf8_text(std::move(*text));
}

// Builds the whole text to measure it, so it costs as much as document_text. The size is taken
// after mending, which can lengthen the text: a lone bad byte becomes the three bytes of U+FFFD.
std::expected<std::uint64_t, FileError> document_text_size(const doc::Document& document) {
  auto text = document_text(document);
  if (!text) return std::unexpected(std::move(text.error()));
  return text->size();
}

std::string text_over_limit(std::string_view entry_name, std::uint64_t size, std::uint64_t limit) {
  return fmt::format("{} would be {} bytes, larger than {}, the most a document file reads back", entry_name, size,
                     base::byte_limit_text(limit));
}

std::expected<void, FileError> serialize_document(ArchiveWriter& writer, std::string_view entry_name,
                                                  const doc::Document& document, std::uint64_t limit,
                                                  std::uint64_t* size) {
  auto text = document_text(document);
  if (!text) return std::unexpected(std::move(text.error()));
  // The reader's limit is held before the entry begins.
  if (text->size() > limit) return std::unexpected(FileError::other(text_over_limit(entry_name, text->size(), limit)));
  // Set before anything is written, so a later archive error leaves the size filled in; a refused
  // text leaves it untouched.
  if (size != nullptr) *size = text->size();
  if (auto begun = writer.begin_entry(entry_name, Compression::Deflate); !begun) return begun;
  const std::string_view all = *text;
  // substr cuts the last piece short: 150000 bytes go out as 65536, 65536 and 18928. An empty text
  // would write no piece.
  for (std::size_t at = 0; at < all.size(); at += kWriteBuffer) {
    if (auto wrote = writer.write_entry(all.substr(at, kWriteBuffer)); !wrote) return wrote;
  }
  return writer.end_entry();
}

// Only a root that is not an object is an error; a member of the wrong type just counts as absent.
// `text` serves only to turn the error's offset into a line and column.
std::expected<DocumentHeader, FileError> read_document_header(const j::Content& root, std::string_view text) {
  if (root.kind() != j::Kind::Object) {
    j::ReadContext ctx;
    ctx.from_text = true;
    j::fail_type(ctx, root, kDocumentObjectExpected);
    j::Error e{ctx.message};
    if (ctx.offset != j::ReadContext::npos) e = j::with_position(std::move(e), text, ctx.offset);
    return std::unexpected(FileError::not_valid(json_error_message(e)));
  }
  DocumentHeader header;
  // A key given twice: its last occurrence counts.
  for (const j::ContentEntry& entry : root.as_object()) {
    const std::string_view key = entry.key.view();
    const j::Content& value = entry.value;
    if (key == "version") {
      // Cleared before the type is looked at, so that a later "version" of the wrong type also
      // cancels an earlier good one.
      header.version.reset();
      if (value.kind() == j::Kind::U64) header.version = value.as_u64();
    } else if (key == "imageIndex") {
      header.image_index.reset();
      if (value.kind() != j::Kind::Array) continue;
      ImageIndex index;
      for (const j::Content& item : value.as_array()) {
        if (item.kind() != j::Kind::Object) continue;
        const j::Content* hash = nullptr;
        // The last "hash" counts here too: {"hash":"a","hash":3} adds nothing, as the 3 replaces
        // the string and then fails the type check.
        for (const j::ContentEntry& member : item.as_object()) {
          if (member.key.view() == "hash") hash = &member.value;
        }
        // The set holds its own strings, so the header stays usable after `root` is gone; a hash
        // listed twice is kept once.
        if (hash != nullptr && hash->kind() == j::Kind::String) index.emplace(hash->as_string());
      }
      // An empty array still sets the index, to an empty set, which differs from having no index.
      header.image_index = std::move(index);
    }
  }
  return header;
}

namespace {

// A tree found sound as it was read has no warnings to look for.
PreparedDocument prepared_from(doc::Document document, std::optional<ImageIndex> image_index,
                               bool tree_sound = false) {
  PreparedDocument prepared{std::move(document), {}, std::move(image_index)};
  // Looks at the moved-in document; the parameter has been moved from by now.
  if (!tree_sound) prepared.warnings = doc::validate_tree(prepared.document);
  // Repair comes after the check, so the warnings describe the tree as it was read.
  if (!prepared.warnings.empty()) prepared.document.normalize();
  return prepared;
}

// The document read node by node (doc::deserialize_document_parts): the
// tree of the whole text is never built. None when any part does not read,
// or the file is too new; reading the whole text then says why.
std::optional<PreparedDocument> prepared_from_parts(std::optional<doc::DocumentParts> parts) {
  if (!parts) return std::nullopt;
  auto header = read_document_header(parts->rest, parts->rest_text);
  if (!header || (header->version && *header->version > kFormatVersion)) return std::nullopt;
  return prepared_from(std::move(parts->document), std::move(header->image_index), parts->tree_sound);
}

}  // namespace

std::optional<PreparedDocument> prepare_document_in_parts(j::PiecedText& text) {
  return prepared_from_parts(doc::deserialize_document_parts(text));
}

std::expected<PreparedDocument, FileError> prepare_document(std::string_view text) {
  if (auto prepared = prepared_from_parts(doc::deserialize_document_parts(text))) return std::move(*prepared);
  return prepare_whole_document(text);
}

std::expected<PreparedDocument, FileError> prepare_whole_document(std::string_view text) {
  // One parse serves both passes: the envelope is taken from the parsed
  // content before the document is read from it.
  auto content = j::parse_content(text);
  if (!content) return std::unexpected(FileError::not_valid(json_error_message(content.error())));
  auto header = read_document_header(*content, text);
  if (!header) return std::unexpected(std::move(header.error()));
  // Checked before the document is read, so that a newer text is reported as too new even when its
  // fields would not read here.
  if (header->version && *header->version > kFormatVersion) {
    const std::uint64_t v = *header->version;
    // Clamped, since a bare cast would wrap: version 4294967298 would be reported as 2.
    return std::unexpected(FileError::too_new(static_cast<std::uint32_t>(
        std::min<std::uint64_t>(v, std::numeric_limits<std::uint32_t>::max()))));
  }
  auto document = doc::deserialize_document(*content, text);
  // Drops the parsed tree before the tree check, so that it isn't held in memory beside the
  // finished document.
  content = j::Content();
  if (!document) return std::unexpected(FileError::not_valid(json_error_message(document.error())));
  return prepared_from(std::move(*document), std::move(header->image_index));
}

}  // namespace sketvane::format
