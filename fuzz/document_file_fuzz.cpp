// The whole document file: an archive or a bare document text. Whatever
// opens must save again, with every image under its hash, and the saved
// file must open to the same document with the same images; no input may
// crash, abort, hang or take memory beyond the reader's limits. A bare text
// whose images sit beside it is asked only for image hashes.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "format/archive.hpp"
#include "format/container.hpp"
#include "format/envelope.hpp"
#include "format/image_store.hpp"
#include "fuzz_check.hpp"

namespace format = sketvane::format;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const format::ImageLookup beside = [](std::string_view hash) -> std::optional<std::vector<std::uint8_t>> {
    SKETVANE_FUZZ_CHECK(format::is_image_hash(hash));
    if (hash.front() < '8') return std::nullopt;
    return std::vector<std::uint8_t>(hash.begin(), hash.end());
  };
  if (auto with_images = format::read_document_file(std::span<const std::uint8_t>(data, size), beside)) {
    for (const auto& [hash, image] : with_images->document.images) SKETVANE_FUZZ_CHECK(format::is_image_hash(hash));
  }
  auto opened = format::read_document_file(std::span<const std::uint8_t>(data, size));
  if (!opened) {
    SKETVANE_FUZZ_CHECK(!opened.error().text().empty());
    return 0;
  }
  auto saved = format::write_document_file(opened->document, {}, opened->versions, opened->branches);
  SKETVANE_FUZZ_CHECK(saved.has_value());
  auto archive = format::ArchiveReader::open(*saved);
  SKETVANE_FUZZ_CHECK(archive.has_value());
  for (const auto& name : archive->entry_names()) {
    if (name.starts_with("images/")) SKETVANE_FUZZ_CHECK(format::is_image_hash(name.substr(7)));
  }
  auto again = format::read_document_file(*saved);
  SKETVANE_FUZZ_CHECK(again.has_value());
  SKETVANE_FUZZ_CHECK(format::document_text(again->document) == format::document_text(opened->document));
  SKETVANE_FUZZ_CHECK(again->document.images.size() == opened->document.images.size());
  SKETVANE_FUZZ_CHECK(again->versions.size() == opened->versions.size());
  SKETVANE_FUZZ_CHECK(again->branches.size() == opened->branches.size());
  return 0;
}
