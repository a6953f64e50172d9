// The SVG import: any bytes give a frame or a message, never a crash or a
// hang; a failed import leaves the document as it was, and a successful one
// adds exactly one frame to the page, with every image it stores under the
// key the document file accepts.

#include <cstddef>
#include <cstdint>
#include <span>

#include "doc/tree/document.hpp"
#include "doc/values/image_key.hpp"
#include "fuzz_check.hpp"
#include "svg/import/svg_import.hpp"

namespace doc = sketvane::doc;
namespace svg = sketvane::svg;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  doc::Document d("Fuzz");
  const doc::NodeId page = d.pages.front();
  const std::size_t before = d.node(page)->children.size();
  auto result = svg::import_svg(d, std::span<const std::uint8_t>(data, size), page, 0, 0, "Fuzz");
  const doc::Node* p = d.node(page);
  SKETVANE_FUZZ_CHECK(p != nullptr);
  if (!result) {
    SKETVANE_FUZZ_CHECK(!result.error().empty());
    SKETVANE_FUZZ_CHECK(p->children.size() == before);
    return 0;
  }
  SKETVANE_FUZZ_CHECK(p->children.size() == before + 1);
  SKETVANE_FUZZ_CHECK(p->children.back() == result->frame);
  for (const auto& [key, image] : d.images) SKETVANE_FUZZ_CHECK(doc::is_image_key(key));
  for (std::size_t i = 1; i < result->warnings.size(); ++i)
    SKETVANE_FUZZ_CHECK(result->warnings[i - 1] < result->warnings[i]);
  (void)svg::looks_like_svg(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
