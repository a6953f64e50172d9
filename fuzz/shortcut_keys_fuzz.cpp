// Key names and shortcut texts as control clients send them ("ui.key",
// synthetic input) and as the table writes them: any bytes must parse or be
// refused without harm, a parsed shortcut must match the key event it
// describes on both platforms, and display forms of valid UTF-8 stay valid.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/utf8.hpp"
#include "engine/core/shortcut_table.hpp"
#include "fuzz_check.hpp"

namespace engine = sketvane::engine;
namespace utf8 = sketvane::base::utf8;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 4096) return 0;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  if (auto key = engine::parse_key_name(text)) SKETVANE_FUZZ_CHECK(!key->key.empty());
  if (auto parsed = engine::parse_shortcut(text)) {
    SKETVANE_FUZZ_CHECK(!parsed->key.empty());
    for (bool not_mac : {false, true})
      SKETVANE_FUZZ_CHECK(engine::shortcut_matches(text, not_mac, parsed->key, parsed->mods));
  }
  for (bool words : {false, true}) {
    std::string label = engine::key_label(text, words);
    if (utf8::is_valid(text)) SKETVANE_FUZZ_CHECK(utf8::is_valid(label));
  }
  return 0;
}
