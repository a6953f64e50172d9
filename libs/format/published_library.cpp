/*
 * Writes a published library into an archive and reads it back. Writing adds the manifest, the
 * design and then those images the file does not hold yet. Reading starts from the manifest, which
 * decides whether there is a library at all, then parses the design, gathers its images from the
 * loaded ones or the archive, and trims the manifest to what the design offers. One byte budget
 * runs through the read, charged first for the design's text and then for images.
 */
#include "format/published_library.hpp"

#include <algorithm>
#include <utility>

#include <fmt/format.h>

#include "base/json/typed_codec.hpp"
#include "doc/tree/library_json.hpp"
#include "format/envelope.hpp"
#include "format/image_store.hpp"

namespace sketvane::format {
namespace {

namespace j = base::json;

constexpr std::size_t kMaxHashBytes = 128;

// The view borrows the vector's memory, so the vector must outlive it.
std::string_view as_text(const std::vector<std::uint8_t>& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

std::string library_image_entry(std::string_view hash) { return fmt::format("library/images/{}", hash); }

bool has_component(const doc::Document& design, std::uint64_t id) {
  const doc::Node* node = design.node(id);
  return node != nullptr && (node->is(doc::NodeType::Component) || node->is(doc::NodeType::ComponentSet));
}

// Adds to the design every image it paints with: from the file's loaded
// images when they hold it, else from the library's own entry or the file's
// image entry, within the image budget. What can't be found is left out.
void load_design_images(const ArchiveReader& archive, const ImageMap& loaded, std::uint64_t image_budget,
                        doc::Document& design) {
  for (const std::string& hash : design.image_refs()) {
    // The hash comes from the design and becomes part of an entry name, so its characters are
    // checked before it is used.
    if (!is_valid_library_image_hash(hash)) continue;
    if (auto it = loaded.find(hash); it != loaded.end()) {
      // This shares the loaded bytes and costs nothing from the budget.
      design.images.insert(*it);
      continue;
    }
    std::string entry = library_image_entry(hash);
    if (!archive.contains(entry)) entry = fmt::format("images/{}", hash);
    if (!archive.contains(entry)) continue;
    // An entry larger than the remaining budget fails to read and is skipped, but the loop goes
    // on, so a later, smaller one can still fit. With 15 bytes left, a 12-byte image is taken, a
    // 20-byte one skipped and a 3-byte one taken.
    auto bytes = archive.read_entry(entry, std::min(image_budget, kDocumentEntryLimit));
    if (!bytes) continue;
    // The min keeps the unsigned subtraction from wrapping below 0.
    image_budget -= std::min<std::uint64_t>(image_budget, bytes->size());
    design.images.insert_or_assign(hash, image_entry_from_bytes(std::move(*bytes)));
  }
}

}  // namespace

bool is_valid_library_image_hash(std::string_view hash) {
  if (hash.empty() || hash.size() > kMaxHashBytes) return false;
  // Explicit ranges, unlike isalnum, do not depend on the locale.
  return std::all_of(hash.begin(), hash.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  });
}

std::expected<void, j::Error> write_library_manifest(const doc::LibraryManifest& manifest, std::string& out) {
  auto text = j::to_text(manifest);
  if (!text) return std::unexpected(std::move(text.error()));
  // The text is appended to what `out` holds, and `out` is untouched when the conversion fails.
  out.append(*text);
  return {};
}

std::expected<void, FileError> write_published_library(ArchiveWriter& writer,
                                                       const doc::PublishedLibrary& library,
                                                       const HashSet& written) {
  std::string manifest;
  if (auto w = write_library_manifest(library.manifest, manifest); !w) {
    return std::unexpected(FileError::other(json_error_message(w.error())));
  }
  if (auto w = writer.add_entry(kLibraryManifestEntry, valid_utf8_text(std::move(manifest)), Compression::Deflate); !w)
    return w;
  if (!library.document) return std::unexpected(FileError::other("the published library has no design"));
  if (auto w = serialize_document(writer, kLibraryDocumentEntry, *library.document, kDocumentEntryLimit); !w) return w;
  for (const auto& [hash, image] : library.document->images) {
    // A hash in `written` is found again under images/ on reading. One that breaks the rule is
    // dropped without an error, as reading would skip it too.
    if (written.contains(hash) || !is_valid_library_image_hash(hash)) continue;
    const std::span<const std::uint8_t> bytes =
        image.bytes ? std::span<const std::uint8_t>(*image.bytes) : std::span<const std::uint8_t>();
    // Common image formats are already compressed, so deflating them again would gain little.
    if (auto w = writer.add_entry(library_image_entry(hash), bytes, Compression::Stored); !w) return w;
  }
  return {};
}

std::expected<std::shared_ptr<const doc::PublishedLibrary>, FileError> read_published_library(
    const ArchiveReader& archive, const ImageMap& loaded, std::uint64_t budget) {
  // A missing manifest is a success with a null pointer, not an error, even if other library
  // entries exist.
  if (!archive.contains(kLibraryManifestEntry)) return nullptr;
  auto manifest_bytes = archive.read_entry(kLibraryManifestEntry, kIndexLimit);
  if (!manifest_bytes) return std::unexpected(std::move(manifest_bytes.error()));
  auto manifest = j::from_text<doc::LibraryManifest>(as_text(*manifest_bytes));
  if (!manifest) return std::unexpected(FileError::not_valid(json_error_message(manifest.error())));
  if (!is_valid_entry_id(manifest->id))
    return std::unexpected(FileError::not_valid("the library has an invalid id"));

  auto text_bytes = archive.read_entry(kLibraryDocumentEntry, std::min(budget, kDocumentEntryLimit));
  if (!text_bytes) return std::unexpected(std::move(text_bytes.error()));
  const std::string_view text = as_text(*text_bytes);
  if (auto checked = check_utf8(text); !checked) return std::unexpected(std::move(checked.error()));
  // For example, a budget of 1012 and a text of 1000 bytes leave 12 for images; with UINT64_MAX
  // the library's image limit decides instead.
  const std::uint64_t left = budget - std::min<std::uint64_t>(budget, text.size());
  const std::uint64_t image_budget = std::min(kLibraryImageBudget, left);
  auto prepared = prepare_document(text);
  if (!prepared) return std::unexpected(std::move(prepared.error()));

  auto design = std::make_shared<doc::Document>(std::move(prepared->document));
  design->images.clear();
  load_design_images(archive, loaded, image_budget, *design);

  auto library = std::make_shared<doc::PublishedLibrary>();
  library->manifest = std::move(*manifest);
  // This needs the design, so it runs before the pointer is moved into the library below.
  align_manifest(library->manifest, *design);
  library->manifest.name = cut_to_chars(library->manifest.name, kMaxNameChars);
  library->manifest.description = cut_to_chars(library->manifest.description, kMaxDescriptionChars);
  library->document = std::move(design);
  return library;
}

void align_manifest(doc::LibraryManifest& manifest, const doc::Document& design) {
  std::erase_if(manifest.components,
                [&](const doc::LibraryAsset& c) { return !has_component(design, c.id); });
  std::erase_if(manifest.styles, [&](const doc::LibraryStyle& s) {
    return std::none_of(design.styles.begin(), design.styles.end(),
                        [&](const doc::Style& d) { return d.id == s.id; });
  });
  const auto& collections = design.variables.collections;
  std::erase_if(manifest.collections, [&](const doc::LibraryCollection& c) {
    return std::none_of(collections.begin(), collections.end(),
                        [&](const doc::Collection& d) { return d.id == c.id; });
  });
  const auto& variables = design.variables.variables;
  std::erase_if(manifest.variables, [&](const doc::LibraryVariable& v) {
    // Both the id and the collection must match: V:1 listed under C:2 goes when the design holds
    // V:1 in C:1.
    return std::none_of(variables.begin(), variables.end(),
                        [&](const doc::Variable& d) { return d.id == v.id && d.collection == v.collection; });
  });
}

}  // namespace sketvane::format
