// Opening any file by path: the first byte picks the file name's extension,
// the rest are the file's bytes. Whatever opens must become a tab whose
// document saves as an own file that opens again; anything else must fail
// with a text. The same bytes, as text, are also tried as the "variables"
// argument of "file.open".

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "base/json/value.hpp"
#include "engine/core/engine.hpp"
#include "engine/files/open_file.hpp"
#include "engine/files/save_file.hpp"
#include "format/container.hpp"
#include "fuzz_check.hpp"

namespace engine = sketvane::engine;
namespace json = sketvane::base::json;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  static constexpr std::array<std::string_view, 8> kNames{"a.sketvane", "a.json", "Logo.PNG", "a.svg",
                                                          "a.fig",      "a.jpg",  "a.tiff",   "noext"};
  const std::string_view name = kNames[data[0] % kNames.size()];
  const std::span<const std::uint8_t> bytes(data + 1, size - 1);

  const std::string text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  auto variables = engine::read_variables_arg("file.open", json::Value(json::Object{{"variables", text}}));
  if (!variables) SKETVANE_FUZZ_CHECK(!variables.error().to_string().empty());

  auto loaded = engine::load_any_file(bytes, name, std::nullopt);
  if (!loaded) {
    SKETVANE_FUZZ_CHECK(!loaded.error().to_string().empty());
    return 0;
  }
  engine::OpenDoc tab = engine::open_document(std::move(loaded->document));
  tab.file.versions = std::move(loaded->versions);
  tab.file.branches = std::move(loaded->branches);
  // The file as "file.save" writes it, with a thumbnail of a few pixels: a
  // full one costs about a second for a real document, and a thumbnail's
  // size is no part of what is checked here.
  constexpr double kThumbnailSide = 8;
  auto saved = engine::save_document_file(tab, kThumbnailSide);
  SKETVANE_FUZZ_CHECK(saved.has_value());
  auto again = sketvane::format::read_document_file(*saved);
  SKETVANE_FUZZ_CHECK(again.has_value());
  SKETVANE_FUZZ_CHECK(again->document.name == tab.document->name);
  return 0;
}
