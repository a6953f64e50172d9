// The reader of a plain layer's record straight from its text. The input is
// layers one to a line, read in turn as a file's layers are: whatever the
// text reader reads, the tree reader reads to the same record and length,
// and what the tree reader keeps for later layers to repeat is what the
// text reader takes them from; no input may crash or read past the padding.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/json/parts.hpp"
#include "base/json/reader.hpp"
#include "doc/tree/layer_reader_p.hpp"
#include "doc/tree/node.hpp"
#include "fuzz_check.hpp"

namespace j = sketvane::base::json;
namespace doc = sketvane::doc;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  doc::RepeatedFields repeats;
  std::size_t at = 0;
  while (at <= input.size()) {
    const std::size_t end = std::min(input.find('\n', at), input.size());
    const std::string_view text = input.substr(at, end - at);
    at = end + 1;
    // As a padded window holds a layer: the zero and the rest after it.
    const std::string window = std::string(text) + std::string(j::kPrefixPadding, '\0');
    doc::Node direct;
    const auto used = doc::read_layer_text(std::string_view(window.data(), text.size()), direct, repeats);

    doc::Node parsed;
    std::size_t parsed_used = 0;
    auto content = j::parse_content_prefix(text, 2, parsed_used);
    bool read = false;
    if (content) {
      j::ReadContext ctx;
      ctx.from_text = true;
      ctx.depth = j::kDepthBudget - 2;
      read = doc::read_layer_in_place(*content, text, parsed, ctx, repeats);
    }
    if (used) {
      SKETVANE_FUZZ_CHECK(read);
      SKETVANE_FUZZ_CHECK(*used == parsed_used);
      SKETVANE_FUZZ_CHECK(direct == parsed);
    }
  }
  return 0;
}
