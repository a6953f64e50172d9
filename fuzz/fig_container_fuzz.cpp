// A whole ".fig" file: a zip archive with canvas.fig or a bare canvas.fig.
// Whatever opens is a valid document tree; whatever fails says why with a
// ".fig file: " text or the failing entry's name; no input may crash, hang
// or take memory beyond the import's limits. (An archive behind other bytes
// opens too, though is_fig_data, which wants "PK" first, does not route
// such a file here.)

#include <cstddef>
#include <cstdint>
#include <span>

#include "doc/tree/normalize.hpp"
#include "format/fig/fig_import.hpp"
#include "fuzz_check.hpp"

namespace format = sketvane::format;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  auto opened = format::import_fig(bytes, "Fuzz");
  if (!opened) {
    SKETVANE_FUZZ_CHECK(opened.error().is_not_valid());
    SKETVANE_FUZZ_CHECK(!opened.error().detail().empty());
    return 0;
  }
  SKETVANE_FUZZ_CHECK(sketvane::doc::validate_tree(opened->document).empty());
  return 0;
}
