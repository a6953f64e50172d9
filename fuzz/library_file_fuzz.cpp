// A library file as the Assets panel's loader reads it: the bytes of a
// changed file go through the same reader the loader is given, from a
// stream as from disk and as a pack. Both ways must agree; a library that
// reads has a valid id, a refusal says why, and nothing may crash or take
// memory beyond the unpack budget. A library that reads is then imported
// whole into a new file, as placing its components does, twice (the second
// reuses the copies): however strange its document, that ends in copies or
// a refusal.

#include <cstddef>
#include <cstdint>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/library_cache.hpp"
#include "doc/tree/document.hpp"
#include "engine/cmd/library/library_import.hpp"
#include "engine/core/services.hpp"
#include "engine/library/library_files.hpp"
#include "format/versions.hpp"
#include "fuzz_check.hpp"

namespace engine = sketvane::engine;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > engine::kLibrarySizeLimit) return 0;
  const engine::LibraryServices services = engine::library_file_readers();
  std::istringstream file(std::string(reinterpret_cast<const char*>(data), size));
  const engine::LibraryServices::Read streamed = services.read_file(file);
  const engine::LibraryServices::Read packed = services.read_pack(std::span<const std::uint8_t>(data, size));
  SKETVANE_FUZZ_CHECK(streamed.has_value() == packed.has_value());
  if (!streamed) {
    SKETVANE_FUZZ_CHECK(!streamed.error().empty());
    SKETVANE_FUZZ_CHECK(streamed.error() == packed.error());
    return 0;
  }
  SKETVANE_FUZZ_CHECK(streamed->has_value() == packed->has_value());
  if (!*streamed) return 0;
  const sketvane::doc::PublishedLibrary& library = **streamed;
  SKETVANE_FUZZ_CHECK(sketvane::format::is_valid_entry_id(library.manifest.id));
  if (!library.document) return 0;
  std::vector<sketvane::doc::NodeId> ids;
  for (const sketvane::doc::LibraryAsset& asset : library.manifest.components)
    if (asset.published) ids.push_back(asset.id);
  sketvane::doc::Document document("Uses the library");
  for (int round = 0; round < 2; ++round) {
    const auto imported = engine::import_components(document, library, ids, false);
    if (!imported) SKETVANE_FUZZ_CHECK(!imported.error().to_string().empty());
  }
  return 0;
}
