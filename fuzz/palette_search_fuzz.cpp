// The actions palette's search over texts that control clients can type
// into it through synthetic input: any bytes as the query and as labels and
// ids. The result must keep only matching entries, starting matches first
// and shorter labels first within each group.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/utf8.hpp"
#include "fuzz_check.hpp"
#include "ui/toolbar/actions_palette.hpp"

namespace ui = sketvane::ui;
namespace utf8 = sketvane::base::utf8;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Lines: the query, then entries as label, English label and id.
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<std::string_view> lines;
  while (!text.empty() && lines.size() < 400) {
    const std::size_t end = text.find('\n');
    lines.push_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  if (lines.empty()) return 0;
  const std::string_view query = lines[0];
  std::vector<ui::PaletteEntry> entries;
  for (std::size_t i = 1; i + 2 < lines.size(); i += 3)
    entries.push_back({std::string(lines[i]), std::string(lines[i + 1]), std::string(lines[i + 2]), ""});
  const std::vector<ui::PaletteEntry> kept = ui::match_palette(entries, query);
  SKETVANE_FUZZ_CHECK(kept.size() <= entries.size());
  const std::string q = utf8::to_lower(query);
  bool was_starting = true;
  std::size_t last_length = 0;
  for (const ui::PaletteEntry& e : kept) {
    const std::string label = utf8::to_lower(e.label);
    SKETVANE_FUZZ_CHECK(label.find(q) != std::string::npos ||
                        utf8::to_lower(e.english).find(q) != std::string::npos ||
                        utf8::to_lower(e.id).find(q) != std::string::npos);
    const bool starting = label.starts_with(q);
    SKETVANE_FUZZ_CHECK(was_starting || !starting);
    if (starting != was_starting) last_length = 0;
    SKETVANE_FUZZ_CHECK(e.label.size() >= last_length);
    was_starting = starting;
    last_length = e.label.size();
  }
  return 0;
}
