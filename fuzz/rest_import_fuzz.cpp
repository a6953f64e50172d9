// Opening REST API file JSON, whose bytes come from files people download
// and hand to the program. Whatever the bytes, the import either declines
// them, fails with a message, or gives a document whose tree is sound, and
// that document saves and exports as .fig: every value the import lets in
// fits a .fig record, or the writer's strict encoder refuses the export.
// Built side by side in runs of one layer, every layer that holds more
// than two split below itself, the document and its warnings are those of
// the build of one layer after another.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "base/json/reader.hpp"
#include "doc/tree/document_json.hpp"
#include "doc/tree/normalize.hpp"
#include "format/container.hpp"
#include "format/fig/export/fig_archive.hpp"
#include "format/rest/rest_import.hpp"
#include "fuzz_check.hpp"

namespace format = sketvane::format;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Image references ending in "1" have bytes that are no image, so both
  // ways to a placeholder are taken.
  format::RestImageSource images{.image_bytes = [](std::string_view ref) -> std::optional<std::vector<std::uint8_t>> {
    if (!ref.empty() && ref.back() == '1') return std::vector<std::uint8_t>{'n', 'o'};
    return std::nullopt;
  }};
  auto outcome = format::import_rest_file(std::span<const std::uint8_t>(data, size), nullptr, images);
  if (!outcome || !outcome->has_value()) return 0;
  const sketvane::doc::Document& document = (*outcome)->document;
  SKETVANE_FUZZ_CHECK(sketvane::doc::validate_tree(document).empty());
  SKETVANE_FUZZ_CHECK((*outcome)->warnings.size() <= format::ImportWarnings::kLimit);
  SKETVANE_FUZZ_CHECK(format::write_document_file(document, std::nullopt, {}, {}).has_value());
  const auto fig = format::export_fig(document, std::nullopt);
  SKETVANE_FUZZ_CHECK(fig.has_value() || fig.error().text().find(format::kFigTooLarge) != std::string::npos);

  const auto parsed = sketvane::base::json::parse(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!parsed) return 0;
  const auto serial = format::map_rest_document(*parsed, nullptr, images, {}, {}, {}, {}, {.side_by_side = false});
  const auto split =
      format::map_rest_document(*parsed, nullptr, images, {}, {}, {}, {}, {.side_by_side = true, .run = 1});
  SKETVANE_FUZZ_CHECK(serial.has_value() && split.has_value());
  SKETVANE_FUZZ_CHECK(split->warnings == serial->warnings);
  SKETVANE_FUZZ_CHECK(sketvane::doc::serialize_document(split->document) ==
                      sketvane::doc::serialize_document(serial->document));
  return 0;
}
